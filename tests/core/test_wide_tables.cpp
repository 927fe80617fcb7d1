// Wide tables: recognising both shapes, when they are offered beside the long reading, the derived
// long source, and the Brivano-CSV read back into the snapshots it was written from.
#include "core/wide_tables.h"

#include "core/brivano_csv.h"
#include "core/detection.h"
#include "core/readers/csv_reader.h"
#include "core/readers/load_source.h"
#include "core/readers/reader_test_util.h"
#include "core/snapshots.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace brivano::core;
using brivano::test::make_source;
using brivano::test::make_table;
using brivano::test::TempDir;
using brivano::test::V;

namespace fs = std::filesystem;

namespace {

const fs::path WIDE_DATA = fs::path(BRIVANO_TEST_DATA) / "wide";

// Reads a file with none of the optional request settings given. The shared const pointer is the
// form source_for_suggestion takes, which lets a derived long source keep the wide one alive.
DataSourcePtr load(const fs::path& path) {
    return std::make_shared<const DataSource>(
        load_source(ReadRequest{path.string(), std::nullopt, std::nullopt, {}, {}}));
}

DataSourcePtr shared(DataSource source) { return std::make_shared<const DataSource>(std::move(source)); }

// Period → category → value as the snapshots hold them (absent categories left out).
using Values = std::map<std::string, std::map<std::string, double>>;
// Entries carry a category index, which is resolved through categories(). A period without entries
// gets no key at all, because the outer map is only touched inside the inner loop.
Values values_of(const SnapshotData& data) {
    Values out;
    for (size_t p = 0; p < data.periods().size(); ++p)
        for (const SnapshotEntry& entry : data.snapshot(p))
            out[data.periods()[p]][data.categories()[entry.category]] = entry.value;
    return out;
}

// For a wide suggestion the source has to be the derived long one: the suggestion names generated
// columns such as "Wert" that the wide table does not have.
SnapshotData snapshots_of(const DataSource& source, const FieldSuggestion& s, bool accumulate = false) {
    return build_snapshot_data(*source.rows, s.time_field, s.category_field, s.value_field, accumulate,
                               Aggregation::None);
}

// Leaves `wide` at its default, which makes the result a long suggestion.
FieldSuggestion suggestion(std::string time, std::string category, std::string value, double score) {
    FieldSuggestion s;
    s.time_field = std::move(time);
    s.category_field = std::move(category);
    s.value_field = std::move(value);
    s.score = score;
    return s;
}

// Key column 0 with data columns 1 and 2 is enough to count as wide. The ranking test only looks
// at the score, and the foreign reading test replaces the columns.
FieldSuggestion wide_suggestion(double score) {
    FieldSuggestion s = suggestion("Jahr", "Kategorie", "Wert", score);
    s.wide = {WideShape::PeriodsInRows, 0, {1, 2}};
    return s;
}

// Rows and cells carry no references, so their place follows from their order alone. An empty cell
// can therefore simply be left out only at the end of a row.
std::string xlsx_sheet(const std::string& rows) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
           "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
           rows + "</sheetData></worksheet>";
}
// Inline strings keep the text inside the cell, so the workbook needs no shared string part.
std::string inline_cell(const std::string& text) { return "<c t=\"inlineStr\"><is><t>" + text + "</t></is></c>"; }
std::string number_cell(const std::string& number) { return "<c><v>" + number + "</v></c>"; }

}  // namespace

// ---------------------------------------------------------------- the two shapes

TEST(WideTables, PeriodsInRowsFromCsvAndXlsx) {
    TempDir dir;
    // The same table as a workbook: periods and values are number cells there, not texts.
    const fs::path xlsx = dir / "zeilen.xlsx";
    // The archive holds a single worksheet part. The 2020 row stops after Frankreich, which leaves
    // Italien empty in that year.
    brivano::test::write_zip(
        xlsx, {{"xl/worksheets/sheet1.xml",
                xlsx_sheet("<row>" + inline_cell("Jahr") + inline_cell("Deutschland") + inline_cell("Frankreich") +
                           inline_cell("Italien") + "</row><row>" + number_cell("2019") + number_cell("83.1") +
                           number_cell("67.2") + number_cell("60.3") + "</row><row>" + number_cell("2020") +
                           number_cell("83.2") + number_cell("67.4") + "</row><row>" + number_cell("2021") +
                           number_cell("83.2") + number_cell("67.6") + number_cell("59.1") + "</row>")}});
    // Both files have to give the same suggestion, long rows and snapshots, whether the reader
    // delivers texts or numbers.
    for (const fs::path& path : {WIDE_DATA / "zeilen.csv", xlsx}) {
        SCOPED_TRACE(path.filename().string());
        DataSourcePtr wide = load(path);
        std::vector<FieldSuggestion> found = inspect_source(*wide);
        // All columns are numbers: the long reading has no category, only the wide one fits.
        ASSERT_EQ(found.size(), 1u);
        const FieldSuggestion& s = found.front();
        EXPECT_EQ(s.wide.shape, WideShape::PeriodsInRows);
        EXPECT_EQ(s.wide.key_column, 0u);
        EXPECT_EQ(s.wide.data_columns, (std::vector<uint32_t>{1, 2, 3}));
        EXPECT_EQ(s.reason, "Zeit: Jahr, Kategorie: Kategorie, Wert: Wert; breite Tabelle: Zeiträume in Zeilen");
        EXPECT_GT(s.score, 0.0);

        DataSourcePtr long_source = source_for_suggestion(wide, s);
        // "Jahr" comes from the key column's own header. "Kategorie" and "Wert" are generated,
        // since the categories are headers themselves and nothing in the table names them or the
        // values.
        EXPECT_EQ(long_source->fields(), (std::vector<std::string>{"Jahr", "Kategorie", "Wert"}));
        EXPECT_EQ(long_source->path, wide->path);
        EXPECT_EQ(long_source->dataset, wide->dataset);
        EXPECT_EQ(long_source->row_count(), 8u);  // nine cells, one empty
        SnapshotData data = snapshots_of(*long_source, s);
        EXPECT_EQ(data.periods(), (std::vector<std::string>{"2019", "2020", "2021"}));
        EXPECT_EQ(data.categories(), (std::vector<std::string>{"Deutschland", "Frankreich", "Italien"}));
        // Frankreich is the last entry for 2020: the empty cell leaves Italien out instead of
        // giving it a 0.
        EXPECT_EQ(values_of(data),
                  (Values{{"2019", {{"Deutschland", 83.1}, {"Frankreich", 67.2}, {"Italien", 60.3}}},
                          {"2020", {{"Deutschland", 83.2}, {"Frankreich", 67.4}}},
                          {"2021", {{"Deutschland", 83.2}, {"Frankreich", 67.6}, {"Italien", 59.1}}}}));
    }
}

TEST(WideTables, PeriodsInColumnsFromCsv) {
    DataSourcePtr wide = load(WIDE_DATA / "spalten.csv");
    std::vector<FieldSuggestion> found = inspect_source(*wide);
    ASSERT_EQ(found.size(), 1u);
    const FieldSuggestion& s = found.front();
    EXPECT_EQ(s.wide.shape, WideShape::PeriodsInColumns);
    EXPECT_EQ(s.wide.key_column, 0u);
    EXPECT_EQ(s.reason, "Zeit: Zeitraum, Kategorie: Land, Wert: Wert; breite Tabelle: Zeiträume in Spalten");

    DataSourcePtr long_source = source_for_suggestion(wide, s);
    // Here the headers are the periods, so the time field is the generated one and the label
    // column "Land" keeps its name as the category.
    EXPECT_EQ(long_source->fields(), (std::vector<std::string>{"Zeitraum", "Land", "Wert"}));
    EXPECT_EQ(long_source->row_count(), 11u);
    // Row by row, then column by column: the periods first occur in column order.
    const Table& rows = *long_source->rows;
    EXPECT_EQ(rows.cell(0, 0).text(), "2019");
    EXPECT_EQ(rows.cell(0, 1).text(), "Deutschland");
    // Two full countries fill rows 0 to 5 and Italien's 2019 value row 6. Its empty 2020 cell
    // gives no row, so row 7 is already 2021.
    EXPECT_EQ(rows.cell(7, 0).text(), "2021");
    EXPECT_EQ(rows.cell(7, 1).text(), "Italien");
    SnapshotData data = snapshots_of(*long_source, s, true);
    EXPECT_EQ(data.periods(), (std::vector<std::string>{"2019", "2020", "2021"}));
    // With running totals a category keeps its earlier total in a period without a row, so Italien
    // still stands at its 2019 value of 60.3 in 2020.
    EXPECT_DOUBLE_EQ(*data.snapshot(1).find(*data.category_index("Italien")), 60.3);  // empty 2020 cell: no row
    EXPECT_DOUBLE_EQ(*data.snapshot(2).find(*data.category_index("Spanien")), 47.1 + 47.4 + 47.3);
}

TEST(WideTables, ShapesOnGeneratedTables) {
    struct Case {
        const char* name;
        std::vector<std::string> fields;
        std::vector<std::vector<V>> rows;
        WideShape shape;  // None: no wide reading
        std::vector<std::string> long_fields;
        size_t long_rows;
    };
    // The long row count is the number of value cells less the empty ones: the ISO dates give 3 *
    // 2 - 1 = 5, as a cell of one blank counts as empty, and so does the null among the election
    // dates. Where the label column is already called "Zeitraum", it keeps that name and the
    // generated time field becomes "Zeitraum_2". "357.588,2" reads as a number, so that column
    // offers no labels.
    const Case cases[] = {
        {"iso dates in rows",
         {"Datum", "A", "B"},
         {{"2020-01-31", "1", "2"}, {"2020-02-29", "3", "4"}, {"2020-03-31", "5", " "}},
         WideShape::PeriodsInRows,
         {"Datum", "Kategorie", "Wert"},
         5},
        {"label column named like a generated field",
         {"Zeitraum", "2019", "2020"},
         {{"Nord", "1", "2"}, {"Süd", "3", "4"}},
         WideShape::PeriodsInColumns,
         {"Zeitraum_2", "Zeitraum", "Wert"},
         4},
        {"period headers that are dates",
         {"Partei", "2021-09-26", "2025-02-23"},
         {{"A", V::r(25.7), V::r(16.4)}, {"B", V::r(24.1), V::r(28.5)}, {"C", nullptr, V::i(4)}},
         WideShape::PeriodsInColumns,
         {"Zeitraum", "Partei", "Wert"},
         5},
        {"labels with digits",
         {"name", "2019", "2020"},
         {{"Liste 1", "1", "2"}, {"Liste 2", "3", "4"}, {"Wahlkreis 12", "5", "6"}},
         WideShape::PeriodsInColumns,
         {"Zeitraum", "name", "Wert"},
         6},
        {"years before 1900 and three-digit years",
         {"Land", "950", "1850", "1851", "1950"},
         {{"X", "1", "2", "3", "4"}, {"Y", "5", "6", "7", "8"}},
         WideShape::PeriodsInColumns,
         {"Zeitraum", "Land", "Wert"},
         8},
        {"grouped numbers are no labels",
         {"Fläche", "2019", "2020"},
         {{"357.588,2", "1", "2"}, {"1.234,5", "3", "4"}},
         WideShape::None,
         {},
         0},
        {"repeated periods are no period column",
         {"Jahr", "A", "B"},
         {{"2019", "1", "2"}, {"2019", "3", "4"}},
         WideShape::None,
         {},
         0},
        {"one numeric column is not wide", {"Jahr", "A"}, {{"2019", "1"}, {"2020", "3"}}, WideShape::None, {}, 0},
        {"one period header is not wide",
         {"Land", "2019", "Fläche"},
         {{"X", "1", "2"}, {"Y", "3", "4"}},
         WideShape::None,
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataSourcePtr wide = shared(make_source(make_table(c.fields, c.rows)));
        std::vector<FieldSuggestion> found = inspect_source(*wide);
        // Searches the whole list, not just its front: what matters here is whether a wide reading
        // is offered, not its rank.
        auto it = std::find_if(found.begin(), found.end(), [](const FieldSuggestion& s) { return s.is_wide(); });
        if (c.shape == WideShape::None) {
            EXPECT_EQ(it, found.end());
            // `it` is the end iterator in these cases, so the checks below must not run.
            continue;
        }
        ASSERT_NE(it, found.end());
        EXPECT_EQ(it->wide.shape, c.shape);
        DataSourcePtr long_source = source_for_suggestion(wide, *it);
        EXPECT_EQ(long_source->fields(), c.long_fields);
        EXPECT_EQ(long_source->row_count(), c.long_rows);
    }
}

// ---------------------------------------------------------------- offered beside the long reading

TEST(WideTables, ACenturyOfYearColumnsGivesEveryYear) {
    // Land,1850..1950: 101 periods, not the 51 from 1900 on.
    std::vector<std::string> fields = {"Land"};
    // Both ends count, which gives 1950 - 1850 + 1 = 101 period headers.
    for (int year = 1850; year <= 1950; ++year) fields.push_back(std::to_string(year));
    std::vector<std::vector<V>> rows;
    for (const char* land : {"Nord", "Süd", "West"}) {
        std::vector<V> row = {land};
        // Each row runs from 50 to 150, so no cell is empty and no year can drop out for want of a
        // value.
        for (int year = 1850; year <= 1950; ++year) row.push_back(std::to_string(year - 1800));
        rows.push_back(row);
    }
    DataSourcePtr wide = shared(make_source(make_table(fields, rows)));
    std::vector<FieldSuggestion> found = inspect_source(*wide);
    ASSERT_FALSE(found.empty());
    ASSERT_TRUE(found.front().is_wide());
    // The first suggestion is used both to derive the long source and to name its fields; the two
    // have to come from the same suggestion.
    SnapshotData data = snapshots_of(*source_for_suggestion(wide, found.front()), found.front(), false);
    ASSERT_EQ(data.periods().size(), 101u);
    EXPECT_EQ(data.periods().front(), "1850");
    EXPECT_EQ(data.periods().back(), "1950");
}

TEST(WideTables, OfferedOnlyWhenClearlyBetter) {
    // The best long score, 10.0, is the one the margin is measured from. Against the 8.0 of the
    // second, the "not clearly" case would pass.
    const std::vector<FieldSuggestion> long_ones = {suggestion("a", "b", "c", 10.0), suggestion("a", "b", "d", 8.0)};
    struct Case {
        const char* name;
        std::vector<FieldSuggestion> long_suggestions;
        std::vector<double> wide_scores;
        std::vector<double> expected_scores;  // of the result, in order
    };
    // The margin is inclusive: exactly 10.0 + WIDE_CLEAR_MARGIN gets in, 0.01 less does not. Each
    // wide suggestion is judged by itself, so 13.0 is kept while 11.0 is dropped although it beats
    // both long scores. Without a long reading there is nothing to beat, and even 1.0 stays.
    const Case cases[] = {
        {"no wide reading", long_ones, {}, {10.0, 8.0}},
        {"better, but not clearly", long_ones, {10.0 + WIDE_CLEAR_MARGIN - 0.01}, {10.0, 8.0}},
        {"clearly better goes first", long_ones, {10.0 + WIDE_CLEAR_MARGIN}, {10.0 + WIDE_CLEAR_MARGIN, 10.0, 8.0}},
        {"only the clearly better wide ones", long_ones, {13.0, 11.0}, {13.0, 10.0, 8.0}},
        {"no long reading takes every wide one", {}, {3.0, 1.0}, {3.0, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FieldSuggestion> wide;
        for (double score : c.wide_scores) wide.push_back(wide_suggestion(score));
        std::vector<FieldSuggestion> result = _with_wide_suggestions(c.long_suggestions, wide);
        std::vector<double> scores;
        for (const FieldSuggestion& s : result) scores.push_back(s.score);
        EXPECT_EQ(scores, c.expected_scores);
    }
    // At most twenty in all, the wide ones first.
    std::vector<FieldSuggestion> many_long(MAX_SUGGESTIONS, suggestion("a", "b", "c", 1.0));
    // The long list is already full, so the wide suggestion in front pushes one long suggestion
    // off the end.
    std::vector<FieldSuggestion> result = _with_wide_suggestions(many_long, {wide_suggestion(9.0)});
    ASSERT_EQ(result.size(), MAX_SUGGESTIONS);
    EXPECT_TRUE(result.front().is_wide());
    EXPECT_FALSE(result.back().is_wide());
}

TEST(WideTables, LongTablesKeepTheirLongSuggestions) {
    // Polls with many numeric columns: periods repeat, so no column carries wide rows.
    std::vector<std::vector<V>> polls;
    const char* parties[] = {"CDU", "SPD", "Grüne", "FDP"};
    // Ten dates with each party once: i / 8 picks the month and i % 8 / 4 the day, 10 or 11. For i
    // = 13 that is 2021-02-11 and SPD. Every date repeats four times, which rules it out as the
    // key of a wide table.
    for (int i = 0; i < 40; ++i) {
        std::string date = "2021-0" + std::to_string(1 + i / 8) + "-1" + std::to_string(i % 8 / 4);
        polls.push_back({std::to_string(i + 1), date, parties[i % 4], std::to_string(10 + i % 17) + ",5",
                         std::to_string(1000 + 37 * i), std::to_string(20 + i % 9), std::to_string(60 + i % 5)});
    }
    auto poll_table = make_table({"id", "Datum", "Partei", "Prozent", "Stimmen", "Sitze", "Beteiligung"}, polls);
    // One row per year with the winner: a unique period column, but its long reading is better.
    auto winners = make_table({"Jahr", "Sieger", "Stimmen", "Sitze"}, {{"2005", "CDU", "35,2", "226"},
                                                                       {"2009", "CDU", "33,8", "239"},
                                                                       {"2013", "CDU", "41,5", "311"},
                                                                       {"2017", "CDU", "32,9", "246"},
                                                                       {"2021", "SPD", "25,7", "206"},
                                                                       {"2025", "CDU", "28,5", "208"}});
    struct Case {
        const char* name;
        std::shared_ptr<Table> table;
        std::string time, category, value;
    };
    // Both tables have several numeric columns that could be the value, so the expected fields
    // also pin which one is preferred.
    const Case cases[] = {{"polls", poll_table, "Datum", "Partei", "Prozent"},
                          {"winners", winners, "Jahr", "Sieger", "Stimmen"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FieldSuggestion> found = inspect_source(make_source(c.table));
        ASSERT_FALSE(found.empty());
        EXPECT_FALSE(found.front().is_wide());
        EXPECT_EQ(found.front().time_field, c.time);
        EXPECT_EQ(found.front().category_field, c.category);
        EXPECT_EQ(found.front().value_field, c.value);
        // A long suggestion in front would still allow a wide one further down; there must be none
        // at all.
        EXPECT_TRUE(std::none_of(found.begin(), found.end(), [](const FieldSuggestion& s) { return s.is_wide(); }));
    }
    // The wide reading of the winners exists; it is left out because it is not clearly better.
    auto without_winner = inspect_source(
        make_source(make_table({"Jahr", "Stimmen", "Sitze"}, {{"2005", "35,2", "226"}, {"2009", "33,8", "239"}})));
    // Without "Sieger" no text column is left to serve as category, so the wide reading has no
    // long one to beat.
    ASSERT_FALSE(without_winner.empty());
    EXPECT_TRUE(without_winner.front().is_wide());
}

// ---------------------------------------------------------------- the derived source

TEST(WideTables, DerivedSourceHoldsTheWideTableAndCopiesNoText) {
    auto table = make_table({"Land", "2019", "2020"}, {{"Nord", "1,5", "n/a"}, {nullptr, "7", "8"}, {"Süd", "", "4"}});
    // A weak pointer watches the table without keeping it alive, so expired() tells whether any
    // source still holds it.
    std::weak_ptr<Table> wide_table = table;
    // The move gives up the test's own reference. If `table` kept one, the table would outlive
    // both sources and the last check would fail.
    DataSourcePtr wide = shared(make_source(std::move(table)));
    std::vector<FieldSuggestion> found = inspect_source(*wide);
    ASSERT_FALSE(found.empty());
    ASSERT_TRUE(found.front().is_wide());
    DataSourcePtr long_source = source_for_suggestion(wide, found.front());
    // Only the address is kept. It has to be read before `wide` is reset, and it stays usable
    // because the long source holds the table.
    const char* label = wide->rows->cell(0, 0).data;
    wide.reset();
    EXPECT_FALSE(wide_table.expired());

    // A row without a label and the empty cell give no long row; "n/a" does, and the snapshots
    // skip it as they skip it in any long table.
    const Table& rows = *long_source->rows;
    // Six value cells, less two in the row without a label and the empty one for Süd, leave Nord
    // 2019, Nord 2020 with "n/a" and Süd 2020.
    ASSERT_EQ(rows.row_count(), 3u);
    EXPECT_EQ(rows.cell(0, 1).data, label);  // the same text, not a copy
    EXPECT_EQ(rows.cell(1, 2).text(), "n/a");
    SnapshotData data = snapshots_of(*long_source, found.front());
    // Nord is absent from 2020, not 0, because "n/a" is no number.
    EXPECT_EQ(values_of(data), (Values{{"2019", {{"Nord", 1.5}}}, {"2020", {{"Süd", 4.0}}}}));

    // Drops the last owner of the wide table. `rows` refers into the long source and must not be
    // used from here on.
    long_source.reset();
    EXPECT_TRUE(wide_table.expired());
}

TEST(WideTables, LongReadingPastTheMemoryBudgetIsRefused) {
    DataSourcePtr wide = load(WIDE_DATA / "spalten.csv");
    std::vector<FieldSuggestion> found = inspect_source(*wide);
    ASSERT_FALSE(found.empty());
    // Eleven long rows of three 16-byte cells.
    EXPECT_EQ(source_for_suggestion(wide, found.front(), 11 * 48)->row_count(), 11u);
    // Caught by hand because the kind and the message are checked too, which EXPECT_THROW does not
    // offer. ADD_FAILURE reports the case where nothing is thrown.
    try {
        source_for_suggestion(wide, found.front(), 11 * 48 - 1);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::TooLarge);
        // rfind with position 0 matches only at the start, so this compares the beginning of the
        // message and leaves open what follows.
        EXPECT_EQ(std::string(e.what()).rfind("Die Datei ist zu groß für den verfügbaren Arbeitsspeicher (lange Lesart "
                                              "der breiten Tabelle)",
                                              0),
                  0u)
            << e.what();
    }
}

TEST(WideTables, LongSuggestionKeepsTheSourceAndAForeignReadingFails) {
    DataSourcePtr source = shared(make_source(make_table({"a", "b"}, {{"1", "2"}})));
    // Compares pointers: a long suggestion needs no derived table, so the very same source comes
    // back.
    EXPECT_EQ(source_for_suggestion(source, suggestion("a", "b", "a", 1.0)), source);
    FieldSuggestion foreign = wide_suggestion(1.0);
    // The table has two columns, so index 1 exists and 5 does not. A suggestion made for another
    // table must raise an Error instead of reading past the row.
    foreign.wide.data_columns = {1, 5};
    EXPECT_THROW(source_for_suggestion(source, foreign), Error);
    EXPECT_EQ(wide_shape_token(WideShape::PeriodsInRows), "periods_in_rows");
    EXPECT_EQ(wide_shape_token(WideShape::PeriodsInColumns), "periods_in_columns");
    EXPECT_EQ(wide_shape_token(WideShape::None), "");
}

// ---------------------------------------------------------------- the Brivano-CSV read back

TEST(WideTables, BrivanoCsvRoundTripGivesTheSameSnapshots) {
    // Labels that need quoting, a date beside years, fractions the writer keeps exactly.
    const std::vector<std::string> parties = {"CDU", "Grüne, Bündnis", "Die \"Partei\"", "SPD"};
    // The day in the middle of the years checks that mixed period forms keep their order and
    // spelling as column headers.
    const std::vector<std::string> periods = {"2019", "2020", "2020-06-30", "2021"};
    struct Case {
        const char* name;
        size_t categories;  // beyond the named parties, "Liste Aa" …
        size_t numbered;    // and "Wahlkreis 1" …
        bool accumulate;
        bool sparse;  // some categories missing in some periods
    };
    // Running totals and gaps are combined in different ways, because a category missing from a
    // period behaves differently with and without totals.
    const Case cases[] = {{"small, running totals", 0, 0, true, true},
                          {"small, single values", 0, 0, false, false},
                          {"a hundred categories", 96, 0, false, true},
                          {"labels holding numbers", 0, 20, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The four named parties come first, so 96 more labels make a hundred, from "Liste Aa" to
        // "Liste Dr" (i = 95: 95 / 26 = 3, 95 % 26 = 17).
        std::vector<std::string> labels = parties;
        // Letters only: a label with a digit reads as a number, and the long reading should have
        // a category candidate here.
        for (size_t i = 0; i < c.categories; ++i)
            labels.push_back(std::string("Liste ") + char('A' + i / 26) + char('a' + i % 26));
        for (size_t i = 1; i <= c.numbered; ++i) labels.push_back("Wahlkreis " + std::to_string(i));
        std::vector<std::vector<V>> rows;
        for (size_t p = 0; p < periods.size(); ++p)
            for (size_t k = 0; k < labels.size(); ++k) {
                // Drops about a third of the cells in a diagonal pattern. Over four periods each
                // category loses at most two, so none disappears from the table altogether.
                if (c.sparse && (k + p) % 3 == 0) continue;
                // The fractions are 0, .25, .50 and .75, which a double holds exactly, as it does
                // their sums; k = 7 in the fourth period gives "7.75". This is what allows the
                // values to be compared for equality below.
                rows.push_back({periods[p], labels[k], std::to_string(k % 50) + "." + std::to_string(25 * (p % 4))});
            }
        DataSource long_source = make_source(make_table({"Datum", "Partei", "Anteil"}, rows));
        // The expected snapshots come straight from the long rows, before anything is written, so
        // the file cannot influence them.
        SnapshotData original = build_snapshot_data(*long_source.rows, "Datum", "Partei", "Anteil", c.accumulate);

        TempDir dir;
        ExportResult written =
            export_brivano_csv(long_source, "Datum", "Partei", "Anteil", c.accumulate, "none", dir.path());
        DataSourcePtr reopened = load(written.csv_path);
        std::vector<FieldSuggestion> found = inspect_source(*reopened);
        ASSERT_FALSE(found.empty());
        // The wide reading has to come first, not merely be present, since the first suggestion is
        // the one read back.
        const FieldSuggestion& s = found.front();
        ASSERT_EQ(s.wide.shape, WideShape::PeriodsInColumns);
        EXPECT_EQ(s.category_field, "name");
        EXPECT_EQ(s.time_field, "Zeitraum");
        // With many categories the label column is a category to the long reading too; the wide
        // reading still comes first.
        EXPECT_EQ(std::any_of(found.begin(), found.end(), [](const FieldSuggestion& f) { return !f.is_wide(); }),
                  c.categories > 0);
        // Read without accumulation even where c.accumulate is set: the file already holds the
        // running totals, and adding them up again would count earlier periods twice.
        SnapshotData read_back = snapshots_of(*source_for_suggestion(reopened, s), s);

        EXPECT_EQ(read_back.periods(), original.periods());
        EXPECT_EQ(read_back.categories(), original.categories());
        // The file writes "0" for a category absent from a period; absent reads as 0 as well.
        for (size_t p = 0; p < original.periods().size(); ++p)
            for (size_t k = 0; k < original.categories().size(); ++k)
                ASSERT_EQ(read_back.snapshot(p).value(static_cast<uint32_t>(k)),
                          original.snapshot(p).value(static_cast<uint32_t>(k)))
                    << original.periods()[p] << " " << original.categories()[k];
        // values_of tells an absent category from a stored 0, and the file turns the first into
        // the second. The full maps are therefore compared only where no category is missing.
        if (!c.sparse) {
            EXPECT_EQ(values_of(read_back), values_of(original));
        }
    }
}

// The signs statistics offices write for missing values are no values, in long and in wide tables.
TEST(MissingValueSigns, NoValueInLongAndWideTables) {
    for (const char* sign : {".", "..", "...", ":", "x", "/", "…", ": c"}) {
        SCOPED_TRACE(sign);
        const std::string s = sign;
        // Only AT in 2020 carries the sign. All other cells are plain numbers, so any further
        // difference would come from how the sign is read.
        Table long_rows = delimited_rows_from_bytes("Jahr;Land;Wert\n2019;AT;1\n2020;AT;" + s +
                                                    "\n2021;AT;3\n2019;DE;4\n2020;DE;5\n"
                                                    "2021;DE;6\n2019;FR;7\n2020;FR;8\n2021;FR;9\n");
        SnapshotData from_long = build_snapshot_data(long_rows, "Jahr", "Land", "Wert", false, Aggregation::None);
        // AT must be absent, not 0. Should the whole period be lost, operator[] would return an
        // empty map and the comparison would still fail.
        EXPECT_EQ(values_of(from_long)["2020"], (std::map<std::string, double>{{"DE", 5}, {"FR", 8}}));

        DataSource wide;
        wide.path = "breit.csv";
        wide.dataset = "breit.csv";
        // The same figures laid out wide, with IT as a fourth row. The sign now stands in a value
        // column, which must still be recognised as a period column.
        wide.rows = std::make_shared<const Table>(
            delimited_rows_from_bytes("Land;2019;2020;2021\nAT;1;" + s + ";3\nDE;4;5;6\nFR;7;8;9\nIT;10;11;12\n"));
        DataSourcePtr source = shared(std::move(wide));
        std::vector<FieldSuggestion> found = inspect_source(*source);
        ASSERT_FALSE(found.empty());
        ASSERT_EQ(found.front().wide.shape, WideShape::PeriodsInColumns) << found.front().reason;
        DataSourcePtr long_source = source_for_suggestion(source, found.front());
        SnapshotData from_wide = snapshots_of(*long_source, found.front());
        EXPECT_EQ(values_of(from_wide)["2020"], (std::map<std::string, double>{{"DE", 5}, {"FR", 8}, {"IT", 11}}));
        // The sign costs AT only its 2020 value; in 2021 all four countries are there.
        EXPECT_EQ(values_of(from_wide)["2021"].size(), 4u);
    }
}

// The European statistics portal's wide TSV: a key of comma-joined codes under "unit,sex,age,geo\time",
// values with flags ("3.0 p"), ":" and ": c" for missing or confidential values.
TEST(WideTables, PortalTsvWithCodedKeys) {
    // The periods are expected in rising order although the columns run from the newest to the
    // oldest, and "2021M02" is expected as "2021-02". A flag after a number is dropped, so "3.0 p"
    // counts as 3.0.
    struct Case {
        std::string name;
        std::string text;
        std::string category_field;
        std::vector<std::string> periods;
        Values values;
        std::vector<std::pair<std::string, std::string>> fixed;
    } cases[] = {
        {"country codes vary",
         "unit,sex,age,geo\\time\t2021 \t2020 \t2019 \n"
         "PC_ACT,T,Y15-74,AT\t3.0 p\t:\t4.5 \n"
         "PC_ACT,T,Y15-74,BE\t: c\t5.8 \t5.4 \n"
         "PC_ACT,T,Y15-74,DE\t3.6 \t3.9 \t3.2 \n"
         "PC_ACT,T,Y15-74,EU27_2020\t7.0 \t7.2 \t6.7 \n",
         "geo",
         {"2019", "2020", "2021"},
         {{"2019", {{"AT", 4.5}, {"BE", 5.4}, {"DE", 3.2}, {"EU27_2020", 6.7}}},
          {"2020", {{"BE", 5.8}, {"DE", 3.9}, {"EU27_2020", 7.2}}},
          {"2021", {{"AT", 3.0}, {"DE", 3.6}, {"EU27_2020", 7.0}}}},
         {{"unit", "PC_ACT"}, {"sex", "T"}, {"age", "Y15-74"}}},
        {"months, and sex and country vary",
         "unit,s_adj,sex,geo\\time\t2021M02 \t2021M01 \n"
         "PC_ACT,SA,F,AT\t5.1 \t5.0 \n"
         "PC_ACT,SA,M,AT\t6.1 \t6.0 \n"
         "PC_ACT,SA,F,DE\t3.1 \t3.0 \n"
         "PC_ACT,SA,M,DE\t4.1 \t4.0 \n",
         "sex,geo",
         {"2021-01", "2021-02"},
         {{"2021-01", {{"F,AT", 5.0}, {"M,AT", 6.0}, {"F,DE", 3.0}, {"M,DE", 4.0}}},
          {"2021-02", {{"F,AT", 5.1}, {"M,AT", 6.1}, {"F,DE", 3.1}, {"M,DE", 4.1}}}},
         {{"unit", "PC_ACT"}, {"s_adj", "SA"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataSource wide;
        wide.path = "portal.tsv";
        wide.dataset = "portal.tsv";
        wide.rows = std::make_shared<const Table>(delimited_rows_from_bytes(c.text));
        DataSourcePtr source = shared(std::move(wide));
        std::vector<FieldSuggestion> found = inspect_source(*source);
        ASSERT_FALSE(found.empty());
        const FieldSuggestion& s = found.front();
        ASSERT_EQ(s.wide.shape, WideShape::PeriodsInColumns) << s.reason;
        // Key parts that differ between rows form the category, joined by commas in the header and
        // in the labels alike: with sex and geo varying, the field is "sex,geo" and a label
        // "F,AT".
        EXPECT_EQ(s.category_field, c.category_field);
        DataSourcePtr long_source = source_for_suggestion(source, s);
        // The parts that are equal in every row leave the label and are kept here as name and
        // value, in the order of the header. In the first case that is unit, sex and age, which
        // leaves only geo for the category.
        EXPECT_EQ(long_source->fixed_parts, c.fixed);
        SnapshotData data = snapshots_of(*long_source, s);
        EXPECT_EQ(data.periods(), c.periods);
        EXPECT_EQ(values_of(data), c.values);
        // The metadata names what every row shares once.
        const Json meta =
            brivano_metadata(*long_source, s.time_field, s.category_field, s.value_field, false, "none", 1, 1);
        for (const auto& [name, value] : c.fixed) EXPECT_EQ(meta["fixed_parts"][name], value) << name;
    }
}
