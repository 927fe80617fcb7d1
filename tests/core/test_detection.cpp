// Field detection: role scores, the ranked triples, ties, progress and the reason text.
#include "core/detection.h"
#include "support/table_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

using namespace brivano::core;
using brivano::test::make_source;
using brivano::test::make_table;
using brivano::test::V;

namespace {

struct Report {
    std::string action;
    std::optional<int64_t> current, total;
    bool operator==(const Report&) const = default;
};

ProgressCallback recorder(std::vector<Report>& reports) {
    return [&reports](const std::string& action, std::optional<int64_t> current, std::optional<int64_t> total) {
        reports.push_back({action, current, total});
    };
}

// 300 opinion-poll rows: running ids, 50 dates of one year, five institutes, six parties and
// shares such as "23,4" (177 distinct texts).
std::shared_ptr<Table> poll_table() {
    const char* institutes[] = {"Forsa", "Infratest", "INSA", "YouGov", "Allensbach"};
    const char* parties[] = {"CDU", "SPD", "Grüne", "FDP", "AfD", "Linke"};
    std::vector<std::vector<V>> rows;
    for (int i = 0; i < 300; ++i) {
        int day = i / 6;
        char date[16];
        std::snprintf(date, sizeof date, "2021-%02d-%02d", 1 + day / 28, 1 + day % 28);
        int share = 100 + i % 177;  // tenths: 10,0 … 27,6
        std::string prozent = std::to_string(share / 10) + "," + std::to_string(share % 10);
        rows.push_back({std::to_string(i + 1), date, institutes[i % 5], parties[i % 6], prozent});
    }
    return make_table({"id", "Datum", "Institut", "Partei", "Prozent"}, rows);
}

std::vector<Cell> column(const Table& table, size_t index) {
    std::vector<Cell> cells;
    for (size_t r = 0; r < table.row_count(); ++r) cells.push_back(table.cell(r, index));
    return cells;
}

}  // namespace

TEST(Detection, WorkedPollExampleScores) {
    auto table = poll_table();
    struct Expected {
        double time, category, value;
    };
    const Expected expected[] = {
        {0.8, 0.0, 7.0},      // id
        {8.17, 0.0, 5.05},    // Datum: a date reads as its year number
        {0.02, 0.25, 0.0},    // Institut
        {0.02, 9.3, 0.0},     // Partei
        {0.59, 0.0, 13.0},    // Prozent
    };
    for (size_t i = 0; i < table->width(); ++i) {
        const std::string& name = table->fields()[i];
        auto values = column(*table, i);
        EXPECT_NEAR(_time_score(name, values), expected[i].time, 0.005) << name;
        EXPECT_NEAR(_category_score(name, values), expected[i].category, 0.005) << name;
        EXPECT_NEAR(_value_score(name, values), expected[i].value, 0.005) << name;
    }
}

TEST(Detection, WorkedPollExampleRanking) {
    auto source = make_source(poll_table());
    std::vector<Report> reports;
    auto suggestions = inspect_source(source, recorder(reports));
    ASSERT_GE(suggestions.size(), 4u);
    auto triple = [](const FieldSuggestion& s) { return std::tie(s.time_field, s.category_field, s.value_field); };
    EXPECT_EQ(triple(suggestions[0]), std::make_tuple("Datum", "Partei", "Prozent"));
    EXPECT_NEAR(suggestions[0].score, 30.4667, 0.0001);
    EXPECT_EQ(suggestions[0].reason, "Zeit: Datum, Kategorie: Partei, Wert: Prozent");
    EXPECT_EQ(triple(suggestions[1]), std::make_tuple("Datum", "Partei", "id"));
    EXPECT_NEAR(suggestions[1].score, 24.4667, 0.0001);
    EXPECT_EQ(triple(suggestions[2]), std::make_tuple("id", "Partei", "Prozent"));
    EXPECT_NEAR(suggestions[2].score, 23.1, 0.0001);
    EXPECT_EQ(triple(suggestions[3]), std::make_tuple("Institut", "Partei", "Prozent"));
    for (size_t i = 1; i < suggestions.size(); ++i) EXPECT_GE(suggestions[i - 1].score, suggestions[i].score);

    // Five time, two category and three value candidates: 30 combinations announced, 24 counted
    // (a category never pairs with itself as time).
    const std::vector<Report> expected = {
        {"Feldtypen prüfen", 0, 4},         {"Zeitfelder prüfen", 1, 4},  {"Kategoriefelder prüfen", 2, 4},
        {"Wertfelder prüfen", 3, 4},        {"Kombinationen bewerten", 1, 30},
        {"Auswertung abgeschlossen", 30, 30},
    };
    EXPECT_EQ(reports, expected);
}

TEST(Detection, CombinationProgressIsThinnedToEveryFiftieth) {
    // Six label columns and six number columns: 12 × 6 × 6 = 432 announced, 396 counted.
    std::vector<std::string> fields;
    for (int i = 0; i < 6; ++i) fields.push_back("gruppe" + std::to_string(i));
    for (int i = 0; i < 6; ++i) fields.push_back("wert" + std::to_string(i));
    std::vector<std::vector<V>> rows;
    for (int r = 0; r < 40; ++r) {
        std::vector<V> row;
        for (int i = 0; i < 6; ++i) row.push_back(std::string("L") + "abcd"[(r + i) % 4]);
        for (int i = 0; i < 6; ++i) row.push_back(std::to_string(r * (i + 1)));
        rows.push_back(row);
    }
    std::vector<Report> reports;
    auto suggestions = inspect_source(make_source(make_table(fields, rows)), recorder(reports));
    EXPECT_EQ(suggestions.size(), MAX_SUGGESTIONS);
    std::vector<int64_t> counts;
    for (const Report& r : reports)
        if (r.action == "Kombinationen bewerten") {
            EXPECT_EQ(r.total, 432);
            counts.push_back(*r.current);
        }
    EXPECT_EQ(counts, (std::vector<int64_t>{1, 50, 100, 150, 200, 250, 300, 350}));
    EXPECT_EQ(reports.back(), (Report{"Auswertung abgeschlossen", 432, 432}));
}

TEST(Detection, NoRowsOrNoCategoryGivesNothing) {
    std::vector<Report> reports;
    EXPECT_TRUE(inspect_source(make_source(make_table({"Jahr", "Partei", "Wert"}, {})), recorder(reports)).empty());
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(inspect_source(DataSource{}, recorder(reports)).empty());

    // The only text column has one distinct value: no category candidate.
    auto table = make_table({"Jahr", "Partei", "Wert"}, {{"2020", "SPD", "1"}, {"2021", "SPD", "2"}, {"2022", "SPD", "3"}});
    EXPECT_TRUE(inspect_source(make_source(table), recorder(reports)).empty());
    EXPECT_EQ(reports.back(), (Report{"Auswertung abgeschlossen", 1, 1}));
}

TEST(Detection, CategoryNameHints) {
    // Four labels over twenty rows: cardinality 0.2.
    auto table = make_table({"x"}, {{"A"}, {"B"}, {"C"}, {"D"}, {"A"}, {"B"}, {"C"}, {"D"}, {"A"}, {"B"},
                                    {"C"}, {"D"}, {"A"}, {"B"}, {"C"}, {"D"}, {"A"}, {"B"}, {"C"}, {"D"}});
    auto values = column(*table, 0);
    struct Case {
        const char* field;
        double score;
    };
    const Case cases[] = {
        {"Partei", 9.2},          {"party", 9.2},           {"Parteiname", 2.7}, {"Koalition", 0.7},
        {"raw_json_label", 0.0},  {"Bundesland", 0.2},      {"client_name", 0.0},
        {"Gruppe", 2.7},
    };
    for (const Case& c : cases) EXPECT_NEAR(_category_score(c.field, values), c.score, 1e-9) << c.field;

    // Mostly distinct labels are pushed down; mostly numeric labels are no categories at all.
    auto names = make_table({"x"}, {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}, {"a"}});
    EXPECT_NEAR(_category_score("name", column(*names, 0)), std::max(0.0, 2.5 + 0.25 - 4.0 * 5 / 6), 1e-9);
    auto numeric = make_table({"x"}, {{"1"}, {"2"}, {"3"}, {"4 Sitze"}, {"x"}});
    EXPECT_EQ(_category_score("Partei", column(*numeric, 0)), 0.0);
}

TEST(Detection, ValueNameHintsAndReadableShare) {
    auto small = make_table({"x"}, {{"1"}, {"2"}, {"3"}, {"1"}, {"2"}});
    EXPECT_NEAR(_value_score("Anzahl", column(*small, 0)), 0.8 + 5.0 + 3.0 / 20, 1e-9);
    auto binary = make_table({"x"}, {{"0"}, {"1"}, {"1"}});
    EXPECT_NEAR(_value_score("count_id", column(*binary, 0)), 0.8 - 2.0 + 5.0 + 2.0 / 20, 1e-9);
    EXPECT_NEAR(_value_score("Stimmenanteil", column(*binary, 0)), 6.0 + 3.0 + 5.0 + 0.1, 1e-9);

    // Blanks count as items that do not read; empty texts and missing values do not count.
    auto mixed = make_table({"x"}, {{"1"}, {"2"}, {" "}, {""}, {nullptr}, {"3"}});
    EXPECT_NEAR(_value_score("v", column(*mixed, 0)), 5.0 * 0.75 + 3.0 / 20, 1e-9);
    auto unreadable = make_table({"x"}, {{"1"}, {"a"}, {"b"}});
    EXPECT_EQ(_value_score("Wert", column(*unreadable, 0)), 0.0);
    // 0.0 and -0.0 are one number.
    auto zeros = make_table({"x"}, {{V::r(0.0)}, {V::r(-0.0)}, {V::i(0)}});
    EXPECT_NEAR(_value_score("v", column(*zeros, 0)), 5.0 + 1.0 / 20, 1e-9);
}

TEST(Detection, TimeScoreFromHintsYearsAndVariety) {
    auto years = make_table({"x"}, {{"2019"}, {"2020"}, {"2020"}, {"Stand 2021"}, {""}, {"k. A."}});
    // Five texts, four with a year, four distinct.
    EXPECT_NEAR(_time_score("Erhebungsjahr", column(*years, 0)), 2.0 + 6.0 * 0.8 + 0.8, 1e-9);
    EXPECT_NEAR(_time_score("Spalte", column(*years, 0)), 6.0 * 0.8 + 0.8, 1e-9);
    auto blank = make_table({"x"}, {{" "}, {nullptr}});
    EXPECT_EQ(_time_score("Datum", column(*blank, 0)), 0.0);
}

TEST(Detection, EqualScoresKeepFieldOrderAndDatesAreValues) {
    // Two identical category columns: their triples tie and keep the table's field order.
    auto table = make_table({"Datum", "Gruppe B", "Gruppe A", "Wert"},
                            {{"2020-01-01", "x", "x", "1"}, {"2020-01-02", "y", "y", "2"}, {"2020-01-03", "x", "x", "3"},
                             {"2020-01-04", "y", "y", "4"}});
    auto suggestions = inspect_source(make_source(table));
    ASSERT_GE(suggestions.size(), 2u);
    EXPECT_EQ(suggestions[0].category_field, "Gruppe B");
    EXPECT_EQ(suggestions[1].category_field, "Gruppe A");
    EXPECT_EQ(suggestions[0].score, suggestions[1].score);
    bool date_as_value = false;
    for (const auto& s : suggestions) date_as_value = date_as_value || s.value_field == "Datum";
    EXPECT_TRUE(date_as_value);
}

TEST(Detection, SampleIsTheFirst2000Rows) {
    // After row 2000 the category column turns numeric; only the sample counts.
    std::vector<std::vector<V>> rows;
    for (int i = 0; i < 2600; ++i)
        rows.push_back({std::to_string(2000 + i % 20), i < 2000 ? (i % 2 ? "SPD" : "CDU") : std::to_string(i), "1,5"});
    auto suggestions = inspect_source(make_source(make_table({"Jahr", "Partei", "Anteil"}, rows)));
    ASSERT_FALSE(suggestions.empty());
    EXPECT_EQ(suggestions[0].category_field, "Partei");
    EXPECT_NEAR(suggestions[0].score, (2.0 + 6.0 + 0.01) + (9.0 + 0.1) + (6.0 + 5.0 + 0.05), 1e-9);
}
