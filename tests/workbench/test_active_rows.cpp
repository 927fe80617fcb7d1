/*
 * Checks which rows of a table survive a FilterState, what the dropdown listings and the summary
 * text make of the same state, and how the column indexes behind them turn cells into ids. A test
 * builds a source, adjusts a state and passes both with a ColumnIndexCache of its own to the
 * function it checks; the results are row indexes or sorted texts. The row rules come first, then
 * the listings, which leave out some of those rules, and last the indexes, compared cell by cell
 * with the data core's normalisation.
 */
#include "workbench/active_rows.h"

#include "core/normalize.h"
#include "core/snapshots.h"
#include "support/table_builder.h"
#include "workbench/aggregates.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace brivano::workbench;
using brivano::core::DataSource;
using brivano::core::DataSourcePtr;
using brivano::test::make_source;
using brivano::test::make_table;
using brivano::test::V;

namespace {

using Texts = std::vector<std::string>;
using Rows = std::vector<std::uint32_t>;

// Passes the table on to make_source and puts the result behind a pointer to const, the form that
// active_rows and the listings take.
DataSourcePtr shared_source(std::shared_ptr<brivano::core::Table> table) {
    return std::make_shared<const DataSource>(make_source(std::move(table)));
}

// Periods, categories (with two aggregates and a case twin) and a selection column.
DataSourcePtr regions() {
    // Row indexes into this table are the expected values in the tests that use it, so inserting
    // or moving a row means recounting them. Rows 3 and 4 are aggregates by Land but carry
    // ordinary regions, so a row can pass one rule and fall to another.
    return shared_source(
        make_table({"Jahr", "Land", "Region"}, {
                                                   {"2019", "Berlin", "Nord"},            // 0
                                                   {"2020", "Berlin", "Nord"},            // 1
                                                   {"Stand März 2020", "berlin", "Süd"},  // 2: period 2020
                                                   {V::i(2021), "World", "Nord"},         // 3: aggregate
                                                   {"2021", "Summer", "Süd"},             // 4: aggregate
                                                   {"2021", " Hamburg  ", " Nord "},      // 5: labels normalised
                                                   {nullptr, "Bremen", nullptr},          // 6: no period, no region
                                                   {"2022", "  ", "Süd"},                 // 7: no category
                                               }));
}

// Leaves exclude_aggregates at its default, which hides aggregates. That is why rows 3 and 4 are
// absent from expectations whose case sets nothing about them.
FilterState base_state() {
    FilterState state;
    state.time_field = "Jahr";
    state.category_field = "Land";
    return state;
}

// Returns a copy, so the list does not depend on the temporary ActiveRows that callers often pass
// in.
Rows rows_of(const ActiveRows& active) { return active.rows; }

// --- the four rules ---

struct RuleCase {
    // Becomes the suffix of the test's name, so it must be unique within the table and consist of
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    // A plain function pointer: the lambdas in the table convert to it because they capture
    // nothing.
    void (*adjust)(FilterState&);
    // The row indexes that must remain, in table order; the comparison is sensitive to order.
    Rows rows;
};

// One fixture for the whole rule table, so a new rule combination needs just another RuleCase.
class ActiveRowRules : public ::testing::TestWithParam<RuleCase> {};

// Applies the case's change on top of base_state, so a case lists its differences and inherits the
// time field, the category field and the hidden aggregates.
TEST_P(ActiveRowRules, LeaveOutTheRightRows) {
    const DataSourcePtr source = regions();
    ColumnIndexCache cache;
    FilterState state = base_state();
    GetParam().adjust(state);
    EXPECT_EQ(rows_of(active_rows(source, state, cache)), GetParam().rows);
}

// The lambda at the end names the tests after the case instead of its number, so inserting a case
// does not rename the others.
INSTANTIATE_TEST_SUITE_P(
    Table, ActiveRowRules,
    ::testing::Values(
        RuleCase{"AggregatesHiddenByDefault", [](FilterState&) {}, {0, 1, 2, 5, 6, 7}},
        RuleCase{"AggregatesShown", [](FilterState& s) { s.exclude_aggregates = false; }, {0, 1, 2, 3, 4, 5, 6, 7}},
        RuleCase{"FilterOnNormalisedValues",
                 [](FilterState& s) {
                     // Row 5 holds " Nord " and still matches, because the comparison uses the
                     // normalised label. Row 3 is in Nord too but goes as an aggregate, which
                     // leaves 0, 1 and 5.
                     s.filter_field = "Region";
                     s.filter_values = {"Nord"};
                 },
                 {0, 1, 5}},
        RuleCase{"OlderSingleShownValue",
                 [](FilterState& s) {
                     // With filter_values empty, the single filter_value decides. Rows 2, 4 and 7
                     // are in Süd, and row 4 (Summer) goes as an aggregate.
                     s.filter_field = "Region";
                     s.filter_value = "Süd";
                 },
                 {2, 7}},
        RuleCase{"FilterIgnoredWithoutField",
                 [](FilterState& s) {
                     // "(keine)" stands for no filter field, so the values that are still set must
                     // have no effect: row 2 (Süd) and row 6 (no region) stay.
                     s.filter_field = "(keine)";
                     s.filter_values = {"Nord"};
                 },
                 {0, 1, 2, 5, 6, 7}},
        RuleCase{"ExcludedPeriodCoversItsDates", [](FilterState& s) { s.excluded_periods = {"2020"}; }, {0, 5, 6, 7}},
        RuleCase{"PeriodsNeedATimeField",
                 [](FilterState& s) {
                     // The exclusion stays set while the time field is cleared. Without a field
                     // there are no periods to compare, so rows 1 and 2 remain.
                     s.excluded_periods = {"2020"};
                     s.time_field.clear();
                 },
                 {0, 1, 2, 5, 6, 7}},
        RuleCase{"CategoriesCompareExactly",
                 [](FilterState& s) {
                     // Excluded values are compared with the normalised label but with case kept:
                     // " Hamburg  " in row 5 goes, while "berlin" in row 2 stays beside the
                     // excluded "Berlin".
                     s.excluded_values = {"Berlin", "Hamburg"};
                 },
                 {2, 6, 7}},
        RuleCase{"AllRulesTogether",
                 [](FilterState& s) {
                     // The rules add up: the region filter drops row 6, the period row 0, the
                     // category row 2, and the aggregate rule rows 3 and 4. Rows 1, 5 and 7 are
                     // left.
                     s.filter_field = "Region";
                     s.filter_values = {"Nord", "Süd"};
                     s.excluded_periods = {"2019"};
                     s.excluded_values = {"berlin"};
                 },
                 {1, 5, 7}},
        RuleCase{"NothingLeft",
                 [](FilterState& s) {
                     // The empty text excludes rows without a period. Without it row 6, whose Jahr
                     // is null, would remain.
                     s.excluded_periods = {"2019", "2020", "2021", "2022", ""};
                 },
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The optional last argument replaces the state's category field for this call. An empty text
// differs from leaving the argument out: it switches the category rules off instead of falling
// back to Land.
TEST(ActiveRows, CategoryFieldGivenOrNone) {
    const DataSourcePtr source = regions();
    ColumnIndexCache cache;
    FilterState state = base_state();
    // Rows 0, 1, 3 and 5 are in Nord. Row 4 stays in the first result although its Land is an
    // aggregate, because the aggregate test looks at the region "Süd".
    state.excluded_values = {"Nord"};
    // the region column as category field: its excluded value applies, Land's aggregates do not
    EXPECT_EQ(rows_of(active_rows(source, state, cache, "Region")), (Rows{2, 4, 6, 7}));
    // no category field: no category rules at all
    EXPECT_EQ(rows_of(active_rows(source, state, cache, "")).size(), 8u);
}

// A null source is valid input: the calls return empty results instead of failing. The summary is
// "keine Filter" even though base_state hides aggregates, since there are no rows to count them
// in.
TEST(ActiveRows, NoSourceGivesNoRows) {
    ColumnIndexCache cache;
    const ActiveRows none = active_rows(nullptr, base_state(), cache);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.row_set().size(), 0u);
    EXPECT_TRUE(filter_value_options(nullptr, base_state(), cache).empty());
    EXPECT_EQ(filter_summary(nullptr, base_state(), cache), "keine Filter");
}

// ActiveRows shares the source's table and holds indexes into it, with no copied cells. Positions
// in the RowSet therefore differ from table rows: with 2020 excluded the rows are 0, 5, 6 and 7,
// so position 1 is table row 5.
TEST(ActiveRows, RowSetPointsIntoTheSharedTable) {
    const DataSourcePtr source = regions();
    ColumnIndexCache cache;
    FilterState state = base_state();
    state.excluded_periods = {"2020"};
    const ActiveRows active = active_rows(source, state, cache);
    EXPECT_EQ(active.table.get(), source->rows.get());
    const brivano::core::RowSet rows = active.row_set();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows.index(1), 5u);
    // The text keeps its blanks, because normalisation affects the comparison and not the cell.
    EXPECT_EQ(rows[1].get("Land").text(), " Hamburg  ");
}

// An excluded period's rows are gone before the snapshots are built, so with accumulation the
// later periods no longer carry its values.
TEST(ActiveRows, ExcludedPeriodLeavesTheAccumulatedTotals) {
    // Accumulating over all three years would give 1 + 10 + 100 = 111 for 2021. With 2020 gone
    // before the build it is 1 + 100 = 101.
    const DataSourcePtr source = shared_source(
        make_table({"Jahr", "Land", "Wert"},
                   {{"2019", "Berlin", V::i(1)}, {"2020", "Berlin", V::i(10)}, {"2021", "Berlin", V::i(100)}}));
    ColumnIndexCache cache;
    FilterState state = base_state();
    state.excluded_periods = {"2020"};
    const ActiveRows active = active_rows(source, state, cache);
    const auto data = brivano::core::build_snapshot_data(active.row_set(), "Jahr", "Land", "Wert", true,
                                                         brivano::core::Aggregation::Sum);
    EXPECT_EQ(data.periods(), (Texts{"2019", "2021"}));
    EXPECT_EQ(data.value("2021", "Berlin"), 101.0);
}

// --- listings ---

TEST(Listings, FilterValueOptionsAreTheFieldsDistinctValues) {
    // Row 6 has no region and adds no option, so the empty label stays out of the list. Without a
    // filter field there is nothing to offer.
    const DataSourcePtr source = regions();
    ColumnIndexCache cache;
    FilterState state = base_state();
    state.filter_field = "Region";
    EXPECT_EQ(filter_value_options(source, state, cache), (Texts{"Nord", "Süd"}));
    state.filter_field = "(keine)";
    EXPECT_TRUE(filter_value_options(source, state, cache).empty());
}

// The listing feeds a choice of what to exclude, so it must not apply the exclusions: Berlin and
// the hidden aggregates are still listed. The region filter does narrow it.
TEST(Listings, CategoriesFollowTheFilterOnly) {
    const DataSourcePtr source = regions();
    ColumnIndexCache cache;
    FilterState state = base_state();
    state.excluded_values = {"Berlin"};  // listed anyway, so that it can be allowed again
    EXPECT_EQ(category_values_for_current_selection(source, state, cache),
              (Texts{"Berlin", "berlin", "Bremen", "Hamburg", "Summer", "World"}));
    EXPECT_EQ(detected_aggregate_values(source, state, cache), (Texts{"Summer", "World"}));
    // The row listing keeps all eight rows, while the value listing above skips the blank category
    // of row 7.
    EXPECT_EQ(rows_of(rows_for_category_listing(source, state, cache)).size(), 8u);

    state.filter_field = "Region";
    // Rows 2, 4 and 7 are in Süd. Row 7 has no category, so three rows give two values.
    state.filter_values = {"Süd"};
    EXPECT_EQ(category_values_for_current_selection(source, state, cache), (Texts{"berlin", "Summer"}));
    EXPECT_EQ(rows_of(rows_for_category_listing(source, state, cache)), (Rows{2, 4, 7}));
    // another filter after the one remembered: the listing follows it
    state.filter_values = {"Nord"};
    EXPECT_EQ(category_values_for_current_selection(source, state, cache), (Texts{"Berlin", "Hamburg", "World"}));
    EXPECT_EQ(detected_aggregate_values(source, state, cache), Texts{"World"});

    // Without a category field the listing is empty, whatever the filter says.
    state.category_field.clear();
    EXPECT_TRUE(category_values_for_current_selection(source, state, cache).empty());
}

// The opposite choice to the category listing: filter, aggregate and category exclusions apply
// here, and just the excluded periods are put back so that they can be chosen again.
TEST(Listings, PeriodsIgnoreOnlyThePeriodExclusion) {
    const DataSourcePtr source = regions();
    ColumnIndexCache cache;
    FilterState state = base_state();
    state.excluded_periods = {"2020", "2022"};
    state.excluded_values = {"Hamburg"};
    // rows 3 and 4 (aggregates) and 5 (Hamburg) go, so 2021 has no row left
    EXPECT_EQ(period_values_for_current_selection(source, state, "Wert", cache), (Texts{"2019", "2020", "2022"}));
    // Row 6 is among the rows but has no period, so it adds nothing to the period list above.
    EXPECT_EQ(rows_of(rows_for_period_listing(source, state, cache)), (Rows{0, 1, 2, 6, 7}));
    state.time_field.clear();
    EXPECT_TRUE(period_values_for_current_selection(source, state, "Wert", cache).empty());
}

// The sort argument changes how number-like periods compare: with "Wert" 9 comes before 10 by
// value, with "Text" "10" comes before "9" by its first character. Under "Wert" the numbers
// precede the words.
TEST(Listings, PeriodOrderFollowsTheTimeSort) {
    const DataSourcePtr source =
        shared_source(make_table({"Zeit", "Kat"}, {{"b", "x"}, {"10", "x"}, {"A", "x"}, {"9", "x"}}));
    ColumnIndexCache cache;
    FilterState state;
    state.time_field = "Zeit";
    state.category_field = "Kat";
    EXPECT_EQ(period_values_for_current_selection(source, state, "Wert", cache), (Texts{"9", "10", "A", "b"}));
    EXPECT_EQ(period_values_for_current_selection(source, state, "Text", cache), (Texts{"10", "9", "A", "b"}));
}

// The aggregate count is taken within the filtered rows, not the whole table: in Nord just World
// is left of the two. A part with nothing to report is left out, along with its separator.
TEST(Listings, SummaryCountsTheAggregatesOfTheSelection) {
    const DataSourcePtr source = regions();
    ColumnIndexCache cache;
    FilterState state = base_state();
    EXPECT_EQ(filter_summary(source, state, cache), "2 Summen/Aggregate ausgeblendet");
    state.filter_field = "Region";
    state.filter_values = {"Nord"};
    state.excluded_periods = {"2019"};
    EXPECT_EQ(filter_summary(source, state, cache),
              "Region=Nord; 1 Summen/Aggregate ausgeblendet; 1 Zeitpunkte ausgeschlossen");
    state.exclude_aggregates = false;
    EXPECT_EQ(filter_summary(source, state, cache), "Region=Nord; 1 Zeitpunkte ausgeschlossen");
}

// --- column indexes ---

// Every row's id must name exactly the text the data core's normalisation gives for its cell.
void expect_matches_core(const brivano::core::Table& table, const std::string& field, const ColumnIndex& labels,
                         const ColumnIndex& periods) {
    const auto column = table.field_index(field);
    ASSERT_TRUE(column);
    ASSERT_EQ(labels.row_count(), table.row_count());
    // Id 0 is reserved for the empty text. Cells without a label map to it, so a row can be tested
    // for "no value" by its id.
    ASSERT_EQ(labels.values().front(), "");
    for (std::size_t r = 0; r < table.row_count(); ++r) {
        const auto& cell = table.cell(r, *column);
        ASSERT_EQ(labels.value_of_row(r), brivano::core::normalize_label(cell)) << "row " << r;
        ASSERT_EQ(periods.value_of_row(r), brivano::core::normalize_period(cell)) << "row " << r;
    }
}

// The rows cover the cell kinds and awkward texts: numbers, a blob, a byte that is not valid
// UTF-8, null, blanks and repeats. Later checks address them by position, so new rows belong at
// the end.
TEST(ColumnIndex, AgreesWithTheCoreNormalisation) {
    auto table = make_table({"Zeit"}, {{"2021-03-04"},
                                       {" 2021-03-04 "},
                                       {"März 2021"},
                                       {V::i(2021)},
                                       {V::r(2020.0)},
                                       {V::r(0.1)},
                                       {V::blob("Blob 1999")},
                                       {"Ende\t\n1999"},
                                       {"x\xff"},
                                       {nullptr},
                                       {""},
                                       {"   "},
                                       {"Ein sehr langer Text von mehr als zweiunddreißig Zeichen"},
                                       {"2021-03-04"},
                                       {"Straße"},
                                       {"Strasse"}});
    const ColumnIndex labels = build_label_index(*table, "Zeit");
    // The period index is built from the label index and not from the table, so periods are parsed
    // once per distinct label and rows with equal labels share the result.
    const ColumnIndex periods = build_period_index(labels);
    expect_matches_core(*table, "Zeit", labels, periods);
    // equal labels share one id; distinct texts are kept once
    EXPECT_EQ(labels.ids()[0], labels.ids()[1]);
    EXPECT_EQ(labels.ids()[0], labels.ids()[13]);
    // "Straße" and "Strasse" stay two labels: the index does not fold case or spelling, unlike the
    // aggregate test.
    EXPECT_NE(labels.ids()[14], labels.ids()[15]);
    // periods are derived per label: a month is a period of its own, apart from its year; a text
    // that names a year among other words falls into that year
    EXPECT_EQ(periods.value_of_row(2), "2021-03");
    EXPECT_EQ(periods.value_of_row(3), "2021");
    EXPECT_NE(periods.ids()[2], periods.ids()[3]);
    EXPECT_EQ(periods.value_of_row(7), "1999");
    EXPECT_EQ(periods.ids()[7], periods.ids()[6]);
}

TEST(ColumnIndex, ManyDistinctTextsBeyondTheRawCache) {
    // More raw texts than the raw-text cache holds at once; blank variants share their label.
    std::vector<std::vector<V>> rows;
    // Row 0 gives " 0  Wert" and row 40,000 gives "0  Wert", since 40,000 is not divisible by 3.
    // Such pairs make 60,000 different raw texts out of 40,000 labels.
    for (int i = 0; i < 70'000; ++i) rows.push_back({(i % 3 == 0 ? " " : "") + std::to_string(i % 40'000) + "  Wert"});
    auto table = make_table({"Kat"}, rows);
    const ColumnIndex labels = build_label_index(*table, "Kat");
    expect_matches_core(*table, "Kat", labels, build_period_index(labels));
    // 40,000 labels plus the reserved empty text. A larger count would mean that a label got a
    // second id after its raw text had left the cache.
    EXPECT_EQ(labels.values().size(), 40'001u);
}

// An unknown field is no error: the index still has one id per row, all 0, so callers can look up
// rows without a special case.
TEST(ColumnIndex, MissingFieldHasNoValues) {
    auto table = make_table({"Kat"}, {{"a"}, {"b"}});
    const ColumnIndex labels = build_label_index(*table, "Gibt es nicht");
    EXPECT_EQ(labels.values(), Texts{""});
    EXPECT_EQ(labels.ids(), (Rows{0, 0}));
}

// Table object, field and kind together form the key. The pointer comparisons prove reuse, which
// equal contents would not.
TEST(ColumnIndexCache, BuildsOncePerTableFieldAndKind) {
    ColumnIndexCache cache;
    std::shared_ptr<const brivano::core::Table> table = make_table({"Jahr", "Land"}, {{"2020", "A"}, {"2021", "B"}});
    auto first = cache.column(table, "Land", ColumnKind::Label);
    EXPECT_EQ(cache.column(table, "Land", ColumnKind::Label), first);
    EXPECT_NE(cache.column(table, "Jahr", ColumnKind::Label), first);
    auto periods = cache.column(table, "Jahr", ColumnKind::Period);
    EXPECT_EQ(periods->values(), (Texts{"", "2020", "2021"}));
    EXPECT_EQ(cache.size(), 3u);

    // a replaced source: its table is another object, and the old one's entries go with it
    std::shared_ptr<const brivano::core::Table> reloaded = make_table({"Jahr", "Land"}, {{"2020", "C"}});
    // Drops the last reference to the old table before the next lookup. The indexes in first and
    // periods are still held, yet the old entries go, so holding an index does not keep its
    // table's entries in the cache.
    table.reset();
    auto other = cache.column(reloaded, "Land", ColumnKind::Label);
    EXPECT_EQ(other->values(), (Texts{"", "C"}));
    EXPECT_EQ(cache.size(), 1u);
    // A null table gives a null index, so the result needs a check before use.
    EXPECT_EQ(cache.column(nullptr, "Land", ColumnKind::Label), nullptr);
}

// The limit counts entries, and the least recently used one goes first.
TEST(ColumnIndexCache, KeepsAtMostItsLimit) {
    ColumnIndexCache cache(2);
    std::shared_ptr<const brivano::core::Table> table = make_table({"a", "b", "c"}, {{"1", "2", "3"}});
    auto a = cache.column(table, "a", ColumnKind::Label);
    cache.column(table, "b", ColumnKind::Label);
    cache.column(table, "a", ColumnKind::Label);  // used again: "b" is now the oldest
    cache.column(table, "c", ColumnKind::Label);
    EXPECT_EQ(cache.size(), 2u);
    // The test still holds a, so a rebuilt index would have another address; equality proves the
    // entry was kept. Eviction by age of insertion would have dropped it.
    EXPECT_EQ(cache.column(table, "a", ColumnKind::Label), a);
}

// Flags are stored per distinct value and addressed by id, so a row's flag is flags[ids[row]],
// never flags[row]. Here "World" and " world " are two values with a flag each, and null falls
// under the empty text.
TEST(ColumnIndex, AggregateFlagsPerDistinctValue) {
    auto table = make_table({"Land"}, {{"World"}, {"Deutschland"}, {" world "}, {nullptr}});
    const ColumnIndex labels = build_label_index(*table, "Land");
    const auto& flags = labels.aggregate_flags();
    ASSERT_EQ(flags.size(), labels.values().size());
    for (std::size_t i = 0; i < flags.size(); ++i)
        EXPECT_EQ(flags[i] != 0, is_aggregate_label(labels.values()[i])) << labels.values()[i];
    EXPECT_EQ(flags[labels.ids()[0]], 1);
    EXPECT_EQ(flags[labels.ids()[1]], 0);
}

}  // namespace
