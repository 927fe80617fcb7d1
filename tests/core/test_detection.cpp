// Field detection: role scores, the ranked triples, ties, progress and the reason text.
#include "core/detection.h"
#include "support/table_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using namespace brivano::core;
using brivano::test::make_source;
using brivano::test::make_table;
using brivano::test::V;

namespace {

// Holds the arguments of one progress call, so that a test can compare everything the callback was
// given with a written list.
struct Report {
    std::string action;
    std::optional<int64_t> current, total;
    // Comparing member by member is what lets EXPECT_EQ check two whole vectors of reports. A
    // missing, additional or reordered report fails as surely as a wrong number.
    bool operator==(const Report&) const = default;
};

// The returned callback keeps a reference to the vector, which therefore has to outlive every call
// made through it. Reports are appended and nothing is cleared, so a vector used for several runs
// holds them one after the other.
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
        // Six rows in a row share a day while the party index runs through 0 to 5, so each of the
        // 50 days has every party once. The institute cycles with period five independently of the
        // day.
        int day = i / 6;
        char date[16];
        // Months are treated as 28 days long, so that no impossible date can arise: day 27 gives
        // 2021-01-28, day 28 gives 2021-02-01 and the last, day 49, gives 2021-02-22.
        std::snprintf(date, sizeof date, "2021-%02d-%02d", 1 + day / 28, 1 + day % 28);
        // The remainder repeats after 177 rows, which fixes the number of distinct shares. Row 0
        // gives 100 and the text "10,0", row 176 gives 276 and "27,6", row 177 starts again at
        // "10,0".
        int share = 100 + i % 177;  // tenths: 10,0 … 27,6
        std::string prozent = std::to_string(share / 10) + "," + std::to_string(share % 10);
        rows.push_back({std::to_string(i + 1), date, institutes[i % 5], parties[i % 6], prozent});
    }
    return make_table({"id", "Datum", "Institut", "Partei", "Prozent"}, rows);
}

// Collects one column in row order in the form the three score functions take. The field name is
// handed to them separately, so a test can score the same cells under different names.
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
    // The time scores can be rebuilt by hand: Datum is 2.0 for its name, 6.0 because every text
    // has a year, and 50 distinct texts in 300 rows, together 8.17. Institut has just the variety
    // part, 5/300, and Prozent 177/300 = 0.59. For the categories, Institut gets 5/20 = 0.25 and
    // Partei 9.0 for its name plus 6/20.
    const Expected expected[] = {
        {0.8, 0.0, 7.0},    // id
        {8.17, 0.0, 0.0},   // Datum: a date is no number
        {0.02, 0.25, 0.0},  // Institut
        {0.02, 9.3, 0.0},   // Partei
        {0.59, 0.0, 13.0},  // Prozent
    };
    for (size_t i = 0; i < table->width(); ++i) {
        const std::string& name = table->fields()[i];
        auto values = column(*table, i);
        // The expected scores are written with two decimals, so the tolerance is half a unit of
        // the second one: 8.1667 still matches 8.17.
        EXPECT_NEAR(_time_score(name, values), expected[i].time, 0.005) << name;
        EXPECT_NEAR(_category_score(name, values), expected[i].category, 0.005) << name;
        EXPECT_NEAR(_value_score(name, values), expected[i].value, 0.005) << name;
    }
}

TEST(Detection, WorkedPollExampleRanking) {
    auto source = make_source(poll_table());
    std::vector<Report> reports;
    auto suggestions = inspect_source(source, recorder(reports));
    // Stops the test here when there are too few suggestions, because the lines below index up to
    // element 3.
    ASSERT_GE(suggestions.size(), 4u);
    // std::tie builds a tuple of references into the suggestion, so the three names are compared
    // in one step without copying. The suggestion has to stay alive while the tuple is in use,
    // which the vector above ensures.
    auto triple = [](const FieldSuggestion& s) { return std::tie(s.time_field, s.category_field, s.value_field); };
    EXPECT_EQ(triple(suggestions[0]), std::make_tuple("Datum", "Partei", "Prozent"));
    // The score of a triple is the sum of its role scores: 8.1667 for Datum, 9.3 for Partei and
    // 13.0 for Prozent. Taking id as the value instead costs 6.0, and taking id as the time gives
    // 0.8 + 9.3 + 13.0 = 23.1.
    EXPECT_NEAR(suggestions[0].score, 30.4667, 0.0001);
    EXPECT_EQ(suggestions[0].reason, "Zeit: Datum, Kategorie: Partei, Wert: Prozent");
    EXPECT_EQ(triple(suggestions[1]), std::make_tuple("Datum", "Partei", "id"));
    EXPECT_NEAR(suggestions[1].score, 24.4667, 0.0001);
    EXPECT_EQ(triple(suggestions[2]), std::make_tuple("id", "Partei", "Prozent"));
    EXPECT_NEAR(suggestions[2].score, 23.1, 0.0001);
    EXPECT_EQ(triple(suggestions[3]), std::make_tuple("Institut", "Partei", "Prozent"));
    // Checks the order of the remaining suggestions too. Equal neighbours are allowed, since ties
    // are legitimate.
    for (size_t i = 1; i < suggestions.size(); ++i) EXPECT_GE(suggestions[i - 1].score, suggestions[i].score);

    // Five time, two category and two value candidates: 20 combinations announced, 16 counted
    // (a category never pairs with itself as time).
    const std::vector<Report> expected = {
        {"Feldtypen prüfen", 0, 4},  {"Zeitfelder prüfen", 1, 4},       {"Kategoriefelder prüfen", 2, 4},
        {"Wertfelder prüfen", 3, 4}, {"Kombinationen bewerten", 1, 20}, {"Auswertung abgeschlossen", 20, 20},
    };
    // Each of the two categories meets four other time fields and two values, which makes the 16
    // counted. That is below 50, so the first combination is the sole one reported, and the
    // closing report then jumps to the announced 20.
    EXPECT_EQ(reports, expected);
}

// All twelve columns can serve as time, since variety alone already gives a positive time score.
// Each of the six categories then meets eleven time fields and six values, hence 396.
TEST(Detection, CombinationProgressIsThinnedToEveryFiftieth) {
    // Six label columns and six number columns: 12 × 6 × 6 = 432 announced, 396 counted.
    std::vector<std::string> fields;
    for (int i = 0; i < 6; ++i) fields.push_back("gruppe" + std::to_string(i));
    for (int i = 0; i < 6; ++i) fields.push_back("wert" + std::to_string(i));
    std::vector<std::vector<V>> rows;
    for (int r = 0; r < 40; ++r) {
        std::vector<V> row;
        // The offset by the column number makes neighbouring columns differ, yet each still holds
        // four labels, ten times each over the 40 rows. That keeps them well repeated and so good
        // categories.
        for (int i = 0; i < 6; ++i) row.push_back(std::string("L") + "abcd"[(r + i) % 4]);
        // Each number column has 40 distinct values. The largest is 39 · 6 = 234, so no four-digit
        // number that could pass for a year gets in.
        for (int i = 0; i < 6; ++i) row.push_back(std::to_string(r * (i + 1)));
        rows.push_back(row);
    }
    std::vector<Report> reports;
    auto suggestions = inspect_source(make_source(make_table(fields, rows)), recorder(reports));
    // With several hundred admissible triples the list is cut at the limit, while the progress
    // below still counts through all combinations.
    EXPECT_EQ(suggestions.size(), MAX_SUGGESTIONS);
    std::vector<int64_t> counts;
    for (const Report& r : reports)
        if (r.action == "Kombinationen bewerten") {
            EXPECT_EQ(r.total, 432);
            counts.push_back(*r.current);
        }
    // The first combination is reported, then each multiple of 50. The last multiple within 396 is
    // 350, because 400 is not reached.
    EXPECT_EQ(counts, (std::vector<int64_t>{1, 50, 100, 150, 200, 250, 300, 350}));
    // The closing report uses the announced total for both numbers, not the 396 that were counted.
    EXPECT_EQ(reports.back(), (Report{"Auswertung abgeschlossen", 432, 432}));
}

TEST(Detection, NoRowsOrNoCategoryGivesNothing) {
    std::vector<Report> reports;
    EXPECT_TRUE(inspect_source(make_source(make_table({"Jahr", "Partei", "Wert"}, {})), recorder(reports)).empty());
    // A table without rows ends before the first report, so not even the opening step with 0 of 4
    // is announced.
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(inspect_source(DataSource{}, recorder(reports)).empty());

    // The only text column has one distinct value: no category candidate.
    auto table =
        make_table({"Jahr", "Partei", "Wert"}, {{"2020", "SPD", "1"}, {"2021", "SPD", "2"}, {"2022", "SPD", "3"}});
    EXPECT_TRUE(inspect_source(make_source(table), recorder(reports)).empty());
    // Without a category the product of the candidate counts is zero. The total is raised to at
    // least 1, so that the closing report reads 1 of 1 and not 0 of 0.
    EXPECT_EQ(reports.back(), (Report{"Auswertung abgeschlossen", 1, 1}));
}

TEST(Detection, CategoryNameHints) {
    // Four labels over twenty rows: cardinality 0.2.
    auto table = make_table({"x"}, {{"A"}, {"B"}, {"C"}, {"D"}, {"A"}, {"B"}, {"C"}, {"D"}, {"A"}, {"B"},
                                    {"C"}, {"D"}, {"A"}, {"B"}, {"C"}, {"D"}, {"A"}, {"B"}, {"C"}, {"D"}});
    // These cells are scored under each name below, so that differences between the cases come
    // from the name alone. The header "x" plays no part.
    auto values = column(*table, 0);
    struct Case {
        const char* field;
        double score;
    };
    // Four distinct labels give 4/20 = 0.2, which is the whole score of Bundesland. What exceeds
    // it is the name's share: 9.0 for Partei and party, 2.5 for Parteiname and Gruppe, 0.5 for
    // Koalition. The names raw_json_label and client_name lose even the 0.2.
    const Case cases[] = {
        {"Partei", 9.2},         {"party", 9.2},      {"Parteiname", 2.7},  {"Koalition", 0.7},
        {"raw_json_label", 0.0}, {"Bundesland", 0.2}, {"client_name", 0.0}, {"Gruppe", 2.7},
    };
    for (const Case& c : cases) EXPECT_NEAR(_category_score(c.field, values), c.score, 1e-9) << c.field;

    // Mostly distinct labels are pushed down; mostly numeric labels are no categories at all.
    auto names = make_table({"x"}, {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}, {"a"}});
    // Five distinct labels in six rows: 2.5 for the name and 5/20 for variety do not make up for
    // the deduction of 4.0 · 5/6 = 3.33. The sum would be -0.58, so this case also shows that a
    // score does not drop below zero.
    EXPECT_NEAR(_category_score("name", column(*names, 0)), std::max(0.0, 2.5 + 0.25 - 4.0 * 5 / 6), 1e-9);
    auto numeric = make_table({"x"}, {{"1"}, {"2"}, {"3"}, {"4"}, {"x"}});
    // Four of the five labels are numbers. That rules the column out altogether, so even the
    // strong name hint worth 9.0 does not count.
    EXPECT_EQ(_category_score("Partei", column(*numeric, 0)), 0.0);
}

TEST(Detection, ValueNameHintsAndReadableShare) {
    auto small = make_table({"x"}, {{"1"}, {"2"}, {"3"}, {"1"}, {"2"}});
    // Three parts add up: 0.8 for the name, 5.0 times the readable share (here 1) and a twentieth
    // for each distinct number. Five cells with three distinct numbers give 5.95.
    EXPECT_NEAR(_value_score("Anzahl", column(*small, 0)), 0.8 + 5.0 + 3.0 / 20, 1e-9);
    auto binary = make_table({"x"}, {{"0"}, {"1"}, {"1"}});
    // Hints of opposite sign are summed, 0.8 for one part of the name and -2.0 for another. The
    // next line shows that two favourable hints, 6.0 and 3.0, add up in the same way.
    EXPECT_NEAR(_value_score("count_id", column(*binary, 0)), 0.8 - 2.0 + 5.0 + 2.0 / 20, 1e-9);
    EXPECT_NEAR(_value_score("Stimmenanteil", column(*binary, 0)), 6.0 + 3.0 + 5.0 + 0.1, 1e-9);

    // Blanks count as items that do not read; empty texts and missing values do not count.
    auto mixed = make_table({"x"}, {{"1"}, {"2"}, {" "}, {""}, {nullptr}, {"3"}});
    // Four cells count here: "1", "2", the blank and "3". Three of them read as numbers, so the
    // share is 0.75 and the score 3.75 + 0.15 = 3.9.
    EXPECT_NEAR(_value_score("v", column(*mixed, 0)), 5.0 * 0.75 + 3.0 / 20, 1e-9);
    auto unreadable = make_table({"x"}, {{"1"}, {"a"}, {"b"}});
    // One readable cell in three is too few for a value column. The score is then exactly zero and
    // the name Wert adds nothing.
    EXPECT_EQ(_value_score("Wert", column(*unreadable, 0)), 0.0);
    // 0.0 and -0.0 are one number.
    auto zeros = make_table({"x"}, {{V::r(0.0)}, {V::r(-0.0)}, {V::i(0)}});
    // The two zeros of different sign and the integer 0 count as one distinct number, hence 1/20
    // and not 2/20 or 3/20.
    EXPECT_NEAR(_value_score("v", column(*zeros, 0)), 5.0 + 1.0 / 20, 1e-9);
}

TEST(Detection, TimeScoreFromHintsYearsAndVariety) {
    auto years = make_table({"x"}, {{"2019"}, {"2020"}, {"2020"}, {"Stand 2021"}, {""}, {"k. A."}});
    // Five texts, four with a year, four distinct.
    EXPECT_NEAR(_time_score("Erhebungsjahr", column(*years, 0)), 2.0 + 6.0 * 0.8 + 0.8, 1e-9);
    EXPECT_NEAR(_time_score("Spalte", column(*years, 0)), 6.0 * 0.8 + 0.8, 1e-9);
    auto blank = make_table({"x"}, {{" "}, {nullptr}});
    // A blank and a missing value leave no text to judge, and then the name hint does not count
    // either.
    EXPECT_EQ(_time_score("Datum", column(*blank, 0)), 0.0);
}

TEST(Detection, EqualScoresKeepFieldOrderAndDatesAreNoValues) {
    // Two identical category columns: their triples tie and keep the table's field order.
    auto table = make_table({"Datum", "Gruppe B", "Gruppe A", "Wert"}, {{"2020-01-01", "x", "x", "1"},
                                                                        {"2020-01-02", "y", "y", "2"},
                                                                        {"2020-01-03", "x", "x", "3"},
                                                                        {"2020-01-04", "y", "y", "4"}});
    auto suggestions = inspect_source(make_source(table));
    ASSERT_GE(suggestions.size(), 2u);
    // Gruppe B stands before Gruppe A in the table, so this order can come from the field order
    // but not from sorting the names.
    EXPECT_EQ(suggestions[0].category_field, "Gruppe B");
    EXPECT_EQ(suggestions[1].category_field, "Gruppe A");
    // Exact equality is intended: if the scores differed in the last bit, the order above would
    // not show how ties are resolved.
    EXPECT_EQ(suggestions[0].score, suggestions[1].score);
    for (const auto& s : suggestions) EXPECT_NE(s.value_field, "Datum");
}

TEST(Detection, SampleIsSpreadOverTheWholeTable) {
    struct Case {
        size_t rows;
        // The expected rows follow position · rows / 2000, rounded down, once there are more than
        // 2000 rows. For 2001 rows, position 1999 gives 1999.9995 and so row 1999, which leaves
        // out the last row. For a million rows the step is 500.
        std::vector<std::pair<size_t, size_t>> expected;  // (position, row)
    } cases[] = {
        {5, {{0, 0}, {4, 4}}},
        {2000, {{0, 0}, {1999, 1999}}},
        {2001, {{0, 0}, {1, 1}, {1000, 1000}, {1999, 1999}}},
        {4000, {{0, 0}, {1, 2}, {1999, 3998}}},
        {1'000'000, {{0, 0}, {1, 500}, {1999, 999'500}}},
    };
    for (const Case& c : cases) {
        const std::vector<size_t> rows = detection_sample_rows(c.rows);
        // Must hold before the positions below are used as indexes, so it ends the test instead of
        // going on.
        ASSERT_EQ(rows.size(), std::min<size_t>(c.rows, 2000)) << c.rows;
        EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
        // adjacent_find sees equal neighbours and nothing else, so it proves that no row is
        // repeated because the rows were found to be sorted just before.
        EXPECT_EQ(std::adjacent_find(rows.begin(), rows.end()), rows.end()) << "repeated rows";
        for (const auto& [position, row] : c.expected) EXPECT_EQ(rows[position], row) << c.rows << " @" << position;
    }
    EXPECT_TRUE(detection_sample_rows(0).empty());

    // The first 2000 of 4000 rows have no party: only a sample of the whole table finds the column.
    std::vector<std::vector<V>> rows;
    // A sample of 2000 takes every second row, that is the even ones. The party therefore changes
    // every two rows: even rows with i % 4 = 0 get SPD and those with i % 4 = 2 get CDU. If it
    // changed with every row, the sample would see a single party and the column would be no
    // category.
    for (int i = 0; i < 4000; ++i)
        rows.push_back({std::to_string(2000 + i % 20), i < 2000 ? V(nullptr) : V(i % 4 < 2 ? "SPD" : "CDU"), "1,5"});
    auto suggestions = inspect_source(make_source(make_table({"Jahr", "Partei", "Anteil"}, rows)));
    ASSERT_FALSE(suggestions.empty());
    EXPECT_EQ(suggestions[0].time_field, "Jahr");
    EXPECT_EQ(suggestions[0].category_field, "Partei");
    EXPECT_EQ(suggestions[0].value_field, "Anteil");
}

TEST(Detection, CategoryLabelsWithDigitsAreNames) {
    // A label counts as a number only when it reads as one and holds no letter of any script.
    struct Case {
        std::vector<V> labels;
        bool category;
    } cases[] = {
        {{"Linie 1", "Linie 2", "Linie 3", "Linie 4"}, true},
        {{"Stadt 000", "Stadt 001", "Stadt 002", "Stadt 003"}, true},
        {{"A7", "A8", "A9", "A1"}, true},
        {{"Wahlkreis 12", "Wahlkreis 13", "Wahlkreis 14", "Wahlkreis 15"}, true},
        {{"Район 1", "Район 2", "Район 3", "Район 4"}, true},
        {{"東京 1", "東京 2", "東京 3", "東京 4"}, true},
        {{"1", "2", "3", "4"}, false},
        {{"1,5", "2.000", "-3", "4"}, false},
    };
    // Writing each of the four labels five times brings the distinct share down to 0.2, so a zero
    // score comes from the labels being numbers and not from the deduction for mostly distinct
    // labels.
    for (const Case& c : cases) {
        std::vector<std::vector<V>> rows;
        for (int repeat = 0; repeat < 5; ++repeat)
            for (const V& label : c.labels) rows.push_back({label});
        // The temporary table lives until the end of this full expression, so the cells taken from
        // it are scored while it still exists.
        const double score = _category_score("Gruppe", column(*make_table({"x"}, rows), 0));
        EXPECT_EQ(score > 0.0, c.category) << c.labels.front().text;
    }

    // A whole table of numbered lines gets its suggestion.
    std::vector<std::vector<V>> rows;
    // Ten years with eight lines each give 80 rows. Each line label occurs ten times, as a real
    // category would.
    for (int year = 2015; year < 2025; ++year)
        for (int line = 1; line <= 8; ++line)
            rows.push_back({std::to_string(year), "Linie " + std::to_string(line), std::to_string(year * line)});
    auto suggestions = inspect_source(make_source(make_table({"Jahr", "Linie", "Fahrgäste"}, rows)));
    ASSERT_FALSE(suggestions.empty());
    EXPECT_EQ(suggestions[0].category_field, "Linie");
}

// Dates, months and quarters are periods: neither names for the category score nor numbers for
// the value score.
TEST(Detection, PeriodFormsAreNoNamesAndNoNumbers) {
    struct Case {
        std::vector<V> labels;
        // Category and value are judged independently, so the two flags can both be set: "Linie 1"
        // is a name and also yields a readable number, whereas a period is neither.
        bool category;
        bool value;
    } cases[] = {
        {{"Q1 2015", "Q2 2015", "Q3 2015", "Q4 2015"}, false, false},
        {{"2015Q1", "2015Q2", "2015Q3", "2015Q4"}, false, false},
        {{"2024-01-01T12:00", "2024-01-02T12:00", "2024-01-03T12:00", "2024-01-04T12:00"}, false, false},
        {{"März 2021", "April 2021", "Mai 2021", "Juni 2021"}, false, false},
        {{"01.03.2021", "01.04.2021", "01.05.2021", "01.06.2021"}, false, false},
        {{"Jan 1 2000", "Feb 1 2000", "Mar 1 2000", "Apr 1 2000"}, false, false},
        {{"Stadt 000", "Stadt 001", "Stadt 002", "Stadt 003"}, true, true},
        {{"Linie 1", "Linie 2", "Linie 3", "Linie 4"}, true, true},
        {{"A7", "A8", "A9", "A1"}, true, true},
        {{"Район 1", "Район 2", "Район 3", "Район 4"}, true, true},
        {{"1,5", "2.000", "-3", "4"}, false, true},
        {{"1.2024", "1.0856", "3.2021", "12.5"}, false, true},
    };
    // The last two label sets mark the border to the periods. "1.2024" resembles a month, but a
    // month written with a dot needs two digits, so it counts as a number.
    for (const Case& c : cases) {
        std::vector<std::vector<V>> rows;
        for (int repeat = 0; repeat < 5; ++repeat)
            for (const V& label : c.labels) rows.push_back({label});
        const auto table = make_table({"x"}, rows);
        const auto values = column(*table, 0);
        EXPECT_EQ(_category_score("Gruppe", values) > 0.0, c.category) << c.labels.front().text;
        EXPECT_EQ(_value_score("Gruppe", values) > 0.0, c.value) << c.labels.front().text;
    }
}

// 10 years × 4 quarters × 6 regions: the regions are the categories, the turnover the values.
TEST(Detection, QuarterTableSuggestsRegionsAndTurnover) {
    const char* regions[] = {"Nord", "Süd", "Ost", "West", "Mitte", "Küste"};
    std::vector<std::vector<V>> rows;
    // Produces 240 rows in which each region occurs 40 times. The summands for year, quarter and
    // region make the turnover vary with all three, and the ",5" gives it a decimal comma.
    for (int year = 2015; year < 2025; ++year)
        for (int quarter = 1; quarter <= 4; ++quarter)
            for (int r = 0; r < 6; ++r)
                rows.push_back({std::to_string(year), "Q" + std::to_string(quarter) + " " + std::to_string(year),
                                regions[r], std::to_string(1000 + year * 7 + quarter * 13 + r * 101) + ",5"});
    auto suggestions = inspect_source(make_source(make_table({"Jahr", "Quartal", "Region", "Umsatz"}, rows)));
    ASSERT_FALSE(suggestions.empty());
    // Both columns describe the time of the row, so either is accepted as the best time field. The
    // category and the value, by contrast, have to be exact.
    EXPECT_TRUE(suggestions[0].time_field == "Quartal" || suggestions[0].time_field == "Jahr") << suggestions[0].reason;
    EXPECT_EQ(suggestions[0].category_field, "Region") << suggestions[0].reason;
    EXPECT_EQ(suggestions[0].value_field, "Umsatz") << suggestions[0].reason;
    // Goes through the whole list, because a quarter column in a lower place would be just as
    // wrong. Quartal may appear as the time field alone.
    for (const auto& s : suggestions) EXPECT_NE(s.category_field, "Quartal") << s.reason;
    for (const auto& s : suggestions) EXPECT_NE(s.value_field, "Quartal") << s.reason;
}

// ---------------------------------------------------------------- the ranking against every triple

namespace {

// The ranking as a walk over every admissible triple makes it: time, category, value in field
// order, then a stable sort by score.
std::vector<ScoredTriple> rank_every_triple(const std::vector<RoleCandidate>& times,
                                            const std::vector<RoleCandidate>& categories,
                                            const std::vector<RoleCandidate>& values, size_t keep) {
    // Serves as the yardstick for _best_triples: it is slow but easy to verify, since it lists
    // everything first and cuts afterwards.
    std::vector<ScoredTriple> all;
    for (const RoleCandidate& t : times)
        for (const RoleCandidate& c : categories) {
            // A field can take one role per triple. Leaving out the pair here also spares the loop
            // over the values.
            if (c.field == t.field) continue;
            // The scores are added as (time + category) + value. This grouping matters, as
            // floating-point sums depend on it and the tests compare scores exactly.
            for (const RoleCandidate& v : values)
                if (v.field != t.field && v.field != c.field)
                    all.push_back({t.field, c.field, v.field, (t.score + c.score) + v.score});
        }
    // The sort has to be stable: the triples were collected in field order, and that order is what
    // decides between equal scores. An ordinary sort could leave ties in any order.
    std::stable_sort(all.begin(), all.end(),
                     [](const ScoredTriple& a, const ScoredTriple& b) { return a.score > b.score; });
    if (all.size() > keep) all.resize(keep);
    return all;
}

}  // namespace

namespace brivano::core {
// GoogleTest finds this function through the namespace of its argument, so it has to stand in the
// namespace of ScoredTriple. It makes a failed comparison show fields and scores.
void PrintTo(const ScoredTriple& t, std::ostream* os) {
    *os << "(" << t.time << "," << t.category << "," << t.value << " " << t.score << ")";
}
}  // namespace brivano::core

TEST(BestTriples, SameAsRankingEveryTripleOnRandomScores) {
    // Few distinct scores make many ties; 1e16 next to small scores makes sums that are equal only
    // after rounding (1e16 + 1 == 1e16), where a higher role score need not rank first.
    const double pool[] = {0.1, 0.2, 0.3, 0.5, 1.0, 1.5, 2.0, 7.25, 1e16, 1e16 + 2.0};
    // A fixed seed makes each run draw the same numbers, so the round named in a failure can be
    // reproduced.
    std::mt19937 random(20240611);
    for (int round = 0; round < 3000; ++round) {
        uint32_t fields = 1 + random() % 12;
        // Gives 2 to 10. With 2, all scores are 0.1 or 0.2 and ties abound; the huge scores at the
        // end of the pool come into play from 9 on.
        size_t spread = 2 + random() % 9;  // how many of the pool's scores this round draws from
        auto role = [&] {
            std::vector<RoleCandidate> list;
            // Fields are added in ascending order, which is the field order that ties rely on.
            // Each is left out with a chance of one in four, so the three lists differ and may be
            // empty.
            for (uint32_t f = 0; f < fields; ++f)
                if (random() % 4 != 0) list.push_back({f, pool[random() % spread]});
            return list;
        };
        std::vector<RoleCandidate> times = role(), categories = role(), values = role();
        // Every seventh round keeps 0 to 3 triples, to cover an empty result and cuts in the
        // middle of a tie. The other rounds use the normal limit.
        size_t keep = round % 7 == 0 ? random() % 4 : MAX_SUGGESTIONS;
        ASSERT_EQ(_best_triples(times, categories, values, keep), rank_every_triple(times, categories, values, keep))
            << "round " << round;
    }
}

TEST(BestTriples, AllScoresEqualKeepsTheFieldOrder) {
    // Every field in every role with one score: all 300·299·298 triples tie, so the first 20 in
    // field order win, however few of them the ranking visits.
    std::vector<RoleCandidate> all;
    for (uint32_t f = 0; f < 300; ++f) all.push_back({f, 4.5});
    std::vector<ScoredTriple> expected;
    // Time 0 and category 1 are the first pair in field order, and both fields are then taken, so
    // the values begin at 2. Fields 2 to 21 make 20 triples, each scoring 3 · 4.5 = 13.5.
    for (uint32_t v = 2; v < 22; ++v) expected.push_back({0, 1, v, 13.5});
    EXPECT_EQ(_best_triples(all, all, all, MAX_SUGGESTIONS), expected);
    // One empty role is enough to leave no triple, however many candidates the others have.
    EXPECT_TRUE(_best_triples(all, {}, all, MAX_SUGGESTIONS).empty());
}

TEST(Detection, SameSuggestionsAndProgressAsRankingEveryTriple) {
    // Random small tables of years, labels, numbers and copies of columns (equal scores), some
    // names given twice; the suggestions and reports must be those of the full walk.
    const char* names[] = {"Jahr", "Partei", "Wert", "Anteil", "id", "Gruppe", "x", "Datum", "Stimmen", "Jahr"};
    const char* labels[] = {"SPD", "CDU", "Grüne", "FDP", "AfD", "Linke", ""};
    std::mt19937 random(77);
    for (int round = 0; round < 60; ++round) {
        size_t width = 3 + random() % 10, height = 5 + random() % 40;
        std::vector<std::string> fields;
        std::vector<int> kinds;
        for (size_t c = 0; c < width; ++c) {
            // Two out of three names get the column number appended and become distinct. The rest
            // stay bare and can therefore occur twice.
            fields.push_back(std::string(names[random() % 10]) + (random() % 3 ? std::to_string(c) : ""));
            kinds.push_back(static_cast<int>(random() % 5));
        }
        std::vector<std::vector<V>> rows(height);
        for (size_t r = 0; r < height; ++r)
            for (size_t c = 0; c < width; ++c) {
                // The kinds are years from 1990 to 1997, labels including the empty one, decimal
                // numbers with a comma, a mixture of digits and labels, and copies of the column
                // before.
                switch (kinds[c]) {
                    case 0: rows[r].push_back(std::to_string(1990 + random() % 8).c_str()); break;
                    case 1: rows[r].push_back(labels[random() % 7]); break;
                    case 2:
                        rows[r].push_back(
                            (std::to_string(random() % 100) + "," + std::to_string(random() % 10)).c_str());
                        break;
                    case 3:
                        rows[r].push_back(random() % 4 ? std::to_string(random() % 5).c_str() : labels[random() % 3]);
                        break;
                    // The first column has nothing to copy and gets a constant. The conditional
                    // yields a temporary copy, so the vector may reallocate while the new element
                    // is added.
                    default: rows[r].push_back(c > 0 ? rows[r][c - 1] : V("A"));  // a copy of the column before
                }
            }
        auto table = make_table(fields, rows);

        std::vector<RoleCandidate> times, categories, values;
        std::vector<std::string> distinct;
        for (size_t c = 0; c < width; ++c) {
            // When a name is repeated, the first column with it counts and later ones are skipped.
            // The expected result thus assumes one candidate per name.
            if (std::find(distinct.begin(), distinct.end(), fields[c]) != distinct.end()) continue;
            // Numbers the distinct names and not the columns, because the triples are translated
            // back through this list further down.
            auto id = static_cast<uint32_t>(distinct.size());
            distinct.push_back(fields[c]);
            auto cells = column(*table, c);
            // A field is a candidate for a role when its score is above zero. The same field may
            // enter several lists; the ranking keeps the roles of a triple apart.
            if (double s = _time_score(fields[c], cells); s > 0) times.push_back({id, s});
            if (double s = _category_score(fields[c], cells); s > 0) categories.push_back({id, s});
            if (double s = _value_score(fields[c], cells); s > 0) values.push_back({id, s});
        }
        std::vector<ScoredTriple> expected = rank_every_triple(times, categories, values, MAX_SUGGESTIONS);

        std::vector<Report> reports;
        std::vector<FieldSuggestion> got = inspect_source(make_source(table), recorder(reports));
        ASSERT_EQ(got.size(), expected.size()) << "round " << round;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].time_field, distinct[expected[i].time]) << "round " << round;
            EXPECT_EQ(got[i].category_field, distinct[expected[i].category]) << "round " << round;
            EXPECT_EQ(got[i].value_field, distinct[expected[i].value]) << "round " << round;
            // Compares exactly, without a tolerance: both sides have to add the same role scores
            // in the same grouping.
            EXPECT_EQ(got[i].score, expected[i].score) << "round " << round;
        }

        // The combination reports of the full walk: its first and every 50th counted triple.
        int64_t total = std::max<int64_t>(1, static_cast<int64_t>(times.size() * categories.size() * values.size()));
        std::vector<Report> walk = {{"Feldtypen prüfen", 0, 4},
                                    {"Zeitfelder prüfen", 1, 4},
                                    {"Kategoriefelder prüfen", 2, 4},
                                    {"Wertfelder prüfen", 3, 4}};
        // Counts a combination even if its value field equals the time or the category, so the
        // count can exceed the number of ranked triples. Just the pairs with the same time and
        // category are left out, as in the inner condition below.
        int64_t count = 0;
        for (const RoleCandidate& t : times)
            for (const RoleCandidate& c : categories)
                if (c.field != t.field)
                    for (size_t v = 0; v < values.size(); ++v)
                        if (++count == 1 || count % 50 == 0) walk.push_back({"Kombinationen bewerten", count, total});
        walk.push_back({"Auswertung abgeschlossen", total, total});
        EXPECT_EQ(reports, walk) << "round " << round;
    }
}
