#include "workbench/chart_settings.h"

#include "workbench/settings_records.h"

namespace brivano::workbench {

std::vector<std::string> fixed_top_labels(const Settings& settings, const core::SnapshotData& preview) {
    return charts::fixed_top_labels(preview, static_cast<std::size_t>(top_count(settings)),
                                    settings.manual_order_labels);
}

std::vector<charts::ChartItem> chart_items_for_values(const Settings& settings, const core::SnapshotData& preview,
                                                      charts::LabelValues values, std::size_t limit,
                                                      std::optional<std::span<const std::string>> fixed_labels) {
    const std::string_view scale = settings.histogram_scale;
    if (scale != charts::SCALE_OVERALL_MAXIMUM || fixed_labels)
        return charts::chart_items_for_values(values, limit, fixed_labels.value_or(std::span<const std::string>{}),
                                              scale);
    // The preview's own fixed labels, taken with the limit asked for.
    const std::vector<std::string> labels = charts::fixed_top_labels(preview, limit, settings.manual_order_labels);
    return charts::chart_items_for_values(values, limit, labels, scale);
}

}  // namespace brivano::workbench
