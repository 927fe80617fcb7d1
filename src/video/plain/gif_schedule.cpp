#include "video/plain/gif_schedule.h"

#include <algorithm>

namespace brivano::video {
namespace {

using Wide = __int128;

// The start of frame `frame` in centiseconds, rounded half to even like every rounding of the
// video's numbers. 128-bit so that no frame count can overflow the product.
std::int64_t start_cs(std::int64_t frame, std::int64_t fps) {
    const Wide scaled = static_cast<Wide>(frame) * 100;
    Wide whole = scaled / fps;
    const Wide twice_rest = 2 * (scaled - whole * fps);
    if (twice_rest > fps || (twice_rest == fps && whole % 2 != 0)) ++whole;
    return static_cast<std::int64_t>(whole);
}

// The GIF tick a video frame falls into: floor(frame · gif fps / fps).
std::int64_t tick_of(std::int64_t frame, std::int64_t fps, std::int64_t gif_fps) {
    return static_cast<std::int64_t>(static_cast<Wide>(frame) * gif_fps / fps);
}

}  // namespace

GifSchedule::GifSchedule(std::int64_t total_frames, std::int64_t fps)
    : total_(std::max<std::int64_t>(0, total_frames)),
      fps_(std::max<std::int64_t>(1, fps)),
      gif_fps_(std::min(fps_, GIF_MAX_FPS)) {
    if (total_ == 0) return;
    // The first frame of the last tick. Between ticks there are always at least GIF_MIN_DELAY_CS
    // (at most 25 ticks a second, each at least one whole frame long), but the last tick may be cut
    // short by the end of the video; then its frame is left out and the one before lasts to the end.
    const std::int64_t last_tick = tick_of(total_ - 1, fps_, gif_fps_);
    // The first frame of tick k is ceil(k · fps / gif fps).
    auto tick_start = [this](std::int64_t tick) {
        return static_cast<std::int64_t>((static_cast<Wide>(tick) * fps_ + gif_fps_ - 1) / gif_fps_);
    };
    std::int64_t last_tick_kept = last_tick;
    if (last_tick > 0 && start_cs(total_, fps_) - start_cs(tick_start(last_tick), fps_) < GIF_MIN_DELAY_CS) {
        --last_tick_kept;
    }
    last_written_ = tick_start(last_tick_kept);
    written_ = last_tick_kept + 1;
}

bool GifSchedule::starts_tick(std::int64_t frame) const {
    return frame == 0 || tick_of(frame, fps_, gif_fps_) != tick_of(frame - 1, fps_, gif_fps_);
}

std::int64_t GifSchedule::next_written(std::int64_t frame) const {
    const Wide next_tick = static_cast<Wide>(tick_of(frame, fps_, gif_fps_)) + 1;
    return static_cast<std::int64_t>((next_tick * fps_ + gif_fps_ - 1) / gif_fps_);
}

std::optional<int> GifSchedule::delay_cs(std::int64_t frame) const {
    if (frame < 0 || frame > last_written_ || !starts_tick(frame)) return std::nullopt;
    const std::int64_t end = frame == last_written_ ? start_cs(total_, fps_) : start_cs(next_written(frame), fps_);
    // Only a lone frame shorter than GIF_MIN_DELAY_CS (a two-frame video at 120 fps and less) is
    // stretched; every other delay already is at least that long.
    return static_cast<int>(std::max<std::int64_t>(GIF_MIN_DELAY_CS, end - start_cs(frame, fps_)));
}

std::int64_t GifSchedule::total_cs() const {
    if (written_ == 0) return 0;
    return std::max<std::int64_t>(GIF_MIN_DELAY_CS, start_cs(total_, fps_));
}

}  // namespace brivano::video
