/*
 * Turns stored font records into settings, settings into fonts for drawing, and settings into font
 * profiles and back. Settings::fonts and FONT_GROUPS share one index, which font_group_index finds
 * for a key. Sizes stay text in the settings until font_size makes them bounded integers, and both
 * chart_tk_font and the saved records go through it. Families read from a record are also added to
 * the caller's list of offered ones. Restoring and resetting return the keys they wrote, group
 * keys first.
 */
#include "workbench/fonts.h"

#include "workbench/settings_records.h"
#include "workbench/text_rules.h"

#include <algorithm>
#include <cmath>

namespace brivano::workbench {

using core::Json;

namespace {

constexpr std::array<std::string_view, 5> PREFERRED_FAMILIES = {"Segoe UI", "Arial", "Calibri", "Tahoma", "Verdana"};

bool contains(const std::vector<std::string>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool is_style(std::string_view style) {
    return std::find(FONT_STYLE_OPTIONS.begin(), FONT_STYLE_OPTIONS.end(), style) != FONT_STYLE_OPTIONS.end();
}

// A stored family or style: a non-empty text, nothing otherwise.
std::optional<std::string> stored_name(const Json& entry, const char* key) {
    auto it = entry.find(key);
    if (it == entry.end() || !it->is_string()) return std::nullopt;
    std::string name = it->get<std::string>();
    if (name.empty()) return std::nullopt;
    return name;
}

// Null for a key that is no group. Otherwise the pointer leads into settings.fonts, so it must not
// outlive settings.
const FontSetting* group_setting(const Settings& settings, std::string_view key) {
    auto index = font_group_index(key);
    return index ? &settings.fonts[*index] : nullptr;
}

}  // namespace

std::vector<std::string> arrange_font_families(std::vector<std::string> installed) {
    std::vector<std::string> families;
    // trim serves just to spot blank names; a kept name stays as reported. Names are compared
    // exactly, so two spellings that differ in case both stay.
    for (auto& name : installed)
        if (!trim(name).empty() && !contains(families, name)) families.push_back(std::move(name));
    sort_case_insensitive(families);
    std::vector<std::string> missing;
    for (auto preferred : PREFERRED_FAMILIES)
        if (!contains(families, preferred)) missing.emplace_back(preferred);
    // Inserted after the sort, so the missing families keep their preferred order. With Verdana
    // and Arial installed the list is Segoe UI, Calibri, Tahoma, Arial, Verdana.
    families.insert(families.begin(), missing.begin(), missing.end());
    return families;
}

bool add_font_family(std::vector<std::string>& families, std::string_view family) {
    if (contains(families, family)) return false;
    families.emplace_back(family);
    // The sort covers the whole list, so families that arrange_font_families put in front move to
    // their sorted places once a new one is added.
    sort_case_insensitive(families);
    return true;
}

std::array<FontSetting, FONT_GROUP_COUNT> create_font_vars(const Json& ui, std::vector<std::string>& families) {
    // Takes the place of a record that is missing or no object, so the lookups below need no
    // separate path and simply end in the defaults.
    static const Json empty = Json::object();
    const Json* stored = &empty;
    if (ui.is_object()) {
        auto it = ui.find("fonts");
        if (it != ui.end() && it->is_object()) stored = &*it;
    }
    std::array<FontSetting, FONT_GROUP_COUNT> fonts;
    for (std::size_t i = 0; i < FONT_GROUP_COUNT; ++i) {
        const FontGroup& group = FONT_GROUPS[i];
        const Json* entry = &empty;
        auto it = stored->find(std::string(group.key));
        if (it != stored->end() && it->is_object()) entry = &*it;

        FontSetting& font = fonts[i];
        font.family = stored_name(*entry, "family").value_or(std::string(DEFAULT_FONT_FAMILY));
        // Also runs for the default family, so that the family of each group is among the offered
        // ones.
        add_font_family(families, font.family);
        std::string style = stored_name(*entry, "style").value_or("Normal");
        font.style = is_style(style) ? style : "Normal";
        auto size = entry->find("size");
        font.size = stored_text(size == entry->end() ? nullptr : &*size).value_or(std::to_string(group.default_size));
    }
    return fonts;
}

int font_size(const Settings& settings, std::string_view key, int offset) {
    auto index = font_group_index(key);
    double size = index ? FONT_GROUPS[*index].default_size : CHART_FONT_SIZE;
    if (index) {
        // An unreadable size leaves the default set above. "10,5" is cut to 10, and an offset of 2
        // then makes it 12.
        if (auto value = parse_real(settings.fonts[*index].size)) size = std::trunc(*value);
    }
    // Clamped while still a double, so a size too large for int becomes 72 before the cast instead
    // of overflowing in it.
    return static_cast<int>(std::clamp(size + offset, 6.0, 72.0));
}

std::vector<std::string> font_style_parts(const Settings& settings, std::string_view key) {
    std::vector<std::string> parts;
    const FontSetting* font = group_setting(settings, key);
    if (!font) return parts;
    // Tests for substrings, so one style can give both words, bold first. The search is
    // case-sensitive, hence the two spellings for italic.
    if (font->style.find("Fett") != std::string::npos) parts.emplace_back("bold");
    if (font->style.find("Kursiv") != std::string::npos || font->style.find("kursiv") != std::string::npos)
        parts.emplace_back("italic");
    return parts;
}

bool ChartFont::bold() const { return std::find(styles.begin(), styles.end(), "bold") != styles.end(); }
bool ChartFont::italic() const { return std::find(styles.begin(), styles.end(), "italic") != styles.end(); }

ChartFont chart_tk_font(const Settings& settings, std::string_view key, int offset) {
    const FontSetting* font = group_setting(settings, key);
    // Just the family falls back to the label group. Size and styles are looked up with the
    // original key, so an unknown key gets CHART_FONT_SIZE plus the offset and no style words.
    // FONT_GROUPS has to contain "label", as font is dereferenced next.
    if (!font) font = group_setting(settings, "label");
    ChartFont result;
    result.family = font->family.empty() ? std::string(DEFAULT_FONT_FAMILY) : font->family;
    result.size = font_size(settings, key, offset);
    result.styles = font_style_parts(settings, key);
    return result;
}

Json font_settings_state(const Settings& settings) {
    Json fonts = Json::object();
    for (std::size_t i = 0; i < FONT_GROUP_COUNT; ++i) {
        const auto& group = FONT_GROUPS[i];
        Json entry = Json::object();
        entry["family"] = settings.fonts[i].family;
        entry["style"] = settings.fonts[i].style;
        // Stores the effective size, not the typed text: "10,5" is written as 10, "100" as 72 and
        // unreadable text as the group's default.
        entry["size"] = font_size(settings, group.key);
        fonts[std::string(group.key)] = std::move(entry);
    }
    return fonts;
}

// The member names written here are the ones restore_font_profile_state looks up, so both have to
// change together.
Json font_profile_state(const Settings& settings) {
    Json profile = Json::object();
    profile["fonts"] = font_settings_state(settings);
    profile["hist_text_align"] = settings.hist_text_align;
    profile["hist_text_margin_percent"] = trim(settings.hist_text_margin_percent);
    profile["hist_bar_start_percent"] = trim(settings.hist_bar_start_percent);
    profile["hist_bar_gap_percent"] = trim(settings.hist_bar_gap_percent);
    return profile;
}

// A group with a non-empty object takes its family (added to the offered ones when new), its style
// (or keeps the current one; "Normal" when it is none of the four) and its size as text; other
// groups stay. The alignment is taken only when it is one of the three; each percentage when it
// is present as a text or number.
std::vector<std::string> restore_font_profile_state(Settings& settings, std::vector<std::string>& families,
                                                    const Json& profile) {
    std::vector<std::string> written;
    if (!profile.is_object()) return written;
    auto fonts = profile.find("fonts");
    if (fonts != profile.end() && fonts->is_object()) {
        for (std::size_t i = 0; i < FONT_GROUP_COUNT; ++i) {
            const auto& group = FONT_GROUPS[i];
            auto entry = fonts->find(std::string(group.key));
            if (entry == fonts->end() || !entry->is_object() || entry->empty()) continue;
            FontSetting& font = settings.fonts[i];
            // Parts missing from the entry keep their current value, whereas create_font_vars
            // falls back to defaults. The style check below also covers a kept style.
            font.family = stored_name(*entry, "family").value_or(font.family);
            add_font_family(families, font.family);
            std::string style = stored_name(*entry, "style").value_or(font.style);
            font.style = is_style(style) ? style : "Normal";
            auto size = entry->find("size");
            if (size != entry->end())
                if (auto text = value_text(*size)) font.size = *text;
            // All three keys are reported once a group has an entry, even for parts that kept
            // their value.
            for (const char* part : {"family", "style", "size"}) written.push_back(font_setting_key(group.key, part));
        }
    }
    auto align = profile.find("hist_text_align");
    if (align != profile.end() && align->is_string()) {
        std::string text = align->get<std::string>();
        if (std::find(HIST_TEXT_ALIGN_OPTIONS.begin(), HIST_TEXT_ALIGN_OPTIONS.end(), text) !=
            HIST_TEXT_ALIGN_OPTIONS.end()) {
            settings.hist_text_align = text;
            written.emplace_back("hist_text_align");
        }
    }
    const std::pair<const char*, std::string Settings::*> percentages[] = {
        {"hist_text_margin_percent", &Settings::hist_text_margin_percent},
        {"hist_bar_start_percent", &Settings::hist_bar_start_percent},
        {"hist_bar_gap_percent", &Settings::hist_bar_gap_percent},
    };
    for (const auto& [key, field] : percentages) {
        auto it = profile.find(key);
        if (it == profile.end()) continue;
        if (auto text = value_text(*it)) {
            settings.*field = *text;
            written.emplace_back(key);
        }
    }
    return written;
}

std::vector<std::string> reset_font_settings(Settings& settings) {
    std::vector<std::string> written;
    settings.fonts = Settings::default_fonts();
    for (const auto& group : FONT_GROUPS)
        for (const char* part : {"family", "style", "size"}) written.push_back(font_setting_key(group.key, part));
    // The histogram defaults come from a freshly built Settings, not from the fallback of each
    // key; the key supplies just the member and the reported name.
    const Settings defaults;
    for (const auto* key : {&keys::hist_text_align, &keys::hist_text_margin_percent, &keys::hist_bar_start_percent,
                            &keys::hist_bar_gap_percent}) {
        settings.*(key->member) = defaults.*(key->member);
        written.emplace_back(key->name);
    }
    return written;
}

}  // namespace brivano::workbench
