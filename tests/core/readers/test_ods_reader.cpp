/*
 * Checks the ODS reader at two entry points: ods_table_from_xml takes content.xml as text, while
 * _load_ods_rows opens an archive. Small builders nest cells, rows and tables into a body, and
 * content() adds the root with its namespaces, so a case shows just the markup it is about. The
 * first line that is not empty gives the field names; later lines, from following sheets too,
 * become rows. Damaged archives are written to a temporary directory and must end in an Error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error.h"
#include "core/readers/ods_reader.h"
#include "core/readers/reader_test_util.h"
#include "support/temp_dir.h"

using namespace brivano::core;
using brivano::test::Cells;
using brivano::test::READER_DATA;
using brivano::test::table_rows;

namespace {

// The root has to declare the three prefixes, since the fragments use them without declaring them.
// The body goes in unescaped, so a case can pass several tables or none.
std::string content(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
           " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
           " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>" +
           body + "</office:spreadsheet></office:body></office:document-content>";
}
// The text is inserted raw, so callers can pass markup such as <text:s/>. There is no
// office:value-type, which leaves the reader only the displayed paragraph to go by.
std::string cell(const std::string& text) {
    return "<table:table-cell><text:p>" + text + "</text:p></table:table-cell>";
}
std::string row(const std::string& cells) { return "<table:table-row>" + cells + "</table:table-row>"; }
std::string table(const std::string& rows) { return "<table:table table:name=\"T\">" + rows + "</table:table>"; }

// Both bounds are included and count columns from 1, as the reader's generated names do. For {"a",
// "b", "c"}, 4, 53 it adds Spalte 4 to Spalte 53, 50 names, which makes 53 fields.
std::vector<std::string> numbered(const std::vector<std::string>& names, int from, int to) {
    std::vector<std::string> out = names;
    for (int i = from; i <= to; ++i) out.push_back("Spalte " + std::to_string(i));
    return out;
}

// Rows come back as wide as the header, so an expected row needs empty cells up to that width. A
// smaller width would cut cells off.
Cells padded(Cells cells, size_t width) {
    cells.resize(width, std::string());
    return cells;
}

// Runs the whole path from archive to table. The four named columns plus the 50 counted from the
// closing repeat make 54, so generated names run from Spalte 5 to Spalte 54.
TEST(OdsReader, FileWrittenByLibreOffice) {
    Table t = _load_ods_rows(brivano::test::request_of((READER_DATA / "libreoffice.ods").string()));
    // LibreOffice ends every row with one empty cell repeated to the sheet's last column: it
    // counts 50 times, so the header gains 50 generated names.
    EXPECT_EQ(t.fields(), numbered({"Datum", "Partei", "Prozent", "Notiz"}, 5, 54));
    std::vector<Cells> rows = table_rows(t);
    ASSERT_EQ(rows.size(), 6u);
    auto first = [](const Cells& r) { return Cells(r.begin(), r.begin() + 4); };
    // Displayed texts; <text:s/> and <text:tab/> give their characters; two paragraphs are
    // joined by a blank; the empty row is dropped; the second sheet follows with its header line.
    EXPECT_EQ(first(rows[0]), (Cells{"2024-01-15", "SPD", "25.5", "zwei  Blanks"}));
    EXPECT_EQ(first(rows[1]), (Cells{"", "", "30", ""}));
    EXPECT_EQ(first(rows[2]), (Cells{"2024-03-15", "Grüne", "55.5", "Spalte\tTab"}));
    EXPECT_EQ(first(rows[3]), (Cells{"2024-04-15", "FDP", "5", "Zeile 1 Zeile 2"}));
    // Only the first sheet's first line names the fields. The second sheet's own header therefore
    // arrives as data, filled up to the common width.
    EXPECT_EQ(first(rows[4]), (Cells{"Jahr", "Wert", "", ""}));
    EXPECT_EQ(first(rows[5]), (Cells{"2023", "1.5", "", ""}));
    EXPECT_EQ(rows[5][53], "");
}

// Filled by position, so the order of the fields matters. The name becomes the suffix of the
// generated test and must be unique, with just letters, digits and underscores.
struct OdsCase {
    const char* name;
    std::string body;
    std::vector<std::string> fields;
    std::vector<Cells> rows;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OdsCase. Failures then show the case name, not a dump of bytes.
void PrintTo(const OdsCase& c, std::ostream* os) { *os << c.name; }

class OdsContent : public testing::TestWithParam<OdsCase> {};

TEST_P(OdsContent, Lines) {
    Table t = ods_table_from_xml(content(GetParam().body));
    EXPECT_EQ(t.fields(), GetParam().fields);
    EXPECT_EQ(table_rows(t), GetParam().rows);
}

// Some results follow from details of the input. A cell repeated 1000 times counts 50 times, so 3
// named cells give 53 columns. Between " eins " and "zwei" both the paragraph's own last blank and
// the joining blank stay, while blanks at the ends of the whole text go. A covered cell takes no
// column, so "3" lands in b. Of a header row repeated twice, the second copy is data. An
// office:value that is no number leaves the display, here "7".
INSTANTIATE_TEST_SUITE_P(
    Cases, OdsContent,
    testing::Values(
        OdsCase{
            "repeat_capped_at_fifty",
            table(row(cell("a") + cell("b") + cell("c") +
                      "<table:table-cell table:number-columns-repeated=\"1000\"/>") +
                  row("<table:table-cell table:number-columns-repeated=\"2\"><text:p>x</text:p></table:table-cell>")),
            numbered({"a", "b", "c"}, 4, 53),
            {padded({"x", "x"}, 53)}},
        OdsCase{
            "characters_of_text_elements",
            table(row(cell("K")) + row(cell("a<text:s/>b<text:s text:c=\"3\"/>c<text:tab/>d<text:line-break/>e")) +
                  row(cell("<text:span>fe<text:a>tt</text:a></text:span> <text:s text:c=\"2\"/> ")) +
                  row("<table:table-cell><text:p> eins </text:p><text:p>zwei</text:p><text:p/></table:table-cell>")),
            {"K"},
            {{"a b   c\td\ne"}, {"fett"}, {"eins  zwei"}}},
        OdsCase{
            "covered_cells_and_annotations_are_no_text",
            table(row(cell("a") + cell("b")) +
                  row("<table:table-cell table:number-columns-spanned=\"2\"><office:annotation><text:p>Notiz</text:p>"
                      "</office:annotation><text:p>1</text:p></table:table-cell><table:covered-table-cell><text:p>2"
                      "</text:p></table:covered-table-cell>" +
                      cell("3"))),
            {"a", "b"},
            {{"1", "3"}}},
        OdsCase{"empty_lines_dropped_repeated_rows_count",
                table(row("") + row(cell("  ")) + row(cell("h")) +
                      "<table:table-row table:number-rows-repeated=\"5\">" + cell("r") + "</table:table-row>" +
                      "<table:table-header-rows>" + row(cell("k")) + "</table:table-header-rows>"),
                {"h"},
                {{"r"}, {"r"}, {"r"}, {"r"}, {"r"}, {"k"}}},
        // Repeated empty rows stay dropped however often they repeat; a repeated header line is
        // the header and then data lines.
        OdsCase{
            "repeated_empty_rows_dropped_repeated_header_gives_lines",
            table("<table:table-row table:number-rows-repeated=\"2\">" + cell("h") + cell("i") + "</table:table-row>" +
                  "<table:table-row table:number-rows-repeated=\"1048570\"><table:table-cell "
                  "table:number-columns-repeated=\"1024\"/></table:table-row>" +
                  row(cell("1") + cell("2"))),
            {"h", "i"},
            {{"h", "i"}, {"1", "2"}}},
        OdsCase{"sheets_follow_one_another",
                table(row(cell("Jahr") + cell("Wert")) + row(cell("2020") + cell("1"))) +
                    table(row(cell("Jahr") + cell("Wert")) + row(cell("2021") + cell("2"))),
                {"Jahr", "Wert"},
                {{"2020", "1"}, {"Jahr", "Wert"}, {"2021", "2"}}},
        // A table inside a cell: its rows are lines of their own, after the row they sit in.
        OdsCase{"nested_rows_come_after_their_row",
                table(row(cell("a") + cell("b")) + row("<table:table-cell><table:table>" + row(cell("inner")) +
                                                       "</table:table></table:table-cell>" + cell("outer"))),
                {"a", "b"},
                {{"", "outer"}, {"inner", ""}}},
        // Numbers are their stored values, not their rounded or formatted display; texts and
        // numbers without a stored value keep their display.
        OdsCase{"numbers_are_their_stored_values",
                table(row(cell("Wert") + cell("Art")) +
                      row("<table:table-cell office:value-type=\"float\" office:value=\"1234.5678\"><text:p>1.234,57"
                          "</text:p></table:table-cell>" +
                          cell("float")) +
                      row("<table:table-cell office:value-type=\"percentage\" office:value=\"0.125\"><text:p>13%"
                          "</text:p></table:table-cell>" +
                          cell("percentage")) +
                      row("<table:table-cell office:value-type=\"currency\" office:value=\"-0.5\" "
                          "office:currency=\"EUR\"><text:p>-0,50 €</text:p></table:table-cell>" +
                          cell("currency")) +
                      row("<table:table-cell office:value-type=\"float\" office:value=\"1E-05\"><text:p>0,00"
                          "</text:p></table:table-cell>" +
                          cell("exponent")) +
                      row("<table:table-cell office:value-type=\"float\" office:value=\"kaputt\"><text:p>7"
                          "</text:p></table:table-cell>" +
                          cell("unreadable")) +
                      row("<table:table-cell office:value-type=\"string\"><text:p>0,5</text:p></table:table-cell>" +
                          cell("string")) +
                      // Positional from 1e-4 to below 1e16, as the CSV and XLSX readers give them.
                      row("<table:table-cell office:value-type=\"float\" office:value=\"1232000000\"><text:p>1,23E+09"
                          "</text:p></table:table-cell>" +
                          cell("population")) +
                      row("<table:table-cell office:value-type=\"float\" office:value=\"0.0001\"><text:p>0"
                          "</text:p></table:table-cell>" +
                          cell("small")) +
                      row("<table:table-cell office:value-type=\"float\" office:value=\"2.5E+16\"><text:p>2,5E+16"
                          "</text:p></table:table-cell>" +
                          cell("large")) +
                      row("<table:table-cell office:value-type=\"float\" office:value=\"2020\"><text:p>2020"
                          "</text:p></table:table-cell>" +
                          cell("year"))),
                {"Wert", "Art"},
                {{"1234.5678", "float"},
                 {"0.125", "percentage"},
                 {"-0.5", "currency"},
                 {"1e-05", "exponent"},
                 {"7", "unreadable"},
                 {"0,5", "string"},
                 {"1232000000", "population"},
                 {"0.0001", "small"},
                 {"2.5e+16", "large"},
                 {"2020", "year"}}},
        OdsCase{"nothing", "", {}, {}}),
    [](const testing::TestParamInfo<OdsCase>& info) { return info.param.name; });

// The limit of 3 applies to the data lines that are kept: neither the header nor the empty row
// before each value uses it up. If empty rows counted, fewer than three values would come back.
TEST(OdsReader, LimitCountsKeptLines) {
    std::string body = row(cell("h"));
    for (int i = 0; i < 10; ++i) body += row("") + row(cell(std::to_string(i)));
    Table t = ods_table_from_xml(content(table(body)), 3);
    EXPECT_EQ(table_rows(t), (std::vector<Cells>{{"0"}, {"1"}, {"2"}}));
}

// Each case writes one damaged file and gives the start of the expected message. Only the start is
// fixed, because several messages go on with details after a colon or an opening bracket.
TEST(OdsReader, DamagedFilesFailWithAMessage) {
    brivano::test::TempDir dir;
    // The "truncated" lambda holds this by reference, so it must outlive the cases. A ZIP archive
    // keeps its directory at the end, so cutting the last 300 bytes makes it unopenable.
    std::string good = brivano::test::read_file(READER_DATA / "libreoffice.ods");
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        std::string expected_start;
    };
    std::vector<Case> cases = {
        {"not_a_zip", [](auto& p) { brivano::test::write_file(p, "kein Archiv"); },
         "Die ODS-Datei lässt sich nicht öffnen: "},
        {"truncated", [&](auto& p) { brivano::test::write_file(p, good.substr(0, good.size() - 300)); },
         "Die ODS-Datei lässt sich nicht öffnen: "},
        {"no_content",
         [](auto& p) {
             // A readable archive with just the mimetype entry: opening succeeds, and the missing
             // content.xml is what gets reported.
             brivano::test::write_zip(p, {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}});
         },
         "Die ODS-Datei enthält keine Tabelle (content.xml fehlt): "},
        {"broken_xml",
         [](auto& p) {
             // The first 300 characters end before any element is closed, which leaves the parser
             // with an unfinished document.
             brivano::test::write_zip(p, {{"content.xml", content(table(row(cell("a")))).substr(0, 300)}});
         },
         "Die Datei ist beschädigt: content.xml lässt sich nicht lesen ("},
        {"entity",
         [](auto& p) {
             // The document type declaration itself is refused, so the message speaks of it and
             // not of the entity.
             brivano::test::write_zip(
                 p, {{"content.xml", "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><x>&e;</x>"}});
         },
         "Die Datei ist beschädigt: content.xml lässt sich nicht lesen (Dokumenttyp-Deklarationen sind nicht "
         "erlaubt)."},
        {"bad_repeat",
         [](auto& p) {
             brivano::test::write_zip(
                 p,
                 {{"content.xml", content(table(row("<table:table-cell table:number-columns-repeated=\"viele\"/>")))}});
         },
         "Die ODS-Datei ist beschädigt: ungültige Wiederholungszahl \"viele\"."},
    };
    // A repeat that is not a positive whole number, of a cell or of a row, is a damaged file (a
    // negative one used to drop a cell and shift the columns after it).
    for (std::string bad : {"-5", "0", "x", "", "2.5", "+3"})
        for (std::string element :
             {"<table:table-cell table:number-columns-repeated=\"" + bad + "\"/>" + cell("b"), std::string()}) {
            // An empty element selects the row variant, where the repeat sits on the row around a
            // good cell. Otherwise the bad cell stands between a and b. Six values in two variants
            // add 12 cases.
            std::string body = element.empty() ? "<table:table-row table:number-rows-repeated=\"" + bad + "\">" +
                                                     cell("a") + "</table:table-row>"
                                               : row(cell("a") + element);
            std::string expected = "Die ODS-Datei ist beschädigt: ungültige Wiederholungszahl \"" + bad + "\".";
            // body is captured by value because it ends with this loop pass, while make runs
            // later. These cases share one file path, so each file is read right after it is
            // written.
            cases.push_back({"bad_repeat",
                             [body](auto& p) {
                                 brivano::test::write_zip(p, {{"content.xml", content(table(body))}});
                             },
                             expected});
        }
    for (const Case& c : cases) {
        auto path = dir / (std::string(c.name) + ".ods");
        c.make(path);
        // Stays in place if the load returns normally, so a missing error shows up as a failed
        // comparison with this text.
        std::string message = "(kein Fehler)";
        try {
            _load_ods_rows(brivano::test::request_of(path.string()));
        } catch (const Error& e) {
            message = e.what();
        }
        // substr stops at the end of a shorter message, so a short text compares unequal and does
        // not throw.
        EXPECT_EQ(message.substr(0, c.expected_start.size()), c.expected_start) << c.name << ": " << message;
    }
}

}  // namespace
