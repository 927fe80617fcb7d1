/*
 * Turns a frame number into the values of two neighbouring periods plus an eased progress, and
 * blends two such sets of values into one. The previous, current and progress fields that
 * video_frame_data fills match the three arguments of interpolated_values. Nothing is kept between
 * calls.
 */
#include "video/plain/timeline.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace brivano::video {

double smoothstep(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

FrameData video_frame_data(std::span<const std::string> periods, const core::SnapshotData& snapshots,
                           std::int64_t frame, std::int64_t timeline_frames) {
    FrameData data;
    const auto n = static_cast<std::int64_t>(periods.size());
    if (n == 0) return data;
    if (n == 1) {
        data.period = periods[0];
        data.current = snapshots.snapshot_items(periods[0]);
        data.previous = data.current;
        return data;
    }
    // At least 1, so a one-frame timeline does not divide by zero. With 3 periods and 101 timeline
    // frames, frame 25 gives position 25 / 100 · 2 = 0.5: left 0, right 1, eased progress 0.5.
    const double span = static_cast<double>(std::max<std::int64_t>(1, timeline_frames - 1));
    const double position = static_cast<double>(frame) / span * static_cast<double>(n - 1);
    // Clamps before the cast, because converting a negative double to an unsigned type is
    // undefined. Past the end, both indices become n − 1.
    auto clamp_index = [n](double index) {
        return static_cast<std::size_t>(std::clamp<double>(index, 0.0, static_cast<double>(n - 1)));
    };
    std::size_t left = clamp_index(std::floor(position));
    std::size_t right = clamp_index(std::ceil(position));
    data.period = periods[right];
    data.previous = snapshots.snapshot_items(periods[left]);
    data.current = left == right ? data.previous : snapshots.snapshot_items(periods[right]);
    data.progress = smoothstep(position - static_cast<double>(left));
    return data;
}

Values interpolated_values(charts::LabelValues previous, charts::LabelValues current, double progress) {
    std::unordered_map<std::string_view, double> current_by_label;
    current_by_label.reserve(current.size());
    for (const auto& [label, value] : current) current_by_label.try_emplace(label, value);

    Values result;
    result.reserve(previous.size() + current.size());
    std::unordered_map<std::string_view, bool> seen;
    seen.reserve(previous.size());
    for (const auto& [label, before] : previous) {
        // A label that repeats counts once, with its first value, just as try_emplace keeps the
        // first one above.
        if (!seen.try_emplace(label, true).second) continue;
        auto found = current_by_label.find(label);
        double after = found == current_by_label.end() ? 0.0 : found->second;
        result.emplace_back(label, before + (after - before) * progress);
    }
    for (const auto& [label, after] : current) {
        if (!seen.try_emplace(label, true).second) continue;
        result.emplace_back(label, after * progress);
    }
    return result;
}

}  // namespace brivano::video
