// Data core benchmarks: build_snapshot_data over the long table, inspect_source over the wide
// table, and the per-call cost of to_number and normalize_period. The tables are the files that
// bench_core.sh generates (folder in BRIVANO_BENCH_DATA), so the Python reference reads the same.
#include "core/detection.h"
#include "core/normalize.h"
#include "core/snapshots.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace brivano::core;

namespace {

// A semicolon-separated file without quoting, loaded the way the readers do: the whole file is
// owned by the table and every text cell points into it.
std::shared_ptr<Table> load_plain_csv(const std::string& path) {
    // Binary mode keeps the bytes as they are in the file, so carriage returns are removed by hand
    // below.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("missing benchmark table " + path + " (run bench/bench_core.sh)");
    std::ostringstream buffer;
    buffer << in.rdbuf();
    auto table = std::make_shared<Table>();
    std::string_view text = table->adopt(buffer.str());
    // A byte order mark left in place would become part of the first field name, and a lookup by
    // that name would miss.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    auto split = [](std::string_view line) {
        std::vector<std::string_view> cells;
        size_t start = 0;
        for (;;) {
            size_t end = line.find(';', start);
            // Empty cells are kept so that columns stay aligned: "a;;b" gives three cells and "a;"
            // gives two, the last one empty.
            cells.push_back(line.substr(start, end == line.npos ? line.npos : end - start));
            if (end == line.npos) break;
            start = end + 1;
        }
        return cells;
    };
    bool header = true;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline has end == npos. Adding 1 to that would wrap to 0 and
        // remove nothing, so the loop would never finish.
        text.remove_prefix(end == text.npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        auto cells = split(line);
        if (header) {
            // The names are copied into strings, while the cells of later rows remain views. The
            // first line that is not empty serves as the header.
            table->set_fields(std::vector<std::string>(cells.begin(), cells.end()));
            header = false;
            continue;
        }
        auto row = table->append_row();
        // The double bound covers uneven lines: surplus cells are dropped, and a short line leaves
        // the rest of the row as append_row made it.
        for (size_t i = 0; i < cells.size() && i < row.size(); ++i) row[i] = Cell::from_text(cells[i]);
    }
    return table;
}

std::string data_file(const char* name) {
    const char* folder = std::getenv("BRIVANO_BENCH_DATA");
    // Without the variable the folder is taken relative to the working directory.
    return std::string(folder ? folder : "bench-data") + "/" + name;
}

const Table& long_table() {
    // Read on first use and kept for the whole process, so the reference returned stays valid and
    // repeated benchmark runs do not load the file again.
    static std::shared_ptr<Table> table = load_plain_csv(data_file("long.csv"));
    return *table;
}

void BM_build_snapshot_data(benchmark::State& state) {
    const Table& table = long_table();
    for (auto _ : state) {
        SnapshotData data = build_snapshot_data(table, "Datum", "Partei", "Wert", false, Aggregation::Sum);
        benchmark::DoNotOptimize(data);
    }
    // Built once more after timing, because the results made in the loop are gone by now. Summing
    // here keeps the checksum out of the measured time.
    SnapshotData data = build_snapshot_data(table, "Datum", "Partei", "Wert", false, Aggregation::Sum);
    double checksum = 0.0;
    for (const Snapshot& snapshot : data.snapshots())
        for (const SnapshotEntry& entry : snapshot) checksum += entry.value;
    size_t periods = data.periods().size(), categories = data.categories().size();
    // This counter kind multiplies by the iterations and divides by the time: 1,000,000 rows at
    // half a second per iteration give 2,000,000 rows per second.
    state.counters["rows_per_second"] =
        benchmark::Counter(static_cast<double>(table.row_count()), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["periods"] = static_cast<double>(periods);
    state.counters["categories"] = static_cast<double>(categories);
    state.counters["checksum"] = checksum;  // compared with the Python result by bench_core.sh
}
BENCHMARK(BM_build_snapshot_data)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_inspect_source(benchmark::State& state) {
    DataSource source;
    source.kind = SourceKind::CSV;
    source.path = data_file("wide.csv");
    source.dataset = "wide.csv";
    // Loaded ahead of the loop, so reading and splitting the file are not timed.
    source.rows = load_plain_csv(source.path);
    for (auto _ : state) {
        auto suggestions = inspect_source(source);
        benchmark::DoNotOptimize(suggestions);
    }
}
BENCHMARK(BM_inspect_source)->Unit(benchmark::kMillisecond);

// The same texts as the Python reference's per-call measurement.
const std::vector<std::string> NUMBER_TEXTS = {"23,4", "1.234,56",   "12 345", "-3,5 %",
                                               "abc",  "2020-01-31", "45%",    "1e3"};
const std::vector<std::string> PERIOD_TEXTS = {"2021-03-05", "2021-03-05T10:00:00", "März 2021", "Q1 2021", "KW 12",
                                               "2020/21"};

void BM_to_number(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string& text : NUMBER_TEXTS) benchmark::DoNotOptimize(to_number(text));
    // One iteration converts all eight texts, so the reported time covers eight calls. The item
    // count yields a rate per single call.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(NUMBER_TEXTS.size()));
}
BENCHMARK(BM_to_number);

void BM_normalize_period(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string& text : PERIOD_TEXTS) benchmark::DoNotOptimize(normalize_period(text));
    // Here one iteration stands for six calls, one per period text.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(PERIOD_TEXTS.size()));
}
BENCHMARK(BM_normalize_period);

}  // namespace

BENCHMARK_MAIN();
