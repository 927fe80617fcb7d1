/*
 * Checks where the frame layout puts text, bars, pie slices and footers by reading the draw list
 * it returns, not rendered pixels. The layout tests fill a VideoFormat and a FrameScene, pass them
 * to layout_video_frame with a text measure of fixed width, then pick operations back out of the
 * list by kind or by text. Expected positions are absolute pixels on a frame 1280 wide: a bar
 * start of 35 % gives the 448 seen below. The bevelled bar, the footer and the percent text are
 * also called directly.
 */
#include "video/plain/frame_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace brivano;
using namespace brivano::video;

// Every character 10 pixels wide, lines 20 high: placements that depend on text widths are exact.
class FixedMeasure : public charts::TextMeasure {
public:
    // Width follows bytes, not characters: "Alpha" measures 50, and a three-byte UTF-8 ellipsis
    // would measure 30.
    double text_width(std::string_view text, charts::FontRef) const override {
        return 10.0 * static_cast<double>(text.size());
    }
    double line_height(charts::FontRef) const override { return 20.0; }
};

// Returns copies in drawing order, so a temporary list may be passed in, as the footer checks do.
std::vector<charts::TextOp> texts(const charts::DrawList& list) {
    std::vector<charts::TextOp> result;
    for (const auto& op : list.ops) {
        if (const auto* text = std::get_if<charts::TextOp>(&op)) result.push_back(*text);
    }
    return result;
}

// Compares the whole string, which is what separates the slice label "Two" from the legend row
// "Two: 2.0%". The result points into list.ops, so the list must outlive it; with duplicates the
// first one drawn wins.
const charts::TextOp* find_text(const charts::DrawList& list, std::string_view content) {
    for (const auto& op : list.ops) {
        if (const auto* text = std::get_if<charts::TextOp>(&op); text && text->text == content) return text;
    }
    return nullptr;
}

// Does not tell bars from other rectangles, so the size checks in the bar tests also demand that
// nothing else in the frame is a RectOp.
std::vector<charts::RectOp> rects(const charts::DrawList& list) {
    std::vector<charts::RectOp> result;
    for (const auto& op : list.ops) {
        if (const auto* rect = std::get_if<charts::RectOp>(&op)) result.push_back(*rect);
    }
    return result;
}

FrameScene bar_scene(std::vector<BarItem> bars) {
    FrameScene scene;
    scene.period = "2020";
    // Has to run before the move below, which takes the labels and values away from `bars`.
    for (const auto& bar : bars) scene.values.emplace_back(bar.label, bar.value);
    scene.bars = std::move(bars);
    return scene;
}

// The label column is 320 wide: a margin of 3 % is 38.4, so labels end at 358.4. Bars end at 1168;
// a start of 92 % would be 1177.6, past that end, and the expected left edge falls back to 900.
TEST(VideoFrameLayout, BarColumnsFollowMarginAndStart) {
    struct Case {
        double margin, start;
        double label_right;  // where right-aligned labels end
        double bar_left;
    };
    // Margin 0 puts the label column at 20; 40 % at 500 with its end at 820, so the bars start at
    // 850 at the earliest; a start of 85 % leaves 80 pixels, still more than 60.
    const std::vector<Case> cases = {
        {0, 35, 340, 448},
        {40, 35, 820, 850},
        {3, 85, 358.4, 1088},
        {3, 92, 358.4, 900},
    };
    FixedMeasure measure;
    for (const Case& c : cases) {
        VideoFormat format;
        format.hist_text_margin_percent = c.margin;
        format.hist_bar_start_percent = c.start;
        format.histogram_scale = "Frame-Maximum";
        const auto list = layout_video_frame(ChartKind::hist, format, bar_scene({{"Alpha", 0, 50}}), {}, measure);
        const charts::TextOp* label = find_text(list, "Alpha");
        ASSERT_NE(label, nullptr);
        // x is the label's left edge; five characters of 10 pixels bring it to the right edge.
        EXPECT_DOUBLE_EQ(label->x + 50, c.label_right) << c.margin << " " << c.start;
        const auto boxes = rects(list);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_DOUBLE_EQ(boxes[0].x0, std::nearbyint(c.bar_left)) << c.margin << " " << c.start;
    }
}

TEST(VideoFrameLayout, BarLengthsScaleAgainstTheMaximumAndSkipRowsOutsideTheChart) {
    FixedMeasure measure;
    VideoFormat format;  // bars from 448 to 1168: 720 pixels
    // With a fixed maximum of 200, the value 100 fills half of the 720 pixels (360) and 50 a
    // quarter (180).
    format.hist_max_value = 200;
    format.hist_bar_gap_percent = 0;
    const auto list =
        layout_video_frame(ChartKind::hist, format,
                           bar_scene({{"A", 0, 100}, {"B", 1, 50}, {"Zero", 2, 0}, {"Below", 20, 10}}), {}, measure);
    // The two rows without a bar still count for the row height, which is 424 / 4 = 106 and not
    // 424 / 2.
    const auto boxes = rects(list);
    ASSERT_EQ(boxes.size(), 2u);  // no bar for 0, none for a row far below the chart
    EXPECT_DOUBLE_EQ(boxes[0].x1 - boxes[0].x0, 360);
    EXPECT_DOUBLE_EQ(boxes[1].x1 - boxes[1].x0, 180);
    // Four rows share 424 pixels: the second starts one row height lower.
    EXPECT_DOUBLE_EQ(boxes[1].y0 - boxes[0].y0, 106);
    // The value sits 10 pixels behind the bar's end, in the value font.
    const charts::TextOp* value = find_text(list, "100");
    ASSERT_NE(value, nullptr);
    EXPECT_DOUBLE_EQ(value->x, boxes[0].x1 + 10);
    EXPECT_EQ(value->font.role, charts::FontRole::value);
}

TEST(VideoFrameLayout, ThreeDimensionalBarHasBevelFacesAndABottomLine) {
    std::vector<charts::DrawOp> ops;
    // The edges are rounded before the bevel is derived from them: 100, 51, 300 and 110, hence a
    // height of 59.
    append_video_bar(ops, 100.4, 50.6, 300.2, 110.5, {200, 100, 50}, "3D");
    ASSERT_EQ(ops.size(), 4u);
    const auto& front = std::get<charts::RectOp>(ops[0]);
    EXPECT_EQ(front.x0, 100);
    EXPECT_EQ(front.y0, 51);
    EXPECT_EQ(front.y1, 110);  // 110.5 rounds to even
    const auto& top = std::get<charts::PolygonOp>(ops[1]);
    // The top face is the fill times 1.25: 200 gives 250, 100 gives 125, and 62.5 ends as 62.
    EXPECT_EQ(top.fill, (charts::Rgb{250, 125, 62}));
    // Bevel: (110 − 51) div 5 = 11, within 3 … 12.
    EXPECT_DOUBLE_EQ(top.points[2].x, 300 - 11);
    const auto& right = std::get<charts::PolygonOp>(ops[2]);
    // The right face is the fill times 0.68: 136, 68 and 34.
    EXPECT_EQ(right.fill, (charts::Rgb{136, 68, 34}));
    const auto& bottom = std::get<charts::LineOp>(ops[3]);
    EXPECT_DOUBLE_EQ(bottom.width, 2);

    std::vector<charts::DrawOp> flat;
    append_video_bar(flat, 0, 0, 10, 10, {1, 2, 3}, "2D");
    EXPECT_EQ(flat.size(), 1u);
    std::vector<charts::DrawOp> empty;
    // x0 equals x1: a bar without width adds no operation at all, not even its bevel faces.
    append_video_bar(empty, 10, 0, 10, 10, {1, 2, 3}, "3D");
    EXPECT_TRUE(empty.empty());
}

TEST(VideoFrameLayout, PieLabelsFromTwoPercentAndAFullLegend) {
    FixedMeasure measure;
    VideoFormat format;
    // More than the scene has values, so no slice is merged into "Sonstige" and the legend names
    // each label.
    format.top_count = 20;
    format.histogram_scale = "Frame-Maximum";
    FrameScene scene;
    scene.period = "2020";
    // 2.0 % exactly gets a leader line and label; 1.0 % only a legend row.
    scene.values = {{"Big", 97}, {"Two", 2}, {"One", 1}};
    const auto list = layout_video_frame(ChartKind::pie, format, scene, {}, measure);
    EXPECT_NE(find_text(list, "Two"), nullptr);
    EXPECT_EQ(find_text(list, "One"), nullptr);
    EXPECT_NE(find_text(list, "One: 1.0%"), nullptr);
    EXPECT_NE(find_text(list, "Two: 2.0%"), nullptr);
    const charts::TextOp* big = find_text(list, "Big: 97.0%");
    ASSERT_NE(big, nullptr);
    // The legend column starts at x = 861 with its first row at y = 142; the crowded case below
    // finds its rows by this x.
    EXPECT_DOUBLE_EQ(big->x, 861);
    EXPECT_DOUBLE_EQ(big->y, 142);
    const auto leaders = std::count_if(list.ops.begin(), list.ops.end(), [](const charts::DrawOp& op) {
        return std::holds_alternative<charts::LineOp>(op);
    });
    // One leader each for "Big" and "Two". A LineOp drawn for another purpose in the pie frame
    // would change this count.
    EXPECT_EQ(leaders, 2);

    // Twenty items: legend rows run down to y = 940, past the frame's edge.
    FrameScene many;
    for (int i = 0; i < 20; ++i) many.values.emplace_back("L" + std::to_string(i), 100.0 - i);
    const auto crowded = layout_video_frame(ChartKind::pie, format, many, {}, measure);
    double lowest = 0;
    for (const auto& text : texts(crowded)) {
        if (text.x == 861) lowest = std::max(lowest, text.y);
    }
    EXPECT_DOUBLE_EQ(lowest, 142 + 19 * 42);
}

TEST(VideoFrameLayout, PieSharesAreOfTheWholePeriod) {
    // Four values, three slices: two items and "Sonstige" (grey) with the rest of the period.
    FixedMeasure measure;
    VideoFormat format;
    format.top_count = 3;
    format.histogram_scale = "Frame-Maximum";
    FrameScene scene;
    // "C" and "D" make up the rest, 15 + 5 = 20 of 100. Shares taken of the two named items alone
    // would give "A" 50 / 80 = 62.5 %.
    scene.values = {{"A", 50}, {"B", 30}, {"C", 15}, {"D", 5}};
    const auto list = layout_video_frame(ChartKind::pie, format, scene, {}, measure);
    EXPECT_NE(find_text(list, "A: 50.0%"), nullptr);
    EXPECT_NE(find_text(list, "B: 30.0%"), nullptr);
    EXPECT_NE(find_text(list, "Sonstige: 20.0%"), nullptr);
    EXPECT_EQ(find_text(list, "C: 15.0%"), nullptr);
    std::vector<charts::Rgb> fills;
    for (const charts::DrawOp& op : list.ops)
        if (const auto* slice = std::get_if<charts::SliceOp>(&op)) fills.push_back(slice->fill);
    ASSERT_EQ(fills.size(), 3u);
    // The slice for the rest is drawn last, after the named items.
    EXPECT_EQ(fills.back(), (charts::Rgb{0x6b, 0x72, 0x80}));
}

TEST(VideoFrameLayout, NothingPositiveShowsTheMessage) {
    FixedMeasure measure;
    VideoFormat format;
    FrameScene scene;
    // Zero and negative values count alike as nothing to draw, for both chart kinds.
    scene.values = {{"A", 0}, {"B", -3}};
    for (ChartKind kind : {ChartKind::pie, ChartKind::hist}) {
        const auto list = layout_video_frame(kind, format, scene, {}, measure);
        const charts::TextOp* message = find_text(list, "Keine positiven Werte");
        ASSERT_NE(message, nullptr);
        EXPECT_DOUBLE_EQ(message->x, kind == ChartKind::pie ? 220 : 500);
    }
}

TEST(VideoFrameLayout, TitleCounterAndFooters) {
    FixedMeasure measure;
    VideoFormat format;
    format.title = "Einwohner";
    format.show_frame_number = true;
    format.source_text = std::string(200, 'q');
    format.selection_text = "Auswahlspalte: (keine)";
    FrameScene scene = bar_scene({{"A", 0, 5}});
    // The scene counts frames from 0 and the counter from 1, so 9 is shown as 10.
    scene.frame = 9;
    scene.frame_count = 120;
    const auto list = layout_video_frame(ChartKind::hist, format, scene, {}, measure);
    const charts::TextOp* title = find_text(list, "Einwohner: 2020");
    ASSERT_NE(title, nullptr);
    EXPECT_DOUBLE_EQ(title->x, 40);
    EXPECT_DOUBLE_EQ(title->y, 28);
    const charts::TextOp* counter = find_text(list, "Frame 10/120");
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->anchor, charts::Anchor::top_right);
    // The anchor is the text's right end: 1280 less 40 pixels, the same margin the title has on
    // the left.
    EXPECT_DOUBLE_EQ(counter->x, 1240);

    // The bars' footer keeps the source line whole; the pie's cuts it to 118 characters.
    const auto hist_footer = texts(layout_video_footer(ChartKind::hist, format));
    const auto pie_footer = texts(layout_video_footer(ChartKind::pie, format));
    // Guards the index below: the source line is the last of the three.
    ASSERT_EQ(hist_footer.size(), 3u);  // no URL line
    EXPECT_EQ(hist_footer[2].text, "Quelle: " + format.source_text);
    EXPECT_EQ(hist_footer[2].font.role, charts::FontRole::footer);
    // "Quelle: " and 200 letters make 208 characters. Cut to 118 with the ellipsis as the last
    // one, that is 117 + 3 = 120 bytes.
    EXPECT_LE(pie_footer[2].text.size(), 118u + 2);  // the ellipsis is three bytes for one character
    EXPECT_EQ(pie_footer[2].font.role, charts::FontRole::label);
    EXPECT_DOUBLE_EQ(pie_footer[2].y, 646);
}

TEST(VideoFrameLayout, PercentTextUsesAPoint) {
    // 12.25 is exact in binary, a true tie, and goes to the even digit 2. The double nearest to
    // 0.05 lies slightly above it, so that one rounds up to 0.1.
    EXPECT_EQ(percent_one_decimal(12.25), "12.2");
    EXPECT_EQ(percent_one_decimal(0.05), "0.1");
    EXPECT_EQ(percent_one_decimal(100), "100.0");
}

}  // namespace
