/*
 * Checks the table view from the single cell to the saved file: cell texts, sort keys, row order,
 * the choice of rows and the CSV output. Tests that format cells share one format, which scales
 * the value column to GWh and leaves other columns unscaled. Sorting takes two steps: ranks are
 * worked out once for the shown rows, then an order of positions is rearranged by them, so a
 * change of direction needs no new ranks. The CSV tests write into temporary folders and compare
 * the bytes on disk.
 */
#include "workbench/table_view.h"

#include "core/error.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

using namespace brivano;
using namespace brivano::workbench;
using test::make_table;
using test::V;

namespace {

using Rows = std::vector<std::uint32_t>;

// The factor and the unit apply to the column "Wert" alone: 1234500 * 0.001 is shown there as
// "1.234,5 GWh", while other columns get just the dots and the decimal comma.
TableCellFormat dots_in_gwh() {
    Settings s;
    s.number_format = "Punkte";
    s.value_factor = "0.001";
    s.unit_label = "GWh";
    s.value_field = "Wert";
    return TableCellFormat::from(s);
}

// Binary mode keeps the byte order mark and each CR LF as written; text mode may turn CR LF into
// LF on some platforms and hide a wrong line end.
std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(TableCells, NumbersFollowTheFormatAndOnlyTheValueColumnIsConverted) {
    const TableCellFormat format = dots_in_gwh();
    const auto table = make_table(
        {"x"},
        {{V::i(1234500)}, {"1234500"}, {V::i(2020)}, {V::r(12.5)}, {nullptr}, {"Berlin"}, {" 42 "}, {"nan"}, {""}});
    // The return type is spelled out because a plain lambda would deduce a value and copy the
    // cell.
    auto cell = [&](std::size_t row) -> const core::Cell& { return table->cell(row, 0); };
    EXPECT_EQ(format_table_cell(format, cell(0), std::string_view("Wert")), "1.234,5 GWh");
    EXPECT_EQ(format_table_cell(format, cell(1), std::string_view("Wert")), "1.234,5 GWh");
    EXPECT_EQ(format_table_cell(format, cell(0)), "1.234,5 GWh") << "no column: as the value column";
    // A year in another column is still grouped like any number, but gets neither factor nor unit.
    EXPECT_EQ(format_table_cell(format, cell(2), std::string_view("Jahr")), "2.020");
    EXPECT_EQ(format_table_cell(format, cell(3), std::string_view("Jahr")), "12,5");
    EXPECT_EQ(format_table_cell(format, cell(4), std::string_view("Jahr")), "");
    EXPECT_EQ(format_table_cell(format, cell(5), std::string_view("Jahr")), "Berlin");
    EXPECT_EQ(format_table_cell(format, cell(6), std::string_view("Jahr")), "42");
    EXPECT_EQ(format_table_cell(format, cell(7), std::string_view("Jahr")), "nan");
    EXPECT_EQ(format_table_cell(format, cell(8), std::string_view("Jahr")), "");
    // The factor is not applied here either: 1234500 stays 1.234.500, so a caller passes the
    // number it wants to see.
    EXPECT_EQ(format_value_without_unit(format, 1234500.0), "1.234.500");
}

TEST(TableCells, OnlyATextThatIsANumberAsAWholeShowsAsOne) {
    struct Case {
        const char* text;
        bool number;
    };
    // Single spaces may group digits, as in "1 234 567", but the double space in "1  234" makes it
    // a text. An exponent needs digits on both sides, which rules out "e5" and "1e".
    for (const Case& c :
         {Case{"2020-01-05", false}, Case{"Q1 2020", false}, Case{"12 kg", false}, Case{"1-2", false},
          Case{"1  234", false}, Case{"e5", false}, Case{"1e", false}, Case{"-", false}, Case{"1.234,5", true},
          Case{"-12,5", true}, Case{"+3", true}, Case{"1 234 567", true}, Case{"1e-3", true}, Case{"  7  ", true}}) {
        EXPECT_EQ(table_cell_number(std::string_view(c.text)).has_value(), c.number) << c.text;
    }
    const TableCellFormat format = dots_in_gwh();
    const auto table = make_table({"Datum"}, {{"2020-01-05"}});
    EXPECT_EQ(format_table_cell(format, table->cell(0, 0), std::string_view("Datum")), "2020-01-05");
}

TEST(TableSortKeys, NumbersInTheirGroupingsBeforeCaseFoldedTexts) {
    struct Case {
        const char* text;
        int rank;
        double number;
        const char* folded;
    };
    // Sort keys are read from shown texts, so a unit after the number is dropped and a dot before
    // three digits is grouping: "2.020" is 2020, not 2.02. An empty text ranks with the texts, not
    // as zero.
    for (const Case& c : {Case{"1.234,5 GWh", 0, 1234.5, ""}, Case{"1 234 567", 0, 1234567, ""},
                          Case{"12,5", 0, 12.5, ""}, Case{" -3 ", 0, -3, ""}, Case{"2.020", 0, 2020, ""},
                          Case{"Straße", 1, 0, "strasse"}, Case{"  Berlin ", 1, 0, "berlin"}, Case{"", 1, 0, ""}}) {
        const TableSortKey key = table_sort_key(c.text);
        EXPECT_EQ(key.rank, c.rank) << c.text;
        // Only the field that belongs to the rank is compared; the other one in the case is
        // filler.
        if (c.rank == 0) {
            EXPECT_DOUBLE_EQ(key.number, c.number) << c.text;
        } else {
            EXPECT_EQ(key.folded, c.folded) << c.text;
        }
    }
    EXPECT_TRUE(table_sort_key("999999") < table_sort_key("a"));
    // Compared as texts, "10" would come before "9".
    EXPECT_TRUE(table_sort_key("9") < table_sort_key("10"));
}

TEST(TableSorting, StableAscendingThenDescendingFromTheCurrentOrder) {
    const TableCellFormat format = dots_in_gwh();
    // Column 0 holds the keys, column 1 tells the rows apart.
    const auto table = make_table(
        {"k", "id"},
        {{"b", "r0"}, {V::i(10), "r1"}, {"B", "r2"}, {V::i(9), "r3"}, {"a", "r4"}, {V::i(10), "r5"}, {nullptr, "r6"}});
    const Rows rows = {0, 1, 2, 3, 4, 5, 6};
    // "b" and "B" fold to the same key, as do the two tens, so these pairs show whether ties stay
    // stable.
    const std::vector<std::uint32_t> ranks = table_column_ranks(*table, rows, 0, format);
    Rows order(rows.size());
    // The order starts as table order, which is what ties fall back to in the first sort.
    std::iota(order.begin(), order.end(), 0u);
    sort_table_order(order, ranks, false);
    // Numbers first by value, equal ones in table order; then texts case-insensitively ("" first).
    EXPECT_EQ(order, (Rows{3, 1, 5, 6, 4, 0, 2}));
    // This sorts the ascending result again. Simply reversing it would give 2, 0 for the equal
    // texts and 5, 1 for the tens.
    sort_table_order(order, ranks, true);
    EXPECT_EQ(order, (Rows{0, 2, 4, 6, 1, 5, 3})) << "equal keys keep the order they had";

    // Ranks belong to positions in the shown rows, not to table rows.
    const Rows subset = {5, 3};
    // Position 0 is table row 5 with the value 10 and position 1 is row 3 with 9, hence the ranks
    // 1 and 0.
    const std::vector<std::uint32_t> sub_ranks = table_column_ranks(*table, subset, 0, format);
    EXPECT_EQ(sub_ranks, (std::vector<std::uint32_t>{1, 0}));
}

TEST(TableSorting, AStopRequestCancelsTheKeys) {
    const auto table = make_table({"k"}, {{"a"}, {"b"}});
    std::stop_source stop;
    // Stopping before the call makes the outcome independent of timing, even with two rows.
    stop.request_stop();
    const Rows rows = {0, 1};
    EXPECT_THROW(table_column_ranks(*table, rows, 0, dots_in_gwh(), stop.get_token()), core::Cancelled);
}

TEST(TableRows, AllRowsOrTheActiveOnesAndNoneWithoutASource) {
    auto source = std::make_shared<const core::DataSource>(test::make_source(make_table(
        {"Jahr", "Land", "Wert"}, {{"2020", "Berlin", "1"}, {"2020", "World", "5"}, {"2021", "Bremen", "2"}})));
    FilterState state;
    state.time_field = "Jahr";
    state.category_field = "Land";
    state.excluded_values = {"Bremen"};
    ColumnIndexCache cache;
    // Without the active-rows flag the filter state is ignored, so the excluded "Bremen" is still
    // listed.
    EXPECT_EQ(table_rows(source, false, state, cache).rows, (Rows{0, 1, 2}));
    EXPECT_EQ(table_rows(source, true, state, cache).rows, (Rows{0})) << "aggregate and excluded label dropped";
    // The cache already holds work for the other source here; a null source must still give no
    // rows.
    EXPECT_TRUE(table_rows(nullptr, true, state, cache).empty());
    EXPECT_EQ(table_header_line("Ganze Tabelle", 3),
              "Ganze Tabelle: 3 Zeilen. Klick auf einen Spaltenkopf sortiert die Tabelle.");
}

TEST(TableViewFiles, NamesAreSafeScopedAndNeverTakeAnExistingFile) {
    auto table = make_table({"x"}, {});
    const core::DataSource csv = test::make_source(table, "/daten/Umfrage 2024.csv", "Umfrage 2024.csv");
    // The name joins the file's stem, the dataset name, the scope and the time, with spaces turned
    // into underscores.
    EXPECT_EQ(table_view_file_name(csv, true, "20240131_141502"),
              "Umfrage_2024_Umfrage_2024.csv_auswahl_20240131_141502.csv");
    EXPECT_EQ(table_view_file_name(csv, false, "20240131_141502"),
              "Umfrage_2024_Umfrage_2024.csv_ganz_20240131_141502.csv");
    // A dataset name cannot lead out of the folder.
    const core::DataSource sqlite =
        test::make_source(table, "/daten/db.sqlite", "../../etc/x/..", core::SourceKind::SQLite);
    const std::string name = table_view_file_name(sqlite, false, "20240131_141502");
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    EXPECT_EQ(std::filesystem::path(name).filename().string(), name);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_NE(name.rfind("db_", 0), std::string::npos) << name;

    const std::string time = table_view_time();
    ASSERT_EQ(time.size(), 15u);
    EXPECT_EQ(time[8], '_');

    test::TempDir dir;
    EXPECT_EQ(unused_table_view_path(dir.path(), "t.csv"), dir.path() / "t.csv");
    // The temporary stream closes at the end of the statement, so the file exists before the next
    // check. With "t.csv" and "t_2.csv" taken, the count goes on to 3.
    std::ofstream(dir.path() / "t.csv") << "x";
    std::ofstream(dir.path() / "t_2.csv") << "x";
    EXPECT_EQ(unused_table_view_path(dir.path(), "t.csv"), dir.path() / "t_3.csv");
}

TEST(TableViewFiles, WrittenAsTheTableShowsItWithBomQuotesAndCrLf) {
    test::TempDir dir;
    const auto table = make_table({"Jahr", "Land", "Wert"}, {{V::i(2020), "Berlin, Mitte", V::i(1234500)},
                                                             {"2020-01-05", "Sagt \"Hallo\"", nullptr},
                                                             {V::i(2021), "Bremen", "7"}});
    const Rows rows = {0, 1, 2};
    const std::filesystem::path target = dir.path() / "out.csv";
    write_table_csv(target, *table, rows, dots_in_gwh());
    // The decimal comma forces quotes around the value, and a null cell becomes an empty field. 7
    // * 0.001 = 0.007 is rounded to "0,01".
    EXPECT_EQ(read_all(target),
              "\xEF\xBB\xBFJahr,Land,Wert\r\n"
              "2.020,\"Berlin, Mitte\",\"1.234,5 GWh\"\r\n"
              "2020-01-05,\"Sagt \"\"Hallo\"\"\",\r\n"
              "2.021,Bremen,\"0,01 GWh\"\r\n");
    // In a chosen order, only the listed rows.
    const Rows order = {2, 0};
    // The target exists from the first write and is replaced as a whole.
    write_table_csv(target, *table, rows, dots_in_gwh(), order);
    const std::string text = read_all(target);
    EXPECT_NE(text.find("Wert\r\n2.021,Bremen"), std::string::npos);
    EXPECT_EQ(text.find("2020-01-05"), std::string::npos);
    // Only the finished file is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(TableViewFiles, AFailedWriteThrowsTheReasonAndLeavesNothing) {
    test::TempDir dir;
    const auto table = make_table({"x"}, {{"1"}});
    const Rows rows = {0};
    try {
        write_table_csv(dir.path() / "fehlt" / "out.csv", *table, rows, dots_in_gwh());
        FAIL() << "no failure";
    } catch (const core::Error& failure) {
        EXPECT_NE(std::string(failure.what()).find("out.csv"), std::string::npos) << failure.what();
        // The message must name the file the user asked for, not a temporary one.
        EXPECT_EQ(std::string(failure.what()).find(".tmp"), std::string::npos) << failure.what();
    }
    // The missing parent folder is not created by the failed attempt.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "fehlt"));
}
