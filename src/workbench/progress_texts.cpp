/*
 * Turns progress numbers into the German status texts of the workbench and makes rough duration
 * guesses before a job starts. The remaining times scale the time spent so far by the work still
 * open, while the up-front guesses count fixed-size chunks of input. The functions share no state,
 * so each result depends on the arguments and, for the load guess, on the file's size on disk.
 */
#include "workbench/progress_texts.h"

#include "core/text_form.h"
#include "workbench/duration_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace brivano::workbench {

std::string estimate_remaining_text(int64_t current, int64_t total, double elapsed_seconds) {
    if (current <= 0 || total <= 0) return "Restzeit: ...";
    double elapsed = std::max(0.001, elapsed_seconds);
    // 25 of 100 done after 10 s leaves 75 * 10 / 25 = 30 s; a current beyond total would turn
    // negative and is held at 0.
    double remaining = std::max(0.0, static_cast<double>(total - current) * elapsed / static_cast<double>(current));
    if (remaining >= 60) return "Restzeit: " + core::fixed_text(remaining / 60.0, 1) + " min";
    return "Restzeit: " + std::to_string(static_cast<long long>(std::floor(remaining))) + "s";
}

std::string running_since_text(double elapsed_seconds) {
    return "läuft " + std::to_string(static_cast<long long>(std::max(0.0, elapsed_seconds))) + "s";
}

int load_estimate_seconds(const std::filesystem::path& path) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    // An unreadable size counts as 0 bytes, which gives 4 seconds instead of an exception.
    if (ec) size = 0;
    // Rounds up to started chunks: 12,000,000 bytes make 3 chunks, so 7 seconds.
    int64_t chunks = static_cast<int64_t>((size + 4999999) / 5000000);
    return static_cast<int>(std::clamp<int64_t>(chunks + 4, 3, 120));
}

int inspect_estimate_seconds(int64_t rows) {
    // Negative counts become 0; 60,000 rows make 3 chunks, so 6 seconds.
    int64_t chunks = (std::max<int64_t>(rows, 0) + 24999) / 25000;
    return static_cast<int>(std::clamp<int64_t>(chunks + 3, 3, 120));
}

std::string video_generation_status_text(int64_t current, int64_t total, double elapsed_seconds,
                                         double estimate_seconds, std::optional<VideoRateStart> first) {
    if (current <= 0 || total <= 0) return {};
    const double elapsed = std::max(0.001, elapsed_seconds);
    // The first report is used only when it lies strictly before now in frames and time, so the
    // division below never sees zero frames.
    const VideoRateStart from =
        first && first->frames < current && first->elapsed_seconds < elapsed ? *first : VideoRateStart{0, 0};
    // With a first report of 10 frames at 2 s, 60 frames at 7 s give 5 / 50 = 0.1 s per frame; 50
    // open frames then need 5 s.
    const double per_frame = (elapsed - from.elapsed_seconds) / static_cast<double>(current - from.frames);
    double remaining = std::max(0.0, static_cast<double>(total - current) * per_frame);
    // Both limits must still be unmet for the early estimate to hold.
    if (elapsed < VIDEO_RATE_AFTER_SECONDS && current - from.frames < VIDEO_RATE_AFTER_FRAMES)
        remaining = std::max(0.0, estimate_seconds - elapsed);
    const double overall = elapsed + remaining;
    return "Video wird erzeugt: Restzeit " + format_duration_estimate(std::ceil(remaining)) + " / Gesamtzeit " +
           format_duration_estimate(std::round(overall)) + " (" + std::to_string(std::min(current, total)) + "/" +
           std::to_string(total) + " Frames)";
}

}  // namespace brivano::workbench
