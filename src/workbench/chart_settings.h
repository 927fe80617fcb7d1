#pragma once

#include "charts/chart_item.h"
#include "charts/colors.h"
#include "charts/items.h"
#include "core/snapshot_data.h"
#include "workbench/settings.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivano::workbench {

// "Gesamtmaximum" keeps fixed rows and one maximum for all periods; "Frame-Maximum" shows each
// period's own largest values against its own maximum.
enum class ChartScale { overall_maximum, frame_maximum };
// Any text other than "Frame-Maximum" counts as "Gesamtmaximum".
ChartScale chart_scale(const Settings& settings);
// Bevelled bars ("3D"); any other text is flat.
bool chart_three_d(const Settings& settings);

// What a chart is drawn from, for the preview and the video alike: the item limit, the scale, the
// bar style, the manual order and, over the data, the fixed labels and the colours.
struct ChartSpec {
    std::size_t limit = 10;
    ChartScale scale = ChartScale::overall_maximum;
    bool three_d = false;
    std::vector<std::string> manual_order;
    // The labels kept in place in "Gesamtmaximum": the first `limit` under the manual order.
    std::vector<std::string> fixed_labels;
    charts::ColorMap colours;

    std::string_view scale_label() const;
    std::string_view render_mode() const;
    // One period's items: in "Gesamtmaximum" the fixed labels with this period's values (0 where
    // absent), else the period's largest positive values; at most `limit`.
    std::vector<charts::ChartItem> items(charts::LabelValues values) const;
};

// The settings' part: limit (`top_count`), scale, bar style and manual order.
ChartSpec chart_spec(const Settings& settings);
// With the data: the fixed labels over `periods` (all of them when empty) and the colour map
// (computed here unless given).
ChartSpec chart_spec(const Settings& settings, const core::SnapshotData& data,
                     std::span<const std::string> periods = {}, const charts::ColorMap* colours = nullptr);
// The fixed labels alone, over all periods (the order editor's marks).
std::vector<std::string> chart_fixed_labels(const Settings& settings, const core::SnapshotData& data);

}  // namespace brivano::workbench
