/*
 * Resolves settings by their text name and fills, reads and writes the matching members of
 * Settings. SETTING_TABLE drives it all: each entry holds a member pointer, and std::visit picks
 * the code for that member's type. Fonts are a single table entry but appear outside as one name
 * per group and part, so lookups try the font names first and the plain entries after. The
 * static_asserts at the top stop the build when the table and its record orders disagree.
 */
#include "workbench/settings.h"

#include <algorithm>
#include <stdexcept>

namespace brivano::workbench {

namespace {

constexpr bool in_selection(const AnyKey& key) {
    Records r = std::visit([](auto k) { return k->records; }, key);
    return r == Records::selection || r == Records::both;
}

// The selection order names each setting of the selection record exactly once.
constexpr bool selection_order_is_complete() {
    // Counts the table's selection keys while looking each one up in the order; the count is
    // needed for the last check.
    std::size_t in_table = 0;
    for (const AnyKey& key : SETTING_TABLE) {
        if (!in_selection(key)) continue;
        ++in_table;
        std::size_t seen = 0;
        // By name, not by address: comparing addresses of distinct objects is not a constant
        // expression under every compiler mode (the sanitizer build refuses it); names are unique.
        for (const AnyKey& ordered : SELECTION_RECORD_ORDER) seen += key_name(ordered) == key_name(key) ? 1 : 0;
        if (seen != 1) return false;
    }
    // Every selection key was found once, so equal sizes also rule out extra entries in the order
    // that the table does not assign to the selection.
    return in_table == SELECTION_RECORD_ORDER.size();
}
static_assert(selection_order_is_complete(), "every selection setting appears once in SELECTION_RECORD_ORDER");

// Places in a record are 0, 1, 2, ... without gaps or repeats.
template <std::size_t N, class Place>
constexpr bool places_are_a_sequence(const std::array<AnyKey, N>& order, Place place) {
    for (std::size_t i = 0; i < N; ++i)
        if (place(order[i]) != static_cast<int>(i)) return false;
    return true;
}
static_assert(places_are_a_sequence(SELECTION_RECORD_ORDER, detail::selection_place));
static_assert(places_are_a_sequence(DIALOG_RECORD_ORDER, detail::dialog_place));

// A key in the settings window's record has its name there and its place, or neither.
constexpr bool dialog_names_match_places() {
    for (const AnyKey& key : SETTING_TABLE) {
        const bool named = std::visit([](auto k) { return !k->dialog.empty(); }, key);
        // A key outside the record keeps the default place -1 and an empty name; a mix of the two
        // fails the build.
        if (named != (detail::dialog_place(key) >= 0)) return false;
    }
    return true;
}
static_assert(dialog_names_match_places());

constexpr bool names_are_unique() {
    // Compares each pair once. A repeated name would make the later entry unreachable, because
    // find_plain returns the first match.
    for (std::size_t i = 0; i < SETTING_TABLE.size(); ++i)
        for (std::size_t j = i + 1; j < SETTING_TABLE.size(); ++j)
            if (key_name(SETTING_TABLE[i]) == key_name(SETTING_TABLE[j])) return false;
    return true;
}
static_assert(names_are_unique());

// The order must match the values of FontPart: find_font casts a position in this list to that
// enum, and FontKey::name casts back.
constexpr std::array<std::string_view, 3> FONT_PART_NAMES = {"family", "style", "size"};
constexpr std::size_t FONT_PART_COUNT = FONT_PART_NAMES.size();

// "fonts.<group>.<part>" for every group and part, group by group.
const std::vector<std::string>& font_holder_names() {
    // Built on the first call and never changed afterwards, because the string views handed out by
    // holder_names and FontKey::name point into these strings.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& group : FONT_GROUPS)
            for (auto part : FONT_PART_NAMES) n.push_back(font_setting_key(group.key, part));
        return n;
    }();
    return names;
}

std::vector<std::string_view> holder_names(bool watched_only) {
    std::vector<std::string_view> names;
    for (const AnyKey& key : SETTING_TABLE) {
        std::visit(
            [&](auto k) {
                using T = std::remove_cvref_t<decltype(k->member)>;
                if (watched_only && !k->watched) return;
                // The font entry is replaced in its table position by its 15 part names (5 groups
                // of 3), so its own name is not listed. Its single watched flag decides for all of
                // them.
                if constexpr (std::is_same_v<T, FontSettings Settings::*>)
                    names.insert(names.end(), font_holder_names().begin(), font_holder_names().end());
                else
                    names.push_back(k->name);
            },
            key);
    }
    return names;
}

const AnyKey* find_plain(std::string_view name) {
    // The entry for all fonts is skipped, so asking for it by its own name ends as an unknown
    // setting; fonts are reachable only part by part.
    for (const AnyKey& key : SETTING_TABLE)
        if (key_name(key) == name && !std::holds_alternative<const Key<FontSettings>*>(key)) return &key;
    return nullptr;
}

std::optional<FontKey> find_font(std::string_view name) {
    const auto& names = font_holder_names();
    auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) return std::nullopt;
    // The names run group by group, so division gives the group and the remainder the part:
    // position 7 is group 2 (value), part 1 (style).
    auto index = static_cast<std::size_t>(it - names.begin());
    return FontKey{index / FONT_PART_COUNT, static_cast<FontPart>(index % FONT_PART_COUNT)};
}

[[noreturn]] void unknown_key(std::string_view key) { throw std::out_of_range("unknown setting: " + std::string(key)); }

}  // namespace

Settings::Settings() {
    // Each default comes from the table's fallback. Fonts and lists have only an empty placeholder
    // there, so fonts are built by default_fonts and lists are cleared. A member without a table
    // entry would keep its plain initial value.
    for (const AnyKey& key : SETTING_TABLE) {
        std::visit(
            [this](auto k) {
                using T = std::remove_cvref_t<decltype(this->*(k->member))>;
                if constexpr (std::is_same_v<T, std::string>)
                    this->*(k->member) = std::string(k->fallback);
                else if constexpr (std::is_same_v<T, FontSettings>)
                    this->*(k->member) = default_fonts();
                else if constexpr (std::is_same_v<T, std::vector<std::string>>)
                    (this->*(k->member)).clear();
                else
                    this->*(k->member) = k->fallback;
            },
            key);
    }
}

// The size is stored as text, like typed input: the title group starts with "12".
FontSettings Settings::default_fonts() {
    FontSettings fonts;
    for (std::size_t i = 0; i < FONT_GROUP_COUNT; ++i)
        fonts[i] = {std::string(DEFAULT_FONT_FAMILY), std::string(FONT_STYLE_OPTIONS.front()),
                    std::to_string(FONT_GROUPS[i].default_size)};
    return fonts;
}

std::optional<std::size_t> font_group_index(std::string_view key) {
    for (std::size_t i = 0; i < FONT_GROUPS.size(); ++i)
        if (FONT_GROUPS[i].key == key) return i;
    return std::nullopt;
}

// The inverse of the split in find_font: group 2 with part 1 gives 2 * 3 + 1 = 7. A group beyond
// the list throws through at().
std::string_view FontKey::name() const {
    return font_holder_names().at(group * FONT_PART_COUNT + static_cast<std::size_t>(part));
}

// Gives a pointer to member, so that get_setting and set_setting can reach the part with one
// expression. Size leaves the switch and takes the final return, which gives the function a result
// on every path.
std::string FontSetting::*FontKey::member() const {
    switch (part) {
        case FontPart::family: return &FontSetting::family;
        case FontPart::style: return &FontSetting::style;
        case FontPart::size: break;
    }
    return &FontSetting::size;
}

// An unknown group throws here instead of yielding a key that would index past the fonts.
FontKey keys::font(std::string_view group, FontPart part) {
    auto index = font_group_index(group);
    if (!index) throw std::out_of_range("unknown font group: " + std::string(group));
    return FontKey{*index, part};
}

// The list is built once, in table order, and lives until the program ends, so callers may keep
// the span.
std::span<const std::string_view> setting_keys() {
    static const std::vector<std::string_view> names = holder_names(false);
    return names;
}

std::span<const std::string_view> watched_setting_keys() {
    static const std::vector<std::string_view> names = holder_names(true);
    return names;
}

std::optional<SettingKind> setting_kind(std::string_view key) {
    if (find_font(key)) return SettingKind::Text;
    const AnyKey* k = find_plain(key);
    if (!k) return std::nullopt;
    // The kind is the position of the key's type in AnyKey, so SettingKind must list its values in
    // the same order as the variant's alternatives.
    return static_cast<SettingKind>(k->index());
}

SettingValue get_setting(const Settings& settings, std::string_view key) {
    if (auto f = find_font(key)) return settings.fonts[f->group].*(f->member());
    const AnyKey* k = find_plain(key);
    if (!k) unknown_key(key);
    return std::visit(
        [&](auto typed) -> SettingValue {
            // std::visit needs this branch to compile for every alternative; at run time
            // find_plain has already excluded the font entry.
            if constexpr (std::is_same_v<decltype(typed), const Key<FontSettings>*>)
                unknown_key(key);
            else
                return settings.*(typed->member);
        },
        *k);
}

// All checks run before the assignment, so a wrong name or kind throws and leaves the settings
// unchanged. Texts are stored as given, without a look at the key's options or range.
void set_setting(Settings& settings, std::string_view key, SettingValue value) {
    if (auto f = find_font(key)) {
        auto* text = std::get_if<std::string>(&value);
        if (!text) throw std::invalid_argument("font setting needs a text: " + std::string(key));
        settings.fonts[f->group].*(f->member()) = std::move(*text);
        return;
    }
    const AnyKey* k = find_plain(key);
    if (!k) unknown_key(key);
    // Compares positions in two variants, so AnyKey and SettingValue must keep their alternatives
    // in the same order. Nothing is converted: a text for a flag is refused. After this check
    // std::get below finds the type it asks for.
    if (k->index() != value.index())
        throw std::invalid_argument("wrong kind of value for setting: " + std::string(key));
    std::visit(
        [&](auto typed) {
            if constexpr (std::is_same_v<decltype(typed), const Key<FontSettings>*>)
                unknown_key(key);
            else {
                using T = std::remove_cvref_t<decltype(settings.*(typed->member))>;
                settings.*(typed->member) = std::move(std::get<T>(value));
            }
        },
        *k);
}

std::string font_setting_key(std::string_view group, std::string_view part) {
    return "fonts." + std::string(group) + "." + std::string(part);
}

// An unknown token yields the first label, so with NUMBER_FORMAT_OPTIONS "dot" gives "Punkte" and
// anything unlisted "Keine". The options must not be empty, because front() needs an element.
std::string_view label_for_token(std::span<const LabelToken> options, std::string_view token) {
    for (const auto& o : options)
        if (o.token == token) return o.label;
    return options.front().label;
}

// The way back for writing: "Summieren" gives "sum", and an unlisted label falls back to the first
// token. The list must not be empty here either.
std::string_view token_for_label(std::span<const LabelToken> options, std::string_view label) {
    for (const auto& o : options)
        if (o.label == label) return o.token;
    return options.front().token;
}

}  // namespace brivano::workbench
