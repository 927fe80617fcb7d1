/*
 * Works out which bars a histogram frame shows, and at which row and value. One way keeps a motion
 * state between frames: the values give the target rows, and each bar's stored move is taken one
 * frame further towards its row. The other keeps no state and blends the ranks and values of two
 * data sets by a progress number. Both choose their bars through the same ranking, unless fixed
 * labels set the rows, and both order what they return by row, value and label.
 */
#include "video/plain/motion.h"

#include "video/plain/timeline.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace brivano::video {

namespace {

// The labels of the `limit` largest values, by value descending and then by label byte order, so
// that equal values give the same rows in every run.
std::vector<std::pair<std::string_view, double>> largest(charts::LabelValues values, std::size_t limit,
                                                         bool positive_only) {
    std::vector<std::pair<std::string_view, double>> ranked;
    ranked.reserve(values.size());
    std::unordered_set<std::string_view> seen;
    for (const auto& [label, value] : values) {
        // The first entry of a repeated label counts, even when the next line drops it: a label
        // with 0 and then 5 is left out if only positive values are wanted.
        if (!seen.insert(label).second) continue;
        // Written as a negation so that NaN is dropped as well.
        if (positive_only && !(value > 0.0)) continue;
        ranked.emplace_back(label, value);
    }
    auto before = [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second > b.second;
        return a.first < b.first;
    };
    // Only the first `limit` places need an order. Labels are unique here, so no two entries tie
    // and the cut falls the same way each time.
    if (ranked.size() > limit) {
        std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(limit), ranked.end(), before);
        ranked.resize(limit);
    } else {
        std::sort(ranked.begin(), ranked.end(), before);
    }
    return ranked;
}

void sort_bars(std::vector<BarItem>& items) {
    std::sort(items.begin(), items.end(), [](const BarItem& a, const BarItem& b) {
        if (a.row != b.row) return a.row < b.row;
        if (a.value != b.value) return a.value > b.value;
        return a.label < b.label;
    });
}

}  // namespace

HistogramMotion new_histogram_motion() { return {}; }

// Each call advances the moves in `state` by one frame, so it has to be called once per frame and
// in frame order.
std::vector<BarItem> motion_histogram_items(charts::LabelValues values, HistogramMotion& state,
                                            std::int64_t smoothing_frames, std::size_t limit,
                                            std::span<const std::string> fixed_labels) {
    // Target order: label and value, the index being the target row.
    std::vector<std::pair<std::string_view, double>> targets;
    if (!fixed_labels.empty()) {
        // A fixed label keeps its row even without a value: a missing, negative or NaN value
        // becomes 0. Of repeated labels in the values the first counts.
        std::unordered_map<std::string_view, double> by_label;
        for (const auto& [label, value] : values) by_label.try_emplace(label, value);
        for (std::size_t i = 0; i < fixed_labels.size() && targets.size() < limit; ++i) {
            auto found = by_label.find(fixed_labels[i]);
            double value = found == by_label.end() ? 0.0 : std::max(0.0, found->second);
            targets.emplace_back(fixed_labels[i], value);
        }
    } else {
        targets = largest(values, limit, true);
    }

    // At least 1, as it is a divisor below; with 1 a bar reaches its new row in a single frame.
    const std::int64_t frames = std::max<std::int64_t>(1, smoothing_frames);
    std::vector<BarItem> items;
    items.reserve(targets.size());

    // Also taken after a frame without bars, since that empties the state. The steps are set to
    // `frames`, which marks the move as finished.
    if (state.bars.empty() && !targets.empty()) {
        for (std::size_t i = 0; i < targets.size(); ++i) {
            auto row = static_cast<double>(i);
            state.bars.insert_or_assign(std::string(targets[i].first), BarMotion{row, row, row, frames});
            items.push_back({std::string(targets[i].first), row, targets[i].second});
        }
        return items;
    }

    std::unordered_set<std::string_view> wanted;
    for (const auto& target : targets) wanted.insert(target.first);
    // A bar that drops out loses its motion, so it enters as a new one if it returns.
    std::erase_if(state.bars, [&wanted](const auto& entry) { return !wanted.contains(entry.first); });

    const double lowest_entry = static_cast<double>(limit) + 0.5;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const auto target_row = static_cast<double>(i);
        auto [entry, added] = state.bars.try_emplace(std::string(targets[i].first));
        BarMotion& bar = entry->second;
        // With a limit of 12, a bar entering at row 11 starts from 12.0.
        if (added) bar.position = std::min(lowest_entry, target_row + 1.0);
        // A new target in mid-move starts a fresh move from the row drawn last, so the bar does
        // not jump.
        if (!bar.target || std::abs(*bar.target - target_row) > 0.001) {
            bar.start = bar.position;
            bar.target = target_row;
            bar.steps = 0;
        }
        // The count stops at `frames`, so a settled bar stays put. Going from row 5 to row 2, an
        // easing value of 0.5 gives 5 + (2 - 5) · 0.5 = 3.5.
        std::int64_t step = std::min(frames, bar.steps + 1);
        double row =
            bar.start + (target_row - bar.start) * smoothstep(static_cast<double>(step) / static_cast<double>(frames));
        // Snapping to the whole row keeps a settled bar free of rounding remainders.
        if (step >= frames || std::abs(row - target_row) < 0.02) row = target_row;
        bar.position = row;
        bar.steps = step;
        items.push_back({entry->first, row, targets[i].second});
    }
    sort_bars(items);
    return items;
}

std::vector<BarItem> animated_histogram_items(charts::LabelValues previous, charts::LabelValues current,
                                              double progress, std::size_t limit) {
    auto before = largest(previous, limit, false);
    auto after = largest(current, limit, false);
    // A label leaving rank 3 with a limit of 12 heads for 12.5 and is at 7.75 when progress is
    // 0.5.
    const double outside = static_cast<double>(limit) + 0.5;
    auto rank_in = [outside](const auto& ranked, std::string_view label) {
        for (std::size_t i = 0; i < ranked.size(); ++i)
            if (ranked[i].first == label) return static_cast<double>(i);
        return outside;
    };
    // Looks through all values, not just the ranked ones, so a label outside the top keeps its
    // real value there.
    auto value_in = [](charts::LabelValues values, std::string_view label) {
        for (const auto& [name, value] : values)
            if (name == label) return value;
        return 0.0;
    };

    std::vector<std::string_view> labels;
    for (const auto& entry : before) labels.push_back(entry.first);
    for (const auto& entry : after)
        if (std::find(labels.begin(), labels.end(), entry.first) == labels.end()) labels.push_back(entry.first);

    std::vector<BarItem> items;
    for (std::string_view label : labels) {
        double rank_before = rank_in(before, label);
        double rank_after = rank_in(after, label);
        double value_before = value_in(previous, label);
        double value_after = value_in(current, label);
        double row = rank_before + (rank_after - rank_before) * progress;
        double value = value_before + (value_after - value_before) * progress;
        if (value > 0.000001 || row < static_cast<double>(limit)) items.push_back({std::string(label), row, value});
    }
    sort_bars(items);
    // The two rankings together can hold up to twice `limit` labels.
    if (items.size() > limit) items.resize(limit);
    return items;
}

}  // namespace brivano::video
