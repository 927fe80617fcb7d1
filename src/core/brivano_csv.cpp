#include "core/brivano_csv.h"

#include "core/error.h"
#include "core/normalize.h"
#include "core/paths.h"
#include "core/snapshots.h"
#include "runtime/atomic_file.h"

#include <ctime>

namespace brivano::core {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void rethrow_as_error(const fs::filesystem_error& failure) {
    std::string message = failure.code().message();
    if (!failure.path1().empty()) message += ": " + failure.path1().string();
    throw Error(message);
}

}  // namespace

std::string export_stem_text(const DataSource& source, std::string_view time_field, std::string_view category_field) {
    std::string stem = fs::path(source.path).stem().string();
    stem += "_";
    stem += source.dataset;
    stem += "_";
    stem.append(category_field);
    stem += "_by_";
    stem.append(time_field);
    return stem;
}

std::string csv_cell(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string brivano_csv_text(const SnapshotData& data, std::span<const std::string> period_headers) {
    std::string text = "\xEF\xBB\xBF";
    text += "name";
    for (const std::string& header : period_headers) {
        text += ',';
        text += csv_cell(header);
    }
    text += "\r\n";
    const auto& snapshots = data.snapshots();
    for (size_t category = 0; category < data.categories().size(); ++category) {
        text += csv_cell(data.categories()[category]);
        for (const Snapshot& snapshot : snapshots) {
            text += ',';
            const double* value = snapshot.find(static_cast<uint32_t>(category));
            text += value ? _format_number(*value) : "0";
        }
        text += "\r\n";
    }
    return text;
}

std::string export_timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char buffer[32];
    size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &local);
    return std::string(buffer, length);
}

Json brivano_metadata(const DataSource& source, std::string_view time_field, std::string_view category_field,
                      std::string_view value_field, bool accumulate, std::string_view aggregation, int64_t rows_written,
                      int64_t period_count, const Json& extra) {
    Json meta = Json::object();
    meta["created_at"] = export_timestamp();
    meta["source"] = source.path;
    meta["dataset"] = source.dataset;
    meta["time_field"] = std::string(time_field);
    meta["category_field"] = std::string(category_field);
    meta["value_field"] = std::string(value_field);
    meta["accumulate"] = accumulate;
    meta["aggregation"] = std::string(aggregation);
    for (const auto& [key, value] : extra.items()) meta[key] = value;
    meta["rows_written"] = rows_written;
    meta["period_count"] = period_count;
    return meta;
}

ExportResult write_export_files(const fs::path& folder, const std::string& stem, const std::string& csv_text,
                                const Json& metadata, const SnapshotData& data) {
    ExportResult result;
    result.csv_path = folder / (stem + ".csv");
    result.meta_path = folder / (stem + ".json");
    try {
        fs::create_directories(folder);
        runtime::write_file_atomically(result.csv_path, csv_text, ".brivano-export-");
        runtime::write_file_atomically(result.meta_path, dump_json(metadata), ".brivano-export-");
    } catch (const fs::filesystem_error& failure) {
        rethrow_as_error(failure);
    }
    result.rows_written = static_cast<int64_t>(data.categories().size());
    result.periods = data.periods();
    result.categories = data.categories();
    return result;
}

ExportResult export_brivano_csv(const DataSource& source, std::string_view time_field, std::string_view category_field,
                                std::string_view value_field, bool accumulate, std::string_view aggregation,
                                std::optional<fs::path> output_dir) {
    static const Table empty_table;
    const Table& rows = source.rows ? *source.rows : empty_table;
    SnapshotData data = build_snapshot_data(rows, time_field, category_field, value_field, accumulate, aggregation);
    fs::path folder = output_dir ? *output_dir : paths().EXPORT_DIR;
    std::string stem = _safe_stem(export_stem_text(source, time_field, category_field));
    Json metadata = brivano_metadata(source, time_field, category_field, value_field, accumulate, data.aggregation(),
                                     static_cast<int64_t>(data.categories().size()),
                                     static_cast<int64_t>(data.periods().size()));
    return write_export_files(folder, stem, brivano_csv_text(data, data.periods()), metadata, data);
}

}  // namespace brivano::core
