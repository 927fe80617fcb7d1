/*
 * Checks how bars of a histogram move between rows as values change over video frames.
 * motion_histogram_items keeps its progress in a HistogramMotion: one call stands for one frame,
 * the first call places the bars, and later calls move them toward their new ranks. Calls
 * therefore have to follow frame order and share one state, which a new playthrough replaces.
 * animated_histogram_items needs no state and computes rows and values from two value lists and a
 * progress from 0 to 1.
 */
#include "video/plain/motion.h"

#include "video/plain/timeline.h"

#include <gtest/gtest.h>

#include <map>

namespace brivano::video {
namespace {

// Row of each label in one frame's bars.
std::map<std::string, double> rows_of(const std::vector<BarItem>& items) {
    // A label that is not shown is absent from the map. Use at() where that matters, as operator[]
    // would add it with row 0, the row of the top bar.
    std::map<std::string, double> rows;
    for (const BarItem& item : items) rows[item.label] = item.row;
    return rows;
}

// Zero and negative values get no bar; the others are ranked by falling value, whatever the input
// order.
TEST(MotionHistogramItems, FirstFramePlacesBarsWithoutMotion) {
    HistogramMotion state = new_histogram_motion();
    const Values values = {{"c", 5.0}, {"a", 30.0}, {"zero", 0.0}, {"neg", -2.0}, {"b", 20.0}};
    auto items = motion_histogram_items(values, state, 20, 12);
    EXPECT_EQ(items, (std::vector<BarItem>{{"a", 0, 30.0}, {"b", 1, 20.0}, {"c", 2, 5.0}}));
    EXPECT_EQ(state.bars.size(), 3u);
    // A bar at rest has its step count at the full 20, so it has no move left to play.
    EXPECT_EQ(state.bars.at("c").steps, 20);
    // Unchanged values keep every bar at rest.
    EXPECT_EQ(motion_histogram_items(values, state, 20, 12), items);
}

// Four bars; "d" overtakes two others and moves from row 3 to row 1 in 20 frames.
TEST(MotionHistogramItems, RankChangeGlidesWithTheEasing) {
    HistogramMotion state;
    // Sets the starting rows, with "d" in row 3. The loop below then counts its calls as frames 1
    // to 25.
    motion_histogram_items(Values{{"a", 40}, {"b", 30}, {"c", 20}, {"d", 10}}, state, 20, 12);
    const Values after = {{"a", 40}, {"b", 30}, {"c", 20}, {"d", 35}};
    struct Expected {
        int frame;
        double d_row;
        double b_row;
    };
    const Expected expected[] = {
        {1, 3.0 - 2.0 * smoothstep(0.05), 1.0 + smoothstep(0.05)},
        {10, 2.0, 1.5},
        {17, 3.0 - 2.0 * smoothstep(0.85), 1.0 + smoothstep(0.85)},
        {18, 1.0, 2.0},  // 1.0171 is closer than 0.02: the move ends
        {25, 1.0, 2.0},
    };
    std::size_t next = 0;
    for (int frame = 1; frame <= 25; ++frame) {
        auto items = motion_histogram_items(after, state, 20, 12);
        // `next` advances on a match alone, so the expected entries must be listed by rising frame
        // number.
        if (next < std::size(expected) && expected[next].frame == frame) {
            auto rows = rows_of(items);
            EXPECT_NEAR(rows["d"], expected[next].d_row, 1e-12) << frame;
            EXPECT_NEAR(rows["b"], expected[next].b_row, 1e-12) << frame;
            EXPECT_EQ(rows["a"], 0.0);
            ++next;
        }
    }
    // The rows above call smoothstep themselves and would follow a change to it; this line pins
    // the curve. It needs smoothstep(0.05) near 0.00116, as 3 − 2 · 0.00116 = 2.9977, while the
    // cubic 3t² − 2t³ would give 2.9855.
    EXPECT_NEAR(3.0 - 2.0 * smoothstep(0.05), 2.9977, 1e-4);
    // The count stops at 20 although five more frames have been played.
    EXPECT_EQ(state.bars.at("d").steps, 20);
}

TEST(MotionHistogramItems, SwappingBarsCrossAtTheMiddle) {
    HistogramMotion state;
    motion_histogram_items(Values{{"x", 2}, {"y", 1}}, state, 12, 12);
    const Values swapped = {{"x", 1}, {"y", 2}};
    std::vector<BarItem> items;
    // Six of 12 steps is half way: "x" has gone from 0 to 0.5 and "y" from 1 to 0.5.
    for (int frame = 1; frame <= 6; ++frame) items = motion_histogram_items(swapped, state, 12, 12);
    // Both at row 0.5: the larger value comes first.
    EXPECT_EQ(items, (std::vector<BarItem>{{"y", 0.5, 2}, {"x", 0.5, 1}}));
}

TEST(MotionHistogramItems, TargetChangeMidMoveContinuesFromWhereTheBarIs) {
    HistogramMotion state;
    motion_histogram_items(Values{{"a", 40}, {"b", 30}, {"c", 20}, {"d", 10}}, state, 20, 12);
    // Ten of 20 steps take "d" half way from row 3 to row 1, to 2.0.
    for (int frame = 0; frame < 10; ++frame)
        motion_histogram_items(Values{{"a", 40}, {"b", 30}, {"c", 20}, {"d", 35}}, state, 20, 12);
    ASSERT_DOUBLE_EQ(state.bars.at("d").position, 2.0);
    // Now "d" leads: a new move from row 2.0 to row 0, no jump.
    auto rows = rows_of(motion_histogram_items(Values{{"a", 40}, {"b", 30}, {"c", 20}, {"d", 50}}, state, 20, 12));
    // The step count starts over with the new target, so this frame is 1/20 of the way and not
    // 11/20.
    EXPECT_NEAR(rows["d"], 2.0 - 2.0 * smoothstep(0.05), 1e-12);
    EXPECT_DOUBLE_EQ(state.bars.at("d").start, 2.0);
}

// A newcomer starts one row below its target and glides up: for rank 4 it starts at 5.0 and has
// moved smoothstep(0.05) rows after one frame.
TEST(MotionHistogramItems, EnteringAndLeavingBars) {
    struct Case {
        std::size_t limit;
        int rank;  // target row of the new label
        double first_row;
    };
    const Case cases[] = {{12, 4, 5.0}, {12, 11, 12.0}, {3, 2, 3.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rank);
        Values values;
        for (int i = 0; i < static_cast<int>(c.limit); ++i) values.emplace_back("old" + std::to_string(i), 100.0 - i);
        HistogramMotion state;
        motion_histogram_items(values, state, 20, c.limit);
        // The newcomer takes row `rank`; the last old bar drops out of the list.
        values.emplace_back("new", 100.0 - c.rank + 0.5);
        // For rank 4 the new value is 96.5, between 97 in row 3 and 96, which it pushes down to
        // row 4.
        auto items = motion_histogram_items(values, state, 20, c.limit);
        auto rows = rows_of(items);
        EXPECT_NEAR(rows.at("new"), c.first_row - smoothstep(0.05), 1e-12);
        EXPECT_EQ(items.size(), c.limit);
        const std::string dropped = "old" + std::to_string(c.limit - 1);
        EXPECT_EQ(rows.count(dropped), 0u);
        // The dropped bar leaves the state as well as the list, with no move out of the chart.
        EXPECT_EQ(state.bars.count(dropped), 0u);
    }
}

TEST(MotionHistogramItems, EqualValuesAreOrderedByLabelWhateverTheInputOrder) {
    HistogramMotion one, other;
    // Ties go by label, and the tie is settled before the limit of 3 applies.
    auto first = motion_histogram_items(Values{{"b", 5}, {"c", 5}, {"a", 5}, {"d", 1}}, one, 20, 3);
    auto second = motion_histogram_items(Values{{"d", 1}, {"a", 5}, {"c", 5}, {"b", 5}}, other, 20, 3);
    EXPECT_EQ(first, (std::vector<BarItem>{{"a", 0, 5}, {"b", 1, 5}, {"c", 2, 5}}));
    EXPECT_EQ(first, second);
}

TEST(MotionHistogramItems, FixedLabelsKeepTheirRows) {
    const std::vector<std::string> fixed = {"z", "y", "x", "w"};
    HistogramMotion state;
    // The fixed list decides rows and choice: "w" is cut by the limit despite its 50, and "y"
    // keeps its row with 0.
    auto items = motion_histogram_items(Values{{"x", 9}, {"y", 0}, {"z", 1}, {"w", 50}}, state, 20, 3, fixed);
    EXPECT_EQ(items, (std::vector<BarItem>{{"z", 0, 1}, {"y", 1, 0}, {"x", 2, 9}}));
    // Other values, also negative and missing ones: the rows stay.
    items = motion_histogram_items(Values{{"x", -4}, {"z", 7}, {"other", 99}}, state, 20, 3, fixed);
    EXPECT_EQ(items, (std::vector<BarItem>{{"z", 0, 7}, {"y", 1, 0}, {"x", 2, 0}}));
}

TEST(MotionHistogramItems, FreshStateOfANewPlaythroughPlacesBarsAtOnce) {
    HistogramMotion state;
    motion_histogram_items(Values{{"a", 2}, {"b", 1}}, state, 20, 12);
    const Values last = {{"a", 1}, {"b", 2}};
    auto moving = rows_of(motion_histogram_items(last, state, 20, 12));
    // With the old state "b" is still gliding up from row 1; the fresh state below puts it in row
    // 0 at once.
    EXPECT_GT(moving["b"], 0.0);
    state = new_histogram_motion();
    EXPECT_EQ(motion_histogram_items(last, state, 20, 12), (std::vector<BarItem>{{"b", 0, 2}, {"a", 1, 1}}));
}

TEST(MotionHistogramItems, NothingPositiveEmptiesTheState) {
    HistogramMotion state;
    motion_histogram_items(Values{{"a", 2}}, state, 20, 12);
    EXPECT_TRUE(motion_histogram_items(Values{{"a", 0}}, state, 20, 12).empty());
    EXPECT_TRUE(state.bars.empty());
}

// At progress 0.5 "a" is half way from row 0 to 2 and from 30 to 10, so it stands at row 1 with
// 20. "b" has the same row and value, and the label decides their order. "d" rises from 3.5 to 0
// and from 0 to 40: row 1.75, value 20.
TEST(AnimatedHistogramItems, RowsAndValuesFollowTheProgress) {
    const Values previous = {{"a", 30}, {"b", 20}, {"c", 10}};
    const Values current = {{"a", 10}, {"b", 20}, {"d", 40}};
    struct Case {
        double progress;
        std::vector<BarItem> expected;
    };
    const Case cases[] = {
        // "d" is outside the previous list (row limit + 0.5 = 3.5) and has value 0 there: dropped.
        {0.0, {{"a", 0, 30}, {"b", 1, 20}, {"c", 2, 10}}},
        // Rows 1, 1, 1.75 and 2.75 ("c" shrinking): the limit cuts the last.
        {0.5, {{"a", 1, 20}, {"b", 1, 20}, {"d", 1.75, 20}}},
        // "c" is gone and below the list.
        {1.0, {{"d", 0, 40}, {"b", 1, 20}, {"a", 2, 10}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(animated_histogram_items(previous, current, c.progress, 3), c.expected) << c.progress;
}

TEST(AnimatedHistogramItems, KeepsAtMostLimitBars) {
    const Values values = {{"a", 4}, {"b", 3}, {"c", 2}, {"d", 1}};
    // Both lists are equal, so nothing moves at 0.3, and "d" in fourth place is cut by the limit.
    auto items = animated_histogram_items(values, values, 0.3, 3);
    EXPECT_EQ(items, (std::vector<BarItem>{{"a", 0, 4}, {"b", 1, 3}, {"c", 2, 2}}));
}

}  // namespace
}  // namespace brivano::video
