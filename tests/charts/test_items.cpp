/*
 * Checks the steps that turn the values of a period into the items a chart shows. One function
 * takes the largest values of a single period, another fixes one label order for a whole run, and
 * the scale mode decides which of the two a chart uses. Two more collect what doesn't fit into
 * "Sonstige", for a ready item list and for a pie. The tables compare complete lists, so the order
 * of the items is part of each expectation, and helpers build the data from plain label and value
 * pairs.
 */
#include "charts/items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace brivano;
using namespace brivano::charts;

namespace {

using Values = std::vector<std::pair<std::string, double>>;
using Labels = std::vector<std::string>;
using Items = std::vector<ChartItem>;
// NaN is unequal even to itself, so it may stand among the input values but not in an expected
// list.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// Snapshots from per-period (label, value) lists; periods are named "P0", "P1", ….
core::SnapshotData snapshots_of(const std::vector<Values>& periods) {
    std::vector<std::string> names, categories;
    std::vector<core::Snapshot> snapshots;
    for (const Values& values : periods) {
        names.push_back("P" + std::to_string(names.size()));
        core::Snapshot snapshot;
        for (const auto& [label, value] : values) {
            // Category indexes follow the first appearance of a label over all periods, so the
            // same label gets the same index in each period.
            auto known = std::find(categories.begin(), categories.end(), label);
            // The new position is taken from insert(), because growing the vector can invalidate
            // earlier iterators, and the index below is computed from it.
            if (known == categories.end()) known = categories.insert(categories.end(), label);
            snapshot.set(static_cast<std::uint32_t>(known - categories.begin()), value);
        }
        snapshots.push_back(std::move(snapshot));
    }
    return core::SnapshotData(std::move(names), std::move(snapshots), std::move(categories), core::Aggregation::None);
}

Items items_of(const Values& values) {
    Items items;
    for (const auto& [label, value] : values) items.push_back({label, value});
    return items;
}

}  // namespace

// Only values above 0 take part, which also drops NaN. They are sorted from largest to smallest,
// ties by the label without regard to case, and the limit is applied last.
TEST(TopItems, LargestPositiveValuesThenCaseFoldedLabel) {
    struct Case {
        const char* what;
        Values values;
        std::size_t limit;
        Values expected;
    };
    // In the case of ties at the cut, z comes first with 5 and a, b and C share 1; limit 3 leaves
    // room for a and b only. "Straße" folds to "strasse", so those three labels tie completely and
    // keep their input order.
    const std::vector<Case> cases = {
        {"only values above 0",
         {{"a", 0.0}, {"b", -1.0}, {"c", 2.0}, {"d", NaN}, {"e", 1.0}},
         10,
         {{"c", 2.0}, {"e", 1.0}}},
        {"cut to the limit", {{"a", 1.0}, {"b", 4.0}, {"c", 3.0}, {"d", 2.0}}, 2, {{"b", 4.0}, {"c", 3.0}}},
        {"ties by folded label", {{"b", 1.0}, {"C", 1.0}, {"A", 1.0}}, 5, {{"A", 1.0}, {"b", 1.0}, {"C", 1.0}}},
        {"ties at the cut by folded label",
         {{"z", 5.0}, {"b", 1.0}, {"C", 1.0}, {"a", 1.0}},
         3,
         {{"z", 5.0}, {"a", 1.0}, {"b", 1.0}}},
        {"equal folds keep input order",
         {{"STRASSE", 1.0}, {"Straße", 1.0}, {"strasse", 1.0}},
         2,
         {{"STRASSE", 1.0}, {"Straße", 1.0}}},
        {"+inf is the largest", {{"a", 1e308}, {"b", INF}}, 5, {{"b", INF}, {"a", 1e308}}},
        {"limit 0", {{"a", 1.0}}, 0, {}},
        {"no positive values", {{"a", -1.0}, {"b", 0.0}}, 5, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(top_items(c.values, c.limit), items_of(c.expected)) << c.what;
}

// Works in two steps: the highest value over all periods decides which labels stay, then the value
// in the last period decides their order. Mixing the two would drop a label that was large early
// on.
TEST(FixedTopLabels, HighestPeaksOrderedByTheLastPeriod) {
    struct Case {
        const char* what;
        std::vector<Values> periods;
        std::size_t limit;
        Labels expected;
    };
    // In the first case the peaks are e 100, a 3, b 2 and c 0.5, so limit 3 drops c; the last
    // values 3, 1 and 0 then give a, b, e. In the second the peaks are 10, 9 and 8, so c goes
    // although its last value is the largest.
    const std::vector<Case> cases = {
        // e peaked early and is 0 at the end: still kept, after every label with a positive last value.
        {"early peak stays, placed after positive last values",
         {{{"e", 100.0}, {"a", 1.0}, {"b", 2.0}}, {{"e", 0.0}, {"a", 3.0}, {"b", 1.0}, {"c", 0.5}}},
         3,
         {"a", "b", "e"}},
        {"cut by peak, not by the last value",
         {{{"a", 10.0}, {"b", 9.0}, {"c", 1.0}}, {{"a", 1.0}, {"b", 2.0}, {"c", 8.0}}},
         2,
         {"b", "a"}},
        {"equal last values by peak, then folded label",
         {{{"b", 5.0}, {"C", 5.0}, {"a", 7.0}}, {{"b", 1.0}, {"C", 1.0}, {"a", 1.0}}},
         3,
         {"a", "b", "C"}},
        {"equal peaks at the cut by folded label", {{{"d", 1.0}, {"c", 1.0}, {"B", 1.0}, {"a", 1.0}}}, 2, {"a", "B"}},
        {"absent from the last period counts as 0, NaN below it",
         {{{"n", 3.0}, {"m", 2.0}, {"z", 1.0}}, {{"n", NaN}, {"z", -1.0}}},
         3,
         {"m", "z", "n"}},
        {"labels never above 0 are no candidates", {{{"a", -1.0}, {"b", 0.0}, {"c", NaN}, {"d", 2.0}}}, 5, {"d"}},
        {"no periods", {}, 5, {}},
        {"limit 0", {{{"a", 1.0}}}, 0, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(fixed_top_labels(snapshots_of(c.periods), c.limit), c.expected) << c.what;
}

// With a manual order the peaks no longer matter. The manual labels that occur in the data come
// first, then the others alphabetically without regard to case, including those that never rise
// above 0. The limit counts both parts together.
TEST(FixedTopLabels, ManualOrderFirstThenTheRestCaseInsensitively) {
    core::SnapshotData data =
        snapshots_of({{{"Zeta", 5.0}, {"beta", -1.0}, {"Alpha", 1.0}}, {{"gamma", 2.0}, {"Delta", 0.0}}});
    struct Case {
        const char* what;
        Labels manual;
        std::size_t limit;
        Labels expected;
    };
    // A manual list whose labels are all missing still switches to the alphabetical rest: "Omega"
    // gives Alpha and beta, where the automatic choice would give gamma and Zeta.
    const std::vector<Case> cases = {
        // "Omega" no longer occurs; beta and Delta never rise above 0 but are available.
        {"missing labels skipped", {"gamma", "Omega", "Zeta"}, 10, {"gamma", "Zeta", "Alpha", "beta", "Delta"}},
        {"cut inside the manual order", {"gamma", "Zeta", "Alpha"}, 2, {"gamma", "Zeta"}},
        {"cut inside the rest", {"Delta"}, 3, {"Delta", "Alpha", "beta"}},
        {"a repeated manual label counts once", {"Zeta", "Zeta"}, 3, {"Zeta", "Alpha", "beta"}},
        {"only missing labels", {"Omega"}, 2, {"Alpha", "beta"}},
    };
    for (const Case& c : cases) EXPECT_EQ(fixed_top_labels(data, c.limit, c.manual), c.expected) << c.what;
}

TEST(FixedTopLabels, GivenPeriodListIsWalkedInItsOrder) {
    core::SnapshotData data = snapshots_of({{{"a", 1.0}, {"b", 9.0}}, {{"a", 5.0}, {"c", 2.0}}});
    // The list's last period decides the order; a period the data lacks has no values.
    EXPECT_EQ(fixed_top_labels(data, Labels{"P1", "P0"}, 3), (Labels{"b", "a", "c"}));
    EXPECT_EQ(fixed_top_labels(data, Labels{"P0"}, 3), (Labels{"b", "a"}));
    // P9 is unknown, so a and c both count as 0 in the last period and their peaks 5 and 2 decide.
    EXPECT_EQ(fixed_top_labels(data, Labels{"P1", "P9"}, 3), (Labels{"a", "c"}));
    // A manual label needs to occur in one of the listed periods. P9 has no values, so even "a" is
    // left out.
    EXPECT_EQ(fixed_top_labels(data, Labels{"P9"}, 3, Labels{"a"}), Labels{});
    EXPECT_EQ(fixed_top_labels(data, Labels{}, 3), Labels{});
    // Without a list all periods of the data are used in their own order, so P1 decides: a 5, c 2,
    // b 0.
    EXPECT_EQ(fixed_top_labels(data, 3), (Labels{"a", "c", "b"}));
}

TEST(ChartItemsForValues, FixedLabelsOrTheLargestValues) {
    const Values values = {{"a", 3.0}, {"b", -2.0}, {"c", 7.0}, {"d", 1.0}};
    struct Case {
        const char* what;
        Labels fixed;
        std::size_t limit;
        std::string_view scale;
        Values expected;
    };
    // The scale mode alone decides whether the fixed labels count. In the mode of the overall
    // maximum an empty fixed list gives an empty chart and doesn't fall back to the largest
    // values; an absent label keeps its place with 0. Any other mode text takes the largest
    // positive values.
    const std::vector<Case> cases = {
        {"fixed labels in their order, 0 where absent, negatives kept",
         {"d", "x", "b", "a"},
         10,
         SCALE_OVERALL_MAXIMUM,
         {{"d", 1.0}, {"x", 0.0}, {"b", -2.0}, {"a", 3.0}}},
        {"fixed labels cut to the limit", {"d", "x", "b", "a"}, 2, SCALE_OVERALL_MAXIMUM, {{"d", 1.0}, {"x", 0.0}}},
        {"an empty fixed list stays empty", {}, 10, SCALE_OVERALL_MAXIMUM, {}},
        {"a repeated fixed label shows its value twice",
         {"c", "c"},
         10,
         SCALE_OVERALL_MAXIMUM,
         {{"c", 7.0}, {"c", 7.0}}},
        {"frame maximum ignores the fixed labels", {"d", "b"}, 2, SCALE_FRAME_MAXIMUM, {{"c", 7.0}, {"a", 3.0}}},
        {"any other mode as frame maximum", {}, 5, "", {{"c", 7.0}, {"a", 3.0}, {"d", 1.0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chart_items_for_values(values, c.limit, c.fixed, c.scale), items_of(c.expected)) << c.what;
}

// "Sonstige" needs a place of its own within the limit, so of twelve items nine stay and the last
// three, 3 + 2 + 1, are added up to 6.
TEST(GroupMinorItems, RestBeyondTheLimitBecomesOneSonstige) {
    Items twelve;
    for (int i = 0; i < 12; ++i) twelve.push_back({"k" + std::to_string(i), 12.0 - i});
    Items grouped = group_minor_items(twelve, 10);
    ASSERT_EQ(grouped.size(), 10u);
    EXPECT_EQ(Items(grouped.begin(), grouped.begin() + 9), Items(twelve.begin(), twelve.begin() + 9));
    EXPECT_EQ(grouped.back(), (ChartItem{"Sonstige", 3.0 + 2.0 + 1.0}));

    struct Case {
        const char* what;
        Values items;
        std::size_t limit;
        Values expected;
    };
    // An existing "Sonstige" is never doubled. Among the kept items it stays in its place and
    // grows by the rest, 5 + 2 + 1 = 8, and no other item has to make room. In the rest it is
    // added to the others, 4 + 2 = 6.
    const std::vector<Case> cases = {
        {"at most the limit: unchanged", {{"a", 3.0}, {"b", 2.0}, {"c", 1.0}}, 3, {{"a", 3.0}, {"b", 2.0}, {"c", 1.0}}},
        {"a category Sonstige among the kept ones takes the rest",
         {{"a", 9.0}, {"Sonstige", 5.0}, {"b", 4.0}, {"c", 2.0}, {"d", 1.0}},
         3,
         {{"a", 9.0}, {"Sonstige", 8.0}, {"b", 4.0}}},
        {"a category Sonstige at the cut",
         {{"a", 9.0}, {"b", 5.0}, {"Sonstige", 4.0}, {"c", 2.0}},
         3,
         {{"a", 9.0}, {"b", 5.0}, {"Sonstige", 6.0}}},
        {"a category Sonstige in the rest",
         {{"a", 9.0}, {"b", 5.0}, {"c", 4.0}, {"Sonstige", 2.0}},
         3,
         {{"a", 9.0}, {"b", 5.0}, {"Sonstige", 6.0}}},
        {"limit 0 as 1", {{"a", 1.0}, {"b", 2.0}}, 0, {{"Sonstige", 3.0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(group_minor_items(items_of(c.items), c.limit), items_of(c.expected)) << c.what;
}

TEST(PieItems, SharesAreOfTheWholePeriod) {
    // 23 categories, ten shown: nine of the largest and the rest of the period as "Sonstige".
    Values many;
    double total = 0;
    for (int i = 0; i < 23; ++i) {
        many.push_back({"k" + std::to_string(i), 100.0 - i});
        total += 100.0 - i;
    }
    // The chart shows the ten largest values, 100 down to 91. The pie keeps the first nine and
    // gives the tenth place to the rest.
    const Items top = chart_items_for_values(many, 10, {}, SCALE_FRAME_MAXIMUM);
    const Items slices = pie_items(many, top, 10);
    ASSERT_EQ(slices.size(), 10u);
    EXPECT_EQ(Items(slices.begin(), slices.begin() + 9), Items(top.begin(), top.begin() + 9));
    double sum = 0;
    for (const ChartItem& slice : slices) sum += slice.value;
    // The slices must add up to the whole period, 2047, and not just to the ten items shown;
    // otherwise the percentages would come out too high.
    EXPECT_DOUBLE_EQ(sum, total);
    EXPECT_EQ(slices.back().label, "Sonstige");

    struct Case {
        const char* what;
        Values values;
        Values chart;
        std::size_t limit;
        Values expected;
    };
    // The rest is whatever the period holds above 0 and the pie doesn't show. Shown items without
    // a positive value drop out first: c with 0 frees the third place, so a and b both stay and
    // the rest is 2 + 1 = 3. A full chart gives up its last item, not its smallest: c joins d, 3 +
    // 10 = 13, while a with 1 stays. For a repeated label the first value counts, so b adds 1 and
    // its 50 is ignored.
    const std::vector<Case> cases = {
        {"everything shown: no rest", {{"a", 3}, {"b", 1}}, {{"a", 3}, {"b", 1}}, 10, {{"a", 3}, {"b", 1}}},
        {"fixed labels without a value this period make room for the rest",
         {{"a", 5}, {"b", 3}, {"d", 2}, {"e", 1}},
         {{"a", 5}, {"b", 3}, {"c", 0}},
         3,
         {{"a", 5}, {"b", 3}, {"Sonstige", 3}}},
        {"a full chart gives up its last item to the rest",
         {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 10}},
         {{"a", 1}, {"b", 2}, {"c", 3}},
         3,
         {{"a", 1}, {"b", 2}, {"Sonstige", 13}}},
        {"zero, negative and non-finite values count nowhere",
         {{"a", 4}, {"b", -7}, {"c", NaN}, {"d", INF}, {"e", 0}, {"f", 1}},
         {{"a", 4}, {"b", -7}},
         10,
         {{"a", 4}, {"Sonstige", 1}}},
        {"a shown category Sonstige takes the rest",
         {{"a", 9}, {"Sonstige", 5}, {"x", 2}, {"y", 1}},
         {{"a", 9}, {"Sonstige", 5}},
         2,
         {{"a", 9}, {"Sonstige", 8}}},
        {"a repeated label counts once", {{"a", 4}, {"b", 1}, {"b", 50}}, {{"a", 4}}, 10, {{"a", 4}, {"Sonstige", 1}}},
        {"limit 0 as 1", {{"a", 1}, {"b", 2}}, {{"b", 2}}, 0, {{"Sonstige", 3}}},
    };
    for (const Case& c : cases) {
        const Items chart = items_of(c.chart);
        EXPECT_EQ(pie_items(c.values, chart, c.limit), items_of(c.expected)) << c.what;
    }
}
