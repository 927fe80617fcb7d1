#include "workbench/chart_settings.h"
#include "workbench/settings_records.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace brivano;
using namespace brivano::workbench;

namespace {

// Two periods: "b" peaks first, "a" leads the last period, "c" is small throughout.
core::SnapshotData preview_data() {
    std::vector<core::Snapshot> snapshots(2);
    snapshots[0].set(0, 1.0);
    snapshots[0].set(1, 9.0);
    snapshots[0].set(2, 0.5);
    snapshots[1].set(0, 5.0);
    snapshots[1].set(1, 2.0);
    return core::SnapshotData({"2020", "2021"}, std::move(snapshots), {"a", "b", "c"}, core::Aggregation::None);
}

using Values = std::vector<std::pair<std::string, double>>;
using Items = std::vector<charts::ChartItem>;

}  // namespace

TEST(ItemLimit, TopCountReadRoundedHalfToEvenAndClamped) {
    struct Case {
        const char* text;
        std::int64_t limit;
    };
    for (const Case& c : {Case{"2", 3}, Case{"25", 20}, Case{"abc", 10}, Case{"12,6", 13}, Case{"10.5", 10},
                          Case{"11.5", 12}, Case{" 7 ", 7}, Case{"", 10}, Case{"inf", 10}, Case{"nan", 10},
                          Case{"1e400", 10}, Case{"-4", 3}}) {
        Settings s;
        s.top_count = c.text;
        EXPECT_EQ(top_count(s), c.limit) << c.text;
    }
}

TEST(ChartSettings, FixedLabelsFollowTheLimitAndManualOrder) {
    const core::SnapshotData preview = preview_data();
    Settings s;
    s.top_count = "3";
    EXPECT_EQ(fixed_top_labels(s, preview), (std::vector<std::string>{"a", "b", "c"}));
    s.manual_order_labels = {"c", "gone"};
    EXPECT_EQ(fixed_top_labels(s, preview), (std::vector<std::string>{"c", "a", "b"}));
}

TEST(ChartSettings, ItemsUnderTheCurrentScaleMode) {
    const core::SnapshotData preview = preview_data();
    const Values values = {{"a", 1.0}, {"b", 9.0}, {"c", 0.5}};
    Settings s;
    s.histogram_scale = "Gesamtmaximum";
    // Without fixed labels, the preview's own (ordered by its last period); given ones win,
    // and an empty list stays empty.
    EXPECT_EQ(chart_items_for_values(s, preview, values, 2), (Items{{"a", 1.0}, {"b", 9.0}}));
    const std::vector<std::string> fixed = {"c", "x"};
    EXPECT_EQ(chart_items_for_values(s, preview, values, 5, fixed), (Items{{"c", 0.5}, {"x", 0.0}}));
    EXPECT_EQ(chart_items_for_values(s, preview, values, 5, std::span<const std::string>{}), Items{});
    s.histogram_scale = "Frame-Maximum";
    EXPECT_EQ(chart_items_for_values(s, preview, values, 2, fixed), (Items{{"b", 9.0}, {"a", 1.0}}));
}
