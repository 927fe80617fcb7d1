/*
 * Reads the settings into the numbers, styles and titles that the charts print, and scales table
 * rows by the conversion factor. Factor and unit both go through current_conversion_formula, so a
 * formula that parses overrides both stored values, and one that does not leaves both in force.
 * The settings are read afresh at each call, and only apply_conversion_formula changes them.
 */
#include "workbench/display_settings.h"

#include "core/normalize.h"
#include "core/unicode.h"

#include <cmath>

namespace brivano::workbench {

std::optional<int> decimal_places(const Settings& settings) {
    return charts::decimals_from_text(settings.decimal_places);
}

charts::Grouping number_grouping(const Settings& settings) {
    return charts::grouping_for_token(token_for_label(NUMBER_FORMAT_OPTIONS, settings.number_format));
}

std::optional<charts::ConversionFormula> current_conversion_formula(const Settings& settings) {
    std::string formula = core::unicode::trim(settings.conversion_formula);
    if (formula.empty()) return std::nullopt;
    // Passes on the parser's optional as it is. The error text is dropped here;
    // apply_conversion_formula is the one that reports it.
    return charts::parse_conversion_formula(formula).value;
}

double value_factor(const Settings& settings) {
    if (auto formula = current_conversion_formula(settings)) return formula->factor;
    return charts::safe_float(settings.value_factor, 1.0);
}

std::string display_unit(const Settings& settings) {
    if (auto formula = current_conversion_formula(settings)) return formula->unit;
    return core::unicode::trim(settings.unit_label);
}

charts::NumberStyle number_style(const Settings& settings) {
    return {number_grouping(settings), decimal_places(settings), display_unit(settings)};
}

std::string format_integer(const Settings& settings, std::int64_t value) {
    return charts::format_integer_for_mode(value, number_grouping(settings));
}

std::string format_value(const Settings& settings, double value) {
    return charts::format_value(value, number_style(settings));
}

// The given unit replaces the formula's or the stored one, even when it is empty; grouping and
// decimals still follow the settings.
std::string format_value_with_unit(const Settings& settings, double value, std::string_view unit) {
    return charts::format_value(value, {number_grouping(settings), decimal_places(settings), std::string(unit)});
}

std::string format_value_for_video(const Settings& settings, double value, const VideoTextFormat* format) {
    if (!format) return format_value(settings, value);
    return charts::format_value(value, charts::number_style_for_video(*format));
}

std::string format_period_label(const Settings& settings, std::string_view label) {
    return charts::format_period_label(label, number_grouping(settings));
}

std::string chart_title_text(const Settings& settings) {
    return charts::chart_title(settings.chart_title_override, settings.value_field);
}

std::string chart_title_with_period(const Settings& settings, std::string_view period, const VideoTextFormat* format) {
    // A captured title counts only when it is not empty, whereas a captured show_x_variable counts
    // even when it is false.
    std::string title =
        format && format->title && !format->title->empty() ? *format->title : chart_title_text(settings);
    bool show = format && format->show_x_variable ? *format->show_x_variable : settings.show_x_variable;
    return charts::title_with_period(title, period, show, number_grouping(settings));
}

std::string selection_column_text(const Settings& settings) {
    return charts::selection_text(settings.filter_field, settings.filter_values, settings.filter_value);
}

ConversionApplied apply_conversion_formula(Settings& settings) {
    std::string formula = core::unicode::trim(settings.conversion_formula);
    if (formula.empty()) return {};
    auto parsed = charts::parse_conversion_formula(formula);
    // A failed parse returns before the first write, so neither the factor nor the unit is changed
    // without the other.
    if (!parsed) return {ConversionApplied::Outcome::failed, parsed.error};
    settings.value_factor = charts::factor_text(parsed.value->factor);
    settings.unit_label = parsed.value->unit;
    return {ConversionApplied::Outcome::applied, charts::conversion_active_message(*parsed.value)};
}

std::shared_ptr<const core::Table> converted_rows(const Settings& settings, std::shared_ptr<const core::Table> rows,
                                                  std::string_view value_field) {
    // Read once before the loop, because value_factor parses the formula again at each call.
    const double factor = value_factor(settings);
    // The input pointer itself is returned here, so the caller may hold the shared source table
    // and not a copy. Null rows come back as null.
    if (!rows || std::fabs(factor - 1.0) < 1e-9) return rows;
    auto column = rows->field_index(value_field);
    if (!column) return rows;

    // The source is const and may be shared, so the scaled values go into a new table with the
    // same fields and row order.
    auto converted = std::make_shared<core::Table>(rows->fields());
    converted->reserve_rows(rows->row_count());
    for (std::size_t r = 0; r < rows->row_count(); ++r) {
        std::span<const core::Cell> from = rows->cells_of(r);
        std::span<core::Cell> to = converted->append_row();
        for (std::size_t c = 0; c < from.size(); ++c) {
            const core::Cell& cell = from[c];
            if (c == *column) {
                // Converted numbers become reals: with a factor of 0.001, an integer 2500 turns
                // into 2.5. A cell that does not read as a number falls through to the plain copy
                // below, so gaps and remarks in the value column survive.
                if (auto number = core::to_number(cell)) {
                    to[c] = core::Cell::from_real(*number * factor);
                    continue;
                }
            }
            // Text points into the source table's storage: the copy keeps its own.
            if (cell.type == core::CellType::Text)
                to[c] = core::Cell::from_text(converted->store(cell.text()));
            else if (cell.type == core::CellType::Blob)
                to[c] = core::Cell::from_blob(converted->store(cell.text()));
            else
                to[c] = cell;
        }
    }
    return converted;
}

}  // namespace brivano::workbench
