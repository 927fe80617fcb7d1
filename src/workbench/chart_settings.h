#pragma once

#include "charts/chart_item.h"
#include "charts/items.h"
#include "core/snapshot_data.h"
#include "workbench/settings.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivano::workbench {

// The fixed labels of the preview data under the current item limit (`top_count`) and manual order.
std::vector<std::string> fixed_top_labels(const Settings& settings, const core::SnapshotData& preview);

// The items of one period under the current `histogram_scale`. In "Gesamtmaximum" the given fixed
// labels serve (an empty list stays empty), without any those of the preview data; any other mode
// shows the period's largest values.
std::vector<charts::ChartItem> chart_items_for_values(
    const Settings& settings, const core::SnapshotData& preview, charts::LabelValues values, std::size_t limit,
    std::optional<std::span<const std::string>> fixed_labels = std::nullopt);

}  // namespace brivano::workbench
