#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "video/plain/video_messages.h"

namespace brivano::video {

// Every failure of the writer starts with this text, followed by the reason.
using messages::GIF_WRITE_FAILED;

// Writes an animated GIF frame by frame, for videos made without ffmpeg.
//
// Each frame is quantised on its own into a local colour table of at most 255 colours: colours
// that cover a noticeable part of the changed area (the flat fills of a chart) are kept exactly,
// the rest (anti-aliased edges, photos) is reduced by median cut. Only the rectangle that changed
// against the previous frame is encoded, with its unchanged pixels transparent, and a frame equal
// to the previous one only lengthens it. The file plays once: it carries no loop count.
//
// Nothing but the previous frame and the one waiting to be written is kept in memory.
// Failures throw core::Error with a German message starting with GIF_WRITE_FAILED.
class GifWriter {
public:
    // Creates (or truncates) the file and writes the header for frames of `width`×`height`.
    GifWriter(const std::filesystem::path& path, int width, int height);
    // Closes the file without finishing it: the caller deletes the partial file.
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // One frame of RGB bytes, rows `stride` bytes apart, shown for `delay_cs` centiseconds
    // (0 … 65535).
    void add_frame(const std::uint8_t* rgb24, std::size_t stride, int delay_cs);

    // Writes the last frame and the trailer and closes the file.
    void finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace brivano::video
