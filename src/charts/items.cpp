/*
 * Chooses which labels a chart shows, in which order and with which values. Both fixed_top_labels
 * overloads turn their periods into a walk of snapshots for fixed_labels_over, which picks one
 * label list for a whole run; chart_items_for_values fills such a list with one period's values,
 * or ranks that period alone through top_items. group_minor_items and pie_items then fold what
 * exceeds a limit into an OTHERS_LABEL entry. The value rankings share one pattern: kth_largest
 * gives a threshold, only labels reaching it are case-folded, and a partial sort orders them. No
 * state survives a call.
 */
#include "charts/items.h"

#include "charts/rank.h"
#include "core/unicode.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace brivano::charts {
namespace {

using core::unicode::case_fold;

// A label with what it is ranked by. The fold is made once per ranked label, never inside a
// comparison, and only for the few labels that can still reach the result.
struct Ranked {
    std::uint32_t label;  // category number or position in the input
    std::uint32_t order;  // position in the input or in the walk, for labels that fold alike
    double value;
    double peak;
    std::string fold;
};

// The `keep`-th largest of the values (keep >= 1, at most the count of values).
double kth_largest(std::vector<double> values, std::size_t keep) {
    auto kth = values.begin() + static_cast<std::ptrdiff_t>(keep - 1);
    std::nth_element(values.begin(), kth, values.end(), std::greater<>());
    return *kth;
}

// The walk's order matters: it fixes the first occurrence that breaks ties, and its last entry
// supplies the values for the final order. Entries may be null for periods without data.
std::vector<std::string> fixed_labels_over(const core::SnapshotData& snapshots,
                                           const std::vector<const core::Snapshot*>& walk, std::size_t limit,
                                           std::span<const std::string> manual_order) {
    std::vector<std::string> result;
    if (walk.empty() || limit == 0) return result;
    const std::vector<std::string>& categories = snapshots.categories();
    // When this is empty, category numbers are used as they are; otherwise each number is first
    // mapped through it, so categories with the same shared number are ranked as one label.
    const std::vector<std::uint32_t> shared = shared_label_numbers(snapshots);

    // peak < 0: not seen; 0: seen, never above 0 (no peak). NaN never raises a peak.
    std::vector<double> peak(categories.size(), -1.0);
    std::vector<std::uint32_t> seen;
    // The first sight of a label lifts its peak from -1 to 0 and records it, so seen holds each
    // label once, in order of first occurrence.
    auto visit = [&](std::uint32_t label, double value) {
        double& p = peak[label];
        if (p < 0.0) {
            p = 0.0;
            seen.push_back(label);
        }
        if (value > p) p = value;
    };
    for (const core::Snapshot* snapshot : walk) {
        if (!snapshot) continue;
        if (shared.empty())
            for (const core::SnapshotEntry& entry : *snapshot) visit(entry.category, entry.value);
        else
            for (const core::SnapshotEntry& entry : *snapshot) visit(shared[entry.category], entry.value);
    }
    auto label_number = [&](std::string_view label) -> std::optional<std::uint32_t> {
        auto c = snapshots.category_index(label);
        if (!c) return std::nullopt;
        return shared.empty() ? static_cast<std::uint32_t>(*c) : shared[*c];
    };

    // With a manual order, peaks play no part: the listed labels come first, then the other seen
    // labels alphabetically by fold, including those that never rise above 0.
    if (!manual_order.empty()) {
        std::vector<bool> taken(categories.size(), false);
        for (const std::string& label : manual_order) {
            auto c = label_number(label);
            // Skips labels that are unknown, that do not occur in the walked periods, or that were
            // already listed.
            if (!c || peak[*c] < 0.0 || taken[*c]) continue;
            taken[*c] = true;
            result.push_back(categories[*c]);
            if (result.size() == limit) return result;
        }
        std::vector<Ranked> rest;
        for (std::uint32_t order = 0; order < seen.size(); ++order)
            if (!taken[seen[order]]) rest.push_back({seen[order], order, 0.0, 0.0, case_fold(categories[seen[order]])});
        // The subtraction cannot wrap, because the loop above returns as soon as the result
        // reaches the limit.
        const std::size_t keep = std::min(limit - result.size(), rest.size());
        std::partial_sort(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(keep), rest.end(),
                          [](const Ranked& a, const Ranked& b) {
                              if (a.fold != b.fold) return a.fold < b.fold;
                              return a.order < b.order;
                          });
        for (std::size_t i = 0; i < keep; ++i) result.push_back(categories[rest[i].label]);
        return result;
    }

    // Candidates: the `limit` highest peaks. Only labels at or above the limit-th peak can be
    // among them, so only those are folded.
    std::vector<double> peaks;
    for (std::uint32_t label : seen)
        if (peak[label] > 0.0) peaks.push_back(peak[label]);
    // With no value above 0 in any walked period, the list stays empty.
    if (peaks.empty()) return result;
    // Ties can let more than limit labels through: peaks 9, 7, 7 and 3 with limit 2 give the
    // threshold 7 and three candidates, which the partial sort below cuts to two. The size is read
    // before the move.
    const double threshold = peaks.size() > limit ? kth_largest(std::move(peaks), limit) : 0.0;
    // Null when the last requested period has no data; the candidates then all count as 0 there
    // and fall back to peak order.
    const core::Snapshot* last = walk.back();
    std::vector<Ranked> candidates;
    for (std::uint32_t order = 0; order < seen.size(); ++order) {
        const std::uint32_t label = seen[order];
        if (peak[label] > 0.0 && peak[label] >= threshold)
            candidates.push_back(
                {label, order, last ? rank_value(last->value(label)) : 0.0, peak[label], case_fold(categories[label])});
    }
    // A strict order even for equal peaks and folds, since order is unique; the choice of labels
    // is therefore repeatable.
    auto by_peak = [](const Ranked& a, const Ranked& b) {
        if (a.peak != b.peak) return a.peak > b.peak;
        if (a.fold != b.fold) return a.fold < b.fold;
        return a.order < b.order;
    };
    // Membership is settled by peak before the last period orders the list. With limit 2, A (peak
    // 9, last 1), B (peak 7, last 5) and C (peak 3, last 8) give B, A; C stays out despite its
    // last value.
    if (candidates.size() > limit) {
        std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(limit), candidates.end(),
                          by_peak);
        candidates.resize(limit);
    }
    // A label absent from the last period counts as 0 there; NaN ranks below every value.
    std::sort(candidates.begin(), candidates.end(), [&](const Ranked& a, const Ranked& b) {
        if (a.value != b.value) return a.value > b.value;
        return by_peak(a, b);
    });
    for (const Ranked& candidate : candidates) result.push_back(categories[candidate.label]);
    return result;
}

}  // namespace

// Ranks one period's values; zero, negative and NaN values are dropped, so the result may be
// shorter than the limit or empty. A repeated label is ranked once per entry.
std::vector<ChartItem> top_items(LabelValues values, std::size_t limit) {
    std::vector<ChartItem> items;
    if (limit == 0) return items;
    std::vector<double> positive;
    for (const auto& [label, value] : values)
        if (value > 0.0) positive.push_back(value);
    if (positive.empty()) return items;
    // Only values at or above the limit-th largest can be shown; they alone are folded.
    const double threshold = positive.size() > limit ? kth_largest(std::move(positive), limit) : 0.0;
    std::vector<Ranked> ranked;
    for (std::uint32_t i = 0; i < values.size(); ++i) {
        const double value = values[i].second;
        if (value > 0.0 && value >= threshold) ranked.push_back({i, i, value, value, case_fold(values[i].first)});
    }
    auto before = [](const Ranked& a, const Ranked& b) {
        if (a.value != b.value) return a.value > b.value;
        if (a.fold != b.fold) return a.fold < b.fold;
        return a.order < b.order;
    };
    // Ties at the threshold can leave more entries than the limit, and few positive values can
    // leave fewer.
    const std::size_t keep = std::min(limit, ranked.size());
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(keep), ranked.end(), before);
    items.reserve(keep);
    for (std::size_t i = 0; i < keep; ++i) items.push_back({values[ranked[i].label].first, ranked[i].value});
    return items;
}

std::vector<std::string> fixed_top_labels(const core::SnapshotData& snapshots, std::size_t limit,
                                          std::span<const std::string> manual_order) {
    std::vector<const core::Snapshot*> walk;
    walk.reserve(snapshots.snapshots().size());
    for (const core::Snapshot& snapshot : snapshots.snapshots()) walk.push_back(&snapshot);
    return fixed_labels_over(snapshots, walk, limit, manual_order);
}

std::vector<std::string> fixed_top_labels(const core::SnapshotData& snapshots, std::span<const std::string> periods,
                                          std::size_t limit, std::span<const std::string> manual_order) {
    std::vector<const core::Snapshot*> walk;
    walk.reserve(periods.size());
    for (const std::string& period : periods) {
        auto index = snapshots.period_index(period);
        // A period without data keeps its place as a null entry, so when it is the last one, an
        // earlier period does not take over its role in the ordering.
        walk.push_back(index ? &snapshots.snapshot(*index) : nullptr);
    }
    return fixed_labels_over(snapshots, walk, limit, manual_order);
}

std::vector<ChartItem> chart_items_for_values(LabelValues values, std::size_t limit,
                                              std::span<const std::string> fixed_labels, std::string_view scale) {
    // Other scales rank the period on its own. Under the overall maximum, the fixed labels keep
    // their number and order in every period, and one without a value stays in place with 0.
    if (scale != SCALE_OVERALL_MAXIMUM) return top_items(values, limit);
    const std::size_t count = std::min(limit, fixed_labels.size());
    std::vector<ChartItem> items;
    items.reserve(count);
    // One pass over the period's values, looking each up among the few fixed labels.
    std::unordered_map<std::string_view, std::size_t> wanted;
    for (std::size_t i = 0; i < count; ++i) {
        items.push_back({fixed_labels[i], 0.0});
        // The keys are views into fixed_labels, and emplace ignores a repeated label, so wanted
        // may be smaller than count.
        wanted.emplace(fixed_labels[i], i);
    }
    // Lets the pass stop as soon as each distinct label has been found, instead of reading the
    // remaining values.
    std::size_t missing = wanted.size();
    for (auto it = values.begin(); it != values.end() && missing > 0; ++it) {
        auto found = wanted.find(it->first);
        if (found == wanted.end()) continue;
        items[found->second].value = it->second;
        wanted.erase(found);  // a repeated label keeps its first value
        --missing;
    }
    // A label the fixed list names twice shows the same value twice.
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (items[j].label == items[i].label) {
                // The earlier position is the one that received the value; for A, B, A the third
                // item copies the first.
                items[i].value = items[j].value;
                break;
            }
    return items;
}

std::vector<ChartItem> group_minor_items(std::vector<ChartItem> items, std::size_t limit) {
    limit = std::max<std::size_t>(limit, 1);
    if (items.size() <= limit) return items;
    auto own = std::find_if(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(limit),
                            [](const ChartItem& item) { return item.label == OTHERS_LABEL; });
    // An OTHERS_LABEL item within the first limit places absorbs the remainder, so all those
    // places are kept; otherwise one place is freed for a new item. Values 5, 4, 3, 2 with limit 3
    // become 5, 4 and 3 + 2 = 5. An OTHERS_LABEL item further back is simply summed with the rest.
    const std::size_t kept = own != items.begin() + static_cast<std::ptrdiff_t>(limit) ? limit : limit - 1;
    double rest = 0.0;
    for (std::size_t i = kept; i < items.size(); ++i) rest += items[i].value;
    // own stays valid: it is used only when kept equals limit, and it then lies before the cut.
    items.resize(kept);
    if (kept == limit)
        own->value += rest;
    else
        items.push_back({std::string(OTHERS_LABEL), rest});
    return items;
}

// Builds slices that together cover the period's positive values: the chart's items, plus one
// remainder for labels the chart does not show.
std::vector<ChartItem> pie_items(LabelValues values, std::span<const ChartItem> chart_items, std::size_t limit) {
    limit = std::max<std::size_t>(limit, 1);
    // Only finite values above 0 can form a slice; an infinity would swamp the sum.
    auto positive = [](double value) { return std::isfinite(value) && value > 0; };
    std::vector<ChartItem> slices;
    // The views point into chart_items, not slices, so they survive slices growing.
    std::unordered_set<std::string_view> shown;
    for (const ChartItem& item : chart_items)
        if (positive(item.value) && shown.insert(item.label).second) slices.push_back(item);
    double rest = 0.0;
    std::unordered_set<std::string_view> seen;
    // seen is updated before the other tests, so a repeated label counts with its first value
    // only, even when that value is not positive.
    for (const auto& [label, value] : values)
        if (seen.insert(label).second && !shown.contains(label) && positive(value)) rest += value;
    // With nothing left over, the slices are returned as chosen and the limit is not applied.
    if (!(rest > 0)) return slices;
    auto own =
        std::find_if(slices.begin(), slices.end(), [](const ChartItem& item) { return item.label == OTHERS_LABEL; });
    const std::size_t room =
        own != slices.end() && static_cast<std::size_t>(own - slices.begin()) < limit ? limit : limit - 1;
    // Slices about to be cut join the remainder, which keeps the total. Slices 5, 4, 3 with limit
    // 3 and 2 left over leave room for two, and the remainder becomes 2 + 3 = 5; the pie still
    // adds up to 14.
    for (std::size_t i = room; i < slices.size(); ++i) rest += slices[i].value;
    if (slices.size() > room) slices.resize(room);
    // Searched again because the cut may have removed the item own pointed to; its value is then
    // already in rest and a new item takes it.
    own = std::find_if(slices.begin(), slices.end(), [](const ChartItem& item) { return item.label == OTHERS_LABEL; });
    if (own != slices.end())
        own->value += rest;
    else
        slices.push_back({std::string(OTHERS_LABEL), rest});
    return slices;
}

}  // namespace brivano::charts
