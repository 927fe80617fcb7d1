#include "core/readers/load_source.h"

#include <algorithm>

#include "core/error.h"
#include "core/readers/file_io.h"
#include "core/readers/text_util.h"

namespace brivano::core {

std::string source_extension(const std::string& path) {
    auto extension = path_from_utf8(path).filename().extension().u8string();
    return ascii_lower(std::string(extension.begin(), extension.end()));
}

DataSource load_source(const std::string& path, const std::optional<std::string>& dataset,
                       std::optional<int64_t> limit, const ProgressCallback& progress, const DatasetScorer& scorer) {
    std::string extension = source_extension(path);
    DataSource source;
    source.path = path;

    if (extension == ".db" || extension == ".sqlite" || extension == ".sqlite3") {
        _report(progress, "SQLite-Tabellen lesen", 0);
        std::vector<std::string> names = list_sqlite_datasets(path);
        const ReadRequest request{path, dataset, limit, progress, {}};
        if (names.empty()) throw Error(SQLITE_WITHOUT_DATASETS);
        std::string chosen = dataset && std::find(names.begin(), names.end(), *dataset) != names.end()
                                 ? *dataset
                                 : _best_sqlite_dataset(request, names, scorer);
        source.kind = "SQLite";
        source.dataset = chosen;
        source.rows = std::make_shared<const Table>(_load_sqlite_rows(request, chosen));
        return source;
    }

    source.dataset = file_name_utf8(path);
    if (extension == ".csv" || extension == ".tsv" || extension == ".txt") {
        _report(progress, "CSV/Text laden", 0);
        source.kind = "CSV";
        source.rows = std::make_shared<const Table>(_load_delimited_rows(path, limit, progress));
    } else if (extension == ".xlsx") {
        _report(progress, "Excel-Datei laden", 0);
        source.kind = "Excel";
        source.rows = std::make_shared<const Table>(_load_xlsx_rows(path, limit));
    } else if (extension == ".ods") {
        _report(progress, "ODS-Datei laden", 0);
        source.kind = "ODS";
        source.rows = std::make_shared<const Table>(_load_ods_rows(path, limit));
    } else if (extension == ".xls") {
        throw Error(XLS_REFUSED);
    } else {
        throw Error("Nicht unterstützter Dateityp: " + (extension.empty() ? std::string("(ohne Endung)") : extension));
    }
    return source;
}

}  // namespace brivano::core
