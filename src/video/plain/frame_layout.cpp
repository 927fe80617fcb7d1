/*
 * Builds the scene of a video frame and turns it into draw operations for the 1280×720 surface.
 * video_frame_scene works out the values and, for "hist", the bars; layout_video_frame then writes
 * title and counter and hands the scene to the pie or the bar layout. Both append to one operation
 * list in drawing order. The caller's HistogramMotion is the one state carried from frame to
 * frame, so scenes that use it have to be built in sequence, while the layouts depend on their
 * arguments alone. The footer is a list of its own.
 */
#include "video/plain/frame_layout.h"

#include "charts/chart_layout.h"
#include "charts/items.h"
#include "charts/number_format.h"
#include "charts/titles.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace brivano::video {

namespace {

using charts::Anchor;
using charts::DrawList;
using charts::FontRef;
using charts::FontRole;
using charts::Rgb;
using charts::TextOp;

// Centre and radius follow from the box and have to change with it: (134 + 494) / 2 = 314, (190 +
// 550) / 2 = 370 and 360 / 2 = 180. The slices use the box, the label lines the centre and radius.
constexpr double PIE_X0 = 134, PIE_Y0 = 190, PIE_X1 = 494, PIE_Y1 = 550;
constexpr double PIE_CX = 314, PIE_CY = 370, PIE_RADIUS = 180;
constexpr Rgb WHITE{255, 255, 255};

Rgb rgb(std::string_view hex) { return charts::color_to_rgb(hex); }

void text(std::vector<charts::DrawOp>& ops, double x, double y, std::string content, std::string_view colour,
          FontRole role, Anchor anchor = Anchor::top_left) {
    // An empty text adds no operation. Positions are fixed, so an empty footer line leaves a gap
    // and the others stay where they are.
    if (content.empty()) return;
    ops.push_back(TextOp{x, y, std::move(content), anchor, rgb(colour), FontRef{role, 0}});
}

DrawList surface() {
    DrawList list;
    list.width = VIDEO_WIDTH;
    list.height = VIDEO_HEIGHT;
    return list;
}

Rgb colour_of(const charts::ColorMap& colours, std::string_view label) {
    return charts::color_to_rgb(charts::color_for_label(colours, label));
}

// The job's colours, or without them colours handed out over the shown labels (kept in `own`).
template <class Items>
const charts::ColorMap& colours_for(const charts::ColorMap& given, const Items& items, charts::ColorMap& own) {
    // The result refers to `given` or to `own`, so the caller keeps `own` alive for as long as it
    // uses the colours.
    if (!given.empty()) return given;
    std::vector<std::string> labels;
    for (const auto& item : items) labels.push_back(item.label);
    own = charts::color_map_for_labels(labels);
    return own;
}

void layout_pie(std::vector<charts::DrawOp>& ops, const VideoFormat& format, const FrameScene& scene,
                const charts::ColorMap& given_colours, const charts::PictureStyle& pictures) {
    const auto limit = format.item_limit();
    const std::vector<charts::ChartItem> items =
        charts::chart_items_for_values(scene.values, limit, video_fixed_labels(format), format.histogram_scale);
    const std::vector<charts::ChartItem> slices = charts::pie_items(scene.values, items, limit);
    if (slices.empty()) {
        text(ops, 220, 340, std::string(charts::NO_POSITIVE_VALUES), VIDEO_MUTED_TEXT, FontRole::label);
        return;
    }
    charts::ColorMap own;
    const charts::ColorMap& colours = colours_for(given_colours, slices, own);

    double total = 0;
    for (const auto& item : slices) total += item.value;
    // Keeps the divisions below defined when the slices add up to zero.
    if (total == 0) total = 1;

    // Angles as the frame states them: clockwise from +x with y down, so −90° is twelve o'clock.
    double angle = -90.0;
    // Each slice starts where the one before ended. Values 30 and 10 give extents of 270° and 90°:
    // the first runs from −90° to 180° with its middle at 45°, lower right; the second has its
    // middle at 225°, upper left. SliceOp gets both angles negated, here 90 and −270 for the
    // first.
    for (const auto& item : slices) {
        const double extent = 360.0 * item.value / total;
        ops.push_back(
            charts::SliceOp{PIE_X0, PIE_Y0, PIE_X1, PIE_Y1, -angle, -extent, colour_of(colours, item.label), WHITE});
        const double percent = 100.0 * item.value / total;
        // Slices under 2 percent (7.2°) get no line or label at the pie, but they keep their
        // legend row.
        if (percent >= 2.0) {
            const double mid = (angle + extent / 2.0) * std::numbers::pi / 180.0;
            const double dx = std::cos(mid);
            const double dy = std::sin(mid);
            ops.push_back(charts::LineOp{PIE_CX + dx * PIE_RADIUS, PIE_CY + dy * PIE_RADIUS,
                                         PIE_CX + dx * (PIE_RADIUS + 10), PIE_CY + dy * (PIE_RADIUS + 10),
                                         rgb(VIDEO_SOURCE_TEXT), 2.0});
            const double x = std::clamp(PIE_CX + dx * (PIE_RADIUS + 13), 42.0, 1160.0);
            const double y = std::clamp(PIE_CY + dy * (PIE_RADIUS + 13), 132.0, 650.0);
            // Left of the centre the text ends at its anchor, right of it the text starts there,
            // so a label grows away from the pie on both sides.
            text(ops, x, y, charts::short_label(item.label, 16), VIDEO_TEXT, FontRole::label,
                 dx < 0 ? Anchor::top_right : Anchor::top_left);
        }
        // Outside the label condition, so that unlabelled slices move the angle on too.
        angle += extent;
    }

    // The legend has no bottom limit: rows past the frame's edge are simply cut off.
    double y = 142;
    for (const auto& item : slices) {
        ops.push_back(charts::RectOp{825, y + 6, 849, y + 30, colour_of(colours, item.label), std::nullopt});
        double text_x = 861;
        // The picture covers x = 859 to 887, where the text would otherwise begin, so the text
        // moves from 861 to 897.
        if (pictures.has(item.label)) {
            ops.push_back(charts::PictureOp{859, y + 4, 887, y + 32, item.label, pictures.circle});
            text_x = 897;
        }
        text(ops, text_x, y,
             charts::short_label(item.label, 30) + ": " + percent_one_decimal(100.0 * item.value / total) + "%",
             VIDEO_TEXT, FontRole::label);
        y += 42;
    }
}

void layout_hist(std::vector<charts::DrawOp>& ops, const VideoFormat& format, const FrameScene& scene,
                 const charts::ColorMap& given_colours, const charts::TextMeasure& measure,
                 const charts::PictureStyle& pictures) {
    const auto limit = format.item_limit();
    // A view into the scene's bars, not a copy; bars past the limit are left out.
    std::span<const BarItem> rows(scene.bars.data(), std::min(scene.bars.size(), limit));
    if (rows.empty()) {
        text(ops, 500, 340, std::string(charts::NO_POSITIVE_VALUES), VIDEO_MUTED_TEXT, FontRole::label);
        return;
    }
    charts::ColorMap own;
    const charts::ColorMap& colours = colours_for(given_colours, rows, own);

    // Starting at 1 avoids a division by zero and keeps small values small: if 0.5 is the largest,
    // its bar fills half the width.
    double maximum = 1.0;
    if (format.histogram_scale == charts::SCALE_FRAME_MAXIMUM) {
        // Looks at all values of the frame, including labels that have no bar.
        for (const auto& [label, value] : scene.values) maximum = std::max(maximum, value);
    } else {
        maximum = std::max(maximum, format.hist_max_value);
        // A shown bar above the stored maximum raises the scale, so that no bar runs past
        // bar_right.
        for (const auto& bar : rows) maximum = std::max(maximum, bar.value);
    }

    // With a text margin of 10 and a bar start of 40 percent, labels lie between 128 and 448 and
    // bars start at 512, which leaves 656 pixels for the longest.
    const double label_left = std::max(20.0, std::min(500.0, 1280.0 * format.hist_text_margin_percent / 100.0));
    const double label_right = std::min(860.0, label_left + 320.0);
    double bar_left = std::max(label_right + 30.0, 1280.0 * format.hist_bar_start_percent / 100.0);
    const double bar_right = 1168.0;
    // A start too far right, such as 90 percent (1152), would leave hardly any bar. 900 still
    // clears the labels, whose right edge is at most 820.
    if (bar_right <= bar_left + 60.0) bar_left = 900.0;

    const double gap_fraction = std::min(0.1, std::max(0.0, format.hist_bar_gap_percent) / 100.0);
    const auto n = static_cast<double>(rows.size());
    // n rows and n − 1 gaps share the 424 pixels from 150 to 574. Ten rows with a 10 percent gap
    // give 424 / 10.9 ≈ 38.9 per row and 3.9 per gap. The minimum of 12 takes precedence over
    // fitting: 40 rows without gaps need 480 pixels, and those starting below 574 are skipped in
    // the loop.
    const double row_height = std::max(12.0, 424.0 / std::max(n + gap_fraction * std::max(n - 1.0, 0.0), 1.0));
    const double gap_height = row_height * gap_fraction;
    const charts::NumberStyle style = charts::number_style_for_video(format.text_format());

    for (const auto& bar : rows) {
        if (!(bar.value > 0)) continue;
        // The bar's own row sets its height on the surface, not its place in `rows`. A bar partly
        // above the chart is still drawn.
        const double y = 150.0 + bar.row * (row_height + gap_height);
        if (y < 150.0 - row_height || y > 574.0) continue;
        const double bar_width = (bar_right - bar_left) * bar.value / maximum;
        std::string label = charts::short_label(bar.label, 30);
        double label_x = label_right;
        if (format.hist_text_align == "Linksbündig") {
            label_x = label_left;
        } else {
            // Text is placed by its left edge, so centred and right-aligned labels need their
            // width. Between 128 and 448, a label 100 wide starts at 238 when centred and at 348
            // when right-aligned, which is also the case for any unknown alignment.
            const double width = measure.text_width(label, FontRef{FontRole::label, 0});
            label_x = format.hist_text_align == "Mittig" ? label_left + (label_right - label_left - width) / 2.0
                                                         : label_right - width;
        }
        // Centres a line of 24 pixels in the row; in lower rows the text starts at the row's top.
        const double text_y = y + std::max(0.0, (row_height - 24.0) / 2.0);
        text(ops, label_x, text_y, std::move(label), VIDEO_TEXT, FontRole::label);
        // A row of 50 is inset by 7 on both sides, leaving a bar 36 high; the lowest row of 12
        // keeps 8.
        const double inset = std::max(2.0, 0.14 * row_height);
        append_video_bar(ops, bar_left, y + inset, bar_left + bar_width, y + row_height - inset,
                         colour_of(colours, bar.label), format.render_mode);
        double text_x = bar_left + bar_width + 10.0;
        if (pictures.has(bar.label)) {
            // On the bar's rounded box, so that the picture sits flush with the bar's end.
            const charts::BarPicturePlace place =
                charts::bar_picture_place(std::nearbyint(bar_left), std::nearbyint(bar_left + bar_width),
                                          std::nearbyint(y + inset), std::nearbyint(y + row_height - inset), 10.0);
            ops.push_back(charts::PictureOp{place.x0, place.y0, place.x1, place.y1, bar.label, pictures.circle});
            text_x = place.text_x;
        }
        text(ops, text_x, text_y - 2.0, charts::format_value(bar.value, style), VIDEO_SECONDARY_TEXT, FontRole::value);
    }
}

}  // namespace

std::string percent_one_decimal(double percent) {
    if (!std::isfinite(percent)) return "0.0";
    char buffer[64];
    // to_chars ignores the locale, so the separator is a point everywhere. A number too long for
    // the buffer ends as "0.0".
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, percent, std::chars_format::fixed, 1);
    if (error != std::errc()) return "0.0";
    std::string result(buffer, end);
    // Small negative values such as −0.04 round to "-0.0"; the sign is dropped.
    if (result == "-0.0") result = "0.0";
    return result;
}

std::span<const std::string> video_fixed_labels(const VideoFormat& format) {
    // An empty scale counts as the overall maximum. The returned span points into `format`, which
    // has to outlive it.
    const std::string& scale =
        format.histogram_scale.empty() ? std::string(charts::SCALE_OVERALL_MAXIMUM) : format.histogram_scale;
    if (scale != charts::SCALE_OVERALL_MAXIMUM) return {};
    return format.fixed_top_labels.empty() ? std::span<const std::string>(format.final_top_labels)
                                           : std::span<const std::string>(format.fixed_top_labels);
}

FrameScene video_frame_scene(ChartKind kind, const VideoFormat& format, std::span<const std::string> periods,
                             const core::SnapshotData& snapshots, std::int64_t timeline_frame,
                             std::int64_t timeline_frames, std::int64_t frame, std::int64_t frame_count,
                             HistogramMotion* motion, std::int64_t smoothing_frames) {
    // `timeline_frame` selects the data; `frame` and `frame_count` only feed the counter.
    FrameData data = video_frame_data(periods, snapshots, timeline_frame, timeline_frames);
    FrameScene scene;
    scene.frame = frame;
    scene.frame_count = frame_count;
    scene.period = std::move(data.period);
    scene.values = interpolated_values(data.previous, data.current, data.progress);
    if (kind == ChartKind::hist) {
        const auto limit = format.item_limit();
        // Without a motion state the bars come from the two snapshots and the progress alone, and
        // the fixed labels are not applied.
        scene.bars =
            motion ? motion_histogram_items(scene.values, *motion, smoothing_frames, limit, video_fixed_labels(format))
                   : animated_histogram_items(data.previous, data.current, data.progress, limit);
    }
    return scene;
}

charts::DrawList layout_video_frame(ChartKind kind, const VideoFormat& format, const FrameScene& scene,
                                    const charts::ColorMap& colours, const charts::TextMeasure& measure,
                                    const charts::PictureStyle& pictures) {
    DrawList list = surface();
    auto& ops = list.ops;
    const charts::Grouping grouping = charts::grouping_for_token(format.number_format);
    text(ops, 40, 28, charts::title_with_period(format.title, scene.period, format.show_x_variable, grouping),
         VIDEO_TEXT, FontRole::title);
    if (format.show_frame_number) {
        // Frames count from 0 but are shown from 1: frame 0 of 240 reads "Frame 1/240".
        text(ops, 1240, 36, "Frame " + std::to_string(scene.frame + 1) + "/" + std::to_string(scene.frame_count),
             VIDEO_FRAME_COUNTER, FontRole::footer, Anchor::top_right);
    }
    if (kind == ChartKind::pie) {
        layout_pie(ops, format, scene, colours, pictures);
    } else {
        // Draws from scene.bars, which video_frame_scene fills only for "hist"; a scene built for
        // another kind shows the text for no values.
        layout_hist(ops, format, scene, colours, measure, pictures);
    }
    return list;
}

charts::DrawList layout_video_footer(ChartKind kind, const VideoFormat& format) {
    DrawList list = surface();
    auto& ops = list.ops;
    const FontRole role = kind == ChartKind::pie ? FontRole::label : FontRole::footer;
    text(ops, 40, 594, format.title, VIDEO_TEXT, role);
    text(ops, 40, 620, format.selection_text, VIDEO_TEXT, role);
    // The prefix keeps this line visible even when the source text is empty.
    std::string source = "Quelle: " + format.source_text;
    if (kind == ChartKind::pie) source = charts::short_label(source, 118);
    text(ops, 40, 646, std::move(source), VIDEO_SOURCE_TEXT, role);
    if (!format.url_text.empty()) text(ops, 40, 672, charts::short_label(format.url_text, 116), VIDEO_MUTED_TEXT, role);
    return list;
}

void append_video_bar(std::vector<charts::DrawOp>& ops, double x0, double y0, double x1, double y1,
                      const charts::Rgb& colour, std::string_view render_mode) {
    // A bar with a NaN or infinite edge is dropped whole, before rounding.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
    // layout_hist rounds the same edges in the same way to place pictures, so a change here
    // belongs there too.
    x0 = std::nearbyint(x0);
    y0 = std::nearbyint(y0);
    x1 = std::nearbyint(x1);
    y1 = std::nearbyint(y1);
    if (render_mode != "3D") {
        ops.push_back(charts::RectOp{x0, y0, x1, y1, colour, std::nullopt});
        return;
    }
    charts::append_bevel_bar(ops, x0, y0, x1, y1, colour, charts::VIDEO_BEVEL);
}

}  // namespace brivano::video
