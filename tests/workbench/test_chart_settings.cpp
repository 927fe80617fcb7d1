/*
 * Checks how the text settings of a chart become a ChartSpec, and how that spec picks the rows of
 * one period. The item limit is read first, then the fixed labels, scale, render mode and colours
 * are derived from settings and snapshot data, and finally items() turns one period's values into
 * chart rows. The tests share one small data set in which the leader changes between the periods.
 */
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
    // The first argument of set is the position in the label list below: 0 is "a", 1 is "b", 2 is
    // "c". "c" gets no value in 2021, which the tests on fixed labels rely on.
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

// The limit lies between 3 and 20, and text that gives no finite number falls back to 10. So "inf"
// and "1e400" give 10 and not the upper bound 20, while "-4" is a number and is raised to 3.
TEST(ItemLimit, TopCountReadRoundedHalfToEvenAndClamped) {
    struct Case {
        const char* text;
        std::int64_t limit;
    };
    for (const Case& c :
         {Case{"2", 3}, Case{"25", 20}, Case{"abc", 10}, Case{"12,6", 13}, Case{"10.5", 10}, Case{"11.5", 12},
          Case{" 7 ", 7}, Case{"", 10}, Case{"inf", 10}, Case{"nan", 10}, Case{"1e400", 10}, Case{"-4", 3}}) {
        Settings s;
        s.top_count = c.text;
        EXPECT_EQ(top_count(s), c.limit) << c.text;
    }
}

TEST(ChartSpec, FixedLabelsFollowTheLimitAndManualOrder) {
    const core::SnapshotData preview = preview_data();
    Settings s;
    s.top_count = "3";
    EXPECT_EQ(chart_spec(s, preview).fixed_labels, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(chart_fixed_labels(s, preview), (std::vector<std::string>{"a", "b", "c"}));
    // Manual labels come first and the rest follow in their usual order. "gone" is not in the data
    // and is dropped without using up one of the three places.
    s.manual_order_labels = {"c", "gone"};
    EXPECT_EQ(chart_spec(s, preview).fixed_labels, (std::vector<std::string>{"c", "a", "b"}));
    // Over some periods only: "c" has nothing in 2021.
    s.manual_order_labels.clear();
    const std::vector<std::string> last = {"2021"};
    EXPECT_EQ(chart_spec(s, preview, last).fixed_labels, (std::vector<std::string>{"a", "b"}));
}

TEST(ChartSpec, ScaleStyleAndColoursFromTheSettingsAndData) {
    const core::SnapshotData preview = preview_data();
    Settings s;
    struct Case {
        const char* scale;
        const char* mode;
        ChartScale expected_scale;
        bool three_d;
    };
    // Unknown texts fall back to the overall maximum and to 2D rather than failing.
    for (const Case& c : {Case{"Gesamtmaximum", "2D", ChartScale::overall_maximum, false},
                          Case{"Frame-Maximum", "3D", ChartScale::frame_maximum, true},
                          Case{"irgendwas", "4D", ChartScale::overall_maximum, false}}) {
        s.histogram_scale = c.scale;
        s.render_mode = c.mode;
        const ChartSpec spec = chart_spec(s, preview);
        EXPECT_EQ(spec.scale, c.expected_scale) << c.scale;
        EXPECT_EQ(spec.three_d, c.three_d) << c.mode;
        EXPECT_EQ(spec.render_mode(), c.three_d ? "3D" : "2D");
    }
    EXPECT_EQ(chart_spec(s, preview).colours, charts::color_map_for_video(preview));
    // A given map replaces the computed colours as a whole: "b" and "c" are not filled in from the
    // data.
    const charts::ColorMap given = {{"a", "#000000"}};
    EXPECT_EQ(chart_spec(s, preview, {}, &given).colours, given);
}

TEST(ChartSpec, ItemsUnderTheScale) {
    const core::SnapshotData preview = preview_data();
    const Values values = {{"a", 1.0}, {"b", 9.0}, {"c", 0.5}};
    Settings s;
    s.top_count = "3";
    s.histogram_scale = "Gesamtmaximum";
    ChartSpec spec = chart_spec(s, preview);
    // Fixed rows in the order of the last period, with this period's values.
    EXPECT_EQ(spec.items(values), (Items{{"a", 1.0}, {"b", 9.0}, {"c", 0.5}}));
    // A fixed label without a value in this period keeps its row at 0.0, so the rows stay in place
    // from period to period.
    spec.fixed_labels = {"c", "x"};
    EXPECT_EQ(spec.items(values), (Items{{"c", 0.5}, {"x", 0.0}}));
    s.histogram_scale = "Frame-Maximum";
    spec = chart_spec(s, preview);
    // Set directly, because top_count would raise 2 to its minimum of 3. Under the frame maximum
    // the rows are sorted by this period's values, so 9.0 and 1.0 stay and "c" with 0.5 drops out.
    spec.limit = 2;
    EXPECT_EQ(spec.items(values), (Items{{"b", 9.0}, {"a", 1.0}}));
}
