/*
 * Checks the reading of SQLite files: listing tables and views, loading one of them into a Table,
 * and choosing the best one by score. A typical test writes a small database into a temporary
 * directory with SQL text, builds a ReadRequest through one helper, and compares the rows, the
 * progress reports or the Error that come back. The choice tests pass in scorers that can also
 * record which datasets are sampled and how many rows arrive. Endless views, tight limits and stop
 * requests then show how a load or a choice ends when the data does not. Expected messages are the
 * German texts, compared literally.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "core/error.h"
#include "core/readers/reader_test_util.h"
#include "core/readers/sqlite_reader.h"
#include "support/temp_dir.h"

using namespace brivano::core;
using brivano::test::Cells;
using brivano::test::ProgressLog;
using brivano::test::READER_DATA;
using brivano::test::Report;
using brivano::test::table_rows;

namespace {

std::string fixture(const char* name) { return (READER_DATA / name).string(); }

// Fills ReadRequest by position, so the order here has to follow the order of its members. The
// second member stays unset: the dataset is passed to the loader as an argument of its own. A
// limit of nullopt means no row limit, which is not the same as 0.
ReadRequest request(const std::filesystem::path& path, std::optional<int64_t> limit = std::nullopt,
                    ProgressCallback progress = {}, std::stop_token stop = {}) {
    return ReadRequest{path.string(), std::nullopt, limit, std::move(progress), std::move(stop)};
}

// The message of the Error that `run` throws, with its kind.
template <class Run>
std::pair<std::string, ErrorKind> error_of(Run run) {
    // Only Error is caught. Another type of exception leaves through the caller, and gtest then
    // fails the test with it.
    try {
        run();
    } catch (const Error& e) {
        return {e.what(), e.kind()};
    }
    // Reached only when `run` returned normally. ADD_FAILURE records the failure without leaving
    // the function, which a helper with a return value needs, since gtest's fatal assertions work
    // only in functions returning void.
    ADD_FAILURE() << "no error";
    return {};
}

TEST(SqliteReader, ListsTablesAndViewsInBinaryOrder) {
    EXPECT_EQ(list_sqlite_datasets(fixture("polls.sqlite")),
              (std::vector<std::string>{"a_raw", "leer", "poll_values", "v_poll_values"}));
    brivano::test::TempDir dir;
    auto path = dir / "namen.db";
    // The engine's LIKE: letter case ignored and "_" any one character, so "SQLITEx1" and "sqlitea"
    // are left out as well.
    brivano::test::write_database(path,
                                  "create table b(x); create table \"Zahl\"(x); create table SQLITEx1(x);"
                                  " create table sqlitea(x); create table sqlit(x); create index i on b(x);"
                                  " create view \"a b\" as select 1;");
    // Byte order puts capital letters before small ones ("Z" is 0x5A, "a" is 0x61). The index `i`
    // is not listed. "sqlit" stays, because it is shorter than the seven characters that the
    // excluded names have at least.
    EXPECT_EQ(list_sqlite_datasets(path.string()), (std::vector<std::string>{"Zahl", "a b", "b", "sqlit"}));
}

TEST(SqliteReader, ValuesKeepTheirStorageClass) {
    Table t = _load_sqlite_rows(request(fixture("types.sqlite")), "Werte \"2024\"");
    EXPECT_EQ(t.fields(), (std::vector<std::string>{"i", "r", "t", "b", "n"}));
    // ASSERT ends the test on a wrong count, because the lines below index both rows.
    ASSERT_EQ(t.row_count(), 2u);
    EXPECT_EQ(t.row(0)[0].type, CellType::Integer);
    EXPECT_EQ(t.row(0)[0].integer, 42);
    EXPECT_EQ(t.row(0)[1].type, CellType::Real);
    EXPECT_DOUBLE_EQ(t.row(0)[1].real, 2.5);
    EXPECT_EQ(t.row(0)[2].type, CellType::Text);
    EXPECT_EQ(t.row(0)[2].text(), "Grüne");
    EXPECT_EQ(t.row(0)[3].type, CellType::Blob);
    // The length is given because the blob starts with a zero byte, where a view made from the
    // bare literal would already end.
    EXPECT_EQ(t.row(0)[3].text(), std::string_view("\x00\xff\x10", 3));
    EXPECT_TRUE(t.row(0)[4].is_null());
    EXPECT_EQ(t.row(1)[0].integer, -7);
    EXPECT_DOUBLE_EQ(t.row(1)[1].real, 1e300);
    // An empty string must stay a text value and an empty blob a blob of size 0; neither may turn
    // into null.
    EXPECT_TRUE(t.row(1)[2].is_text());
    EXPECT_EQ(t.row(1)[2].text(), "");
    EXPECT_EQ(t.row(1)[3].type, CellType::Blob);
    EXPECT_EQ(t.row(1)[3].size, 0u);
}

TEST(SqliteReader, IllFormedTextBecomesReplacementCharacters) {
    brivano::test::TempDir dir;
    auto path = dir / "latin1.sqlite";
    // The cast stores the Latin-1 bytes of "München" as text without checking them. 0xFC cannot
    // start a UTF-8 sequence, so this one byte becomes U+FFFD, written EF BF BD, while the six
    // ASCII letters around it stay.
    brivano::test::write_database(path,
                                  "create table t(stadt text, roh blob);"
                                  " insert into t values (cast(x'4dfc6e6368656e' as text), x'4dfc');");
    Table t = _load_sqlite_rows(request(path), "t");
    EXPECT_EQ(t.row(0)[0].text(), "M\xEF\xBF\xBDnchen");
    EXPECT_EQ(t.row(0)[1].text(), "M\xFC");  // binary values stay as they are
}

TEST(SqliteReader, EqualColumnNamesOfAViewAreMadeUniqueByTheEngine) {
    // The engine names the later of two equal view columns "a:1", so no value is lost.
    Table t = _load_sqlite_rows(request(fixture("types.sqlite")), "doppelt");
    EXPECT_EQ(t.fields(), (std::vector<std::string>{"a", "b", "a:1"}));
    EXPECT_EQ(table_rows(t), (std::vector<Cells>{{"1", "2", "3"}}));
}

TEST(SqliteReader, QuotedNamesCannotChangeTheQuery) {
    // Quoting wraps the name in double quotes and doubles each quote inside it. SQL reads a
    // doubled quote as one quote character, so the name does not end there.
    EXPECT_EQ(quote_sql_identifier("Werte \"2024\""), "\"Werte \"\"2024\"\"\"");
    brivano::test::TempDir dir;
    auto path = dir / "x.sqlite";
    brivano::test::write_database(path, "create table t(x); insert into t values (1);");
    // A name that would end the identifier and add a statement is only a missing table.
    EXPECT_THROW(_load_sqlite_rows(request(path), "t\"; drop table t; --"), Error);
    // Loading the table afterwards shows that the statement inside the name was not executed.
    EXPECT_EQ(_load_sqlite_rows(request(path), "t").row_count(), 1u);
}

TEST(SqliteReader, ChunkReportsAndLimit) {
    brivano::test::TempDir dir;
    auto path = dir / "gross.sqlite";
    // 12345 is no multiple of the chunk size 5000, so the load ends with a partial chunk.
    brivano::test::write_database(path,
                                  "create table z(n integer);"
                                  " with recursive c(n) as (select 1 union all select n + 1 from c where n < 12345)"
                                  " insert into z select n from c;");
    ProgressLog log;
    Table all = _load_sqlite_rows(request(path, std::nullopt, log.callback()), "z");
    EXPECT_EQ(all.row_count(), 12345u);
    EXPECT_EQ(all.row(12344)[0].integer, 12345);
    // A report follows every 5000 rows, and one more follows the partial chunk at the end. The
    // third number is the total from the count and stays the same throughout the load.
    EXPECT_EQ(log.reports, (std::vector<Report>{{"Lade Zeilen aus z", 5000, 12345},
                                                {"Lade Zeilen aus z", 10000, 12345},
                                                {"Lade Zeilen aus z", 12345, 12345}}));

    ProgressLog limited;
    // With a limit the total is the smaller of row count and limit, here 10000. The second chunk
    // ends exactly there, so no further report with the same numbers follows.
    EXPECT_EQ(_load_sqlite_rows(request(path, 10000, limited.callback()), "z").row_count(), 10000u);
    EXPECT_EQ(limited.reports,
              (std::vector<Report>{{"Lade Zeilen aus z", 5000, 10000}, {"Lade Zeilen aus z", 10000, 10000}}));
    // A limit of 0 is a real limit and gives an empty table, not an unlimited load.
    EXPECT_EQ(_load_sqlite_rows(request(path, 0), "z").row_count(), 0u);
}

TEST(SqliteReader, ALoadIsBoundedInTimeAndInRowsWhenItsCountIsGivenUp) {
    brivano::test::TempDir dir;
    auto path = dir / "endlos.sqlite";
    brivano::test::write_database(
        path,
        "create view zeilen as with recursive r(jahr, name, wert) as (select 2000, 'A', 1 union all"
        " select jahr + 1, 'B', wert + 1 from r) select * from r;"
        // Runs for ever without a single row.
        "create view still as with recursive r(n) as (select 1 union all select n + 1 from r)"
        " select n from r where n < 0;"
        "create table klein(n); insert into klein values (1), (2), (3);");
    // The row bound of 2000 takes effect only once the count has been given up after 200 ms.
    // "zeilen" delivers rows, so after a failed count it ends at that bound; "still" delivers
    // none, so only the load time of 1500 ms can end it.
    SqliteLimits limits;
    limits.count_time = std::chrono::milliseconds(200);
    limits.load_time = std::chrono::milliseconds(1500);
    limits.load_rows = 2000;
    struct Case {
        const char* dataset;
        // A callback makes the loader count the rows first. Without one there is no count to give
        // up, so the row bound does not apply.
        bool with_progress;
        std::string message;  // empty: the load succeeds
    };
    const std::vector<Case> cases = {
        // The count is given up, the rows stop at the bound.
        {"zeilen", true,
         "Die SQLite-Tabelle bzw. der View \"zeilen\" hat mehr als 2.000 Zeilen; mehr liest das Programm nicht."},
        {"still", true,
         "Die SQLite-Tabelle bzw. der View \"still\" lässt sich nicht lesen (die Abfrage dauerte länger als 1500 ms)."},
        // Without a count nothing says the rows may be endless: the time ends it.
        {"zeilen", false,
         "Die SQLite-Tabelle bzw. der View \"zeilen\" lässt sich nicht lesen (die Abfrage dauerte länger als 1500 "
         "ms)."},
        {"still", false,
         "Die SQLite-Tabelle bzw. der View \"still\" lässt sich nicht lesen (die Abfrage dauerte länger als 1500 ms)."},
        // A counted table is not cut at the row bound.
        {"klein", true, ""},
    };
    for (const Case& c : cases) {
        ProgressLog log;
        const ReadRequest read = c.with_progress ? request(path, std::nullopt, log.callback()) : request(path);
        try {
            // Copied per case, since only "klein" lowers the row bound. Its 3 rows exceed a bound
            // of 2, yet its count finishes, so all 3 are loaded.
            SqliteLimits small = limits;
            if (std::string(c.dataset) == "klein") small.load_rows = 2;
            const Table table = _load_sqlite_rows(read, c.dataset, small);
            // Getting here means nothing was thrown, which is right only for an empty message; a
            // case that expects an error fails here.
            EXPECT_TRUE(c.message.empty()) << c.dataset << ": no error";
            EXPECT_EQ(table.row_count(), 3u);
        } catch (const Error& e) {
            EXPECT_EQ(e.what(), c.message) << c.dataset;
            // Running out of time is reported with the same kind as having too many rows.
            EXPECT_EQ(e.kind(), ErrorKind::TooLarge) << c.dataset;
        }
    }
}

TEST(SqliteReader, NotADatabaseOrMissingFileFails) {
    brivano::test::TempDir dir;
    // 5000 bytes are more than SQLite's 100-byte file header, so the file is refused for its
    // content and not for being too short.
    brivano::test::write_file(dir / "text.sqlite", std::string(5000, 'x'));
    try {
        list_sqlite_datasets((dir / "text.sqlite").string());
        FAIL();
    } catch (const Error& e) {
        // Only the two fixed parts of the message are checked; the text between them is left open.
        EXPECT_NE(std::string(e.what()).find("Die SQLite-Datei lässt sich nicht lesen: "), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("(keine SQLite-Datenbank)"), std::string::npos) << e.what();
    }
    EXPECT_THROW(list_sqlite_datasets((dir / "fehlt.sqlite").string()), Error);
    // Opening read-only never creates the file.
    EXPECT_FALSE(std::filesystem::exists(dir / "fehlt.sqlite"));
}

// ---------------------------------------------------------------- dataset choice

struct ChoiceCase {
    // Also becomes the suffix of the test's name, so it may hold only letters, digits and
    // underscores and must differ from the other cases.
    const char* name;
    std::string schema;                    // SQL run on a fresh database
    // The order matters: an earlier name wins a tie, and the progress position counts along this
    // list.
    std::vector<std::string> names;        // the list handed to the choice
    std::map<std::string, double> scores;  // detection score per dataset (0 when absent)
    std::string chosen;
};
// gtest finds this overload by argument-dependent lookup and then prints the case's name in
// failures instead of the bytes of the struct.
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class DatasetChoice : public testing::TestWithParam<ChoiceCase> {};

// Runs one case: the scorer hands out the detection scores of the case, the reader adds its own
// adjustments for dataset and field names, and the highest sum wins. The expected winners
// therefore pin the adjustments, not the scorer.
TEST_P(DatasetChoice, ScoresWithNameAndFieldAdjustments) {
    const ChoiceCase& c = GetParam();
    brivano::test::TempDir dir;
    auto path = dir / "wahl.sqlite";
    brivano::test::write_database(path, c.schema);
    std::vector<std::string> scored;
    DatasetScorer scorer = [&](const DataSource& sample) {
        scored.push_back(sample.dataset);
        EXPECT_EQ(sample.kind, SourceKind::SQLite);
        EXPECT_LE(sample.row_count(), 500u);
        // A dataset without an entry gets 0, so its result rests on the adjustments alone.
        auto it = c.scores.find(sample.dataset);
        return it == c.scores.end() ? 0.0 : it->second;
    };
    ProgressLog log;
    EXPECT_EQ(_best_sqlite_dataset(request(path, std::nullopt, log.callback()), c.names, scorer), c.chosen);
    // There is one report per name, also for an empty dataset. ASSERT guards the loop, which
    // indexes the reports. The position counts from 0, so the first of two datasets reports 0 of
    // 2.
    ASSERT_EQ(log.reports.size(), c.names.size());
    for (size_t i = 0; i < c.names.size(); ++i)
        EXPECT_EQ(log.reports[i], (Report{"Prüfe Tabelle/View " + c.names[i], static_cast<int64_t>(i),
                                          static_cast<int64_t>(c.names.size())}));
}

// Gives each table one row, because a dataset without rows would not be scored. That row has three
// values, so `columns` must list three columns, and a name must not contain a double quote, as it
// is put between quotes unchanged.
std::string tables(std::initializer_list<const char*> names, const char* columns = "(datum, partei, wert)") {
    std::string sql;
    for (const char* n : names)
        sql += std::string("create table \"") + n + "\" " + columns + "; insert into \"" + n + "\" values (1, 2, 3);";
    return sql;
}

// The adjusted sums decide. "a_raw" gets 5 - 3 = 2 while "v_poll_values" rises above 5. "rawdata"
// falls to 2 - 3 = -1, and "Cells" must lose more than 2.9 of its 2.5 points to end below -0.4. A
// coalition name or field costs more than 7.9 and a sum one more than 2.9, since "u" wins there
// with 0. "Party" and "PERCENT" lift 0 above 9.5, so letter case does not matter in field names. A
// sum of exactly -1 is not enough to be chosen.
INSTANTIATE_TEST_SUITE_P(
    Cases, DatasetChoice,
    testing::Values(
        // Equal detection scores: +1 for "v_", +4 for "poll" and "values", -3 for "raw".
        ChoiceCase{"v_poll_values_over_a_raw",
                   tables({"a_raw", "v_poll_values"}),
                   {"a_raw", "v_poll_values"},
                   {{"a_raw", 5.0}, {"v_poll_values", 5.0}},
                   "v_poll_values"},
        ChoiceCase{"detection_score_decides", tables({"a", "b", "c"}), {"a", "b", "c"}, {{"b", 7.5}, {"c", 7.0}}, "b"},
        ChoiceCase{"tie_keeps_the_earlier", tables({"x", "y"}), {"x", "y"}, {{"x", 3.0}, {"y", 3.0}}, "x"},
        // "V_" is not "v_": the name test is case-sensitive; "POLL VALUES" counts in lower case.
        ChoiceCase{"prefix_case_sensitive", tables({"V_a", "POLL VALUES"}), {"V_a", "POLL VALUES"}, {}, "POLL VALUES"},
        ChoiceCase{"party_and_percent_fields",
                   tables({"a"}) + "create table b (Party, PERCENT); insert into b values (1, 2);",
                   {"a", "b"},
                   {{"a", 9.5}},
                   "b"},
        ChoiceCase{"coalition_name_or_field",
                   tables({"coalitions"}) + "create table t (coalition, x); insert into t values (1, 2);"
                                            "create table u (x); insert into u values (1);",
                   {"coalitions", "t", "u"},
                   {{"coalitions", 7.9}, {"t", 7.9}},
                   "u"},
        ChoiceCase{"sum_name_or_field",
                   tables({"summe"}) + "create table t (wert_SUM); insert into t values (1);"
                                       "create table u (x); insert into u values (1);",
                   {"summe", "t", "u"},
                   {{"summe", 2.9}, {"t", 2.9}},
                   "u"},
        ChoiceCase{"raw_or_cell_in_name",
                   tables({"rawdata", "Cells", "z"}),
                   {"rawdata", "Cells", "z"},
                   {{"rawdata", 2.0}, {"Cells", 2.5}, {"z", -0.4}},
                   "z"},
        // Everything at or below -1: the first name.
        ChoiceCase{"all_at_or_below_minus_one",
                   tables({"raw_a", "coalition_b", "c"}),
                   {"raw_a", "coalition_b", "c"},
                   {{"raw_a", 1.0}, {"c", -1.0}},
                   "raw_a"},
        // A view without rows is not scored (0) and its field names do not count.
        ChoiceCase{"empty_dataset_scores_zero",
                   "create table leer (party, percent);" + tables({"b"}),
                   {"leer", "b"},
                   {{"leer", 100.0}, {"b", 0.5}},
                   "b"}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

// A plain TEST runs once under the suite name DatasetChoice; the parameterized cases are
// registered apart from it, as Cases/DatasetChoice.
TEST(DatasetChoice, ScorerSeesAtMostFiveHundredRowsAndOnlyFilledDatasets) {
    brivano::test::TempDir dir;
    auto path = dir / "gross.sqlite";
    brivano::test::write_database(path,
                                  "create table leer(x); create table z(n);"
                                  " with recursive c(n) as (select 1 union all select n + 1 from c where n < 900)"
                                  " insert into z select n from c;");
    // Records each call of the scorer: "leer" does not appear because it has no rows, and the 900
    // rows of "z" are cut to 500.
    std::vector<std::pair<std::string, size_t>> seen;
    _best_sqlite_dataset(request(path), {"leer", "z"}, [&](const DataSource& s) {
        seen.emplace_back(s.dataset, s.row_count());
        return 0.0;
    });
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, size_t>>{{"z", 500}}));
}

// ---------------------------------------------------------------- limits: failing, endless, huge

// Rows without end: a view over it runs until something stops it.
constexpr const char* ENDLESS = "with recursive r(x) as (select 1 union all select x + 1 from r)";

// Drops the numbers and keeps the actions in order, for checks where only the sequence of steps
// counts.
std::vector<std::string> actions_of(const ProgressLog& log) {
    std::vector<std::string> actions;
    for (const Report& r : log.reports) actions.push_back(r.action);
    return actions;
}

TEST(DatasetChoice, FailingDatasetsAreSkippedAndTheRestIsChosenFrom) {
    brivano::test::TempDir dir;
    auto path = dir / "kaputt.sqlite";
    // "a_weg" names a table that is gone; "b_ueberlauf" fails only while its rows are fetched;
    // "c_endlos" never finishes its one aggregate row; "d_blob" makes gigabyte values.
    brivano::test::write_database(
        path,
        "create table weg(x); create view a_weg as select * from weg; drop table weg;"
        " create view b_ueberlauf as select 1 as n union all select abs(-9223372036854775807 - 1);"
        " create view c_endlos as " +
            std::string(ENDLESS) +
            " select count(*) as n from r;"
            " create view d_blob as " +
            ENDLESS +
            " select x, zeroblob(1000000000) as b from r;"
            " create table e_gut(datum, partei, wert); insert into e_gut values (2020, 'A', 1);"
            " create table f_auch(x); insert into f_auch values (1);");
    // The prefixes a_ to f_ fix the order of the list, so the four failing views come before the
    // two good tables. "weg" was dropped and is not listed.
    std::vector<std::string> names = list_sqlite_datasets(path.string());
    ASSERT_EQ(names.size(), 6u);
    std::vector<std::string> scored;
    ProgressLog log;
    // The limits are 200 ms per dataset and 64 << 20 = 67,108,864 bytes. One blob of 1,000,000,000
    // bytes is far above that budget, while "c_endlos" needs the time limit, since it never
    // delivers a row.
    SqliteLimits limits{std::chrono::milliseconds(200), size_t{64} << 20};
    std::string chosen = _best_sqlite_dataset(
        request(path, std::nullopt, log.callback()), names,
        [&](const DataSource& s) {
            scored.push_back(s.dataset);
            return s.dataset == "e_gut" ? 5.0 : 1.0;
        },
        limits);
    EXPECT_EQ(chosen, "e_gut");
    // The scorer sees only datasets whose sample could be read to its end. The first row of
    // "b_ueberlauf" is fetched before the error, yet it is not scored on its own.
    EXPECT_EQ(scored, (std::vector<std::string>{"e_gut", "f_auch"}));
    EXPECT_EQ(actions_of(log),
              (std::vector<std::string>{"Prüfe Tabelle/View a_weg", "SQLite-Tabelle übersprungen: a_weg",
                                        "Prüfe Tabelle/View b_ueberlauf", "SQLite-Tabelle übersprungen: b_ueberlauf",
                                        "Prüfe Tabelle/View c_endlos", "SQLite-Tabelle übersprungen: c_endlos",
                                        "Prüfe Tabelle/View d_blob", "SQLite-Tabelle übersprungen: d_blob",
                                        "Prüfe Tabelle/View e_gut", "Prüfe Tabelle/View f_auch"}));
    // The skip report repeats the position of its dataset, 0 of 6, and does not advance.
    EXPECT_EQ(log.reports[1], (Report{"SQLite-Tabelle übersprungen: a_weg", 0, 6}));

    // The first readable dataset stands in when nothing scores above -1, not a skipped one.
    EXPECT_EQ(_best_sqlite_dataset(
                  request(path), names, [](const DataSource&) { return -50.0; }, limits),
              "e_gut");

    // Asked for by name, a failing dataset is an error of its own, in German.
    auto [message, kind] = error_of([&] { _load_sqlite_rows(request(path), "a_weg", limits); });
    EXPECT_EQ(message,
              "Die SQLite-Tabelle bzw. der View \"a_weg\" lässt sich nicht lesen (die Abfrage ist ungültig "
              "(fehlende Tabelle oder Spalte, fehlerhafte Definition)).");
    EXPECT_EQ(kind, ErrorKind::Input);
    // abs() of the smallest 64-bit integer has no 64-bit result, so SQLite raises an error in the
    // second row. The load then throws instead of returning the first row alone.
    EXPECT_EQ(error_of([&] { _load_sqlite_rows(request(path), "b_ueberlauf", limits); }).second, ErrorKind::Input);
}

TEST(DatasetChoice, AllDatasetsFailingIsAnError) {
    brivano::test::TempDir dir;
    auto path = dir / "alle.sqlite";
    // View "a" is created while its table exists and breaks when the table is dropped. "b" sums
    // endless rows and breaks at its deadline, so nothing is left to choose from.
    brivano::test::write_database(path,
                                  "create table weg(x); create view a as select * from weg;"
                                  " create view b as " +
                                      std::string(ENDLESS) +
                                      " select sum(x) from r;"
                                      " drop table weg;");
    auto [message, kind] = error_of([&] {
        _best_sqlite_dataset(request(path), {"a", "b"}, default_dataset_score,
                             {std::chrono::milliseconds(100), std::nullopt});
    });
    // rfind with start position 0 can match only at the beginning, so this is a starts-with test.
    // The message opens with a general sentence and goes on with the error of the first dataset,
    // "a".
    EXPECT_EQ(message.rfind("Keine Tabelle und kein View der SQLite-Datei lässt sich lesen. Die SQLite-Tabelle bzw. "
                            "der View \"a\" lässt sich nicht lesen",
                            0),
              0u)
        << message;
    // The kind is Input although "b" was ended by the time limit.
    EXPECT_EQ(kind, ErrorKind::Input);
}

TEST(DatasetChoice, AnEndlessViewStopsAtItsDeadline) {
    brivano::test::TempDir dir;
    auto path = dir / "endlos.sqlite";
    // max(x) needs every row before it can deliver its single one, so no row ever arrives. The
    // deadline must therefore work while a query step is running, not only between two rows.
    brivano::test::write_database(path, "create view endlos as " + std::string(ENDLESS) +
                                            " select max(x) as n from r; create table t(x); insert into t values (1);");
    // The steady clock does not jump when the system time is set, so it suits measuring a span.
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(_best_sqlite_dataset(request(path), {"endlos", "t"}, default_dataset_score,
                                   {std::chrono::milliseconds(150), std::nullopt}),
              "t");
    // Without the deadline this never returns; the bound is loose on purpose.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

TEST(SqliteReader, AStopRequestEndsAnEndlessQuery) {
    brivano::test::TempDir dir;
    auto path = dir / "endlos.sqlite";
    brivano::test::write_database(path, "create view endlos as " + std::string(ENDLESS) + " select x from r;");
    // Declared before the thread that refers to it, so it is destroyed only after the jthread has
    // joined.
    std::stop_source stop;
    // The delay of 100 ms gives the query time to start, so that the stop normally meets it while
    // it is running.
    std::jthread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop.request_stop();
    });
    // With a progress callback the count of an endless view comes first and never ends by itself.
    ProgressLog log;
    EXPECT_THROW(_load_sqlite_rows(request(path, std::nullopt, log.callback(), stop.get_token()), "endlos"), Cancelled);
    // The count never finished and no chunk of rows was loaded, so there was nothing to report.
    EXPECT_TRUE(log.reports.empty());
    stopper.join();

    // Stopped during the choice, even under a long deadline: cancelled, not skipped.
    std::stop_source later;
    std::jthread stopper2([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        later.request_stop();
    });
    brivano::test::write_database(dir / "zwei.sqlite", "create view endlos as " + std::string(ENDLESS) +
                                                           " select count(*) from r; create table t(x);");
    ProgressLog choice;
    // A deadline of one hour cannot be what ends the query, so the exception must come from the
    // stop request.
    EXPECT_THROW(_best_sqlite_dataset(request(dir / "zwei.sqlite", std::nullopt, choice.callback(), later.get_token()),
                                      {"endlos", "t"}, default_dataset_score, {std::chrono::hours(1), std::nullopt}),
                 Cancelled);
    // There is no skip report and no check of "t": a cancelled choice ends at once and does not
    // treat the view as a failing dataset.
    EXPECT_EQ(actions_of(choice), std::vector<std::string>{"Prüfe Tabelle/View endlos"});
}

TEST(SqliteReader, HugeValuesStopAtTheMemoryBudget) {
    brivano::test::TempDir dir;
    auto path = dir / "riesig.sqlite";
    // A few hundred bytes of schema that ask for a gigabyte per row, without end.
    brivano::test::write_database(
        path, "create view nullen as " + std::string(ENDLESS) +
                  " select x, zeroblob(1000000000) as b from r;"
                  " create view texte as " +
                  ENDLESS +
                  " select printf('%.*c', 1000000, 'x') as t from r;"
                  " create table bilder(b); insert into bilder values (zeroblob(10000)), (x'00ff');");
    // 32 << 20 is 33,554,432 bytes, which the message writes as 32 MB.
    SqliteLimits small{SQLITE_DATASET_TIME, size_t{32} << 20};
    auto [message, kind] = error_of([&] { _load_sqlite_rows(request(path), "nullen", small); });
    EXPECT_EQ(message,
              "Die Datei ist zu groß für den verfügbaren Arbeitsspeicher (nullen): Sie würde mehr als 32 MB "
              "belegen.");
    EXPECT_EQ(kind, ErrorKind::TooLarge);
    // Long texts are kept whole, so they are charged whole: 32 rows of 1 MB do not fit.
    EXPECT_EQ(error_of([&] { _load_sqlite_rows(request(path), "texte", small); }).second, ErrorKind::TooLarge);
    // Twenty rows hold 20 * 1,000,000 = 20,000,000 bytes of text, below the budget of 33,554,432,
    // so the row limit ends the endless view before the budget does.
    EXPECT_EQ(_load_sqlite_rows(request(path, 20), "texte", small).row(19)[0].size, 1000000u);

    // A binary value keeps only its first bytes.
    Table bilder = _load_sqlite_rows(request(path), "bilder", small);
    ASSERT_EQ(bilder.row_count(), 2u);
    EXPECT_EQ(bilder.row(0)[0].type, CellType::Blob);
    // The stored value has 10000 bytes and is cut to SQLITE_BINARY_PREFIX; the value of two bytes
    // in the next row stays whole.
    EXPECT_EQ(bilder.row(0)[0].text(), std::string(SQLITE_BINARY_PREFIX, '\0'));
    EXPECT_EQ(bilder.row(1)[0].text(), std::string_view("\x00\xff", 2));
}

TEST(DatasetChoice, ThousandsOfViewsOverOneConnection) {
    brivano::test::TempDir dir;
    auto path = dir / "viele.sqlite";
    // One transaction encloses all statements. Otherwise SQLite would commit each of the 3000
    // views by itself, which is much slower.
    std::string sql =
        "begin; create table basis(jahr, partei, wert); insert into basis values (2020, 'A', 1), (2021, 'B', 2);";
    for (int i = 0; i < 3000; ++i) {
        char name[16];
        // Leading zeros make byte order equal number order, and "basis" sorts before "v", so the
        // list runs from basis over v0000 to v2999. A name takes 6 bytes with its final zero.
        std::snprintf(name, sizeof name, "v%04d", i);
        sql += std::string(" create view ") + name + " as select jahr, partei, wert + " + std::to_string(i) +
               " as wert from basis;";
    }
    brivano::test::write_database(path, sql + " commit;");
    std::vector<std::string> names = list_sqlite_datasets(path.string());
    ASSERT_EQ(names.size(), 3001u);
    std::vector<std::string> seen;
    ProgressLog log;
    // The scorer finds each view's own rows: the offset in its name is in its values.
    std::string chosen =
        _best_sqlite_dataset(request(path, std::nullopt, log.callback()), names, [&](const DataSource& s) {
            seen.push_back(s.dataset);
            EXPECT_EQ(s.row_count(), 2u);
            // Row 0, column 2 is `wert` of the year 2020, stored as 1. For "v1234" the digits
            // after the "v" give the offset 1234, so the cell must hold 1235; rows of another view
            // would show another offset. stoll reads decimal, so "v0010" gives 10.
            const Cell& wert = s.rows->cell(0, 2);
            int64_t offset = s.dataset == "basis" ? 0 : std::stoll(s.dataset.substr(1));
            EXPECT_EQ(wert.integer, 1 + offset) << s.dataset;
            return s.dataset == "v1234" ? 2.0 : 1.0;
        });
    EXPECT_EQ(chosen, "v1234");
    // Each dataset is sampled exactly once, in the order of the list.
    EXPECT_EQ(seen, names);
    EXPECT_EQ(log.reports.size(), 3001u);
    // Positions count from 0, so the last of 3001 datasets reports 3000. As there are 3001 reports
    // in all, no skip was reported.
    EXPECT_EQ(log.reports.back(), (Report{"Prüfe Tabelle/View v2999", 3000, 3001}));
}

}  // namespace
