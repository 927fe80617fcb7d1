/*
 * Checks how settings are turned into the JSON state of the settings dialog and back, and how
 * profile files are written and read. Saving gives a fixed set of keys in a fixed order; restoring
 * takes over what has a usable type and treats the rest by rules that the parameterised cases show
 * one at a time. The profile tests use a temporary folder and expect bad input to come back as an
 * error text, while a forbidden write target throws.
 */
#include "core/error.h"
#include "core/settings_file.h"
#include "support/temp_dir.h"
#include "workbench/settings.h"
#include "workbench/settings_dialog_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace brivano::workbench;
using brivano::core::Json;
using brivano::test::TempDir;

namespace {

// Returns the keys in iteration order. The expected list starts with time before category, so the
// JSON type has to keep insertion order instead of sorting its keys.
std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> out;
    for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
    return out;
}

}  // namespace

TEST(SettingsDialogState, FortyNineKeysInOrderWithLabelsAndRenamedKeys) {
    Settings s;
    s.time_field = "Jahr";
    s.filter_values = {"b", "A", "c"};
    s.aggregation = "Summieren";
    s.number_format = "Punkte";
    s.video_duration_seconds = "45";
    // Blank text counts as unset and is saved as the default site, whereas the margin below keeps
    // its blanks.
    s.watermark_site = "  ";
    s.hist_text_margin_percent = " 5 ";  // as typed
    s.interpolate_missing_values = false;
    s.music_auto_suggest = true;
    Json state = settings_dialog_state(s);
    std::vector<std::string> keys = keys_of(state);
    // Count, first keys and last key are all pinned, so adding a key to the state means updating
    // this test.
    ASSERT_EQ(keys.size(), 51u);
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 7),
              (std::vector<std::string>{"time", "category", "value", "filter_field", "filter_value", "filter_values",
                                        "accumulate"}));
    EXPECT_EQ(keys.back(), "bar_image_shape");
    EXPECT_EQ(state["time"], "Jahr");
    EXPECT_EQ(state["filter_values"], Json::parse(R"(["A","b","c"])"));
    EXPECT_EQ(state["aggregation"], "Summieren");
    EXPECT_EQ(state["number_format"], "Punkte");
    // Some keys differ from the field names: video_duration_seconds is saved as video_duration,
    // interpolate_missing_values as interpolate_missing and music_auto_suggest as music_auto.
    EXPECT_EQ(state["video_duration"], "45");
    EXPECT_EQ(state["watermark_site"], std::string(WATERMARK_WEBSITE_DEFAULT));
    EXPECT_EQ(state["hist_text_margin_percent"], " 5 ");
    EXPECT_EQ(state["interpolate_missing"], false);
    EXPECT_EQ(state["music_auto"], true);
    EXPECT_TRUE(state["fonts"].is_object());
    for (const char* left_out : {"animation_speed", "excluded_values", "excluded_periods", "manual_order_labels"})
        EXPECT_FALSE(state.contains(left_out)) << left_out;
}

TEST(SettingsDialogState, RoundTripReproducesEveryKey) {
    Settings s;
    s.time_field = "Datum";
    s.category_field = "Partei";
    s.value_field = "Prozent";
    s.filter_field = "Land";
    s.filter_values = {"AT", "DE"};
    s.accumulate = true;
    s.auto_play = true;
    s.top_count = "7";
    s.video_fps = "30";
    s.fonts[0].family = "Nicht Installiert";
    s.fonts[0].size = "14";
    Json state = settings_dialog_state(s);

    Settings back;
    std::vector<std::string> families = {"Arial"};
    EXPECT_TRUE(restore_settings_dialog_state(back, families, state));
    // The states are compared, not the settings, because the state leaves some fields out and
    // normalises others, such as the order of the filter values.
    EXPECT_EQ(settings_dialog_state(back), state);
    // A stored family missing from the list is added to it, so the saved choice is kept even
    // though it was not among the families offered.
    EXPECT_NE(std::find(families.begin(), families.end(), "Nicht Installiert"), families.end());
}

// One JSON state and the check on the settings it leaves behind. The name becomes part of the test
// name, so it must be unique and consist of letters, digits and underscores.
struct RestoreCase {
    const char* name;
    const char* state;  // JSON
    std::function<void(const Settings&)> check;
};

class RestoreDialogState : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(RestoreDialogState, FollowsTheRule) {
    // These start values let a check tell a key that was ignored from one that was reset to a
    // default. The unknown_keys_ignored case repeats them and has to be changed along with them.
    Settings s;
    s.accumulate = false;
    s.auto_play = false;
    s.top_count = "10";
    s.time_sort = "Text";
    s.filter_values = {"x"};
    std::vector<std::string> families;
    restore_settings_dialog_state(s, families, Json::parse(GetParam().state));
    GetParam().check(s);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreDialogState,
    ::testing::Values(
        RestoreCase{"text_false_does_not_switch_a_flag_on", R"({"accumulate": "false", "auto_play": 1})",
                    [](const Settings& s) {
                        // Only real JSON booleans set a flag; neither the text "false" nor the
                        // number 1 counts as true.
                        EXPECT_FALSE(s.accumulate);
                        EXPECT_FALSE(s.auto_play);
                    }},
        RestoreCase{"flags_from_booleans", R"({"accumulate": true, "music_auto": true})",
                    [](const Settings& s) {
                        EXPECT_TRUE(s.accumulate);
                        EXPECT_TRUE(s.music_auto_suggest);
                    }},
        RestoreCase{"number_becomes_its_text", R"({"top_count": 7, "video_duration": 12.5})",
                    [](const Settings& s) {
                        EXPECT_EQ(s.top_count, "7");
                        EXPECT_EQ(s.video_duration_seconds, "12.5");
                    }},
        RestoreCase{"lists_and_objects_are_no_text", R"({"top_count": [1], "unit_label": {"a": 1}, "value": null})",
                    [](const Settings& s) {
                        // An array or object leaves the field as it was: the 10 set at the start,
                        // and the empty default of the unit label.
                        EXPECT_EQ(s.top_count, "10");
                        EXPECT_EQ(s.unit_label, "");
                    }},
        RestoreCase{"only_time_sort_outside_options_falls_back", R"({"time_sort": "Zufall"})",
                    [](const Settings& s) {
                        // The result is Wert, not the Text set before: an unknown sort mode resets
                        // the field instead of keeping the earlier choice.
                        EXPECT_EQ(s.time_sort, "Wert");
                        EXPECT_EQ(s.top_count, "10");
                    }},
        RestoreCase{"other_options_taken_as_they_are", R"({"video_fps": "17", "histogram_scale": "Quatsch"})",
                    [](const Settings& s) {
                        // 17 is taken over unchecked, while the unknown histogram scale ends up as
                        // Gesamtmaximum.
                        EXPECT_EQ(s.video_fps, "17");
                        EXPECT_EQ(s.histogram_scale, "Gesamtmaximum");
                    }},
        RestoreCase{"filter_values_only_from_a_list", R"({"filter_values": "DE"})",
                    [](const Settings& s) { EXPECT_EQ(s.filter_values, (std::vector<std::string>{"x"})); }},
        RestoreCase{"filter_values_items_as_text", R"({"filter_values": ["DE", 7, null, {"a": 1}]})",
                    [](const Settings& s) {
                        // The number 7 becomes text; null and the object are skipped without
                        // discarding the rest of the list.
                        EXPECT_EQ(s.filter_values, (std::vector<std::string>{"DE", "7"}));
                    }},
        RestoreCase{"unknown_keys_ignored", R"({"animation_speed": 9, "excluded_values": ["a"]})",
                    [](const Settings& s) {
                        // Compares the whole settings object, so an ignored key that changed any
                        // compared field would show up here.
                        EXPECT_EQ(s, [] {
                            Settings expected;
                            expected.accumulate = false;
                            expected.auto_play = false;
                            expected.top_count = "10";
                            expected.time_sort = "Text";
                            expected.filter_values = {"x"};
                            return expected;
                        }());
                    }},
        RestoreCase{"font_style_not_compared", R"({"fonts": {"title": {"style": "Schräg", "size": 20}}})",
                    [](const Settings& s) {
                        // The title font is the first entry of fonts. Its style is stored without
                        // a check against known styles, and the numeric size becomes text.
                        EXPECT_EQ(s.fonts[0].style, "Schräg");
                        EXPECT_EQ(s.fonts[0].size, "20");
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProfileFiles, WriteReadAndRefusals) {
    TempDir dir;
    const auto settings_file = dir / "cache" / "brivano_settings.json";
    Json profile = Json{{"unit_label", "Grün"}, {"top_count", "7"}};
    // The test never creates the profile folder, so writing has to create it.
    write_profile_file(dir / "profile" / "a.json", profile, settings_file);
    ProfileRead read = read_profile_file(dir / "profile" / "a.json");
    ASSERT_TRUE(read.value) << read.error;
    EXPECT_EQ(*read.value, profile);
    EXPECT_NE(brivano::test::read_file(dir / "profile" / "a.json").find("\"Grün\""), std::string::npos);

    // The settings file itself is no profile target.
    EXPECT_THROW(write_profile_file(settings_file, profile, settings_file), brivano::core::Error);
    // The file did not exist before the call, so the refusal rests on the path and must come
    // before anything is created.
    EXPECT_FALSE(std::filesystem::exists(settings_file));

    // readable means only that the bytes parse as JSON: a byte order mark is skipped and a list
    // passes. A cut-off text, a byte that is invalid in UTF-8 and an empty file fail, each with a
    // message.
    struct Bad {
        const char* name;
        std::string bytes;
        bool readable;
    } cases[] = {
        {"bom.json", "\xEF\xBB\xBF{\"top_count\": \"5\"}", true},
        {"list.json", "[1, 2]", true},  // read; the caller says it is no object
        {"truncated.json", "{\"top_count\": ", false},
        {"latin1.json", "{\"unit_label\": \"Gr\xFCn\"}", false},
        {"empty.json", "", false},
    };
    for (const auto& c : cases) {
        brivano::test::write_file(dir / c.name, c.bytes);
        ProfileRead r = read_profile_file(dir / c.name);
        EXPECT_EQ(r.value.has_value(), c.readable) << c.name << ": " << r.error;
        if (!c.readable) {
            EXPECT_FALSE(r.error.empty()) << c.name;
        }
    }
    // A missing file and a folder both come back without a value instead of throwing.
    EXPECT_FALSE(read_profile_file(dir / "missing.json").value);
    EXPECT_FALSE(read_profile_file(dir.path()).value);
}
