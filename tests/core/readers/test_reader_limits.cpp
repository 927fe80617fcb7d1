// What every reader shares: the read request (progress, stop), the memory budget against small
// hostile files, and data that used to land in the wrong place (sheet order, encodings).
#include <gtest/gtest.h>

#include <chrono>
#include <stop_token>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/readers/load_source.h"
#include "core/readers/reader_test_util.h"
#include "support/temp_dir.h"

using namespace brivano::core;
using brivano::test::Cells;
using brivano::test::ProgressLog;
using brivano::test::READER_DATA;
using brivano::test::Report;
using brivano::test::request_of;
using brivano::test::table_rows;

namespace {

const std::string MAIN_NS = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

// Rows are raw markup and may leave out their r attributes; rows and cells are then placed by
// their order.
std::string sheet(const std::string& rows) {
    return "<worksheet " + MAIN_NS + "><sheetData>" + rows + "</sheetData></worksheet>";
}
// The text sits in the cell itself, which spares the fixtures a shared strings part.
std::string inline_cell(const std::string& text) { return "<c t=\"inlineStr\"><is><t>" + text + "</t></is></c>"; }

std::string ods_content(const std::string& rows) {
    return "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
           " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
           " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
           "<table:table>" +
           rows + "</table:table></office:spreadsheet></office:body></office:document-content>";
}
std::string ods_cell(const std::string& text) {
    return "<table:table-cell><text:p>" + text + "</text:p></table:table-cell>";
}

// The fixtures of one kind with `rows` data rows of two columns.
std::string csv_text(int rows) {
    std::string text = "Jahr;Wert\n";
    for (int i = 0; i < rows; ++i) text += std::to_string(2000 + i % 20) + ";" + std::to_string(i) + "\n";
    return text;
}
// The archive has a sheet part but no workbook.xml, so the reader has to find sheet1.xml without a
// list of sheets.
void write_xlsx(const std::filesystem::path& path, int rows) {
    std::string xml = "<row>" + inline_cell("Jahr") + inline_cell("Wert") + "</row>";
    for (int i = 0; i < rows; ++i)
        xml += "<row><c><v>" + std::to_string(2000 + i % 20) + "</v></c><c><v>" + std::to_string(i) + "</v></c></row>";
    brivano::test::write_zip(path, {{"xl/worksheets/sheet1.xml", sheet(xml)}});
}
void write_ods(const std::filesystem::path& path, int rows) {
    std::string xml = "<table:table-row>" + ods_cell("Jahr") + ods_cell("Wert") + "</table:table-row>";
    for (int i = 0; i < rows; ++i)
        xml += "<table:table-row>" + ods_cell(std::to_string(2000 + i % 20)) + ods_cell(std::to_string(i)) +
               "</table:table-row>";
    brivano::test::write_zip(path, {{"content.xml", ods_content(xml)}});
}

// Turns a throw into a value that several expectations can look at. If the action returns
// normally, the result has kind Internal and the text "(kein Fehler)", so a check for Cancelled or
// TooLarge fails on it. Other exception types pass through.
Error error_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& e) {
        return e;
    }
    return Error("(kein Fehler)", ErrorKind::Internal);
}

// ---------------------------------------------------------------- request: progress and stop

TEST(ReadRequest, WorkbookRowsAreReportedEveryFiveThousand) {
    brivano::test::TempDir dir;
    // 12001 rows pass the marks at 5000 and 10000 and stop short of 15000. That gives one report
    // at the start and two for rows, with none for the final count.
    write_xlsx(dir / "mappe.xlsx", 12001);
    write_ods(dir / "mappe.ods", 12001);
    struct Case {
        std::string file, start, rows;
    };
    for (const Case& c : {Case{"mappe.xlsx", "Excel-Datei laden", "Excel-Zeilen laden"},
                          Case{"mappe.ods", "ODS-Datei laden", "ODS-Zeilen laden"}}) {
        ProgressLog log;
        DataSource source = load_source(request_of(dir / c.file, std::nullopt, log.callback()));
        EXPECT_EQ(source.row_count(), 12001u);
        EXPECT_EQ(log.reports,
                  (std::vector<Report>{
                      {c.start, 0, std::nullopt}, {c.rows, 5000, std::nullopt}, {c.rows, 10000, std::nullopt}}))
            << c.file;
    }
}

// The stop comes from inside the progress callback, so its moment is fixed by the reader's own
// report and not by timing. Each source kind must notice the token and throw instead of returning
// part of the data.
TEST(ReadRequest, StopFromTheProgressCallbackEndsEveryKindWithCancelled) {
    brivano::test::TempDir dir;
    brivano::test::write_file(dir / "werte.csv", csv_text(12001));
    write_xlsx(dir / "mappe.xlsx", 12001);
    write_ods(dir / "mappe.ods", 12001);
    struct Case {
        std::filesystem::path path;
        std::string stop_at;  // the report after which the user cancels
    };
    for (const Case& c : {Case{dir / "werte.csv", "CSV/Text-Zeilen laden"},
                          Case{dir / "mappe.xlsx", "Excel-Zeilen laden"}, Case{dir / "mappe.ods", "ODS-Zeilen laden"},
                          Case{READER_DATA / "polls.sqlite", "Prüfe Tabelle/View a_raw"}}) {
        // A stop request cannot be taken back, so each case needs its own source.
        std::stop_source stop;
        std::vector<std::string> actions;
        // The callback holds stop, actions and c by reference, and all three outlive the load
        // below. The two auto parameters are the rest of a report and are not needed here.
        ReadRequest request = request_of(c.path, std::nullopt, [&](const std::string& action, auto, auto) {
            actions.push_back(action);
            if (action == c.stop_at) stop.request_stop();
        });
        request.stop = stop.get_token();
        Error e = error_of([&] { load_source(request); });
        EXPECT_EQ(e.kind(), ErrorKind::Cancelled) << c.path << ": " << e.what();
        // Nothing was reported after the stop: the read ended before its next report.
        ASSERT_FALSE(actions.empty());
        // This also shows that the expected report was made at all. The list is checked for being
        // empty first, because back() on an empty vector is undefined.
        EXPECT_EQ(actions.back(), c.stop_at) << c.path;
    }
}

// The lookup gives a pointer to the reader's entry, or nullptr for an unknown extension. The
// extension includes its dot and is compared as written.
TEST(ReadRequest, ReaderTableIsKeyedByExtension) {
    struct Case {
        std::string extension;
        SourceKind kind;
    };
    for (const Case& c :
         {Case{".db", SourceKind::SQLite}, Case{".sqlite3", SourceKind::SQLite}, Case{".tsv", SourceKind::CSV},
          Case{".xlsx", SourceKind::Excel}, Case{".ods", SourceKind::ODS}}) {
        const SourceReader* reader = find_source_reader(c.extension);
        ASSERT_NE(reader, nullptr) << c.extension;
        EXPECT_EQ(reader->kind, c.kind) << c.extension;
    }
    EXPECT_EQ(find_source_reader(".xls"), nullptr);
    EXPECT_EQ(find_source_reader(".XLSX"), nullptr);  // the dispatch lower-cases first
    EXPECT_EQ((std::vector<std::string_view>{source_kind_label(SourceKind::SQLite), source_kind_label(SourceKind::CSV),
                                             source_kind_label(SourceKind::Excel), source_kind_label(SourceKind::ODS)}),
              (std::vector<std::string_view>{"SQLite", "CSV", "Excel", "ODS"}));
}

// ---------------------------------------------------------------- data read where it belongs

TEST(XlsxFirstSheet, IsTheFirstSheetTheWorkbookLists) {
    brivano::test::TempDir dir;
    const std::string rels_ns = "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"";
    // Daten is listed first but has the higher sheetId and relationship number, and Alt sorts
    // before it by name. Choosing by any of these would give the wrong sheet. The way to the data
    // is the first sheet entry, its r:id rId7, the Relationship with that Id, then its Target.
    const std::string workbook = "<workbook " + MAIN_NS +
                                 " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                                 "<sheets><sheet name=\"Daten\" sheetId=\"2\" r:id=\"rId7\"/><sheet name=\"Alt\" "
                                 "sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    // The listed first sheet is neither named sheet1.xml nor first by name; its target is given
    // relative to xl/, with "./", and absolute.
    for (std::string target :
         {"worksheets/daten.xml", "./worksheets/../worksheets/daten.xml", "/xl/worksheets/daten.xml"}) {
        auto path = dir / "mappe.xlsx";
        brivano::test::write_zip(
            path, {{"xl/workbook.xml", workbook},
                   {"xl/_rels/workbook.xml.rels", "<Relationships " + rels_ns +
                                                      "><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
                                                      "<Relationship Id=\"rId7\" Target=\"" +
                                                      target + "\"/></Relationships>"},
                   {"xl/worksheets/sheet1.xml", sheet("<row>" + inline_cell("alt") + "</row>")},
                   {"xl/worksheets/daten.xml",
                    sheet("<row>" + inline_cell("Jahr") + "</row><row><c><v>2024</v></c></row>")}});
        Table t = _load_xlsx_rows(request_of(path));
        EXPECT_EQ(t.fields(), (std::vector<std::string>{"Jahr"})) << target;
        EXPECT_EQ(table_rows(t), (std::vector<Cells>{{"2024"}})) << target;
    }
    // A listed sheet whose part is missing is a damaged file, not silently another sheet.
    auto path = dir / "kaputt.xlsx";
    // sheet1.xml is present here, so falling back to it would be possible and has to be ruled out.
    brivano::test::write_zip(path,
                             {{"xl/workbook.xml", workbook},
                              {"xl/_rels/workbook.xml.rels", "<Relationships " + rels_ns +
                                                                 "><Relationship Id=\"rId7\" "
                                                                 "Target=\"worksheets/fehlt.xml\"/></Relationships>"},
                              {"xl/worksheets/sheet1.xml", sheet("<row>" + inline_cell("alt") + "</row>")}});
    // The message names the resolved path with xl/ in front, not the target as the relationship
    // writes it.
    EXPECT_EQ(std::string(error_of([&] { _load_xlsx_rows(request_of(path)); }).what()),
              "Die Excel-Datei ist beschädigt: das erste Arbeitsblatt \"xl/worksheets/fehlt.xml\" fehlt.");
}

// Columns count from 0, and the letters work like digits in base 26 with A as 1. XFD gives 24 *
// 676 + 6 * 26 + 4 = 16384, less one is 16383, the last column of a sheet; XFE is one too far. A
// reference without letters gives no column instead of an error, and lower case is accepted.
TEST(XlsxReferences, ColumnLettersAndBadReferences) {
    struct Case {
        std::string reference;
        std::optional<size_t> column;
    };
    for (const Case& c : {Case{"A1", 0}, Case{"Z9", 25}, Case{"AA10", 26}, Case{"XFD1048576", 16383}, Case{"b2", 1},
                          Case{"12", std::nullopt}})
        EXPECT_EQ(xlsx_reference_column(c.reference), c.column) << c.reference;
    EXPECT_THROW(xlsx_reference_column("XFE1"), Error);
    EXPECT_THROW(xlsx_reference_column("ABCD1"), Error);
    // A cell before an earlier one of its row, or a row number going back, is a damaged sheet.
    EXPECT_THROW(xlsx_table_from_xml("", sheet("<row><c r=\"B1\"><v>1</v></c><c r=\"A1\"><v>2</v></c></row>")), Error);
    // Repeating a number counts as going back: row numbers have to rise strictly.
    EXPECT_THROW(xlsx_table_from_xml("", sheet("<row r=\"2\"><c><v>1</v></c></row><row r=\"2\"/>")), Error);
    EXPECT_THROW(xlsx_table_from_xml("", sheet("<row r=\"-1\"/>")), Error);
}

TEST(DelimitedEncoding, Utf16WithByteOrderMarkAndDoubledUtf8Mark) {
    // "Unicode text" as a spreadsheet saves it: UTF-16 with a mark, tab-separated, with a
    // character outside the basic plane (a surrogate pair).
    std::u16string text = u"Partei\tAnteil\r\nGrüne\t14,5\r\nPartei 😀\t1\r\n";
    std::string le = "\xFF\xFE", be = "\xFE\xFF";
    // Goes by UTF-16 units, not characters: the emoji is two units, and each has its own bytes put
    // in order while the units keep their sequence. For ü, 00FC, le gets FC 00 and be gets 00 FC.
    for (char16_t unit : text) {
        le += static_cast<char>(unit & 0xFF), le += static_cast<char>(unit >> 8);
        be += static_cast<char>(unit >> 8), be += static_cast<char>(unit & 0xFF);
    }
    brivano::test::TempDir dir;
    for (const std::string& bytes : {le, be}) {
        brivano::test::write_file(dir / "unicode.txt", bytes);
        Table t = _load_delimited_rows(request_of(dir / "unicode.txt"));
        EXPECT_EQ(t.fields(), (std::vector<std::string>{"Partei", "Anteil"}));
        EXPECT_EQ(table_rows(t), (std::vector<Cells>{{"Grüne", "14,5"}, {"Partei 😀", "1"}}));
    }
    // An unpaired surrogate and an odd last byte become replacement characters.
    EXPECT_EQ(utf16_to_utf8(std::string("\xFF\xFE"
                                        "a\0\x00\xD8"
                                        "b\0c",
                                        9)),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
    // Without a byte-order mark there is no result, so plain bytes are not taken for UTF-16.
    EXPECT_EQ(utf16_to_utf8("a;b"), std::nullopt);

    // Both marks have to go; one left over would become part of the first field name. The literal
    // is split before Datum because D and a are hex digits and would be read as part of the \xBF
    // escape.
    Table doubled = delimited_rows_from_bytes(
        "\xEF\xBB\xBF\xEF\xBB\xBF"
        "Datum;Partei\n2024;SPD\n");
    EXPECT_EQ(doubled.fields(), (std::vector<std::string>{"Datum", "Partei"}));
}

// ---------------------------------------------------------------- bounded work on hostile files

TEST(MemoryLimits, WideCsvHeaderOverBlankLinesReservesOnlyWhatIsRead) {
    // 100 000 header columns over 200 000 blank lines: room for a row per text line would be
    // 320 GB; one row of 100 000 cells is 1.6 MB.
    std::string text;
    for (int i = 0; i < 100000; ++i) text += (i ? ",c" : "c") + std::to_string(i);
    // The blank lines are dropped and 1,2 becomes the one row, padded from 2 cells to 100 000.
    text += "\n" + std::string(200000, '\n') + "1,2\n";
    MemoryBudget budget(size_t{64} << 20);
    Table t = delimited_rows_from_bytes(text, ReadRequest{}, budget);
    EXPECT_EQ(t.row_count(), 1u);
    EXPECT_EQ(t.width(), 100000u);
    // The 64 MiB budget would let some waste pass; this tighter bound shows that blank lines were
    // not charged as full rows.
    EXPECT_LT(budget.used(), size_t{16} << 20);
}

TEST(MemoryLimits, AHeaderOfMegabytesIsRefusedBeforeItIsCopied) {
    // One line whose last "column name" runs on for megabytes: no table has such a header, and
    // its copies (field name, normalised forms) would multiply the file's size.
    struct Case {
        const char* name;
        std::string text;
    };
    // The first name has 1 048 577 characters, one more than the 1 << 20 that the end of this test
    // still accepts. In the second case no name is over 600 characters, but 131 072 of them with
    // commas make about 75 MiB, so the length of the whole header counts too.
    const Case cases[] = {
        {"one_huge_name", "Jahr,Wert," + std::string((size_t{1} << 20) + 1, 'x')},
        {"many_names",
         [] {
             std::string line;
             for (int i = 0; i < (1 << 17); ++i) line += std::string(600, 'n') + ",";
             return line;
         }()},
    };
    for (const Case& c : cases) {
        // The size_t matters: as an int, 4 << 30 would overflow.
        MemoryBudget budget(size_t{4} << 30);  // the budget alone would allow it
        try {
            delimited_rows_from_bytes(c.text, ReadRequest{}, budget);
            ADD_FAILURE() << c.name << ": read";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::TooLarge) << c.name;
            // A used-up budget gives TooLarge as well, so the text is compared to make sure that
            // the header check refused the file.
            EXPECT_STREQ(e.what(), CSV_HEADER_TOO_LONG) << c.name;
        }
    }
    // A long but believable header is still read.
    std::string header = "Jahr,Wert," + std::string(size_t{1} << 20, 'y') + "\n2020,1,2\n";
    MemoryBudget budget(size_t{64} << 20);
    EXPECT_EQ(delimited_rows_from_bytes(header, ReadRequest{}, budget).row_count(), 1u);
}

// Each input takes little room in its file or markup compared with what it asks the reader to
// hold. The budgets are small so that the limit is reached quickly.
TEST(MemoryLimits, HostileFilesEndInTooLarge) {
    brivano::test::TempDir dir;
    struct Case {
        const char* name;
        std::function<Table(MemoryBudget&)> read;
        size_t budget;
    };
    std::vector<Case> cases = {
        // A single line bigger than what may be held (a 2 GB header in small).
        {"single_line_csv",
         [&](MemoryBudget& b) {
             // The text is 5 MiB and fits the 6 MiB budget by itself; what the reader holds
             // besides, for 1 048 576 fields, is what goes over.
             std::string line;
             for (int i = 0; i < (1 << 20); ++i) line += "Feld,";
             return delimited_rows_from_bytes(line, ReadRequest{}, b);
         },
         6 << 20},
        // 50 MB of one shared string unpacks from some 50 KB.
        {"xlsx_shared_string_bomb",
         [&](MemoryBudget& b) {
             // The size of the archive gives no warning here. What counts is the unpacked part, 50
             // MiB against a budget of 16 MiB.
             brivano::test::write_zip(
                 dir / "bombe.xlsx", {{"xl/sharedStrings.xml",
                                       "<sst " + MAIN_NS + "><si><t>" + std::string(50 << 20, 'a') + "</t></si></sst>"},
                                      {"xl/worksheets/sheet1.xml", sheet("<row><c t=\"s\"><v>0</v></c></row>")}});
             return _load_xlsx_rows(request_of(dir / "bombe.xlsx"), b);
         },
         16 << 20},
        // A header in row 1 and one cell in the last cell of the sheet: a million padded rows.
        {"xlsx_huge_dimension",
         [&](MemoryBudget& b) {
             // Only three cells hold data. At 16 bytes a cell, a full row of 16384 columns takes
             // 256 KiB, so 1024 such rows already fill the 256 MiB budget.
             return xlsx_table_from_xml("",
                                        sheet("<row r=\"1\">" + inline_cell("a") +
                                              "<c r=\"XFD1\"><v>1</v></c></row>"
                                              "<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>"),
                                        std::nullopt, &b);
         },
         256 << 20},
        // One filled row repeated ten million times.
        {"ods_repeated_rows",
         [&](MemoryBudget& b) {
             // 8 MiB is less than one byte for each of the 10 000 000 rows, so the budget must run
             // out before the repeat is finished.
             brivano::test::write_zip(
                 dir / "bombe.ods",
                 {{"content.xml", ods_content("<table:table-row>" + ods_cell("h") +
                                              "</table:table-row>"
                                              "<table:table-row table:number-rows-repeated=\"10000000\">" +
                                              ods_cell("x") + "</table:table-row>")}});
             return _load_ods_rows(request_of(dir / "bombe.ods"), b);
         },
         8 << 20},
        // Blanks from <text:s text:c="1000"/>: a thousand characters for 22 bytes.
        {"ods_space_runs",
         [&](MemoryBudget& b) {
             // 20 000 elements of 1000 blanks make 20 million characters against a budget of 8 388
             // 608 bytes. The closing x gives the cell some text that is not blank.
             std::string spaces;
             for (int i = 0; i < 20000; ++i) spaces += "<text:s text:c=\"1000\"/>";
             return ods_table_from_xml(ods_content("<table:table-row>" + ods_cell(spaces + "x") + "</table:table-row>"),
                                       std::nullopt, &b);
         },
         8 << 20},
    };
    for (const Case& c : cases) {
        // New for each case, as charges from an earlier read would use up part of it.
        MemoryBudget budget(c.budget);
        auto start = std::chrono::steady_clock::now();
        Error e = error_of([&] { c.read(budget); });
        EXPECT_EQ(e.kind(), ErrorKind::TooLarge) << c.name << ": " << e.what();
        // rfind with position 0 looks only at the very start, so this is a prefix test; the rest
        // of the message is left open.
        EXPECT_EQ(std::string(e.what()).rfind("Die Datei ist zu groß für den verfügbaren Arbeitsspeicher", 0), 0u)
            << c.name << ": " << e.what();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.name;
    }
}

TEST(MemoryLimits, DeepNestingIsRefused) {
    std::string deep;
    // Opening and closing tags balance, so the document is well formed and its depth of 5000 is
    // the reason to refuse it.
    for (int i = 0; i < 5000; ++i) deep += "<a>";
    for (int i = 0; i < 5000; ++i) deep += "</a>";
    // The vector type is spelled out because the two lambdas have different types and a bare list
    // could not be deduced. The <a> elements belong to neither format, so depth has to count for
    // unknown elements too, inside a row as well as inside a cell.
    for (const std::function<void()>& read : std::vector<std::function<void()>>{
             [&] { ods_table_from_xml(ods_content("<table:table-row>" + deep + "</table:table-row>")); },
             [&] { xlsx_table_from_xml("", sheet("<row><c>" + deep + "</c></row>")); }}) {
        Error e = error_of(read);
        EXPECT_EQ(e.kind(), ErrorKind::TooLarge) << e.what();
        EXPECT_NE(std::string(e.what()).find("ist tiefer als 1000 Ebenen verschachtelt."), std::string::npos)
            << e.what();
    }
}

}  // namespace
