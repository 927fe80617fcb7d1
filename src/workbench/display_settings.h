#pragma once

#include "charts/conversion_formula.h"
#include "charts/number_format.h"
#include "charts/titles.h"
#include "core/table.h"
#include "workbench/settings.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The display settings as the charts read them: decimals, grouping, the conversion factor and
// unit, the title and the footer texts, each from the current settings.
namespace brivano::workbench {

using charts::chart_source_text;
using charts::chart_url_text;
using charts::clamp_index;
using charts::short_label;
using charts::VideoTextFormat;

// Fixed decimals 0..6, or nothing for automatic.
std::optional<int> decimal_places(const Settings& settings);

// The grouping of the chosen number format; a label other than the offered ones groups nothing.
charts::Grouping number_grouping(const Settings& settings);

// The parsed conversion formula; nothing when the field is empty or the formula does not parse,
// so that the factor and unit last stored apply.
std::optional<charts::ConversionFormula> current_conversion_formula(const Settings& settings);

// The formula's factor, else the stored factor (1 when unreadable).
double value_factor(const Settings& settings);

// The formula's unit, else the stored unit label trimmed.
std::string display_unit(const Settings& settings);

// Decimals, grouping and unit together, read once for many values.
charts::NumberStyle number_style(const Settings& settings);

std::string format_integer(const Settings& settings, std::int64_t value);
std::string format_value(const Settings& settings, double value);
std::string format_value_with_unit(const Settings& settings, double value, std::string_view unit);
// With a captured video format its decimals, grouping and unit; without one the current ones.
std::string format_value_for_video(const Settings& settings, double value, const VideoTextFormat* format);
std::string format_period_label(const Settings& settings, std::string_view label);

std::string chart_title_text(const Settings& settings);
// The title (the video's own when it captured a non-empty one), and behind it the period when it
// is to be shown. The period label always follows the current number format.
std::string chart_title_with_period(const Settings& settings, std::string_view period,
                                    const VideoTextFormat* format = nullptr);

std::string selection_column_text(const Settings& settings);

// What leaving the formula field did: the settings changed or not, and the message to show.
struct ConversionApplied {
    enum class Outcome { refresh_only, failed, applied };
    Outcome outcome = Outcome::refresh_only;
    // The error for the status line and the warning dialog, or "Umrechnung aktiv: ...".
    std::string message;
};

// Parses the formula setting. An empty formula only asks for a refresh; one that fails leaves the
// settings as they were; one that parses stores its factor (12 significant digits) and unit in
// `value_factor` and `unit_label`, which the caller then saves at once before refreshing.
ConversionApplied apply_conversion_formula(Settings& settings);

// The rows with the value field multiplied by the current factor. The same rows when the factor
// is 1 (within 1e-9) or the field does not exist; otherwise a new table in which every value the
// data core reads as a number holds that number times the factor, and every other cell is as it was.
std::shared_ptr<const core::Table> converted_rows(const Settings& settings, std::shared_ptr<const core::Table> rows,
                                                  std::string_view value_field);

}  // namespace brivano::workbench
