#include "workbench/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace brivano::workbench;

TEST(SettingKeys, EveryKeyReadsAndWritesItsOwnHolder) {
    const auto keys = setting_keys();
    EXPECT_EQ(keys.size(), 39u + 15u + 15u);  // ui holders without fonts, the others, the font holders
    EXPECT_EQ(std::set<std::string_view>(keys.begin(), keys.end()).size(), keys.size());
    for (auto key : keys) {
        Settings s;
        auto kind = setting_kind(key);
        ASSERT_TRUE(kind) << key;
        SettingValue value;
        switch (*kind) {
            case SettingKind::Flag: value = !std::get<bool>(get_setting(s, key)); break;
            case SettingKind::Number: value = 4.5; break;
            case SettingKind::Text: value = std::string("geändert ") + std::string(key); break;
            case SettingKind::List: value = std::vector<std::string>{"x", std::string(key)}; break;
        }
        set_setting(s, key, value);
        EXPECT_EQ(get_setting(s, key), value) << key;
        // Only that one holder changed.
        for (auto other : keys) {
            if (other != key) {
                EXPECT_EQ(get_setting(s, other), get_setting(Settings{}, other)) << key << " / " << other;
            }
        }
    }
}

TEST(SettingKeys, FontKeysReachTheGroups) {
    Settings s;
    set_setting(s, font_setting_key("footer", "size"), std::string("14"));
    EXPECT_EQ(s.fonts[3].size, "14");
    EXPECT_EQ(std::get<std::string>(get_setting(s, "fonts.title.family")), "Segoe UI");
    EXPECT_EQ(s.fonts[4], (FontSetting{"Segoe UI", "Normal", "11"}));
}

TEST(SettingKeys, UnknownKeysAndWrongKindsAreRefused) {
    Settings s;
    EXPECT_FALSE(setting_kind("no_such_setting"));
    EXPECT_FALSE(setting_kind("fonts.headline.size"));
    EXPECT_FALSE(setting_kind("fonts.title.colour"));
    EXPECT_THROW(get_setting(s, "no_such_setting"), std::out_of_range);
    EXPECT_THROW(set_setting(s, "fonts.title", std::string("x")), std::out_of_range);
    EXPECT_THROW(set_setting(s, "top_count", 12.0), std::invalid_argument);
    EXPECT_THROW(set_setting(s, "accumulate", std::string("true")), std::invalid_argument);
    EXPECT_THROW(set_setting(s, "fonts.title.size", 12.0), std::invalid_argument);
    EXPECT_EQ(s, Settings{});
}

TEST(SettingKeys, WatchedHoldersAreAllButTheExplicitlySavedOnesFontsLast) {
    const auto all = setting_keys();
    const auto watched = watched_setting_keys();
    std::set<std::string_view> unwatched(all.begin(), all.end());
    for (auto key : watched) {
        EXPECT_TRUE(setting_kind(key)) << key;
        EXPECT_EQ(unwatched.erase(key), 1u) << key;
    }
    EXPECT_EQ(unwatched, (std::set<std::string_view>{"filter_values", "excluded_values", "excluded_periods",
                                                     "manual_order_labels", "detected_aggregates_excluded",
                                                     "exclusion_mode"}));
    EXPECT_EQ(watched.front(), "animation_speed");
    auto first_font = std::find_if(watched.begin(), watched.end(),
                                   [](std::string_view k) { return k.substr(0, 6) == "fonts."; });
    EXPECT_EQ(watched.end() - first_font, 15);
    EXPECT_EQ(*(first_font - 1), "value_field");
}

TEST(SettingKeys, TokensAndLabels) {
    EXPECT_EQ(label_for_token(NUMBER_FORMAT_OPTIONS, "dot"), "Punkte");
    EXPECT_EQ(label_for_token(NUMBER_FORMAT_OPTIONS, "comma"), "Keine");
    EXPECT_EQ(token_for_label(NUMBER_FORMAT_OPTIONS, "Blanks"), "blank");
    EXPECT_EQ(token_for_label(NUMBER_FORMAT_OPTIONS, "Komma"), "none");
    EXPECT_EQ(token_for_label(AGGREGATION_OPTIONS, "Automatisch zusammenführen"), "auto");
    EXPECT_EQ(token_for_label(AGGREGATION_OPTIONS, "Median"), "none");
}
