#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace brivano::workbench {

// "Restzeit: ..." before anything is done, then seconds below a minute and minutes above.
std::string estimate_remaining_text(int64_t current, int64_t total, double elapsed_seconds);

// "läuft 7s": whole seconds since the run started.
std::string running_since_text(double elapsed_seconds);

// Up-front estimates of a load and of a field analysis, in whole seconds (3 to 120).
int load_estimate_seconds(const std::filesystem::path& path);
int inspect_estimate_seconds(int64_t rows);

// The video status line while frames are drawn; empty when nothing can be said yet. Until
// VIDEO_RATE_AFTER_SECONDS have passed or VIDEO_RATE_AFTER_FRAMES frames were drawn since the first
// report, the estimate made before the start holds; from then on the remaining and the total time
// follow the measured frame rate alone. The rate is measured from `first`, the
// elapsed seconds and frames of the first report, so that the job's start (the layers, the
// encoder starting) does not count as drawing time; without it, from the start.
inline constexpr double VIDEO_RATE_AFTER_SECONDS = 1.0;
inline constexpr int64_t VIDEO_RATE_AFTER_FRAMES = 24;
struct VideoRateStart {
    double elapsed_seconds = 0;
    int64_t frames = 0;
};
std::string video_generation_status_text(int64_t current, int64_t total, double elapsed_seconds,
                                         double estimate_seconds, std::optional<VideoRateStart> first = std::nullopt);

}  // namespace brivano::workbench
