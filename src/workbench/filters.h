#pragma once

#include "workbench/settings.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The rules of the filter on one column, the exclusions and the aggregation choice, as plain
// values: what the filter controller and its windows show and store, without a widget.
namespace brivano::workbench {

inline constexpr std::string_view NO_FILTER_LABEL = "(keine)";
inline constexpr std::string_view ALL_VALUES_LABEL = "(alle)";
inline constexpr std::size_t MAX_FILTER_VALUES = 500;

// Texts of the filter and exclusion windows and the status line.
inline constexpr std::string_view NO_FILTER_FIELD_MESSAGE = "Bitte zuerst eine Auswahlspalte wählen.";
inline constexpr std::string_view NO_FILTER_VALUES_MESSAGE = "Diese Auswahlspalte enthält keine Werte.";
inline constexpr std::string_view NO_CATEGORY_MESSAGE = "Bitte zuerst eine Datei laden und eine Kategorie auswählen.";
inline constexpr std::string_view NO_TIME_FIELD_MESSAGE = "Bitte zuerst eine Datei laden und ein Zeitfeld auswählen.";
inline constexpr std::string_view NO_DETECTED_AGGREGATES_MESSAGE =
    "Keine erkannten Summen/Aggregate in der aktuellen Auswahl.";
inline constexpr std::string_view NO_FILTER_SUMMARY = "keine Filter";

// Everything the row rules read, copied out of the settings so that a worker can take it along.
struct FilterState {
    std::string time_field;
    std::string category_field;
    std::string filter_field{NO_FILTER_LABEL};
    std::string filter_value{ALL_VALUES_LABEL};  // the shown value
    std::vector<std::string> filter_values;      // chosen values; empty means all
    std::vector<std::string> excluded_values;
    std::vector<std::string> excluded_periods;
    bool exclude_aggregates = true;

    friend bool operator==(const FilterState&, const FilterState&) = default;
};
FilterState filter_state(const Settings& settings);

// Whether a filter field names no column: empty or "(keine)".
bool no_filter_field(std::string_view field);

// "({count} Werte)", and whether a text has that form with any count.
std::string multi_values_text(std::size_t count);
bool is_multi_values_text(std::string_view text);

// "(alle)" for no chosen values, the value itself for one, "({count} Werte)" for several.
std::string filter_value_display(std::span<const std::string> chosen);

// The values the filter keeps rows for; empty when it keeps every row. A shown single value
// without chosen values (a selection stored by an older version) counts as chosen.
std::vector<std::string> selected_filter_values(const FilterState& state);
bool filter_applies(const FilterState& state);

// The set `set_filter_values` stores: the given values normalised, without empty ones and
// repeats, only those among the field's values (when it has any), sorted case-insensitively; and
// empty when that is every value of the field.
std::vector<std::string> chosen_filter_values(std::span<const std::string> given, std::span<const std::string> options);

// The filter field drop-down: "(keine)" and the fields in their order; a current field that is
// not among them (gone after a reload) becomes "(keine)".
struct FilterFieldChoice {
    std::vector<std::string> entries;
    std::string field;
};
FilterFieldChoice update_filter_fields(std::span<const std::string> fields, std::string_view current);

// An entry of the filter value drop-down. Typed, so that a real value reading "(3 Werte)" is
// never taken for the entry that stands for three chosen values.
enum class FilterEntryKind : std::uint8_t { All, Count, Value };
struct FilterEntry {
    FilterEntryKind kind = FilterEntryKind::All;
    std::string text;
    friend bool operator==(const FilterEntry&, const FilterEntry&) = default;
};

// The filter value drop-down after a change of field, source or values: "(alle)", the first 500
// options and, as second entry, the entry for the chosen values when it is not among them. The
// chosen values lose those that are no options (all of them when there are no options); a shown
// single value without chosen values is taken as chosen first. The shown entry is always the one
// standing for the chosen values.
struct FilterValueList {
    std::vector<FilterEntry> entries;
    std::size_t shown = 0;            // index into entries
    std::vector<std::string> chosen;  // the new chosen values
    const std::string& shown_text() const { return entries[shown].text; }
};
FilterValueList update_filter_values(std::string_view shown_value, std::span<const std::string> chosen,
                                     std::span<const std::string> options);

// What picking an entry of the drop-down does: "(alle)" chooses no values, the count entry opens
// the value window, a value chooses that one value.
enum class FilterPickAction : std::uint8_t { ChooseAll, OpenValueWindow, ChooseOne };
FilterPickAction on_filter_value_selected(const FilterEntry& entry);

// Why the filter value window cannot open, or nothing when it can.
std::optional<std::string_view> filter_value_window_refusal(bool has_source, std::string_view filter_field,
                                                            std::size_t option_count);

// The summary line under the charts: "{field}={value}" or "{field}={n} Werte", "{n}
// Summen/Aggregate ausgeblendet", "{n} Einzelwerte ausgeschlossen", "{n} Zeitpunkte
// ausgeschlossen", joined by "; "; "keine Filter" without any. `detected_aggregates` is the number
// of aggregates among the categories the filter leaves.
std::string filter_summary(const FilterState& state, std::size_t detected_aggregates);

// The aggregation choice: the token of a shown label ("none" for an unknown one), the label a
// restored token shows ("Einzelwerte" for an unknown one) and the label in the preview's
// aggregation line (the token itself when unknown).
std::string_view aggregation_token(std::string_view label);
std::string_view aggregation_label(std::string_view token);
std::string aggregation_text(std::string_view token);

// The filter and exclusion settings of "Filter und Ausschlüsse zurücksetzen", and the defaults a
// source without a remembered selection starts from (also the display settings listed for it).
void reset_filters(Settings& settings);
void reset_dataset_settings_to_defaults(Settings& settings);

// Sets of texts kept as lists: without repeats, first occurrence kept.
std::vector<std::string> distinct_texts(std::span<const std::string> texts);
// The list with the added texts appended (those not in it yet), and the list without the removed.
std::vector<std::string> with_texts(std::span<const std::string> texts, std::span<const std::string> added);
std::vector<std::string> without_texts(std::span<const std::string> texts, std::span<const std::string> removed);

}  // namespace brivano::workbench
