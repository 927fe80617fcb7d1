#pragma once

#include "charts/items.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace brivano::video {

// One bar of a frame: its row in row units (0 is the top row; fractions while it moves).
struct BarItem {
    std::string label;
    double row = 0.0;
    double value = 0.0;
    friend bool operator==(const BarItem&, const BarItem&) = default;
};

// Where one bar is on its way between rows.
struct BarMotion {
    double position = 0.0;         // the row it was last drawn at
    double start = 0.0;            // the row its current move began at
    std::optional<double> target;  // the row it moves to; nothing before its first move
    std::int64_t steps = 0;        // frames of the current move drawn so far
};

// The bars of one playthrough, keyed by label. Empty at the start of every playthrough, so that
// the first frame places each bar at its row without a move.
struct HistogramMotion {
    std::unordered_map<std::string, BarMotion> bars;
};

inline constexpr std::int64_t DEFAULT_SMOOTHING_FRAMES = 20;
inline constexpr std::size_t DEFAULT_BAR_LIMIT = 12;

HistogramMotion new_histogram_motion();

// The bars of one frame from its interpolated values. The target rows are the first `limit` fixed
// labels (values below 0 as 0) or, without fixed labels, the `limit` largest positive values, equal
// values in label order. A bar whose row changes glides there over `smoothing_frames` frames with
// the quintic easing, starting from where it is; a new bar comes from one row below (at most half
// a row below the last row); a bar that leaves the list is gone at once. Sorted by row, then value
// descending, then label.
std::vector<BarItem> motion_histogram_items(charts::LabelValues values, HistogramMotion& state,
                                            std::int64_t smoothing_frames = DEFAULT_SMOOTHING_FRAMES,
                                            std::size_t limit = DEFAULT_BAR_LIMIT,
                                            std::span<const std::string> fixed_labels = {});

// Without a motion state: each label's row interpolated between its rank in the previous and in
// the current values (limit + 0.5 outside the top `limit`), the value likewise. Keeps the bars
// with a value above 0.000001 or a row inside the list; the first `limit` by row, value
// descending, label.
std::vector<BarItem> animated_histogram_items(charts::LabelValues previous, charts::LabelValues current,
                                              double progress, std::size_t limit = DEFAULT_BAR_LIMIT);

}  // namespace brivano::video
