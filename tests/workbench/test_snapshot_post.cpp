// After the build: the newest period, the period sort, interpolation of gaps and the largest value.
#include "support/table_builder.h"
#include "workbench/snapshot_post.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

using namespace brivano::workbench;
using brivano::core::Aggregation;
using brivano::core::Snapshot;
using brivano::core::SnapshotData;
using brivano::test::make_table;
using brivano::test::V;

namespace {

// Snapshot data from periods in the given order and (period, category, value) entries.
SharedSnapshots data_of(const std::vector<std::string>& periods, const std::vector<std::string>& categories,
                        const std::vector<std::tuple<std::string, std::string, double>>& entries) {
    std::vector<Snapshot> snapshots(periods.size());
    for (const auto& [period, category, value] : entries) {
        size_t p = std::find(periods.begin(), periods.end(), period) - periods.begin();
        auto c = static_cast<uint32_t>(std::find(categories.begin(), categories.end(), category) - categories.begin());
        snapshots[p].set(c, value);
    }
    return std::make_shared<const SnapshotData>(periods, snapshots, categories, Aggregation::None);
}

}  // namespace

TEST(LatestPeriod, EqualKeysAreCollectedUnderTheFirstLabel) {
    auto table = make_table(
        {"Jahr", "Partei", "Wert"},
        {{"4", "A", "1"}, {"5.0", "A", "2"}, {"", "B", "3"}, {V::i(5), "B", "4"}, {"3", "C", "5"}, {"5", "C", "6"}});
    LatestPeriod latest = latest_period_rows(*table, "Jahr", "Wert");
    EXPECT_EQ(latest.label, "5.0");
    EXPECT_EQ(latest.rows, (std::vector<uint32_t>{1, 3, 5}));
    // In text mode the two spellings differ, and "5.0" sorts after "5".
    LatestPeriod text = latest_period_rows(*table, "Jahr", "Text");
    EXPECT_EQ(text.label, "5.0");
    EXPECT_EQ(text.rows, (std::vector<uint32_t>{1}));
}

TEST(LatestPeriod, NoPeriodGivesNothing) {
    auto table = make_table({"Jahr", "Partei", "Wert"}, {{"", "A", "1"}, {nullptr, "B", "2"}});
    LatestPeriod latest = latest_period_rows(*table, "Jahr", "Wert");
    EXPECT_TRUE(latest.rows.empty());
    EXPECT_EQ(latest.label, "");
    EXPECT_TRUE(latest_period_rows(*table, "Fehlt", "Wert").rows.empty());
}

TEST(LatestPeriod, NewerPeriodRestartsTheCollectionAcrossManyRows) {
    // Shuffled periods: the relation of each period to the best is remembered and must be renewed
    // whenever a newer best appears.
    std::vector<std::vector<V>> rows;
    std::vector<uint32_t> expected;
    for (int i = 0; i < 3000; ++i) {
        int year = 2000 + (i * 7919) % 25;
        rows.push_back({std::to_string(year), "A", "1"});
        if (year == 2024) expected.push_back(static_cast<uint32_t>(i));
    }
    auto table = make_table({"Jahr", "Partei", "Wert"}, rows);
    LatestPeriod latest = latest_period_rows(*table, "Jahr", "Wert");
    EXPECT_EQ(latest.label, "2024");
    EXPECT_EQ(latest.rows, expected);
}

TEST(SortForMode, UnchangedOrderIsTheSameObject) {
    auto data = data_of({"2", "10", "b"}, {"A"}, {{"2", "A", 1}, {"10", "A", 2}});
    EXPECT_EQ(sort_snapshot_data_for_mode(data, "Wert").get(), data.get());
    SharedSnapshots text = sort_snapshot_data_for_mode(data, "Text");
    EXPECT_EQ(text->periods(), (std::vector<std::string>{"10", "2", "b"}));
    EXPECT_EQ(text->value("10", "A"), 2.0);
    EXPECT_TRUE(text->snapshot(2).empty());
    EXPECT_EQ(text->categories(), data->categories());
}

TEST(Interpolation, FillsGapsByPosition) {
    auto data =
        data_of({"2000", "2001", "2002", "2005"}, {"A", "B"}, {{"2000", "A", 10}, {"2005", "A", 40}, {"2001", "B", 5}});
    SharedSnapshots filled = interpolate_snapshot_data(data);
    EXPECT_DOUBLE_EQ(filled->value("2001", "A"), 16.0);
    EXPECT_DOUBLE_EQ(filled->value("2002", "A"), 22.0);
    // B is known once: nothing is filled or extrapolated.
    EXPECT_FALSE(filled->snapshot(0).contains(1));
    EXPECT_FALSE(filled->snapshot(3).contains(1));
    // A filled value comes after the period's own entries.
    EXPECT_EQ(filled->snapshot(1).entries().back().category, 0u);
    EXPECT_FALSE(data->snapshot(1).contains(0));  // the input is left alone
}

TEST(Interpolation, FilledEntriesFollowTheCategoryList) {
    // B's gap closes before A's, yet period 2 receives A's value first.
    auto data = data_of({"1", "2", "3", "4"}, {"A", "B"}, {{"1", "B", 0}, {"1", "A", 0}, {"3", "B", 2}, {"4", "A", 3}});
    SharedSnapshots filled = interpolate_snapshot_data(data);
    const auto& entries = filled->snapshot(1).entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].category, 0u);
    EXPECT_DOUBLE_EQ(entries[0].value, 1.0);
    EXPECT_EQ(entries[1].category, 1u);
    EXPECT_DOUBLE_EQ(entries[1].value, 1.0);
    EXPECT_DOUBLE_EQ(filled->value("3", "A"), 2.0);
}

TEST(Interpolation, DatesUseDayNumbersAndZeroIsKnown) {
    auto data = data_of({"2020-01-01", "2020-01-02", "2020-01-11", "2020-01-31"}, {"A", "B"},
                        {{"2020-01-01", "A", 0},
                         {"2020-01-31", "A", 30},
                         {"2020-01-01", "B", 5},
                         {"2020-01-02", "B", 0},
                         {"2020-01-31", "B", 9}});
    SharedSnapshots filled = interpolate_snapshot_data(data);
    EXPECT_DOUBLE_EQ(filled->value("2020-01-11", "A"), 10.0);
    EXPECT_DOUBLE_EQ(filled->value("2020-01-02", "A"), 1.0);
    EXPECT_EQ(filled->value("2020-01-02", "B"), 0.0);  // a stored 0 is never replaced
}

// Months and quarters lie at their first days: January to April is 31 + 28 + 31 days, so the
// gap value of March (59 days in) is 59/90 of the way, not two thirds.
TEST(Interpolation, MonthsAndQuartersAreMeasuredInDays) {
    auto months =
        data_of({"2021-01", "2021-02", "2021-03", "2021-04"}, {"A"}, {{"2021-01", "A", 0}, {"2021-04", "A", 90}});
    SharedSnapshots filled = interpolate_snapshot_data(months);
    EXPECT_DOUBLE_EQ(filled->value("2021-02", "A"), 31.0);
    EXPECT_DOUBLE_EQ(filled->value("2021-03", "A"), 59.0);

    // A year among quarters stands at its first day, together with its first quarter.
    auto quarters =
        data_of({"2020-Q4", "2021", "2021-Q2", "2021-Q3"}, {"A"}, {{"2020-Q4", "A", 0}, {"2021-Q3", "A", 273}});
    filled = interpolate_snapshot_data(quarters);
    EXPECT_DOUBLE_EQ(filled->value("2021", "A"), 92.0);      // 1 Oct 2020 to 1 Jan 2021
    EXPECT_DOUBLE_EQ(filled->value("2021-Q2", "A"), 182.0);  // to 1 Apr 2021

    // A column of years alone keeps its years as positions.
    auto years = data_of({"2000", "2001", "2010"}, {"A"}, {{"2000", "A", 0}, {"2010", "A", 10}});
    EXPECT_DOUBLE_EQ(interpolate_snapshot_data(years)->value("2001", "A"), 1.0);
}

// The note counts every filled value and names the longest run of filled periods.
TEST(Interpolation, NoteSaysHowManyAndTheLongestGap) {
    auto data = data_of({"2000", "2001", "2002", "2003", "2004", "2005"}, {"Drought", "Epidemic", "Flood"},
                        {{"2000", "Epidemic", 10},
                         {"2004", "Epidemic", 50},  // 2001..2003: three filled
                         {"2000", "Flood", 1},
                         {"2002", "Flood", 3},  // 2001: one filled
                         {"2004", "Flood", 5},  // 2003: one filled
                         {"2005", "Drought", 7}});
    InterpolationNote note;
    SharedSnapshots filled = interpolate_snapshot_data(data, &note);
    EXPECT_EQ(note.filled, 5u);
    EXPECT_EQ(note.longest_gap, 3u);
    EXPECT_EQ(note.category, "Epidemic");
    EXPECT_DOUBLE_EQ(filled->value("2002", "Epidemic"), 30.0);
    EXPECT_EQ(interpolation_notice(note),
              "Hinweis: 5 fehlende Werte interpoliert, längste Lücke 3 Zeitpunkte (Epidemic). „Fehlende Zeitwerte "
              "interpolieren“ abschalten?");
    EXPECT_EQ(interpolation_notice({1, 1, "Flood"}),
              "Hinweis: 1 fehlender Wert interpoliert, längste Lücke 1 Zeitpunkt (Flood). „Fehlende Zeitwerte "
              "interpolieren“ abschalten?");
    // Nothing filled, nothing said; a note handed in is reset.
    InterpolationNote none{9, 9, "x"};
    interpolate_snapshot_data(data_of({"1", "2", "3"}, {"A"}, {{"1", "A", 1}, {"2", "A", 2}}), &none);
    EXPECT_EQ(none.filled, 0u);
    EXPECT_EQ(interpolation_notice(none), "");
}

// A total found by its arithmetic: equal to the others' sum within 0.5 % in at least 90 % of the
// periods where at least three others have values.
TEST(SumCategories, TotalsFoundByTheirArithmetic) {
    // Ten periods; "All" is the sum of Drought, Flood and Storm in nine (one off by 10 %), the
    // rate is an average that equals no sum.
    std::vector<std::string> periods;
    std::vector<std::tuple<std::string, std::string, double>> entries;
    for (int year = 2000; year < 2010; ++year) {
        const std::string p = std::to_string(year);
        periods.push_back(p);
        const double drought = 10 + year % 7, flood = 20 + year % 5, storm = 5 + year % 3;
        entries.push_back({p, "Drought", drought});
        entries.push_back({p, "Flood", flood});
        entries.push_back({p, "Storm", storm});
        const double sum = drought + flood + storm;
        entries.push_back({p, "All", year == 2003 ? sum * 1.1 : sum * 1.004});
        entries.push_back({p, "Rate", sum / 4});
    }
    auto data = data_of(periods, {"All", "Drought", "Flood", "Rate", "Storm"}, entries);
    EXPECT_EQ(sum_categories(*data), (std::vector<uint32_t>{}));  // with the rate, "All" is no sum
    auto without_rate = without_categories(data, std::vector<uint32_t>{3});
    ASSERT_EQ(without_rate->categories(), (std::vector<std::string>{"All", "Drought", "Flood", "Storm"}));
    EXPECT_EQ(sum_categories(*without_rate), (std::vector<uint32_t>{0}));
    auto reduced = without_categories(without_rate, sum_categories(*without_rate));
    EXPECT_EQ(reduced->categories(), (std::vector<std::string>{"Drought", "Flood", "Storm"}));
    EXPECT_EQ(reduced->value("2004", "Flood"), 24.0);
    EXPECT_EQ(reduced->snapshot(4).size(), 3u);

    // Two periods off in ten: below 90 %.
    std::vector<std::tuple<std::string, std::string, double>> twice = entries;
    for (auto& [p, c, v] : twice)
        if (c == "All" && p == "2007") v *= 2;
    auto off = without_categories(data_of(periods, {"All", "Drought", "Flood", "Rate", "Storm"}, twice),
                                  std::vector<uint32_t>{3});
    EXPECT_TRUE(sum_categories(*off).empty());

    // Only two others: nothing to prove.
    auto small =
        data_of({"1", "2"}, {"A", "B", "Summe"},
                {{"1", "A", 1}, {"1", "B", 2}, {"1", "Summe", 3}, {"2", "A", 2}, {"2", "B", 2}, {"2", "Summe", 4}});
    EXPECT_TRUE(sum_categories(*small).empty());
    // Zeros everywhere prove nothing either.
    auto zeros = data_of({"1"}, {"A", "B", "C", "D"}, {{"1", "A", 0}, {"1", "B", 0}, {"1", "C", 0}, {"1", "D", 0}});
    EXPECT_TRUE(sum_categories(*zeros).empty());

    EXPECT_EQ(sum_categories_notice(std::vector<std::string>{"All natural disasters"}),
              "„All natural disasters“ ist die Summe der übrigen Kategorien und wird ausgeschlossen.");
    EXPECT_EQ(sum_categories_notice(std::vector<std::string>{}), "");
}

TEST(Interpolation, NothingToDo) {
    auto two = data_of({"2000", "2005"}, {"A"}, {{"2000", "A", 1}});
    EXPECT_EQ(interpolate_snapshot_data(two).get(), two.get());
    auto none = data_of({"1", "2", "3"}, {}, {});
    EXPECT_EQ(interpolate_snapshot_data(none).get(), none.get());
}

TEST(Interpolation, PositionsThatReadAsNanOrInfinityFallBackToTheIndex) {
    // "nan" and "inf" once gave NaN positions and so NaN values in the snapshots.
    for (const char* odd : {"nan", "inf", "-Infinity", "1e400"}) {
        SCOPED_TRACE(odd);
        auto data = data_of({"0", odd, "4"}, {"A"}, {{"0", "A", 0}, {"4", "A", 8}});
        SharedSnapshots filled = interpolate_snapshot_data(data);
        const double value = filled->value(odd, "A");
        EXPECT_TRUE(std::isfinite(value));
        EXPECT_DOUBLE_EQ(value, 2.0);  // position 1 (its index) between 0 and 4
    }
}

TEST(NumericPosition, Table) {
    struct Case {
        const char* period;
        size_t index;
        double position;
    };
    const Case cases[] = {
        {"0001-01-01", 5, 1.0},
        {" 2020-01-02 ", 5, 737426.0},
        {"2021-02-30", 5, 5.0},  // an impossible date
        {"2,5", 5, 2.5},
        {"-3.25", 0, -3.25},
        {"2020__brivanospread__0001of0004", 9, 2020.25},
        {"2020-01-02__brivanospread__0001of0002", 9, 737426.5},
        {"abc__brivanospread__0001of0002", 7, 7.5},
        {"nan", 3, 3.0},
        {"inf", 4, 4.0},
        {"1e999", 6, 6.0},
        {"Q1 2020", 2, 2.0},
        {"2020-Q1", 2, 2.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(period_numeric_position(c.period, c.index), c.position) << c.period;
    // Measured in days: years, quarters and months at their first day.
    const Case by_day[] = {
        {"2020", 1, 737425.0},
        {"2020-Q2", 1, 737425.0 + 91},
        {"2020-03", 1, 737425.0 + 60},
        {"2020-01-02", 1, 737426.0},
        {"2020-03__brivanospread__0001of0002", 1, 737485.5},
        {"abc", 4, 4.0},
        {"2,5", 5, 2.5},
    };
    for (const Case& c : by_day)
        EXPECT_DOUBLE_EQ(period_numeric_position(c.period, c.index, true), c.position) << c.period;
    EXPECT_TRUE(is_sub_year_period("2020-Q2"));
    EXPECT_TRUE(is_sub_year_period("2020-03__brivanospread__0001of0002"));
    EXPECT_FALSE(is_sub_year_period("2020"));
    EXPECT_FALSE(is_sub_year_period("2020-13"));
}

TEST(MaxValue, AtLeastOneAndOnlyFiniteValues) {
    EXPECT_EQ(snapshot_max_value(SnapshotData()), 1.0);
    EXPECT_EQ(snapshot_max_value(*data_of({"1"}, {"A", "B"}, {{"1", "A", 0.5}, {"1", "B", -7}})), 1.0);
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(snapshot_max_value(*data_of({"1", "2"}, {"A", "B"}, {{"1", "A", 3.5}, {"2", "B", 12}, {"2", "A", inf}})),
              12.0);
}
