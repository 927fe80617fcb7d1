#pragma once

#include "charts/chart_item.h"
#include "core/snapshot_data.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace brivano::charts {

// The chart palette; a label's colour is an entry chosen from its SHA-1 digest, so a category
// keeps its colour from run to run.
inline constexpr std::array<std::string_view, 32> CHART_COLORS = {
    "#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd", "#17becf", "#bcbd22", "#e377c2",
    "#8c564b", "#00429d", "#73a2c6", "#f4777f", "#93003a", "#4dac26", "#b8e186", "#e6ab02",
    "#a6761d", "#018571", "#80cdc1", "#7b3294", "#c2a5cf", "#fdb863", "#5e3c99", "#b15928",
    "#6a3d9a", "#33a02c", "#fb9a99", "#a6cee3", "#ff7f00", "#cab2d6", "#008837", "#7f3b08",
};

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Label → colour ("#" and six lower-case hexadecimal digits); looked up by string_view.
using ColorMap = std::unordered_map<std::string, std::string, core::TextHash, std::equal_to<>>;

// "Sonstige" is grey; any other label takes the palette entry its digest points to.
std::string color_for_label(std::string_view label);
// The map's colour for the label, or color_for_label when the map does not hold it.
std::string color_for_label(const ColorMap& colors, std::string_view label);

// Colours handed out greedily in list order, so that the labels early in the list (the big ones)
// get the colours farthest from those already taken. Repeated labels count once.
ColorMap color_map_for_labels(std::span<const std::string> labels);

// One map for a whole run: the labels ordered by peak, total and first occurrence, then coloured
// with color_map_for_labels, so that every label keeps its colour in every period.
ColorMap color_map_for_video(const core::SnapshotData& snapshots);

// Weighted squared channel difference; only ever compared, so no square root.
double color_distance(const Rgb& first, const Rgb& second);
double color_distance(std::string_view first, std::string_view second);

// Channels of "#rrggbb" (surrounding white space and any number of leading "#" allowed, either
// case); any other text gives (136, 136, 136).
Rgb color_to_rgb(std::string_view colour);

// Every channel multiplied by the factor, cut toward zero, kept within 0..255; a factor that is
// not a number darkens to black rather than reaching undefined conversions.
Rgb tint_rgb(const Rgb& colour, double factor);
std::string tint_hex(std::string_view colour, double factor);

// "#rrggbb" in lower case.
std::string rgb_to_hex(const Rgb& colour);

}  // namespace brivano::charts
