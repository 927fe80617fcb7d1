#pragma once

#include <string>
#include <string_view>

namespace brivano::charts {

// One item shown for a period: a category label and its value.
struct ChartItem {
    std::string label;
    double value = 0.0;
    friend bool operator==(const ChartItem&, const ChartItem&) = default;
};

// The group that gathers the categories beyond the item limit, and its fixed colour.
inline constexpr std::string_view OTHERS_LABEL = "Sonstige";
inline constexpr std::string_view OTHERS_COLOUR = "#6b7280";

// Whether a text is a colour as the charts write them: "#" and six lower-case hexadecimal digits.
bool is_chart_colour(std::string_view text);

}  // namespace brivano::charts
