// Pictures beside the bars: which file belongs to which category, and where the layouts put them.
#include "charts/chart_layout.h"
#include "charts/pictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivano::charts {
namespace {

// Two spellings match when picture_key reduces both to the same text. Upper case, blanks, tabs,
// underscores and hyphens drop out, ü becomes "ue" and ß becomes "ss", so "Große Straße" and
// "grosse_strasse" meet. The ô is kept, which is why "côte" and "cote" stay apart, and "Nord" must
// not match "Nordheide" merely because it is a prefix.
TEST(PictureKey, FileNamesMatchLabelsAsUsersSpellThem) {
    struct Case {
        std::string label;
        std::string file_stem;
        bool same;
    };
    const std::vector<Case> cases = {
        {"Küstenwind Ost", "kuestenwind_ost", true},
        {"Küstenwind Ost", "Küstenwind-Ost", true},
        {"Küstenwind Ost", "KÜSTENWIND OST", true},
        // As macOS and some archives hand names out: "u" and a combining diaeresis.
        {"Mühlenberg", "Mu\xCC\x88hlenberg", true},
        {"Große Straße", "grosse_strasse", true},
        {"Ostsee\tBlick", "ostsee blick", true},
        {"Côte d'Ivoire", "cote d'ivoire", false},  // only ä, ö, ü are spelled out
        {"Côte d'Ivoire", "côte_d'ivoire", true},
        {"Nord", "Nordheide", false},
        {"Ost 1", "ost_2", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(picture_key(c.label) == picture_key(c.file_stem), c.same) << c.label << " / " << c.file_stem;
    // The pairs above only prove that two keys are equal or not. This pins the key text itself, so
    // a change that alters both sides of each pair alike still shows.
    EXPECT_EQ(picture_key("Küstenwind Ost"), "kuestenwindost");

    // The set is filled with finished keys, while has() takes the label as displayed and must
    // reduce it itself: "Küstenwind Ost" becomes "kuestenwindost" and is found.
    const PictureNames names({picture_key("kuestenwind_ost")});
    EXPECT_TRUE(names.has("Küstenwind Ost"));
    EXPECT_FALSE(names.has("Küstenwind West"));
    EXPECT_FALSE(PictureNames().has(""));
}

// Copies the operations of one type and keeps their drawing order, so index 0 is the first one
// drawn. The tests rely on that order to tell rows apart.
template <typename Op>
std::vector<Op> ops_of(const DrawList& list) {
    std::vector<Op> result;
    for (const DrawOp& op : list.ops)
        if (const auto* typed = std::get_if<Op>(&op)) result.push_back(*typed);
    return result;
}

// Finds the first text operation whose whole text equals the argument, or returns null. The
// pointer refers into list.ops, so the list must stay alive and unchanged while it is used.
const TextOp* find_text(const DrawList& list, std::string_view text) {
    for (const DrawOp& op : list.ops)
        if (const auto* typed = std::get_if<TextOp>(&op); typed && typed->text == text) return typed;
    return nullptr;
}

// None of these strings equals a value text such as "100" or "2", so find_text can't hand back a
// title in place of a bar's value.
ChartTexts texts() { return {"Erzeugung: 2020", "Erzeugung", "Auswahlspalte: Park", "windparks.csv", ""}; }

// Runs the same geometry checks flat and in 3D. The values 100 and 2 put one picture inside its
// bar and one behind it, and the third item has no picture, which must leave its row without one.
TEST(BarPictures, SitAtTheBarsEndInsideLongBarsAndAfterShortOnes) {
    const std::vector<ChartItem> items = {{"Küstenwind Ost", 100}, {"Nordheide", 2}, {"Sandtal", 50}};
    const PictureNames names({picture_key("kuestenwind_ost"), picture_key("nordheide")});
    for (bool three_d : {false, true}) {
        HistInput input;
        input.items = items;
        input.texts = texts();
        input.width = 900;
        input.height = 600;
        input.three_d = three_d;
        // The input holds the address of names, so names has to outlive the layout call. The
        // second member asks for round pictures; tying it to three_d covers both shapes in one
        // loop.
        input.pictures = {&names, three_d};
        const DrawList list = layout_hist(input);
        const auto pictures = ops_of<PictureOp>(list);
        ASSERT_EQ(pictures.size(), 2u) << three_d;  // Sandtal has none

        // The front face of each bar: the first rectangle after the background, per row.
        const auto rects = ops_of<RectOp>(list);
        // One background and one rectangle for each of the three items, in 3D as well. Indexes 1
        // and 2 are the first two rows only as long as this count holds.
        ASSERT_EQ(rects.size(), 4u);
        const RectOp& long_bar = rects[1];
        const RectOp& short_bar = rects[2];

        const PictureOp& inside = pictures[0];
        EXPECT_EQ(inside.label, "Küstenwind Ost");
        EXPECT_EQ(inside.circle, three_d);
        EXPECT_DOUBLE_EQ(inside.y0, long_bar.y0);
        EXPECT_DOUBLE_EQ(inside.y1, long_bar.y1);
        EXPECT_DOUBLE_EQ(inside.x1, long_bar.x1);
        EXPECT_DOUBLE_EQ(inside.x1 - inside.x0, inside.y1 - inside.y0);  // square, the bar's height
        const TextOp* first_value = find_text(list, "100");
        ASSERT_NE(first_value, nullptr);
        // A picture inside the bar takes no room behind it, so the value text keeps its gap of 4
        // after the bar's end.
        EXPECT_DOUBLE_EQ(first_value->x, long_bar.x1 + 4);

        const PictureOp& after = pictures[1];
        EXPECT_EQ(after.label, "Nordheide");
        // With 2 beside 100 the bar is too short for a square of its own height, so the picture
        // starts after the bar's end and still keeps that height as its side.
        EXPECT_GT(after.x0, short_bar.x1);
        EXPECT_DOUBLE_EQ(after.x1 - after.x0, short_bar.y1 - short_bar.y0);
        const TextOp* short_value = find_text(list, "2");
        ASSERT_NE(short_value, nullptr);
        EXPECT_GT(short_value->x, after.x1);  // the value text moves behind the picture
    }
}

// An empty set of names and a set that matches no label must both give the layout of an input
// without pictures: equally many operations, no picture, and the value text at the same x.
TEST(BarPictures, WithoutPicturesTheChartsAreDrawnAsBefore) {
    const std::vector<ChartItem> items = {{"Küstenwind Ost", 100}, {"Nordheide", 40}};
    const PictureNames none;
    const PictureNames others({picture_key("Sandtal")});
    HistInput hist;
    hist.items = items;
    hist.texts = texts();
    hist.width = 900;
    hist.height = 600;
    PieInput pie{.items = items, .texts = texts(), .frame = std::nullopt, .width = 900, .height = 600};
    const DrawList plain_hist = layout_hist(hist);
    const DrawList plain_pie = layout_pie(pie);
    for (const PictureNames* names : {&none, &others}) {
        hist.pictures = {names, false};
        pie.pictures = {names, true};
        const DrawList with_hist = layout_hist(hist);
        const DrawList with_pie = layout_pie(pie);
        EXPECT_EQ(with_hist.ops.size(), plain_hist.ops.size());
        EXPECT_EQ(with_pie.ops.size(), plain_pie.ops.size());
        EXPECT_TRUE(ops_of<PictureOp>(with_hist).empty());
        EXPECT_TRUE(ops_of<PictureOp>(with_pie).empty());
        const TextOp* value = find_text(with_hist, "100");
        ASSERT_NE(value, nullptr);
        EXPECT_DOUBLE_EQ(value->x, find_text(plain_hist, "100")->x);
    }
}

TEST(BarPictures, PieLegendLinesShowThePictureBeforeTheLabel) {
    const std::vector<ChartItem> items = {{"Küstenwind Ost", 60}, {"Sandtal", 40}};
    const PictureNames names({picture_key("Küstenwind Ost")});
    PieInput input{.items = items, .texts = texts(), .frame = std::nullopt, .width = 900, .height = 600};
    // The baseline is laid out before pictures is set, because the same input object is reused for
    // the second layout.
    const DrawList plain = layout_pie(input);
    input.pictures = {&names, true};
    const DrawList list = layout_pie(input);
    const auto pictures = ops_of<PictureOp>(list);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_TRUE(pictures[0].circle);
    // The legend text carries the share with one decimal, 60 of 60 + 40 giving 60.0%, and
    // find_text needs the exact string.
    const TextOp* line = find_text(list, "Küstenwind Ost: 60.0%");
    const TextOp* plain_line = find_text(plain, "Küstenwind Ost: 60.0%");
    ASSERT_NE(line, nullptr);
    ASSERT_NE(plain_line, nullptr);
    // Between the colour box and the text, which moves right by the picture's room.
    EXPECT_LT(pictures[0].x0 - 1, plain_line->x);
    EXPECT_LE(pictures[0].x1, line->x);
    EXPECT_GT(line->x, plain_line->x);
    EXPECT_LT(pictures[0].y0, line->y);
    EXPECT_GT(pictures[0].y1, line->y);
    // The other line stays where it was.
    EXPECT_DOUBLE_EQ(find_text(list, "Sandtal: 40.0%")->x, find_text(plain, "Sandtal: 40.0%")->x);
}

TEST(BarPictures, PlaceFollowsTheBarLength) {
    // Bar height 20: from 25 px on the picture fits inside.
    const BarPicturePlace inside = bar_picture_place(100, 130, 10, 30, 4);
    // The bar is 30 long and 20 high, so the picture ends at the bar's end: 130 - 20 = 110 to 130.
    // The text follows at 130 + 4 = 134.
    EXPECT_DOUBLE_EQ(inside.x0, 110);
    EXPECT_DOUBLE_EQ(inside.x1, 130);
    EXPECT_DOUBLE_EQ(inside.text_x, 134);
    const BarPicturePlace after = bar_picture_place(100, 124, 10, 30, 4);
    // At 24 the bar is just under the limit of 25. The picture starts 2 behind the bar, 124 + 2 =
    // 126, ends at 146, and the text follows at 146 + 4 = 150.
    EXPECT_DOUBLE_EQ(after.x0, 126);
    EXPECT_DOUBLE_EQ(after.x1, 146);
    EXPECT_DOUBLE_EQ(after.text_x, 150);
    EXPECT_DOUBLE_EQ(after.y0, 10);
    EXPECT_DOUBLE_EQ(after.y1, 30);
}

}  // namespace
}  // namespace brivano::charts
