/*
 * Turns lists of values and periods into selectable lines and applies the user's choices to a
 * FilterState. The line functions pair each text with its excluded flag, and the chosen functions
 * map row numbers back to texts. The exclusion actions edit the state in place and return an
 * outcome that tells the caller what to refresh. DeletedPeriods keeps an undo stack beside the
 * state, while FilterValuePicker works on its own copy of the values and touches no FilterState,
 * handing its result back from apply.
 */
#include "workbench/filter_lists.h"

#include "core/unicode.h"
#include "workbench/aggregates.h"
#include "workbench/text_rules.h"

#include <algorithm>
#include <unordered_set>

namespace brivano::workbench {

namespace {

using TextSet = std::unordered_set<std::string_view>;

// The set holds views into the given strings, so it must not outlive them or survive a change to
// them; every use here is a local that ends with its function.
TextSet set_of(std::span<const std::string> texts) { return TextSet(texts.begin(), texts.end()); }

std::string_view mark(bool excluded) { return excluded ? "[x] " : "[ ] "; }

}  // namespace

std::string_view exclusion_mode_token(ExclusionMode mode) {
    switch (mode) {
        case ExclusionMode::Include: return "include";
        case ExclusionMode::Aggregates: return "aggregates";
        case ExclusionMode::Exclude: break;
    }
    return "exclude";
}

ExclusionMode exclusion_mode_from_token(std::string_view token) {
    if (token == "include") return ExclusionMode::Include;
    if (token == "aggregates") return ExclusionMode::Aggregates;
    return ExclusionMode::Exclude;
}

std::string ExclusionLine::text() const {
    std::string line(mark(excluded));
    line += value;
    if (aggregate) line += AGGREGATE_MARK;
    return line;
}

std::vector<ExclusionLine> exclusion_lines(std::span<const std::string> values, std::span<const std::string> excluded) {
    const TextSet out = set_of(excluded);
    std::vector<ExclusionLine> lines;
    lines.reserve(values.size());
    for (const std::string& value : values) lines.push_back({value, out.contains(value), is_aggregate_label(value)});
    return lines;
}

std::vector<std::string> chosen_values(std::span<const ExclusionLine> lines, std::span<const std::size_t> rows) {
    std::vector<std::string> values;
    for (std::size_t row : rows)
        if (row < lines.size()) values.push_back(lines[row].value);
    return values;
}

bool detected_aggregates_check(bool exclude_aggregates, std::span<const std::string> detected,
                               std::span<const std::string> excluded) {
    if (exclude_aggregates) return true;
    // all_of is true for an empty range, so without this test a field with no aggregates would
    // show the entry as checked.
    if (detected.empty()) return false;
    const TextSet out = set_of(excluded);
    return std::all_of(detected.begin(), detected.end(), [&](const std::string& label) { return out.contains(label); });
}

ExclusionOutcome exclude_selected_values(FilterState& state, std::span<const std::string> selected,
                                         std::span<const std::string> detected) {
    state.excluded_values = with_texts(state.excluded_values, selected);
    return {true, detected_aggregates_check(state.exclude_aggregates, detected, state.excluded_values), std::nullopt};
}

ExclusionOutcome include_selected_values(FilterState& state, std::span<const std::string> selected,
                                         std::span<const std::string> detected) {
    state.excluded_values = without_texts(state.excluded_values, selected);
    return {true, detected_aggregates_check(state.exclude_aggregates, detected, state.excluded_values), std::nullopt};
}

ExclusionOutcome clear_excluded_values(FilterState& state) {
    state.excluded_values.clear();
    return {true, false, std::nullopt};
}

ExclusionOutcome exclude_detected_aggregates(FilterState& state, std::span<const std::string> detected) {
    // Returns before touching the state, and the false menu_check lets the caller reset an entry
    // the user has just ticked.
    if (detected.empty()) return {false, false, NO_DETECTED_AGGREGATES_MESSAGE};
    state.excluded_values = with_texts(state.excluded_values, detected);
    state.exclude_aggregates = true;
    return {true, true, std::nullopt};
}

ExclusionOutcome apply_exclusion_action(FilterState& state, ExclusionMode mode, std::span<const std::string> selected,
                                        std::span<const std::string> detected) {
    switch (mode) {
        case ExclusionMode::Include: return include_selected_values(state, selected, detected);
        case ExclusionMode::Aggregates: return exclude_detected_aggregates(state, detected);
        case ExclusionMode::Exclude: break;
    }
    return exclude_selected_values(state, selected, detected);
}

ExclusionOutcome on_detected_aggregates_menu(FilterState& state, bool checked, std::span<const std::string> detected) {
    if (checked) return exclude_detected_aggregates(state, detected);
    state.exclude_aggregates = false;
    // Takes out each detected label, including ones the user had excluded singly, since the list
    // does not record why a value is in it.
    state.excluded_values = without_texts(state.excluded_values, detected);
    return {true, false, std::nullopt};
}

std::string PeriodLine::text() const {
    std::string line(mark(excluded));
    line += period;
    return line;
}

std::vector<PeriodLine> period_lines(std::span<const std::string> periods, std::span<const std::string> excluded) {
    const TextSet out = set_of(excluded);
    std::vector<PeriodLine> lines;
    lines.reserve(periods.size());
    for (const std::string& period : periods) lines.push_back({period, out.contains(period)});
    return lines;
}

std::vector<std::string> chosen_periods(std::span<const PeriodLine> lines, std::span<const std::size_t> rows) {
    std::vector<std::string> periods;
    for (std::size_t row : rows)
        if (row < lines.size()) periods.push_back(lines[row].period);
    return periods;
}

std::string deleted_frame_status(std::string_view shown_period) {
    return "Zeitpunkt ausgeblendet: " + std::string(shown_period) + ". Ctrl-Z holt ihn zurück.";
}

std::string restored_frame_status(std::string_view period) {
    return "Zeitpunkt wiederhergestellt: " + std::string(period) + ".";
}

bool DeletedPeriods::delete_period(FilterState& state, const std::string& period) {
    auto& excluded = state.excluded_periods;
    // A period that is already excluded is not stacked, so a repeated delete needs no second undo.
    if (std::find(excluded.begin(), excluded.end(), period) != excluded.end()) return false;
    excluded.push_back(period);
    stack_.push_back(period);
    return true;
}

std::optional<std::string> DeletedPeriods::restore(FilterState& state) {
    auto& excluded = state.excluded_periods;
    while (!stack_.empty()) {
        std::string period = std::move(stack_.back());
        stack_.pop_back();
        // With A then B deleted and B allowed again elsewhere, B is popped and skipped here, and A
        // is the one restored.
        if (std::find(excluded.begin(), excluded.end(), period) == excluded.end()) continue;
        std::erase(excluded, period);
        return period;
    }
    return std::nullopt;
}

// selected_ is sized from values_, which works because values_ is declared first and so already
// holds the moved list. folded_ runs parallel to both, which lets one index address a value, its
// folded text and its flag.
FilterValuePicker::FilterValuePicker(std::vector<std::string> values, std::span<const std::string> selected)
    : values_(std::move(values)), selected_(values_.size(), 0) {
    folded_.reserve(values_.size());
    for (const std::string& value : values_) folded_.push_back(case_fold(value));
    // Values that are none of the field's drop out here, as the working set only knows the field's.
    const TextSet chosen = set_of(selected);
    for (std::size_t i = 0; i < values_.size(); ++i) selected_[i] = chosen.contains(values_[i]) ? 1 : 0;
    // visible_ is still empty here, so the empty selection is not taken over and the flags set
    // above survive.
    search("", {});
}

// Writes each visible row's flag to its value through visible_, so row 0 may set value 5; hidden
// values are not touched.
void FilterValuePicker::take(std::span<const std::uint8_t> visible_selection) {
    for (std::size_t row = 0; row < visible_.size(); ++row)
        selected_[visible_[row]] = row < visible_selection.size() && visible_selection[row] ? 1 : 0;
}

void FilterValuePicker::search(std::string_view text, std::span<const std::uint8_t> visible_selection) {
    // Must run before visible_ is rebuilt, because the flags are matched to values through the old
    // rows.
    if (!visible_.empty()) take(visible_selection);
    const std::string needle = case_fold(trim(text));
    visible_.clear();
    for (std::size_t i = 0; i < values_.size(); ++i)
        if (needle.empty() || folded_[i].find(needle) != std::string::npos) visible_.push_back(i);
}

// Changes only the visible values. The next search or apply overwrites these flags with the rows
// it is given, so the list view has to be updated from visible_selected first.
void FilterValuePicker::select_all() {
    for (std::size_t i : visible_) selected_[i] = 1;
}

void FilterValuePicker::unselect_all() {
    for (std::size_t i : visible_) selected_[i] = 0;
}

void FilterValuePicker::invert() {
    // Toggling with XOR relies on flags being exactly 0 or 1, as each assignment here ensures.
    for (std::size_t i : visible_) selected_[i] ^= 1;
}

std::vector<std::string> FilterValuePicker::apply(std::span<const std::uint8_t> visible_selection) {
    take(visible_selection);
    return working_set();
}

// Collects hidden values as well as visible ones, so a search does not narrow the result.
std::vector<std::string> FilterValuePicker::working_set() const {
    std::vector<std::string> chosen;
    for (std::size_t i = 0; i < values_.size(); ++i)
        if (selected_[i]) chosen.push_back(values_[i]);
    sort_case_insensitive(chosen);
    return chosen;
}

}  // namespace brivano::workbench
