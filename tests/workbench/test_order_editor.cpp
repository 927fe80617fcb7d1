/*
 * Checks how the order editor arranges a preview's labels, which of them form the top set, and
 * where a moved entry lands. The label and top-set tests share one small two-period data set and
 * vary the stored order and the top count in the settings. Stored labels lead in both results, so
 * the listed order and the marked lines stay in step.
 */
#include "workbench/order_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace brivano;
using namespace brivano::workbench;

namespace {

using Labels = std::vector<std::string>;

// "b" peaks, "a" leads the last period; "Zeta", "alpha" and "Mid" are small.
core::SnapshotData preview_data() {
    // The first argument of set() is a position in the category list below, so the peaks are a 5,
    // b 9, Zeta 0.1, alpha 0.2 and Mid 0.3.
    std::vector<core::Snapshot> snapshots(2);
    snapshots[0].set(0, 1.0);
    snapshots[0].set(1, 9.0);
    snapshots[0].set(2, 0.1);
    snapshots[1].set(0, 5.0);
    snapshots[1].set(1, 2.0);
    snapshots[1].set(3, 0.2);
    snapshots[1].set(4, 0.3);
    return core::SnapshotData({"2020", "2021"}, std::move(snapshots), {"a", "b", "Zeta", "alpha", "Mid"},
                              core::Aggregation::None);
}

}  // namespace

TEST(OrderEditorLabels, TopLabelsThenStoredOrderThenTheRestCaseInsensitively) {
    const core::SnapshotData preview = preview_data();
    Settings s;
    s.top_count = "3";
    // Top three by the last period: a, b, then the highest peak among the small ones.
    const Labels automatic = order_editor_labels(s, &preview);
    ASSERT_EQ(automatic.size(), 5u);
    EXPECT_EQ((Labels{automatic[0], automatic[1]}), (Labels{"a", "b"}));
    EXPECT_EQ((Labels{automatic[3], automatic[4]}), (Labels{"alpha", "Zeta"})) << "rest sorted by case fold";

    // A stored order leads (through the fixed labels); labels the data lacks are dropped, none twice.
    s.manual_order_labels = {"Zeta", "gone", "Mid", "a", "Zeta"};
    // Zeta, Mid and a use up the three top places, so b drops into the sorted rest, behind alpha.
    EXPECT_EQ(order_editor_labels(s, &preview), (Labels{"Zeta", "Mid", "a", "alpha", "b"}));
}

TEST(OrderEditorLabels, FallsBackToTheCategoryListAndOtherwiseIsEmpty) {
    Settings s;
    s.manual_order_labels = {"y"};
    const Labels listed = {"x", "Y", "y", "a"};
    // Stored labels match by exact case: y moves to the front, while Y stays in the rest and sorts
    // after x.
    EXPECT_EQ(order_editor_labels(s, nullptr, listed), (Labels{"y", "a", "x", "Y"}));
    const core::SnapshotData empty;
    EXPECT_TRUE(order_editor_labels(s, &empty).empty());
    EXPECT_TRUE(order_editor_labels(s, nullptr).empty());
}

TEST(OrderEditorLines, TheTopSetFollowsTheStoredOrderAndMarksLines) {
    const core::SnapshotData preview = preview_data();
    Settings s;
    s.top_count = "3";
    EXPECT_EQ(order_editor_top_set(s, &preview), (std::unordered_set<std::string>{"a", "b", "Mid"}));
    // Stored labels first, the rest case-insensitively: "a" before "b".
    s.manual_order_labels = {"Zeta", "alpha"};
    EXPECT_EQ(order_editor_top_set(s, &preview), (std::unordered_set<std::string>{"Zeta", "alpha", "a"}));
    EXPECT_TRUE(order_editor_top_set(s, nullptr).empty());
    EXPECT_EQ(order_editor_line("Mid", true), "Mid *");
    // The mark depends on the flag alone; a label that itself ends in a star passes through
    // unchanged.
    EXPECT_EQ(order_editor_line("Stern *", false), "Stern *");
}

TEST(OrderEditorMoves, TargetsAreClampedAndStayingPutIsNoMove) {
    struct Case {
        std::size_t index;
        int step;
        std::size_t count;
        std::optional<std::size_t> target;
    };
    for (const Case& c :
         {Case{0, -1, 3, std::nullopt}, Case{2, +1, 3, std::nullopt}, Case{1, -1, 3, 0}, Case{1, +1, 3, 2},
          Case{0, +1, 1, std::nullopt}, Case{0, +1, 0, std::nullopt}, Case{5, -1, 3, std::nullopt}}) {
        // Index 5 of 3 gives no target although a step back, clamped to 2, would be a real move:
        // an index outside the list is refused.
        EXPECT_EQ(order_move_target(c.index, c.step, c.count), c.target) << c.index << " " << c.step << " " << c.count;
    }
}
