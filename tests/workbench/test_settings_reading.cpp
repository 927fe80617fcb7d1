/*
 * Feeds small hand-made ui records to read_settings and checks the holders that result. Most tests
 * are tables of one key, its stored value and the expected holder, run through read_one, so that
 * the other holders stay at their defaults. They cover numbers, options, free texts and flags in
 * turn. The last two tests start from a full record made by ui_settings, once read back unchanged
 * and once with its values replaced by a wrong type.
 */
#include "workbench/fonts.h"
#include "workbench/settings_records.h"

#include <gtest/gtest.h>

using namespace brivano::workbench;
using brivano::core::Json;

namespace {

Settings read(const Json& ui) {
    // The list is built anew for each read, so nothing a read does to it can reach the next case.
    // It contains the family the default fonts use.
    std::vector<std::string> families = arrange_font_families({"Segoe UI"});
    return read_settings(ui, families);
}

// The record has this one key; a missing key leaves its holder at the default.
Settings read_one(const char* key, const Json& value) { return read(Json::object({{key, value}})); }

// Works for text holders only; std::get throws if the key names a flag, number or list.
std::string text_of(const Settings& s, const char* key) { return std::get<std::string>(get_setting(s, key)); }

}  // namespace

TEST(ReadingAtStart, UiThatIsNoObjectGivesEveryDefault) {
    // Json() is null. The empty object is included as the valid record with nothing in it.
    for (const Json& ui : {Json::array({1, 2}), Json("ui"), Json(), Json(7), Json::object()})
        EXPECT_EQ(read(ui), Settings{}) << ui.dump();
}

TEST(ReadingAtStart, AnimationSpeedIsReadAsNumberAndClamped) {
    // Values outside the limits move to the nearest one, 50 to 10 and 0.1 to 0.25. Zero is not
    // clamped to 0.25 but counts as no value and gives 1.0, as do true, null and unreadable text.
    // A text with a decimal comma is accepted.
    const std::pair<Json, double> cases[] = {
        {50, 10.0},    {0.1, 0.25}, {"abc", 1.0},
        {"2,5", 2.5},  {3, 3.0},    {0, 1.0},
        {"", 1.0},     {true, 1.0}, {Json::array({2}), 1.0},
        {Json(), 1.0},
    };
    // Exact comparison is fine, since the expected values have exact binary forms.
    for (const auto& [stored, expected] : cases)
        EXPECT_EQ(read_one("animation_speed", stored).animation_speed, expected) << stored.dump();
}

TEST(ReadingAtStart, OptionsFallBackToTheirDefault) {
    struct Case {
        const char* key;
        Json stored;
        const char* expected;
    };
    // An option is matched by its text, so the number 30 finds "30" while 29 falls back in either
    // type. number_format is stored as a token and held as a label: "dot" becomes "Punkte".
    const Case cases[] = {
        {"time_sort", "Datum", "Wert"},
        {"time_sort", "Text", "Text"},
        {"histogram_scale", "Maximum", "Gesamtmaximum"},
        {"histogram_scale", "Frame-Maximum", "Frame-Maximum"},
        {"hist_text_align", "rechts", "Rechtsbündig"},
        {"hist_text_align", "Mittig", "Mittig"},
        {"video_size_preset", "8K (7680x4320)", "HD (1280x720)"},
        {"video_size_preset", "Custom", "Custom"},
        {"video_fps", 29, "24"},
        {"video_fps", "29", "24"},
        {"video_fps", 30, "30"},
        {"video_fps", "60", "60"},
        {"video_compression", "Mittel", "Normal (CRF 23)"},
        {"video_compression", "Klein (CRF 28)", "Klein (CRF 28)"},
        {"background_mode", "Kacheln", "Einpassen"},
        {"background_mode", "Inset", "Inset"},
        {"music_credit_mode", "Laut", "Unten einzeilig"},
        {"music_credit_mode", "Abspann", "Abspann"},
        {"number_format", "dot", "Punkte"},
        {"number_format", "blank", "Blanks"},
        {"number_format", "comma", "Keine"},
        {"number_format", 1, "Keine"},
        // Not an option setting: read unchanged, so neither 2D nor 3D is chosen.
        {"render_mode", "4D", "4D"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text_of(read_one(c.key, c.stored), c.key), c.expected) << c.key << " " << c.stored.dump();
    // A text of a million characters is cut to 4096 characters (whole ones: "ä" is two bytes).
    std::string huge;
    // Each round adds two characters in three bytes, which makes 1,000,000 characters in 1,500,000
    // bytes.
    for (int i = 0; i < 500'000; ++i) huge += "äx";
    const std::string unit = text_of(read_one("unit_label", huge), "unit_label");
    // 4096 characters are 2048 pairs of three bytes, 6144 bytes; a cut counted in bytes would give
    // another size.
    EXPECT_EQ(unit.size(), 2048u * 3);
    EXPECT_EQ(unit.substr(0, 3), "äx");
}

TEST(ReadingAtStart, TextsAndNumbersTakeTheStoredTextOrTheDefault) {
    struct Case {
        const char* key;
        Json stored;
        const char* expected;
    };
    // Null, an empty text, false, an object and the number 0 count as no value, so a stored pause
    // of 0 gives "5"; the repeat count shows "0" because that is its default. The text "0" is
    // kept. Blanks stay too, as in "  50 ", since trimming belongs to the writers.
    const Case cases[] = {
        {"decimal_places", Json(), "Auto"},
        {"decimal_places", "", "Auto"},
        {"decimal_places", 3, "3"},
        {"decimal_places", "7", "7"},
        {"video_end_pause_seconds", 0, "5"},
        {"music_volume", 0, "32"},
        {"music_volume", 0.0, "32"},
        {"music_credit_seconds", 0, "4"},
        {"video_repeat_count", 0, "0"},
        {"video_repeat_count", 3, "3"},
        {"video_duration_seconds", 45, "45"},
        {"video_duration_seconds", 12.5, "12.5"},
        {"video_duration_seconds", 1e16, "1e+16"},
        {"top_count", "", "10"},
        {"top_count", false, "10"},
        {"top_count", Json::object(), "10"},
        {"hist_text_margin_percent", "0", "0"},
        {"hist_bar_start_percent", "  50 ", "  50 "},
        {"watermark_site", "", "www.brivano-kavunde.de"},
        {"watermark_site", "beispiel.de", "beispiel.de"},
        {"value_factor", 0.001, "0.001"},
        {"chart_title_override", "Wahl „2025“", "Wahl „2025“"},
        {"video_width", 1920, "1920"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text_of(read_one(c.key, c.stored), c.key), c.expected) << c.key << " " << c.stored.dump();
}

TEST(ReadingAtStart, FlagsTakeTheStoredTruthOrTheDefault) {
    struct Case {
        const char* key;
        Json stored;
        bool expected;
    };
    // Numbers count as truth values, 0 as false and 1 as true; null, texts and arrays give the
    // default. Where the stored value counts, the expected result differs from the default, so a
    // reader that ignored it would fail.
    const Case cases[] = {
        {"interpolate_missing_values", false, false},
        {"interpolate_missing_values", Json(), true},
        {"interpolate_missing_values", "false", true},  // a text is no truth value
        {"spread_duplicate_times", true, true},
        {"spread_duplicate_times", 1, true},
        {"show_x_variable", 0, false},
        {"music_include_license", Json::array(), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::get<bool>(get_setting(read_one(c.key, c.stored), c.key)), c.expected)
            << c.key << " " << c.stored.dump();
}

TEST(ReadingAtStart, WrittenRecordReadsBackToTheSameHolders) {
    // Changes only holders that the ui record carries, with values the writers leave as they are;
    // others could not come back equal.
    Settings s;
    s.animation_speed = 0.75;
    s.quick_preview_only = true;
    s.time_sort = "Text";
    s.hist_text_align = "Linksbündig";
    s.fonts[1] = {"Arial", "Fett kursiv", "13"};
    s.video_duration_seconds = "90";
    s.video_end_pause_seconds = "12";
    s.video_repeat_count = "1";
    s.video_size_preset = "Full HD (1920x1080)";
    // Must match the preset, because the record takes width and height from a known preset and not
    // from these texts.
    s.video_width = "1920";
    s.video_height = "1080";
    s.video_fps = "60";
    s.watermark_site = "beispiel.de";
    s.render_mode = "3D";
    s.number_format = "Blanks";
    s.decimal_places = "2";
    s.top_count = "15";
    s.music_credit_mode = "Kein sichtbarer Hinweis";
    s.music_volume = "50";
    s.music_credit_seconds = "8";
    std::vector<std::string> families = arrange_font_families({"Arial", "Segoe UI"});
    Settings back = read_settings(ui_settings(s), families);
    // Numbers come back in their written form.
    s.music_volume = "50.0";
    EXPECT_EQ(back, s);
}

TEST(ReadingAtStart, EveryUiKeyOfTheWrongTypeFallsBackWithoutThrowing) {
    Json ui = ui_settings(Settings{});
    // The loop variable refers into ui, so the assignment replaces the value in place. An array
    // fits no entry, not even `fonts`, which is an object.
    for (auto& [key, value] : ui.items()) value = Json::array({Json::object({{"x", nullptr}})});
    // Declared outside the assertion so that the result can be compared after it.
    Settings s;
    ASSERT_NO_THROW(s = read(ui));
    EXPECT_EQ(s, Settings{});
}
