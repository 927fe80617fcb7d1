#pragma once

#include <cstdint>
#include <optional>

namespace brivano::video {

// GIF players run at most this many frames per second in practice, and the format counts delays
// in whole centiseconds.
inline constexpr std::int64_t GIF_MAX_FPS = 25;
// Browsers play a delay of 0 or 1 centisecond as 10, so no written frame may be shorter.
inline constexpr int GIF_MIN_DELAY_CS = 2;

// Which frames of a video go into the GIF and how long each one is shown.
//
// A fixed delay of 1000/fps milliseconds cut to centiseconds makes the GIF run too fast or too
// slow (24 fps: 4 cs instead of 4.1666 cs, a 30 s video plays in 28.8 s). Instead every written
// frame lasts from its own start, rounded to centiseconds, to the start of the next written frame,
// rounded the same way: the rounding errors cancel and the delays add up to the video's length.
// Frames are thinned to at most GIF_MAX_FPS per second; the last written frame lasts to the end.
class GifSchedule {
public:
    // `total_frames` below 0 counts as 0 and `fps` below 1 as 1.
    GifSchedule(std::int64_t total_frames, std::int64_t fps);

    // The delay in centiseconds of video frame `frame` when it is written into the GIF; nothing
    // when the frame is skipped or outside the video.
    std::optional<int> delay_cs(std::int64_t frame) const;

    // How many frames are written.
    std::int64_t written_frames() const { return written_; }
    // The sum of all delays: the video's length in centiseconds, rounded (at least GIF_MIN_DELAY_CS
    // for a video that has frames).
    std::int64_t total_cs() const;
    std::int64_t gif_fps() const { return gif_fps_; }

private:
    // Whether `frame` is the first frame of its GIF tick.
    bool starts_tick(std::int64_t frame) const;
    // The first frame of the tick after the one `frame` is in.
    std::int64_t next_written(std::int64_t frame) const;

    std::int64_t total_ = 0;
    std::int64_t fps_ = 1;
    std::int64_t gif_fps_ = 1;
    std::int64_t last_written_ = -1;
    std::int64_t written_ = 0;
};

}  // namespace brivano::video
