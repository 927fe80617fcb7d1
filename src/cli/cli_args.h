#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brivano::cli {

struct CliOptions {
    std::string command;  // "inspect", "csv" or "video"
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
    // The workbench's switches for the data: no interpolation, recognised aggregates kept,
    // categories left out, a conversion formula ("= Zahl/1000 GWh"); unset ones keep the settings.
    std::optional<bool> interpolate;
    std::optional<bool> exclude_aggregates;
    std::vector<std::string> excluded;
    std::optional<std::string> formula;
    std::optional<int> top;  // video: the number of bars or slices

    // video: what and how; missing values come from the settings (remembered or default).
    std::string chart = "hist";               // "hist" or "pie"
    std::optional<std::string> out_file;      // the video file; else the videos folder
    std::optional<std::pair<int, int>> size;  // width, height
    std::optional<int> fps;
    std::optional<int> duration;             // seconds
    std::optional<int> end_pause;            // seconds, after the last period
    std::optional<std::string> scale;        // "Gesamtmaximum" or "Frame-Maximum"
    std::optional<std::string> mode;         // "2D" or "3D"
    std::optional<std::string> background;   // picture or video file
    std::optional<std::string> images;       // folder of the pictures beside the bars
    std::optional<std::string> image_shape;  // "Quadrat" or "Kreis"
    std::optional<std::string> format;       // "mp4" or "gif"
    std::optional<std::int64_t> frame;       // with png: write this one frame
    std::optional<std::string> png;
    // Music: an audio file (with the visible licence text), or the best track of a music library.
    std::optional<std::string> audio;
    std::optional<std::string> licence;
    std::optional<std::string> music_db;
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
std::string video_help();

ParsedCommandLine parse_command_line(const std::vector<std::string>& args);

}  // namespace brivano::cli
