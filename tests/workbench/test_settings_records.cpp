/*
 * Pins what ui_settings and selection_record write for given holders. Two tests compare the
 * complete dumped text, so the order of keys, the indentation and the form of numbers count as
 * well as the values. known_state supplies the holders for the selection text and for the
 * comparison of the two records with each other. The table tests then take one rule at a time,
 * each case from fresh defaults, and the last one covers the readers that turn percentage texts
 * into clamped numbers.
 */
#include "core/settings_file.h"
#include "workbench/settings_records.h"

#include <gtest/gtest.h>

#include <functional>

using namespace brivano::workbench;
using brivano::core::dump_json;
using brivano::core::Json;

namespace {

// Inserted right after the "fonts" key of the expected text, so the first brace has no indentation
// while the lines below carry that of their depth in the whole record. The holders keep sizes as
// text; the record has them as numbers.
const char* const DEFAULT_FONTS_JSON = R"json({
    "title": {
      "family": "Segoe UI",
      "style": "Normal",
      "size": 12
    },
    "label": {
      "family": "Segoe UI",
      "style": "Normal",
      "size": 9
    },
    "value": {
      "family": "Segoe UI",
      "style": "Normal",
      "size": 9
    },
    "footer": {
      "family": "Segoe UI",
      "style": "Normal",
      "size": 8
    },
    "watermark": {
      "family": "Segoe UI",
      "style": "Normal",
      "size": 11
    }
  })json";

// A state with something unusual in nearly every holder.
Settings known_state() {
    // Holders not set here, such as music_include_license and the label font, show that defaults
    // are written among changed values.
    Settings s;
    s.animation_speed = 2.5;
    s.time_field = "Jahr";
    s.category_field = "Partei";
    s.value_field = "Stimmen %";
    s.accumulate = true;
    // A label in the holder; the selection stores the token "sum" for it.
    s.aggregation = "Summieren";
    s.number_format = "Punkte";
    // The blanks tell the records apart: the selection keeps " 2 ", the ui record has "2". The
    // same goes for the formula and the unit below.
    s.decimal_places = " 2 ";
    s.conversion_formula = " = Zahl/1000 GWh ";
    s.unit_label = " % ";
    // Empty stays empty in the selection, while the ui record writes "1".
    s.value_factor = "";
    // A decimal comma is accepted, and the half is rounded to the even neighbour: 12.5 gives 12.
    s.top_count = "12,5";
    s.video_duration_seconds = "45";
    s.video_end_pause_seconds = "0";
    s.video_repeat_count = "2";
    // Without "Custom" the two texts below would not be used. 300 is raised to 640, and the
    // unreadable "x" gives the default height 720.
    s.video_size_preset = "Custom";
    s.video_width = "300";
    s.video_height = "x";
    s.video_fps = "30";
    s.video_compression = "Hoch (CRF 18)";
    // Blanks alone count as empty, so both records get the default site.
    s.watermark_site = "   ";
    s.background_image = " /bilder/hinter grund.png ";
    s.background_mode = "Inset";
    s.background_inset = " 10,20,300,200 ";
    // Neither 2D nor 3D: the selection keeps the text, the ui record writes "2D".
    s.render_mode = "4D";
    s.filter_field = "Land";
    s.filter_value = "(4 Werte)";
    // Unsorted and with a duplicate. The selection has each value once, sorted without regard to
    // case: "Aarau", "bern", "Zürich", "Ärzte". Umlauts are not sorted as their base letters, so
    // "Ärzte" comes last.
    s.filter_values = {"Zürich", "bern", "Ärzte", "Aarau", "Zürich"};
    s.exclude_aggregates = false;
    s.interpolate_missing_values = false;
    s.spread_duplicate_times = true;
    s.quick_preview_only = true;
    s.time_sort = "Text";
    s.histogram_scale = "Frame-Maximum";
    s.hist_text_align = "Mittig";
    // Trimmed to "5" in both records, unlike the texts with blanks further up, which only the ui
    // record trims.
    s.hist_text_margin_percent = " 5 ";
    s.hist_bar_start_percent = "40";
    s.hist_bar_gap_percent = "2,5";
    s.chart_title_override = " Umfrage ";
    s.show_x_variable = false;
    s.show_frame_number = true;
    s.background_strength_percent = "50";
    s.fonts[0] = {"Arial", "Fett", "14"};
    // An unreadable size takes the default of its own group, here 9 for the value font.
    s.fonts[2] = {"DejaVu Sans", "Kursiv", "abc"};
    // Only the size is set; it is limited to 72, and family and style stay at their defaults.
    s.fonts[3].size = "100";
    // The size is written as 11, not rounded up to 12.
    s.fonts[4] = {"Segoe UI", "Fett kursiv", "11,7"};
    s.excluded_values = {"Welt", "EU", "andere"};
    // Sorted as texts, whether or not they are dates: "1999-12-31", "2019", "2020-01-01", "abc".
    s.excluded_periods = {"2020-01-01", "2019", "abc", "1999-12-31"};
    s.music_library_path = " /musik/lib.sqlite ";
    s.music_auto_suggest = false;
    s.music_credit_mode = "Abspann";
    // Above the limit, so written as 100.0.
    s.music_volume = "150";
    s.music_credit_seconds = "12,5";
    // This order is the user's own and is written as it stands, in contrast to the sorted lists.
    s.manual_order_labels = {"SPD", "CDU", "Grüne"};
    s.bar_images_folder = " /bilder/flaggen ";
    s.bar_image_shape = "Kreis";
    return s;
}

}  // namespace

TEST(UiRecord, DefaultsAreWrittenByteExact) {
    // The raw strings need the delimiter `json`: texts such as "HD (1280x720)" contain a bracket
    // followed by a quote, which would end a plain raw string. Numeric holders appear here in
    // three forms: counts and seconds as whole numbers, speed and volume with a decimal place,
    // percentages and the frame rate as text.
    const std::string expected = std::string(R"json({
  "animation_speed": 1.0,
  "interpolate_missing_values": true,
  "spread_duplicate_times": false,
  "quick_preview_only": false,
  "time_sort": "Wert",
  "histogram_scale": "Gesamtmaximum",
  "hist_text_align": "Rechtsbündig",
  "hist_text_margin_percent": "3",
  "hist_bar_start_percent": "35",
  "hist_bar_gap_percent": "4",
  "chart_title_override": "",
  "show_x_variable": true,
  "show_frame_number": false,
  "background_strength_percent": "22",
  "fonts": )json") + DEFAULT_FONTS_JSON +
                                 R"json(,
  "video_duration_seconds": 30,
  "video_end_pause_seconds": 5,
  "video_repeat_count": 0,
  "video_size_preset": "HD (1280x720)",
  "video_width": 1280,
  "video_height": 720,
  "video_fps": "24",
  "video_compression": "Normal (CRF 23)",
  "watermark_site": "www.brivano-kavunde.de",
  "background_image": "",
  "background_mode": "Einpassen",
  "background_inset": "40,120,420,240",
  "render_mode": "2D",
  "number_format": "none",
  "decimal_places": "Auto",
  "conversion_formula": "",
  "unit_label": "",
  "value_factor": "1",
  "top_count": 10,
  "music_library_path": "",
  "music_auto_suggest": true,
  "music_include_license": true,
  "music_credit_mode": "Unten einzeilig",
  "music_volume": 32.0,
  "music_credit_seconds": 4,
  "bar_images_folder": "",
  "bar_image_shape": "Quadrat"
})json";
    const Json ui = ui_settings(Settings{});
    // A wrong number of keys is reported by itself, which is easier to read than the difference of
    // the long texts. A new ui key needs a change here and in the text.
    EXPECT_EQ(ui.size(), 42u);
    EXPECT_EQ(dump_json(ui), expected);
}

TEST(SelectionRecord, KnownStateIsWrittenByteExact) {
    // Shows the results for known_state side by side. Flags and most texts pass through, labels
    // with tokens become tokens, numbers are clamped and rounded, and the value lists are sorted
    // except for the manual order.
    const std::string expected = R"json({
  "time_field": "Jahr",
  "category_field": "Partei",
  "value_field": "Stimmen %",
  "accumulate": true,
  "aggregation": "sum",
  "number_format": "dot",
  "decimal_places": " 2 ",
  "conversion_formula": " = Zahl/1000 GWh ",
  "unit_label": " % ",
  "value_factor": "",
  "top_count": 12,
  "video_duration_seconds": 45,
  "video_end_pause_seconds": 0,
  "video_repeat_count": 2,
  "video_size_preset": "Custom",
  "video_width": 640,
  "video_height": 720,
  "video_fps": "30",
  "video_compression": "Hoch (CRF 18)",
  "watermark_site": "www.brivano-kavunde.de",
  "background_image": " /bilder/hinter grund.png ",
  "background_mode": "Inset",
  "background_inset": " 10,20,300,200 ",
  "render_mode": "4D",
  "filter_field": "Land",
  "filter_value": "(4 Werte)",
  "filter_values": [
    "Aarau",
    "bern",
    "Zürich",
    "Ärzte"
  ],
  "exclude_aggregates": false,
  "interpolate_missing_values": false,
  "spread_duplicate_times": true,
  "quick_preview_only": true,
  "time_sort": "Text",
  "histogram_scale": "Frame-Maximum",
  "hist_text_align": "Mittig",
  "hist_text_margin_percent": "5",
  "hist_bar_start_percent": "40",
  "hist_bar_gap_percent": "2,5",
  "chart_title_override": "Umfrage",
  "show_x_variable": false,
  "show_frame_number": true,
  "background_strength_percent": "50",
  "fonts": {
    "title": {
      "family": "Arial",
      "style": "Fett",
      "size": 14
    },
    "label": {
      "family": "Segoe UI",
      "style": "Normal",
      "size": 9
    },
    "value": {
      "family": "DejaVu Sans",
      "style": "Kursiv",
      "size": 9
    },
    "footer": {
      "family": "Segoe UI",
      "style": "Normal",
      "size": 72
    },
    "watermark": {
      "family": "Segoe UI",
      "style": "Fett kursiv",
      "size": 11
    }
  },
  "excluded_values": [
    "andere",
    "EU",
    "Welt"
  ],
  "excluded_periods": [
    "1999-12-31",
    "2019",
    "2020-01-01",
    "abc"
  ],
  "music_library_path": "/musik/lib.sqlite",
  "music_auto_suggest": false,
  "music_include_license": true,
  "music_credit_mode": "Abspann",
  "music_volume": 100.0,
  "music_credit_seconds": 12,
  "manual_order_labels": [
    "SPD",
    "CDU",
    "Grüne"
  ],
  "bar_images_folder": "/bilder/flaggen",
  "bar_image_shape": "Kreis"
})json";
    const Json selection = selection_record(known_state());
    // The 42 ui keys without animation_speed, plus twelve that only the selection has, such as the
    // data fields, the filter and the exclusions, make 53.
    EXPECT_EQ(selection.size(), 53u);
    EXPECT_EQ(dump_json(selection), expected);
}

TEST(UiRecord, SharedKeysDifferFromTheSelectionInExactlySevenPlaces) {
    // The state needs blanks, an empty factor and an unknown render mode; with plain defaults the
    // two records would agree on the shared keys.
    const Settings s = known_state();
    const Json ui = ui_settings(s);
    const Json selection = selection_record(s);
    std::vector<std::string> shared_differences;
    // Walks the ui record, so the differences are collected in its key order, and the expected
    // list below must follow that order.
    for (const auto& [key, value] : ui.items()) {
        // The one ui key that the selection lacks; it is checked and then skipped, as there is
        // nothing to compare.
        if (key == "animation_speed") {
            EXPECT_FALSE(selection.contains(key));
            continue;
        }
        // Has to come before the lookup: selection is const, so [] cannot add a missing key.
        ASSERT_TRUE(selection.contains(key)) << key;
        if (selection[key] != value) shared_differences.push_back(key);
    }
    // The brackets around the vector keep the preprocessor from taking the commas of its list as
    // separate macro arguments.
    EXPECT_EQ(shared_differences,
              (std::vector<std::string>{"background_image", "background_inset", "render_mode", "decimal_places",
                                        "conversion_formula", "unit_label", "value_factor"}));
    // Pins the ui side of the differences, which the list above gives by name only.
    EXPECT_EQ(ui["render_mode"], "2D");
    EXPECT_EQ(ui["decimal_places"], "2");
    EXPECT_EQ(ui["value_factor"], "1");
    EXPECT_EQ(ui["animation_speed"], 2.5);
}

TEST(UiRecord, WritingRules) {
    struct Case {
        const char* what;
        // A function instead of a single text, because the size cases must set the preset together
        // with the width or height.
        std::function<void(Settings&)> change;
        const char* key;
        Json expected;
    };
    // Numbers out of range go to the nearest limit, 25 to 20 for the top count, and unreadable
    // ones to the default, "zehn" to 10. Halves round to the even neighbour: 12,5 gives 12 and 7,5
    // gives 8. Options are not checked against their lists here: "29" frames and the sorting
    // "Datum" are written as held, and it is reading that falls back.
    const Case cases[] = {
        {"top 25", [](Settings& s) { s.top_count = "25"; }, "top_count", 20},
        {"top 2,6", [](Settings& s) { s.top_count = "2,6"; }, "top_count", 3},
        {"top 12,5", [](Settings& s) { s.top_count = "12,5"; }, "top_count", 12},
        {"top text", [](Settings& s) { s.top_count = "zehn"; }, "top_count", 10},
        {"custom width",
         [](Settings& s) {
             // Needed in the custom cases, since the default preset would write its own 1280 by
             // 720.
             s.video_size_preset = "Custom";
             s.video_width = "300";
         },
         "video_width", 640},
        {"custom height",
         [](Settings& s) {
             s.video_size_preset = "Custom";
             s.video_height = "hoch";
         },
         "video_height", 720},
        {"custom big",
         [](Settings& s) {
             s.video_size_preset = "Custom";
             // Above the upper limit for a custom width, which is 10000.
             s.video_width = "20000";
         },
         "video_width", 10000},
        {"custom 1000,5",
         [](Settings& s) {
             s.video_size_preset = "Custom";
             // The half goes to the even 1000, not to 1001.
             s.video_height = "1000,5";
         },
         "video_height", 1000},
        {"4K width",
         [](Settings& s) {
             // A known preset decides the size alone: the typed width "1" is neither used nor
             // clamped, and 3840 is written.
             s.video_size_preset = "4K (3840x2160)";
             s.video_width = "1";
         },
         "video_width", 3840},
        {"4K height",
         [](Settings& s) {
             s.video_size_preset = "4K (3840x2160)";
             // Unreadable, yet the default height is not used, because the preset supplies 2160.
             s.video_height = "x";
         },
         "video_height", 2160},
        {"VGA width", [](Settings& s) { s.video_size_preset = "VGA (640x480)"; }, "video_width", 640},
        {"unknown preset",
         [](Settings& s) {
             // Not a known preset, so the typed width counts as it does for "Custom"; 1920 differs
             // from the default 1280 and proves it.
             s.video_size_preset = "8K";
             s.video_width = "1920";
         },
         "video_width", 1920},
        {"duration 0", [](Settings& s) { s.video_duration_seconds = "0"; }, "video_duration_seconds", 1},
        {"duration big", [](Settings& s) { s.video_duration_seconds = "99999"; }, "video_duration_seconds", 3600},
        {"duration text", [](Settings& s) { s.video_duration_seconds = "lang"; }, "video_duration_seconds", 30},
        {"end pause -3", [](Settings& s) { s.video_end_pause_seconds = "-3"; }, "video_end_pause_seconds", 0},
        {"end pause 301", [](Settings& s) { s.video_end_pause_seconds = "301"; }, "video_end_pause_seconds", 300},
        {"repeat -2", [](Settings& s) { s.video_repeat_count = "-2"; }, "video_repeat_count", 0},
        {"repeat 7,5", [](Settings& s) { s.video_repeat_count = "7,5"; }, "video_repeat_count", 8},
        {"repeat 5000", [](Settings& s) { s.video_repeat_count = "5000"; }, "video_repeat_count", 5000},
        {"fps 29", [](Settings& s) { s.video_fps = "29"; }, "video_fps", "29"},
        {"fps 500", [](Settings& s) { s.video_fps = "500"; }, "video_fps", "120"},
        {"fps 0", [](Settings& s) { s.video_fps = "0"; }, "video_fps", "1"},
        {"fps 24.5", [](Settings& s) { s.video_fps = "24.5"; }, "video_fps", "24"},
        {"fps text", [](Settings& s) { s.video_fps = "schnell"; }, "video_fps", "24"},
        {"watermark blanks", [](Settings& s) { s.watermark_site = "  \t "; }, "watermark_site",
         "www.brivano-kavunde.de"},
        {"watermark trimmed", [](Settings& s) { s.watermark_site = " meine.de "; }, "watermark_site", "meine.de"},
        {"render 4D", [](Settings& s) { s.render_mode = "4D"; }, "render_mode", "2D"},
        {"render 3D", [](Settings& s) { s.render_mode = "3D"; }, "render_mode", "3D"},
        {"format Blanks", [](Settings& s) { s.number_format = "Blanks"; }, "number_format", "blank"},
        {"format Komma", [](Settings& s) { s.number_format = "Komma"; }, "number_format", "none"},
        {"decimals empty", [](Settings& s) { s.decimal_places = "  "; }, "decimal_places", "Auto"},
        {"decimals 7", [](Settings& s) { s.decimal_places = "7"; }, "decimal_places", "7"},
        {"factor empty", [](Settings& s) { s.value_factor = ""; }, "value_factor", "1"},
        {"factor trimmed", [](Settings& s) { s.value_factor = " 0,001 "; }, "value_factor", "0,001"},
        {"volume 150", [](Settings& s) { s.music_volume = "150"; }, "music_volume", 100.0},
        {"volume 12,5", [](Settings& s) { s.music_volume = "12,5"; }, "music_volume", 12.5},
        {"volume text", [](Settings& s) { s.music_volume = "laut"; }, "music_volume", 32.0},
        {"credit 61", [](Settings& s) { s.music_credit_seconds = "61"; }, "music_credit_seconds", 60},
        {"credit text", [](Settings& s) { s.music_credit_seconds = "x"; }, "music_credit_seconds", 4},
        {"time sort as held", [](Settings& s) { s.time_sort = "Datum"; }, "time_sort", "Datum"},
        {"title trimmed", [](Settings& s) { s.chart_title_override = "\tTitel  "; }, "chart_title_override", "Titel"},
        {"percent as typed", [](Settings& s) { s.hist_bar_gap_percent = " 12 "; }, "hist_bar_gap_percent", "12"},
    };
    for (const auto& c : cases) {
        // Fresh defaults for each case, so no change carries over to the next one.
        Settings s;
        c.change(s);
        EXPECT_EQ(ui_settings(s)[c.key], c.expected) << c.what;
    }
}

TEST(SelectionRecord, AggregationIsStoredAsToken) {
    // "Median" is not among the offered labels and gets "none", the same token as "Einzelwerte".
    // The ui record has no aggregation key, so only the selection is tested.
    const std::pair<const char*, const char*> cases[] = {
        {"Einzelwerte", "none"},           {"Mittelwert bilden", "average"},       {"Summieren", "sum"},
        {"Letzten Wert nehmen", "latest"}, {"Automatisch zusammenführen", "auto"}, {"Median", "none"},
    };
    for (const auto& [label, token] : cases) {
        Settings s;
        s.aggregation = label;
        EXPECT_EQ(selection_record(s)["aggregation"], token) << label;
    }
}

TEST(PercentageReaders, ReadCommaClampAndFallBack) {
    struct Case {
        // Pointer to the text holder that the reader beside it takes its value from. The two must
        // belong together, or the reader would see an unchanged default.
        std::string Settings::*field;
        double (*reader)(const Settings&);
        const char* text;
        double expected;
    };
    // The limits differ by holder: the bar start stays within 15 and 85, the gap goes up to 10,
    // the margin up to 40. For the bar gap the limit acts in the reader and not in the record: "
    // 12 " is written as "12" but read as 10. "inf" counts as unreadable and gives the default 22,
    // not the upper limit 100.
    const Case cases[] = {
        {&Settings::music_volume, music_volume_percent, "150", 100.0},
        {&Settings::music_volume, music_volume_percent, "-5", 0.0},
        {&Settings::music_volume, music_volume_percent, "leise", 32.0},
        {&Settings::music_volume, music_volume_percent, "", 32.0},
        {&Settings::hist_bar_start_percent, hist_bar_start_percent, "5", 15.0},
        {&Settings::hist_bar_start_percent, hist_bar_start_percent, "90", 85.0},
        {&Settings::hist_bar_start_percent, hist_bar_start_percent, "x", 35.0},
        {&Settings::hist_bar_gap_percent, hist_bar_gap_percent, "12", 10.0},
        {&Settings::hist_bar_gap_percent, hist_bar_gap_percent, "x", 4.0},
        {&Settings::hist_text_margin_percent, hist_text_margin_percent, "3,5", 3.5},
        {&Settings::hist_text_margin_percent, hist_text_margin_percent, " 41 ", 40.0},
        {&Settings::hist_text_margin_percent, hist_text_margin_percent, "-1", 0.0},
        {&Settings::background_strength_percent, background_strength_percent, "22,5", 22.5},
        {&Settings::background_strength_percent, background_strength_percent, "inf", 22.0},
        {&Settings::background_strength_percent, background_strength_percent, "101", 100.0},
    };
    for (const auto& c : cases) {
        Settings s;
        // Member access binds tighter than .*, so this sets the holder of s that c.field points
        // to.
        s.*c.field = c.text;
        EXPECT_EQ(c.reader(s), c.expected) << c.text;
    }
}
