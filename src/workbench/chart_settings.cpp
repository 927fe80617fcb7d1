/*
 * Turns the stored settings into a ChartSpec, and the spec into the items of one period. The
 * settings-only form fills limit, scale, bar style and manual order; the form with data starts
 * from it and adds fixed labels and colours. A spec from the settings-only form therefore passes
 * an empty label list on from items.
 */
#include "workbench/chart_settings.h"

#include "workbench/settings_records.h"

namespace brivano::workbench {

ChartScale chart_scale(const Settings& settings) {
    return settings.histogram_scale == charts::SCALE_FRAME_MAXIMUM ? ChartScale::frame_maximum
                                                                   : ChartScale::overall_maximum;
}

bool chart_three_d(const Settings& settings) { return settings.render_mode == RENDER_MODE_OPTIONS[1]; }

std::string_view ChartSpec::scale_label() const {
    return scale == ChartScale::frame_maximum ? charts::SCALE_FRAME_MAXIMUM : charts::SCALE_OVERALL_MAXIMUM;
}

// The index must agree with chart_three_d, which reads option 1 as bevelled, so that this option
// survives the way into the spec and back.
std::string_view ChartSpec::render_mode() const { return RENDER_MODE_OPTIONS[three_d ? 1 : 0]; }

std::vector<charts::ChartItem> ChartSpec::items(charts::LabelValues values) const {
    return charts::chart_items_for_values(values, limit, fixed_labels, scale_label());
}

ChartSpec chart_spec(const Settings& settings) {
    ChartSpec spec;
    spec.limit = static_cast<std::size_t>(top_count(settings));
    spec.scale = chart_scale(settings);
    spec.three_d = chart_three_d(settings);
    spec.manual_order = settings.manual_order_labels;
    return spec;
}

std::vector<std::string> chart_fixed_labels(const Settings& settings, const core::SnapshotData& data) {
    const ChartSpec spec = chart_spec(settings);
    return charts::fixed_top_labels(data, spec.limit, spec.manual_order);
}

ChartSpec chart_spec(const Settings& settings, const core::SnapshotData& data, std::span<const std::string> periods,
                     const charts::ColorMap* colours) {
    ChartSpec spec = chart_spec(settings);
    spec.fixed_labels = periods.empty() ? chart_fixed_labels(settings, data)
                                        : charts::fixed_top_labels(data, periods, spec.limit, spec.manual_order);
    // The caller's map is copied into the spec. Without one, the colours come from the whole data,
    // even when `periods` names only a part of it.
    spec.colours = colours ? *colours : charts::color_map_for_video(data);
    return spec;
}

}  // namespace brivano::workbench
