/*
 * Builds the snapshots of a selection and writes them as a CSV with a JSON metadata file.
 * export_request copies the settings into a request of its own, selection_snapshots turns that
 * into filtered data, and write_brivano_csv derives headers, metadata and file name.
 * export_current runs the last two in order and carries the build's notices back to the caller.
 * Failures and cancellation travel as exceptions, so nothing is written once the build has thrown.
 */
#include "workbench/export_csv.h"

#include "core/error.h"
#include "core/paths.h"
#include "core/snapshots.h"
#include "workbench/active_rows.h"
#include "workbench/display_settings.h"
#include "workbench/period_order.h"

#include <charconv>

namespace brivano::workbench {

namespace {

// to_chars writes plain digits without locale separators or a terminating zero, so the string is
// built from the returned end. The 24 bytes hold the 20 digits of the largest 64-bit count.
std::string count_text(std::size_t n) {
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n);
    return std::string(buffer, end);
}

bool stem_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '-';
}

}  // namespace

// Leaves folder and stop at their defaults, which mean the standard export folder and no
// cancellation; a caller that wants either sets it afterwards.
ExportRequest export_request(const core::DataSourcePtr& source, const Settings& settings) {
    ExportRequest request;
    request.source = source;
    request.time_field = settings.time_field;
    request.category_field = settings.category_field;
    request.value_field = settings.value_field;
    request.switches = preview_switches(settings);
    request.value_factor = value_factor(settings);
    request.grouping = number_grouping(settings);
    request.filters = filter_state(settings);
    request.histogram_scale = settings.histogram_scale;
    return request;
}

std::string workbench_export_stem(const core::DataSource& source, std::string_view time_field,
                                  std::string_view category_field) {
    const std::string text = core::export_stem_text(source, time_field, category_field);
    std::string stem;
    bool in_run = false;
    // Works byte by byte, so the two UTF-8 bytes of an umlaut form one run and give one
    // underscore. "_Öl / Gas." first becomes "__l_Gas." and, after trimming, "l_Gas".
    for (char c : text) {
        if (stem_char(c)) {
            stem += c;
            in_run = false;
        } else if (!in_run) {
            stem += '_';
            in_run = true;
        }
    }
    const std::size_t first = stem.find_first_not_of("._");
    if (first == std::string::npos) return "brivano";
    const std::size_t last = stem.find_last_not_of("._");
    return stem.substr(first, last - first + 1);
}

core::ExportResult write_brivano_csv(const core::DataSource& source, const core::SnapshotData& data,
                                     std::string_view time_field, std::string_view category_field,
                                     std::string_view value_field, const ExportOptions& options) {
    std::vector<std::string> headers;
    headers.reserve(data.periods().size());
    // Headers must follow the order of data.periods(), one per period, because they are passed on
    // as a list separate from the data.
    for (const std::string& period : data.periods())
        headers.push_back(charts::format_period_label(period, options.grouping));
    std::vector<std::string> excluded = options.excluded_periods;
    sort_periods(excluded);
    core::Json extra = core::Json::object();
    extra["interpolate_missing_values"] = options.interpolate;
    extra["spread_duplicate_times"] = options.spread;
    extra["histogram_scale"] = std::string(options.histogram_scale);
    extra["excluded_periods"] = excluded;
    const core::Json metadata = core::brivano_metadata(
        source, time_field, category_field, value_field, options.accumulate, options.aggregation,
        static_cast<int64_t>(data.categories().size()), static_cast<int64_t>(data.periods().size()), extra);
    const std::filesystem::path folder = options.folder ? *options.folder : core::paths().EXPORT_DIR;
    return core::write_export_files(folder, workbench_export_stem(source, time_field, category_field),
                                    core::brivano_csv_text(data, headers), metadata, data);
}

PreviewBuild selection_snapshots(const ExportRequest& request, ColumnIndexCache& columns,
                                 const core::ProgressCallback& progress) {
    if (!request.source) throw core::Error(std::string(EXPORT_NO_SOURCE_MESSAGE));
    const ActiveRows rows =
        active_rows(request.source, request.filters, columns, std::string_view(request.category_field));
    if (rows.empty()) throw core::Error(std::string(EXPORT_NO_ROWS_MESSAGE));
    core::ProgressCallback checked = progress;
    if (request.stop.stop_possible()) {
        // Each progress report doubles as a cancellation point: a requested stop throws out of the
        // build from inside the callback. The lambda holds copies, and a copied stop token still
        // sees the original stop request. The wrapper is installed even without a progress
        // callback, hence the test before forwarding.
        checked = [progress, stop = request.stop](const std::string& action, std::optional<int64_t> current,
                                                  std::optional<int64_t> total) {
            if (stop.stop_requested()) throw core::Cancelled();
            if (progress) progress(action, current, total);
        };
    }
    PreviewBuild build = build_full_preview(rows.row_set(), request.time_field, request.category_field,
                                            request.value_field, request.switches, request.value_factor, checked);
    // Catches a stop requested after the last progress report, before the caller can write files.
    if (request.stop.stop_requested()) throw core::Cancelled();
    return build;
}

core::ExportResult export_current(const ExportRequest& request, ColumnIndexCache& columns,
                                  const core::ProgressCallback& progress, std::string* notices) {
    PreviewBuild build = selection_snapshots(request, columns, progress);
    ExportOptions options;
    options.accumulate = request.switches.accumulate;
    // The method is read from the built data rather than the request, so the metadata names what
    // the build used.
    options.aggregation = core::aggregation_token(build.data->aggregation());
    options.interpolate = request.switches.interpolate;
    options.spread = request.switches.spread;
    // Only a view of the request's string, which stays valid because the request outlives these
    // local options.
    options.histogram_scale = request.histogram_scale;
    options.excluded_periods = request.filters.excluded_periods;
    options.grouping = request.grouping;
    options.folder = request.folder;
    core::ExportResult result = write_brivano_csv(*request.source, *build.data, request.time_field,
                                                  request.category_field, request.value_field, options);
    // The writer sees only the finished data, so the count of overwritten rows is added from the
    // build afterwards.
    result.overwritten_rows = build.overwritten_rows;
    if (notices) *notices = data_notices(build.overwritten_rows, build.sum_categories, build.interpolation);
    return result;
}

std::string export_summary(const core::ExportResult& result, std::string_view filter_summary) {
    return "Export erstellt: " + result.csv_path.string() + ". " +
           count_text(static_cast<std::size_t>(result.rows_written)) + " Kategorien, " +
           count_text(result.periods.size()) + " Zeitpunkte. Filter: " + std::string(filter_summary) +
           ". Diese Quelle und Auswahl sind für den nächsten Start gespeichert.";
}

std::string export_done_text(const core::ExportResult& result) { return "CSV erstellt:\n" + result.csv_path.string(); }

}  // namespace brivano::workbench
