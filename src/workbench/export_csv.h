#pragma once

#include "core/brivano_csv.h"
#include "core/snapshot_data.h"
#include "core/table.h"
#include "workbench/column_index.h"
#include "workbench/preview_pipeline.h"
#include "workbench/settings.h"

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// The workbench's Brivano-CSV export: exactly what the preview shows (active rows, value factor,
// spreading, period sort, interpolation), with the workbench's extra metadata members. The Qt side
// only shows the texts returned here.
namespace brivano::workbench {

inline constexpr std::string_view EXPORT_PROGRESS_ACTION = "Exportiere Brivano-CSV...";
inline constexpr std::string_view EXPORT_FINISHED = "Export fertig.";
inline constexpr std::string_view EXPORT_NO_SOURCE_MESSAGE = "Bitte zuerst eine Datei laden.";
inline constexpr std::string_view EXPORT_NO_ROWS_MESSAGE =
    "Die aktuellen Filter lassen keine Zeilen für den Export übrig.";

// What the export worker needs, fixed when the export starts.
struct ExportRequest {
    core::DataSourcePtr source;
    std::string time_field;
    std::string category_field;
    std::string value_field;
    PreviewSwitches switches;
    double value_factor = 1.0;
    charts::Grouping grouping = charts::Grouping::none;
    FilterState filters;
    std::string histogram_scale;
    std::optional<std::filesystem::path> folder;  // the export folder when not given
    std::stop_token stop;
};
ExportRequest export_request(const core::DataSourcePtr& source, const Settings& settings);

// The metadata and file options of `write_brivano_csv` beyond the data itself.
struct ExportOptions {
    bool accumulate = false;
    std::string_view aggregation;  // the resolved method
    bool interpolate = false;
    bool spread = false;
    std::string_view histogram_scale;
    std::vector<std::string> excluded_periods;  // put into the period order here
    charts::Grouping grouping = charts::Grouping::none;
    std::optional<std::filesystem::path> folder;
};

// "{stem}" made safe: runs of characters other than ASCII letters, digits, "_", "." and "-" become
// one "_", then "." and "_" are dropped at both ends; "brivano" when nothing is left.
std::string workbench_export_stem(const core::DataSource& source, std::string_view time_field,
                                  std::string_view category_field);

// Writes "{stem}.csv" (period headers as displayed) and "{stem}.json" atomically, replacing
// earlier files of those names.
core::ExportResult write_brivano_csv(const core::DataSource& source, const core::SnapshotData& data,
                                     std::string_view time_field, std::string_view category_field,
                                     std::string_view value_field, const ExportOptions& options);

// The export worker (what "Brivano-CSV exportieren" runs): active rows, preview build, writing. Throws core::Error with
// EXPORT_NO_SOURCE_MESSAGE or EXPORT_NO_ROWS_MESSAGE, core::Cancelled when stopped, and the
// writing's own errors.
// The snapshots of the request's selection as the preview builds them in full (filtered, sorted,
// interpolated): what the export writes and what a video shows.
PreviewBuild selection_snapshots(const ExportRequest& request, ColumnIndexCache& columns,
                                 const core::ProgressCallback& progress = nullptr);

// `notices` receives what the status line says about the data (see data_notices).
core::ExportResult export_current(const ExportRequest& request, ColumnIndexCache& columns,
                                  const core::ProgressCallback& progress = nullptr, std::string* notices = nullptr);

// "Export erstellt: {csv}. {n} Kategorien, {m} Zeitpunkte. Filter: {summary}. Diese Quelle und
// Auswahl sind für den nächsten Start gespeichert."
std::string export_summary(const core::ExportResult& result, std::string_view filter_summary);
// "CSV erstellt:" and on the next line the CSV path.
std::string export_done_text(const core::ExportResult& result);

}  // namespace brivano::workbench
