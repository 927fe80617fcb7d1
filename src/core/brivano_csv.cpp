/*
 * Turns a data source into a wide CSV table plus a JSON metadata file describing how it was made.
 * The export entry point aggregates the rows into snapshot data, derives the file stem, metadata
 * and CSV text from it, and hands them to the writer, which is the only step here that writes the
 * two files. The text and metadata builders can be called on their own, so callers with other
 * headers or extra metadata can reuse them. Row and period counts come from the same snapshot data
 * as the table, which keeps the two files in agreement.
 */
#include "core/brivano_csv.h"

#include "core/error.h"
#include "core/messages.h"
#include "core/normalize.h"
#include "core/paths.h"
#include "core/snapshots.h"
#include "runtime/atomic_file.h"
#include "runtime/local_time.h"

namespace brivano::core {

namespace fs = std::filesystem;

// Only the last extension goes: "in/polls.v2.csv" with dataset "main", category "party" and time
// "year" gives "polls.v2_main_party_by_year".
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
        // A quote inside the cell is written twice, so a"b becomes "a""b"; commas and line breaks
        // pass through unchanged because the outer quotes protect them.
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

// The caller must pass one header per snapshot, in snapshot order; the counts are not compared,
// and a mismatch would shift values under the wrong period.
std::string brivano_csv_text(const SnapshotData& data, std::span<const std::string> period_headers) {
    std::string text = "\xEF\xBB\xBF";
    text += "name";
    for (const std::string& header : period_headers) {
        text += ',';
        text += csv_cell(header);
    }
    text += "\r\n";
    const auto& snapshots = data.snapshots();
    // The position in the category list is also the key for looking up values in each snapshot, so
    // this order must not be changed separately.
    for (size_t category = 0; category < data.categories().size(); ++category) {
        text += csv_cell(data.categories()[category]);
        for (const Snapshot& snapshot : snapshots) {
            text += ',';
            const double* value = snapshot.find(static_cast<uint32_t>(category));
            // An absent category still needs a cell, otherwise later values would slide left:
            // missing only in the second of three periods, it gets "0" there.
            text += value ? _format_number(*value) : "0";
        }
        text += "\r\n";
    }
    return text;
}

std::string export_timestamp() { return runtime::iso_date_time(runtime::local_now()); }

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
    // An extra member named like one set above replaces its value, while the counts set below win
    // over extras of the same name.
    for (const auto& [key, value] : extra.items()) meta[key] = value;
    if (!source.fixed_parts.empty()) {
        Json fixed = Json::object();
        for (const auto& [name, value] : source.fixed_parts) fixed[name] = value;
        meta["fixed_parts"] = std::move(fixed);
    }
    meta["rows_written"] = rows_written;
    meta["period_count"] = period_count;
    return meta;
}

// The snapshot data only fills the returned result; it is not checked against the CSV text, so
// both must come from the same export.
ExportResult write_export_files(const fs::path& folder, const std::string& stem, const std::string& csv_text,
                                const Json& metadata, const SnapshotData& data) {
    ExportResult result;
    result.csv_path = folder / (stem + ".csv");
    result.meta_path = folder / (stem + ".json");
    // Serialised before the folder is created, so a failure here leaves the disk untouched.
    const std::string meta_text = dump_json(metadata);
    // Replaced as a pair: a full disk must not leave a new CSV beside the metadata of an old one.
    const runtime::FileReplacement pair[] = {{result.csv_path, csv_text}, {result.meta_path, meta_text}};
    try {
        fs::create_directories(folder);
        runtime::replace_files_atomically(pair, ".brivano-export-");
    } catch (const fs::filesystem_error& failure) {
        // A failure on the way (the folder) is told with the file the user asked for.
        const fs::path& named = failure.path1() == result.meta_path ? result.meta_path : result.csv_path;
        throw failure_error(failure, named);
    }
    result.rows_written = static_cast<int64_t>(data.categories().size());
    result.periods = data.periods();
    result.categories = data.categories();
    return result;
}

ExportResult export_brivano_csv(const DataSource& source, std::string_view time_field, std::string_view category_field,
                                std::string_view value_field, bool accumulate, std::string_view aggregation,
                                std::optional<fs::path> output_dir) {
    // Static so that the reference below stays valid when the source has no table; such a source
    // is handled as one with zero rows.
    static const Table empty_table;
    const Table& rows = source.rows ? *source.rows : empty_table;
    SnapshotData data = build_snapshot_data(rows, time_field, category_field, value_field, accumulate,
                                            resolve_aggregation(aggregation, value_field));
    fs::path folder = output_dir ? *output_dir : paths().EXPORT_DIR;
    std::string stem = _safe_stem(export_stem_text(source, time_field, category_field));
    // Records the aggregation the data was really built with, after resolving, rather than the
    // text the caller passed.
    Json metadata = brivano_metadata(
        source, time_field, category_field, value_field, accumulate, aggregation_token(data.aggregation()),
        static_cast<int64_t>(data.categories().size()), static_cast<int64_t>(data.periods().size()));
    return write_export_files(folder, stem, brivano_csv_text(data, data.periods()), metadata, data);
}

}  // namespace brivano::core
