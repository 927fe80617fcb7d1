// The ui and selection records as the settings file holds them, compared byte for byte with
// files written by an earlier version: a user's settings file must not change its form.
// BRIVANO_UPDATE_GOLDEN=1 rewrites the files after a deliberate change of the format.
#include "core/settings_file.h"
#include "support/temp_dir.h"
#include "workbench/settings_records.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace brivano::workbench;
using brivano::core::dump_json;
using brivano::test::read_file;
namespace fs = std::filesystem;

namespace {

const fs::path GOLDEN = fs::path(BRIVANO_TEST_DATA) / "settings";

// Every holder away from its default, texts with blanks around where the writers trim, numbers
// out of range where they clamp, options outside their lists where they fall back.
Settings every_field_changed() {
    Settings s;
    s.animation_speed = 2.5;
    s.interpolate_missing_values = false;
    s.spread_duplicate_times = true;
    s.quick_preview_only = true;
    s.time_sort = "Text";
    s.histogram_scale = "Frame-Maximum";
    s.hist_text_align = "Mittig";
    s.hist_text_margin_percent = " 5 ";
    s.hist_bar_start_percent = "40";
    s.hist_bar_gap_percent = "2,5";
    s.chart_title_override = " Umfrage „2025“ ";
    s.show_x_variable = false;
    s.show_frame_number = true;
    s.background_strength_percent = "50";
    s.fonts[0] = {"Arial", "Fett", "14"};
    s.fonts[1] = {"Calibri", "Kursiv", "7,6"};
    s.fonts[2] = {"DejaVu Sans", "Fett kursiv", "abc"};
    s.fonts[3] = {"Tahoma", "Fett", "100"};
    s.fonts[4] = {"Verdana", "Kein Stil", "3"};
    s.video_duration_seconds = "45,5";
    s.video_end_pause_seconds = "0";
    s.video_repeat_count = "2";
    s.video_size_preset = "Custom";
    s.video_width = "300";
    s.video_height = "x";
    s.video_fps = "30";
    s.video_compression = "Hoch (CRF 18)";
    s.watermark_site = "   ";
    s.background_image = " /bilder/hinter grund.png ";
    s.background_mode = "Inset";
    s.background_inset = " 10,20,300,200 ";
    s.render_mode = "4D";
    s.number_format = "Punkte";
    s.decimal_places = " 2 ";
    s.conversion_formula = " = Zahl/1000 GWh ";
    s.unit_label = " % ";
    s.value_factor = "";
    s.top_count = "12,5";
    s.music_library_path = " /musik/lib.sqlite ";
    s.music_auto_suggest = false;
    s.music_include_license = false;
    s.music_credit_mode = "Abspann";
    s.music_volume = "150";
    s.music_credit_seconds = "12,5";
    s.bar_images_folder = " /bilder/flaggen ";
    s.bar_image_shape = "Sechseck";
    s.time_field = "Jahr";
    s.category_field = "Partei";
    s.value_field = "Stimmen %";
    s.filter_field = "Land";
    s.filter_value = "(4 Werte)";
    s.filter_values = {"Zürich", "bern", "Ärzte", "Aarau", "Zürich"};
    s.accumulate = true;
    s.aggregation = "Summieren";
    s.exclude_aggregates = false;
    s.detected_aggregates_excluded = true;
    s.auto_play = false;
    s.exclusion_mode = "include";
    s.excluded_values = {"Welt", "EU", "andere", "EU"};
    s.excluded_periods = {"2020-01-01", "2019", "abc", "1999-12-31"};
    s.manual_order_labels = {"SPD", "CDU", "Grüne", "SPD"};
    return s;
}

void expect_golden(const std::string& name, const std::string& written) {
    const fs::path file = GOLDEN / name;
    if (const char* update = std::getenv("BRIVANO_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        std::ofstream(file, std::ios::binary) << written;
        GTEST_SKIP() << "rewrote " << file;
    }
    ASSERT_TRUE(fs::exists(file)) << file;
    EXPECT_EQ(written, read_file(file)) << name;
}

}  // namespace

TEST(SettingsGolden, EveryFieldDiffersFromItsDefault) {
    // Otherwise the changed state would not show a record writer that ignores a holder.
    const Settings changed = every_field_changed();
    const Settings defaults;
    for (auto key : setting_keys()) EXPECT_NE(get_setting(changed, key), get_setting(defaults, key)) << key;
}

TEST(SettingsGolden, RecordsOfTheDefaults) {
    expect_golden("ui_defaults.json", dump_json(ui_settings(Settings{})));
    expect_golden("selection_defaults.json", dump_json(selection_record(Settings{})));
}

TEST(SettingsGolden, RecordsWithEveryFieldChanged) {
    expect_golden("ui_changed.json", dump_json(ui_settings(every_field_changed())));
    expect_golden("selection_changed.json", dump_json(selection_record(every_field_changed())));
}
