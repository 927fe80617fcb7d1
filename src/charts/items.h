#pragma once

#include "charts/chart_item.h"
#include "core/snapshot_data.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivano::charts {

// The histogram scale mode whose bars keep fixed labels over all periods; any other mode
// ("Frame-Maximum") shows each period's own largest values.
inline constexpr std::string_view SCALE_OVERALL_MAXIMUM = "Gesamtmaximum";
inline constexpr std::string_view SCALE_FRAME_MAXIMUM = "Frame-Maximum";

// The values of one period, label → value, in stored order (as SnapshotData::snapshot_items
// gives them). Labels are distinct; where one repeats, its first value counts.
using LabelValues = std::span<const std::pair<std::string, double>>;

// The largest positive values, by value descending, then case-folded label; labels that fold
// alike keep their input order. At most `limit` items, fewer when fewer values are positive.
std::vector<ChartItem> top_items(LabelValues values, std::size_t limit);

// The labels a chart keeps in place over all periods. With a manual order: its labels that occur
// in the data, in that order, then the other labels case-insensitively; otherwise the `limit`
// labels with the highest peak, ordered by their value in the last period, then by peak. Cut to
// `limit`. The periods are walked in the given order (the data's own when none are given); a
// period the data does not hold has no values.
std::vector<std::string> fixed_top_labels(const core::SnapshotData& snapshots, std::size_t limit,
                                          std::span<const std::string> manual_order = {});
std::vector<std::string> fixed_top_labels(const core::SnapshotData& snapshots, std::span<const std::string> periods,
                                          std::size_t limit, std::span<const std::string> manual_order = {});

// The items a chart shows for one period. In the "Gesamtmaximum" mode the fixed labels in their
// order with this period's values (0 where absent, also 0 and below), cut to `limit`; in any
// other mode top_items of the values.
std::vector<ChartItem> chart_items_for_values(LabelValues values, std::size_t limit,
                                              std::span<const std::string> fixed_labels, std::string_view scale);

// At most `limit` items: beyond it, the first limit − 1 items and "Sonstige" with the sum of the
// rest. A category that is itself called "Sonstige" among the first `limit` items takes the rest
// instead, so that the chart never shows two grey "Sonstige" entries. A limit of 0 counts as 1.
std::vector<ChartItem> group_minor_items(std::vector<ChartItem> items, std::size_t limit);

// The slices of a pie for one period, whose shares are shares of the whole period: the chart's
// items with a positive value, in their order, and "Sonstige" (last) with the sum of every other
// positive value of the period. With a rest, at most limit − 1 items stay beside it (the ones cut
// count into the rest), so that there are at most `limit` slices; a category that is itself
// called "Sonstige" among them takes the rest instead. Values that are not finite count nowhere.
// A limit of 0 counts as 1.
std::vector<ChartItem> pie_items(LabelValues values, std::span<const ChartItem> chart_items, std::size_t limit);

}  // namespace brivano::charts
