/*
 * Checks how date and time cells of workbooks become text, from the smallest step up to whole
 * files. A number format is first sorted into date, time or number; a serial day number is then
 * written as text according to that kind and to the workbook's 1900 or 1904 date system. The cell
 * tests send short XML texts through both steps, and the archive test adds the styles and workbook
 * parts of a zip. The last tests load files of different formats with the same data and expect
 * equal periods and values, so that a date means the same wherever it was stored.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/detection.h"
#include "core/readers/csv_reader.h"
#include "core/readers/load_source.h"
#include "core/readers/reader_test_util.h"
#include "core/readers/workbook_dates.h"
#include "core/readers/xlsx_reader.h"
#include "core/snapshots.h"
#include "support/temp_dir.h"

using namespace brivano::core;
using brivano::test::Cells;
using brivano::test::READER_DATA;
using brivano::test::table_rows;

namespace {

// ---------------------------------------------------------------- number format codes

struct FormatCase {
    // The code as it reads after XML unescaping; it is also what a failure prints for the case.
    const char* code;
    DateFormKind kind;
};
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.code; }

class FormatKind : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatKind, OfCode) { EXPECT_EQ(excel_format_kind(GetParam().code), GetParam().kind); }

// Letters count only outside quotes, escapes and colour brackets: 0 "m" and 0\d stay numbers
// although they contain an m and a d. An m beside h or s means minutes, otherwise a month.
// Brackets around h or m mark elapsed time and keep their meaning, unlike [Red]. A code with both
// date and time parts is a Date. The letters in General and the E of an exponent do not make a
// date either.
INSTANTIATE_TEST_SUITE_P(
    Codes, FormatKind,
    testing::Values(FormatCase{"yyyy-mm-dd", DateFormKind::Date}, FormatCase{"dd.mm.yyyy hh:mm", DateFormKind::Date},
                    FormatCase{"yyyy\\-mm\\-dd\\ hh:mm:ss", DateFormKind::Date},  // LibreOffice
                    FormatCase{"[$-409]d-mmm-yy;@", DateFormKind::Date}, FormatCase{"mmm yyyy", DateFormKind::Date},
                    FormatCase{"m", DateFormKind::Date},      // a month on its own
                    FormatCase{"hh:mm", DateFormKind::Time},  // m after h: minutes
                    FormatCase{"mm:ss", DateFormKind::Time},  // m before s: minutes
                    FormatCase{"h:mm:ss AM/PM", DateFormKind::Time}, FormatCase{"[h]:mm:ss", DateFormKind::Time},
                    FormatCase{"[mm]:ss", DateFormKind::Time}, FormatCase{"h \"Uhr\"", DateFormKind::Time},
                    FormatCase{"[Red]0.00", DateFormKind::Number}, FormatCase{"0 \"m\"", DateFormKind::Number},
                    FormatCase{"#,##0 \"Tage\";[Red]-#,##0 \"Tage\"", DateFormKind::Number},
                    FormatCase{"0\\d", DateFormKind::Number},
                    FormatCase{"_(* #,##0_);_(* (#,##0)", DateFormKind::Number},
                    FormatCase{"General", DateFormKind::Number}, FormatCase{"0.00E+00", DateFormKind::Number},
                    FormatCase{"@", DateFormKind::Number}, FormatCase{"", DateFormKind::Number}));

TEST(FormatKind, BuiltInIds) {
    // Built-in ids are known by number alone, without a format code.
    for (int64_t id : {14, 15, 16, 17, 22, 27, 30, 36, 50, 57, 58})
        EXPECT_EQ(excel_builtin_format_kind(id), DateFormKind::Date) << id;
    // 32 and 35 are times although they lie between the date ids 30 and 36, so one closed range
    // for dates would be wrong.
    for (int64_t id : {18, 19, 20, 21, 45, 46, 47, 32, 35})
        EXPECT_EQ(excel_builtin_format_kind(id), DateFormKind::Time) << id;
    // Neighbours of the date and time ids, such as 13, 37, 44, 48 and 59, must stay numbers.
    // Custom ids start at 164; without its code such an id says nothing about dates.
    for (int64_t id : {0, 1, 2, 9, 10, 11, 12, 13, 37, 44, 48, 49, 59, 164, -1})
        EXPECT_EQ(excel_builtin_format_kind(id), DateFormKind::Number) << id;
}

// ---------------------------------------------------------------- serial numbers

struct SerialCase {
    const char* name;
    // Counts days; the fraction is the part of the day that has passed, so 0.5 is noon.
    double serial;
    // Selects the date system. The same day has a number 1462 lower in the 1904 system: 40543
    // there is 42005 in the 1900 system, both 2015-01-01.
    bool date1904;
    DateFormKind kind;
    // nullopt means that the number cannot be written as a date or time.
    std::optional<std::string> text;
};
void PrintTo(const SerialCase& c, std::ostream* os) { *os << c.name; }

class SerialText : public testing::TestWithParam<SerialCase> {};

TEST_P(SerialText, Text) {
    const SerialCase& c = GetParam();
    EXPECT_EQ(excel_serial_text(c.serial, c.date1904, c.kind), c.text);
}

constexpr auto D = DateFormKind::Date;
constexpr auto T = DateFormKind::Time;
// 42370 is 2016-01-01. The time is 46,800 + 2,700 + 0.6 = 49,500.6 seconds, which rounds to
// 49,501, that is 13:45:01.
const double AT_13_45_00_6 = 42370 + (13 * 3600 + 45 * 60 + 0.6) / 86400.0;

// Rounding to seconds can change the day: 0.999995 of a day is 86,399.568 seconds, which rounds to
// a full day and turns 2015-01-01 into 2015-01-02. The 1900 system counts a 29 February 1900 that
// never existed, so 60 has no text while 59 and 61 are neighbouring days. A time kind gives a bare
// time only below 1; 1.25 keeps its day. NaN, infinity and 1e300 give no text; converting them to
// an integer type would be undefined in C++.
INSTANTIATE_TEST_SUITE_P(
    Serials, SerialText,
    testing::Values(
        SerialCase{"new_year_2015", 42005, false, D, "2015-01-01"},
        SerialCase{"noon", 42005.5, false, D, "2015-01-01 12:00:00"},
        SerialCase{"fraction_rounds_up_to_second", AT_13_45_00_6, false, D, "2016-01-01 13:45:01"},
        SerialCase{"last_half_second_is_next_day", 42005.999995, false, D, "2015-01-02"},
        SerialCase{"first_day", 1, false, D, "1900-01-01"},
        SerialCase{"before_the_leap_bug", 59, false, D, "1900-02-28"},
        SerialCase{"fictitious_29_february", 60, false, D, std::nullopt},
        SerialCase{"after_the_leap_bug", 61, false, D, "1900-03-01"}, SerialCase{"day_zero", 0, false, D, std::nullopt},
        SerialCase{"last_day", 2958465, false, D, "9999-12-31"},
        SerialCase{"beyond_9999", 2958466, false, D, std::nullopt}, SerialCase{"absurd", 1e300, false, D, std::nullopt},
        SerialCase{"negative", -1, false, D, std::nullopt},
        SerialCase{"not_a_number", std::numeric_limits<double>::quiet_NaN(), false, D, std::nullopt},
        SerialCase{"infinite", std::numeric_limits<double>::infinity(), false, D, std::nullopt},
        SerialCase{"epoch_1904", 0, true, D, "1904-01-01"},
        SerialCase{"new_year_2015_in_1904", 40543, true, D, "2015-01-01"},
        SerialCase{"time_of_day", 0.5, false, T, "12:00:00"}, SerialCase{"midnight", 0, false, T, "00:00:00"},
        SerialCase{"time_of_day_1904", 0.25, true, T, "06:00:00"},
        SerialCase{"time_with_a_day", 1.25, false, T, "1900-01-01 06:00:00"},
        SerialCase{"number_format", 42005, false, DateFormKind::Number, std::nullopt}));

TEST(SerialText, FromStoredText) {
    // The text must be a number from end to end. Exponent form and surrounding spaces are
    // accepted, but the trailing letter of "42005x" makes the whole text invalid instead of giving
    // 42005.
    EXPECT_EQ(excel_serial_text(std::string_view("4.2005E4"), false, D), "2015-01-01");
    EXPECT_EQ(excel_serial_text(std::string_view(" 42005 "), false, D), "2015-01-01");
    for (std::string_view text : {"", "abc", "42005x", "#NV"})
        EXPECT_EQ(excel_serial_text(text, false, D), std::nullopt) << text;
}

// ---------------------------------------------------------------- ODS date values

TEST(OdsDateValue, Forms) {
    // A fraction of a second is rounded and carried as far as needed: 23:59:59.7 on 31 December
    // 2015 gives 2016-01-01. Midnight loses its time part. A zone such as +01:00 is dropped
    // without shifting the clock time. Days that do not exist, a time without seconds, extra
    // characters, the year 0000 and a year of five digits give nullopt.
    struct Case {
        const char* value;
        std::optional<std::string> text;
    } cases[] = {
        {"2015-01-01", "2015-01-01"},
        {"2015-01-01T13:45:00", "2015-01-01 13:45:00"},
        {"2015-01-01T00:00:00", "2015-01-01"},
        {"2016-01-01T13:45:00.6", "2016-01-01 13:45:01"},
        {"2015-12-31T23:59:59.7", "2016-01-01"},
        {"2015-01-01T13:45:00Z", "2015-01-01 13:45:00"},
        {"2015-01-01T13:45:00+01:00", "2015-01-01 13:45:00"},
        {"2015-02-30", std::nullopt},
        {"2015-13-01", std::nullopt},
        {"01/01/15", std::nullopt},
        {"2015-01-01T13:45", std::nullopt},
        {"2015-01-01X", std::nullopt},
        {"10000-01-01", std::nullopt},
        {"0000-01-01", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ods_date_value_text(c.value), c.text) << c.value;
}

// ---------------------------------------------------------------- cells of a sheet

const std::string NS = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

// Styles: 0 General, 1 built-in date 14, 2 custom date, 3 [Red]0.00, 4 0 "m", 5 custom time,
// 6 built-in date-time 22, 7 a custom code that overrides built-in id 14 with a number.
const std::string STYLES =
    "<styleSheet " + NS +
    "><numFmts count=\"4\"><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"[Red]0.00\"/><numFmt numFmtId=\"166\" formatCode=\"0 &quot;m&quot;\"/>"
    "<numFmt numFmtId=\"167\" formatCode=\"hh:mm\"/></numFmts>"
    "<cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs>"
    "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\" applyNumberFormat=\"1\"/><xf numFmtId=\"164\"/>"
    "<xf numFmtId=\"165\"/><xf numFmtId=\"166\"/><xf numFmtId=\"167\"/><xf "
    "numFmtId=\"22\"/><xf/></cellXfs></styleSheet>";

// Puts the cells into the only row of the sheet, which the reader takes as the header.
std::string sheet(const std::string& cells) {
    return "<worksheet " + NS + "><sheetData><row r=\"1\">" + cells + "</row></sheetData></worksheet>";
}

// Reads one cell by way of the header: its text becomes the field name. The only shared string,
// index 0, is "42005", the same digits as the date number, so a shared string that was treated as
// a date would show up at once.
std::string first_cell(const std::string& cell, bool date1904 = false) {
    // A cell's style index counts only the xf entries in cellXfs. STYLES also has one with date id
    // 14 in cellStyleXfs; if that were counted, the indexes would shift and style 0 would become a
    // date.
    XlsxDateStyles dates = XlsxDateStyles::from_styles_xml(STYLES, date1904);
    Table t =
        xlsx_table_from_xml("<sst " + NS + "><si><t>42005</t></si></sst>", sheet(cell), std::nullopt, nullptr, &dates);
    return t.fields().at(0);
}

TEST(XlsxDateCells, StyleDecides) {
    // A value is rewritten only if it is numeric (no t, or t="n") and its style is a date or time.
    // Where the number has no date, as with -5, 60 or 1E+300, the stored text stays character for
    // character. Strings, booleans and errors keep their text even under date style 1.
    struct Case {
        const char* cell;
        const char* text;
    } cases[] = {
        {R"(<c s="1"><v>42005</v></c>)", "2015-01-01"},
        {R"(<c s="1" t="n"><v>42005</v></c>)", "2015-01-01"},
        {R"(<c s="2"><v>42005.5</v></c>)", "2015-01-01 12:00:00"},
        {R"(<c s="6"><v>42005.25</v></c>)", "2015-01-01 06:00:00"},
        {R"(<c s="5"><v>0.5</v></c>)", "12:00:00"},
        {R"(<c s="0"><v>42005</v></c>)", "42005"},
        {R"(<c><v>42005</v></c>)", "42005"},  // no style: style 0
        {R"(<c s="3"><v>42005</v></c>)", "42005"},
        {R"(<c s="4"><v>42005</v></c>)", "42005"},
        {R"(<c s="7"><v>42005</v></c>)", "42005"},  // an xf without format id is General
        {R"(<c s="8"><v>42005</v></c>)", "42005"},  // style index out of range
        {R"(<c s="-1"><v>42005</v></c>)", "42005"},
        {R"(<c s="x"><v>42005</v></c>)", "42005"},
        {R"(<c s="1"><v>-5</v></c>)", "-5"},
        {R"(<c s="1"><v>60</v></c>)", "60"},
        {R"(<c s="1"><v>1E+300</v></c>)", "1E+300"},
        {R"(<c s="1" t="s"><v>0</v></c>)", "42005"},  // a shared string stays text
        {R"(<c s="1" t="str"><v>42005</v></c>)", "42005"},
        {R"(<c s="1" t="inlineStr"><is><t>42005</t></is></c>)", "42005"},
        {R"(<c s="1" t="b"><v>1</v></c>)", "1"},
        {R"(<c s="1" t="e"><v>#NV</v></c>)", "#NV"},
        {R"(<c s="1"/>)", "Spalte 1"},  // no value: an empty header cell
    };
    for (const auto& c : cases) EXPECT_EQ(first_cell(c.cell), c.text) << c.cell;
    // The date system is handed over together with the styles; nothing in the cell itself tells
    // which one applies.
    EXPECT_EQ(first_cell(R"(<c s="1"><v>40543</v></c>)", true), "2015-01-01");
}

TEST(XlsxDateCells, WithoutStylesNumbersStay) {
    // Without a style list, index 1 points to no entry and the number keeps its stored text.
    XlsxDateStyles none = XlsxDateStyles::from_styles_xml("", false);
    Table t = xlsx_table_from_xml("", sheet(R"(<c s="1"><v>42005</v></c>)"), std::nullopt, nullptr, &none);
    EXPECT_EQ(t.fields(), std::vector<std::string>{"42005"});
}

// A workbook with a date style but without "xl/styles.xml", and one whose styles come with the
// 1904 flag of its workbook part.
TEST(XlsxDateCells, StylesAndDateSystemFromTheArchive) {
    brivano::test::TempDir dir;
    // Style 1 is a date, and 40543 falls on different days in the two date systems, so the loaded
    // text shows which system was used.
    const std::string rows = "<worksheet " + NS +
                             "><sheetData><row r=\"1\"><c t=\"inlineStr\"><is><t>Datum</t></is></c></row>"
                             "<row r=\"2\"><c s=\"1\"><v>40543</v></c></row></sheetData></worksheet>";
    // This archive holds nothing but the sheet part, without a workbook part to lead to it, and
    // the sheet is still read.
    brivano::test::write_zip(dir / "ohne_stile.xlsx", {{"xl/worksheets/sheet1.xml", rows}});
    EXPECT_EQ(table_rows(_load_xlsx_rows(brivano::test::request_of((dir / "ohne_stile.xlsx").string()))),
              (std::vector<Cells>{{"40543"}}));
    // Builds the parts of an archive in which only the workbook properties vary. The relationship
    // rId1 ties the sheet entry to its part; the target is relative to the folder of workbook.xml,
    // which is xl/.
    auto workbook = [&](const std::string& properties) -> std::vector<std::pair<std::string, std::string>> {
        return {{"xl/workbook.xml", "<workbook " + NS +
                                        " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                        "relationships\">" +
                                        properties + "<sheets><sheet name=\"A\" r:id=\"rId1\"/></sheets></workbook>"},
                {"xl/_rels/workbook.xml.rels",
                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
                 "Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
                {"xl/styles.xml", STYLES},
                {"xl/worksheets/sheet1.xml", rows}};
    };
    // 40543 = 42005 - 1462, so it reads as 2010-12-31 in the 1900 system and as 2015-01-01 in the
    // 1904 system. Both "true" and "1" select 1904; "0", a missing attribute and a missing element
    // leave it at 1900.
    struct Case {
        const char* properties;
        const char* text;
    } cases[] = {
        {"<workbookPr date1904=\"true\"/>", "2015-01-01"},
        {"<workbookPr date1904=\"1\"/>", "2015-01-01"},
        {"<workbookPr date1904=\"0\"/>", "2010-12-31"},
        {"<workbookPr/>", "2010-12-31"},
        {"", "2010-12-31"},
    };
    for (const auto& c : cases) {
        brivano::test::write_zip(dir / "mappe.xlsx", workbook(c.properties));
        EXPECT_EQ(table_rows(_load_xlsx_rows(brivano::test::request_of((dir / "mappe.xlsx").string()))),
                  (std::vector<Cells>{{c.text}}))
            << c.properties;
    }
}

// ---------------------------------------------------------------- real workbooks against their CSV

std::vector<std::string> column(const DataSource& source, const std::string& field) {
    std::vector<std::string> out;
    const Table& table = *source.rows;
    auto fields = table.fields();
    // The column is found by name, so its place may differ between two files. `field` has to be
    // one of the table's names.
    size_t at = std::find(fields.begin(), fields.end(), field) - fields.begin();
    // A null cell is written as "(null)", so it does not compare equal to an empty text.
    for (size_t r = 0; r < table.row_count(); ++r)
        out.push_back(brivano::test::cell_text(table.cells_of(r)[at]).value_or("(null)"));
    return out;
}

// Joins each suggestion into one line, so that a single comparison covers the fields, the score
// and the order, and a failure prints readable text.
std::vector<std::string> suggestion_lines(const DataSource& source) {
    std::vector<std::string> out;
    for (const FieldSuggestion& s : inspect_source(source))
        out.push_back(s.time_field + "|" + s.category_field + "|" + s.value_field + "|" + std::to_string(s.score));
    return out;
}

// Flattens all periods into lines of period, label and value. The order of periods and items is
// part of the comparison, and values are compared as std::to_string writes them.
std::vector<std::string> snapshot_lines(const SnapshotData& data) {
    std::vector<std::string> out;
    for (const std::string& period : data.periods())
        for (const auto& [label, value] : data.snapshot_items(period))
            out.push_back(period + " " + label + " " + std::to_string(value));
    return out;
}

class WorkbookLikeCsv : public testing::TestWithParam<const char*> {};

// Takes the CSV as the reference and compares the workbook with it in three layers: cell texts,
// field suggestions, and the snapshots built from them. The first check that fails shows in which
// layer the two part.
TEST_P(WorkbookLikeCsv, SameColumnsSuggestionsAndSnapshots) {
    DataSource csv = load_source(brivano::test::request_of((READER_DATA / "dates.csv").string()));
    DataSource book = load_source(brivano::test::request_of((READER_DATA / GetParam()).string()));
    // The ODS time column shows its time in the writer's form ("8:30:00"); every other column
    // holds the CSV's texts.
    for (const char* field : {"Datum", "Partei", "Prozent", "Erhoben"})
        EXPECT_EQ(column(book, field), column(csv, field)) << field;
    if (book.kind != SourceKind::ODS) {
        EXPECT_EQ(column(book, "Uhrzeit"), column(csv, "Uhrzeit"));
    }

    std::vector<std::string> suggestions = suggestion_lines(csv);
    // front() below needs at least one suggestion.
    ASSERT_FALSE(suggestions.empty());
    // Cuts out the text before the first bar, which is the time field. The top suggestion has to
    // name Datum, although Erhoben also works as a time field below.
    EXPECT_EQ(suggestions.front().substr(0, suggestions.front().find('|')), "Datum");
    EXPECT_EQ(suggestion_lines(book), suggestions);

    for (const char* time : {"Datum", "Erhoben"}) {
        SnapshotData from_csv = build_snapshot_data(*csv.rows, time, "Partei", "Prozent", false);
        SnapshotData from_book = build_snapshot_data(*book.rows, time, "Partei", "Prozent", false);
        EXPECT_EQ(from_book.periods(), from_csv.periods()) << time;
        EXPECT_EQ(snapshot_lines(from_book), snapshot_lines(from_csv)) << time;
    }
    SnapshotData by_date = build_snapshot_data(*book.rows, "Datum", "Partei", "Prozent", false);
    ASSERT_EQ(by_date.periods().size(), 4u);
    // Periods are texts with the year first, so comparing strings compares dates.
    EXPECT_LT(by_date.periods().front(), by_date.periods().back());
}

// The same monthly prices as a CSV ("Jan 1 2000") and as a workbook with date cells: both give the
// 123 months from January 2000 to March 2010, with the same values.
TEST(WrittenDates, StocksFromCsvAndWorkbookGiveTheSameMonths) {
    DataSource csv = load_source(brivano::test::request_of((READER_DATA / "stocks.csv").string()));
    DataSource book = load_source(brivano::test::request_of((READER_DATA / "stocks.xlsx").string()));
    SnapshotData from_csv = build_snapshot_data(*csv.rows, "date", "symbol", "price", false);
    SnapshotData from_book = build_snapshot_data(*book.rows, "date", "symbol", "price", false);
    // January 2000 to December 2009 are 120 months, and January to March 2010 add 3.
    ASSERT_EQ(from_csv.periods().size(), 123u);
    EXPECT_EQ(from_csv.periods().front(), "2000-01-01");
    EXPECT_EQ(from_csv.periods()[1], "2000-02-01");
    EXPECT_EQ(from_csv.periods().back(), "2010-03-01");
    EXPECT_EQ(from_book.periods(), from_csv.periods());
    // Equal periods alone would not reveal a price put under a wrong month or symbol; these lines
    // do.
    EXPECT_EQ(snapshot_lines(from_book), snapshot_lines(from_csv));
    EXPECT_DOUBLE_EQ(from_csv.value(1, 0), 41.81);  // ALFA, February 2000, as the file has it
}

// The most common German date form: one period per day, each with its own row's values.
TEST(WrittenDates, GermanDatesAreDaysNotYears) {
    // Three days for each of two cities, all in one year. Reading only 2021 out of the dates would
    // merge the three rows of a city into one period.
    Table table = delimited_rows_from_bytes(
        "Datum;Stadt;Wert\n01.03.2021;Köln;1\n01.04.2021;Köln;2\n01.05.2021;Köln;3\n"
        "01.03.2021;Bonn;4\n01.04.2021;Bonn;5\n01.05.2021;Bonn;6\n");
    SnapshotData data = build_snapshot_data(table, "Datum", "Stadt", "Wert", false);
    EXPECT_EQ(data.periods(), (std::vector<std::string>{"2021-03-01", "2021-04-01", "2021-05-01"}));
    const double expected[3][2] = {{1, 4}, {2, 5}, {3, 6}};  // Köln, Bonn per month
    for (size_t p = 0; p < 3; ++p) {
        EXPECT_EQ(data.value(data.periods()[p], "Köln"), expected[p][0]) << data.periods()[p];
        EXPECT_EQ(data.value(data.periods()[p], "Bonn"), expected[p][1]) << data.periods()[p];
        // Each period holds the two cities and nothing else.
        EXPECT_EQ(data.snapshot(p).size(), 2u);
    }
}

// Slashed dates in a column with a day over 12 are read day first throughout.
TEST(WrittenDates, SlashedDatesOfOneColumnShareTheirOrder) {
    // 13 cannot be a month, so the second row settles the order for the whole column, and 03/01,
    // ambiguous by itself, becomes 3 January.
    Table european = delimited_rows_from_bytes("Datum;Stadt;Wert\n03/01/2021;Köln;1\n13/01/2021;Köln;2\n");
    EXPECT_EQ(build_snapshot_data(european, "Datum", "Stadt", "Wert", false).periods(),
              (std::vector<std::string>{"2021-01-03", "2021-01-13"}));
    // Here 13 stands in second place, so the column is read month first and the same 03/01 becomes
    // 1 March.
    Table american = delimited_rows_from_bytes("Datum;Stadt;Wert\n03/01/2021;Köln;1\n12/13/2021;Köln;2\n");
    EXPECT_EQ(build_snapshot_data(american, "Datum", "Stadt", "Wert", false).periods(),
              (std::vector<std::string>{"2021-03-01", "2021-12-13"}));
}

INSTANTIATE_TEST_SUITE_P(Writers, WorkbookLikeCsv,
                         testing::Values("dates_openpyxl.xlsx", "dates_1904_openpyxl.xlsx", "dates_libreoffice.xlsx",
                                         "dates_libreoffice.ods"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // gtest allows only letters, digits and underscores in these names,
                             // so dots are replaced: "dates_libreoffice.ods" becomes
                             // "dates_libreoffice_ods". The extension has to stay, because the
                             // LibreOffice .xlsx file would otherwise get the same name.
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

}  // namespace
