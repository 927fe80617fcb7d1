// The filter rules over a table of 5 million rows with 2,000 categories: building one column's
// ids (once per source and column), active_rows with all four rules once the ids are there, and
// filter_summary at every refresh and after a filter change. The references are the plain way,
// kept here: every cell normalised at every call, every rule checked per row.
#include "core/normalize.h"
#include "workbench/active_rows.h"
#include "workbench/aggregates.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

using namespace brivano;

namespace {

// Times the row filter rules and the summary text on one large generated table, with references
// that normalise the cells they look at on each call. big_source builds the table once and
// busy_state supplies a filter that switches on all four rules. The library calls share a
// ColumnIndexCache within a benchmark, which is filled by a first call ahead of the timed loop.
// Results are compared with the references outside the timed part, and a mismatch marks the
// benchmark as failed.
constexpr std::size_t ROWS = 5'000'000;
constexpr std::size_t CATEGORIES = 2'000;
constexpr std::size_t REGIONS = 20;
constexpr std::size_t YEARS = 50;

std::uint64_t next_random(std::uint64_t& state) {
    // Unsigned arithmetic wraps at 64 bits, which gives the modulus. The same starting state
    // always yields the same table.
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state >> 33;
}

// Category texts as they come from files: every 25th an aggregate, some with stray blanks.
std::string category_text(std::size_t c, std::size_t variant) {
    std::string number = std::to_string(c);
    std::string label;
    // Multiples of 25 make 80 of the 2,000 categories, split evenly: 0, 50 and 100 take the first
    // form, 25, 75 and 125 the second.
    if (c % 25 == 0)
        label = c % 50 == 0 ? "Summe Bezirk " + number : "Europe and Region " + number;
    else
        label = (c % 3 == 0 ? "Landkreis " : c % 3 == 1 ? "Straße " : "MÜNCHEN ") + number;
    // The three variants of a category differ only in outer blanks, so they are separate texts in
    // the table that stand for one category.
    if (variant == 1) return "  " + label;
    if (variant == 2) return label + " ";
    return label;
}

const core::DataSourcePtr& big_source() {
    static const core::DataSourcePtr source = [] {
        auto table = std::make_shared<core::Table>(std::vector<std::string>{"Jahr", "Land", "Region", "Wert"});
        // The distinct texts live in the arena once; cells point at them, as a reader's would.
        std::vector<std::string_view> years, categories, regions;
        for (std::size_t y = 0; y < YEARS; ++y) years.push_back(table->store(std::to_string(1975 + y)));
        // The nesting order fixes the index used for the cells below: category c with variant v
        // sits at c * 3 + v, so category 7 with variant 2 is entry 23.
        for (std::size_t c = 0; c < CATEGORIES; ++c)
            for (std::size_t v = 0; v < 3; ++v) categories.push_back(table->store(category_text(c, v)));
        for (std::size_t r = 0; r < REGIONS; ++r) regions.push_back(table->store("Region " + std::to_string(r)));
        table->reserve_rows(ROWS);
        std::uint64_t state = 4711;
        for (std::size_t i = 0; i < ROWS; ++i) {
            auto cells = table->append_row();
            const std::size_t c = next_random(state) % CATEGORIES;
            // About one row in eight gets a variant with stray blanks, and a further draw decides
            // between leading and trailing ones.
            const std::size_t variant = next_random(state) % 8 == 0 ? 1 + next_random(state) % 2 : 0;
            // Spreads the rows evenly in year order, 100,000 consecutive rows for each: row 99,999
            // still has 1975 and row 100,000 is the first with 1976.
            cells[0] = core::Cell::from_text(years[i * YEARS / ROWS]);
            cells[1] = core::Cell::from_text(categories[c * 3 + variant]);
            // The region follows from the category, so each category lies in exactly one region:
            // category 25 is always in Region 5. Dropping a region therefore drops whole
            // categories.
            cells[2] = core::Cell::from_text(regions[c % REGIONS]);
            cells[3] = core::Cell::from_integer(static_cast<std::int64_t>(next_random(state) % 100'000));
        }
        auto source = std::make_shared<core::DataSource>();
        source->path = "/bench/gross.csv";
        source->dataset = "gross.csv";
        source->rows = std::move(table);
        return core::DataSourcePtr(std::move(source));
    }();
    return source;
}

workbench::FilterState busy_state() {
    workbench::FilterState state;
    state.time_field = "Jahr";
    state.category_field = "Land";
    state.filter_field = "Region";
    // Keeps 15 of the 20 regions, and with them 1,500 of the 2,000 categories.
    for (std::size_t r = 0; r < 15; ++r) state.filter_values.push_back("Region " + std::to_string(r));
    // Excludes the even years from 1980 to 1998. That is ten years of 100,000 rows each, a fifth
    // of the table before the other rules apply.
    for (std::size_t y = 0; y < 10; ++y) state.excluded_periods.push_back(std::to_string(1980 + 2 * y));
    // Excludes 49 categories, from 7 to 343 in steps of 7, by their text without stray blanks.
    // Rows holding the other variants can match only after normalising.
    for (std::size_t c = 1; c < 50; ++c) state.excluded_values.push_back(category_text(c * 7, 0));
    state.exclude_aggregates = true;
    return state;
}

// --- references ---

std::vector<std::uint32_t> naive_active_rows(const core::Table& table, const workbench::FilterState& state) {
    const std::unordered_set<std::string> kept(state.filter_values.begin(), state.filter_values.end());
    const std::unordered_set<std::string> periods(state.excluded_periods.begin(), state.excluded_periods.end());
    const std::unordered_set<std::string> categories(state.excluded_values.begin(), state.excluded_values.end());
    // The optional index is dereferenced directly, so the fields named in the state must be
    // columns of this table.
    const std::size_t filter = *table.field_index(state.filter_field);
    const std::size_t time = *table.field_index(state.time_field);
    const std::size_t category = *table.field_index(state.category_field);
    std::vector<std::uint32_t> rows;
    for (std::size_t r = 0; r < table.row_count(); ++r) {
        // A row has to pass every rule, so the order of the tests does not change the result, only
        // how many cells get normalised. The category label is made last and serves two rules.
        if (!kept.contains(core::normalize_label(table.cell(r, filter)))) continue;
        if (periods.contains(core::normalize_period(table.cell(r, time)))) continue;
        const std::string label = core::normalize_label(table.cell(r, category));
        if (categories.contains(label)) continue;
        if (state.exclude_aggregates && workbench::is_aggregate_label(label)) continue;
        rows.push_back(static_cast<std::uint32_t>(r));
    }
    return rows;
}

std::size_t naive_detected_aggregates(const core::Table& table, const workbench::FilterState& state) {
    const std::unordered_set<std::string> kept(state.filter_values.begin(), state.filter_values.end());
    const std::size_t filter = *table.field_index(state.filter_field);
    const std::size_t category = *table.field_index(state.category_field);
    // A set, because one category fills many rows but may count only once. Only the filter values
    // narrow the rows here; excluded periods and categories play no part in this number.
    std::unordered_set<std::string> labels;
    for (std::size_t r = 0; r < table.row_count(); ++r)
        if (kept.contains(core::normalize_label(table.cell(r, filter))))
            labels.insert(core::normalize_label(table.cell(r, category)));
    std::size_t detected = 0;
    // The label test runs once per distinct label instead of once per row. Of the 80 categories
    // built from multiples of 25, 60 lie in the regions kept by busy_state.
    for (const std::string& label : labels) detected += !label.empty() && workbench::is_aggregate_label(label);
    return detected;
}

// --- column ids ---

void BM_build_column_ids(benchmark::State& state) {
    const auto& table = *big_source()->rows;
    for (auto _ : state) benchmark::DoNotOptimize(workbench::build_label_index(table, "Land"));
}
BENCHMARK(BM_build_column_ids)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_build_column_ids_naive(benchmark::State& state) {
    const auto& table = *big_source()->rows;
    const std::size_t column = *table.field_index("Land");
    for (auto _ : state) {
        // Adding up the lengths gives the normalised strings a use, so the work cannot be dropped.
        // No ids are handed out, so this times the normalising alone.
        std::size_t bytes = 0;
        for (std::size_t r = 0; r < table.row_count(); ++r)
            bytes += core::normalize_label(table.cell(r, column)).size();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_build_column_ids_naive)->Unit(benchmark::kMillisecond)->Iterations(1);

// --- active rows ---

void BM_active_rows(benchmark::State& state) {
    const auto& source = big_source();
    // Local to the benchmark, so each run starts with an empty cache and the call below has to
    // fill it before timing starts.
    workbench::ColumnIndexCache cache;
    const workbench::FilterState filters = busy_state();
    std::size_t rows = workbench::active_rows(source, filters, cache).size();  // builds the ids
    for (auto _ : state) {
        auto active = workbench::active_rows(source, filters, cache);
        benchmark::DoNotOptimize(active.rows.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
    // The reference takes a full pass over the table, so it runs after the loop, where it adds
    // nothing to the measured time.
    if (rows != naive_active_rows(*source->rows, filters).size())
        state.SkipWithError("result differs from the reference");
}
BENCHMARK(BM_active_rows)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_active_rows_naive(benchmark::State& state) {
    const auto& table = *big_source()->rows;
    const workbench::FilterState filters = busy_state();
    for (auto _ : state) benchmark::DoNotOptimize(naive_active_rows(table, filters).data());
}
BENCHMARK(BM_active_rows_naive)->Unit(benchmark::kMillisecond)->Iterations(1);

// --- summary ---

void BM_filter_summary(benchmark::State& state) {
    const auto& source = big_source();
    workbench::ColumnIndexCache cache;
    const workbench::FilterState filters = busy_state();
    // This first call fills the cache, so the loop measures repeated refreshes with an unchanged
    // filter. Its text is also the one checked against the reference.
    const std::string first = workbench::filter_summary(source, filters, cache);
    for (auto _ : state) benchmark::DoNotOptimize(workbench::filter_summary(source, filters, cache));
    // This overload takes the number of detected aggregates directly, so the expected text uses
    // the same wording with a count made independently of the cache.
    const std::string expected = workbench::filter_summary(filters, naive_detected_aggregates(*source->rows, filters));
    if (first != expected) state.SkipWithError("summary differs from the reference");
}
BENCHMARK(BM_filter_summary)->Unit(benchmark::kMicrosecond)->Iterations(1000);

// The first summary after each change of the chosen filter values: one pass over the rows.
void BM_filter_summary_changed_filter(benchmark::State& state) {
    const auto& source = big_source();
    workbench::ColumnIndexCache cache;
    workbench::FilterState a = busy_state();
    workbench::FilterState b = a;
    // The two states differ only in the last filter value, Region 14.
    b.filter_values.pop_back();
    // Starts from a, and the loop begins with b and then alternates. No iteration, not even the
    // first, sees the same filter as the call before it.
    workbench::filter_summary(source, a, cache);
    bool flip = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(workbench::filter_summary(source, flip ? a : b, cache));
        flip = !flip;
    }
}
BENCHMARK(BM_filter_summary_changed_filter)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_filter_summary_naive(benchmark::State& state) {
    const auto& table = *big_source()->rows;
    const workbench::FilterState filters = busy_state();
    for (auto _ : state)
        benchmark::DoNotOptimize(workbench::filter_summary(filters, naive_detected_aggregates(table, filters)));
}
// A single iteration is enough, since each one normalises cells across all 5 million rows.
BENCHMARK(BM_filter_summary_naive)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
