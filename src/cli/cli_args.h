#pragma once

#include <optional>
#include <string>
#include <vector>

namespace brivano::cli {

struct CliOptions {
    std::string command;  // "inspect" or "csv"
    std::string file;
    std::optional<std::string> dataset;
    std::optional<std::string> time_field, category_field, value_field;
    std::optional<std::string> aggregation;  // none when not given ("none", or the remembered one)
    std::optional<bool> accumulate;
    std::optional<std::string> out_dir;
    bool json = false;
    // The file, data set and (for csv) fields, aggregation and accumulation the workbench
    // remembers for its last source; options given on the command line still win.
    bool from_settings = false;
};

// The outcome of reading the command line: either options to run, or text to print and a status.
struct ParsedCommandLine {
    std::optional<CliOptions> options;
    int exit_status = 0;
    std::string out;  // for standard output
    std::string err;  // for standard error
};

std::string program_help();
std::string inspect_help();
std::string csv_help();

ParsedCommandLine parse_command_line(const std::vector<std::string>& args);

}  // namespace brivano::cli
