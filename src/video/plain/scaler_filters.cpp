/*
 * Builds the weight tables for Lanczos scaling: for each output position, the first source sample
 * it reads and a row of weights. lanczos_axis makes the table for one direction, and paired_axis
 * averages neighbouring rows of such a table for half-size output. Polyphase takes over a finished
 * table and measures how far one period's reads reach. First positions may be negative, so callers
 * must supply border samples.
 */
#include "video/plain/scaler_filters.h"

#include <stdexcept>

#include "video/plain/scaler_loops.h"

namespace brivano::video::scaler_loops {

namespace {

double lanczos3(double x) {
    x = std::abs(x);
    // The formula below would be 0/0 at the centre; its limit there is 1.
    if (x < 1e-9) return 1.0;
    if (x >= 3.0) return 0.0;
    const double pi_x = M_PI * x;
    return 3.0 * std::sin(pi_x) * std::sin(pi_x / 3.0) / (pi_x * pi_x);
}

}  // namespace

Axis lanczos_axis(int source_size, int size) {
    Axis axis;
    const double scale = static_cast<double>(source_size) / size;
    // Shrinking widens the kernel to cover the skipped samples; enlarging keeps it at three
    // samples a side.
    const double stretch = std::max(1.0, scale);
    const double support = 3.0 * stretch;
    axis.first.resize(static_cast<std::size_t>(size));
    std::vector<int> last(static_cast<std::size_t>(size));
    for (int o = 0; o < size; ++o) {
        const double centre = (o + 0.5) * scale - 0.5;
        // For 4 to 2 samples, output 0 has centre 0.5 and support 6, so it reads -5 to 6: 12 taps.
        axis.first[o] = static_cast<int>(std::floor(centre - support)) + 1;
        last[o] = static_cast<int>(std::floor(centre + support));
        axis.taps = std::max(axis.taps, last[o] - axis.first[o] + 1);
    }
    axis.weights.assign(static_cast<std::size_t>(size) * axis.taps, 0.0f);
    for (int o = 0; o < size; ++o) {
        const double centre = (o + 0.5) * scale - 0.5;
        std::vector<double> w(static_cast<std::size_t>(axis.taps), 0.0);
        double sum = 0;
        for (int k = 0; k <= last[o] - axis.first[o]; ++k) {
            w[k] = lanczos3((axis.first[o] + k - centre) / stretch);
            sum += w[k];
        }
        // Dividing by the sum keeps flat areas at their level; shorter windows end in zero
        // weights.
        for (int k = 0; k < axis.taps; ++k) {
            axis.weights[static_cast<std::size_t>(o) * axis.taps + k] = static_cast<float>(w[k] / sum);
        }
    }
    return axis;
}

Axis paired_axis(const Axis& full) {
    const int size = static_cast<int>(full.first.size()) / 2;
    Axis axis;
    axis.first.resize(static_cast<std::size_t>(size));
    for (int o = 0; o < size; ++o) {
        axis.first[o] = std::min(full.first[2 * o], full.first[2 * o + 1]);
        const int end = std::max(full.first[2 * o], full.first[2 * o + 1]) + full.taps;
        axis.taps = std::max(axis.taps, end - axis.first[o]);
    }
    if (axis.taps > MAX_TAPS) throw std::invalid_argument("paired_axis: too many taps");
    axis.weights.assign(static_cast<std::size_t>(size) * axis.taps, 0.0f);
    for (int o = 0; o < size; ++o) {
        for (int half = 0; half < 2; ++half) {
            const int source = 2 * o + half;
            const int shift = full.first[source] - axis.first[o];
            for (int k = 0; k < full.taps; ++k) {
                // The two windows overlap, so weights add up; the halves keep the total at 1.
                axis.weights[static_cast<std::size_t>(o) * axis.taps + shift + k] +=
                    0.5f * full.weights[static_cast<std::size_t>(source) * full.taps + k];
            }
        }
    }
    return axis;
}

bool has_avx2_fma() {
#ifdef BRIVANO_X86
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return avx2;
#else
    return false;
#endif
}

Polyphase::Polyphase(Axis filter, int source_width, int size, int phases_, int step_)
    : axis(std::move(filter)), phases(phases_), step(step_) {
    // The step is tested first, so the modulo never divides by zero.
    if (step < 1 || step > MAX_STEP || axis.taps > MAX_TAPS || size % phases != 0 || source_width % step != 0) {
        throw std::invalid_argument("Polyphase: unsupported period");
    }
    // One period's filters; every later period reads the same taps `step` pixels further on.
    int high = 0;
    low = 0;
    for (int p = 0; p < phases; ++p) {
        for (int k = 0; k < axis.taps; ++k) {
            const int shift = floor_div(axis.first[p] + k, step);
            low = std::min(low, shift);
            high = std::max(high, shift);
        }
    }
    periods = size / phases;
    // Sub-plane indices run from low to periods - 1 + high. With 2 periods, low -3 and high 3,
    // that is -3 to 4, 8 entries.
    sub_length = periods + high - low;
}

}  // namespace brivano::video::scaler_loops
