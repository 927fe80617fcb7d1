#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/readers/csv_reader.h"
#include "core/readers/ods_reader.h"
#include "core/readers/read_request.h"
#include "core/readers/sqlite_reader.h"
#include "core/readers/table_builder.h"
#include "core/readers/xlsx_reader.h"
#include "core/table.h"

namespace brivano::core {

// ".xls" is recognised only to be refused.
inline constexpr std::array<std::string_view, 9> SUPPORTED_EXTENSIONS = {".db",  ".csv",  ".ods",    ".tsv",    ".txt",
                                                                         ".xls", ".xlsx", ".sqlite", ".sqlite3"};

inline constexpr const char* XLS_REFUSED =
    "Alte .xls-Dateien werden ohne Zusatzbibliothek nicht gelesen. Bitte als .xlsx, .csv oder .sqlite speichern.";
inline constexpr const char* SQLITE_WITHOUT_DATASETS = "Die SQLite-Datei enthält keine Tabellen oder Views.";

// The kinds of source; their labels ("SQLite", "CSV", "Excel", "ODS") are what users and the
// settings file see.

// Which reader an extension goes to. SQLite has no entry function here: it first chooses a
// dataset. `start_action` is the first progress report.
struct SourceReader {
    std::string_view extension;
    SourceKind kind;
    Table (*read)(const ReadRequest&);
    std::string_view start_action;
};
// The reader of a lower-cased extension, or nothing (".xls" and unknown ones).
const SourceReader* find_source_reader(std::string_view extension);

// Reads one file into a DataSource; its lower-cased extension alone decides how (a folder is
// refused first, whatever its name). For SQLite the given dataset is read when the file has it,
// otherwise the best one is chosen. The request's limit caps the rows read (the workbench reads
// everything); a stop requested through it ends the read with Cancelled. A read that runs out of memory ends in
// Error(TooLarge).
DataSource load_source(const ReadRequest& request, const DatasetScorer& scorer = default_dataset_score);

// The extension of a path as the dispatch sees it: from the last dot of the file name, lower case
// (ASCII); empty when the name has none (a leading dot does not count).
std::string source_extension(const std::string& path);

}  // namespace brivano::core
