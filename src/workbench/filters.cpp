/*
 * Decides which values the one-column filter keeps, what its drop-downs and summary line show, and
 * how the related settings are reset. filter_state copies the settings into a FilterState, and
 * selected_filter_values reduces that to the effective choice, on which filter_applies and
 * filter_summary both rest. chosen_filter_values prepares a new choice, while update_filter_values
 * fits an existing one to changed options. No function keeps state between calls. The list helpers
 * work with sets of views, so the viewed strings have to stay in place while such a set is in use.
 */
#include "workbench/filters.h"

#include "core/normalize.h"
#include "core/unicode.h"
#include "workbench/text_rules.h"

#include <algorithm>
#include <unordered_set>

namespace brivano::workbench {

namespace {

using TextSet = std::unordered_set<std::string_view>;

// The set holds views, not copies: the strings behind texts must outlive it and must not move or
// change meanwhile.
TextSet set_of(std::span<const std::string> texts) { return TextSet(texts.begin(), texts.end()); }

std::string count_text(std::size_t count) { return std::to_string(count); }

}  // namespace

FilterState filter_state(const Settings& settings) {
    FilterState state;
    state.time_field = settings.time_field;
    state.category_field = settings.category_field;
    state.filter_field = settings.filter_field;
    state.filter_value = settings.filter_value;
    state.filter_values = settings.filter_values;
    state.excluded_values = settings.excluded_values;
    state.excluded_periods = settings.excluded_periods;
    state.exclude_aggregates = settings.exclude_aggregates;
    return state;
}

bool no_filter_field(std::string_view field) { return field.empty() || field == NO_FILTER_LABEL; }

std::string multi_values_text(std::size_t count) {
    std::string text(1, '(');
    text += count_text(count);
    text += " Werte)";
    return text;
}

bool is_multi_values_text(std::string_view text) {
    constexpr std::string_view tail = " Werte)";
    // The tail has 7 characters, so the shortest match is "(3 Werte)" with 9. The length check
    // also guarantees at least one character for the digit test below, which would accept an empty
    // count.
    if (text.size() < 2 + tail.size() || text.front() != '(' || !text.ends_with(tail)) return false;
    std::string_view count = text.substr(1, text.size() - 1 - tail.size());
    return std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string filter_value_display(std::span<const std::string> chosen) {
    if (chosen.empty()) return std::string(ALL_VALUES_LABEL);
    if (chosen.size() == 1) return chosen.front();
    return multi_values_text(chosen.size());
}

std::vector<std::string> selected_filter_values(const FilterState& state) {
    if (no_filter_field(state.filter_field)) return {};
    // Chosen values win over the shown text, which is consulted just when the list is empty.
    if (!state.filter_values.empty()) return distinct_texts(state.filter_values);
    const std::string& shown = state.filter_value;
    // A count text such as "(3 Werte)" says how many values were chosen but not which, so no
    // choice can be rebuilt from it.
    if (shown.empty() || shown == ALL_VALUES_LABEL || is_multi_values_text(shown)) return {};
    return {shown};
}

bool filter_applies(const FilterState& state) { return !selected_filter_values(state).empty(); }

std::vector<std::string> chosen_filter_values(std::span<const std::string> given,
                                              std::span<const std::string> options) {
    const TextSet known = set_of(options);
    std::vector<std::string> kept;
    for (const std::string& value : given) {
        std::string normal = core::normalize_label(value);
        // Just the given values are normalised, so options must already be in that form to match.
        // Without options the membership test is skipped.
        if (normal.empty() || (!options.empty() && !known.contains(normal))) continue;
        kept.push_back(std::move(normal));
    }
    kept = distinct_texts(kept);
    // kept has no repeats and lies within known, so equal sizes mean equal sets. Comparing with
    // known rather than options matters when options repeat: with A, B, A, choosing A and B still
    // counts as all.
    if (!options.empty() && kept.size() == known.size()) return {};  // every value: no filtering
    sort_case_insensitive(kept);
    return kept;
}

FilterFieldChoice update_filter_fields(std::span<const std::string> fields, std::string_view current) {
    FilterFieldChoice choice;
    choice.entries.reserve(fields.size() + 1);
    choice.entries.emplace_back(NO_FILTER_LABEL);
    choice.entries.insert(choice.entries.end(), fields.begin(), fields.end());
    const bool known = std::find(fields.begin(), fields.end(), current) != fields.end();
    choice.field = known ? std::string(current) : std::string(NO_FILTER_LABEL);
    return choice;
}

FilterValueList update_filter_values(std::string_view shown_value, std::span<const std::string> chosen,
                                     std::span<const std::string> options) {
    FilterValueList list;
    std::vector<std::string> kept(chosen.begin(), chosen.end());
    // Runs before the pruning below, so that an adopted shown value has to pass the same options
    // check as the chosen ones.
    if (kept.empty() && !shown_value.empty() && shown_value != ALL_VALUES_LABEL && !is_multi_values_text(shown_value))
        kept.emplace_back(shown_value);
    if (options.empty()) {
        kept.clear();
    } else {
        const TextSet known = set_of(options);
        std::erase_if(kept, [&](const std::string& value) { return !known.contains(value); });
    }
    list.chosen = distinct_texts(kept);

    // The cap limits just the entries. The pruning above used all options, so a chosen value past
    // the first 500 stays chosen.
    const std::size_t offered = std::min(options.size(), MAX_FILTER_VALUES);
    list.entries.reserve(offered + 2);
    list.entries.push_back({FilterEntryKind::All, std::string(ALL_VALUES_LABEL)});
    for (std::size_t i = 0; i < offered; ++i) list.entries.push_back({FilterEntryKind::Value, options[i]});

    FilterEntry display{FilterEntryKind::All, filter_value_display(list.chosen)};
    if (list.chosen.size() == 1) display.kind = FilterEntryKind::Value;
    if (list.chosen.size() > 1) display.kind = FilterEntryKind::Count;
    // Kind and text both have to match. No Count entry is built above, so several chosen values
    // always take the insert path. A single value takes it when it lies past the cap: option 550
    // of 600 becomes entry 1.
    auto found = std::find(list.entries.begin(), list.entries.end(), display);
    if (found == list.entries.end()) {
        list.entries.insert(list.entries.begin() + 1, std::move(display));
        list.shown = 1;
    } else {
        list.shown = static_cast<std::size_t>(found - list.entries.begin());
    }
    return list;
}

FilterPickAction on_filter_value_selected(const FilterEntry& entry) {
    switch (entry.kind) {
        case FilterEntryKind::All: return FilterPickAction::ChooseAll;
        case FilterEntryKind::Count: return FilterPickAction::OpenValueWindow;
        case FilterEntryKind::Value: break;
    }
    return FilterPickAction::ChooseOne;
}

std::optional<std::string_view> filter_value_window_refusal(bool has_source, std::string_view filter_field,
                                                            std::size_t option_count) {
    // The field is checked before the count, so a missing column is reported as such even when
    // there are no options either.
    if (!has_source || no_filter_field(filter_field)) return NO_FILTER_FIELD_MESSAGE;
    if (option_count == 0) return NO_FILTER_VALUES_MESSAGE;
    return std::nullopt;
}

// Collects the parts in a fixed order and joins them at the end. With field Land, values A and B
// chosen, 3 detected aggregates hidden and no exclusions, the line is "Land=2 Werte; 3
// Summen/Aggregate ausgeblendet".
std::string filter_summary(const FilterState& state, std::size_t detected_aggregates) {
    std::vector<std::string> parts;
    const std::vector<std::string> selected = selected_filter_values(state);
    if (!selected.empty()) {
        parts.push_back(state.filter_field + "=" +
                        (selected.size() == 1 ? selected.front() : count_text(selected.size()) + " Werte"));
    }
    if (state.exclude_aggregates && detected_aggregates > 0)
        parts.push_back(count_text(detected_aggregates) + " Summen/Aggregate ausgeblendet");
    // Counted after removing repeats, so a value stored twice counts once; a count of zero adds no
    // part.
    if (std::size_t n = distinct_texts(state.excluded_values).size())
        parts.push_back(count_text(n) + " Einzelwerte ausgeschlossen");
    if (std::size_t n = distinct_texts(state.excluded_periods).size())
        parts.push_back(count_text(n) + " Zeitpunkte ausgeschlossen");
    if (parts.empty()) return std::string(NO_FILTER_SUMMARY);
    std::string line = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) line += "; " + parts[i];
    return line;
}

std::string_view aggregation_token(std::string_view label) {
    for (const LabelToken& option : AGGREGATION_OPTIONS)
        if (option.label == label) return option.token;
    // The first option is the fallback, so its place in AGGREGATION_OPTIONS matters and the table
    // must not be empty.
    return AGGREGATION_OPTIONS.front().token;
}

std::string_view aggregation_label(std::string_view token) {
    for (const LabelToken& option : AGGREGATION_OPTIONS)
        if (option.token == token) return option.label;
    return AGGREGATION_OPTIONS.front().label;
}

std::string aggregation_text(std::string_view token) {
    for (const LabelToken& option : AGGREGATION_OPTIONS)
        if (option.token == token) return std::string(option.label);
    // Unlike in aggregation_label, an unknown token stays visible instead of turning into the
    // first option's label.
    return std::string(token);
}

void reset_filters(Settings& settings) {
    settings.filter_field = std::string(NO_FILTER_LABEL);
    settings.filter_value = std::string(ALL_VALUES_LABEL);
    settings.filter_values.clear();
    settings.excluded_values.clear();
    settings.excluded_periods.clear();
    settings.detected_aggregates_excluded = false;
    settings.exclude_aggregates = true;
}

void reset_dataset_settings_to_defaults(Settings& settings) {
    // Has to come first: reset_filters sets detected_aggregates_excluded to false, and the
    // assignment further down must win with true.
    reset_filters(settings);
    settings.manual_order_labels.clear();
    settings.accumulate = false;
    settings.detected_aggregates_excluded = true;
    settings.spread_duplicate_times = false;
    // The display settings go back to their defaults as the key table names them.
    for (const Key<std::string>* key :
         {&keys::histogram_scale, &keys::hist_text_align, &keys::hist_text_margin_percent,
          &keys::hist_bar_start_percent, &keys::hist_bar_gap_percent, &keys::chart_title_override, &keys::number_format,
          &keys::decimal_places, &keys::conversion_formula, &keys::unit_label, &keys::value_factor, &keys::top_count})
        settings.*(key->member) = std::string(key->fallback);
    settings.show_x_variable = keys::show_x_variable.fallback;
    settings.show_frame_number = keys::show_frame_number.fallback;
}

std::vector<std::string> distinct_texts(std::span<const std::string> texts) {
    std::vector<std::string> out;
    out.reserve(texts.size());
    TextSet seen;
    for (const std::string& text : texts)
        if (seen.insert(text).second) out.push_back(text);
    return out;
}

std::vector<std::string> with_texts(std::span<const std::string> texts, std::span<const std::string> added) {
    std::vector<std::string> out = distinct_texts(texts);
    TextSet present = set_of(out);
    // New texts wait here because present holds views into the strings of out. Appending to out at
    // once could reallocate it and leave those views dangling. Adding b, c, c to a, b gives a, b,
    // c.
    std::vector<std::string> extra;
    for (const std::string& text : added)
        if (present.insert(text).second) extra.push_back(text);
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
}

std::vector<std::string> without_texts(std::span<const std::string> texts, std::span<const std::string> removed) {
    const TextSet gone = set_of(removed);
    std::vector<std::string> out;
    // Going through distinct_texts drops repeats even when nothing is removed.
    for (const std::string& text : distinct_texts(texts))
        if (!gone.contains(text)) out.push_back(text);
    return out;
}

}  // namespace brivano::workbench
