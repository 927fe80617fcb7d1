/*
 * Checks how chart labels get their colours and how colours are compared and shaded. A label has a
 * colour of its own taken from its digest, but a colour map hands colours out one label after
 * another and moves away from those already taken, so the order of the labels changes the result.
 * The map for a video first ranks the labels over all periods and then follows the same greedy
 * rule. Distances and tints both read the hex text first, and unreadable text counts as grey
 * there.
 */
#include "charts/colors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

using namespace brivano;
using namespace brivano::charts;

namespace {

// Each pair is an index into categories and a value, and periods are named "P0", "P1" and so on.
// Pairs are set in the order written, which the cases about the first occurrence depend on.
core::SnapshotData snapshots_of(std::vector<std::string> categories,
                                std::vector<std::vector<std::pair<std::uint32_t, double>>> periods) {
    std::vector<std::string> names;
    std::vector<core::Snapshot> snapshots;
    for (const auto& entries : periods) {
        names.push_back("P" + std::to_string(names.size()));
        core::Snapshot snapshot;
        for (auto [category, value] : entries) snapshot.set(category, value);
        snapshots.push_back(std::move(snapshot));
    }
    return core::SnapshotData(std::move(names), std::move(snapshots), std::move(categories), core::Aggregation::None);
}

std::vector<std::string> labels_numbered(int count) {
    std::vector<std::string> labels;
    for (int i = 0; i < count; ++i) labels.push_back("L" + std::to_string(i));
    return labels;
}

}  // namespace

// Collecting into a set makes a repeated entry lower the count. The grey of the rest group must
// stay outside the palette, or an ordinary category could look like the rest.
TEST(ChartColors, PaletteHoldsThirtyTwoDistinctChartColours) {
    std::set<std::string_view> distinct(CHART_COLORS.begin(), CHART_COLORS.end());
    EXPECT_EQ(distinct.size(), 32u);
    for (std::string_view colour : CHART_COLORS) EXPECT_TRUE(is_chart_colour(colour)) << colour;
    EXPECT_FALSE(distinct.contains(OTHERS_COLOUR));
}

// The colour depends on the label's bytes alone, so a label looks the same in every chart that has
// no map. "Sonstige" is the exception: it gets the grey of the rest group, which is no palette
// entry.
TEST(ColorForLabel, PaletteEntryFromTheFirstTwoDigestBytes) {
    struct Case {
        const char* label;
        const char* colour;
    };
    // abc: digest a9 99 …, 43417 mod 32 = 25. The others hash the UTF-8 bytes, so "Straße" and
    // "München" must not be folded or re-encoded first.
    for (const Case& c :
         {Case{"abc", "#33a02c"}, Case{"xyz", "#80cdc1"}, Case{"Berlin", "#f4777f"}, Case{"München", "#ff7f00"},
          Case{"Straße", "#93003a"}, Case{"", "#33a02c"}, Case{"Sonstige", "#6b7280"}})
        EXPECT_EQ(color_for_label(c.label), c.colour) << c.label;
}

// The map's entry for abc wins over its own "#33a02c". The map lacks xyz, so that label falls back
// to its digest colour.
TEST(ColorForLabel, MapFirstThenTheLabelsOwnColour) {
    ColorMap colors{{"abc", "#000000"}};
    EXPECT_EQ(color_for_label(colors, "abc"), "#000000");
    EXPECT_EQ(color_for_label(colors, "xyz"), "#80cdc1");
}

TEST(ColorMapForLabels, GreedyChoiceFarthestFromTakenColours) {
    // xyz starts at 18 with step 24; "#fb9a99" is the candidate farthest from abc's "#33a02c".
    std::vector<std::string> labels = {"abc", "xyz"};
    // The first label finds nothing taken and keeps its own colour. Step 24 in a palette of 32
    // leads from 18 to 10, 2 and 26 and then back to 18, so xyz chooses among four entries only,
    // and its own "#80cdc1" loses to one farther from abc's.
    EXPECT_EQ(color_map_for_labels(labels), (ColorMap{{"abc", "#33a02c"}, {"xyz", "#fb9a99"}}));
    EXPECT_TRUE(color_map_for_labels(std::vector<std::string>{}).empty());
}

// The grey is reserved before the other labels choose, although "Sonstige" comes second in the
// list; otherwise Berlin would keep its own colour. The repeated Berlin adds no entry and takes no
// second colour, so five labels give four entries.
TEST(ColorMapForLabels, RestGroupIsGreyAndCountsAsTaken) {
    // Berlin alone would take its own colour "#f4777f"; next to the grey it takes another one.
    std::vector<std::string> labels = {"Berlin", "Sonstige", "Hamburg", "München", "Berlin"};
    EXPECT_EQ(
        color_map_for_labels(labels),
        (ColorMap{{"Sonstige", "#6b7280"}, {"Berlin", "#fdb863"}, {"Hamburg", "#93003a"}, {"München", "#ff7f00"}}));
}

TEST(ColorMapForLabels, FortyLabelsUseUpThePaletteAndRepeat) {
    // Worked out independently from the greedy rule; "L15" has an even step whose cycle is used
    // up, so it falls back to its start colour although L8 has it already.
    const std::vector<std::string> expected = {
        "#fb9a99", "#00429d", "#93003a", "#2ca02c", "#80cdc1", "#b15928", "#bcbd22", "#5e3c99", "#ff7f00", "#17becf",
        "#9467bd", "#d62728", "#018571", "#cab2d6", "#b8e186", "#ff7f00", "#7f3b08", "#73a2c6", "#1f77b4", "#e377c2",
        "#fdb863", "#e6ab02", "#f4777f", "#a6cee3", "#8c564b", "#a6cee3", "#a6761d", "#4dac26", "#008837", "#33a02c",
        "#7b3294", "#c2a5cf", "#6a3d9a", "#fb9a99", "#ff7f0e", "#17becf", "#cab2d6", "#b8e186", "#00429d", "#5e3c99"};
    const std::vector<std::string> labels = labels_numbered(40);
    const ColorMap colors = color_map_for_labels(labels);
    // Equal sizes mean that each label got an entry, so the at() calls below find theirs.
    ASSERT_EQ(colors.size(), labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(colors.at(labels[i]), expected[i]) << labels[i];
    EXPECT_EQ(colors.at("L0"), color_for_label("L0"));
    // A second run must give the same map, so that a chart drawn again keeps its colours.
    EXPECT_EQ(color_map_for_labels(labels), colors);

    const std::vector<std::string> thirty_three = labels_numbered(33);
    std::set<std::string> used;
    // 33 labels share 32 palette entries, so at least two must end up with the same colour; the
    // map repeats colours and doesn't invent new ones.
    for (const auto& [label, colour] : color_map_for_labels(thirty_three)) used.insert(colour);
    EXPECT_LT(used.size(), thirty_three.size());
}

// Ranks by highest value, then total, then first occurrence. In the first case abc peaks at 9 with
// total 9 and xyz at 5 with total 15, so abc chooses first. With only negative values both peaks
// count as 0: abc totals -3 and xyz -2, so xyz leads, although -1 is the higher single value.
TEST(ColorMapForVideo, BiggestLabelsOfTheRunChooseFirst) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // abc and xyz get different maps depending on which chooses first; each case's first-named
    // label must win by the rule named.
    const std::vector<std::string> abc_first = {"abc", "xyz"}, xyz_first = {"xyz", "abc"};
    // Guards the table below: if both orders gave the same map, its cases would pass whichever
    // label came first.
    ASSERT_NE(color_map_for_labels(abc_first), color_map_for_labels(xyz_first));
    struct Case {
        const char* rule;
        std::vector<std::vector<std::pair<std::uint32_t, double>>> periods;  // 0 = abc, 1 = xyz
        // A reference, so the two order vectors must outlive the table; they are declared before
        // it for that reason.
        const std::vector<std::string>& order;
    };
    for (const Case& c : {
             Case{"peak before total", {{{1, 5.0}, {0, 9.0}}, {{1, 5.0}}, {{1, 5.0}}}, abc_first},
             Case{"peak before total", {{{0, 5.0}, {1, 9.0}}, {{0, 5.0}}, {{0, 5.0}}}, xyz_first},
             Case{"total before first occurrence", {{{0, 5.0}, {1, 5.0}}, {{1, 1.0}}}, xyz_first},
             Case{"first occurrence", {{{1, 5.0}, {0, 5.0}}}, xyz_first},
             Case{"first occurrence", {{{0, 2.0}}, {{1, 2.0}}}, abc_first},
             Case{"peak never below 0", {{{0, -1.0}, {1, -2.0}}, {{0, -1.0}}, {{0, -1.0}}}, xyz_first},
             Case{"NaN total ranks lowest", {{{0, nan}, {1, -7.0}}}, xyz_first},
             Case{"NaN never a peak", {{{0, nan}, {1, 0.5}}}, xyz_first},
             Case{"+inf the largest peak", {{{1, 1e308}, {0, std::numeric_limits<double>::infinity()}}}, abc_first},
         })
        EXPECT_EQ(color_map_for_video(snapshots_of({"abc", "xyz"}, c.periods)), color_map_for_labels(c.order))
            << c.rule;
    EXPECT_TRUE(color_map_for_video(core::SnapshotData()).empty());
}

// The expected order follows the peaks 50, 20 and 10, not the category order. The rest group is
// recognised by its label and stays grey.
TEST(ColorMapForVideo, RestCategoryOfTheDataIsGrey) {
    core::SnapshotData data = snapshots_of({"Nord", "Sonstige", "Süd"}, {{{1, 50.0}, {0, 10.0}}, {{2, 20.0}}});
    const ColorMap colors = color_map_for_video(data);
    EXPECT_EQ(colors, color_map_for_labels(std::vector<std::string>{"Sonstige", "Süd", "Nord"}));
    EXPECT_EQ(colors.at("Sonstige"), OTHERS_COLOUR);
}

// Each channel difference is squared and weighted 0.3, 0.59 and 0.11 for red, green and blue: a
// red difference of 10 gives 100 * 0.3 = 30. The word "red" is no hex colour and reads as #888888,
// hence distance 0.
TEST(ColorDistance, WeightedSquaredChannelDifferences) {
    struct Case {
        const char* first;
        const char* second;
        double distance;
    };
    for (const Case& c :
         {Case{"#1f77b4", "#1f77b4", 0.0}, Case{"#0a0000", "#000000", 30.0}, Case{"#000000", "#000a00", 59.0},
          Case{"#00000a", "#000000", 11.0}, Case{"#000000", "#ffffff", 0.3 * 65025 + 0.59 * 65025 + 0.11 * 65025},
          Case{"red", "#888888", 0.0}})
        EXPECT_DOUBLE_EQ(color_distance(c.first, c.second), c.distance) << c.first << " " << c.second;
}

// Blanks around the text and any leading # signs are dropped, then exactly six hex digits must
// remain: 1f, 77, b4 give 31, 119, 180. The cases with a plus sign and an inner blank catch a
// number reader that would accept either.
TEST(ColorToRgb, SixHexDigitsOrGrey) {
    struct Case {
        const char* text;
        Rgb rgb;
    };
    const Rgb grey{136, 136, 136};
    for (const Case& c :
         {Case{"#1f77b4", {31, 119, 180}}, Case{" ##1F77B4\t", {31, 119, 180}}, Case{"1f77b4", {31, 119, 180}},
          Case{"#000000", {0, 0, 0}}, Case{"#abc", grey}, Case{"red", grey}, Case{"", grey}, Case{"#1f77b", grey},
          Case{"#1f77b45", grey}, Case{"#1g77b4", grey}, Case{"#+f77b4", grey}, Case{"#1f 7b4", grey}})
        EXPECT_EQ(color_to_rgb(c.text), c.rgb) << c.text;
}

// 31 * 1.25 = 38.75 becomes 38, hex 26. The factor 0.7 shows the cut most sharply: 180 * 0.7 comes
// out just below 126 in floating point and gives 125, hex 7d, where rounding would give 7e.
// Results outside 0 to 255 are clamped, and a NaN factor gives 0.
TEST(Tints, ChannelsScaledCutTowardZeroAndClamped) {
    struct Case {
        const char* colour;
        double factor;
        const char* tinted;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case& c :
         {Case{"#1f77b4", 1.25, "#2694e1"}, Case{"#1f77b4", 0.7, "#15537d"}, Case{"#1f77b4", 1.0, "#1f77b4"},
          Case{"#1f77b4", 0.0, "#000000"}, Case{"#1f77b4", 10.0, "#ffffff"}, Case{"#1f77b4", -1.0, "#000000"},
          Case{"#1f77b4", nan, "#000000"}, Case{"#1f77b4", inf, "#ffffff"}, Case{"red", 1.0, "#888888"}})
        EXPECT_EQ(tint_hex(c.colour, c.factor), c.tinted) << c.colour << " " << c.factor;
    EXPECT_EQ(tint_rgb({100, 0, 255}, 1.24), (Rgb{124, 0, 255}));
    // The products 45.45, 1.35 and 90 become 45, 1 and 90.
    EXPECT_EQ(tint_rgb({101, 3, 200}, 0.45), (Rgb{45, 1, 90}));
}
