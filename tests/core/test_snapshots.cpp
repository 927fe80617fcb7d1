// Snapshot building: aggregation, accumulation, skipped rows, orders, progress and row sets.
#include "core/normalize.h"
#include "core/snapshots.h"
#include "core/text_form.h"
#include "core/unicode.h"
#include "support/table_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace brivano::core;
using brivano::test::make_table;
using brivano::test::V;

namespace {

using Items = std::vector<std::pair<std::string, double>>;

// Fixes the column order that reference_build relies on: it reads cells by position 0, 1 and 2,
// while build_snapshot_data is given the column names.
std::shared_ptr<Table> table_of(const std::vector<std::vector<V>>& rows) {
    return make_table({"Jahr", "Partei", "Wert"}, rows);
}

// The loop written plainly, one normalisation per cell and ordered lists, to check
// the fast path against.
SnapshotData reference_build(const Table& table, const std::string& method, bool accumulate) {
    std::vector<std::string> periods;
    // Runs parallel to periods: buckets[p] belongs to periods[p]. Each bucket lists its categories
    // in the order first seen, with the usable values of each in row order.
    std::vector<std::vector<std::pair<std::string, std::vector<double>>>> buckets;
    std::vector<std::string> categories;  // in the order of the first usable row of each
    for (size_t r = 0; r < table.row_count(); ++r) {
        std::string period = normalize_period(table.cell(r, 0));
        std::string category = normalize_label(table.cell(r, 1));
        auto value = to_number(table.cell(r, 2));
        // Rows are dropped before anything is recorded, so an unusable row creates neither an
        // empty period nor a category without values.
        if (period.empty() || category.empty() || !value) continue;
        if (std::find(categories.begin(), categories.end(), category) == categories.end())
            categories.push_back(category);
        // For a new period the search ends at periods.size(), which is also the index that the two
        // insertions below fill.
        size_t p = std::find(periods.begin(), periods.end(), period) - periods.begin();
        if (p == periods.size()) {
            periods.push_back(period);
            buckets.emplace_back();
        }
        // The reference is taken after emplace_back, because growing the outer vector could leave
        // an earlier one dangling.
        auto& bucket = buckets[p];
        auto it = std::find_if(bucket.begin(), bucket.end(), [&](auto& e) { return e.first == category; });
        if (it == bucket.end()) {
            bucket.push_back({category, {}});
            // push_back may have moved the elements, so the iterator is taken anew and points at
            // the entry just added.
            it = bucket.end() - 1;
        }
        // Under "none" the later row replaces the earlier one, yet the category keeps its place in
        // the bucket: 20 and then 25 leave just 25.
        if (method == "none") it->second.clear();
        it->second.push_back(*value);
    }
    // The sort must be stable: "abc" and "Abc" fold to the same text and have to stay in the order
    // of their first usable rows.
    std::stable_sort(categories.begin(), categories.end(),
                     [](auto& a, auto& b) { return unicode::case_fold(a) < unicode::case_fold(b); });
    std::vector<size_t> order(periods.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorts indexes instead of the periods themselves, so that periods and buckets keep matching.
    // Periods with equal keys stay in the order first seen.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return _period_sort_key(periods[a]) < _period_sort_key(periods[b]); });
    // Gives the position in the sorted category list, the one handed to SnapshotData, so it may be
    // called only after the sort above.
    auto index_of = [&](const std::string& c) {
        return static_cast<uint32_t>(std::find(categories.begin(), categories.end(), c) - categories.begin());
    };
    std::vector<std::string> sorted;
    std::vector<Snapshot> snapshots;
    Snapshot running;
    for (size_t p : order) {
        sorted.push_back(periods[p]);
        Snapshot merged;
        for (auto& [category, list] : buckets[p]) {
            double v = 0.0;
            // Adds in row order. The results are later compared without tolerance, and
            // floating-point sums can depend on the order of the terms.
            for (double x : list) v += x;
            if (method == "average") v /= static_cast<double>(list.size());
            // The list holds at least one value, since each entry gets a push_back when it is made
            // or cleared. Both back() here and the division above depend on that.
            if (method == "latest" || method == "none") v = list.back();
            merged.set(index_of(category), v);
        }
        if (accumulate) {
            // Adds the value already aggregated for the period, not the single rows. Categories
            // missing from this period keep their earlier total, and the whole running state is
            // stored as the snapshot.
            for (const auto& e : merged) running.add(e.category, e.value);
            snapshots.push_back(running);
        } else {
            snapshots.push_back(merged);
        }
    }
    return SnapshotData(sorted, snapshots, categories, *aggregation_from_token(method));
}

void expect_same(const SnapshotData& got, const SnapshotData& want) {
    // The size of the period list has to match before the loop indexes both sides. A failing
    // ASSERT returns from this helper only, not from the calling test.
    ASSERT_EQ(got.periods(), want.periods());
    ASSERT_EQ(got.categories(), want.categories());
    EXPECT_EQ(got.aggregation(), want.aggregation());
    for (size_t p = 0; p < want.periods().size(); ++p)
        EXPECT_EQ(got.snapshot_items(got.periods()[p]), want.snapshot_items(want.periods()[p])) << want.periods()[p];
}

}  // namespace

TEST(Aggregation, ResolveTokens) {
    struct Case {
        const char* token;
        const char* field;
        const char* method;
    };
    // A named method wins over the field name, whatever its case or surrounding spaces, and a
    // blank token gives "none" even for "Anteil". With "auto" the field name decides; "generated",
    // which contains the letters "rate", comes out as average. The unknown token "irgendwas"
    // yields a sum for "Sitze" instead of an error.
    const Case cases[] = {
        {"none", "Stimmen", "none"},
        {"sum", "Anteil", "sum"},
        {" Average ", "Stimmen", "average"},
        {"LATEST", "x", "latest"},
        {"", "Anteil", "none"},
        {"auto", "Anteil_Prozent", "average"},
        {"auto", "Stimmen", "sum"},
        {"auto", "Wahlbeteiligungsquote", "average"},
        {"auto", "generated", "average"},
        {"auto", "Market SHARE", "average"},
        {"irgendwas", "Sitze", "sum"},
        {"  ", "Prozent", "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(aggregation_token(resolve_aggregation(c.token, c.field)), c.method) << c.token << c.field;
}

TEST(Aggregation, SeveralRowsOfOnePeriodAndCategory) {
    auto table = table_of({{"2020", "SPD", "20"}, {"2020", "SPD", "25"}, {"2020", "CDU", "30"}});
    struct Case {
        const char* token;
        double spd;
        const char* method;
        size_t overwritten;  // only "none" drops rows without being asked to
    };
    // SPD has 20 and then 25 in 2020: the last value is 25, the mean 22.5, the sum 45. "none" and
    // "latest" give the same number, but "none" alone reports the lost row. "auto" resolves to a
    // sum for the field "Wert".
    const Case cases[] = {
        {"none", 25.0, "none", 1},     {"average", 22.5, "average", 0}, {"sum", 45.0, "sum", 0},
        {"latest", 25.0, "latest", 0}, {"auto", 45.0, "sum", 0},
    };
    for (const Case& c : cases) {
        SnapshotData data =
            build_snapshot_data(*table, "Jahr", "Partei", "Wert", false, resolve_aggregation(c.token, "Wert"));
        EXPECT_EQ(aggregation_token(data.aggregation()), c.method);
        EXPECT_EQ(data.value("2020", "SPD"), c.spd) << c.token;
        EXPECT_EQ(data.value("2020", "CDU"), 30.0) << c.token;
        EXPECT_EQ(data.overwritten_rows(), c.overwritten) << c.token;
    }
    // Every row beyond the first of its period and category counts; unusable rows and the same
    // category in another period do not; running totals change nothing.
    auto many = table_of({{"2020", "SPD", "1"},
                          {"2020", "SPD", "2"},
                          {"2020", "SPD", "3"},
                          {"2020", "SPD", "x"},
                          {"2021", "SPD", "4"},
                          {"2021", "CDU", "5"},
                          {"2021", "CDU", "6"},
                          {"", "CDU", "7"}});
    // 2020/SPD has three usable rows, which makes two overwritten; "x" is no number. 2021/CDU has
    // two rows, which makes one more, and the row without a period does not count: 3 in total.
    for (bool accumulate : {false, true})
        EXPECT_EQ(
            build_snapshot_data(*many, "Jahr", "Partei", "Wert", accumulate, Aggregation::None).overwritten_rows(), 3u)
            << accumulate;
    // The table has no column "Anteil_Prozent", so no row is usable here; the result still has to
    // carry the aggregation it was asked for.
    SnapshotData shares = build_snapshot_data(*table, "Jahr", "Partei", "Anteil_Prozent", false,
                                              resolve_aggregation("auto", "Anteil_Prozent"));
    EXPECT_EQ(shares.aggregation(), Aggregation::Average);
}

TEST(Snapshots, AccumulationKeepsTotalsOfAbsentCategories) {
    // Running totals by hand: A goes 1, 1 + 3 = 4, then stays 4 because 2021 has no row for it. B
    // goes 2, stays 2 in 2020, then 2 - 2 = 0.
    auto table = table_of({{"2019", "A", "1"}, {"2019", "B", "2"}, {"2020", "A", "3"}, {"2021", "B", "-2"}});
    SnapshotData data = build_snapshot_data(*table, "Jahr", "Partei", "Wert");  // accumulate by default
    EXPECT_EQ(data.periods(), (std::vector<std::string>{"2019", "2020", "2021"}));
    EXPECT_EQ(data.snapshot_items("2019"), (Items{{"A", 1.0}, {"B", 2.0}}));
    EXPECT_EQ(data.snapshot_items("2020"), (Items{{"A", 4.0}, {"B", 2.0}}));
    // A total that falls to 0 stays in the snapshot.
    EXPECT_EQ(data.snapshot_items("2021"), (Items{{"A", 4.0}, {"B", 0.0}}));

    SnapshotData plain = build_snapshot_data(*table, "Jahr", "Partei", "Wert", false);
    EXPECT_EQ(plain.snapshot_items("2020"), (Items{{"A", 3.0}}));
    EXPECT_EQ(plain.value("2020", "B"), 0.0);  // absent reads as 0
    // value() cannot tell a missing category from a stored zero; contains() can.
    EXPECT_FALSE(plain.snapshot(1).contains(*plain.category_index("B")));
}

TEST(Snapshots, UnusableRowsLeaveNoTrace) {
    // Each of the first five rows fails for one reason: value no number, blank category, blank
    // period, null period, null value. Their periods and the categories A to D must not show up in
    // the result.
    auto table = table_of({{"2019", "A", "n/a"},
                           {"2019", "  ", "5"},
                           {"", "B", "5"},
                           {nullptr, "C", "1"},
                           {"2020", "D", nullptr},
                           {"2021", "E", "7"}});
    SnapshotData data = build_snapshot_data(*table, "Jahr", "Partei", "Wert");
    EXPECT_EQ(data.periods(), (std::vector<std::string>{"2021"}));
    EXPECT_EQ(data.categories(), (std::vector<std::string>{"E"}));

    auto skipped = table_of({{"2019", "A", "n/a"}, {"2020", "", "1"}});
    SnapshotData empty = build_snapshot_data(*skipped, "Jahr", "Partei", "Wert");
    EXPECT_TRUE(empty.periods().empty());
    EXPECT_TRUE(empty.categories().empty());
    EXPECT_TRUE(empty.snapshots().empty());
    // A field that does not exist reads as no value in every row.
    EXPECT_TRUE(build_snapshot_data(*table, "Jahr", "Fehlt", "Wert").empty());
}

TEST(Snapshots, MonthsAreTheirOwnPeriods) {
    // "Juli 2021" and "2021-01" become months, while "Stand 2021" is reduced to the plain year.
    // The year sorts before its own months, and the three values stay apart instead of being
    // merged into 2021.
    auto table = table_of({{"Juli 2021", "SPD", "24"}, {"2021-01", "SPD", "20"}, {"Stand 2021", "SPD", "22"}});
    SnapshotData data = build_snapshot_data(*table, "Jahr", "Partei", "Wert", false);
    EXPECT_EQ(data.periods(), (std::vector<std::string>{"2021", "2021-01", "2021-07"}));
    EXPECT_EQ(data.value("2021-01", "SPD"), 20.0);
    EXPECT_EQ(data.value("2021-07", "SPD"), 24.0);
    EXPECT_EQ(data.value("2021", "SPD"), 22.0);
}

TEST(Snapshots, PeriodAndCategoryOrders) {
    // The rows are out of order on purpose. For the ties, "1,5" comes before "1.5", "spd" before
    // "SPD" and "abc" before "Abc", and the expected lists repeat exactly that.
    auto table = table_of({{"2020-06-30", "Zeta", "1"},
                           {"KW 3", "spd", "1"},
                           {"2020", "äpfel", "1"},
                           {"1,5", "SPD", "1"},
                           {"2019", "abc", "1"},
                           {"1.5", "Abc", "1"}});
    // "1,5" and "1.5" stay two periods although they compare equal. "äpfel" ends up behind "Zeta",
    // so the order follows the folded characters and not a German dictionary.
    SnapshotData data = build_snapshot_data(*table, "Jahr", "Partei", "Wert", false);
    // Numbers, then years, then dates, then texts; 1,5 and 1.5 compare equal and keep the order
    // of their first occurrence.
    EXPECT_EQ(data.periods(), (std::vector<std::string>{"1,5", "1.5", "2019", "2020", "2020-06-30", "KW 3"}));
    // Case-folded order; labels equal after folding keep the order of their first occurrence.
    EXPECT_EQ(data.categories(), (std::vector<std::string>{"abc", "Abc", "spd", "SPD", "Zeta", "äpfel"}));
}

TEST(Snapshots, EntriesKeepTheOrderOfFirstSetting) {
    auto table = table_of({{"2020", "B", "1"}, {"2020", "A", "2"}, {"2020", "B", "3"}, {"2019", "C", "1"}});
    SnapshotData data = build_snapshot_data(*table, "Jahr", "Partei", "Wert", true, Aggregation::Sum);
    // 2019 is accumulated first, so C leads. Then B and A follow in their row order, with B = 1 +
    // 3 = 4. The entries do not take the alphabetical order of categories().
    EXPECT_EQ(data.snapshot_items("2020"), (Items{{"C", 1.0}, {"B", 4.0}, {"A", 2.0}}));
    Buckets buckets = build_unmerged_buckets(*table, "Jahr", "Partei", "Wert");
    EXPECT_EQ(buckets.periods, (std::vector<std::string>{"2020", "2019"}));
    EXPECT_EQ(buckets.categories, (std::vector<std::string>{"B", "A", "C"}));
    // Buckets take no aggregation: the later row for B replaces the earlier one, giving 3 and not
    // 4. Their periods and categories also stay in the order first seen, unsorted.
    EXPECT_EQ(buckets.find("2020", "B"), 3.0);
    // A missing entry is reported as nullopt here, unlike value() of SnapshotData, which reads it
    // as 0.
    EXPECT_EQ(buckets.find("2019", "B"), std::nullopt);
}

TEST(Snapshots, AccumulateBucketsOverAGivenOrder) {
    auto table = table_of({{"2020", "A", "3"}, {"2019", "A", "1"}, {"2019", "B", "2"}, {"2021", "A", "-4"}});
    Buckets buckets = build_unmerged_buckets(*table, "Jahr", "Partei", "Wert");
    std::vector<std::string> order = {"2019", "2020", "2020-06-30", "2021"};
    // The caller's order decides how the totals build up, not the order of the buckets, where 2020
    // comes first. A goes 1, 1 + 3 = 4, 4 again for the period without a bucket, then 4 - 4 = 0.
    std::vector<Snapshot> totals = accumulate_buckets(buckets, order);
    ASSERT_EQ(totals.size(), 4u);
    // Snapshots are indexed by position in buckets.categories, so the index is looked up there and
    // not assumed from the alphabet.
    auto a = std::find(buckets.categories.begin(), buckets.categories.end(), "A") - buckets.categories.begin();
    auto b = std::find(buckets.categories.begin(), buckets.categories.end(), "B") - buckets.categories.begin();
    EXPECT_EQ(totals[0].value(a), 1.0);
    EXPECT_EQ(totals[0].value(b), 2.0);
    EXPECT_EQ(totals[1].value(a), 4.0);
    EXPECT_EQ(totals[2].value(a), 4.0);  // a period without bucket repeats the totals
    EXPECT_EQ(totals[3].value(a), 0.0);
    // A total of exactly 0 must remain an entry and not vanish like an absent category.
    EXPECT_TRUE(totals[3].contains(a));
    EXPECT_EQ(totals[3].value(b), 2.0);
}

TEST(Snapshots, ProgressEvery5000Rows) {
    std::vector<std::vector<V>> rows(12000, std::vector<V>{"2020", "A", "1"});
    auto table = table_of(rows);
    // The action text depends on the method: "none" announces reading single values, "sum" reading
    // preview values.
    for (auto [token, action] : {std::pair{"none", "Einzelwerte lesen"}, std::pair{"sum", "Vorschauwerte lesen"}}) {
        std::vector<std::tuple<std::string, int64_t, int64_t>> reports;
        build_snapshot_data(*table, "Jahr", "Partei", "Wert", false, *aggregation_from_token(token),
                            [&](const std::string& a, std::optional<int64_t> current, std::optional<int64_t> total) {
                                // A missing count would show up as -1 and fail the comparison,
                                // since real counts are not negative.
                                reports.emplace_back(a, current.value_or(-1), total.value_or(-1));
                            });
        // The first row reports at once, then each multiple of 5000. There is no closing report at
        // 12000.
        decltype(reports) expected = {{action, 1, 12000}, {action, 5000, 12000}, {action, 10000, 12000}};
        EXPECT_EQ(reports, expected);
    }
}

TEST(Snapshots, ChosenRowsInTheirOrder) {
    auto table = table_of({{"2020", "A", "1"}, {"2020", "A", "2"}, {"2021", "B", "3"}, {"2020", "A", "4"}});
    // Zero-based row numbers in the order to be read. For 2020/A that means 4 and then 2, so the
    // last value is 2; reading in table order would give 4. Row 0 is not chosen and must not
    // count.
    std::vector<uint32_t> chosen = {3, 1, 2};
    SnapshotData data = build_snapshot_data(RowSet(*table, chosen), "Jahr", "Partei", "Wert", false);
    EXPECT_EQ(data.value("2020", "A"), 2.0);  // row 1 comes last among the chosen rows
    EXPECT_EQ(data.value("2021", "B"), 3.0);
}

TEST(Snapshots, NumbersAndTextsOfEveryCellKind) {
    // The integer 2020 and the real 2020.0 are the same period, and the integer 7, the text "7"
    // and the blob "7" the same category, so 2020 sums to 1.5 + 2.5 = 4. Infinity is no usable
    // number; its row is dropped, and category "8" with it.
    auto table = table_of({{V::i(2020), V::i(7), V::r(1.5)},
                           {V::r(2020.0), "7", "2,5"},
                           {"2021", V::blob("7"), V::i(3)},
                           {"2021", "8", V::r(std::numeric_limits<double>::infinity())}});
    SnapshotData data = build_snapshot_data(*table, "Jahr", "Partei", "Wert", false, Aggregation::Sum);
    EXPECT_EQ(data.periods(), (std::vector<std::string>{"2020", "2021"}));
    EXPECT_EQ(data.categories(), (std::vector<std::string>{"7"}));
    EXPECT_EQ(data.value("2020", "7"), 4.0);
    EXPECT_EQ(data.value("2021", "7"), 3.0);
}

TEST(Snapshots, FastPathMatchesThePlainLoop) {
    // Random rows over many spellings: the cached, interned path must give exactly what one
    // normalisation per cell gives, for every method, with and without accumulation.
    std::mt19937 rng(7);
    const std::vector<std::string> times = {
        "2020",    " 2020 ", "2020-01-01", "2020-01-01T10:00",
        "Q1 2021", "2021",   "KW 3",       "2019-12-31",
        "1999",    "abc",    "",           "2020" + std::string(SPREAD_PERIOD_MARKER) + "0001of0002"};
    // "SPD" and "spd" are separate categories that sort alike, so their order depends on which
    // came first in the random rows. The blank entries here and in the other lists make some rows
    // unusable.
    std::vector<std::string> labels = {"SPD", "spd", " SPD ", "Grüne", "GRÜNE", "", "Straße", "STRASSE", "n/a"};
    for (int i = 0; i < 40; ++i) labels.push_back("Partei " + std::to_string(i));
    const std::vector<std::string> values = {"1", "2,5", "1.234,5", "-3", "n/a", "", "0", "-0", "1e3", "7 %", "12 345"};
    std::vector<std::vector<V>> rows;
    for (int i = 0; i < 6000; ++i)
        rows.push_back({times[rng() % times.size()], labels[rng() % labels.size()], values[rng() % values.size()]});
    auto table = table_of(rows);
    for (const char* method : {"none", "sum", "average", "latest"})
        for (bool accumulate : {false, true}) {
            SCOPED_TRACE(std::string(method) + (accumulate ? " accumulated" : ""));
            expect_same(
                build_snapshot_data(*table, "Jahr", "Partei", "Wert", accumulate, *aggregation_from_token(method)),
                reference_build(*table, method, accumulate));
        }
}

TEST(Snapshots, ManyDistinctTextsOutgrowTheCache) {
    // More distinct time texts than the text cache holds: it starts afresh and results stay right.
    std::vector<std::vector<V>> rows;
    for (int i = 0; i < 70000; ++i) {
        char time[40];
        // The six-digit row number makes all 70000 texts distinct even though the year part
        // repeats after 30 rows. Without it the cache would hold just 30 entries.
        std::snprintf(time, sizeof time, "20%02d-01-01 %06d", i % 30, i);
        rows.push_back({time, "P" + std::to_string(i % 3), std::to_string(i % 1000) + ",5"});
    }
    auto table = table_of(rows);
    // Under Sum each usable row adds to the result, so a row booked to a wrong period after the
    // cache starts afresh changes a total.
    expect_same(build_snapshot_data(*table, "Jahr", "Partei", "Wert", false, Aggregation::Sum),
                reference_build(*table, "sum", false));
}

TEST(Snapshots, RowDescriptor) {
    auto table =
        make_table({"id", "client", "institute", "source"},
                   {{V::i(5), " RTL ", "Forsa", nullptr}, {"", "", "  ", nullptr}, {"7", nullptr, nullptr, "x"}});
    // The institute comes before the client although the columns stand the other way round, and
    // texts are trimmed. The id 5 is not shown here, while the last row, which has just a source
    // and an id, gives "x / 7". Blank and null cells leave no stray separator.
    EXPECT_EQ(row_descriptor(table->row(0)), "Forsa / RTL");
    EXPECT_EQ(row_descriptor(table->row(1)), "");
    EXPECT_EQ(row_descriptor(table->row(2)), "x / 7");
}

TEST(SnapshotReading, FactorAndTimeTextsMatchBuildingFromChangedCopies) {
    // Reading with a factor and replaced time texts must give what copies of the rows with those
    // values written in give, for every method; products that overflow are no numbers.
    const double big = 1e308;
    // Each row tests one thing: a decimal comma, an integer, a product that overflows (1e308 times
    // 1000 is infinite), a text that is no number, a time with spaces around it, a real, and a
    // plain row that keeps the period 2020 in use.
    auto table = table_of({{"2020", "A", "2,5"},
                           {"2020", "B", V::i(3)},
                           {"2020", "A", V::r(big)},
                           {"2021", "A", "n/a"},
                           {" 2021 ", "B", "-4"},
                           {"2021", "C", V::r(1.5)},
                           {"2020", "C", "1"}});
    const double factor = 1000.0;
    const std::vector<std::string> texts = {"2020__brivanospread__0000of0002", "2020__brivanospread__0001of0002"};
    // One entry per table row: 0 keeps the row's own time, n takes texts[n - 1]. Row 0 thus moves
    // to the label ending in 0000of0002, and rows 1 and 5 to the one ending in 0001of0002.
    const std::vector<uint32_t> override_ids = {1, 2, 0, 0, 0, 2, 0};

    std::vector<std::vector<V>> copied;
    for (size_t r = 0; r < table->row_count(); ++r) {
        V time = override_ids[r] ? V(texts[override_ids[r] - 1]) : V(cell_text(table->cell(r, 0)));
        auto number = to_number(table->cell(r, 2));
        // The factor applies to the parsed number, so "2,5" is written as the real 2500. Text that
        // is no number is copied as it stands and has to be skipped on both sides.
        V value = number ? V::r(*number * factor) : V(cell_text(table->cell(r, 2)));
        copied.push_back({time, cell_text(table->cell(r, 1)), value});
    }
    auto reference = table_of(copied);
    SnapshotReading reading{factor, override_ids, texts};
    for (const char* method : {"none", "sum", "average", "latest"})
        for (bool accumulate : {false, true}) {
            SCOPED_TRACE(std::string(method) + (accumulate ? " accumulated" : ""));
            Aggregation aggregation = *aggregation_from_token(method);
            expect_same(
                build_snapshot_data(*table, "Jahr", "Partei", "Wert", accumulate, aggregation, nullptr, reading),
                build_snapshot_data(*reference, "Jahr", "Partei", "Wert", accumulate, aggregation));
        }
    SnapshotData data =
        build_snapshot_data(*table, "Jahr", "Partei", "Wert", false, Aggregation::Sum, nullptr, reading);
    // Spread labels are texts to the data core's period order: they follow the plain periods.
    EXPECT_EQ(data.periods(), (std::vector<std::string>{"2020", "2021", "2020__brivanospread__0000of0002",
                                                        "2020__brivanospread__0001of0002"}));
    EXPECT_EQ(data.value("2020__brivanospread__0000of0002", "A"), 2500.0);
    // snapshot(0) is 2020, as the period list above shows. It holds C from the last row; A is a
    // known category only through row 0, which moved to a spread label.
    EXPECT_FALSE(data.snapshot(0).contains(*data.category_index("A")));  // the overflowing row is skipped
    EXPECT_EQ(data.value("2021", "B"), -4000.0);
}

TEST(SnapshotReading, OverrideOfTheWrongLengthIsRefused) {
    auto table = table_of({{"2020", "A", "1"}, {"2021", "A", "2"}});
    const std::vector<std::string> texts = {"2022"};
    // The one id is valid for the one text, so the length alone is wrong: one entry for a table of
    // two rows. It must be refused and not read as "keep the own time" for the rest.
    const std::vector<uint32_t> ids = {1};
    EXPECT_THROW(build_snapshot_data(*table, "Jahr", "Partei", "Wert", false, Aggregation::None, nullptr,
                                     SnapshotReading{1.0, ids, texts}),
                 std::invalid_argument);
}
