#pragma once

#include "core/settings_file.h"
#include "video/plain/video_format.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How long a render will take: remembered measurements of earlier jobs with the same technical
// setup (kept in the settings file under `video_benchmarks`), else a fixed cost model.
namespace brivano::video {

inline constexpr std::size_t VIDEO_BENCHMARK_LIMIT = 60;
inline constexpr std::string_view VIDEO_BENCHMARKS_KEY = "video_benchmarks";

// A stored measurement is believed only within these bounds: the file is outside input, and a
// stored 1e308 must not turn an estimate into an overflow.
inline constexpr double MIN_SECONDS_PER_FRAME = 1e-6;
inline constexpr double MAX_SECONDS_PER_FRAME = 3600.0;

// "ffmpeg|1280|720|24|2D|Gesamtmaximum|plain": encoder, output size, fps, render mode, histogram
// scale and background kind ("video-bg", "image-bg" or "plain").
std::string video_benchmark_key(const VideoFormat& format, bool with_ffmpeg);

// The remembered seconds per frame of the setup, within the bounds above; nothing when there is
// no usable entry.
std::optional<double> video_benchmark_for(const core::Json& document, const VideoFormat& format, bool with_ffmpeg);

// The frames a job's benchmark counts: max(2, (duration + end pause)·fps)·playthroughs, the end
// pause only for "hist".
std::int64_t video_benchmark_frames(ChartKind kind, const VideoFormat& format);

// This machine's speed against the cost model: the median of measured ÷ modelled seconds per frame
// over the stored benchmarks of every setup; nothing when none is stored.
std::optional<double> machine_factor(const core::Json& document);

// Whole seconds, at least 1: the setup's own benchmark, else the cost model times the machine's
// factor (without the 3D surcharge: measured, 3D frames cost what 2D ones do), else the bare model.
std::int64_t estimate_video_seconds(ChartKind kind, const VideoFormat& format, bool with_ffmpeg,
                                    const core::Json& document);

// Smooths the measurement into the key's entry (0.65 old, 0.35 new), stamps it with `now` (ISO
// local time to the second) and keeps the 60 newest entries. Returns false when nothing was
// recorded (no key, no time or no frames). Only the document changes; the caller saves it.
bool remember_video_benchmark(core::Json& document, std::string_view key, double elapsed_seconds, std::int64_t frames,
                              const std::string& now);

}  // namespace brivano::video
