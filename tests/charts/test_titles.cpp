/*
 * Checks the words around a chart: its title, the period behind it, the selection line, the source
 * name and the link. The plain text functions are called with literals. The link test builds its
 * sources in memory through source_with, which fills a table and hangs it on a data source without
 * touching the disk. Numbers in titles follow the same styles as the values, which one test
 * confirms through format_value.
 */
#include "charts/titles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace brivano::charts;
using brivano::core::Cell;
using brivano::core::DataSource;
using brivano::core::Table;

namespace {

// A source whose table holds the given fields and rows of texts ("" gives an empty cell).
std::shared_ptr<DataSource> source_with(std::vector<std::string> fields,
                                        const std::vector<std::vector<std::string>>& rows) {
    auto table = std::make_shared<Table>(std::move(fields));
    for (const auto& row : rows) {
        auto cells = table->append_row();
        // A row must have no more texts than there are fields; cells without a text are left as
        // append_row made them.
        for (std::size_t i = 0; i < row.size(); ++i)
            if (!row[i].empty()) cells[i] = Cell::from_text(table->store(row[i]));
    }
    auto source = std::make_shared<DataSource>();
    source->kind = brivano::core::SourceKind::CSV;
    source->path = "/daten/umfrage.csv";
    source->dataset = "umfrage.csv";
    source->rows = table;
    return source;
}

}  // namespace

TEST(Titles, TitleFallsBackToFieldThenWert) {
    EXPECT_EQ(chart_title("  Stromerzeugung ", "Menge"), "Stromerzeugung");
    EXPECT_EQ(chart_title("   ", " Menge "), "Menge");
    EXPECT_EQ(chart_title("", ""), "Wert");
}

TEST(Titles, PeriodBehindTitleOnlyWhenShownAndPresent) {
    // The period goes through the period label rules, so 12345 is grouped and a record group
    // suffix disappears. An empty period leaves no colon behind.
    EXPECT_EQ(title_with_period("Menge", "12345", true, Grouping::dot), "Menge: 12.345");
    EXPECT_EQ(title_with_period("Menge", "2020-01-05__brivanospread__0001of0003", true, Grouping::dot),
              "Menge: 2020-01-05");
    EXPECT_EQ(title_with_period("Menge", "", true, Grouping::dot), "Menge");
    EXPECT_EQ(title_with_period("Menge", "2020", false, Grouping::dot), "Menge");
}

TEST(Titles, VideoNumberStyleFallsBackPerEntry) {
    NumberStyle none = number_style_for_video({});
    EXPECT_EQ(none.grouping, Grouping::none);
    EXPECT_FALSE(none.decimals);
    EXPECT_EQ(none.unit, "");
    NumberStyle full = number_style_for_video({.number_format = "blank", .decimal_places = 2, .unit = "t"});
    EXPECT_EQ(format_value(1234.5, full), "1 234,50 t");
}

TEST(Titles, SelectionTextNamesColumnAndValues) {
    struct Case {
        const char* field;
        std::vector<std::string> chosen;
        const char* shown;
        const char* expected;
    };
    // Chosen values win over the shown text, which serves only when none are chosen. Up to four
    // are listed, sorted without regard to case; six give the first four and +2. Ö comes after p,
    // not beside o as in a German dictionary.
    const Case cases[] = {
        {"(keine)", {"a"}, "a", "Auswahlspalte: (keine)"},
        {"", {}, "(alle)", "Auswahlspalte: (keine)"},
        {"Land", {}, "(alle)", "Auswahlspalte: Land = (alle)"},
        {"Land", {}, "", "Auswahlspalte: Land = (alle)"},
        {"Land", {}, "Polen", "Auswahlspalte: Land = Polen"},
        {"Land", {"polen", "Österreich", "Belgien"}, "(3 Werte)", "Auswahlspalte: Land = Belgien, polen, Österreich"},
        {"Land", {"e", "D", "c", "B", "a", "F"}, "(6 Werte)", "Auswahlspalte: Land = a, B, c, D +2"},
        {"Land", {"d", "c", "b", "a"}, "", "Auswahlspalte: Land = a, b, c, d"},
    };
    for (const auto& c : cases) EXPECT_EQ(selection_text(c.field, c.chosen, c.shown), c.expected) << c.expected;
}

TEST(Titles, SourceTextNamesFileAndDifferingDataset) {
    EXPECT_EQ(chart_source_text(nullptr), "Datenquelle");
    DataSource source;
    EXPECT_EQ(chart_source_text(&source), "Datenquelle");
    source.path = "/daten/umfrage.csv";
    source.dataset = "umfrage.csv";
    // The dataset is left out when it repeats the file name, as it does for a CSV file.
    EXPECT_EQ(chart_source_text(&source), "umfrage.csv");
    source.path = "/daten/strom.sqlite";
    source.dataset = "erzeugung";
    EXPECT_EQ(chart_source_text(&source), "strom.sqlite / erzeugung");
    source.dataset = "";
    EXPECT_EQ(chart_source_text(&source), "strom.sqlite");
}

TEST(Titles, UrlFromTheFirstFittingColumnWithinThousandRows) {
    EXPECT_EQ(chart_url_text(nullptr), "");
    // Column names match case-insensitively anywhere; columns are tried in field order.
    auto source = source_with(
        {"Land", "Quelle URL", "WebSite"},
        {{"https://land.example", "ftp://x", "  http://site.example/a   b "}, {"", "https://quelle.example", ""}});
    // Quelle URL stands before WebSite, so its second row wins over the address in WebSite's first
    // row. The ftp text is passed over, and Land is ignored because its name does not fit.
    EXPECT_EQ(chart_url_text(source.get()), "https://quelle.example");
    // Normalised: trimmed, inner white space runs made one blank.
    source = source_with({"Land", "Quelle URL", "WebSite"}, {{"x", "ftp://x", "  http://site.example/a   b "}});
    EXPECT_EQ(chart_url_text(source.get()), "http://site.example/a b");
    source = source_with({"Land", "Wert"}, {{"https://land.example", "1"}});
    EXPECT_EQ(chart_url_text(source.get()), "");
    source = source_with({"Link"}, {});
    EXPECT_EQ(chart_url_text(source.get()), "");

    // A thousand rows without an address push the first real one to row 1001, just beyond the
    // search limit. Putting one at index 999, the thousandth row, then shows that the limit itself
    // is still included.
    std::vector<std::vector<std::string>> rows(1000, {"keine Adresse"});
    rows.push_back({"https://spaet.example"});
    source = source_with({"link"}, rows);
    EXPECT_EQ(chart_url_text(source.get()), "");
    rows[999] = {"https://gerade.example"};
    source = source_with({"link"}, rows);
    EXPECT_EQ(chart_url_text(source.get()), "https://gerade.example");
}
