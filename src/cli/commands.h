#pragma once

#include "cli/cli_args.h"
#include "cli/progress_printer.h"

#include <ostream>

namespace brivano::cli {

// Runs one parsed command. Results go to `out`, failures (German) to `err`; the return value is
// the exit status: 0 success, 1 failure.
int run_command(const CliOptions& options, std::ostream& out, std::ostream& err, ProgressPrinter& progress);

// The video command; 130 when the user interrupted it (Ctrl-C).
int run_video(const CliOptions& options, std::ostream& out, std::ostream& err, ProgressPrinter& progress);

}  // namespace brivano::cli
