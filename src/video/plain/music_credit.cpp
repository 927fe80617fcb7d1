/*
 * Lays out the licence line of a video's music for one output frame, as a list with a box and text
 * or an empty list. The credit mode is settled first, since it decides the rest: a closing panel
 * limited to the last frames, a single line at the bottom, or nothing. Both visible forms break
 * the licence text with the same wrapping and differ in width and in how many lines they keep.
 * Nothing is stored between calls, so the text is wrapped anew for each frame that shows it.
 */
#include "video/plain/music_credit.h"

#include "core/unicode.h"
#include "video/plain/frame_layout.h"
#include "video/plain/music.h"

#include <algorithm>
#include <utility>

namespace brivano::video {

namespace {

constexpr std::string_view CREDIT_OUTLINE = "#d1d5db";
constexpr std::size_t CLOSING_WIDTH = 92;
constexpr std::size_t CLOSING_LINES = 5;
constexpr std::size_t BOTTOM_WIDTH = 132;
constexpr std::int64_t DEFAULT_CREDIT_SECONDS = 4;

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx), so "ü" with its two bytes
// counts as 1.
std::size_t length(std::string_view text) {
    std::size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace

std::vector<std::string> wrap_credit_text(std::string_view text, std::size_t width) {
    const std::u32string decoded = core::unicode::decode(text);
    std::vector<std::string> words;
    std::u32string word;
    for (char32_t c : decoded) {
        if (core::unicode::is_white_space(c)) {
            // The exchange empties `word`, so a run of several spaces adds no empty words.
            if (!word.empty()) words.push_back(core::unicode::encode(std::exchange(word, {})));
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) words.push_back(core::unicode::encode(word));

    std::vector<std::string> lines;
    std::string line;
    std::size_t line_length = 0;
    for (std::string& next : words) {
        const std::size_t next_length = length(next);
        // The 1 is the joining space: at width 10, a line of 6 takes a word of 3 but not one of 4.
        // An empty line takes any word, which keeps an overlong one whole.
        if (!line.empty() && line_length + 1 + next_length > width) {
            lines.push_back(std::exchange(line, {}));
            line_length = 0;
        }
        if (!line.empty()) {
            line += ' ';
            ++line_length;
        }
        line += next;
        line_length += next_length;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

std::string music_credit_mode_of(const VideoFormat& format) {
    if (format.music_track && !format.music_track->credit_mode.empty()) return format.music_track->credit_mode;
    if (!format.music_credit_mode.empty()) return format.music_credit_mode;
    return "Unten einzeilig";
}

std::int64_t music_credit_frames(const VideoFormat& format) {
    std::int64_t seconds = format.music_track ? format.music_track->credit_seconds : 0;
    if (seconds <= 0) seconds = format.music_credit_seconds;
    if (seconds <= 0) seconds = DEFAULT_CREDIT_SECONDS;
    // 4 seconds at 25 fps give 100 frames; an fps of 0 or less counts as 1.
    return std::max<std::int64_t>(1, seconds * std::max<std::int64_t>(1, format.fps));
}

charts::DrawList layout_music_credit(const VideoFormat& format, std::int64_t frame, std::int64_t frame_count,
                                     const charts::TextMeasure& measure) {
    charts::DrawList list;
    // Set before the early returns, so that an empty list carries the surface size too.
    list.width = VIDEO_WIDTH;
    list.height = VIDEO_HEIGHT;
    if (!format.music_track || format.music_track->license_text.empty()) return list;
    const std::string mode = music_credit_mode_of(format);
    if (mode == "Kein sichtbarer Hinweis") return list;

    const charts::FontRef font{charts::FontRole::watermark, 0};
    const charts::Rgb outline = charts::color_to_rgb(CREDIT_OUTLINE);
    const charts::Rgb white{255, 255, 255};
    const charts::Rgb colour = charts::color_to_rgb(VIDEO_SECONDARY_TEXT);
    const std::string& text = format.music_track->license_text;
    auto line_at = [&](double x, double y, std::string content) {
        list.ops.push_back(charts::TextOp{x, y, std::move(content), charts::Anchor::top_left, colour, font});
    };

    if (mode == "Abspann") {
        // With 300 frames and 100 credit frames, the credit starts at frame 200; a video shorter
        // than its credit shows it from frame 0.
        if (frame < std::max<std::int64_t>(0, frame_count - music_credit_frames(format))) return list;
        std::vector<std::string> lines = wrap_credit_text(text, CLOSING_WIDTH);
        // Cut before the heading goes in, so the panel of fixed size gets at most six lines.
        if (lines.size() > CLOSING_LINES) lines.resize(CLOSING_LINES);
        lines.insert(lines.begin(), "Musik und Lizenz");
        const double line_height = std::max(16.0, measure.line_height(font) + 7.0);
        list.ops.push_back(charts::RectOp{96, 444, 1184, 688, white, outline});
        for (std::size_t k = 0; k < lines.size(); ++k)
            line_at(122, 470 + static_cast<double>(k) * line_height, std::move(lines[k]));
        return list;
    }

    // Every mode not handled above ends here, an unknown one included. Only the first wrapped line
    // is drawn.
    std::vector<std::string> lines = wrap_credit_text(text, BOTTOM_WIDTH);
    // A licence text of white space alone passes the check for empty text but wraps to no lines,
    // and `front()` needs one.
    if (lines.empty()) return list;
    const double line_height = std::max(12.0, measure.line_height(font) + 3.0);
    list.ops.push_back(charts::RectOp{32, 696, 1248, 702 + line_height, white, outline});
    line_at(42, 700, std::move(lines.front()));
    return list;
}

}  // namespace brivano::video
