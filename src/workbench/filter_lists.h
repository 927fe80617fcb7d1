#pragma once

#include "workbench/filters.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What the exclusion windows and the filter value window list, and what their buttons do to the
// state, as values: a list view shows the lines' texts and maps its selected rows back to the
// lines, never to a text read back from the screen.
namespace brivano::workbench {

// --- category exclusion window ---

enum class ExclusionMode : std::uint8_t { Exclude, Include, Aggregates };
// "exclude", "include", "aggregates"; an unknown token is "exclude".
std::string_view exclusion_mode_token(ExclusionMode mode);
ExclusionMode exclusion_mode_from_token(std::string_view token);

inline constexpr std::string_view AGGREGATE_MARK = " [Summe]";

// One line: "[x]" or "[ ]", a blank, the value, and " [Summe]" for an aggregate.
struct ExclusionLine {
    std::string value;
    bool excluded = false;
    bool aggregate = false;
    std::string text() const;
};
// One line per listed category value, in the listing's order.
std::vector<ExclusionLine> exclusion_lines(std::span<const std::string> values, std::span<const std::string> excluded);

// The values of the selected lines (row numbers of the list; rows out of range are ignored).
std::vector<std::string> chosen_values(std::span<const ExclusionLine> lines, std::span<const std::size_t> rows);

// Whether "Erkannte Summen/Aggregate ausschließen" is checked: always while aggregates are hidden
// automatically, otherwise when there are detected aggregates and all of them are excluded.
bool detected_aggregates_check(bool exclude_aggregates, std::span<const std::string> detected,
                               std::span<const std::string> excluded);

// The result of an exclusion action on the state. `changed` says the action took effect, so the
// exclusions are saved, a settings save is scheduled, the window updated and the preview
// refreshed; `status` is a line for the status bar.
struct ExclusionOutcome {
    bool changed = false;
    bool menu_check = false;
    std::optional<std::string_view> status;
};

// "Anwenden" in the given mode: include or exclude the selected values, or exclude the detected
// aggregates.
ExclusionOutcome apply_exclusion_action(FilterState& state, ExclusionMode mode, std::span<const std::string> selected,
                                        std::span<const std::string> detected);
ExclusionOutcome exclude_selected_values(FilterState& state, std::span<const std::string> selected,
                                         std::span<const std::string> detected);
ExclusionOutcome include_selected_values(FilterState& state, std::span<const std::string> selected,
                                         std::span<const std::string> detected);
// "Alle zulassen".
ExclusionOutcome clear_excluded_values(FilterState& state);
// Adds the detected aggregates to the excluded values and hides aggregates automatically; without
// detected aggregates nothing changes and the status line says so.
ExclusionOutcome exclude_detected_aggregates(FilterState& state, std::span<const std::string> detected);
// The menu entry after its check toggled to `checked`.
ExclusionOutcome on_detected_aggregates_menu(FilterState& state, bool checked, std::span<const std::string> detected);

// --- period exclusion window ---

// One line: "[x]" or "[ ]", a blank and the period as stored.
struct PeriodLine {
    std::string period;
    bool excluded = false;
    std::string text() const;
};
std::vector<PeriodLine> period_lines(std::span<const std::string> periods, std::span<const std::string> excluded);
std::vector<std::string> chosen_periods(std::span<const PeriodLine> lines, std::span<const std::size_t> rows);

// --- frames hidden from the keyboard ---

std::string deleted_frame_status(std::string_view shown_period);
std::string restored_frame_status(std::string_view period);

// The periods hidden with Delete, most recent last; kept while the program runs, never stored.
class DeletedPeriods {
public:
    // Excludes the period and remembers it; false (nothing changed) when it is excluded already.
    bool delete_period(FilterState& state, const std::string& period);
    // Allows the most recently deleted period that is still excluded again and returns it; periods
    // allowed again in the meantime are dropped on the way. Nothing when none is left.
    std::optional<std::string> restore(FilterState& state);
    std::size_t size() const { return stack_.size(); }

private:
    std::vector<std::string> stack_;
};

// --- filter value window ---

// The working set of the filter value window over the field's values (sorted as offered). The
// list view shows `visible()` and tells the picker which of the visible rows are selected before
// every refill and on "Übernehmen"; values hidden by the search keep their state.
class FilterValuePicker {
public:
    FilterValuePicker(std::vector<std::string> values, std::span<const std::string> selected);

    const std::vector<std::string>& values() const { return values_; }
    // Indices into values() of the visible rows, in order.
    const std::vector<std::size_t>& visible() const { return visible_; }
    const std::string& visible_value(std::size_t row) const { return values_[visible_[row]]; }
    bool visible_selected(std::size_t row) const { return selected_[visible_[row]] != 0; }

    // Takes the selection state of the visible rows (one flag per visible row; missing flags read
    // as unselected), then shows the values whose case-folded text holds the trimmed, case-folded
    // search text.
    void search(std::string_view text, std::span<const std::uint8_t> visible_selection);
    void select_all();
    void unselect_all();
    void invert();
    // "Übernehmen": the working set after taking the visible selection, sorted case-insensitively,
    // for `set_filter_values`.
    std::vector<std::string> apply(std::span<const std::uint8_t> visible_selection);
    std::vector<std::string> working_set() const;

private:
    void take(std::span<const std::uint8_t> visible_selection);

    std::vector<std::string> values_;
    std::vector<std::string> folded_;
    std::vector<std::uint8_t> selected_;
    std::vector<std::size_t> visible_;
};

}  // namespace brivano::workbench
