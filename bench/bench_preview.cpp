// The preview pipeline on a loaded source of 5 million rows (2,000 categories, 1,000 periods):
// the full build against the data core's build_snapshot_data on the same rows (measured in the
// same run), the time until the newest period is shown, and the memory a refresh adds to the
// memory of the loaded source. Prints one "key value" line per figure for bench_preview.sh.
#include "core/snapshots.h"
#include "workbench/column_index.h"
#include "workbench/preview_pipeline.h"

#include "preview_source.h"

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

using bench::next_random;
using bench::number;
constexpr std::size_t ROWS = bench::PREVIEW_ROWS;
constexpr std::size_t CATEGORIES = bench::PREVIEW_CATEGORIES;
constexpr std::size_t PERIODS = bench::PREVIEW_PERIODS;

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

double seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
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
    core::DataSourcePtr source = bench::make_preview_source();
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
        core::SnapshotData data =
            core::build_snapshot_data(rows->row_set(), "Datum", "Land", "Wert", false, core::Aggregation::Sum);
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
        workbench::run_preview(*again, own,
                               {nullptr, [&](workbench::PreviewResult) { shown = Clock::now(); },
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
