/*
 * Checks load_source as the single entry point for all kinds of file: it looks at what the path
 * is, picks a reader by the extension and returns a DataSource with kind, dataset and rows. Most
 * tests copy sample files under chosen names into a temporary folder and compare the result or,
 * through error_of, the German message. For SQLite the choice of a dataset and its progress
 * reports are covered too.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <string>
#include <vector>

#include "core/error.h"
#include "core/readers/file_io.h"
#include "core/readers/load_source.h"
#include "core/readers/reader_test_util.h"
#include "support/temp_dir.h"

using namespace brivano::core;
using brivano::test::Cells;
using brivano::test::ProgressLog;
using brivano::test::READER_DATA;
using brivano::test::Report;
using brivano::test::table_rows;

namespace {

// Turns the outcome into text, so that a missing error shows up as an ordinary mismatch with
// "(kein Fehler)". Exceptions other than Error are not caught and fail the test.
std::string error_of(const std::string& path) {
    try {
        load_source(brivano::test::request_of(path));
    } catch (const Error& e) {
        return e.what();
    }
    return "(kein Fehler)";
}

TEST(LoadSource, DispatchByLowerCasedExtension) {
    brivano::test::TempDir dir;
    std::string csv = "Jahr;Wert\n2020;1\n";
    std::string xlsx = brivano::test::read_file(READER_DATA / "libreoffice.xlsx");
    std::string ods = brivano::test::read_file(READER_DATA / "libreoffice.ods");
    std::string db = brivano::test::read_file(READER_DATA / "polls.sqlite");
    // Holds a reference to the bytes, so they must be one of the named strings above, which
    // outlive the cases; a temporary would not.
    struct Case {
        std::string file;
        const std::string& bytes;
        std::string kind;
        std::string dataset;
        std::string first_report;
    };
    std::vector<Case> cases = {
        {"werte.csv", csv, "CSV", "werte.csv", "CSV/Text laden"},
        {"werte.TSV", csv, "CSV", "werte.TSV", "CSV/Text laden"},
        {"notiz.v2.txt", csv, "CSV", "notiz.v2.txt", "CSV/Text laden"},
        {"daten.XLSX", xlsx, "Excel", "daten.XLSX", "Excel-Datei laden"},
        {"tabelle.Ods", ods, "ODS", "tabelle.Ods", "ODS-Datei laden"},
        {"umfrage.db", db, "SQLite", "v_poll_values", "SQLite-Tabellen lesen"},
        {"umfrage.sqlite", db, "SQLite", "v_poll_values", "SQLite-Tabellen lesen"},
        {"umfrage.SQLITE3", db, "SQLite", "v_poll_values", "SQLite-Tabellen lesen"},
    };
    // For text and workbooks the dataset is the file name with its case kept, for SQLite it is the
    // view that was chosen. The extension starts at the last dot, so "notiz.v2.txt" is text.
    for (const Case& c : cases) {
        auto path = (dir / c.file).string();
        brivano::test::write_file(path, c.bytes);
        ProgressLog log;
        DataSource source = load_source(brivano::test::request_of(path, std::nullopt, log.callback()));
        EXPECT_EQ(source_kind_label(source.kind), c.kind) << c.file;
        EXPECT_EQ(source.path, path);
        EXPECT_EQ(source.dataset, c.dataset) << c.file;
        EXPECT_GT(source.row_count(), 0u) << c.file;
        // Fatal, because front() on an empty vector is undefined.
        ASSERT_FALSE(log.reports.empty());
        // The first report has current 0 and no total, as the amount of work is not known yet.
        EXPECT_EQ(log.reports.front(), (Report{c.first_report, 0, std::nullopt})) << c.file;
    }
}

TEST(LoadSource, RefusedAndUnknownKinds) {
    brivano::test::TempDir dir;
    // All files hold the same readable table, so a refusal can come only from the name.
    for (const char* name : {"alt.xls", "daten", "bild.PNG", "notiz.", ".hidden"})
        brivano::test::write_file(dir / name, "a;b\n1;2\n");
    // Compared with the constant and then with the full sentence, so that a change of wording is
    // noticed as well.
    EXPECT_EQ(error_of((dir / "alt.xls").string()), XLS_REFUSED);
    EXPECT_EQ(
        error_of((dir / "alt.xls").string()),
        "Alte .xls-Dateien werden ohne Zusatzbibliothek nicht gelesen. Bitte als .xlsx, .csv oder .sqlite speichern.");
    // A leading dot does not start an extension, so ".hidden" counts as having none. "notiz." has
    // the extension ".", and "bild.PNG" is named in lower case.
    EXPECT_EQ(error_of((dir / "daten").string()), "Nicht unterstützter Dateityp: (ohne Endung)");
    EXPECT_EQ(error_of((dir / ".hidden").string()), "Nicht unterstützter Dateityp: (ohne Endung)");
    EXPECT_EQ(error_of((dir / "bild.PNG").string()), "Nicht unterstützter Dateityp: .png");
    EXPECT_EQ(error_of((dir / "notiz.").string()), "Nicht unterstützter Dateityp: .");
}

// The check for a folder comes before the one for the extension: otherwise "alt.xls" would give
// the message on old Excel files and "bild.png" the one on unsupported types.
TEST(LoadSource, FolderIsSaidToBeAFolderWhateverItsName) {
    brivano::test::TempDir dir;
    for (const char* name : {"daten.csv", "daten.XLSX", "daten.sqlite", "alt.xls", "ordner", "bild.png"}) {
        std::filesystem::create_directory(dir / name);
        const std::string path = (dir / name).string();
        EXPECT_EQ(error_of(path), path + " ist ein Ordner, keine Datei.") << name;
    }
}

TEST(LoadSource, APipeOrADeviceIsRefusedWithoutBeingOpened) {
    // Made in a temporary folder: a pipe named like a table (opening it would wait for a writer for
    // ever), a link named .csv to it, and (where we may) a device like /dev/zero (never ending).
    brivano::test::TempDir dir;
    const std::filesystem::path fifo = dir / "daten.csv";
    // Makes the pipe without opening it. Fatal, since the links and checks below build on it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink(fifo, dir / "link.csv");
    std::filesystem::create_symlink(fifo, dir / "link.sqlite");
    EXPECT_EQ(error_of(fifo.string()), fifo.string() + " ist eine Pipe (FIFO), keine Datei.");
    // The links are followed to find out what they lead to, but the message names the path that
    // was asked for.
    for (const char* link : {"link.csv", "link.sqlite"})
        EXPECT_EQ(error_of((dir / link).string()), (dir / link).string() + " ist eine Pipe (FIFO), keine Datei.");
    const std::filesystem::path zero = dir / "null.csv";
    // Creating a device needs privileges that a normal user lacks; if it fails, this part is left
    // out without failing the test.
    if (::mknod(zero.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0) {
        EXPECT_EQ(error_of(zero.string()), zero.string() + " ist ein Gerät, keine Datei.");
    }
    // The readers refuse on the open handle too, should the path change after the check.
    EXPECT_THROW(read_file_bytes(fifo.string()), Error);
}

TEST(LoadSource, ContentNeverDecidesTheKind) {
    brivano::test::TempDir dir;
    // Delimited text named .xlsx is not read as text; a workbook named .csv is not read as a workbook.
    brivano::test::write_file(dir / "text.xlsx", "Jahr;Wert\n2020;1\n");
    // rfind with position 0 finds the text only at the very start, so this checks a prefix and
    // leaves the detail behind it open.
    EXPECT_EQ(error_of((dir / "text.xlsx").string()).rfind("Die Excel-Datei lässt sich nicht öffnen: ", 0), 0u);
    brivano::test::write_file(dir / "mappe.csv", brivano::test::read_file(READER_DATA / "openpyxl.xlsx"));
    EXPECT_THROW(load_source(brivano::test::request_of(dir / "mappe.csv")), Error);
}

TEST(LoadSource, SqliteDatasetGivenOrChosen) {
    std::string path = (READER_DATA / "polls.sqlite").string();
    // The dataset is named in the request and is taken although the choice further down prefers
    // another one.
    DataSource given = load_source(brivano::test::request_of(path, std::nullopt, {}, "a_raw"));
    EXPECT_EQ(given.dataset, "a_raw");
    EXPECT_EQ(table_rows(*given.rows),
              (std::vector<Cells>{{"2024-01-15", "SPD", "25.500000"}, {"2024-02-15", "CDU", "30.000000"}}));

    // A name no longer in the file: the best dataset is chosen, with its progress.
    ProgressLog log;
    // An unknown name is not an error.
    DataSource chosen = load_source(brivano::test::request_of(path, std::nullopt, log.callback(), "gibt es nicht"));
    EXPECT_EQ(chosen.dataset, "v_poll_values");
    EXPECT_EQ(chosen.fields(), (std::vector<std::string>{"datum", "partei", "prozent"}));
    // While the four candidates are looked at, current is their index from 0 to 3 and the total is
    // 4. The last report counts rows instead: 2 of 2.
    EXPECT_EQ(log.reports, (std::vector<Report>{{"SQLite-Tabellen lesen", 0, std::nullopt},
                                                {"Prüfe Tabelle/View a_raw", 0, 4},
                                                {"Prüfe Tabelle/View leer", 1, 4},
                                                {"Prüfe Tabelle/View poll_values", 2, 4},
                                                {"Prüfe Tabelle/View v_poll_values", 3, 4},
                                                {"Lade Zeilen aus v_poll_values", 2, 2}}));

    // The scorer is handed through to the choice.
    DataSource scored = load_source(brivano::test::request_of(path),
                                    [](const DataSource& s) { return s.dataset == "a_raw" ? 20.0 : 0.0; });
    // The scorer gives a_raw 20 and the others 0, which turns the choice away from v_poll_values.
    EXPECT_EQ(scored.dataset, "a_raw");
}

// Both files open as databases, so the error comes from the missing tables and not from the
// opening.
TEST(LoadSource, SqliteWithoutDatasets) {
    brivano::test::TempDir dir;
    brivano::test::write_file(dir / "leer.sqlite", "");  // an empty file is an empty database
    for (std::string path : {(READER_DATA / "empty.sqlite").string(), (dir / "leer.sqlite").string()})
        EXPECT_EQ(error_of(path), "Die SQLite-Datei enthält keine Tabellen oder Views.");
}

// a_raw has two rows, as seen above, so a limit of 1 really cuts. The limit for delimited text is
// checked with its own reader.
TEST(LoadSource, LimitReachesEveryReader) {
    EXPECT_EQ(load_source(brivano::test::request_of(READER_DATA / "libreoffice.ods", 1)).row_count(), 1u);
    EXPECT_EQ(load_source(brivano::test::request_of(READER_DATA / "openpyxl.xlsx", 2)).row_count(), 2u);
    EXPECT_EQ(load_source(brivano::test::request_of(READER_DATA / "polls.sqlite", 1, {}, "a_raw")).row_count(), 1u);
}

}  // namespace
