#pragma once

#include "charts/chart_item.h"
#include "charts/colors.h"
#include "charts/draw_ops.h"
#include "charts/number_format.h"
#include "charts/pictures.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The preview canvases laid out as draw operations: the pie canvas, the histogram canvas (flat or
// bevelled bars) and the strip of period marks under the slider. Pure functions of their inputs.
namespace brivano::charts {

inline constexpr std::string_view NO_POSITIVE_VALUES = "Keine positiven Werte";
inline constexpr std::string_view SLIDER_PENDING = "Slider wird vorbereitet...";

// The texts around a chart, already in their final form except for the cutting the layout does.
struct ChartTexts {
    std::string title_with_period;  // the title line of both canvases
    std::string plain_title;        // the first footer line of the histogram
    std::string selection;          // "Auswahlspalte: ..."
    std::string source;             // chart_source_text, cut by the layout
    std::string url;                // empty when there is none
};

// "Frame {n}/{count}" in the top right corner; n is 1-based.
struct FrameNumber {
    std::size_t number = 1;
    std::size_t count = 1;
};

struct PieInput {
    // The slices (pie_items gives them for a period), their shares of their sum; more than `limit`
    // are grouped.
    std::span<const ChartItem> items;
    // The run's colours; when empty, colours are handed out over the shown labels.
    const ColorMap* colours = nullptr;
    std::size_t limit = 10;  // top_count
    ChartTexts texts;
    std::optional<FrameNumber> frame;
    double width = 0;
    double height = 0;
    // With a measure, every text is fitted into the canvas: cut with "…" to the room it has, and a
    // text that would lie on another is left out. Without one, texts are cut by characters only.
    const TextMeasure* measure = nullptr;
    // Height at the bottom kept free of chart and texts (the canvas's buttons sit there).
    double bottom_reserve = 0;
    // Legend lines of labels with a picture show it before the label.
    PictureStyle pictures{};
};

struct HistInput {
    std::span<const ChartItem> items;
    const ColorMap* colours = nullptr;
    std::size_t limit = 10;
    double overall_maximum = 1.0;  // the largest value of the whole preview
    std::string_view scale = "Gesamtmaximum";
    std::string_view text_align = "Rechtsbündig";
    double text_margin_percent = 3;
    double bar_start_percent = 35;
    double bar_gap_percent = 4;
    bool three_d = false;
    NumberStyle number_style;
    ChartTexts texts;
    std::optional<FrameNumber> frame;
    double width = 0;
    double height = 0;
    // With a measure, every text is fitted into the canvas: cut with "…" to the room it has, and a
    // text that would lie on another is left out. Without one, texts are cut by characters only.
    const TextMeasure* measure = nullptr;
    // Height at the bottom kept free of chart and texts (the canvas's buttons sit there).
    double bottom_reserve = 0;
    // Bars of labels with a picture show it at their end.
    PictureStyle pictures{};
};

// The system's button face on the platform the strip was designed for.
inline constexpr Rgb BUTTON_FACE = {240, 240, 240};

struct TickInput {
    std::span<const std::string> periods;
    std::optional<std::int64_t> selected;  // clamped; the first period when missing
    Grouping grouping = Grouping::none;
    Rgb background = BUTTON_FACE;
    double width = 0;
    double height = 0;
    // With a measure, a period text that would touch its neighbour is left out (the first and the
    // last stay).
    const TextMeasure* measure = nullptr;
};

DrawList layout_pie(const PieInput& input);
DrawList layout_hist(const HistInput& input);

// How a bevelled bar looks: the bevel is a fifth of its height, at least 3 and at most
// `bevel_limit` pixels; the top face is the colour tinted by `top_tint`, the right face darker
// (0.68), the bottom a dark line (0.45) of `line_width`; `outlined` draws each face's edge in its
// own colour (the preview's canvases), otherwise faces have no edge (video frames).
struct BevelStyle {
    double bevel_limit = 9;
    double top_tint = 1.24;
    double line_width = 1;
    bool outlined = true;
};
inline constexpr BevelStyle PREVIEW_BEVEL{.bevel_limit = 9, .top_tint = 1.24, .line_width = 1, .outlined = true};
inline constexpr BevelStyle VIDEO_BEVEL{.bevel_limit = 12, .top_tint = 1.25, .line_width = 2, .outlined = false};

// A bevelled 3D bar from (x0, y0) to (x1, y1); nothing for an empty or not finite box.
void append_bevel_bar(std::vector<DrawOp>& ops, double x0, double y0, double x1, double y1, Rgb front,
                      const BevelStyle& style);

// Where a bar's picture goes: a square as high as the bar at its right end, inside the bar when
// the bar is long enough to keep a margin of a quarter of the picture before it, else just after
// the bar. `text_x` is where the value text then starts.
struct BarPicturePlace {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double text_x = 0;
};
BarPicturePlace bar_picture_place(double bar_left, double bar_right, double y0, double y1, double text_gap);

// The strip under the slider: background, base line, marks and period texts.
DrawList layout_ticks(const TickInput& input);
// The strip while the slider is not ready yet.
DrawList layout_slider_pending(double width, double height, Rgb background = BUTTON_FACE);

// A chart canvas without a chart: white, the message centred and wrapped at 220 pixels.
DrawList layout_message(std::string_view message, double width, double height, const TextMeasure& measure);

// The text's lines at most `max_width` wide: broken at blanks, a word wider than a line broken
// between characters; explicit line breaks are kept.
std::vector<std::string> wrap_text(std::string_view text, double max_width, FontRef font, const TextMeasure& measure);

// The box a text covers when painted (as the painter places it: anchored on its x, centred on its
// y unless anchored at its top).
struct TextBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool overlaps(const TextBox& other) const {
        return x0 < other.x1 && other.x0 < x1 && y0 < other.y1 && other.y0 < y1;
    }
};
TextBox text_box(const TextOp& text, const TextMeasure& measure);

// The longest start of the text that fits `max_width` with "…" after it (the whole text when it
// fits; "…" alone when nothing else does).
std::string fit_text(std::string_view text, double max_width, FontRef font, const TextMeasure& measure);

// The marked period indices of the tick strip, ascending.
std::vector<std::size_t> tick_indices(std::size_t count, std::size_t selected, double width);

}  // namespace brivano::charts
