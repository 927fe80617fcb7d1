#pragma once

#include "core/settings_file.h"
#include "core/snapshot_data.h"
#include "core/table.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The Brivano-CSV: a wide table with one row per category and one column per period (UTF-8 with
// byte-order mark, minimal quoting, CR LF), and its JSON metadata file beside it.
namespace brivano::core {

struct ExportResult {
    std::filesystem::path csv_path;
    std::filesystem::path meta_path;
    int64_t rows_written = 0;  // number of categories
    std::vector<std::string> periods;
    std::vector<std::string> categories;
    // Rows whose value replaced an earlier one of the same period and category (method None).
    size_t overwritten_rows = 0;
};

// Builds the snapshots from all rows of the source (no progress) and writes "{stem}.csv" and
// "{stem}.json" into `output_dir` (default: the export folder), replacing files of those names.
// Failures to write come as Error with a German reason naming the file; then neither file is
// replaced.
ExportResult export_brivano_csv(const DataSource& source, std::string_view time_field, std::string_view category_field,
                                std::string_view value_field, bool accumulate = true,
                                std::string_view aggregation = "none",
                                std::optional<std::filesystem::path> output_dir = std::nullopt);

// --- pieces shared with the workbench's writer ---

// Source file name without extension, dataset, category field and time field, joined as
// "{name}_{dataset}_{category}_by_{time}" (not yet made safe).
std::string export_stem_text(const DataSource& source, std::string_view time_field, std::string_view category_field);

// One CSV cell: in double quotes (inner quotes doubled) only when it holds a comma, a double
// quote, a carriage return or a line feed.
std::string csv_cell(std::string_view text);

// The whole CSV file: byte-order mark, the record "name" + one header cell per period, then one
// record per category with its values by _format_number ("0" where absent); CR LF after each.
std::string brivano_csv_text(const SnapshotData& data, std::span<const std::string> period_headers);

// Local date and time to the second, e.g. "2024-05-01T13:45:07".
std::string export_timestamp();

// The metadata object with its members in file order; `extra` members (the workbench's) stand
// between "aggregation" and "rows_written".
Json brivano_metadata(const DataSource& source, std::string_view time_field, std::string_view category_field,
                      std::string_view value_field, bool accumulate, std::string_view aggregation, int64_t rows_written,
                      int64_t period_count, const Json& extra = Json::object());

// Creates the folder with its parents and writes both files as a pair: both are written to
// temporary files first, then both renamed; on a failure neither is replaced.
ExportResult write_export_files(const std::filesystem::path& folder, const std::string& stem,
                                const std::string& csv_text, const Json& metadata, const SnapshotData& data);

}  // namespace brivano::core
