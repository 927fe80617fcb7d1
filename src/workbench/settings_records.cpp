/*
 * Builds Settings from the stored `ui` record and writes them out again as the `ui` and selection
 * records, driven by key tables instead of code per setting. std::visit picks read_entry or
 * written by the key's value type; for texts, `reading` and `form` then choose the rule. Numeric
 * options kept as text stay as entered and are parsed and clamped only on demand. The public
 * number functions and written() share the same helpers, so the value in use and the value stored
 * in a numeric form agree.
 */
#include "workbench/settings_records.h"

#include "core/unicode.h"
#include "workbench/fonts.h"
#include "workbench/period_order.h"
#include "workbench/text_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>
#include <stdexcept>

namespace brivano::workbench {

using core::Json;

namespace {

// The pointer leads into `object` and is valid only while that object lives unchanged; null means
// the entry is missing.
const Json* member(const Json& object, std::string_view key) {
    auto it = object.find(std::string(key));
    return it == object.end() ? nullptr : &*it;
}

bool is_option(std::span<const std::string_view> options, std::string_view text) {
    return std::find(options.begin(), options.end(), text) != options.end();
}

bool has_ui(Records records) { return records == Records::ui || records == Records::both; }

std::string trimmed_or(const std::string& text, std::string_view fallback) {
    std::string t = trim(text);
    return t.empty() ? std::string(fallback) : t;
}

// An infinite range end means no limit, and converting it to an integer would be undefined. A
// fraction is cut toward zero, so 2.7 becomes 2.
std::optional<std::int64_t> bound(double limit) {
    if (!std::isfinite(limit)) return std::nullopt;
    return static_cast<std::int64_t>(limit);
}

std::string whole_text(std::int64_t value) {
    // The longest 64-bit value, with its sign, takes 20 characters, so to_chars cannot run out of
    // room and its error code needs no check.
    char buffer[24];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// Chosen sets are written without repeats, in case-insensitive order.
std::vector<std::string> sorted_set(std::vector<std::string> values) {
    sort_case_insensitive(values);
    // Repeats are matched exactly, so "Abc" and "abc" both stay. Searching all kept values, not
    // just the last one, finds a repeat even when another spelling was sorted in between.
    std::vector<std::string> unique;
    for (auto& v : values)
        if (std::find(unique.begin(), unique.end(), v) == unique.end()) unique.push_back(std::move(v));
    return unique;
}

// Removes repeats by the same exact match as sorted_set, but in the order sort_periods gives.
std::vector<std::string> sorted_periods(std::vector<std::string> values) {
    sort_periods(values);
    std::vector<std::string> unique;
    for (auto& v : values)
        if (std::find(unique.begin(), unique.end(), v) == unique.end()) unique.push_back(std::move(v));
    return unique;
}

// --- reading at start ---

// Only true and false (or a number, read as its truth) count; anything else keeps the default.
void read_entry(const Json& ui, const Key<bool>& key, Settings& s, std::vector<std::string>&) {
    const Json* v = member(ui, key.name);
    if (!v) return;
    if (v->is_boolean())
        s.*key.member = v->get<bool>();
    else if (v->is_number())
        s.*key.member = v->get<double>() != 0;
}

// A missing entry or a stored number 0 yields no text and leaves the default in place. Clamping
// comes last, so the fallback is held to the range too.
void read_entry(const Json& ui, const Key<double>& key, Settings& s, std::vector<std::string>&) {
    if (auto t = stored_text(member(ui, key.name)))
        s.*key.member = std::clamp(safe_float(*t, key.fallback), key.range.low, key.range.high);
}

void read_entry(const Json& ui, const Key<std::string>& key, Settings& s, std::vector<std::string>&) {
    std::string& held = s.*key.member;
    if (key.reading == Reading::token) {
        const Json* token = member(ui, key.name);
        // A missing or non-text token is looked up as an empty text, so the held label is replaced
        // in every case, by whatever label_for_token returns.
        std::string t = token && token->is_string() ? token->get<std::string>() : std::string();
        held = std::string(label_for_token(key.tokens, t));
        return;
    }
    if (auto t = stored_text(member(ui, key.name))) held = std::move(*t);
    // Also runs when nothing was stored, so a default outside the options is replaced as well.
    if (key.reading == Reading::option && !is_option(key.options, held)) held = std::string(key.fallback);
}

// Fonts are built from the whole `ui` record, not from one entry under the key's name, and may
// extend `families`.
void read_entry(const Json& ui, const Key<FontSettings>& key, Settings& s, std::vector<std::string>& families) {
    s.*key.member = create_font_vars(ui, families);
}

// List settings are not taken from the `ui` record at start; the empty overload is there because
// std::visit must accept every key type.
void read_entry(const Json&, const Key<std::vector<std::string>>&, Settings&, std::vector<std::string>&) {}

// --- writing ---

Json written(const Settings& s, const Key<bool>& key) { return s.*key.member; }
Json written(const Settings& s, const Key<double>& key) { return s.*key.member; }
Json written(const Settings& s, const Key<FontSettings>&) { return font_settings_state(s); }

Json written(const Settings& s, const Key<std::vector<std::string>>& key) {
    const auto& held = s.*key.member;
    switch (key.form) {
        case Form::case_insensitive_set: return sorted_set(held);
        case Form::period_set: return sorted_periods(held);
        default: return held;
    }
}

// Turns the held text into the form the record needs. Form::whole and Form::whole_text differ in
// the JSON type: a held "30" becomes the number 30 in one and the text "30" in the other, if the
// range allows it.
Json written(const Settings& s, const Key<std::string>& key) {
    const std::string& held = s.*key.member;
    switch (key.form) {
        case Form::as_held: return held;
        case Form::trimmed: return trim(held);
        case Form::trimmed_or_default: return trimmed_or(held, key.fallback);
        case Form::whole: return whole_value(s, key);
        case Form::whole_text: return whole_text(whole_number_value(s, key));
        case Form::percent: return percent_value(s, key);
        // The two output forms ignore the key's own text: with a sized preset chosen, the record
        // gets the preset's measurements and not the width and height entered.
        case Form::output_width: return video_output_size(s).width;
        case Form::output_height: return video_output_size(s).height;
        // An unknown text becomes the first option here, whereas reading uses key.fallback. The
        // key must therefore have at least one option.
        case Form::known_option: return is_option(key.options, held) ? held : std::string(key.options.front());
        case Form::token: return std::string(token_for_label(key.tokens, held));
        // The set forms apply to lists only; a text key that carries one is a mistake in the table
        // and ends in the exception below.
        case Form::case_insensitive_set:
        case Form::period_set: break;
    }
    throw std::logic_error("no text form for setting " + std::string(key.name));
}

Json written_in_selection(const Settings& s, const AnyKey& key) {
    return std::visit(
        [&](auto k) -> Json {
            // Only text keys are asked for `selection_as_held`, hence the compile-time test. With
            // the flag set, the text skips its form: " 5 " stays " 5 " even if the `ui` record
            // gets the number 5.
            if constexpr (std::is_same_v<decltype(k), const Key<std::string>*>)
                if (k->selection_as_held) return s.*(k->member);
            return written(s, *k);
        },
        key);
}

}  // namespace

// Booleans, null, lists and objects have no text, which lets callers tell "not usable" from an
// empty text.
std::optional<std::string> value_text(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return value.dump();
    if (value.is_number_float()) return python_float_text(value.get<double>());
    return std::nullopt;
}

std::optional<std::string> stored_text(const Json* value) {
    if (!value) return std::nullopt;
    // Only the number 0 counts as not stored; the text "0" passes and is returned.
    if (value->is_number() && value->get<double>() == 0) return std::nullopt;
    auto text = value_text(*value);
    if (!text || text->empty()) return std::nullopt;
    // The limit is compared with the length in bytes, so a text within it is never cut; for a
    // longer one prefix_bytes gives the byte count to keep.
    if (text->size() > SETTING_TEXT_LIMIT) text->resize(core::unicode::prefix_bytes(*text, SETTING_TEXT_LIMIT));
    return text;
}

Settings read_settings(const Json& ui_entry, std::vector<std::string>& families) {
    Settings s;
    const Json empty = Json::object();
    // Anything but an object is treated as an empty record. The table is still walked, so the
    // token, option and font rules apply to the defaults too. `empty` is a named local because
    // `ui` only refers to it.
    const Json& ui = ui_entry.is_object() ? ui_entry : empty;
    for (const AnyKey& key : SETTING_TABLE)
        std::visit(
            [&](auto k) {
                if (has_ui(k->records)) read_entry(ui, *k, s, families);
            },
            key);
    return s;
}

// Tries the held text, then the key's fallback, then 0, and clamps last. With a range of 5 to 50,
// a held "80" gives 50, and even the final 0 would be raised to 5.
double percent_value(const Settings& s, const Key<std::string>& key) {
    return std::clamp(safe_float(s.*key.member, parse_real(key.fallback).value_or(0)), key.range.low, key.range.high);
}

// Either end of the range may be open: bound() then passes no limit for that side to safe_int.
std::int64_t whole_value(const Settings& s, const Key<std::string>& key) {
    return safe_int(s.*key.member, safe_int(key.fallback, 0), bound(key.range.low), bound(key.range.high));
}

std::int64_t whole_number_value(const Settings& s, const Key<std::string>& key) {
    // The held text is tried first, then the key's fallback, and 0 is used when neither parses as
    // a whole number.
    std::int64_t value = parse_whole(s.*key.member).value_or(parse_whole(key.fallback).value_or(0));
    return std::clamp<std::int64_t>(value, bound(key.range.low).value_or(value), bound(key.range.high).value_or(value));
}

// Nothing is cached: each call parses and clamps the held text again and leaves that text as it
// is.
double hist_text_margin_percent(const Settings& s) { return percent_value(s, keys::hist_text_margin_percent); }
double hist_bar_start_percent(const Settings& s) { return percent_value(s, keys::hist_bar_start_percent); }
double hist_bar_gap_percent(const Settings& s) { return percent_value(s, keys::hist_bar_gap_percent); }
double background_strength_percent(const Settings& s) { return percent_value(s, keys::background_strength_percent); }
double music_volume_percent(const Settings& s) { return percent_value(s, keys::music_volume); }

std::int64_t top_count(const Settings& s) { return whole_value(s, keys::top_count); }
std::int64_t video_duration_seconds(const Settings& s) { return whole_value(s, keys::video_duration_seconds); }
std::int64_t video_end_pause_seconds(const Settings& s) { return whole_value(s, keys::video_end_pause_seconds); }
std::int64_t video_repeat_count(const Settings& s) { return whole_value(s, keys::video_repeat_count); }
// Uses the same helper as Form::whole_text, so its parsing is parse_whole and not the safe_int
// used by the other whole-number settings here.
std::int64_t video_fps(const Settings& s) { return whole_number_value(s, keys::video_fps); }
std::int64_t music_credit_seconds(const Settings& s) { return whole_value(s, keys::music_credit_seconds); }

std::optional<VideoSize> video_size_of_preset(std::string_view preset) {
    // An option without a positive width has no size of its own and is treated like an unknown
    // label.
    for (const auto& o : VIDEO_SIZE_OPTIONS)
        if (o.label == preset && o.width > 0) return VideoSize{o.width, o.height};
    return std::nullopt;
}

VideoSize video_output_size(const Settings& s) {
    // A preset with a size wins over the entered width and height, which count only when the
    // lookup gives nothing.
    if (auto preset = video_size_of_preset(s.video_size_preset)) return *preset;
    return {whole_value(s, keys::video_width), whole_value(s, keys::video_height)};
}

// Uses the same table and has_ui filter as read_settings, but is not its exact mirror: lists are
// written here and not read back there.
Json ui_settings(const Settings& s) {
    Json ui = Json::object();
    for (const AnyKey& key : SETTING_TABLE)
        std::visit(
            [&](auto k) {
                if (has_ui(k->records)) ui[std::string(k->name)] = written(s, *k);
            },
            key);
    return ui;
}

Json selection_record(const Settings& s) {
    Json sel = Json::object();
    // SELECTION_RECORD_ORDER alone decides what goes in; the key's `records` field is not
    // consulted here.
    for (const AnyKey& key : SELECTION_RECORD_ORDER) sel[std::string(key_name(key))] = written_in_selection(s, key);
    return sel;
}

}  // namespace brivano::workbench
