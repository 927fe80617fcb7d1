#pragma once

#include "charts/draw_ops.h"
#include "video/plain/video_format.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The visible licence of a video's music on the 1280×720 surface, drawn after the footer and
// before the watermark, in the watermark's font.
namespace brivano::video {

// Greedy wrapping at white space, `width` characters (code points) per line; a word longer than a
// line stays whole on a line of its own, and a hyphen is no place to break.
std::vector<std::string> wrap_credit_text(std::string_view text, std::size_t width);

// The credit mode of the record's track: the track's own, else the record's, else "Unten einzeilig".
std::string music_credit_mode_of(const VideoFormat& format);

// How many closing frames show the credit in "Abspann": the track's seconds, else the record's,
// else 4 (0 counts as unset at both places), times the fps, at least 1.
std::int64_t music_credit_frames(const VideoFormat& format);

// The credit of output frame `frame` of `frame_count`: nothing without a track or licence text,
// nothing for "Kein sichtbarer Hinweis" and before the last seconds in "Abspann"; otherwise a white
// box with a grey outline and the text lines. `measure` gives the height of the font's lines.
charts::DrawList layout_music_credit(const VideoFormat& format, std::int64_t frame, std::int64_t frame_count,
                                     const charts::TextMeasure& measure);

}  // namespace brivano::video
