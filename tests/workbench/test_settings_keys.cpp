/*
 * Checks the settings table through its access by name: a holder can be set and read back, moves
 * no other holder, and shows up in exactly the records the table states for it. The round trip
 * test draws on the two helpers above it, changed_value for a value that survives the writers and
 * records_of for the records expected to change. The remaining tests pin start values, the typed
 * keys, the refusals, the unwatched names and the translation between labels and tokens.
 */
#include "workbench/settings.h"
#include "workbench/settings_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

using namespace brivano::workbench;
using brivano::core::Json;

namespace {

// Where the table says a holder is written; the font holders travel in `fonts`.
Records records_of(std::string_view name) {
    // A name shorter than six characters is no problem: substr from position 0 stops at its end
    // and the comparison fails.
    if (name.substr(0, 6) == "fonts.") return keys::fonts.records;
    // Entries point to keys of different value types, so a generic lambda reads `records` from
    // whichever type is held.
    for (const AnyKey& key : SETTING_TABLE)
        if (key_name(key) == name) return std::visit([](auto k) { return k->records; }, key);
    // The failure is recorded without ending the test; the caller then expects neither record to
    // change.
    ADD_FAILURE() << "not in the table: " << name;
    return Records::none;
}

// A value other than the default that the writers do not turn back into the default's form:
// offered options for the option texts, a number for the numeric texts.
SettingValue changed_value(const Settings& s, std::string_view name) {
    // The dereference needs a name from the table, since setting_kind gives an empty optional for
    // others.
    switch (*setting_kind(name)) {
        case SettingKind::Flag: return !std::get<bool>(get_setting(s, name));
        // For animation_speed this lies between the limits 0.25 and 10, so reading the record back
        // does not alter it.
        case SettingKind::Number: return 4.5;
        case SettingKind::List: return std::vector<std::string>{"x", std::string(name)};
        case SettingKind::Text: break;
    }
    // Compared with what s holds, not with the default: the base state has "Custom" as its size
    // preset, so another preset must be picked.
    const std::string current = std::get<std::string>(get_setting(s, name));
    auto other_option = [&](auto labels) -> std::optional<std::string> {
        for (std::string_view label : labels)
            if (label != current) return std::string(label);
        return std::nullopt;
    };
    // Style holders have no table entry of their own, so the loop below would not find their
    // options.
    if (name.ends_with(".style")) return *other_option(FONT_STYLE_OPTIONS);
    for (const AnyKey& key : SETTING_TABLE) {
        if (key_name(key) != name) continue;
        // Holders with tokens keep the label, as "Punkte", while the record gets the token, as
        // "dot"; so a label is offered here.
        if (auto* k = std::get_if<const Key<std::string>*>(&key)) {
            if (!(*k)->options.empty()) return *other_option((*k)->options);
            std::vector<std::string_view> labels;
            for (const auto& t : (*k)->tokens) labels.push_back(t.label);
            if (!labels.empty()) return *other_option(labels);
        }
    }
    // 800 lies between 640 and 10000, the limits for a custom width, and is written as it stands.
    if (name == "video_width") return std::string("800");
    if (name == "video_height") return std::string("600");
    return std::string("7");
}

}  // namespace

TEST(SettingKeys, EveryKeyRoundTripsThroughGetSetAndTheRecords) {
    // A custom size, so that the width and height texts reach the records.
    Settings base;
    base.video_size_preset = "Custom";
    // Taken after the preset is set, so a later difference comes from the one holder changed in
    // the loop.
    const Json base_ui = ui_settings(base);
    const Json base_selection = selection_record(base);
    // Holds views, not copies: the characters of the names must outlive the list that
    // setting_keys() returns.
    std::set<std::string_view> seen;
    for (auto name : setting_keys()) {
        EXPECT_TRUE(seen.insert(name).second) << "twice: " << name;
        Settings s = base;
        const SettingValue value = changed_value(s, name);
        set_setting(s, name, value);
        EXPECT_EQ(get_setting(s, name), value) << name;
        for (auto other : setting_keys())
            if (other != name) EXPECT_EQ(get_setting(s, other), get_setting(base, other)) << name << " / " << other;

        const Records records = records_of(name);
        const Json ui = ui_settings(s);
        // Comparing two truth values catches both errors, a change that misses its record and one
        // that reaches a record it should not.
        EXPECT_EQ(ui != base_ui, records == Records::ui || records == Records::both) << name;
        EXPECT_EQ(selection_record(s) != base_selection, records == Records::selection || records == Records::both)
            << name;
        // What the ui record holds reads back into holders that write the same record again.
        std::vector<std::string> families;
        // Records are compared instead of holders because the text may change its form: a volume
        // "7" is written as 7.0 and read as "7.0".
        EXPECT_EQ(ui_settings(read_settings(ui, families)), ui) << name;
    }
    // Every holder of the table is reachable by name, each font holder too.
    for (const AnyKey& key : SETTING_TABLE)
        if (!std::holds_alternative<const Key<FontSettings>*>(key))
            EXPECT_TRUE(seen.count(key_name(key))) << key_name(key);
    // The single `fonts` entry was left out above; its holders are checked here by group and part.
    for (const auto& group : FONT_GROUPS)
        for (auto part : {FontPart::family, FontPart::style, FontPart::size})
            EXPECT_TRUE(seen.count(keys::font(group.key, part).name())) << group.key;
}

// The ui record has no entry for these holders, so their start values come from Settings itself.
TEST(SettingKeys, HoldersOutsideTheUiRecordStartAtTheirDefaults) {
    const Settings s;
    EXPECT_EQ(s.time_field, "");
    EXPECT_EQ(s.filter_field, "(keine)");
    EXPECT_EQ(s.filter_value, "(alle)");
    EXPECT_TRUE(s.filter_values.empty());
    EXPECT_FALSE(s.accumulate);
    EXPECT_EQ(s.aggregation, "Einzelwerte");
    EXPECT_TRUE(s.exclude_aggregates);
    EXPECT_FALSE(s.detected_aggregates_excluded);
    EXPECT_TRUE(s.auto_play);
    EXPECT_EQ(s.exclusion_mode, "exclude");
    EXPECT_TRUE(s.manual_order_labels.empty());
}

TEST(SettingKeys, TypedKeysNameTheirHolders) {
    Settings s;
    s.*keys::top_count.member = "12";
    EXPECT_EQ(get_setting(s, keys::top_count.name), SettingValue(std::string("12")));
    const FontKey footer_size = keys::font("footer", FontPart::size);
    EXPECT_EQ(footer_size.name(), "fonts.footer.size");
    set_setting(s, footer_size.name(), std::string("14"));
    // Footer is the fourth group after title, label and value, hence index 3.
    EXPECT_EQ(s.fonts[3].*footer_size.member(), "14");
    EXPECT_EQ(std::get<std::string>(get_setting(s, "fonts.title.family")), "Segoe UI");
    EXPECT_EQ(s.fonts[4], (FontSetting{"Segoe UI", "Normal", "11"}));
    EXPECT_THROW(keys::font("headline", FontPart::size), std::out_of_range);
}

// An unknown name throws out_of_range, a known name with a value of another type invalid_argument;
// a number is not turned into text. The last check shows that a refused call changes nothing.
TEST(SettingKeys, UnknownKeysAndWrongKindsAreRefused) {
    Settings s;
    EXPECT_FALSE(setting_kind("no_such_setting"));
    EXPECT_FALSE(setting_kind("fonts.headline.size"));
    EXPECT_FALSE(setting_kind("fonts.title.colour"));
    EXPECT_FALSE(setting_kind("fonts"));  // the record entry, not a holder
    EXPECT_THROW(get_setting(s, "no_such_setting"), std::out_of_range);
    EXPECT_THROW(get_setting(s, "fonts"), std::out_of_range);
    EXPECT_THROW(set_setting(s, "fonts.title", std::string("x")), std::out_of_range);
    EXPECT_THROW(set_setting(s, "top_count", 12.0), std::invalid_argument);
    EXPECT_THROW(set_setting(s, "accumulate", std::string("true")), std::invalid_argument);
    EXPECT_THROW(set_setting(s, "fonts.title.size", 12.0), std::invalid_argument);
    EXPECT_EQ(s, Settings{});
}

TEST(SettingKeys, OnlyTheExplicitlySavedHoldersAreUnwatched) {
    const auto all = setting_keys();
    const auto watched = watched_setting_keys();
    std::set<std::string_view> unwatched(all.begin(), all.end());
    // erase gives 1 only for a name still in the set, so an unknown or repeated watched name fails
    // here.
    for (auto key : watched) EXPECT_EQ(unwatched.erase(key), 1u) << key;
    EXPECT_EQ(unwatched,
              (std::set<std::string_view>{"filter_values", "excluded_values", "excluded_periods", "manual_order_labels",
                                          "detected_aggregates_excluded", "exclusion_mode"}));
}

// Neither direction fails on unknown input: the token "comma" gives "Keine", the label "Komma"
// gives "none".
TEST(SettingKeys, TokensAndLabels) {
    EXPECT_EQ(label_for_token(NUMBER_FORMAT_OPTIONS, "dot"), "Punkte");
    EXPECT_EQ(label_for_token(NUMBER_FORMAT_OPTIONS, "comma"), "Keine");
    EXPECT_EQ(token_for_label(NUMBER_FORMAT_OPTIONS, "Blanks"), "blank");
    EXPECT_EQ(token_for_label(NUMBER_FORMAT_OPTIONS, "Komma"), "none");
    EXPECT_EQ(token_for_label(AGGREGATION_OPTIONS, "Automatisch zusammenführen"), "auto");
    EXPECT_EQ(token_for_label(AGGREGATION_OPTIONS, "Median"), "none");
}
