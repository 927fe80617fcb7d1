/*
 * Picks the reader for a file by its extension and wraps the resulting table in a DataSource.
 * load_source first refuses folders and special files, then looks the extension up in READERS,
 * reports the start action and runs the reader. Delimited text, XLSX and ODS go straight through
 * the table's function pointer, while SQLite takes a detour through load_sqlite, which must settle
 * on a dataset before it can read rows.
 */
#include "core/readers/load_source.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <new>
#include <stdexcept>

#include "core/error.h"
#include "core/messages.h"
#include "core/readers/file_io.h"
#include "core/readers/text_util.h"

namespace brivano::core {

// Only the last suffix counts: "a.tar.CSV" gives ".csv", and a file named just ".csv" gives an
// empty text.
std::string source_extension(const std::string& path) {
    auto extension = path_from_utf8(path).filename().extension().u8string();
    return ascii_lower(std::string(extension.begin(), extension.end()));
}

namespace {

// Extensions are compared exactly, so entries need the dot and lower case. SQLite rows carry a
// null function, so the kind must be checked before read is called.
constexpr std::array<SourceReader, 8> READERS = {{
    {".db", SourceKind::SQLite, nullptr, "SQLite-Tabellen lesen"},
    {".sqlite", SourceKind::SQLite, nullptr, "SQLite-Tabellen lesen"},
    {".sqlite3", SourceKind::SQLite, nullptr, "SQLite-Tabellen lesen"},
    {".csv", SourceKind::CSV, &_load_delimited_rows, "CSV/Text laden"},
    {".tsv", SourceKind::CSV, &_load_delimited_rows, "CSV/Text laden"},
    {".txt", SourceKind::CSV, &_load_delimited_rows, "CSV/Text laden"},
    {".xlsx", SourceKind::Excel, &_load_xlsx_rows, "Excel-Datei laden"},
    {".ods", SourceKind::ODS, &_load_ods_rows, "ODS-Datei laden"},
}};

// The SQLite branch: list, choose, read. Progress goes through the request, so its stop holds.
Table load_sqlite(const ReadRequest& request, const DatasetScorer& scorer, std::string& chosen) {
    std::vector<std::string> names = list_sqlite_datasets(request.path);
    if (names.empty()) throw Error(SQLITE_WITHOUT_DATASETS);
    const auto& dataset = request.dataset;
    // A requested name that the file does not have is no error; the scorer's choice replaces it.
    // chosen refers to the caller's source.dataset, which thus names the dataset really read.
    chosen = dataset && std::find(names.begin(), names.end(), *dataset) != names.end()
                 ? *dataset
                 : _best_sqlite_dataset(request, names, scorer);
    // Choosing may have taken a while, so a stop is honoured before the full read begins.
    request.check_stop();
    return _load_sqlite_rows(request, chosen);
}

}  // namespace

const SourceReader* find_source_reader(std::string_view extension) {
    for (const SourceReader& reader : READERS)
        if (reader.extension == extension) return &reader;
    return nullptr;
}

DataSource load_source(const ReadRequest& request, const DatasetScorer& scorer) {
    // Before the extension: a folder named "daten.csv" would otherwise fail with a reader's
    // puzzling error, and one named "daten" as a file without extension.
    std::error_code ec;
    // With the error code passed, a missing file does not throw here: it counts as neither folder
    // nor existing, and goes on to the extension check and its reader.
    const std::filesystem::file_status status = std::filesystem::status(path_from_utf8(request.path), ec);
    if (std::filesystem::is_directory(status)) throw Error(request.path + " ist ein Ordner, keine Datei.");
    // A pipe or a device would block the reader (or never end); only regular files are read.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        throw Error(not_a_file_message(request.path, status.type()));
    std::string extension = source_extension(request.path);
    const SourceReader* reader = find_source_reader(extension);
    if (!reader) {
        if (extension == ".xls") throw Error(XLS_REFUSED);
        throw Error("Nicht unterstützter Dateityp: " + (extension.empty() ? std::string("(ohne Endung)") : extension));
    }
    DataSource source;
    source.path = request.path;
    source.kind = reader->kind;
    request.report(std::string(reader->start_action), 0);
    if (reader->kind != SourceKind::SQLite) source.dataset = file_name_utf8(request.path);
    // The read runs inside the lambda so that running out of memory there is turned into an Error.
    source.rows = std::make_shared<const Table>(refusing_bad_alloc("Datei", [&] {
        return reader->kind == SourceKind::SQLite ? load_sqlite(request, scorer, source.dataset)
                                                  : reader->read(request);
    }));
    return source;
}

}  // namespace brivano::core
