#pragma once

// The filters of the Lanczos scalers (packed RGB and YUV 4:2:0): the weights of an axis, a row
// filter in periods, and the ring of filtered rows the vertical filter reads. The loops that run
// them are in scaler_loops.h.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace brivano::video::scaler_loops {

// Filter weights of one axis: for output position o, taps start at first[o] (may lie outside the
// source; such taps read the border) with weights[o·taps + k].
struct Axis {
    int taps = 0;
    std::vector<int> first;
    std::vector<float> weights;
};

// Lanczos (a = 3) from `source_size` to `size` positions, centres aligned ((o + 0.5)·in/out − 0.5),
// the kernel widened when shrinking.
Axis lanczos_axis(int source_size, int size);
// Each output position the mean of two neighbours of `full` (position o of 2o and 2o + 1): the
// filter of a full-size result averaged in pairs, as 4:2:0 chroma averages its 2×2 block.
Axis paired_axis(const Axis& full);

// The most taps an axis may have (a shrink to a tenth, paired).
constexpr int MAX_TAPS = 128;
// The most source pixels per period of a row filter.
constexpr int MAX_STEP = 8;

// A row filter whose taps repeat every `phases` outputs `step` source pixels further on: a source
// row split by position modulo `step` into sub-planes lets every phase run over contiguous memory.
struct Polyphase {
    Axis axis;  // only the first `phases` positions are used
    int phases = 1;
    int step = 1;
    int low = 0;  // lowest sub-plane index a tap reads (may be negative)
    int sub_length = 0;
    int periods = 0;

    Polyphase() = default;
    // Periods of `phases` outputs over `step` source pixels; `phases` must divide `size` and
    // `step` the source width.
    Polyphase(Axis filter, int source_width, int size, int phases, int step);
};

// Horizontally filtered source rows, kept while the vertical filter still needs them: a ring
// with more slots than any output row has taps.
class RowRing {
public:
    RowRing() = default;
    RowRing(int size, std::size_t samples)
        : samples_(samples),
          rows_(static_cast<std::size_t>(size) * samples),
          held_(static_cast<std::size_t>(size), -1) {}
    void clear() { std::fill(held_.begin(), held_.end(), -1); }
    // The slot of source row `index`; `fresh` says that it does not hold that row yet and must be filled.
    float* slot(int index, bool& fresh) {
        const std::size_t slot = static_cast<std::size_t>(index) % held_.size();
        fresh = held_[slot] != index;
        held_[slot] = index;
        return rows_.data() + slot * samples_;
    }

private:
    std::size_t samples_ = 0;
    std::vector<float> rows_;
    std::vector<int> held_;
};

}  // namespace brivano::video::scaler_loops
