// Field detection on wide generated tables: inspect_source with its bounded ranking, and as the
// reference the walk that makes and sorts every admissible triple (kept here as it was), both on
// the same table in the same run. Peak memory is the growth of the resident set during one call.
#include "core/detection.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace brivano::core;

namespace {

constexpr size_t ROWS = 2000;

// Columns in a repeating pattern of the kinds a wide export has: years, party-like labels, shares
// with a decimal comma, counts, and free texts. Every column is a time candidate; the labels are
// category candidates and the numbers value candidates, so all three roles are large.
std::shared_ptr<const Table> wide_table(size_t columns) {
    std::vector<std::string> fields;
    for (size_t c = 0; c < columns; ++c) {
        static const char* kinds[] = {"jahr_", "partei_", "anteil_", "anzahl_", "notiz_"};
        fields.push_back(kinds[c % 5] + std::to_string(c));
    }
    auto table = std::make_shared<Table>(fields);
    table->reserve_rows(ROWS);
    static const char* labels[] = {"SPD", "CDU", "Grüne", "FDP", "AfD", "Linke", "BSW", "Freie Wähler", "Sonstige"};
    uint64_t state = 12345;
    auto next = [&] { return state = state * 6364136223846793005u + 1442695040888963407u, state >> 33; };
    for (size_t r = 0; r < ROWS; ++r) {
        auto cells = table->append_row();
        for (size_t c = 0; c < columns; ++c) {
            char buffer[32];
            std::string text;
            switch (c % 5) {
                case 0: text = std::to_string(1990 + (r + c) % 30); break;
                case 1: text = labels[(next() + c) % 9]; break;
                case 2: {
                    auto n = next() % 4000;
                    char* end = std::to_chars(buffer, buffer + 32, n / 100).ptr;
                    text = std::string(buffer, end) + "," + std::to_string(n % 100 / 10);
                    break;
                }
                case 3: text = std::to_string(next() % (50 + c)); break;
                default: text = "Zeile " + std::to_string(r) + " Nr. " + std::to_string(next() % 1000);
            }
            cells[c] = Cell::from_text(table->store(text));
        }
    }
    return table;
}

DataSource source_of(size_t columns) {
    static std::vector<std::pair<size_t, std::shared_ptr<const Table>>> made;
    for (auto& [n, table] : made)
        if (n == columns) return DataSource{SourceKind::CSV, "breit.csv", "breit.csv", table};
    made.emplace_back(columns, wide_table(columns));
    return DataSource{SourceKind::CSV, "breit.csv", "breit.csv", made.back().second};
}

// The ranking as it used to be made: every admissible triple, then a stable sort by score.
std::vector<FieldSuggestion> rank_every_triple(const DataSource& source) {
    const Table& table = *source.rows;
    size_t sample = std::min(table.row_count(), DETECTION_SAMPLE_ROWS);
    struct Scores {
        double time, category, value;
    };
    std::vector<Scores> scores;
    std::vector<Cell> values(sample);
    for (size_t c = 0; c < table.width(); ++c) {
        for (size_t r = 0; r < sample; ++r) values[r] = table.cell(r, c);
        const std::string& name = table.fields()[c];
        scores.push_back({_time_score(name, values), _category_score(name, values), _value_score(name, values)});
    }
    struct Triple {
        size_t time, category, value;
        double score;
    };
    std::vector<Triple> triples;
    for (size_t t = 0; t < scores.size(); ++t) {
        if (scores[t].time <= 0) continue;
        for (size_t c = 0; c < scores.size(); ++c) {
            if (c == t || scores[c].category <= 0) continue;
            for (size_t v = 0; v < scores.size(); ++v)
                if (v != t && v != c && scores[v].value > 0)
                    triples.push_back({t, c, v, scores[t].time + scores[c].category + scores[v].value});
        }
    }
    std::stable_sort(triples.begin(), triples.end(),
                     [](const Triple& a, const Triple& b) { return a.score > b.score; });
    std::vector<FieldSuggestion> suggestions;
    for (size_t i = 0; i < triples.size() && i < MAX_SUGGESTIONS; ++i) {
        const auto& f = table.fields();
        suggestions.push_back({f[triples[i].time], f[triples[i].category], f[triples[i].value], triples[i].score,
                               _reason_for(f[triples[i].time], f[triples[i].category], f[triples[i].value])});
    }
    return suggestions;
}

// Resident set now and its peak since the last reset, in kB (Linux).
long status_kb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) {
            long value = 0;
            size_t start = line.find_first_of("0123456789");
            if (start != line.npos) std::from_chars(line.data() + start, line.data() + line.size(), value);
            return value;
        }
    return -1;
}
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

template <class Rank>
void run(benchmark::State& state, Rank rank) {
    DataSource source = source_of(static_cast<size_t>(state.range(0)));
    reset_peak();
    long before = status_kb("VmRSS:");
    size_t found = rank(source).size();
    long peak = status_kb("VmHWM:");
    for (auto _ : state) {
        auto suggestions = rank(source);
        benchmark::DoNotOptimize(suggestions);
    }
    state.counters["peak_mb"] = static_cast<double>(peak - before) / 1024.0;
    state.counters["suggestions"] = static_cast<double>(found);
}

void BM_inspect_source(benchmark::State& state) {
    run(state, [](const DataSource& s) { return inspect_source(s); });
}
void BM_rank_every_triple(benchmark::State& state) { run(state, rank_every_triple); }

}  // namespace

BENCHMARK(BM_inspect_source)->Arg(1000)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_rank_every_triple)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
