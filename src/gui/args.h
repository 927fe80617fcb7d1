#pragma once

#include "runtime/build_info.h"

#include <optional>
#include <string>
#include <vector>

namespace brivano::gui {

inline constexpr const char* APP_NAME = runtime::APP_NAME.data();
inline constexpr const char* APP_VERSION = runtime::APP_VERSION.data();
inline constexpr int BASE_FONT_SIZE = 11;

// What the command line asks for. When `exit_status` is set, the process ends with it after
// `out` was written to standard output and `err` to standard error.
struct ParsedArgs {
    std::optional<int> exit_status;
    std::string out;
    std::string err;
};

std::string usage_text();
std::string help_text();
std::string version_text();

// Only -h/--help and --version exist; anything else is a usage error (status 2).
ParsedArgs parse_args(const std::vector<std::string>& args);

}  // namespace brivano::gui
