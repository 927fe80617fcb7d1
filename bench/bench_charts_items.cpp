// Chart items and colours at the sizes of a big run: fixed_top_labels over 10,000 categories and
// 1,000 periods, and color_map_for_labels over 10,000 labels. The references are the plain ways
// of doing the same work, kept here: label-keyed maps with folding inside the comparators, and a
// colour choice that measures every candidate against every taken colour with a fresh digest
// context per label.
#include "charts/colors.h"
#include "charts/items.h"
#include "core/unicode.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

using namespace brivano;

namespace {

// Times picking the top labels of a large run and giving colours to many labels, each against a
// plain reference. The run is generated once from a fixed seed and shared, while the label list is
// made anew by each colour benchmark. Before its timed loop, each naive benchmark compares its
// result with the library's and skips with an error if they differ, so a reported ratio rests on
// equal results.
constexpr std::size_t CATEGORIES = 10'000;
constexpr std::size_t PERIODS = 1'000;
constexpr std::size_t LIMIT = 10;

std::uint64_t next_random(std::uint64_t& state) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    // Returns the upper 31 bits, since the low bits of a generator modulo 2^64 repeat after short
    // cycles.
    return state >> 33;
}

std::vector<std::string> category_labels() {
    static const char* stems[] = {"Kategorie", "Straße", "MÜNCHEN", "Köln", "Partei", "Ölpreis", "Region"};
    std::vector<std::string> labels;
    // The number makes each label unique, so folding case cannot make two of them equal.
    for (std::size_t c = 0; c < CATEGORIES; ++c) labels.push_back(std::string(stems[c % 7]) + " " + std::to_string(c));
    return labels;
}

// Every category in every period, in a varying order; a few values are 0 or negative.
const core::SnapshotData& big_run() {
    static const core::SnapshotData data = [] {
        std::vector<std::string> categories = category_labels();
        std::vector<std::string> periods;
        std::vector<core::Snapshot> snapshots(PERIODS);
        std::uint64_t state = 4711;
        for (std::size_t p = 0; p < PERIODS; ++p) {
            periods.push_back(std::to_string(1900 + p));
            core::Snapshot& snapshot = snapshots[p];
            snapshot.reserve(CATEGORIES);
            const std::size_t shift = next_random(state) % CATEGORIES;
            for (std::size_t i = 0; i < CATEGORIES; ++i) {
                // Rotating by shift visits each category exactly once per period: with a shift of
                // 9998 the order is 9998, 9999, 0, 1 and so on.
                const auto c = static_cast<std::uint32_t>((i + shift) % CATEGORIES);
                // Steps of 0.1 from -500.0 to 9499.9; a draw of 5000 gives exactly 0.
                const double value = static_cast<double>(next_random(state) % 100'000) / 10.0 - 500.0;
                snapshot.set(c, value);
            }
        }
        return core::SnapshotData(std::move(periods), std::move(snapshots), std::move(categories),
                                  core::Aggregation::None);
    }();
    return data;
}

// --- references ---

std::vector<std::string> naive_fixed_top_labels(const core::SnapshotData& data, std::size_t limit) {
    std::unordered_map<std::string, double> peaks;
    for (const std::string& period : data.periods())
        for (const auto& [label, value] : data.snapshot_items(period)) {
            double& peak = peaks.try_emplace(label, 0.0).first->second;
            // Negative values count as 0, so a label that never rises above 0 keeps a peak of 0
            // and is left out of the candidates below.
            peak = std::max(peak, std::max(0.0, value));
        }
    std::vector<std::pair<std::string, double>> candidates;
    for (const auto& [label, peak] : peaks)
        if (peak > 0.0) candidates.emplace_back(label, peak);
    // The candidates come out of a hash map in no fixed order, so ties need the folded label to
    // give a repeatable result.
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second > b.second;
        return core::unicode::case_fold(a.first) < core::unicode::case_fold(b.first);
    });
    // The cut happens while the order is still by peak. The last period only rearranges the labels
    // that remain: with a limit of 2, peaks 90, 50 and 40 keep the first two even if the third is
    // largest at the end.
    if (candidates.size() > limit) candidates.resize(limit);
    std::unordered_map<std::string, double> last;
    for (auto& [label, value] : data.snapshot_items(data.periods().back())) last[label] = value;
    std::stable_sort(candidates.begin(), candidates.end(), [&](const auto& a, const auto& b) {
        // A label absent from the last period counts as 0. Testing with contains first keeps
        // operator[] from inserting entries during the sort.
        const double va = last.contains(a.first) ? last[a.first] : 0.0;
        const double vb = last.contains(b.first) ? last[b.first] : 0.0;
        if (va != vb) return va > vb;
        if (a.second != b.second) return a.second > b.second;
        return core::unicode::case_fold(a.first) < core::unicode::case_fold(b.first);
    });
    std::vector<std::string> labels;
    for (auto& [label, peak] : candidates) labels.push_back(label);
    return labels;
}

charts::ColorMap naive_color_map_for_labels(const std::vector<std::string>& labels) {
    charts::ColorMap colors;
    std::vector<std::string> taken;
    for (const std::string& label : labels) {
        // A repeated label keeps its first colour and takes no further one from the palette.
        if (colors.contains(label)) continue;
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_Digest(label.data(), label.size(), digest, &length, EVP_sha1(), nullptr);
        // The digest fixes where the search begins and how far it jumps. Leading bytes 0x12 and
        // 0x34 give 4660 % 32 = 20 as the start; a third byte of 32 gives a step of 1 + 32 % 31 =
        // 2.
        const std::size_t start = ((digest[0] << 8) | digest[1]) % 32;
        const std::size_t step = 1 + digest[2] % 31;
        std::string best;
        double best_distance = -1.0;
        for (std::size_t offset = 0; offset < 32; ++offset) {
            std::string candidate(charts::CHART_COLORS[(start + offset * step) % 32]);
            if (std::find(taken.begin(), taken.end(), candidate) != taken.end()) continue;
            // With nothing taken yet the distance stays infinite, so the first label gets the
            // colour at start. The strict comparison below keeps the earlier candidate on a tie.
            double nearest = std::numeric_limits<double>::infinity();
            for (const std::string& other : taken)
                nearest = std::min(nearest, charts::color_distance(candidate, other));
            if (nearest > best_distance) {
                best = candidate;
                best_distance = nearest;
            }
        }
        // Nothing is found once each colour the walk reaches is taken. That includes the one at
        // start, so it is reused without being added to taken again.
        if (best.empty())
            best = charts::CHART_COLORS[start];
        else
            taken.push_back(best);
        colors.emplace(label, best);
    }
    return colors;
}

// --- benchmarks ---

void BM_fixed_top_labels(benchmark::State& state) {
    const core::SnapshotData& data = big_run();
    for (auto _ : state) benchmark::DoNotOptimize(charts::fixed_top_labels(data, LIMIT));
}
BENCHMARK(BM_fixed_top_labels)->Unit(benchmark::kMillisecond);

void BM_fixed_top_labels_naive(benchmark::State& state) {
    const core::SnapshotData& data = big_run();
    if (naive_fixed_top_labels(data, LIMIT) != charts::fixed_top_labels(data, LIMIT))
        state.SkipWithError("reference disagrees");
    for (auto _ : state) benchmark::DoNotOptimize(naive_fixed_top_labels(data, LIMIT));
}
BENCHMARK(BM_fixed_top_labels_naive)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_color_map_for_labels(benchmark::State& state) {
    // With 10,000 labels and 32 palette positions, most labels have to share a colour, so the
    // reuse path dominates this input.
    const std::vector<std::string> labels = category_labels();
    for (auto _ : state) benchmark::DoNotOptimize(charts::color_map_for_labels(labels));
}
BENCHMARK(BM_color_map_for_labels)->Unit(benchmark::kMillisecond);

void BM_color_map_for_labels_naive(benchmark::State& state) {
    const std::vector<std::string> labels = category_labels();
    if (naive_color_map_for_labels(labels) != charts::color_map_for_labels(labels))
        state.SkipWithError("reference disagrees");
    for (auto _ : state) benchmark::DoNotOptimize(naive_color_map_for_labels(labels));
}
BENCHMARK(BM_color_map_for_labels_naive)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
