// The workbench's Brivano-CSV: what the preview shows, written as a pair of files.
#include "core/error.h"
#include "core/settings_file.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"
#include "workbench/export_csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace brivano::workbench;
using brivano::core::DataSource;
using brivano::core::DataSourcePtr;
using brivano::core::Json;
using brivano::test::make_source;
using brivano::test::make_table;
using brivano::test::read_file;
using brivano::test::TempDir;
using brivano::test::V;

namespace {

// The UTF-8 byte order mark. The whole-file comparisons below put it in front of the expected
// text, so an export without it fails them.
const std::string BOM = "\xEF\xBB\xBF";

// Rows chosen to hit one rule each: a name with a comma and one with quotes need CSV quoting, the
// numbers mix decimal comma and decimal point, and "A, B" has two rows for 2021 that differ in
// Land. The space and umlauts in path and dataset name exercise the file name cleaning.
DataSourcePtr polls() {
    return std::make_shared<const DataSource>(make_source(make_table({"Jahr", "Partei", "Wert", "Land"},
                                                                     {
                                                                         {"2020", "A, B", "2,5", "DE"},
                                                                         {"2020", "Say \"x\"", "0.5", "DE"},
                                                                         {"2021", "A, B", "1234,567", "DE"},
                                                                         {"2021", "C", "7", "DE"},
                                                                         {"2021", "A, B", "999", "AT"},
                                                                         {"2022", "Plain", "1", "DE"},
                                                                     }),
                                                          "/daten/Umfrage Größe.csv", "Umfrage Größe.csv"));
}

// Aggregate hiding and interpolation are switched off so that the expected numbers follow from the
// table rows alone.
Settings export_settings() {
    Settings settings;
    settings.time_field = "Jahr";
    settings.category_field = "Partei";
    settings.value_field = "Wert";
    settings.exclude_aggregates = false;
    settings.interpolate_missing_values = false;
    return settings;
}

}  // namespace

TEST(WorkbenchExport, WritesWhatThePreviewShows) {
    TempDir dir;
    Settings settings = export_settings();
    // Keeping only DE removes the AT row with 999, which leaves "A, B" a single value for 2021.
    settings.filter_field = "Land";
    settings.filter_values = {"DE"};
    settings.excluded_values = {"C"};
    // 2022 holds the only row of "Plain", so that category disappears along with the period. 2019
    // occurs in no row and is there to show that the metadata still records it.
    settings.excluded_periods = {"2022", "2019"};
    // The factor is given as text and multiplies each value: "2,5" becomes 2500 and "1234,567"
    // becomes 1234567.
    settings.value_factor = "1000";
    ExportRequest request = export_request(polls(), settings);
    request.folder = dir.path();
    ColumnIndexCache columns;
    brivano::core::ExportResult result = export_current(request, columns);

    // Each run of replaced characters gives one underscore, so "öß" in "Größe" shrinks to "Gr_e".
    // The first part is the file name without its extension, the second the dataset name, which
    // keeps its ".csv".
    EXPECT_EQ(result.csv_path, dir.path() / "Umfrage_Gr_e_Umfrage_Gr_e.csv_Partei_by_Jahr.csv");
    // "Say "x"" has no row for 2021 and is written as 0, since interpolation is off. Inner quotes
    // are doubled, and lines end in CRLF.
    EXPECT_EQ(read_file(result.csv_path), BOM +
                                              "name,2020,2021\r\n"
                                              "\"A, B\",2500,1234567\r\n"
                                              "\"Say \"\"x\"\"\",500,0\r\n");
    EXPECT_EQ(result.rows_written, 2);
    Json meta = Json::parse(read_file(result.meta_path));
    std::vector<std::string> members;
    for (const auto& [key, value] : meta.items()) members.push_back(key);
    // Comparing vectors checks the order of the members as well as their names, so a new metadata
    // key must be added here at its position.
    EXPECT_EQ(members, (std::vector<std::string>{
                           "created_at", "source", "dataset", "time_field", "category_field", "value_field",
                           "accumulate", "aggregation", "interpolate_missing_values", "spread_duplicate_times",
                           "histogram_scale", "excluded_periods", "rows_written", "period_count"}));
    // The periods come out sorted although the settings listed 2022 before 2019.
    EXPECT_EQ(meta["excluded_periods"], Json({"2019", "2022"}));
    EXPECT_EQ(meta["aggregation"], "none");
    EXPECT_EQ(meta["histogram_scale"], "Gesamtmaximum");
    EXPECT_EQ(meta["period_count"], 2);

    // Exporting again replaces both files.
    settings.value_factor = "1";
    // The new request starts without the test folder, so it has to be set again. polls() also
    // builds a second source object, while the column cache is the one already used for the first.
    request = export_request(polls(), settings);
    request.folder = dir.path();
    export_current(request, columns);
    // Reading through the path of the first result shows that the second export wrote to the same
    // name. With factor 1 the decimal comma of the input becomes a decimal point.
    EXPECT_NE(read_file(result.csv_path).find("\"A, B\",2.5,1234.567\r\n"), std::string::npos);
}

TEST(WorkbenchExport, RefusedWithoutSourceOrRows) {
    ColumnIndexCache columns;
    Settings settings = export_settings();
    try {
        export_current(export_request(nullptr, settings), columns);
        // Reached only if nothing was thrown; FAIL() then leaves the test. An exception of another
        // type passes the catch below and fails the test as well.
        FAIL();
    } catch (const brivano::core::Error& e) {
        EXPECT_EQ(std::string(e.what()), EXPORT_NO_SOURCE_MESSAGE);
    }
    settings.filter_field = "Land";
    // No row has FR, so the source is there but the filter leaves nothing to write.
    settings.filter_values = {"FR"};
    TempDir dir;
    ExportRequest request = export_request(polls(), settings);
    request.folder = dir.path();
    try {
        export_current(request, columns);
        FAIL();
    } catch (const brivano::core::Error& e) {
        EXPECT_EQ(std::string(e.what()), EXPORT_NO_ROWS_MESSAGE);
    }
    // The refusal has to come before anything is created in the folder, so not even an empty file
    // may remain.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Three rows share one day and one substance. Spreading gives each its own internal period,
// "2020-01-05__brivanospread__0000of0003" being the first, while the CSV header prints just the
// date and therefore repeats it three times.
TEST(WorkbenchExport, SpreadPeriodsShowTheirBaseInTheHeader) {
    TempDir dir;
    auto source = std::make_shared<const DataSource>(
        make_source(make_table({"Tag", "Stoff", "Wert", "Station"}, {{"2020-01-05", "NO2", "1", "a"},
                                                                     {"2020-01-05", "NO2", "2", "b"},
                                                                     {"2020-01-05", "NO2", "3", "c"},
                                                                     {"2020-01-06", "NO2", "4", "a"}}),
                    "/x/..csv", ".csv"));
    Settings settings = export_settings();
    settings.time_field = "Tag";
    settings.category_field = "Stoff";
    settings.spread_duplicate_times = true;
    ExportRequest request = export_request(source, settings);
    request.folder = dir.path();
    ColumnIndexCache columns;
    brivano::core::ExportResult result = export_current(request, columns);
    EXPECT_EQ(read_file(result.csv_path), BOM + "name,2020-01-05,2020-01-05,2020-01-05,2020-01-06\r\nNO2,1,2,3,4\r\n");
    EXPECT_EQ(result.periods.front(), "2020-01-05__brivanospread__0000of0003");
    // Path and dataset name begin with dots here; the finished name starts with neither a dot nor
    // an underscore.
    EXPECT_EQ(result.csv_path.filename(), "csv_Stoff_by_Tag.csv");
}

TEST(WorkbenchExport, StemKeepsOnlySafeCharacters) {
    struct Case {
        const char *path, *dataset, *time, *category, *stem;
    };
    // In the second case each name consists of replaced characters alone, so only the fixed word
    // "by" survives. In the third the closing parenthesis leaves no underscore at the end.
    const Case cases[] = {
        {"/d/a b.csv", "a b.csv", "Zeit", "Kat", "a_b_a_b.csv_Kat_by_Zeit"},
        {"/d/ä.csv", "…", "ö", "ü", "by"},  // runs of other characters and the ends
        {"/d/x.db", "Tabelle 1", "Jahr (neu)", "Land", "x_Tabelle_1_Land_by_Jahr_neu"},
    };
    // The source gets no table because the stem is built from names only. The streamed path tells
    // which case failed.
    for (const Case& c : cases)
        EXPECT_EQ(workbench_export_stem(make_source(nullptr, c.path, c.dataset), c.time, c.category), c.stem) << c.path;
}

// The category count is taken from rows_written and the number of periods from the length of the
// periods list, here 3 and 2.
TEST(WorkbenchExport, SummaryTexts) {
    brivano::core::ExportResult result;
    result.csv_path = "/e/a.csv";
    result.rows_written = 3;
    result.periods = {"2020", "2021"};
    EXPECT_EQ(export_summary(result, "keine Filter"),
              "Export erstellt: /e/a.csv. 3 Kategorien, 2 Zeitpunkte. Filter: keine Filter. Diese Quelle und Auswahl "
              "sind für den nächsten Start gespeichert.");
    EXPECT_EQ(export_done_text(result), "CSV erstellt:\n/e/a.csv");
}
