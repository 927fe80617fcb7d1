// The preview pipeline on a loaded source of 5 million rows (2,000 categories, 1,000 periods):
// the full build against the data core's build_snapshot_data on the same rows (measured in the
// same run), the time until the newest period is shown, and the memory a refresh adds to the
// memory of the loaded source. Prints one "key value" line per figure for bench_preview.sh.
#include "core/snapshots.h"
#include "workbench/column_index.h"
#include "workbench/preview_pipeline.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

using namespace brivano;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t ROWS = 5'000'000;
constexpr std::size_t CATEGORIES = 2'000;
constexpr std::size_t PERIODS = 1'000;

std::uint64_t next_random(std::uint64_t& state) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state >> 33;
}

// kB of a /proc/self/status line ("VmRSS", "VmHWM").
long status_kb(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(name + ":", 0) == 0) {
            std::size_t at = line.find_first_of("0123456789");
            long kb = -1;
            if (at != std::string::npos) std::from_chars(line.data() + at, line.data() + line.size(), kb);
            return kb;
        }
    return -1;
}

// Starts a new peak: the kernel sets VmHWM back to the current RSS.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Numbers leave the program through to_chars only, never through a locale.
std::string number(double value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

double seconds(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

// A table as a reader leaves it: texts in the arena, cells pointing at them; rows of one period
// together, categories in random order, values as decimal texts with a comma.
core::DataSourcePtr make_source() {
    auto table = std::make_shared<core::Table>(std::vector<std::string>{"Datum", "Land", "Wert"});
    std::vector<std::string_view> dates, categories, values;
    for (std::size_t p = 0; p < PERIODS; ++p) {
        const std::size_t month = 1 + p % 12;
        std::string text = number(static_cast<double>(1900 + p / 12)) + (month < 10 ? "-0" : "-") +
                           number(static_cast<double>(month)) + "-01";
        dates.push_back(table->store(text));
    }
    for (std::size_t c = 0; c < CATEGORIES; ++c) categories.push_back(table->store("Region " + number(static_cast<double>(c))));
    for (std::size_t v = 0; v < 10'000; ++v)
        values.push_back(table->store(number(static_cast<double>(v / 10)) + "," + number(static_cast<double>(v % 10))));
    table->reserve_rows(ROWS);
    std::uint64_t state = 4711;
    for (std::size_t i = 0; i < ROWS; ++i) {
        auto cells = table->append_row();
        cells[0] = core::Cell::from_text(dates[i * PERIODS / ROWS]);
        cells[1] = core::Cell::from_text(categories[next_random(state) % CATEGORIES]);
        cells[2] = core::Cell::from_text(values[next_random(state) % values.size()]);
    }
    auto source = std::make_shared<core::DataSource>();
    source->path = "/bench/gross.csv";
    source->dataset = "gross.csv";
    source->rows = std::move(table);
    return source;
}

workbench::Settings settings() {
    workbench::Settings s;
    s.time_field = "Datum";
    s.category_field = "Land";
    s.value_field = "Wert";
    s.value_factor = "1000";  // a conversion is active: the factor is applied while reading
    s.aggregation = "Summieren";
    s.interpolate_missing_values = true;
    return s;
}

}  // namespace

int main() {
    const long before_kb = status_kb("VmRSS");
    core::DataSourcePtr source = make_source();
    const long source_kb = status_kb("VmRSS") - before_kb;
    workbench::ColumnIndexCache columns;

    // The first refresh after loading: the filter phase builds the category column's ids too.
    reset_peak();
    const long refresh_base_kb = status_kb("VmRSS");
    const auto requested = Clock::now();
    auto request = workbench::make_preview_request(1, source, "/bench/gross.csv|gross.csv", 1, settings(), columns);
    const auto run_start = Clock::now();
    const long filter_peak_kb = status_kb("VmHWM") - refresh_base_kb;
    Clock::time_point partial_at{};
    workbench::PreviewCache cache;
    workbench::PreviewResult full;
    workbench::run_preview(*request, cache,
                           {nullptr, [&](workbench::PreviewResult) { partial_at = Clock::now(); },
                            [&](workbench::PreviewResult r) { full = std::move(r); }});
    const long refresh_peak_kb = status_kb("VmHWM") - refresh_base_kb;
    const double full_build = full.timings[1].second;
    const double sort_interpolate = full.timings[2].second;
    request.reset();
    full = {};
    cache.clear();

    // Reference and pipeline on the same rows, alternating, best of three each.
    auto rows = std::make_shared<const workbench::ActiveRows>(
        workbench::active_rows(source, workbench::filter_state(settings()), columns, std::string_view("Land")));
    double reference = 1e9, pipeline = 1e9, quick_run = 1e9, post = 1e9, core_factor = 1e9;
    for (int round = 0; round < 3; ++round) {
        auto start = Clock::now();
        core::SnapshotData data = core::build_snapshot_data(rows->row_set(), "Datum", "Land", "Wert", false,
                                                            core::Aggregation::Sum);
        reference = std::min(reference, seconds(start, Clock::now()));
        if (data.periods().size() != PERIODS) return 1;
        start = Clock::now();
        core::SnapshotData scaled = core::build_snapshot_data(rows->row_set(), "Datum", "Land", "Wert", false,
                                                              core::Aggregation::Sum, nullptr, {1000.0, {}, {}});
        core_factor = std::min(core_factor, seconds(start, Clock::now()));

        auto again = workbench::make_preview_request(2 + round, source, "k", 2 + round, settings(), columns);
        start = Clock::now();
        Clock::time_point shown{};
        workbench::PreviewCache own;
        workbench::run_preview(*again, own, {nullptr, [&](workbench::PreviewResult) { shown = Clock::now(); },
                                             [&](workbench::PreviewResult r) { full = std::move(r); }});
        pipeline = std::min(pipeline, full.timings[1].second);
        post = std::min(post, full.timings[2].second);
        quick_run = std::min(quick_run, seconds(start, shown));
    }

    const std::pair<const char*, double> figures[] = {
        {"rows", static_cast<double>(rows->size())},
        {"source_mb", source_kb / 1024.0},
        {"refresh_peak_mb", refresh_peak_kb / 1024.0},
        {"filter_peak_mb", filter_peak_kb / 1024.0},
        {"first_refresh_filter_s", seconds(requested, run_start)},
        {"first_refresh_quick_s", seconds(run_start, partial_at)},
        {"first_refresh_full_build_s", full_build},
        {"first_refresh_sort_interpolate_s", sort_interpolate},
        {"reference_build_s", reference},
        {"pipeline_full_build_s", pipeline},
        {"quick_s", quick_run},
        {"sort_interpolate_s", post},
        {"core_factor_build_s", core_factor},
    };
    for (const auto& [name, value] : figures) std::cout << name << ' ' << number(value) << '\n';
    return 0;
}
