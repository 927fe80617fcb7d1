#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace brivano::cli {

// Draws the data core's progress reports as one bar line with the remaining time on a terminal;
// writes nothing when the stream is not a terminal (logs and pipes stay clean).
class ProgressPrinter {
public:
    explicit ProgressPrinter(std::FILE* stream, bool enabled);
    ~ProgressPrinter();

    void report(const std::string& action, std::optional<int64_t> current, std::optional<int64_t> total);
    // Ends the bar line, if one is shown.
    void finish();

    // The line drawn for a report (no carriage return), for a bar `width` characters wide.
    static std::string render(const std::string& action, std::optional<int64_t> current, std::optional<int64_t> total,
                              double elapsed_seconds, int width = 30);

    std::function<double()> clock;

private:
    std::FILE* stream_;
    bool enabled_;
    bool line_open_ = false;
    size_t last_length_ = 0;
    double started_at_ = 0;
    std::string last_action_;
    double last_drawn_at_ = 0;
};

}  // namespace brivano::cli
