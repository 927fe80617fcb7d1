#pragma once

#include "charts/items.h"
#include "core/snapshot_data.h"

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace brivano::video {

// A map label → value in order: the first map's labels, then the labels only the second has.
using Values = std::vector<std::pair<std::string, double>>;

// The inputs of one timeline frame: the period approached, the values of the neighbouring
// periods and the eased progress between them.
struct FrameData {
    std::string period;
    Values previous;
    Values current;
    double progress = 1.0;
};

// t clamped to 0 … 1, eased as 6t⁵ − 15t⁴ + 10t³: flat in speed and acceleration at both ends.
double smoothstep(double t);

// Timeline frame f of tf: frame 0 is the first period, frame tf − 1 the last, and every step
// between neighbouring periods gets the same number of frames; later frames (the end pause) stay
// at the last period. A period without a snapshot has no values.
FrameData video_frame_data(std::span<const std::string> periods, const core::SnapshotData& snapshots,
                           std::int64_t frame, std::int64_t timeline_frames);

// previous + (current − previous)·progress for every label in either map, a missing value as 0:
// a category that appears grows from 0, one that disappears shrinks to 0.
Values interpolated_values(charts::LabelValues previous, charts::LabelValues current, double progress);

}  // namespace brivano::video
