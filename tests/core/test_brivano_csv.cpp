// The Brivano-CSV and its metadata file, byte for byte.
#include "core/brivano_csv.h"
#include "core/error.h"
#include "core/snapshots.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <regex>

namespace fs = std::filesystem;
using namespace brivano::core;
using brivano::test::make_source;
using brivano::test::make_table;
using brivano::test::read_file;
using brivano::test::TempDir;
using brivano::test::V;

namespace {

// Years and parties are deliberately unsorted, and "Grüne" has no row for 2020, so exports must
// sort both axes and fill a gap. The numbers use German notation: "1.234.567" is 1234567 and "0,5"
// is 0.5. Two party names need quoting in CSV, one for its comma and one for its quotes.
std::shared_ptr<Table> poll_rows() {
    return make_table({"Datum", "Partei", "Wert"}, {{"2021", "Grüne", "0,5"},
                                                    {"2020", "CDU, CSU", "1.234.567"},
                                                    {"2021", "CDU, CSU", "2"},
                                                    {"2020", "Die \"Partei\"", "3,25"},
                                                    {"2021", "Die \"Partei\"", "1"}});
}

// The metadata text with its time stamp replaced, after checking the stamp's form.
std::string without_timestamp(std::string json) {
    std::smatch match;
    // Checks the form only, to the second and without a time zone; the digits need not make a real
    // date. The group covers the stamp without its quotes.
    std::regex stamp("\"created_at\": \"(\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2})\"");
    EXPECT_TRUE(std::regex_search(json, match, stamp)) << json;
    // EXPECT_TRUE does not end the function, so a failed search arrives here with an empty match.
    // Position and length are read before replace runs, because match refers into json and is no
    // longer valid once the text changes.
    if (!match.empty()) json.replace(match.position(1), match.length(1), "T");
    return json;
}

}  // namespace

// A comma, a double quote, a line feed or a carriage return puts the cell in quotes, and inner
// quotes are doubled. Semicolons and blanks at the edges do not, and the blanks are kept.
TEST(BrivanoCsv, CellQuoting) {
    struct Case {
        const char* text;
        const char* cell;
    };
    const Case cases[] = {
        {"SPD", "SPD"},
        {"CDU, CSU", "\"CDU, CSU\""},
        {"Die \"Partei\"", "\"Die \"\"Partei\"\"\""},
        {"a\nb", "\"a\nb\""},
        {"a\rb", "\"a\rb\""},
        {"Grüne; Linke", "Grüne; Linke"},
        {" blank ", " blank "},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(csv_cell(c.text), c.cell) << c.text;
}

TEST(BrivanoCsv, ExportWritesBothFilesByteExact) {
    TempDir dir;
    auto source = make_source(poll_rows());
    // Neither a nor b exists yet; the export has to create both folders.
    ExportResult result = export_brivano_csv(source, "Datum", "Partei", "Wert", false, "auto", dir / "a" / "b");

    EXPECT_EQ(result.csv_path, dir / "a" / "b" / "umfrage_umfrage.csv_Partei_by_Datum.csv");
    EXPECT_EQ(result.meta_path, dir / "a" / "b" / "umfrage_umfrage.csv_Partei_by_Datum.json");
    // Counts the lines below the CSV header, one for each category, not the five source rows.
    EXPECT_EQ(result.rows_written, 3);
    EXPECT_EQ(result.periods, (std::vector<std::string>{"2020", "2021"}));
    EXPECT_EQ(result.categories, (std::vector<std::string>{"CDU, CSU", "Die \"Partei\"", "Grüne"}));

    // The file starts with the UTF-8 byte order mark and ends each line with CR LF. Numbers are
    // written with a decimal point and no grouping, and the missing 2020 value of "Grüne" becomes
    // 0.
    EXPECT_EQ(read_file(result.csv_path),
              "\xEF\xBB\xBF"
              "name,2020,2021\r\n"
              "\"CDU, CSU\",1234567,2\r\n"
              "\"Die \"\"Partei\"\"\",3.25,1\r\n"
              "Grüne,0,0.5\r\n");
    // The requested "auto" is recorded as the method it came to, here "sum". Unlike the CSV, this
    // file uses plain line feeds and has none after the closing brace.
    EXPECT_EQ(without_timestamp(read_file(result.meta_path)),
              "{\n"
              "  \"created_at\": \"T\",\n"
              "  \"source\": \"/daten/umfrage.csv\",\n"
              "  \"dataset\": \"umfrage.csv\",\n"
              "  \"time_field\": \"Datum\",\n"
              "  \"category_field\": \"Partei\",\n"
              "  \"value_field\": \"Wert\",\n"
              "  \"accumulate\": false,\n"
              "  \"aggregation\": \"sum\",\n"
              "  \"rows_written\": 3,\n"
              "  \"period_count\": 2\n"
              "}");
}

TEST(BrivanoCsv, AccumulatedExportAndEmptyResult) {
    TempDir dir;
    ExportResult result =
        export_brivano_csv(make_source(poll_rows()), "Datum", "Partei", "Wert", true, "none", dir.path());
    // Each value adds to the ones before it in its line: 1234567 + 2 = 1234569 and 3.25 + 1 =
    // 4.25. The gap counts as 0, so "Grüne" goes from 0 to 0.5.
    EXPECT_EQ(read_file(result.csv_path),
              "\xEF\xBB\xBF"
              "name,2020,2021\r\n"
              "\"CDU, CSU\",1234567,1234569\r\n"
              "\"Die \"\"Partei\"\"\",3.25,4.25\r\n"
              "Grüne,0,0.5\r\n");

    // No usable row: a header of its own and counts of 0.
    auto empty = make_table({"Datum", "Partei", "Wert"}, {{"2020", "", "1"}});
    // The only row has an empty category and is dropped, and its period goes with it, so the
    // header shrinks to "name". The file names are the same as above, so this export replaces the
    // first one.
    ExportResult none = export_brivano_csv(make_source(empty), "Datum", "Partei", "Wert", true, "none", dir.path());
    EXPECT_EQ(none.rows_written, 0);
    EXPECT_EQ(read_file(none.csv_path), "\xEF\xBB\xBFname\r\n");
}

TEST(BrivanoCsv, StemFromNonAsciiNamesAndRepeatedExportReplaces) {
    TempDir dir;
    auto source = make_source(poll_rows(), "/daten/Wählerbefragung Ü.csv", "Wählerbefragung Ü.csv");
    ExportResult first = export_brivano_csv(source, "Datum", "Partei", "Wert", false, "none", dir.path());
    // A run of characters outside the permitted set becomes one underscore: "ä" gives one, and so
    // does " Ü" with its blank. The second underscore in the middle is the separator between file
    // stem and dataset name.
    EXPECT_EQ(first.csv_path.filename(), "W_hlerbefragung__W_hlerbefragung_.csv_Partei_by_Datum.csv");
    ExportResult second = export_brivano_csv(source, "Datum", "Partei", "Wert", true, "sum", dir.path());
    // Accumulation and aggregation are not part of the name, so exports that differ only in these
    // replace each other.
    EXPECT_EQ(second.csv_path, first.csv_path);
    EXPECT_NE(read_file(second.meta_path).find("\"accumulate\": true"), std::string::npos);
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 2u);  // both replaced, no temporary file left behind

    auto nameless = make_source(poll_rows(), "/daten/ÄÖ.csv", "ÄÖ.csv");
    // Underscores and dots left at the start of the name and underscores at its end are cut off,
    // leaving "csv___by". Of the three underscores in the middle, one stands for "Ö" and two are
    // separators.
    EXPECT_EQ(export_brivano_csv(nameless, "Ü", "Ö", "Wert", false, "none", dir.path()).csv_path.filename(),
              "csv___by.csv");
}

TEST(BrivanoCsv, FailureReplacesNeitherFileOfThePair) {
    TempDir dir;
    const fs::path csv = dir / "umfrage_umfrage.csv_Partei_by_Datum.csv";
    const fs::path meta = dir / "umfrage_umfrage.csv_Partei_by_Datum.json";
    // An earlier CSV, and a folder standing where the metadata file should go: its rename fails
    // only after the new CSV has been renamed into place.
    brivano::test::write_file(csv, "alt");
    fs::create_directories(meta / "x");
    try {
        export_brivano_csv(make_source(poll_rows()), "Datum", "Partei", "Wert", false, "none", dir.path());
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()), "Ist ein Ordner: " + meta.string());
        EXPECT_EQ(error.kind(), ErrorKind::Io);
    }
    // The new CSV was already in place when the second rename failed, so the old content must have
    // been brought back.
    EXPECT_EQ(read_file(csv), "alt");
    EXPECT_TRUE(fs::is_directory(meta));
    // Counts direct entries only: the CSV and the folder, but not the x inside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);  // no temporaries

    // Without an earlier CSV there is none afterwards either.
    fs::remove(csv);
    // With nothing to bring back, undoing the export means removing the new CSV. Only the blocking
    // folder remains.
    EXPECT_THROW(export_brivano_csv(make_source(poll_rows()), "Datum", "Partei", "Wert", false, "none", dir.path()),
                 Error);
    EXPECT_FALSE(fs::exists(csv));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    // A file standing where the folder should be: the message names the CSV the user asked for.
    brivano::test::write_file(dir / "datei", "x");
    try {
        // "datei" is a file, so the folder below it cannot be created and the export fails before
        // there is anything to undo.
        export_brivano_csv(make_source(poll_rows()), "Datum", "Partei", "Wert", false, "none", dir / "datei" / "sub");
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Ist kein Ordner: " + (dir / "datei" / "sub" / "umfrage_umfrage.csv_Partei_by_Datum.csv").string());
    }
}

TEST(BrivanoCsv, WorkbenchMembersStandBeforeTheCounts) {
    Json extra = Json::object();
    extra["interpolate_missing_values"] = true;
    extra["spread_duplicate_times"] = false;
    extra["histogram_scale"] = "Gesamtmaximum";
    extra["excluded_periods"] = Json::array({"2019"});
    // 3 and 2 are passed in as the counts of rows and periods; they are not worked out from the
    // table.
    Json meta = brivano_metadata(make_source(poll_rows()), "Datum", "Partei", "Wert", true, "average", 3, 2, extra);
    std::vector<std::string> keys;
    // Compares names and order, not values. The expected order is not alphabetical, so Json must
    // keep members in the order they were added, with those of extra between "aggregation" and
    // "rows_written".
    for (const auto& [key, value] : meta.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"created_at", "source", "dataset", "time_field", "category_field",
                                              "value_field", "accumulate", "aggregation", "interpolate_missing_values",
                                              "spread_duplicate_times", "histogram_scale", "excluded_periods",
                                              "rows_written", "period_count"}));
}
