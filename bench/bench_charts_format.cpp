// format_value against a straightforward version of the same rules kept here as the reference:
// heap strings at every step, grouping by inserting separators into the finished text.
#include "charts/number_format.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace brivano::charts;

namespace {

// Times format_value against a reference that prints fixed decimals, groups the integer part and
// appends the unit, then counts the texts on which the two disagree. All three benchmarks draw the
// same 4096 numbers from a fixed seed, with magnitudes from 0.01 up to 1e9. Rounding and sign come
// from separate draws, so a whole number can also be negative.
std::vector<double> sample_values() {
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> magnitude(-2.0, 9.0);
    std::uniform_int_distribution<int> kind(0, 3);
    std::vector<double> values(4096);
    for (double& v : values) {
        double x = std::pow(10.0, magnitude(random));
        if (kind(random) == 0) x = std::round(x);  // a share of whole numbers, as counts are
        v = kind(random) == 1 ? -x : x;
    }
    return values;
}

std::string naive_fixed(double value, int decimals) {
    std::string text(400, '\0');
    auto result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
    text.resize(static_cast<std::size_t>(result.ptr - text.data()));
    return text;
}

std::string naive_group(std::string digits, char separator) {
    std::string sign;
    // The sign is set aside because it would count as a digit: "-123" would become "-.123".
    if (!digits.empty() && digits[0] == '-') {
        sign = "-";
        digits.erase(0, 1);
    }
    // Working from the right keeps the remaining positions valid: "1234567" gets a separator at 4,
    // then at 1, giving "1.234.567". Stopping at 0 avoids a leading one.
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), 1, separator);
    return sign + digits;
}

std::string naive_format_value(double value, std::optional<int> decimals, char separator, const std::string& unit) {
    std::string text;
    double nearest = std::nearbyint(value);
    // Without a fixed number of decimals, a value within 1e-7 of a whole number prints as whole.
    // Adding 0.0 turns a negative zero into plain zero, so no "-0" appears.
    if ((!decimals && std::fabs(value - nearest) < 1e-7) || decimals == 0) {
        text = naive_group(naive_fixed(nearest + 0.0, 0), separator);
    } else {
        std::string fixed = naive_fixed(value, decimals.value_or(2));
        // Only automatic decimals are trimmed: "12.50" becomes "12.5", and "12.00" loses its point
        // too.
        if (!decimals) {
            while (fixed.back() == '0') fixed.pop_back();
            if (fixed.back() == '.') fixed.pop_back();
        }
        auto point = fixed.find('.');
        if (point == std::string::npos)
            text = naive_group(fixed, separator);
        else
            text = naive_group(fixed.substr(0, point), separator) + "," + fixed.substr(point + 1);
    }
    // An empty unit leaves a trailing blank, which the loop below removes.
    std::string result = text + " " + unit;
    while (!result.empty() && result.back() == ' ') result.pop_back();
    return result;
}

void BM_format_value(benchmark::State& state) {
    const auto values = sample_values();
    const NumberStyle style{Grouping::dot, std::nullopt, "GWh"};
    std::size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index and works only while the sample size is 4096.
        benchmark::DoNotOptimize(format_value(values[i++ & 4095], style));
    }
}
BENCHMARK(BM_format_value);

void BM_format_value_naive(benchmark::State& state) {
    const auto values = sample_values();
    const std::string unit = "GWh";
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(naive_format_value(values[i++ & 4095], std::nullopt, '.', unit));
    }
}
BENCHMARK(BM_format_value_naive);

// Both versions must agree, or the comparison means nothing.
void BM_same_texts(benchmark::State& state) {
    const auto values = sample_values();
    std::size_t differences = 0;
    for (auto _ : state) {
        differences = 0;
        for (double v : values)
            differences += format_value(v, {Grouping::dot, std::nullopt, "GWh"}) !=
                           naive_format_value(v, std::nullopt, '.', "GWh");
    }
    state.counters["differences"] = static_cast<double>(differences);
}
BENCHMARK(BM_same_texts)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
