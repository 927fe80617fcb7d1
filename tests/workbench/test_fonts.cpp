/*
 * Covers the list of font families, the fonts stored per text group and the profiles that save and
 * restore them. Stored JSON is read leniently: each unusable entry is replaced or skipped while
 * the others are still taken. Sizes stay text in the settings and become whole numbers within
 * limits only when a font is needed or a profile is saved. Reading fonts can also extend the
 * caller's family list, so that a stored family remains selectable. Restore and reset return the
 * names of the settings they wrote.
 */
#include "core/settings_file.h"
#include "workbench/fonts.h"

#include <gtest/gtest.h>

using namespace brivano::workbench;
using brivano::core::Json;

// Arial and Verdana are installed, so they are sorted in with the others and only the three
// missing defaults lead the list. Blank names are dropped and duplicates merged. "Äther" comes
// after "zeta", so umlauts are not sorted like their base letter.
TEST(FontFamilies, MissingDefaultsFirstThenInstalledCaseInsensitive) {
    auto families = arrange_font_families({"zeta", "Arial", "Beta", "  ", "", "Arial", "alpha", "Verdana", "Äther"});
    EXPECT_EQ(families, (std::vector<std::string>{"Segoe UI", "Calibri", "Tahoma", "alpha", "Arial", "Beta", "Verdana",
                                                  "zeta", "Äther"}));
    EXPECT_EQ(arrange_font_families({}),
              (std::vector<std::string>{"Segoe UI", "Arial", "Calibri", "Tahoma", "Verdana"}));
}

// The list is already sorted and stays so: "comic Sans" goes between Arial and DejaVu Sans despite
// its small letter. The return value tells whether the list grew.
TEST(FontFamilies, AddedFamilyIsSortedIn) {
    std::vector<std::string> families = {"Arial", "DejaVu Sans", "Zapf"};
    EXPECT_TRUE(add_font_family(families, "comic Sans"));
    EXPECT_FALSE(add_font_family(families, "Arial"));
    EXPECT_EQ(families, (std::vector<std::string>{"Arial", "comic Sans", "DejaVu Sans", "Zapf"}));
}

TEST(FontVars, StoredGroupsWithFallbacks) {
    std::vector<std::string> families = {"Arial", "Segoe UI"};
    // One flaw per group: an empty family, a style word that is not offered, a size that is no
    // number, a list instead of an object, a number as family, a zero size and missing members.
    const Json ui = Json::parse(R"({"fonts": {
        "title": {"family": "Comic Sans MS", "style": "Fett", "size": 14},
        "label": {"family": "", "style": "Bold", "size": "abc"},
        "value": [1, 2],
        "footer": {"family": 5, "style": "Fett kursiv", "size": 0},
        "watermark": {"size": 12.5}
    }})");
    auto fonts = create_font_vars(ui, families);
    EXPECT_EQ(fonts[0], (FontSetting{"Comic Sans MS", "Fett", "14"}));
    // "abc" is kept as text at this point; only reading the size later replaces it. The style
    // "Bold" is unknown and becomes "Normal".
    EXPECT_EQ(fonts[1], (FontSetting{"Segoe UI", "Normal", "abc"}));
    EXPECT_EQ(fonts[2], (FontSetting{"Segoe UI", "Normal", "9"}));
    EXPECT_EQ(fonts[3], (FontSetting{"Segoe UI", "Fett kursiv", "8"}));
    EXPECT_EQ(fonts[4], (FontSetting{"Segoe UI", "Normal", "12.5"}));
    // Only the usable new family was added, in sorted position. The empty and the numeric one left
    // no entry.
    EXPECT_EQ(families, (std::vector<std::string>{"Arial", "Comic Sans MS", "Segoe UI"}));

    // If there is no usable group at all, the result equals the defaults as a whole.
    for (const char* stored : {R"({})", R"({"fonts": []})", R"({"fonts": {"title": "Arial"}})"})
        EXPECT_EQ(create_font_vars(Json::parse(stored), families), Settings::default_fonts()) << stored;
}

TEST(FontSize, ReadTruncatedClampedWithDefaults) {
    struct Case {
        const char* key;
        const char* size;
        int offset;
        int expected;
    };
    // Decimals are cut off, with comma or point. The limits 6 and 72 hold after the offset: 70 + 3
    // gives 72, and 8 - 5 gives 6. Text that is no finite number yields the default of its group,
    // 12 for the title and 11 for the watermark.
    const Case cases[] = {
        {"title", "abc", 0, 12}, {"title", "100", 0, 72},     {"title", "11,7", 0, 11},       {"title", "", 0, 12},
        {"label", "5", 0, 6},    {"label", "-3", 0, 6},       {"value", "70", 3, 72},         {"value", "10", -2, 8},
        {"footer", "8", -5, 6},  {"watermark", "nan", 0, 11}, {"watermark", " 13.9 ", 0, 13}, {"legend", "40", 0, 10},
        {"legend", "40", 2, 12},
    };
    for (const auto& c : cases) {
        Settings s;
        // "legend" is no font group, so its "40" is never stored and the size starts from 10.
        if (auto index = font_group_index(c.key)) s.fonts[*index].size = c.size;
        EXPECT_EQ(font_size(s, c.key, c.offset), c.expected) << c.key << " " << c.size << " " << c.offset;
    }
}

TEST(ChartFont, StyleWordsFamilyAndFallbackGroup) {
    Settings s;
    s.fonts[0] = {"Arial", "Fett kursiv", "20"};
    s.fonts[1] = {"DejaVu Sans", "Kursiv", "9"};
    s.fonts[2] = {"", "Fett", "9"};
    EXPECT_EQ(font_style_parts(s, "title"), (std::vector<std::string>{"bold", "italic"}));
    EXPECT_EQ(font_style_parts(s, "label"), (std::vector<std::string>{"italic"}));
    EXPECT_EQ(font_style_parts(s, "footer"), (std::vector<std::string>{}));
    EXPECT_EQ(font_style_parts(s, "legend"), (std::vector<std::string>{}));

    ChartFont title = chart_tk_font(s, "title", 2);
    EXPECT_EQ(title.family, "Arial");
    EXPECT_EQ(title.size, 22);
    EXPECT_TRUE(title.bold());
    EXPECT_TRUE(title.italic());

    // For an unknown group only the family is borrowed from the label group. Its italic style and
    // its size 9 are not taken over.
    ChartFont other = chart_tk_font(s, "legend");
    EXPECT_EQ(other.family, "DejaVu Sans");  // the label group's family
    EXPECT_EQ(other.size, 10);
    EXPECT_TRUE(other.styles.empty());

    // The group's family is empty, which leads to the default family.
    EXPECT_EQ(chart_tk_font(s, "value").family, "Segoe UI");
}

TEST(FontProfile, StateHoldsFontsAlignmentAndTrimmedPercentages) {
    Settings s;
    s.fonts[0] = {"Arial", "Fett", "100"};
    s.hist_text_align = "Mittig";
    s.hist_text_margin_percent = " 4 ";
    Json profile = font_profile_state(s);
    // The size was stored as the text "100" and is saved as the number 72, so the profile holds
    // the value in effect. The comparison also fixes the order of the members.
    EXPECT_EQ(brivano::core::dump_json(profile["fonts"]["title"]),
              "{\n  \"family\": \"Arial\",\n  \"style\": \"Fett\",\n  \"size\": 72\n}");
    EXPECT_EQ(profile["hist_text_align"], "Mittig");
    EXPECT_EQ(profile["hist_text_margin_percent"], "4");
    EXPECT_EQ(profile["hist_bar_start_percent"], "35");
    EXPECT_EQ(profile["hist_bar_gap_percent"], "4");
    // The fonts object and four histogram settings; other settings do not belong in a profile.
    EXPECT_EQ(profile.size(), 5u);
}

TEST(FontProfile, RestoreTakesWhatIsThereAndKeepsTheRest) {
    Settings s;
    s.fonts[1] = {"Arial", "Kursiv", "10"};
    s.hist_text_align = "Linksbündig";
    s.hist_bar_start_percent = "50";
    std::vector<std::string> families = {"Arial", "Segoe UI"};
    // Mixes complete, partial, empty and wrong groups with an unknown key. hist_bar_start_percent
    // is left out on purpose, to see the present value kept.
    const Json profile = Json::parse(R"({
        "fonts": {
            "title": {"family": "Gentium", "style": "Schräg", "size": 16},
            "label": {"size": "11,5"},
            "value": {},
            "footer": "Arial"
        },
        "hist_text_align": "Mittig",
        "hist_text_margin_percent": 6,
        "hist_bar_gap_percent": " 3 ",
        "unbekannt": true
    })");
    Settings before = s;
    auto written = restore_font_profile_state(s, families, profile);
    EXPECT_EQ(s.fonts[0], (FontSetting{"Gentium", "Normal", "16"}));
    // Only the size was given, so family and style stay as they were.
    EXPECT_EQ(s.fonts[1], (FontSetting{"Arial", "Kursiv", "11,5"}));
    EXPECT_EQ(s.fonts[2], before.fonts[2]);
    EXPECT_EQ(s.fonts[3], before.fonts[3]);
    EXPECT_EQ(s.hist_text_align, "Mittig");
    EXPECT_EQ(s.hist_text_margin_percent, "6");
    EXPECT_EQ(s.hist_bar_start_percent, "50");
    // Restoring keeps the spaces as they are; they are removed when a profile is saved.
    EXPECT_EQ(s.hist_bar_gap_percent, " 3 ");
    EXPECT_EQ(families, (std::vector<std::string>{"Arial", "Gentium", "Segoe UI"}));
    // A group with at least one usable member is reported with its three keys, even where a value
    // stayed the same. "value", "footer" and the unknown key wrote nothing and are absent.
    EXPECT_EQ(written,
              (std::vector<std::string>{"fonts.title.family", "fonts.title.style", "fonts.title.size",
                                        "fonts.label.family", "fonts.label.style", "fonts.label.size",
                                        "hist_text_align", "hist_text_margin_percent", "hist_bar_gap_percent"}));
}

TEST(FontProfile, OnlyFontsLeavesHistogramTextAndBadInputChangesNothing) {
    Settings s;
    s.hist_text_align = "Mittig";
    s.hist_text_margin_percent = "7";
    std::vector<std::string> families = {"Segoe UI"};
    // "Zentriert" is not an alignment on offer, so the present one stays, while the watermark
    // style from the same profile is still applied.
    restore_font_profile_state(s, families, Json::parse(R"({"fonts": {"watermark": {"style": "Fett"}},
                                                            "hist_text_align": "Zentriert"})"));
    EXPECT_EQ(s.fonts[4].style, "Fett");
    EXPECT_EQ(s.hist_text_align, "Mittig");
    EXPECT_EQ(s.hist_text_margin_percent, "7");

    Settings unchanged = s;
    // Valid JSON of the wrong shape: no object at the top, a list for the fonts, null for a
    // percentage. Each must return an empty list and leave the settings as they are.
    for (const char* bad : {"[1]", "\"fonts\"", "{\"fonts\": [1]}", "{\"hist_text_margin_percent\": null}"}) {
        EXPECT_TRUE(restore_font_profile_state(s, families, Json::parse(bad)).empty()) << bad;
        EXPECT_EQ(s, unchanged) << bad;
    }
}

TEST(FontProfile, ResetGivesDefaultsAndNamesEveryKey) {
    Settings s;
    s.fonts[2] = {"Arial", "Fett", "30"};
    s.hist_text_align = "Mittig";
    s.hist_text_margin_percent = "9";
    s.hist_bar_start_percent = "60";
    s.hist_bar_gap_percent = "1";
    s.top_count = "7";
    auto written = reset_font_settings(s);
    Settings expected;
    // The reset is limited to fonts and histogram text, so top_count has to survive it.
    expected.top_count = "7";
    EXPECT_EQ(s, expected);
    // Five groups with three keys each, plus the four histogram settings: 15 + 4.
    EXPECT_EQ(written.size(), 19u);
}
