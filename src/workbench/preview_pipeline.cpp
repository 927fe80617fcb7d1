/*
 * Turns the active rows of a data source into the snapshots a chart preview shows, and keeps
 * finished results for reuse. A refresh makes a request, whose key captures the inputs, and looks
 * it up in the cache; on a miss run_preview builds the data, stores it and hands it to the
 * callbacks. Large inputs can get a quick build of the newest period first. Both passes go through
 * build_preview_data, with sorting after it. The cache guards itself with one mutex, and a stop
 * token ends a run early by throwing core::Cancelled.
 */
#include "workbench/preview_pipeline.h"

#include "core/error.h"
#include "core/normalize.h"
#include "core/snapshots.h"
#include "core/text_form.h"
#include "workbench/display_settings.h"
#include "workbench/period_order.h"
#include "workbench/text_rules.h"

#include <chrono>
#include <cmath>

namespace brivano::workbench {

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void hash_into(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2);
}
void hash_into(std::size_t& seed, std::string_view text) { hash_into(seed, std::hash<std::string_view>{}(text)); }
// The count goes in first so that neighbouring lists stay apart: filter value {x} with nothing
// excluded feeds in another sequence than no filter value with {x} excluded.
void hash_into(std::size_t& seed, const std::vector<std::string>& texts) {
    hash_into(seed, texts.size());
    for (const std::string& text : texts) hash_into(seed, std::string_view(text));
}

const core::Table& empty_table() {
    static const core::Table table;
    return table;
}

// Progress that ends the work once a newer request has asked it to stop.
core::ProgressCallback stoppable(const core::ProgressCallback& progress, std::stop_token stop) {
    // A token that can never be stopped needs no wrapper. Otherwise a wrapper comes back even when
    // `progress` is empty, because the progress calls are where a running build notices the stop.
    if (!stop.stop_possible()) return progress;
    return [progress, stop](const std::string& action, std::optional<int64_t> current, std::optional<int64_t> total) {
        if (stop.stop_requested()) throw core::Cancelled();
        if (progress) progress(action, current, total);
    };
}

void throw_if_stopped(const std::stop_token& stop) {
    if (stop.stop_requested()) throw core::Cancelled();
}

// The rows of the set with the value field multiplied, for the one case reading with a factor
// cannot cover: the value field is also the time or category field, whose texts then change too.
std::unique_ptr<core::Table> converted_copy(const core::RowSet& rows, std::size_t value_column, double factor) {
    const core::Table& from = rows.table();
    auto copy = std::make_unique<core::Table>(from.fields());
    copy->reserve_rows(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::span<const core::Cell> cells = from.cells_of(rows.index(i));
        std::span<core::Cell> to = copy->append_row();
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const core::Cell& cell = cells[c];
            if (c == value_column) {
                // A cell that does not read as a number falls through and is copied unchanged; a
                // time field holding 10 under factor 2 becomes the real 20, and its period changes
                // with it.
                if (auto number = core::to_number(cell)) {
                    to[c] = core::Cell::from_real(*number * factor);
                    continue;
                }
            }
            if (cell.type == core::CellType::Text)
                to[c] = core::Cell::from_text(copy->store(cell.text()));
            else if (cell.type == core::CellType::Blob)
                to[c] = core::Cell::from_blob(copy->store(cell.text()));
            else
                to[c] = cell;
        }
    }
    return copy;
}

}  // namespace

// The total adds the unrounded seconds, so it can differ from the sum of the printed figures.
// Filter 0.10 and Cache 0.25 give "Filter: 0.10s | Cache: 0.25s | gesamt: 0.35s".
std::string format_phase_timings(const PhaseTimings& timings, std::optional<std::string_view> note) {
    std::string text;
    double total = 0.0;
    for (const auto& [name, seconds] : timings) {
        text += name + ": " + core::fixed_text(seconds, 2) + "s | ";
        total += seconds;
    }
    text += "gesamt: " + core::fixed_text(total, 2) + "s";
    if (note) {
        text += " | ";
        text.append(*note);
    }
    return text;
}

std::string partial_preview_message(std::string_view period_label) {
    return "Neuester Zeitpunkt " + std::string(period_label) +
           " ist vollständig aus allen Zeilen sichtbar. Die restlichen Zeitpunkte und der Slider werden im "
           "Hintergrund berechnet.";
}

std::string overwritten_rows_notice(std::size_t rows) {
    if (rows == 0) return {};
    const std::string_view sum = label_for_token(AGGREGATION_OPTIONS, "sum");
    const std::string_view average = label_for_token(AGGREGATION_OPTIONS, "average");
    return "Hinweis: " + std::to_string(rows) + (rows == 1 ? " Zeile" : " Zeilen") +
           " mit gleichem Zeitpunkt und gleicher Kategorie – es zählt nur die letzte. Aggregation „" +
           std::string(sum) + "“ oder „" + std::string(average) + "“ wählen?";
}

std::string data_notices(std::size_t overwritten_rows, std::span<const std::string> sum_categories,
                         const InterpolationNote& interpolation) {
    std::string text;
    for (const std::string& part : {overwritten_rows_notice(overwritten_rows), sum_categories_notice(sum_categories),
                                    interpolation_notice(interpolation)}) {
        if (part.empty()) continue;
        if (!text.empty()) text += ' ';
        text += part;
    }
    return text;
}

// Equality of keys decides a hit, so this hash must use nothing that equality ignores. The flags
// share one number, one bit each: accumulate with spread gives 1 + 8 = 9, and a new flag needs a
// bit of its own.
std::size_t PreviewCacheKeyHash::operator()(const PreviewCacheKey& key) const {
    std::size_t seed = 0;
    hash_into(seed, std::string_view(key.source_key));
    hash_into(seed, static_cast<std::size_t>(key.load_generation));
    hash_into(seed, key.row_count);
    hash_into(seed, std::string_view(key.fingerprint));
    hash_into(seed, std::string_view(key.time_field));
    hash_into(seed, std::string_view(key.category_field));
    hash_into(seed, std::string_view(key.value_field));
    hash_into(seed, std::string_view(key.aggregation));
    hash_into(seed, std::string_view(key.time_sort));
    hash_into(seed, std::string_view(key.conversion_formula));
    hash_into(seed, std::string_view(key.value_factor));
    hash_into(seed, std::string_view(key.filter_field));
    hash_into(seed, key.filter_values);
    hash_into(seed, key.excluded_categories);
    hash_into(seed, key.excluded_periods);
    hash_into(seed, (key.accumulate ? 1u : 0u) | (key.interpolate ? 2u : 0u) | (key.quick_preview_only ? 4u : 0u) |
                        (key.spread ? 8u : 0u) | (key.exclude_aggregates ? 16u : 0u));
    return seed;
}

std::string row_fingerprint(const core::RowSet& rows, std::string_view time_field, std::string_view category_field,
                            std::string_view value_field) {
    // Without this return, size() - 1 would wrap around for an empty set.
    if (rows.empty()) return {};
    std::string text;
    int written = 0;
    // With a single row both indices are 0 and its three texts appear twice, as in a|b|c|a|b|c.
    // Changes in the middle rows do not show here.
    for (std::size_t i : {std::size_t{0}, rows.size() - 1}) {
        const core::Row row = rows[i];
        for (std::string_view field : {time_field, category_field, value_field}) {
            if (written++ > 0) text += '|';
            text += core::cell_text(row.get(field));
        }
    }
    return text;
}

std::optional<std::string_view> preview_refusal(const core::DataSourcePtr& source, const Settings& settings) {
    if (!source) return NO_SOURCE_PREVIEW_MESSAGE;
    if (settings.time_field.empty() || settings.category_field.empty() || settings.value_field.empty())
        return NO_FIELDS_PREVIEW_MESSAGE;
    return std::nullopt;
}

// Settings that mean the same data are brought to one form: the aggregation becomes its token,
// formula and factor lose outer blanks, and the lists are sorted, so choosing B then A finds the
// entry stored for A then B. `rows` must be the filtered rows, since their count and fingerprint
// go in. A new setting that changes the built data has to join the key, or a stale result would be
// served.
PreviewCacheKey preview_cache_key(std::string_view source_key, std::uint64_t load_generation, const core::RowSet& rows,
                                  const Settings& settings) {
    PreviewCacheKey key;
    key.source_key = std::string(source_key);
    key.load_generation = load_generation;
    key.row_count = rows.size();
    key.fingerprint = row_fingerprint(rows, settings.time_field, settings.category_field, settings.value_field);
    key.time_field = settings.time_field;
    key.category_field = settings.category_field;
    key.value_field = settings.value_field;
    key.accumulate = settings.accumulate;
    key.aggregation = std::string(aggregation_token(settings.aggregation));
    key.interpolate = settings.interpolate_missing_values;
    key.time_sort = settings.time_sort;
    key.quick_preview_only = settings.quick_preview_only;
    key.spread = settings.spread_duplicate_times;
    key.conversion_formula = trim(settings.conversion_formula);
    key.value_factor = trim(settings.value_factor);
    const FilterState state = filter_state(settings);
    key.filter_field = state.filter_field;
    key.filter_values = selected_filter_values(state);
    sort_case_insensitive(key.filter_values);
    key.exclude_aggregates = state.exclude_aggregates;
    key.excluded_categories = state.excluded_values;
    sort_case_insensitive(key.excluded_categories);
    key.excluded_periods = state.excluded_periods;
    sort_periods(key.excluded_periods);
    return key;
}

PreviewSwitches preview_switches(const Settings& settings) {
    PreviewSwitches switches;
    switches.accumulate = settings.accumulate;
    switches.aggregation = std::string(aggregation_token(settings.aggregation));
    switches.interpolate = settings.interpolate_missing_values;
    switches.spread = settings.spread_duplicate_times;
    switches.time_sort = settings.time_sort;
    switches.quick_preview_only = settings.quick_preview_only;
    // One setting drives both exclusions: the recognised aggregates through the filter state and,
    // after the build, the categories that are sums of the others.
    switches.exclude_sums = settings.exclude_aggregates;
    return switches;
}

// Filters at once on the calling thread and copies the settings, so later changes to them do not
// reach a running build. The stop token stays empty here; a caller that wants to cancel the run
// has to set it on the request.
std::optional<PreviewRequest> make_preview_request(std::uint64_t id, const core::DataSourcePtr& source,
                                                   std::string_view source_key, std::uint64_t load_generation,
                                                   const Settings& settings, ColumnIndexCache& columns) {
    if (preview_refusal(source, settings)) return std::nullopt;
    const auto started = Clock::now();
    PreviewRequest request;
    request.id = id;
    request.source = source;
    request.rows = std::make_shared<const ActiveRows>(
        active_rows(source, filter_state(settings), columns, std::string_view(settings.category_field)));
    request.timings.emplace_back(PHASE_FILTER, seconds_since(started));
    request.time_field = settings.time_field;
    request.category_field = settings.category_field;
    request.value_field = settings.value_field;
    request.switches = preview_switches(settings);
    request.value_factor = value_factor(settings);
    request.grouping = number_grouping(settings);
    request.key = preview_cache_key(source_key, load_generation, request.rows->row_set(), settings);
    return request;
}

// An estimate for the cache budget, not an exact count: a snapshot of 1000 entries counts 1000
// entry sizes plus 8000 bytes for its index table.
std::size_t snapshot_data_bytes(const core::SnapshotData& data) {
    std::size_t bytes = sizeof(core::SnapshotData);
    for (const std::string& period : data.periods()) bytes += sizeof(std::string) + period.capacity();
    for (const std::string& category : data.categories()) bytes += sizeof(std::string) + category.capacity();
    for (const core::Snapshot& snapshot : data.snapshots())
        // Entries plus the index table that a larger snapshot keeps (about twice the entries).
        bytes += sizeof(core::Snapshot) + snapshot.size() * (sizeof(core::SnapshotEntry) + 2 * sizeof(std::uint32_t));
    // The period and category lookup tables.
    bytes += 2 * (data.periods().size() + data.categories().size()) * sizeof(std::uint32_t);
    return bytes;
}

std::optional<PreviewCache::Entry> PreviewCache::find(const PreviewCacheKey& key) const {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(key);
    if (found == entries_.end()) return std::nullopt;
    // Returned as a copy: a reference into the map could dangle once the lock is gone and another
    // thread evicts the entry. The snapshots themselves are shared, not copied.
    return found->second.entry;
}

void PreviewCache::store(const PreviewCacheKey& key, Entry entry) {
    // Measured before the lock is taken, so walking a large result does not hold up other threads.
    const std::size_t bytes = entry.data ? snapshot_data_bytes(*entry.data) : 0;
    std::lock_guard lock(mutex_);
    // A key stored again gives up its old place and bytes first, so nothing is counted twice and
    // the entry becomes the newest. The list node goes before the map entry because the iterator
    // to it lives in that entry.
    if (auto found = entries_.find(key); found != entries_.end()) {
        bytes_ -= found->second.bytes;
        order_.erase(found->second.order);
        entries_.erase(found);
    }
    order_.push_back(key);
    entries_.emplace(key, Stored{std::move(entry), bytes, std::prev(order_.end())});
    // With a limit of 8 the ninth key evicts the first. Under a budget of 512 MiB, two results of
    // 300 MiB each make 600, so the older one goes and 300 remain.
    bytes_ += bytes;
    // The newest entry stays even when it alone is over the budget: it is the one being shown.
    while (order_.size() > limit_ || (bytes_ > byte_budget_ && order_.size() > 1)) evict_oldest();
}

// The caller holds the mutex, which must not be locked twice, and the list must not be empty. The
// map entry is looked up through the front key, so the list node goes last.
void PreviewCache::evict_oldest() {
    auto found = entries_.find(order_.front());
    bytes_ -= found->second.bytes;
    entries_.erase(found);
    order_.pop_front();
}

void PreviewCache::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    order_.clear();
    bytes_ = 0;
}

std::size_t PreviewCache::size() const {
    std::lock_guard lock(mutex_);
    return order_.size();
}

std::size_t PreviewCache::bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

std::vector<PreviewCacheKey> PreviewCache::keys() const {
    std::lock_guard lock(mutex_);
    return {order_.begin(), order_.end()};
}

// run_preview stores its results sorted and, if asked, interpolated, so a hit needs no further
// step. The inputs of the notices come along, and the user is told the same as after a fresh
// build.
std::optional<PreviewResult> preview_from_cache(const PreviewRequest& request, const PreviewCache& cache,
                                                double seconds_since_start) {
    auto entry = cache.find(request.key);
    if (!entry) return std::nullopt;
    PreviewResult result;
    result.request_id = request.id;
    result.data = entry->data;
    result.spread_message = entry->spread_message;
    result.overwritten_rows = entry->overwritten_rows;
    result.sum_categories = entry->sum_categories;
    result.interpolation = entry->interpolation;
    result.timings = request.timings;
    result.timings.emplace_back(PHASE_CACHE, seconds_since_start);
    result.timing_text = format_phase_timings(result.timings);
    return result;
}

PreviewBuild build_preview_data(const core::RowSet& given, std::string_view time_field, std::string_view category_field,
                                std::string_view value_field, bool accumulate, std::string_view aggregation,
                                bool spread, double value_factor, const core::ProgressCallback& progress,
                                bool exclude_sums) {
    // A factor this close to 1 leaves the values as they are, as the conversion does.
    double factor = std::fabs(value_factor - 1.0) < 1e-9 ? 1.0 : value_factor;
    // `rows` may be pointed at the converted copy below, so `copy` is declared here to live until
    // the snapshots are built.
    core::RowSet rows = given;
    std::unique_ptr<core::Table> copy;
    if (factor != 1.0 && (value_field == time_field || value_field == category_field)) {
        if (auto column = given.table().field_index(value_field)) {
            copy = converted_copy(given, *column, factor);
            rows = core::RowSet(*copy);
            // The copy already holds the multiplied values: 5 with factor 2 is stored as 10, and
            // reading it with the factor again would give 20. If the table lacks the field, the
            // factor stays for the reading.
            factor = 1.0;
        }
    }
    PreviewBuild build;
    SpreadRows spread_rows;
    if (spread) {
        spread_rows = spread_duplicate_time_rows(rows, time_field, category_field, value_field);
        build.spread_message = spread_limit_message(spread_rows);
    }
    core::SnapshotReading reading{factor, spread_rows.time_ids, spread_rows.labels};
    build.data = std::make_shared<const core::SnapshotData>(
        core::build_snapshot_data(rows, time_field, category_field, value_field, accumulate,
                                  core::resolve_aggregation(aggregation, value_field), progress, reading));
    // Taken before categories are left out, because that step returns new data that does not carry
    // the count.
    build.overwritten_rows = build.data->overwritten_rows();
    if (exclude_sums) {
        const std::vector<std::uint32_t> sums = sum_categories(*build.data);
        // The sums are positions in the category list of the full data, so their names are read
        // before that data is replaced.
        for (std::uint32_t c : sums) build.sum_categories.push_back(build.data->categories()[c]);
        build.data = without_categories(build.data, sums);
    }
    return build;
}

// Takes the same steps as the full pass of run_preview, so a written file matches the shown
// preview; a change to one belongs in the other.
PreviewBuild build_full_preview(const core::RowSet& rows, std::string_view time_field, std::string_view category_field,
                                std::string_view value_field, const PreviewSwitches& switches, double value_factor,
                                const core::ProgressCallback& progress) {
    PreviewBuild build =
        build_preview_data(rows, time_field, category_field, value_field, switches.accumulate, switches.aggregation,
                           switches.spread, value_factor, progress, switches.exclude_sums);
    build.data = sort_snapshot_data_for_mode(build.data, switches.time_sort);
    if (switches.interpolate) build.data = interpolate_snapshot_data(build.data, &build.interpolation);
    return build;
}

// Checks the stop token between steps, so a stop seen there keeps later results from being stored
// or delivered. After the last check, just before the cache, a stop comes too late and the full
// result still goes out. The callbacks run on the calling thread.
void run_preview(PreviewRequest request, PreviewCache& cache, const PreviewCallbacks& callbacks) {
    const core::ProgressCallback progress = stoppable(callbacks.progress, request.stop);
    const core::RowSet rows = request.rows ? request.rows->row_set() : core::RowSet(empty_table());
    const PreviewSwitches& switches = request.switches;
    throw_if_stopped(request.stop);

    // 2500 rows go straight to the full build, 2501 can get the quick pass first. Accumulated
    // values of the newest period depend on the earlier ones, so its rows alone could not give
    // them.
    if (rows.size() > QUICK_PREVIEW_ROWS && !switches.accumulate) {
        const auto started = Clock::now();
        LatestPeriod latest = latest_period_rows(rows, request.time_field, switches.time_sort);
        throw_if_stopped(request.stop);
        if (!latest.rows.empty()) {
            const core::RowSet newest(rows.table(), latest.rows);
            PreviewBuild quick = build_preview_data(newest, request.time_field, request.category_field,
                                                    request.value_field, false, switches.aggregation, switches.spread,
                                                    request.value_factor, progress, switches.exclude_sums);
            PreviewResult partial;
            partial.request_id = request.id;
            partial.data = sort_snapshot_data_for_mode(quick.data, switches.time_sort);
            partial.partial = true;
            partial.timings = request.timings;
            partial.timings.emplace_back(PHASE_NEWEST, seconds_since(started));
            partial.timing_text = format_phase_timings(partial.timings, FULL_BUILD_NOTE);
            partial.partial_message =
                partial_preview_message(charts::format_period_label(latest.label, request.grouping));
            // Overwritten rows and excluded sums of this pass are not passed on: they cover the
            // newest period only, and the full result brings the complete ones.
            partial.spread_message = std::move(quick.spread_message);
            throw_if_stopped(request.stop);
            if (callbacks.partial) callbacks.partial(std::move(partial));
        }
    }

    auto started = Clock::now();
    PreviewBuild full = build_preview_data(rows, request.time_field, request.category_field, request.value_field,
                                           switches.accumulate, switches.aggregation, switches.spread,
                                           request.value_factor, progress, switches.exclude_sums);
    request.timings.emplace_back(PHASE_FULL, seconds_since(started));
    throw_if_stopped(request.stop);
    started = Clock::now();
    SharedSnapshots data = sort_snapshot_data_for_mode(full.data, switches.time_sort);
    InterpolationNote interpolation;
    if (switches.interpolate) data = interpolate_snapshot_data(data, &interpolation);
    request.timings.emplace_back(PHASE_SORT, seconds_since(started));
    throw_if_stopped(request.stop);

    // Stored before the moves below: the cache takes copies of the texts and lists and a share of
    // the snapshots. After the moves, `data` would be null and the entry would hold nothing to
    // show.
    cache.store(request.key, {data, full.spread_message, full.overwritten_rows, full.sum_categories, interpolation});
    PreviewResult result;
    result.request_id = request.id;
    result.data = std::move(data);
    result.spread_message = std::move(full.spread_message);
    result.overwritten_rows = full.overwritten_rows;
    result.sum_categories = std::move(full.sum_categories);
    result.interpolation = std::move(interpolation);
    result.timing_text = format_phase_timings(request.timings);
    result.timings = std::move(request.timings);
    // Without a full callback the run still fills the cache.
    if (callbacks.full) callbacks.full(std::move(result));
}

}  // namespace brivano::workbench
