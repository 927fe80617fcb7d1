/*
 * Checks the draw lists that the layout functions produce for pies, histograms, bevelled bars, the
 * tick strip and wrapped messages, without painting anything. A typical test builds an input,
 * calls one layout function and reads the returned DrawList, either by op type in drawing order or
 * by looking up an exact text. Drawing order matters: the background is the first rectangle, so
 * bars and legend swatches are read from the second one on. Expected coordinates are worked out
 * from canvas size, margins and shares. NaN, infinity, zero sizes and overflowing sums are fed in
 * on purpose, and all_finite checks that none of them leaks into a coordinate.
 */
#include "charts/chart_layout.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace brivano::charts {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Every code point 6 px wide, every line 10 px high.
class FixedMeasure : public TextMeasure {
public:
    double text_width(std::string_view text, FontRef) const override {
        double points = 0;
        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a four-byte emoji
        // counts as one code point and measures 6 px.
        for (unsigned char c : text) points += (c & 0xC0) != 0x80 ? 1 : 0;
        return points * 6;
    }
    double line_height(FontRef) const override { return 10; }
};

// Copies the ops of one type and keeps their drawing order, so an index such as rects[1] means the
// second rectangle drawn, whatever other ops lie between.
template <typename Op>
std::vector<Op> ops_of(const DrawList& list) {
    std::vector<Op> result;
    for (const DrawOp& op : list.ops) {
        if (const auto* typed = std::get_if<Op>(&op)) result.push_back(*typed);
    }
    return result;
}

// Returns the first text op whose whole text matches; "Klein" does not find "Klein: 2.0%". The
// pointer leads into list.ops, so the list must be a named variable that outlives it, not a
// temporary.
const TextOp* find_text(const DrawList& list, std::string_view text) {
    for (const DrawOp& op : list.ops) {
        if (const auto* typed = std::get_if<TextOp>(&op); typed && typed->text == text) return typed;
    }
    return nullptr;
}

bool all_finite(const DrawList& list) {
    auto ok = [](std::initializer_list<double> values) {
        for (double v : values) {
            if (!std::isfinite(v)) return false;
        }
        return true;
    };
    if (!ok({list.width, list.height})) return false;
    for (const DrawOp& op : list.ops) {
        // std::visit needs the same return type for each alternative. An op type without a branch
        // here would make the lambda return void, so adding a type to DrawOp fails to compile
        // until its coordinates are checked too.
        bool good = std::visit(
            [&](const auto& o) {
                using T = std::decay_t<decltype(o)>;
                if constexpr (std::is_same_v<T, RectOp> || std::is_same_v<T, LineOp>)
                    return ok({o.x0, o.y0, o.x1, o.y1});
                if constexpr (std::is_same_v<T, SliceOp>) return ok({o.x0, o.y0, o.x1, o.y1, o.start, o.extent});
                if constexpr (std::is_same_v<T, TextOp>) return ok({o.x, o.y});
                if constexpr (std::is_same_v<T, PictureOp>) return ok({o.x0, o.y0, o.x1, o.y1});
                if constexpr (std::is_same_v<T, PolygonOp>) {
                    for (const Point& p : o.points) {
                        if (!ok({p.x, p.y})) return false;
                    }
                    return true;
                }
            },
            op);
        if (!good) return false;
    }
    return true;
}

Rgb rgb(std::string_view hex) { return color_to_rgb(hex); }

// The source is the bare file name; the layout puts "Quelle: " in front, which is why the tests
// look for "Quelle: daten.csv".
ChartTexts sample_texts() {
    return {"Umsatz: 2020", "Umsatz", "Auswahlspalte: Land", "daten.csv", "https://example.org/quelle"};
}

// --- pie ---

struct PieCase {
    const char* name;
    std::vector<ChartItem> items;
    std::vector<std::string> expected_slices;  // labels in drawing order
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const PieCase& c, std::ostream* os) { *os << c.name; }

class PieSlices : public ::testing::TestWithParam<PieCase> {};

// Walks the slices with a running start angle: each must begin where the previous one ended.
// Values 10, 30 and 60 give extents of -36, -108 and -216 degrees, hence starts at 90, 54 and -54.
TEST_P(PieSlices, SlicesRunClockwiseFromTwelveAndCloseTheCircle) {
    const PieCase& c = GetParam();
    ColorMap colours;
    PieInput input{c.items, &colours, 10, sample_texts(), std::nullopt, 900, 600};
    const DrawList list = layout_pie(input);
    ASSERT_TRUE(all_finite(list));
    const auto slices = ops_of<SliceOp>(list);
    ASSERT_EQ(slices.size(), c.expected_slices.size());
    // The run's colour map is empty here, so the fills must be those handed out for the drawn
    // labels taken together, in drawing order. Labels left out of the pie take no part.
    const ColorMap handed_out = color_map_for_labels(c.expected_slices);
    double start = 90;
    double sum = 0;
    for (std::size_t i = 0; i < slices.size(); ++i) {
        EXPECT_NEAR(slices[i].start, start, 1e-9) << i;
        // Angles grow counter-clockwise from 3 o'clock, so 90 is 12 o'clock and a negative extent
        // runs clockwise.
        EXPECT_LT(slices[i].extent, 0) << i;
        EXPECT_EQ(slices[i].fill, rgb(handed_out.at(c.expected_slices[i]))) << i;
        EXPECT_EQ(slices[i].outline, (Rgb{255, 255, 255}));
        start += slices[i].extent;
        sum += slices[i].extent;
    }
    EXPECT_NEAR(sum, -360.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Layout, PieSlices,
    ::testing::Values(PieCase{"one_item", {{"Nur", 5}}, {"Nur"}},
                      PieCase{"in_item_order", {{"B", 10}, {"A", 30}, {"C", 60}}, {"B", "A", "C"}},
                      PieCase{"non_positive_left_out", {{"A", 3}, {"B", 0}, {"C", -4}, {"D", 1}}, {"A", "D"}},
                      PieCase{
                          "non_finite_left_out", {{"A", NaN}, {"B", 2}, {"C", Inf}, {"D", -Inf}, {"E", 6}}, {"B", "E"}},
                      PieCase{"beyond_limit_grouped",
                              {{"A", 9},
                               {"B", 8},
                               {"C", 7},
                               {"D", 6},
                               {"E", 5},
                               {"F", 4},
                               {"G", 3},
                               {"H", 2},
                               {"I", 1},
                               {"J", 1},
                               {"K", 1}},
                              {"A", "B", "C", "D", "E", "F", "G", "H", "I", "Sonstige"}}),
    [](const auto& info) { return std::string(info.param.name); });

// 75 of 100 is three quarters: -270 degrees from 90 ends at -180, where the remaining -90 degrees
// begin.
TEST(PieLayout, SliceSharesFollowValues) {
    const std::vector<ChartItem> items = {{"A", 75}, {"B", 25}};
    const DrawList list = layout_pie({items, nullptr, 10, sample_texts(), std::nullopt, 900, 600});
    const auto slices = ops_of<SliceOp>(list);
    ASSERT_EQ(slices.size(), 2u);
    EXPECT_DOUBLE_EQ(slices[0].extent, -270);
    EXPECT_DOUBLE_EQ(slices[1].start, -180);
    EXPECT_DOUBLE_EQ(slices[1].extent, -90);
    // The bounding box is a square: a circle, not an ellipse.
    EXPECT_DOUBLE_EQ(slices[0].x1 - slices[0].x0, slices[0].y1 - slices[0].y0);
    // These texts carry the percentage with one decimal; the labels beside the slices are the bare
    // item names.
    ASSERT_NE(find_text(list, "A: 75.0%"), nullptr);
    ASSERT_NE(find_text(list, "B: 25.0%"), nullptr);
}

// The two values add up to 100, so the small value is its own percentage. It probes the limit from
// both sides: 2.0 still gets a label, 1.99 does not.
TEST(PieLayout, OnlySlicesOfTwoPercentOrMoreGetALeaderAndLabel) {
    struct Case {
        double small;
        bool labelled;
    };
    for (const Case c : {Case{2.0, true}, Case{1.99, false}}) {
        const std::vector<ChartItem> items = {{"Gross", 100 - c.small}, {"Klein", c.small}};
        const DrawList list = layout_pie({items, nullptr, 10, sample_texts(), std::nullopt, 900, 600});
        // The exact match finds the label at the slice and not the text with the percentage, which
        // would hide the difference between the cases.
        const TextOp* label = find_text(list, "Klein");
        EXPECT_EQ(label != nullptr, c.labelled) << c.small;
        // One leader per labelled slice.
        EXPECT_EQ(ops_of<LineOp>(list).size(), c.labelled ? 2u : 1u) << c.small;
        if (label) {
            EXPECT_EQ(label->font, (FontRef{FontRole::label, -2}));
        }
    }
}

// The first half runs from 12 to 6 o'clock on the right, the second half back up on the left. A
// west anchor lets the text grow to the right of its point and an east anchor to the left, so both
// grow away from the circle. The canvas is small so that the clamping to the edges matters: x
// within 6 to 294, y within 32 to 192.
TEST(PieLayout, SliceLabelsFaceAwayFromTheCentreAndStayOnTheCanvas) {
    const std::vector<ChartItem> items = {{"Rechts", 50}, {"Links", 50}};
    const DrawList list = layout_pie({items, nullptr, 10, sample_texts(), std::nullopt, 300, 200});
    const TextOp* right = find_text(list, "Rechts");
    const TextOp* left = find_text(list, "Links");
    ASSERT_TRUE(right && left);
    EXPECT_EQ(right->anchor, Anchor::west);  // middle at 3 o'clock
    EXPECT_EQ(left->anchor, Anchor::east);   // middle at 9 o'clock
    for (const TextOp* t : {right, left}) {
        EXPECT_GE(t->x, 6);
        EXPECT_LE(t->x, list.width - 6);
        EXPECT_GE(t->y, 32);
        EXPECT_LE(t->y, list.height - 8);
    }
}

// "A" is in the given map and must keep that colour; "B" is missing from it and gets the colour
// derived from its own label.
TEST(PieLayout, UsesTheRunColoursAndFallsBackPerLabel) {
    ColorMap colours{{"A", "#ff0000"}};
    const std::vector<ChartItem> items = {{"A", 1}, {"B", 1}};
    const DrawList list = layout_pie({items, &colours, 10, sample_texts(), std::nullopt, 900, 600});
    const auto slices = ops_of<SliceOp>(list);
    ASSERT_EQ(slices.size(), 2u);
    EXPECT_EQ(slices[0].fill, rgb("#ff0000"));
    EXPECT_EQ(slices[1].fill, rgb(color_for_label("B")));
    // The legend swatch repeats the slice's colour.
    const auto rects = ops_of<RectOp>(list);
    ASSERT_GE(rects.size(), 3u);
    // rects[0] is the background, so the swatch of the first item is rects[1].
    EXPECT_EQ(rects[1].fill, rgb("#ff0000"));
}

TEST(PieLayout, LegendRowsStopAtTheBottom) {
    std::vector<ChartItem> items;
    // The values run from 20 down to 1, so each item is positive, and the limit of 20 leaves
    // nothing to group.
    for (int i = 0; i < 20; ++i) items.push_back({"K" + std::to_string(i), 20.0 - i});
    const DrawList list = layout_pie({items, nullptr, 20, sample_texts(), std::nullopt, 0, 0});
    // Minimum canvas 260×180: rows at 38, 56, ... while y <= 170.
    int legend_rows = 0;
    for (const TextOp& t : ops_of<TextOp>(list)) {
        // The percent sign tells legend rows from the other texts, because slice labels, title and
        // footer contain none here.
        if (t.text.find('%') != std::string::npos) {
            ++legend_rows;
            EXPECT_LE(t.y, 170);
        }
    }
    // Rows 18 px apart from 38 reach 164 with the eighth; a ninth would lie at 182, past the limit
    // of 170. The slices are not cut along with the rows.
    EXPECT_EQ(legend_rows, 8);
    EXPECT_EQ(ops_of<SliceOp>(list).size(), 20u);
}

// Pins the fixed places on a 900×600 canvas: the title starts at (10, 12), and the frame number
// ends 10 px before the right edge, at 890. The footer is measured from the bottom, with the
// selection 42 px and the URL 17 px above it.
TEST(PieLayout, HeaderFooterAndFrameNumber) {
    const std::vector<ChartItem> items = {{"A", 1}};
    const DrawList list = layout_pie({items, nullptr, 10, sample_texts(), FrameNumber{3, 12}, 900, 600});
    const TextOp* title = find_text(list, "Umsatz: 2020");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->anchor, Anchor::west);
    EXPECT_EQ(title->font.role, FontRole::title);
    EXPECT_EQ((Point{title->x, title->y}), (Point{10, 12}));
    const TextOp* frame = find_text(list, "Frame 3/12");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->anchor, Anchor::east);
    EXPECT_EQ(frame->x, 890);
    EXPECT_EQ(frame->colour, rgb("#b91c1c"));
    const TextOp* selection = find_text(list, "Auswahlspalte: Land");
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection->y, 558);
    ASSERT_NE(find_text(list, "Quelle: daten.csv"), nullptr);
    const TextOp* url = find_text(list, "https://example.org/quelle");
    ASSERT_NE(url, nullptr);
    EXPECT_EQ(url->y, 583);
    EXPECT_EQ(url->font, (FontRef{FontRole::footer, -1}));
}

// The ellipsis counts towards the length: slice labels keep 11 code points plus "…", legend labels
// 21 plus "…" and the source 69 plus "…". The emoji label shows that code points are counted and
// not bytes: two emoji, a blank, "Erde", a blank and "und" make 11, although each emoji takes four
// bytes.
TEST(PieLayout, EmojiAndVeryLongLabelsAreCutByCodePoints) {
    const std::string long_label(300, 'x');
    const std::string emoji = "\xF0\x9F\x98\x80\xF0\x9F\x8C\x8D Erde und Sonne im Vergleich";  // 😀🌍 ...
    const std::vector<ChartItem> items = {{long_label, 50}, {emoji, 50}};
    ChartTexts texts = sample_texts();
    texts.source = std::string(500, 'q');
    const DrawList list = layout_pie({items, nullptr, 10, texts, std::nullopt, 900, 600});
    EXPECT_NE(find_text(list, std::string(11, 'x') + "…"), nullptr);
    EXPECT_NE(find_text(list, std::string(21, 'x') + "…: 50.0%"), nullptr);
    EXPECT_NE(find_text(list, "\xF0\x9F\x98\x80\xF0\x9F\x8C\x8D Erde und…"), nullptr);
    EXPECT_NE(find_text(list, "Quelle: " + std::string(69, 'q') + "…"), nullptr);
}

struct NoDataCase {
    const char* name;
    std::vector<ChartItem> items;
};

void PrintTo(const NoDataCase& c, std::ostream* os) { *os << c.name; }

class PieNoData : public ::testing::TestWithParam<NoDataCase> {};

// With nothing to draw, the message stands at half the width and half the height: (250, 150) on
// 500×300.
TEST_P(PieNoData, ShowsTheMessageCentredAndNoSlice) {
    const DrawList list = layout_pie({GetParam().items, nullptr, 10, sample_texts(), std::nullopt, 500, 300});
    EXPECT_TRUE(ops_of<SliceOp>(list).empty());
    const TextOp* message = find_text(list, "Keine positiven Werte");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->anchor, Anchor::center);
    EXPECT_EQ((Point{message->x, message->y}), (Point{250, 150}));
    EXPECT_EQ(message->colour, rgb("#6b7280"));
    // The title stays; the footer belongs to a drawn chart only.
    EXPECT_NE(find_text(list, "Umsatz: 2020"), nullptr);
    EXPECT_EQ(find_text(list, "Auswahlspalte: Land"), nullptr);
}

// In "sum_overflows" both values are finite and positive, but their sum of 3e308 exceeds the
// largest double and becomes infinite. Shares of such a total would be meaningless, so the layout
// must treat it as no data.
INSTANTIATE_TEST_SUITE_P(Layout, PieNoData,
                         ::testing::Values(NoDataCase{"no_items", {}},
                                           NoDataCase{"all_zero_or_negative", {{"A", 0}, {"B", -1}}},
                                           NoDataCase{"only_non_finite", {{"A", NaN}, {"B", Inf}}},
                                           NoDataCase{"sum_overflows", {{"A", 1.5e308}, {"B", 1.5e308}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PieLayout, ZeroSizeCanvasIsLaidOutAtTheMinimumSize) {
    const std::vector<ChartItem> items = {{"A", 1}, {"B", 2}};
    const DrawList list = layout_pie({items, nullptr, 10, sample_texts(), std::nullopt, 0, 0});
    EXPECT_EQ(list.width, 260);
    EXPECT_EQ(list.height, 180);
    ASSERT_TRUE(all_finite(list));
    for (const SliceOp& s : ops_of<SliceOp>(list)) {
        EXPECT_GE(s.x0, 0);
        EXPECT_LE(s.x1, 260);
        EXPECT_GE(s.y0, 0);
    }
}

// --- histogram ---

HistInput hist_input(std::span<const ChartItem> items, double width = 900, double height = 600) {
    // Fields not set here keep the defaults of HistInput. The input refers to the caller's items,
    // so these must stay alive until the layout has run.
    HistInput input;
    input.items = items;
    input.texts = sample_texts();
    input.width = width;
    input.height = height;
    return input;
}

TEST(HistLayout, RowsAndBarWidthsFollowTheScale) {
    // 900×600: label column 27..177, bars 315..846, rows of 508 / 3.08 px with 4 % gaps.
    const std::vector<ChartItem> items = {{"A", 100}, {"B", 50}, {"C", 25}};
    struct Case {
        std::string_view scale;
        double overall;
        double first_width;
    };
    // The first bar has the value 100 and the bar area is 531 px wide. An overall maximum of 200
    // halves it to 265.5, while "Frame-Maximum" ignores the 200 and fills the area. An overall
    // maximum of 50, below the frame's own largest value, or NaN must not push the bar past its
    // area, so the frame's maximum applies.
    for (const Case c : {Case{"Gesamtmaximum", 200, 265.5}, Case{"Frame-Maximum", 200, 531},
                         Case{"Gesamtmaximum", 50, 531}, Case{"Gesamtmaximum", NaN, 531}}) {
        HistInput input = hist_input(items);
        input.scale = c.scale;
        input.overall_maximum = c.overall;
        const DrawList list = layout_hist(input);
        ASSERT_TRUE(all_finite(list));
        const ColorMap handed_out = color_map_for_labels(std::vector<std::string>{"A", "B", "C"});
        const auto rects = ops_of<RectOp>(list);
        ASSERT_EQ(rects.size(), 4u) << c.scale;  // background + three bars
        // The chart area runs from 34 to 600 - 58 = 542, that is 508 px. Three rows and two gaps
        // of 4 % make 3.08 row heights, about 164.9 px each.
        const double row = 508 / 3.08;
        for (std::size_t i = 0; i < 3; ++i) {
            const RectOp& bar = rects[i + 1];
            // A row step is the row height plus its gap, hence the factor 1.04; the bar itself is
            // inset by 2 px at the top and the bottom.
            const double y = 34 + static_cast<double>(i) * row * 1.04;
            EXPECT_NEAR(bar.x0, 315, 1e-9);
            EXPECT_NEAR(bar.y0, y + 2, 1e-9);
            EXPECT_NEAR(bar.y1, y + row - 2, 1e-9);
            EXPECT_NEAR(bar.x1 - bar.x0, c.first_width * items[i].value / 100, 1e-9) << c.scale << " " << i;
            EXPECT_EQ(bar.fill, rgb(handed_out.at(items[i].label)));
        }
        const TextOp* value = find_text(list, "100");
        ASSERT_NE(value, nullptr);
        // The value text begins 4 px after the end of its bar, so it moves with the scale.
        EXPECT_NEAR(value->x, 315 + c.first_width + 4, 1e-9);
        EXPECT_EQ(value->anchor, Anchor::west);
        EXPECT_EQ(value->font.role, FontRole::value);
    }
}

// Rows without a drawable value are not closed up: "E" stays in the fifth slot. Its bar fills the
// whole 531 px, which requires that neither the infinite item nor the infinite overall maximum
// enters the scale.
TEST(HistLayout, NonPositiveAndNonFiniteRowsKeepTheirSlotWithoutBar) {
    const std::vector<ChartItem> items = {{"A", 0}, {"B", NaN}, {"C", Inf}, {"D", -2}, {"E", 10}};
    HistInput input = hist_input(items);
    input.overall_maximum = Inf;
    const DrawList list = layout_hist(input);
    ASSERT_TRUE(all_finite(list));
    const auto rects = ops_of<RectOp>(list);
    ASSERT_EQ(rects.size(), 2u);
    // Five rows and four gaps give 508 / 5.16, about 98.4 px, so the lower bound of 12 px does not
    // apply here.
    const double row = std::max(12.0, 508 / (5 + 0.04 * 4));
    EXPECT_NEAR(rects[1].y0, 34 + 4 * row * 1.04 + 2, 1e-9);
    EXPECT_NEAR(rects[1].x1 - rects[1].x0, 531 * 10 / 10.0, 1e-9);
    for (const char* absent : {"A", "B", "C", "D"}) EXPECT_EQ(find_text(list, absent), nullptr) << absent;
    EXPECT_NE(find_text(list, "E"), nullptr);
}

TEST(HistLayout, LabelAlignment) {
    const std::vector<ChartItem> items = {{"A", 1}};
    struct Case {
        std::string_view align;
        Anchor anchor;
        double x;
    };
    // The label column runs from 27 to 177, so its middle is 102. An unknown alignment name falls
    // back to the right edge.
    for (const Case c : {Case{"Linksbündig", Anchor::west, 27}, Case{"Mittig", Anchor::center, 102},
                         Case{"Rechtsbündig", Anchor::east, 177}, Case{"unbekannt", Anchor::east, 177}}) {
        HistInput input = hist_input(items);
        input.text_align = c.align;
        const DrawList list = layout_hist(input);  // the text lives in the list
        const TextOp* label = find_text(list, "A");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->anchor, c.anchor) << c.align;
        EXPECT_NEAR(label->x, c.x, 1e-9) << c.align;
    }
}

TEST(HistLayout, NarrowCanvasSwitchesToTheFallbackBarArea) {
    const std::vector<ChartItem> items = {{"A", 1}};
    HistInput input = hist_input(items, 0, 0);  // 280×180
    // 85 % of 280 px would be 238, already to the right of the bar end at 236. The bars therefore
    // start at 42 % instead, at 117.6.
    input.bar_start_percent = 85;
    input.scale = "Frame-Maximum";
    const DrawList list = layout_hist(input);
    EXPECT_EQ(list.width, 280);
    EXPECT_EQ(list.height, 180);
    const auto rects = ops_of<RectOp>(list);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_NEAR(rects[1].x0, 0.42 * 280, 1e-9);
    EXPECT_NEAR(rects[1].x1, 236, 1e-9);
}

// A bevelled bar consists of one rectangle, two polygons and one line. Two bars and the background
// give three rectangles, four polygons and two lines.
TEST(HistLayout, ThreeDimensionalBarsAreBevelledInsideTheirBox) {
    const std::vector<ChartItem> items = {{"A", 4}, {"B", 2}};
    HistInput input = hist_input(items);
    input.three_d = true;
    const DrawList list = layout_hist(input);
    EXPECT_EQ(ops_of<RectOp>(list).size(), 3u);
    EXPECT_EQ(ops_of<PolygonOp>(list).size(), 4u);
    EXPECT_EQ(ops_of<LineOp>(list).size(), 2u);
}

TEST(Bar3d, FacesAndShades) {
    std::vector<DrawOp> ops;
    // The ops come in a fixed order that the indices below rely on: front, top, side, bottom edge.
    // The front covers the whole box, so the faces must be drawn after it to be visible.
    append_bevel_bar(ops, 10, 20, 110, 60, color_to_rgb("#6496c8"), PREVIEW_BEVEL);  // height 40: bevel 8
    ASSERT_EQ(ops.size(), 4u);
    const auto& front = std::get<RectOp>(ops[0]);
    EXPECT_EQ((std::vector<double>{front.x0, front.y0, front.x1, front.y1}), (std::vector<double>{10, 20, 110, 60}));
    EXPECT_EQ(front.fill, (Rgb{100, 150, 200}));
    EXPECT_EQ(front.outline, (Rgb{100, 150, 200}));
    const auto& top = std::get<PolygonOp>(ops[1]);
    EXPECT_EQ(top.points, (std::vector<Point>{{10, 20}, {110, 20}, {102, 28}, {18, 28}}));
    // The shades are the base colour (100, 150, 200) times 1.24 for the top, 0.68 for the side and
    // 0.45 for the edge, where 67.5 becomes 67.
    EXPECT_EQ(top.fill, (Rgb{124, 186, 248}));
    const auto& side = std::get<PolygonOp>(ops[2]);
    EXPECT_EQ(side.points, (std::vector<Point>{{110, 20}, {110, 60}, {102, 52}, {102, 28}}));
    EXPECT_EQ(side.fill, (Rgb{68, 102, 136}));
    const auto& edge = std::get<LineOp>(ops[3]);
    EXPECT_EQ((std::vector<double>{edge.x0, edge.y0, edge.x1, edge.y1}), (std::vector<double>{10, 60, 110, 60}));
    EXPECT_EQ(edge.colour, (Rgb{45, 67, 90}));
}

TEST(Bar3d, BevelBoundsAndEmptyBoxes) {
    struct Case {
        double y1;
        double bevel;
    };
    // The results fit a fifth of the height, cut to whole pixels and held between 3 and 9: height
    // 10 gives 3 instead of 2, 24 gives 4 from 4.8, and 200 gives 9 instead of 40.
    for (const Case c : {Case{10, 3}, Case{24, 4}, Case{200, 9}}) {
        std::vector<DrawOp> ops;
        append_bevel_bar(ops, 0, 0, 50, c.y1, Rgb{}, PREVIEW_BEVEL);
        ASSERT_EQ(ops.size(), 4u);
        // points[2] is the inner right corner of the top face, which lies one bevel in from the
        // right and one bevel down.
        EXPECT_EQ(std::get<PolygonOp>(ops[1]).points[2], (Point{50 - c.bevel, c.bevel})) << c.y1;
    }
    // Zero width, zero height, swapped sides and a NaN edge must add no op at all. NaN compares
    // false with everything, so a plain x1 <= x0 test would let the last box through.
    for (auto box : {std::array<double, 4>{5, 0, 5, 10}, std::array<double, 4>{0, 5, 10, 5},
                     std::array<double, 4>{10, 0, 5, 10}, std::array<double, 4>{0, 0, NaN, 10}}) {
        std::vector<DrawOp> ops;
        append_bevel_bar(ops, box[0], box[1], box[2], box[3], Rgb{}, PREVIEW_BEVEL);
        EXPECT_TRUE(ops.empty());
    }
}

// The video's frames: a deeper bevel, a slightly lighter top, no edges, a thicker bottom line.
TEST(Bar3d, VideoStyle) {
    std::vector<DrawOp> ops;
    append_bevel_bar(ops, 0, 0, 100, 200, color_to_rgb("#6496c8"), VIDEO_BEVEL);
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_FALSE(std::get<RectOp>(ops[0]).outline);
    const auto& top = std::get<PolygonOp>(ops[1]);
    // At a height of 200 the bevel is 12 px here, where the preview style stops at 9.
    EXPECT_EQ(top.points[2], (Point{88, 12}));
    EXPECT_FALSE(top.outline);
    EXPECT_EQ(top.fill, tint_rgb(Rgb{100, 150, 200}, 1.25));
    EXPECT_FALSE(std::get<PolygonOp>(ops[2]).outline);
    EXPECT_EQ(std::get<LineOp>(ops[3]).width, 2.0);
}

TEST(HistLayout, NoItemsShowsTheMessage) {
    const DrawList list = layout_hist(hist_input({}, 400, 300));
    const TextOp* message = find_text(list, "Keine positiven Werte");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ((Point{message->x, message->y}), (Point{200, 150}));
    // The count also shows that no footer is drawn without data.
    EXPECT_EQ(list.ops.size(), 3u);  // background, title, message
}

// Unlike the pie, the histogram drops the items beyond the limit without a group row: 20 bars and
// the background make 21 rectangles, and "K20", the 21st item, is gone.
TEST(HistLayout, FooterLinesAndRowLimit) {
    std::vector<ChartItem> items;
    for (int i = 0; i < 30; ++i) items.push_back({"K" + std::to_string(i), 30.0 - i});
    HistInput input = hist_input(items, 900, 600);
    input.limit = 20;
    const DrawList list = layout_hist(input);
    EXPECT_EQ(ops_of<RectOp>(list).size(), 21u);
    EXPECT_EQ(find_text(list, "K20"), nullptr);
    // F = 600 - 58 + 8.
    EXPECT_EQ(find_text(list, "Umsatz")->y, 550);
    EXPECT_EQ(find_text(list, "Auswahlspalte: Land")->y, 563);
    EXPECT_EQ(find_text(list, "Quelle: daten.csv")->y, 576);
    EXPECT_EQ(find_text(list, "https://example.org/quelle")->y, 588);
    // A low canvas has the small margin and no room for the URL.
    const DrawList low = layout_hist(hist_input(items, 900, 200));
    // The first footer line now lies at 200 - 30 = 170. The URL belongs 38 px below it, at 208,
    // which is outside the canvas.
    EXPECT_EQ(find_text(low, "Umsatz")->y, 170);
    EXPECT_EQ(find_text(low, "https://example.org/quelle"), nullptr);
}

// --- tick strip ---

TEST(TickStrip, MarkedIndices) {
    struct Case {
        std::size_t count;
        std::size_t selected;
        double width;
        std::vector<std::size_t> expected;
    };
    // Evenly spread positions are rounded half to even, then the selected index is added in order
    // and without duplicates. With 100 periods and 7 slots the step is 99 / 6 = 16.5, so 49.5
    // becomes 50 and 82.5 becomes 82; the selected 40 goes between 33 and 50. One pixel more, 656,
    // gives an eighth slot. A selection past the end, such as 7 of 3, is ignored, and few periods
    // are simply all marked.
    for (const Case& c :
         {Case{5, 1, 300, {0, 1, 2, 4}},                        // 3 slots
          Case{4, 0, 300, {0, 2, 3}},                           // 1.5 rounds to 2
          Case{6, 5, 300, {0, 2, 5}},                           // 2.5 rounds to 2
          Case{100, 40, 655, {0, 16, 33, 40, 50, 66, 82, 99}},  // 7 slots: 49.5 and 82.5 to even
          Case{100, 40, 656, {0, 14, 28, 40, 42, 57, 71, 85, 99}}, Case{10, 3, 100, {0, 3, 9}},  // 2 slots at least
          Case{1, 0, 900, {0}}, Case{3, 7, 900, {0, 1, 2}}, Case{0, 0, 900, {}}}) {
        EXPECT_EQ(tick_indices(c.count, c.selected, c.width), c.expected) << c.count << "/" << c.width;
    }
}

TEST(TickStrip, MarksAndLabels) {
    const std::vector<std::string> periods = {"2019", "2020", "2021", "2022", "2023"};
    // The base line runs from 8 to 308 - 8 = 300. Five periods lie 292 / 4 = 73 px apart, so index
    // 2 sits at 8 + 146 = 154. It is selected and already among the marks, so it adds none.
    const DrawList list = layout_ticks({periods, 2, Grouping::none, BUTTON_FACE, 308, 24});
    EXPECT_EQ(list.height, 28);  // laid out for at least 28 px
    const auto rects = ops_of<RectOp>(list);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].fill, BUTTON_FACE);
    EXPECT_FALSE(rects[0].outline);
    const auto lines = ops_of<LineOp>(list);
    ASSERT_EQ(lines.size(), 4u);  // base line + marks at 0, 2, 4
    EXPECT_EQ((std::vector<double>{lines[0].x0, lines[0].y0, lines[0].x1}), (std::vector<double>{8, 8, 300}));
    EXPECT_EQ(lines[0].colour, rgb("#9ca3af"));
    // lines[0] is the base line, so lines[2] is the second mark, the selected one. It is longer
    // than its neighbours, 3 to 18 against 5 to 14, and darker.
    EXPECT_EQ((std::vector<double>{lines[2].x0, lines[2].y0, lines[2].y1}), (std::vector<double>{154, 3, 18}));
    EXPECT_EQ(lines[2].colour, rgb("#111827"));
    EXPECT_EQ((std::vector<double>{lines[1].x0, lines[1].y0, lines[1].y1}), (std::vector<double>{8, 5, 14}));
    const TextOp* first = find_text(list, "2019");
    const TextOp* selected = find_text(list, "2021");
    const TextOp* last = find_text(list, "2023");
    ASSERT_TRUE(first && selected && last);
    // The outer labels grow inwards from their marks, so they stay on the strip; the others are
    // centred on theirs.
    EXPECT_EQ(first->anchor, Anchor::west);
    EXPECT_EQ(first->x, 8);
    EXPECT_EQ(first->y, 19);
    EXPECT_EQ(selected->anchor, Anchor::center);
    EXPECT_EQ(selected->font, (FontRef{FontRole::footer, 1}));
    EXPECT_EQ(last->anchor, Anchor::east);
    EXPECT_EQ(last->x, 300);
    EXPECT_EQ(last->font, (FontRef{FontRole::footer, 0}));
}

// The only period is both first and last, and the rule for the first must win: an east anchor at x
// = 8 would push the label off the left edge. The label also shows the grouping, "12345" becoming
// "12.345".
TEST(TickStrip, SinglePeriodHasOneMarkAtTheLeftAnchoredWest) {
    const std::vector<std::string> periods = {"12345"};
    const DrawList list = layout_ticks({periods, std::nullopt, Grouping::dot, BUTTON_FACE, 0, 0});
    EXPECT_EQ(list.width, 300);
    const auto lines = ops_of<LineOp>(list);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].x0, 8);
    const TextOp* label = find_text(list, "12.345");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->anchor, Anchor::west);
}

TEST(TickStrip, NoPeriodsAndPendingMessage) {
    const DrawList empty = layout_ticks({{}, std::nullopt, Grouping::none, BUTTON_FACE, 500, 40});
    // What remains is the background; without periods even the base line is left out.
    EXPECT_EQ(empty.ops.size(), 1u);
    const DrawList pending = layout_slider_pending(0, 0);
    EXPECT_EQ(pending.height, 28);
    const TextOp* text = find_text(pending, "Slider wird vorbereitet...");
    ASSERT_NE(text, nullptr);
    // 14 is half the minimum height of 28.
    EXPECT_EQ((Point{text->x, text->y}), (Point{8, 14}));
    EXPECT_EQ(text->anchor, Anchor::west);
    EXPECT_EQ(text->colour, rgb("#374151"));
    EXPECT_EQ(text->font.role, FontRole::footer);
}

// --- messages ---

TEST(Wrap, BreaksAtBlanksAndInsideOverlongWords) {
    const FixedMeasure measure;
    struct Case {
        std::string text;
        double width;
        std::vector<std::string> lines;
    };
    // At 6 px per code point, 60 px hold ten: "eins zwei" has nine, and "drei" no longer fits.
    // Words longer than a line are cut between code points, so an emoji stays whole. A width below
    // one character still puts one on each line, since otherwise the wrapping could not advance. A
    // line feed forces a break, and an empty text gives one empty line.
    for (const Case& c :
         {Case{"eins zwei drei", 60, {"eins zwei", "drei"}}, Case{"eins zwei drei", 600, {"eins zwei drei"}},
          Case{"abcdefghij", 24, {"abcd", "efgh", "ij"}},
          Case{"ab \xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
               12,
               {"ab", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}},
          Case{"a\nb", 600, {"a", "b"}}, Case{"x", 1, {"x"}}, Case{"", 100, {""}}}) {
        EXPECT_EQ(wrap_text(c.text, c.width, {}, measure), c.lines) << c.text;
    }
}

TEST(MessageLayout, CentredLinesWrappedAt220Pixels) {
    const FixedMeasure measure;
    const std::string text =
        "Noch keine Feldkombination ausgewählt. Menü 'Einstellungen' öffnet Datenquelle, Felder und Filter.";
    const DrawList list = layout_message(text, 0, 0, measure);
    EXPECT_EQ(list.width, 240);
    EXPECT_EQ(list.height, 150);
    const auto texts = ops_of<TextOp>(list);
    // The text has 98 code points, or 588 px, and a line of 220 px holds 36 of them, so fewer than
    // three lines would mean that it was not wrapped.
    ASSERT_GE(texts.size(), 3u);
    std::string joined;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_LE(measure.text_width(texts[i].text, {}), 220);
        EXPECT_EQ(texts[i].anchor, Anchor::center);
        EXPECT_EQ(texts[i].x, 120);
        EXPECT_EQ(texts[i].colour, rgb("#6b7280"));
        joined += (i ? " " : "") + texts[i].text;
    }
    // Joining the lines with blanks must restore the text: wrapping may drop just the blank at
    // which it breaks.
    EXPECT_EQ(joined, text);
    // The block is centred vertically.
    EXPECT_NEAR(texts.front().y + texts.back().y, 150, 1e-9);
}

}  // namespace
}  // namespace brivano::charts
