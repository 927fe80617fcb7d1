#pragma once

#include "charts/number_format.h"
#include "core/table.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

// The title above the charts and the footer lines under them.
namespace brivano::charts {

// The text formats a video captures at its start, so that a running video keeps them whatever
// the settings do meanwhile. A missing entry falls back as each reader says.
struct VideoTextFormat {
    std::optional<std::string> number_format;  // token; missing groups nothing
    std::optional<int> decimal_places;         // missing: automatic
    std::optional<std::string> unit;           // missing: no unit
    std::optional<std::string> title;          // missing or empty: the current title
    std::optional<bool> show_x_variable;       // missing: the current setting
};

// The number style a video captured.
NumberStyle number_style_for_video(const VideoTextFormat& format);

// The own title trimmed, else the value field's name trimmed, else "Wert".
std::string chart_title(std::string_view title_override, std::string_view value_field);

// "{title}: {period label}" when the period is shown and not empty, else the title alone.
std::string title_with_period(std::string_view title, std::string_view period, bool show_period, Grouping grouping);

// "Auswahlspalte: ..." naming the selection column and what it keeps: the chosen values
// (case-insensitively sorted, four at most and " +{n}" for the rest) or the single shown value.
std::string selection_text(std::string_view filter_field, std::span<const std::string> chosen_values,
                           std::string_view shown_value);

// The source's file name with extension and " / {dataset}" when that differs; "Datenquelle"
// without a source or path.
std::string chart_source_text(const core::DataSource* source);

// The first web address in a column whose name speaks of one ("url", "uri", "link", "website"),
// looking at the first 1000 rows of each such column in field order; empty when there is none.
std::string chart_url_text(const core::DataSource* source);

}  // namespace brivano::charts
