#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/readers/sqlite_reader.h"
#include "core/readers/reader_test_util.h"
#include "support/temp_dir.h"

using namespace brivano::core;
using brivano::test::Cells;
using brivano::test::ProgressLog;
using brivano::test::READER_DATA;
using brivano::test::Report;
using brivano::test::table_rows;

namespace {

std::string fixture(const char* name) { return (READER_DATA / name).string(); }

TEST(SqliteReader, ListsTablesAndViewsInBinaryOrder) {
    EXPECT_EQ(list_sqlite_datasets(fixture("polls.sqlite")),
              (std::vector<std::string>{"a_raw", "leer", "poll_values", "v_poll_values"}));
    brivano::test::TempDir dir;
    auto path = dir / "namen.db";
    // The engine's LIKE: letter case ignored and "_" any one character, so "SQLITEx1" and "sqlitea"
    // are left out as well.
    brivano::test::write_database(path, "create table b(x); create table \"Zahl\"(x); create table SQLITEx1(x);"
                                        " create table sqlitea(x); create table sqlit(x); create index i on b(x);"
                                        " create view \"a b\" as select 1;");
    EXPECT_EQ(list_sqlite_datasets(path.string()), (std::vector<std::string>{"Zahl", "a b", "b", "sqlit"}));
}

TEST(SqliteReader, ValuesKeepTheirStorageClass) {
    Table t = _load_sqlite_rows(fixture("types.sqlite"), "Werte \"2024\"");
    EXPECT_EQ(t.fields(), (std::vector<std::string>{"i", "r", "t", "b", "n"}));
    ASSERT_EQ(t.row_count(), 2u);
    EXPECT_EQ(t.row(0)[0].type, CellType::Integer);
    EXPECT_EQ(t.row(0)[0].integer, 42);
    EXPECT_EQ(t.row(0)[1].type, CellType::Real);
    EXPECT_DOUBLE_EQ(t.row(0)[1].real, 2.5);
    EXPECT_EQ(t.row(0)[2].type, CellType::Text);
    EXPECT_EQ(t.row(0)[2].text(), "Grüne");
    EXPECT_EQ(t.row(0)[3].type, CellType::Blob);
    EXPECT_EQ(t.row(0)[3].text(), std::string_view("\x00\xff\x10", 3));
    EXPECT_TRUE(t.row(0)[4].is_null());
    EXPECT_EQ(t.row(1)[0].integer, -7);
    EXPECT_DOUBLE_EQ(t.row(1)[1].real, 1e300);
    EXPECT_TRUE(t.row(1)[2].is_text());
    EXPECT_EQ(t.row(1)[2].text(), "");
    EXPECT_EQ(t.row(1)[3].type, CellType::Blob);
    EXPECT_EQ(t.row(1)[3].size, 0u);
}

TEST(SqliteReader, IllFormedTextBecomesReplacementCharacters) {
    brivano::test::TempDir dir;
    auto path = dir / "latin1.sqlite";
    brivano::test::write_database(path, "create table t(stadt text, roh blob);"
                                        " insert into t values (cast(x'4dfc6e6368656e' as text), x'4dfc');");
    Table t = _load_sqlite_rows(path.string(), "t");
    EXPECT_EQ(t.row(0)[0].text(), "M\xEF\xBF\xBDnchen");
    EXPECT_EQ(t.row(0)[1].text(), "M\xFC");  // binary values stay as they are
}

TEST(SqliteReader, EqualColumnNamesOfAViewAreMadeUniqueByTheEngine) {
    // The engine names the later of two equal view columns "a:1", so no value is lost.
    Table t = _load_sqlite_rows(fixture("types.sqlite"), "doppelt");
    EXPECT_EQ(t.fields(), (std::vector<std::string>{"a", "b", "a:1"}));
    EXPECT_EQ(table_rows(t), (std::vector<Cells>{{"1", "2", "3"}}));
}

TEST(SqliteReader, QuotedNamesCannotChangeTheQuery) {
    EXPECT_EQ(quote_sql_identifier("Werte \"2024\""), "\"Werte \"\"2024\"\"\"");
    brivano::test::TempDir dir;
    auto path = dir / "x.sqlite";
    brivano::test::write_database(path, "create table t(x); insert into t values (1);");
    // A name that would end the identifier and add a statement is only a missing table.
    EXPECT_THROW(_load_sqlite_rows(path.string(), "t\"; drop table t; --"), Error);
    EXPECT_EQ(_load_sqlite_rows(path.string(), "t").row_count(), 1u);
}

TEST(SqliteReader, ChunkReportsAndLimit) {
    brivano::test::TempDir dir;
    auto path = dir / "gross.sqlite";
    brivano::test::write_database(path, "create table z(n integer);"
                                        " with recursive c(n) as (select 1 union all select n + 1 from c where n < 12345)"
                                        " insert into z select n from c;");
    ProgressLog log;
    Table all = _load_sqlite_rows(path.string(), "z", std::nullopt, log.callback());
    EXPECT_EQ(all.row_count(), 12345u);
    EXPECT_EQ(all.row(12344)[0].integer, 12345);
    EXPECT_EQ(log.reports, (std::vector<Report>{{"Lade Zeilen aus z", 5000, 12345},
                                                {"Lade Zeilen aus z", 10000, 12345},
                                                {"Lade Zeilen aus z", 12345, 12345}}));

    ProgressLog limited;
    EXPECT_EQ(_load_sqlite_rows(path.string(), "z", 10000, limited.callback()).row_count(), 10000u);
    EXPECT_EQ(limited.reports, (std::vector<Report>{{"Lade Zeilen aus z", 5000, 10000},
                                                    {"Lade Zeilen aus z", 10000, 10000}}));
    EXPECT_EQ(_load_sqlite_rows(path.string(), "z", 0).row_count(), 0u);
}

TEST(SqliteReader, NotADatabaseOrMissingFileFails) {
    brivano::test::TempDir dir;
    brivano::test::write_file(dir / "text.sqlite", std::string(5000, 'x'));
    try {
        list_sqlite_datasets((dir / "text.sqlite").string());
        FAIL();
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("Die SQLite-Datei lässt sich nicht lesen: "), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("file is not a database"), std::string::npos) << e.what();
    }
    EXPECT_THROW(list_sqlite_datasets((dir / "fehlt.sqlite").string()), Error);
    // Opening read-only never creates the file.
    EXPECT_FALSE(std::filesystem::exists(dir / "fehlt.sqlite"));
}

// ---------------------------------------------------------------- dataset choice

struct ChoiceCase {
    const char* name;
    std::string schema;                    // SQL run on a fresh database
    std::vector<std::string> names;        // the list handed to the choice
    std::map<std::string, double> scores;  // detection score per dataset (0 when absent)
    std::string chosen;
};
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class DatasetChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(DatasetChoice, ScoresWithNameAndFieldAdjustments) {
    const ChoiceCase& c = GetParam();
    brivano::test::TempDir dir;
    auto path = dir / "wahl.sqlite";
    brivano::test::write_database(path, c.schema);
    std::vector<std::string> scored;
    DatasetScorer scorer = [&](const DataSource& sample) {
        scored.push_back(sample.dataset);
        EXPECT_EQ(sample.kind, "SQLite");
        EXPECT_LE(sample.row_count(), 500u);
        auto it = c.scores.find(sample.dataset);
        return it == c.scores.end() ? 0.0 : it->second;
    };
    ProgressLog log;
    EXPECT_EQ(_best_sqlite_dataset(path.string(), c.names, log.callback(), scorer), c.chosen);
    ASSERT_EQ(log.reports.size(), c.names.size());
    for (size_t i = 0; i < c.names.size(); ++i)
        EXPECT_EQ(log.reports[i], (Report{"Prüfe Tabelle/View " + c.names[i], static_cast<int64_t>(i),
                                          static_cast<int64_t>(c.names.size())}));
}

std::string tables(std::initializer_list<const char*> names, const char* columns = "(datum, partei, wert)") {
    std::string sql;
    for (const char* n : names)
        sql += std::string("create table \"") + n + "\" " + columns + "; insert into \"" + n + "\" values (1, 2, 3);";
    return sql;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DatasetChoice,
    testing::Values(
        // Equal detection scores: +1 for "v_", +4 for "poll" and "values", -3 for "raw".
        ChoiceCase{"v_poll_values_over_a_raw", tables({"a_raw", "v_poll_values"}), {"a_raw", "v_poll_values"},
                   {{"a_raw", 5.0}, {"v_poll_values", 5.0}}, "v_poll_values"},
        ChoiceCase{"detection_score_decides", tables({"a", "b", "c"}), {"a", "b", "c"}, {{"b", 7.5}, {"c", 7.0}}, "b"},
        ChoiceCase{"tie_keeps_the_earlier", tables({"x", "y"}), {"x", "y"}, {{"x", 3.0}, {"y", 3.0}}, "x"},
        // "V_" is not "v_": the name test is case-sensitive; "POLL VALUES" counts in lower case.
        ChoiceCase{"prefix_case_sensitive", tables({"V_a", "POLL VALUES"}), {"V_a", "POLL VALUES"}, {}, "POLL VALUES"},
        ChoiceCase{"party_and_percent_fields",
                   tables({"a"}) + "create table b (Party, PERCENT); insert into b values (1, 2);", {"a", "b"},
                   {{"a", 9.5}}, "b"},
        ChoiceCase{"coalition_name_or_field",
                   tables({"coalitions"}) + "create table t (coalition, x); insert into t values (1, 2);"
                                            "create table u (x); insert into u values (1);",
                   {"coalitions", "t", "u"}, {{"coalitions", 7.9}, {"t", 7.9}}, "u"},
        ChoiceCase{"sum_name_or_field",
                   tables({"summe"}) + "create table t (wert_SUM); insert into t values (1);"
                                       "create table u (x); insert into u values (1);",
                   {"summe", "t", "u"}, {{"summe", 2.9}, {"t", 2.9}}, "u"},
        ChoiceCase{"raw_or_cell_in_name", tables({"rawdata", "Cells", "z"}), {"rawdata", "Cells", "z"},
                   {{"rawdata", 2.0}, {"Cells", 2.5}, {"z", -0.4}}, "z"},
        // Everything at or below -1: the first name.
        ChoiceCase{"all_at_or_below_minus_one", tables({"raw_a", "coalition_b", "c"}), {"raw_a", "coalition_b", "c"},
                   {{"raw_a", 1.0}, {"c", -1.0}}, "raw_a"},
        // A view without rows is not scored (0) and its field names do not count.
        ChoiceCase{"empty_dataset_scores_zero", "create table leer (party, percent);" + tables({"b"}), {"leer", "b"},
                   {{"leer", 100.0}, {"b", 0.5}}, "b"}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

TEST(DatasetChoice, ScorerSeesAtMostFiveHundredRowsAndOnlyFilledDatasets) {
    brivano::test::TempDir dir;
    auto path = dir / "gross.sqlite";
    brivano::test::write_database(path, "create table leer(x); create table z(n);"
                                        " with recursive c(n) as (select 1 union all select n + 1 from c where n < 900)"
                                        " insert into z select n from c;");
    std::vector<std::pair<std::string, size_t>> seen;
    _best_sqlite_dataset(path.string(), {"leer", "z"}, {}, [&](const DataSource& s) {
        seen.emplace_back(s.dataset, s.row_count());
        return 0.0;
    });
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, size_t>>{{"z", 500}}));
}

}  // namespace
