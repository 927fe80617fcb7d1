/*
 * Shows progress as one terminal line that is redrawn in place. report() decides whether a redraw
 * is due and lets render() build the text; finish() ends the line so that later output starts on a
 * fresh one. Between calls the object remembers the current action, when it began, and when and
 * how long the last line was drawn.
 */
#include "cli/progress_printer.h"

#include "workbench/progress_texts.h"

#include <algorithm>
#include <chrono>

namespace brivano::cli {

namespace {

// A steady clock is not moved by changes to the system time, so elapsed times cannot go backwards.
double steady_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

ProgressPrinter::ProgressPrinter(std::FILE* stream, bool enabled)
    : clock(steady_seconds), stream_(stream), enabled_(enabled) {
    started_at_ = clock();
}

ProgressPrinter::~ProgressPrinter() { finish(); }

std::string ProgressPrinter::render(const std::string& action, std::optional<int64_t> current,
                                    std::optional<int64_t> total, double elapsed_seconds, int width) {
    std::string line = action;
    if (total && *total > 0 && current) {
        // Clamping keeps `filled` between 0 and `width`; otherwise `width - filled` could go
        // negative and turn into a huge string length. With 45 of 60 and width 30, 22 '#' and 8
        // '.' are drawn, followed by 75%.
        int64_t done = std::clamp<int64_t>(*current, 0, *total);
        int filled = static_cast<int>(done * width / *total);
        line += " [" + std::string(static_cast<size_t>(filled), '#') +
                std::string(static_cast<size_t>(width - filled), '.') + "] " + std::to_string(done * 100 / *total) +
                "% " + workbench::estimate_remaining_text(done, *total, elapsed_seconds);
    } else {
        line += " ... " + std::to_string(static_cast<long long>(std::max(0.0, elapsed_seconds))) + "s";
    }
    return line;
}

void ProgressPrinter::report(const std::string& action, std::optional<int64_t> current, std::optional<int64_t> total) {
    if (!enabled_) return;
    const double now = clock();
    const bool new_step = action != last_action_;
    if (new_step) {
        // Each step's remaining time is measured from its own start.
        last_action_ = action;
        started_at_ = now;
    }
    // A fast load reports far more often than a terminal line can be read; redraw at most 20 times
    // a second, but always the start and the end of a step.
    const bool step_end = total && current && *current >= *total;
    if (line_open_ && !new_step && !step_end && now - last_drawn_at_ < 0.05) return;
    last_drawn_at_ = now;
    std::string line = render(action, current, total, now - started_at_);
    size_t length = line.size();
    // Spaces wipe the tail of a longer previous line: 30 characters after 40 get 10 spaces. The
    // length is stored without them.
    if (length < last_length_) line += std::string(last_length_ - length, ' ');
    last_length_ = length;
    std::fprintf(stream_, "\r%s", line.c_str());
    std::fflush(stream_);
    line_open_ = true;
}

void ProgressPrinter::finish() {
    // A second call does nothing, so the destructor may follow an explicit finish().
    if (line_open_) {
        std::fputc('\n', stream_);
        std::fflush(stream_);
        line_open_ = false;
        last_length_ = 0;
    }
}

}  // namespace brivano::cli
