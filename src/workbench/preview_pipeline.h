#pragma once

#include "charts/number_format.h"
#include "core/row_set.h"
#include "core/snapshot_data.h"
#include "core/table.h"
#include "workbench/active_rows.h"
#include "workbench/column_index.h"
#include "workbench/filters.h"
#include "workbench/settings.h"
#include "workbench/snapshot_post.h"
#include "workbench/spread.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// The preview's data pipeline without a widget: the request a refresh makes, the cache of
// finished results, and the build a worker runs (a quick pass over the newest period first for
// large inputs, then the full build, the period sort and the interpolation). A controller calls
// `run_preview` on a worker and moves the results to the charts.
namespace brivano::workbench {

inline constexpr std::size_t SNAPSHOT_CACHE_LIMIT = 8;
inline constexpr std::size_t QUICK_PREVIEW_ROWS = 2500;
// Results are shared with the charts, so an evicted entry may live on there; the budget bounds
// what the cache alone keeps alive.
inline constexpr std::size_t PREVIEW_CACHE_BYTES = std::size_t{512} << 20;

inline constexpr std::string_view PREVIEW_PROGRESS_ACTION = "Berechne Diagramm-Vorschau...";
inline constexpr std::string_view NO_SOURCE_PREVIEW_MESSAGE = "Bitte zuerst eine Datenquelle laden.";
inline constexpr std::string_view NO_FIELDS_PREVIEW_MESSAGE = "Bitte Zeitfeld, Kategorie und Wert auswählen.";
inline constexpr std::string_view FULL_BUILD_NOTE = "Vollaufbau laeuft weiter";

inline constexpr std::string_view PHASE_FILTER = "Filter";
inline constexpr std::string_view PHASE_CACHE = "Cache";
inline constexpr std::string_view PHASE_NEWEST = "Neuester Zeitraum";
inline constexpr std::string_view PHASE_FULL = "Vollaufbau";
inline constexpr std::string_view PHASE_SORT = "Sortieren/Interpolation";

// (phase name, elapsed seconds), in the order measured.
using PhaseTimings = std::vector<std::pair<std::string, double>>;

// "{name}: {seconds}s" per phase (two decimals), "gesamt: {sum}s", then the note; joined by " | ".
std::string format_phase_timings(const PhaseTimings& timings, std::optional<std::string_view> note = std::nullopt);

// "Neuester Zeitpunkt {period} ist vollständig aus allen Zeilen sichtbar. ..."
std::string partial_preview_message(std::string_view period_label);

// "Einzelwerte" keeps the last of several rows of one period and category; said after the preview
// and by the command line when it happened ("Hinweis: {rows} Zeilen ..."); empty for 0 rows.
std::string overwritten_rows_notice(std::size_t rows);

// What is said after the data is shown or written: the rows "Einzelwerte" dropped, the categories
// excluded as sums of the others and the values interpolated; joined by a blank, empty when there
// is nothing to say.
std::string data_notices(std::size_t overwritten_rows, std::span<const std::string> sum_categories,
                         const InterpolationNote& interpolation);

// Everything a preview result depends on; two requests share a cache entry only when all of it
// is equal. The load generation tells a re-loaded file from its earlier load even when its row
// count and first and last rows did not change.
struct PreviewCacheKey {
    std::string source_key;
    std::uint64_t load_generation = 0;
    std::size_t row_count = 0;
    std::string fingerprint;
    std::string time_field;
    std::string category_field;
    std::string value_field;
    bool accumulate = false;
    std::string aggregation;
    bool interpolate = false;
    std::string time_sort;
    bool quick_preview_only = false;
    bool spread = false;
    std::string conversion_formula;
    std::string value_factor;
    std::string filter_field;
    std::vector<std::string> filter_values;
    bool exclude_aggregates = false;
    std::vector<std::string> excluded_categories;
    std::vector<std::string> excluded_periods;

    friend bool operator==(const PreviewCacheKey&, const PreviewCacheKey&) = default;
};
struct PreviewCacheKeyHash {
    std::size_t operator()(const PreviewCacheKey& key) const;
};

// The first and last row's time, category and value in their text forms, joined by "|"; empty
// without rows.
std::string row_fingerprint(const core::RowSet& rows, std::string_view time_field, std::string_view category_field,
                            std::string_view value_field);

// The switches of the selection that change the built data.
struct PreviewSwitches {
    bool accumulate = false;
    std::string aggregation = "none";  // token: "none", "average", "sum", "latest", "auto"
    bool interpolate = true;
    bool spread = false;
    std::string time_sort = "Wert";
    bool quick_preview_only = false;
    // Categories that are the sum of the others go, with the recognised aggregates.
    bool exclude_sums = false;
};

// The switches as the settings hold them now.
PreviewSwitches preview_switches(const Settings& settings);

// One refresh's request, taken on the UI thread and then owned by the worker: the rows are
// shared and read-only, the settings it needs are copied in.
struct PreviewRequest {
    std::uint64_t id = 0;
    core::DataSourcePtr source;
    std::shared_ptr<const ActiveRows> rows;
    std::string time_field;
    std::string category_field;
    std::string value_field;
    PreviewSwitches switches;
    double value_factor = 1.0;
    charts::Grouping grouping = charts::Grouping::none;  // for the period in the partial message
    PreviewCacheKey key;
    PhaseTimings timings;  // the filter phase, measured by the refresh
    std::stop_token stop;  // a newer request asks the worker to end early
};

// What a refresh would ask for: the active rows of the source (phase "Filter") and the key.
// Nothing without a source or with an incomplete field choice (see `preview_refusal`).
std::optional<PreviewRequest> make_preview_request(std::uint64_t id, const core::DataSourcePtr& source,
                                                   std::string_view source_key, std::uint64_t load_generation,
                                                   const Settings& settings, ColumnIndexCache& columns);
// The message the charts show instead of a preview, or nothing when a request can be made.
std::optional<std::string_view> preview_refusal(const core::DataSourcePtr& source, const Settings& settings);

// The cache key of a request's inputs (the refresh's `preview_cache_key`).
PreviewCacheKey preview_cache_key(std::string_view source_key, std::uint64_t load_generation, const core::RowSet& rows,
                                  const Settings& settings);

// A result for the charts.
struct PreviewResult {
    std::uint64_t request_id = 0;
    SharedSnapshots data;
    bool partial = false;
    std::string timing_text;
    std::string partial_message;  // quick pass only
    std::string spread_message;   // a limited spreading, for the status line; empty otherwise
    std::size_t overwritten_rows = 0;
    std::vector<std::string> sum_categories;  // excluded as the sum of the others
    InterpolationNote interpolation;
    PhaseTimings timings;
};

// The finished results, oldest stored first, at most SNAPSHOT_CACHE_LIMIT entries and (beyond the
// newest one) at most the byte budget. Shared between the UI thread and workers: one mutex.
class PreviewCache {
public:
    explicit PreviewCache(std::size_t limit = SNAPSHOT_CACHE_LIMIT, std::size_t byte_budget = PREVIEW_CACHE_BYTES)
        : limit_(limit), byte_budget_(byte_budget) {}

    struct Entry {
        SharedSnapshots data;
        std::string spread_message;
        std::size_t overwritten_rows = 0;
        std::vector<std::string> sum_categories;
        InterpolationNote interpolation;
    };
    // A hit does not make an entry newer; only storing does.
    std::optional<Entry> find(const PreviewCacheKey& key) const;
    void store(const PreviewCacheKey& key, Entry entry);
    void clear();

    std::size_t size() const;
    std::size_t bytes() const;
    // The keys, oldest stored first.
    std::vector<PreviewCacheKey> keys() const;

private:
    struct Stored {
        Entry entry;
        std::size_t bytes = 0;
        std::list<PreviewCacheKey>::iterator order;
    };
    void evict_oldest();

    mutable std::mutex mutex_;
    std::size_t limit_;
    std::size_t byte_budget_;
    std::size_t bytes_ = 0;
    std::list<PreviewCacheKey> order_;
    std::unordered_map<PreviewCacheKey, Stored, PreviewCacheKeyHash> entries_;
};

// What snapshot data holds in memory, roughly: texts, entries and their index tables.
std::size_t snapshot_data_bytes(const core::SnapshotData& data);

// The refresh's cache hit: the cached data with the phase "Cache" (time since `started`, which
// includes the filter phase) appended. Nothing on a miss.
std::optional<PreviewResult> preview_from_cache(const PreviewRequest& request, const PreviewCache& cache,
                                                double seconds_since_start);

// The data the preview shows, built from rows: the value factor applied as numbers are read,
// duplicate times spread when asked (spread rows get a label id; none is copied), then the data
// core's snapshot building with its progress.
struct PreviewBuild {
    SharedSnapshots data;
    std::string spread_message;
    // Rows that replaced an earlier one's value ("Einzelwerte"); later steps copy the data without it.
    std::size_t overwritten_rows = 0;
    // Categories left out as the sum of the others (with `exclude_sums`).
    std::vector<std::string> sum_categories;
    // What the interpolation filled (the full build only).
    InterpolationNote interpolation;
};
PreviewBuild build_preview_data(const core::RowSet& rows, std::string_view time_field, std::string_view category_field,
                                std::string_view value_field, bool accumulate, std::string_view aggregation,
                                bool spread, double value_factor = 1.0,
                                const core::ProgressCallback& progress = nullptr, bool exclude_sums = false);

// What a worker reports: progress of the data core, and the results (a partial one first for
// large inputs, then the full one).
struct PreviewCallbacks {
    core::ProgressCallback progress;
    std::function<void(PreviewResult)> partial;
    std::function<void(PreviewResult)> full;
};

// The background build of one request (`_preview_worker`). The full result is stored in the
// cache (also when the request has become stale meanwhile, unless it was stopped) and then
// delivered; the quick result is neither stored nor interpolated. Throws core::Cancelled when the
// request's stop token is set; errors of the build pass through.
void run_preview(PreviewRequest request, PreviewCache& cache, const PreviewCallbacks& callbacks);

// The full build, sorted and interpolated as the preview shows it (also what the export writes).
PreviewBuild build_full_preview(const core::RowSet& rows, std::string_view time_field, std::string_view category_field,
                                std::string_view value_field, const PreviewSwitches& switches, double value_factor,
                                const core::ProgressCallback& progress = nullptr);

}  // namespace brivano::workbench
