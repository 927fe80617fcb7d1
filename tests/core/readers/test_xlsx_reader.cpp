/*
 * Checks how .xlsx workbooks become tables, from whole files on disk down to bare sheet XML. The
 * file tests load stored workbooks or packages zipped into a temporary folder and compare header
 * and rows, or the start of the error message. The parameterised cases skip the zip and hand XML
 * text straight to the parser. The helpers at the top build that XML and turn a thrown error into
 * a string, so a load that wrongly succeeds shows up as an ordinary mismatch. The last test leaves
 * XML out and drives the line builder directly against a small memory budget.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error.h"
#include "core/readers/reader_test_util.h"
#include "core/readers/table_builder.h"
#include "core/readers/xlsx_reader.h"
#include "support/temp_dir.h"

using namespace brivano::core;
using brivano::test::Cells;
using brivano::test::READER_DATA;
using brivano::test::table_rows;

namespace {

// Elements outside this namespace are ignored by the parser, so test XML without it would give an
// empty table instead of the expected rows.
const std::string NS = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

std::string sheet(const std::string& rows) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet " + NS + "><sheetData>" + rows +
           "</sheetData></worksheet>";
}
std::string strings(const std::string& items) { return "<sst " + NS + ">" + items + "</sst>"; }

// Only Error is caught; an exception of another type passes through and fails the test by itself.
// The fallback text matches none of the expected messages, so a missing error is reported as a
// difference.
std::string message_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& e) {
        return e.what();
    }
    return "(kein Fehler)";
}

// ---------------------------------------------------------------- real files

TEST(XlsxReader, FileWrittenByOpenpyxl) {
    Table t = _load_xlsx_rows(brivano::test::request_of((READER_DATA / "openpyxl.xlsx").string()));
    EXPECT_EQ(t.fields(), (std::vector<std::string>{"Datum", "Partei", "Prozent", "Notiz"}));
    // Inline strings; the date in ISO form (its style is a date format); a boolean as 1; a formula without a
    // stored result as empty text; row 5 is left out of the XML and is an empty row; the row
    // holding only C6 has its value in the third column.
    EXPECT_EQ(table_rows(t), (std::vector<Cells>{{"2024-01-15", "SPD", "25.5", "erste Welle"},
                                                 {"2024-02-15", "CDU/CSU", "30", "1"},
                                                 {"2024-03-15", "Grüne", "14.25", ""},
                                                 {"", "", "", ""},
                                                 {"", "", "7", ""}}));
}

TEST(XlsxReader, FileWrittenByLibreOffice) {
    // request_of is called without a limit here, so all rows below the header are expected.
    Table t = _load_xlsx_rows(brivano::test::request_of((READER_DATA / "libreoffice.xlsx").string()));
    EXPECT_EQ(t.fields(), (std::vector<std::string>{"Datum", "Partei", "Prozent", "Notiz"}));
    // Shared strings keep blanks, tabs and line breaks; the formula gives its stored result in its
    // own column; the row left out of the XML is an empty row; only the first sheet is read.
    EXPECT_EQ(table_rows(t), (std::vector<Cells>{{"2024-01-15", "SPD", "25.5", "zwei  Blanks"},
                                                 {"", "", "30", ""},
                                                 {"2024-03-15", "Grüne", "55.5", "Spalte\tTab"},
                                                 {"", "", "", ""},
                                                 {"2024-04-15", "FDP", "5", "Zeile 1\nZeile 2"}}));
}

TEST(XlsxReader, LimitStopsAfterHeaderAndThatManyLines) {
    Table t = _load_xlsx_rows(brivano::test::request_of((READER_DATA / "libreoffice.xlsx").string(), 2));
    // The same file gives five rows without a limit, so 2 really cuts it short. The header does
    // not count towards the limit: with 0 the load still succeeds and has no rows.
    EXPECT_EQ(t.row_count(), 2u);
    EXPECT_EQ(_load_xlsx_rows(brivano::test::request_of((READER_DATA / "libreoffice.xlsx").string(), 0)).row_count(),
              0u);
}

TEST(XlsxReader, FirstWorksheetPartInPlainTextOrder) {
    brivano::test::TempDir dir;
    auto path = dir / "mappe.xlsx";
    // Names are compared as text, not by number: after "sheet", '1' sorts before '2', so sheet10
    // wins over sheet2 although it is stored second. The .rels entry would sort before both, as
    // '_' comes before 's', and has to be passed over because it is no worksheet.
    brivano::test::write_zip(
        path, {{"xl/worksheets/sheet2.xml", sheet("<row><c t=\"inlineStr\"><is><t>zwei</t></is></c></row>")},
               {"xl/worksheets/sheet10.xml", sheet("<row><c t=\"inlineStr\"><is><t>zehn</t></is></c></row>")},
               {"xl/worksheets/_rels/sheet1.xml.rels", "<x/>"}});
    EXPECT_EQ(_load_xlsx_rows(brivano::test::request_of(path.string())).fields(), (std::vector<std::string>{"zehn"}));
}

// ---------------------------------------------------------------- sheet XML

struct SheetCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique within the suite.
    const char* name;
    // Full text of the shared strings part; cells with t="s" give a position in it, counted from
    // 0.
    std::string shared;
    std::string sheet;
    std::vector<std::string> fields;
    // The lines below the header, each filled up with empty texts to the number of fields.
    std::vector<Cells> rows;
};
// GoogleTest finds this by argument lookup, so it must stay in the namespace of SheetCase. Without
// it a failing case would be printed as raw bytes.
void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.name; }

class XlsxSheet : public testing::TestWithParam<SheetCase> {};

TEST_P(XlsxSheet, Lines) {
    // Both parts go in as strings, so these cases need neither a zip nor a temporary file.
    Table t = xlsx_table_from_xml(GetParam().shared, GetParam().sheet);
    EXPECT_EQ(t.fields(), GetParam().fields);
    EXPECT_EQ(table_rows(t), GetParam().rows);
}

// In the merge case " Jahr " is trimmed, the blank second header becomes "Spalte 2", and columns
// three and four repeat those names, so four columns fold into two. The later column wins: 1, 2,
// 3, 4 gives "3", "4". It wins even when it has no cell, so the row holding only 5 ends as two
// empty texts. In the shared text case, index 1 joins its runs "Gr" and "ü ne" but leaves out the
// phonetic "X", and an empty index gives empty text. A plain value beats an inline string in the
// same cell.
INSTANTIATE_TEST_SUITE_P(
    Cases, XlsxSheet,
    testing::Values(
        SheetCase{"cells_stand_where_their_references_say",
                  "",
                  sheet("<row r=\"1\"><c r=\"A1\"><v>a</v></c><c r=\"B1\"><v>b</v></c><c r=\"C1\"><v>c</v></c></row>"
                        "<row r=\"2\"><c r=\"C2\"><v>3</v></c></row>"
                        "<row r=\"5\"><c r=\"A5\"><v>1</v></c><c r=\"C5\"><v>2</v></c></row>"),
                  {"a", "b", "c"},
                  {{"", "", "3"}, {"", "", ""}, {"", "", ""}, {"1", "", "2"}}},
        // Without references cells follow one another; a reference moves on, the next cell without
        // one follows it. Rows before the first row written are no lines: it is the header.
        SheetCase{"cells_without_reference_follow_the_one_before",
                  "",
                  sheet("<row r=\"3\"><c><v>a</v></c><c r=\"C3\"><v>c</v></c><c><v>d</v></c></row>"
                        "<row><c r=\"B4\"><v>1</v></c><c><v>2</v></c></row>"),
                  {"a", "Spalte 2", "c", "d"},
                  {{"", "1", "2", ""}}},
        SheetCase{
            "shared_rich_text_and_phonetics",
            strings("<si><t>Kopf</t></si><si><r><t>Gr</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">ü ne</t></r>"
                    "<rPh sb=\"0\" eb=\"1\"><t>X</t></rPh></si>\n<si><t/></si>"),
            sheet("<row><c t=\"s\"><v>0</v></c></row><row><c t=\"s\"><v>1</v></c></row>"
                  "<row><c t=\"s\"><v>2</v></c></row><row><c t=\"s\"><v></v></c></row>"),
            {"Kopf"},
            {{"Grü ne"}, {""}, {""}}},
        SheetCase{"value_before_inline_string",
                  "",
                  sheet("<row><c><v>x</v><is><t>y</t></is></c><c t=\"inlineStr\"><is><t>only</t><t>second</t></is></c>"
                        "<c t=\"str\"><f>A1</f><v>calc</v></c><c/></row>"),
                  {"x", "only", "calc", "Spalte 4"},
                  {}},
        SheetCase{
            "empty_rows_are_kept", "", sheet("<row><c><v>a</v></c></row><row/><row><c/></row>"), {"a"}, {{""}, {""}}},
        SheetCase{
            "header_trimmed_generated_and_merged",
            "",
            sheet("<row><c><is><t> Jahr </t></is></c><c><v>  </v></c><c><v>Jahr</v></c><c><v>Spalte 2</v></c></row>"
                  "<row><c><v>1</v></c><c><v>2</v></c><c><v>3</v></c><c><v>4</v></c></row>"
                  "<row><c><v>5</v></c></row>"),
            {"Jahr", "Spalte 2"},
            {{"3", "4"}, {"", ""}}},
        SheetCase{"elements_of_other_namespaces_are_ignored",
                  "",
                  sheet("<row><c><v>a</v></c><x:c xmlns:x=\"urn:other\"><x:v>b</x:v></x:c></row>"
                        "<x:row xmlns:x=\"urn:other\"><c><v>1</v></c></x:row>"),
                  {"a"},
                  {}},
        SheetCase{"no_rows", "", sheet(""), {}, {}}),
    [](const testing::TestParamInfo<SheetCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- damaged input

TEST(XlsxReader, DamagedWorkbooksFailWithAMessage) {
    brivano::test::TempDir dir;
    // A workbook that loads without error. The truncated case keeps its first half, which loses
    // the zip directory stored at the end.
    std::string good = brivano::test::read_file(READER_DATA / "libreoffice.xlsx");
    // Fully expanded, lol2 would be only four times "lol", 12 characters. The case therefore does
    // not depend on a size limit: the document type declaration itself must be refused.
    std::string bomb =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;&lol;\">]>"
        "<worksheet " +
        NS + "><sheetData><row><c><v>&lol2;</v></c></row></sheetData></worksheet>";
    struct Case {
        // Also serves as the file name and labels a failed check.
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        // Only the beginning of the message. What follows, such as a parser's own wording, is not
        // compared.
        std::string expected_part;
    };
    // The lambdas that capture by reference use good and bomb, so both must outlive this list. NS
    // has static storage and needs no capture.
    std::vector<Case> cases = {
        {"not_a_zip", [](auto& p) { brivano::test::write_file(p, "Datum;Wert\n1;2\n"); },
         "Die Excel-Datei lässt sich nicht öffnen: "},
        {"empty_file", [](auto& p) { brivano::test::write_file(p, ""); }, "Die Excel-Datei lässt sich nicht öffnen: "},
        {"truncated", [&](auto& p) { brivano::test::write_file(p, good.substr(0, good.size() / 2)); },
         "Die Excel-Datei lässt sich nicht öffnen: "},
        {"broken_xml",
         [](auto& p) {
             brivano::test::write_zip(p, {{"xl/worksheets/sheet1.xml", "<worksheet " + NS + "><sheetData><row>"}});
         },
         "Die Datei ist beschädigt: xl/worksheets/sheet1.xml lässt sich nicht lesen ("},
        {"entity_bomb",
         [&](auto& p) {
             brivano::test::write_zip(p, {{"xl/worksheets/sheet1.xml", bomb}});
         },
         "Die Datei ist beschädigt: xl/worksheets/sheet1.xml lässt sich nicht lesen (Dokumenttyp-Deklarationen sind "
         "nicht erlaubt)."},
        {"shared_index_out_of_range",
         [](auto& p) {
             // One shared text exists, at index 0, so index 1 is the smallest one out of range.
             brivano::test::write_zip(p, {{"xl/sharedStrings.xml", strings("<si><t>a</t></si>")},
                                          {"xl/worksheets/sheet1.xml", sheet("<row><c t=\"s\"><v>1</v></c></row>")}});
         },
         "Die Excel-Datei ist beschädigt: eine Zelle verweist auf den gemeinsamen Text \"1\", den es nicht gibt (1 "
         "gemeinsame Texte vorhanden)."},
        {"shared_index_not_a_number",
         [](auto& p) {
             // This package has no shared strings part. The expected text ends after the quoted
             // index, so the count that may follow is left open.
             brivano::test::write_zip(p, {{"xl/worksheets/sheet1.xml", sheet("<row><c t=\"s\"><v>x1</v></c></row>")}});
         },
         "Die Excel-Datei ist beschädigt: eine Zelle verweist auf den gemeinsamen Text \"x1\""},
        {"no_worksheet",
         [](auto& p) {
             // A valid zip without any entry under xl/worksheets/, so opening succeeds and the
             // search for a sheet fails.
             brivano::test::write_zip(p, {{"xl/workbook.xml", "<workbook/>"}});
         },
         "Die Excel-Datei enthält kein Arbeitsblatt: "},
        {"broken_shared_strings",
         [](auto& p) {
             // The sheet is well formed and refers to no shared text, yet the load must fail: a
             // broken shared strings part is an error even when no cell needs it.
             brivano::test::write_zip(p,
                                      {{"xl/sharedStrings.xml", "<sst><si>"}, {"xl/worksheets/sheet1.xml", sheet("")}});
         },
         "Die Datei ist beschädigt: xl/sharedStrings.xml lässt sich nicht lesen ("},
    };
    for (const Case& c : cases) {
        auto path = dir / (std::string(c.name) + ".xlsx");
        c.make(path);
        std::string message = message_of([&] { _load_xlsx_rows(brivano::test::request_of(path.string())); });
        // substr stops at the end of a shorter message, so a text that is too short gives a
        // mismatch and not an exception.
        EXPECT_EQ(message.substr(0, c.expected_part.size()), c.expected_part) << c.name << ": " << message;
    }
}

TEST(XlsxReader, BrokenZipMemberFails) {
    // A deflated member whose compressed bytes are damaged: unpacking fails.
    brivano::test::TempDir dir;
    auto path = dir / "kaputt.xlsx";
    std::string rows;
    // Many differing numbers keep the compressed data well beyond the 400 bytes touched below. The
    // largest, 1999 * 7919 = 15830081, fits an int.
    for (int i = 0; i < 2000; ++i) rows += "<row><c><v>" + std::to_string(i * 7919) + "</v></c></row>";
    brivano::test::write_zip(path, {{"xl/worksheets/sheet1.xml", sheet(rows)}});
    std::string bytes = brivano::test::read_file(path);
    // XOR with a value other than zero changes each of these 200 bytes. The range starts behind
    // the entry's local header, and the length stays the same, so the directory at the end still
    // fits and the error arises on unpacking, not on opening.
    for (size_t i = 200; i < 400; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    brivano::test::write_file(path, bytes);
    std::string message = message_of([&] { _load_xlsx_rows(brivano::test::request_of(path.string())); });
    // rfind with position 0 tests only whether the message starts with this text.
    EXPECT_EQ(message.rfind("Die Datei ist beschädigt: xl/worksheets/sheet1.xml", 0), 0u) << message;
}

}  // namespace

TEST(XlsxReader, EmptyRowsUnderAWideHeaderStopAtTheMemoryBudget) {
    // 1000 header columns: every further line, even an empty <row/>, costs 1000 cells.
    auto build = [](size_t lines) {
        // Created anew on each call, so the first build uses up nothing of the second one's
        // budget.
        MemoryBudget budget(size_t{1} << 20);  // the header's names and room for some 60 such rows
        LineTableBuilder builder(std::nullopt, false, budget);
        // The first line ended becomes the header, which is why 55 further lines give a row count
        // of 55 and not 56.
        for (int i = 0; i < 1000; ++i) builder.add_cell("f" + std::to_string(i));
        builder.end_line();
        // No cell is added before end_line, so the cost comes from filling each row up to the
        // header's width.
        for (size_t i = 0; i < lines; ++i) builder.end_line();
        return builder.finish();
    };
    // 55 rows are 55000 cells, just under the limit; this shows that the budget does not refuse
    // too early.
    EXPECT_EQ(build(55).row_count(), 55u);
    try {
        // Would need 100 million cells. The budget has to stop it while the rows are being added,
        // long before that.
        build(100000);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::TooLarge);
        EXPECT_STREQ(e.what(),
                     "Die Datei ist zu groß für den verfügbaren Arbeitsspeicher (Zellen): Sie würde mehr "
                     "als 1 MB belegen.");
    }
}
