/*
 * Parses the arguments, prints the parser's texts and returns its exit status when there are no
 * options to run, and otherwise hands them to run_command.
 */
#include "cli/cli_args.h"
#include "cli/commands.h"
#include "cli/progress_printer.h"

#include <unistd.h>
#include <cstdio>
#include <iostream>

// The headless front door: inspect a file, or write its Brivano-CSV.
int main(int argc, char** argv) {
    using namespace brivano::cli;
    ParsedCommandLine parsed = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        std::cout << parsed.out << std::flush;
        std::cerr << parsed.err << std::flush;
        return parsed.exit_status;
    }
    // The bar goes to stderr, so redirecting stdout captures the results without it.
    ProgressPrinter progress(stderr, ::isatty(STDERR_FILENO) == 1);
    return run_command(*parsed.options, std::cout, std::cerr, progress);
}
