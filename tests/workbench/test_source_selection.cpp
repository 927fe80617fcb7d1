/*
 * Checks how a stored selection record is restored into Settings, which record a newly opened
 * source takes, how the last source is summarised and keyed, and when a field suggestion replaces
 * the current choice. The rules are mostly written as tables: a struct holds one case, a TEST_P
 * body runs it, and the instantiation below lists the rows. The restore tests build their records
 * with selection_with, which supplies the three field names without which nothing is restored, and
 * check them against FIELDS as the columns of the source. FIELDS and SUGGESTIONS are shared and
 * rows refer to their contents and positions, so a change there shifts expected results elsewhere.
 * The source key test is the one that touches the file system and the current directory.
 */
#include "core/detection.h"
#include "core/settings_file.h"
#include "workbench/settings.h"
#include "workbench/source_selection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace brivano::workbench;
using brivano::core::FieldSuggestion;
using brivano::core::Json;

namespace {

// Several rows rely on a name being absent here: "Stimmen" and "Region" must be unknown to the
// restore, and "Jahr" marks a triple from another source. Adding one of them would turn the
// expected result around.
const std::vector<std::string> FIELDS = {"Datum", "Partei", "Prozent", "Land", "raw_json"};

// The members of extra are copied last, so they win over the three defaults of the same name. A
// record without a usable time, category and value field is refused, and a test would then stop
// before it reached the rule it is about.
Json selection_with(Json extra = Json::object()) {
    Json s = Json::object();
    s["time_field"] = "Datum";
    s["category_field"] = "Partei";
    s["value_field"] = "Prozent";
    for (auto it = extra.begin(); it != extra.end(); ++it) s[it.key()] = it.value();
    return s;
}

// --- the restore table: texts ---

struct TextCase {
    // The same name addresses the member of the record and the setting itself.
    const char* key;
    // Absence differs from a stored null: for conversion_formula an absent key keeps "x*2", while
    // Json(nullptr) clears it to "".
    std::optional<Json> saved;  // nothing: the key is absent
    // Held by the setting before the restore. An empty text here shows the built-in default, as
    // with top_count, where "" and no saved value give "10".
    std::string current;
    std::string expected;
};

// Holds no state; each row gets a fresh Settings in the test body, so rows cannot influence one
// another.
class RestoreText : public ::testing::TestWithParam<TextCase> {};

// Puts the current value in place, restores a record with or without the key, and reads the
// setting back. The ASSERT keeps a refused record from looking like a value that was kept.
TEST_P(RestoreText, FollowsTheRule) {
    const TextCase& c = GetParam();
    Settings s;
    set_setting(s, c.key, std::string(c.current));
    Json extra = Json::object();
    if (c.saved) extra[c.key] = *c.saved;
    std::vector<std::string> families;
    ASSERT_TRUE(restore_selection(s, selection_with(extra), FIELDS, families).restored);
    // Texts and flags come back through one variant, and std::get throws if the setting holds the
    // other kind. A key of a flag therefore belongs in the RestoreFlag table.
    EXPECT_EQ(std::get<std::string>(get_setting(s, c.key)), c.expected);
}

// Taken from the constant of the program, so the watermark row follows when the default is
// changed.
const std::string WEBSITE(WATERMARK_WEBSITE_DEFAULT);

// A missing key has no common rule: time_sort keeps a current "Text", while aggregation goes from
// "Summieren" back to "Einzelwerte". An unknown choice takes the default and not the current
// value: "Zufall" over "Text" gives "Wert". Some settings treat 0, false or "" as not saved, so
// decimal_places 0 over "3" stays "3", but an empty conversion_formula does clear the old one.
// Records may hold codes ("sum" becomes "Summieren") and numbers, which turn into text: 45.5 gives
// "45.5", and a frame rate of 23.976 is rounded to "24".
INSTANTIATE_TEST_SUITE_P(
    Table, RestoreText,
    ::testing::Values(
        TextCase{"time_sort", Json("Text"), "Wert", "Text"}, TextCase{"time_sort", std::nullopt, "Text", "Text"},
        TextCase{"time_sort", std::nullopt, "", "Wert"}, TextCase{"time_sort", Json("Zufall"), "Text", "Wert"},
        TextCase{"aggregation", Json("sum"), "Einzelwerte", "Summieren"},
        TextCase{"aggregation", std::nullopt, "Summieren", "Einzelwerte"},
        TextCase{"aggregation", Json("median"), "Summieren", "Einzelwerte"},
        TextCase{"number_format", Json("dot"), "Keine", "Punkte"},
        TextCase{"number_format", Json("blank"), "Keine", "Blanks"},
        TextCase{"number_format", std::nullopt, "Punkte", "Keine"},
        TextCase{"number_format", Json("comma"), "Punkte", "Keine"}, TextCase{"decimal_places", Json(2), "Auto", "2"},
        TextCase{"decimal_places", Json(0), "3", "3"}, TextCase{"decimal_places", std::nullopt, "", "Auto"},
        TextCase{"conversion_formula", std::nullopt, "x*2", "x*2"},
        TextCase{"conversion_formula", Json("x/1000"), "x*2", "x/1000"},
        TextCase{"conversion_formula", Json(""), "x*2", ""}, TextCase{"conversion_formula", Json(nullptr), "x*2", ""},
        TextCase{"unit_label", Json("%"), "kg", "%"}, TextCase{"unit_label", std::nullopt, "kg", "kg"},
        TextCase{"unit_label", Json(""), "", ""}, TextCase{"value_factor", Json(""), "2", "2"},
        TextCase{"value_factor", std::nullopt, "", "1"}, TextCase{"top_count", Json(12), "10", "12"},
        TextCase{"top_count", Json(false), "7", "7"}, TextCase{"top_count", std::nullopt, "", "10"},
        TextCase{"video_duration_seconds", Json(45.5), "", "45.5"},
        TextCase{"video_duration_seconds", std::nullopt, "", "30"},
        TextCase{"video_end_pause_seconds", std::nullopt, "", "5"},
        TextCase{"video_repeat_count", std::nullopt, "", "0"},
        TextCase{"video_size_preset", Json("Full HD (1920x1080)"), "HD (1280x720)", "Full HD (1920x1080)"},
        TextCase{"video_size_preset", Json("Riesig"), "Custom", "HD (1280x720)"},
        TextCase{"video_size_preset", std::nullopt, "Custom", "Custom"},
        TextCase{"video_width", std::nullopt, "", "1280"}, TextCase{"video_height", std::nullopt, "", "720"},
        TextCase{"video_height", Json(1080), "720", "1080"}, TextCase{"video_fps", Json(60), "24", "60"},
        TextCase{"video_fps", Json(23.976), "30", "24"}, TextCase{"video_fps", std::nullopt, "30", "30"},
        TextCase{"video_fps", std::nullopt, "", "24"},
        TextCase{"video_compression", Json("Hoch (CRF 18)"), "", "Hoch (CRF 18)"},
        TextCase{"video_compression", Json("Extrem"), "Klein (CRF 28)", "Normal (CRF 23)"},
        TextCase{"watermark_site", std::nullopt, "", WEBSITE},
        TextCase{"watermark_site", Json("example.org"), "", "example.org"},
        TextCase{"background_image", Json("bg.png"), "alt.png", "bg.png"},
        TextCase{"background_image", std::nullopt, "alt.png", "alt.png"},
        TextCase{"background_mode", Json("Inset"), "Einpassen", "Inset"},
        TextCase{"background_mode", Json("Kacheln"), "Inset", "Einpassen"},
        TextCase{"background_inset", std::nullopt, "", "40,120,420,240"},
        TextCase{"render_mode", Json("3D"), "2D", "3D"}, TextCase{"render_mode", Json("4D"), "3D", "2D"},
        TextCase{"music_library_path", std::nullopt, "", ""},
        TextCase{"music_library_path", std::nullopt, "/musik", "/musik"},
        TextCase{"histogram_scale", Json("Frame-Maximum"), "", "Frame-Maximum"},
        TextCase{"histogram_scale", Json("Log"), "Frame-Maximum", "Gesamtmaximum"},
        TextCase{"hist_text_align", Json("Mittig"), "", "Mittig"},
        TextCase{"hist_text_align", Json("Blocksatz"), "Mittig", "Rechtsbündig"},
        TextCase{"hist_text_margin_percent", std::nullopt, "", "3"},
        TextCase{"hist_bar_start_percent", std::nullopt, "", "35"},
        TextCase{"hist_bar_gap_percent", std::nullopt, "", "4"},
        TextCase{"chart_title_override", std::nullopt, "Alter Titel", ""},
        TextCase{"chart_title_override", Json("Umfragen"), "Alter Titel", "Umfragen"},
        TextCase{"background_strength_percent", std::nullopt, "", "22"},
        TextCase{"music_credit_mode", Json("Abspann"), "", "Abspann"},
        TextCase{"music_credit_mode", Json("Laut"), "Abspann", "Unten einzeilig"},
        TextCase{"music_volume", std::nullopt, "", "32"}, TextCase{"music_credit_seconds", std::nullopt, "", "4"}),
    [](const auto& info) { return std::string(info.param.key) + "_" + std::to_string(info.index); });

// --- the restore table: flags ---

struct FlagCase {
    const char* key;
    // Need not be a bool: a stored 0 switches interpolate_missing_values off, while null and an
    // empty array leave their flags at true.
    std::optional<Json> saved;
    // Where this differs from expected, the row proves that the restore wrote the flag. Where both
    // agree, it cannot tell a kept value from a default that happens to be the same.
    bool current;
    bool expected;
};

class RestoreFlag : public ::testing::TestWithParam<FlagCase> {};

// The same steps as for the texts, but with a bool in the variant.
TEST_P(RestoreFlag, FollowsTheRule) {
    const FlagCase& c = GetParam();
    Settings s;
    set_setting(s, c.key, c.current);
    Json extra = Json::object();
    if (c.saved) extra[c.key] = *c.saved;
    std::vector<std::string> families;
    ASSERT_TRUE(restore_selection(s, selection_with(extra), FIELDS, families).restored);
    EXPECT_EQ(std::get<bool>(get_setting(s, c.key)), c.expected);
}

// A missing key can change a flag in either direction: accumulate drops from true to false, while
// exclude_aggregates and interpolate_missing_values rise from false to true. This keeps the choice
// made for the previous source from leaking into a record that says nothing about it.
INSTANTIATE_TEST_SUITE_P(Table, RestoreFlag,
                         ::testing::Values(FlagCase{"accumulate", std::nullopt, true, false},
                                           FlagCase{"accumulate", Json(true), false, true},
                                           FlagCase{"exclude_aggregates", std::nullopt, false, true},
                                           FlagCase{"exclude_aggregates", Json(false), true, false},
                                           FlagCase{"interpolate_missing_values", std::nullopt, false, true},
                                           FlagCase{"interpolate_missing_values", Json(0), true, false},
                                           FlagCase{"music_auto_suggest", std::nullopt, false, false},
                                           FlagCase{"music_auto_suggest", Json(true), false, true},
                                           FlagCase{"music_include_license", std::nullopt, true, true},
                                           FlagCase{"spread_duplicate_times", std::nullopt, true, true},
                                           FlagCase{"spread_duplicate_times", Json(nullptr), true, true},
                                           FlagCase{"quick_preview_only", Json(true), false, true},
                                           FlagCase{"show_x_variable", Json(false), true, false},
                                           FlagCase{"show_frame_number", Json::array(), true, true}),
                         [](const auto& info) {
                             // Test names must be unique within the suite, and a key such as
                             // "accumulate" has several rows, so the row index is appended.
                             return std::string(info.param.key) + "_" + std::to_string(info.index);
                         });

// --- the restore table: lists, filter and fonts ---

TEST(RestoreSelection, ListsKeepTheirTextItemsAndSkipBrokenOnes) {
    // The lists start with entries of an earlier source, so that a list left untouched would show
    // up below.
    Settings s;
    s.excluded_periods = {"2020"};
    s.manual_order_labels = {"alt"};
    // The number 3 becomes the text "3", null and the object are dropped, and the saved order b,
    // 3, a is kept without sorting, since it is the user's manual order.
    Json extra = {{"manual_order_labels", Json::parse(R"(["b", 3, null, {}, "a"])")},
                  {"excluded_values", Json::parse(R"(["SPD", "", null, ["x"], "CDU"])")}};
    std::vector<std::string> families;
    ASSERT_TRUE(restore_selection(s, selection_with(extra), FIELDS, families).restored);
    EXPECT_EQ(s.manual_order_labels, (std::vector<std::string>{"b", "3", "a"}));
    // An empty text is dropped here as well, besides null and the nested list.
    EXPECT_EQ(s.excluded_values, (std::vector<std::string>{"SPD", "CDU"}));
    EXPECT_TRUE(s.excluded_periods.empty());  // missing: empty, not the previous source's

    // A value that is no list counts as an empty one; the text "b" is not wrapped into a list of
    // one item.
    Json not_lists = {{"manual_order_labels", "b"}, {"excluded_periods", Json::object()}};
    // Filled again because the first restore replaced both lists; starting from empty lists, the
    // checks below would pass even if nothing were done.
    s.manual_order_labels = {"alt"};
    s.excluded_periods = {"2020"};
    ASSERT_TRUE(restore_selection(s, selection_with(not_lists), FIELDS, families).restored);
    EXPECT_TRUE(s.manual_order_labels.empty());
    EXPECT_TRUE(s.excluded_periods.empty());
}

struct FilterCase {
    const char* name;
    Json extra;
    std::string field;
    // Nothing means that no filter field was restored. An empty list is a different answer: the
    // field is restored, but no particular values are picked.
    std::optional<std::vector<std::string>> values;
};

class RestoreFilter : public ::testing::TestWithParam<FilterCase> {};

// Starts from a filter on "Partei" with the value "alt", so each row also shows that the previous
// filter is gone.
TEST_P(RestoreFilter, FollowsTheRule) {
    const FilterCase& c = GetParam();
    Settings s;
    s.filter_field = "Partei";
    s.filter_values = {"alt"};
    std::vector<std::string> families;
    auto result = restore_selection(s, selection_with(c.extra), FIELDS, families);
    ASSERT_TRUE(result.restored);
    EXPECT_EQ(s.filter_field, c.field);
    // The restored values are handed back in the result. The list inside Settings is checked just
    // for the case without a field, where it must have been emptied.
    EXPECT_EQ(result.filter_values, c.values);
    if (!c.values) {
        EXPECT_TRUE(s.filter_values.empty());
    }
}

// The list "filter_values" takes precedence over the single "filter_value": the first row gives DE
// and 7, without AT. A single value becomes a list of one, and "(alle)" becomes an empty list, as
// does a value of the wrong shape. A field that the source lacks, like "Region", drops the filter
// and its values together. The row with "(alle)" needs the raw string delimiter j, because its
// text contains a closing bracket followed by a quote, which would end a plain raw string too
// early.
INSTANTIATE_TEST_SUITE_P(
    Table, RestoreFilter,
    ::testing::Values(
        FilterCase{"list",
                   Json::parse(R"({"filter_field": "Land", "filter_values": ["DE", null, 7], "filter_value": "AT"})"),
                   "Land", std::vector<std::string>{"DE", "7"}},
        FilterCase{"single", Json::parse(R"({"filter_field": "Land", "filter_value": "AT"})"), "Land",
                   std::vector<std::string>{"AT"}},
        FilterCase{"all", Json::parse(R"j({"filter_field": "Land", "filter_value": "(alle)"})j"), "Land",
                   std::vector<std::string>{}},
        FilterCase{"value_missing", Json::parse(R"({"filter_field": "Land", "filter_values": {}})"), "Land",
                   std::vector<std::string>{}},
        FilterCase{"unknown_field", Json::parse(R"({"filter_field": "Region", "filter_values": ["DE"]})"), "(keine)",
                   std::nullopt},
        FilterCase{"no_field", Json::parse(R"({"filter_values": ["DE"]})"), "(keine)", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Each group and each member is judged by itself. The footer takes the style "Fett", keeps "Arial"
// because no family is saved, and keeps "8" because a size of 0 is not accepted. An empty object
// and a null leave their groups as they were.
TEST(RestoreSelection, FontsOnlyForGroupsWithASavedObject) {
    Settings s;
    s.fonts[1] = {"Arial", "Fett", "9"};
    s.fonts[3] = {"Arial", "Kursiv", "8"};
    const FontSettings before = s.fonts;
    Json fonts = Json::parse(R"({
        "title": {"family": "Zeta Sans", "style": "Schräg", "size": 14},
        "label": {},
        "value": null,
        "footer": {"size": 0, "style": "Fett"}
    })");
    std::vector<std::string> families = {"Arial", "beta"};
    ASSERT_TRUE(restore_selection(s, selection_with({{"fonts", fonts}}), FIELDS, families).restored);
    // The saved size 14 is a number and is stored as text; the style "Schräg" ends up as "Normal".
    EXPECT_EQ(s.fonts[0], (FontSetting{"Zeta Sans", "Normal", "14"}));
    EXPECT_EQ(s.fonts[1], before[1]);
    EXPECT_EQ(s.fonts[2], before[2]);
    EXPECT_EQ(s.fonts[3], (FontSetting{"Arial", "Fett", "8"}));
    EXPECT_EQ(s.fonts[4], before[4]);
    // A saved family that is not yet in the list is added to the caller's vector, so the list can
    // offer it. A plain byte-wise sort would have put "Zeta Sans" before "beta".
    EXPECT_EQ(families, (std::vector<std::string>{"Arial", "beta", "Zeta Sans"}));
}

// --- when nothing is restored ---

TEST(RestoreSelection, NothingChangesUnlessAllThreeFieldsExist) {
    // The value field is in turn unknown to the source, missing and null; then the category is a
    // list, and at last the record itself is no object. The top_count of 5 in the first three
    // would reveal a restore that writes some settings before it has checked the fields.
    const std::vector<Json> selections = {
        Json::parse(R"({"time_field": "Datum", "category_field": "Partei", "value_field": "Stimmen", "top_count": 5})"),
        Json::parse(R"({"time_field": "Datum", "category_field": "Partei", "top_count": 5})"),
        Json::parse(R"({"time_field": "Datum", "category_field": "Partei", "value_field": null, "top_count": 5})"),
        Json::parse(R"({"time_field": "Datum", "category_field": ["Partei"], "value_field": "Prozent"})"),
        Json::parse(R"(["Datum", "Partei", "Prozent"])"),
        Json(nullptr),
    };
    for (const Json& selection : selections) {
        SCOPED_TRACE(selection.dump());
        Settings s;
        s.time_field = "Jahr";
        s.top_count = "7";
        // Copied after the two changes above, so the comparison at the end covers the whole of
        // Settings and not just the fields named here.
        const Settings before = s;
        std::vector<std::string> families = {"Arial"};
        auto result = restore_selection(s, selection, FIELDS, families);
        EXPECT_FALSE(result.restored);
        EXPECT_FALSE(result.filter_values);
        EXPECT_EQ(s, before);
    }
}

TEST(RestoreSelection, RecordOfWrongShapesFallsBackWithoutCrashing) {
    Json broken = selection_with();
    // Walks the program's own list of recorded keys, so a key added there is covered here without
    // a change to this test.
    for (const AnyKey& key : SELECTION_RECORD_ORDER) {
        std::string name(key_name(key));
        // The three fields stay valid; with them broken the record would be refused and the
        // fallbacks of the other keys would not be reached.
        if (name != "time_field" && name != "category_field" && name != "value_field")
            broken[name] = Json::parse(R"([null, {}])");
    }
    Settings s;
    // "Text" is not the default, so a kept value can be told from a fallback to "Wert".
    s.time_sort = "Text";
    s.spread_duplicate_times = true;
    std::vector<std::string> families;
    auto result = restore_selection(s, broken, FIELDS, families);
    ASSERT_TRUE(result.restored);
    EXPECT_EQ(s.time_field, "Datum");
    // A value of the wrong type counts as missing, and a missing time_sort keeps the current one.
    // An unknown text would have given "Wert" instead.
    EXPECT_EQ(s.time_sort, "Text");
    EXPECT_TRUE(s.spread_duplicate_times);
    EXPECT_EQ(s.aggregation, "Einzelwerte");
    EXPECT_EQ(s.number_format, "Keine");
    // For the list settings the broken value is a proper array, but neither null nor an object
    // yields a text, so nothing remains of it.
    EXPECT_TRUE(s.excluded_values.empty());
    EXPECT_TRUE(s.manual_order_labels.empty());
    EXPECT_EQ(s.filter_field, "(keine)");
    EXPECT_EQ(s.fonts, Settings().fonts);
}

// --- which selection a new source takes ---

struct ChoiceCase {
    const char* name;
    const char* document;
    bool with_pending;
    // Used when with_pending is true; the other rows pass an empty text.
    const char* pending_key;
    // The pending record carries 1 and the stored ones carry 2, so the number tells which of them
    // was chosen.
    std::optional<int> expected_marker;  // the "m" member of the chosen record
    bool ask;
};

class ChooseSelection : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChooseSelection, FollowsTheRule) {
    const ChoiceCase& c = GetParam();
    std::optional<PendingSelection> pending;
    if (c.with_pending) pending = PendingSelection{c.pending_key, Json{{"m", 1}}};
    auto choice = choose_selection(Json::parse(c.document), pending, "/d/a.csv|a.csv");
    // Must be an ASSERT: the access below would dereference an empty optional if a selection were
    // expected but not given.
    ASSERT_EQ(choice.selection.has_value(), c.expected_marker.has_value());
    if (c.expected_marker) {
        EXPECT_EQ(choice.selection->at("m"), *c.expected_marker);
    }
    EXPECT_EQ(choice.ask_reset_to_defaults, c.ask);
}

// A pending selection comes first, whatever source its key names, and then no question is asked.
// Next comes the record stored under the source's own key, provided it is an object. If neither is
// there, nothing is chosen, and the user is asked about a reset if the map has any entries. A
// broken record of the source itself counts as such an entry, while an empty map or one that is no
// object does not.
INSTANTIATE_TEST_SUITE_P(
    Table, ChooseSelection,
    ::testing::Values(
        ChoiceCase{"pending_of_this_source", R"({"settings_by_source": {"/d/a.csv|a.csv": {"m": 2}}})", true,
                   "/d/a.csv|a.csv", 1, false},
        // A remembered source without a dataset name: any dataset of the same file.
        ChoiceCase{"pending_without_dataset_of_this_file", R"({"settings_by_source": {"/d/a.csv|a.csv": {"m": 2}}})",
                   true, "/d/a.csv|", 1, false},
        // The pending selection goes to whatever source installs next (a remembered file that moved
        // is opened from its new place); the restore checks its fields against that source.
        ChoiceCase{"pending_without_dataset_of_another_file", R"({"settings_by_source": {"/d/a.csv|a.csv": {"m": 2}}})",
                   true, "/d/b.csv|", 1, false},
        ChoiceCase{"pending_of_another_source_wins_over_own", R"({"settings_by_source": {"/d/a.csv|a.csv": {"m": 2}}})",
                   true, "/d/b.csv|b.csv", 1, false},
        ChoiceCase{"pending_of_another_source_does_not_ask", R"({"settings_by_source": {"/d/b.csv|b.csv": {"m": 2}}})",
                   true, "/d/b.csv|b.csv", 1, false},
        ChoiceCase{"own_record", R"({"settings_by_source": {"/d/a.csv|a.csv": {"m": 2}, "x": {}}})", false, "", 2,
                   false},
        ChoiceCase{"others_only", R"({"settings_by_source": {"/d/b.csv|b.csv": {"m": 2}}})", false, "", std::nullopt,
                   true},
        ChoiceCase{"own_record_not_an_object", R"({"settings_by_source": {"/d/a.csv|a.csv": [1]}})", false, "",
                   std::nullopt, true},
        ChoiceCase{"first_start", R"({})", false, "", std::nullopt, false},
        ChoiceCase{"empty_map", R"({"settings_by_source": {}})", false, "", std::nullopt, false},
        ChoiceCase{"map_not_an_object", R"({"settings_by_source": [{"m": 2}]})", false, "", std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- start-up and the last file ---

TEST(LastSource, SummaryAndPendingSelection) {
    // The selection lacks a category and has a number as its value field; the summary shows "?"
    // for the first and prints the second as 5, so an incomplete record still gives a readable
    // line.
    auto last = last_source(Json::parse(R"({"last_source": {"path": "/d/wahl.sqlite", "dataset": "v_poll",
        "selection": {"time_field": "Datum", "value_field": 5}}})"));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->path, "/d/wahl.sqlite");
    EXPECT_EQ(last->dataset, "v_poll");
    EXPECT_EQ(last->summary,
              "Gespeichert ist: /d/wahl.sqlite. Tabelle/View: v_poll. Auswahl: Zeit=Datum, Kategorie=?, Wert=5.");
    ASSERT_TRUE(last->pending);
    // Compared through source_key and not with a literal, because the key contains the resolved
    // path, which can differ between systems.
    EXPECT_EQ(last->pending->source_key, source_key("/d/wahl.sqlite", "v_poll"));
    EXPECT_EQ(last->pending->selection.at("time_field"), "Datum");

    // A null dataset and a selection that is no object each drop their sentence from the summary,
    // and without a selection there is nothing pending.
    auto bare = last_source(Json::parse(R"({"last_source": {"path": "/d/a.csv", "dataset": null,
        "selection": []}})"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->summary, "Gespeichert ist: /d/a.csv.");
    EXPECT_FALSE(bare->pending);
    // An empty object is treated like no selection at all; as a pending one it would be taken
    // ahead of the source's stored record.
    auto empty_selection = last_source(Json::parse(R"({"last_source": {"path": "/d/a.csv", "selection": {}}})"));
    ASSERT_TRUE(empty_selection);
    EXPECT_FALSE(empty_selection->pending);
}

// The path must be a text that is not empty, and the document itself may be of any shape. Both
// functions run on each document, so the summary and the loading at start-up agree on whether
// there is a last file.
TEST(LastSource, NothingWithoutAUsablePath) {
    for (const char* document : {R"({})", R"({"last_source": []})", R"({"last_source": {"path": ""}})",
                                 R"({"last_source": {"path": 5}})", R"({"last_source": {"dataset": "x"}})", "[]"}) {
        SCOPED_TRACE(document);
        EXPECT_FALSE(last_source(Json::parse(document)));
        EXPECT_FALSE(last_file_to_load(Json::parse(document)));
    }
}

// An empty dataset name comes out as no dataset, so callers have a single case to test for.
TEST(LastSource, FileToLoadTakesAnEmptyDatasetAsNone) {
    auto with = last_file_to_load(Json::parse(R"({"last_source": {"path": "/d/w.db", "dataset": "t"}})"));
    ASSERT_TRUE(with);
    EXPECT_EQ(with->path, "/d/w.db");
    EXPECT_EQ(with->dataset, std::optional<std::string>("t"));
    auto without = last_file_to_load(Json::parse(R"({"last_source": {"path": "/d/w.db", "dataset": ""}})"));
    ASSERT_TRUE(without);
    EXPECT_FALSE(without->dataset);
}

TEST(SummaryTexts, LoadedMissingAndFieldLines) {
    EXPECT_EQ(loaded_summary("/d/a.csv", "a.csv"), "Geladen: /d/a.csv / a.csv.");
    EXPECT_EQ(missing_source_summary("/d/a.csv"), "Gespeicherte Datenquelle nicht gefunden: /d/a.csv");
    std::vector<std::string> fields;
    // 55 names exceed the limit of 40 lines, so f40 to f54 are left out.
    for (int i = 0; i < 55; ++i) fields.push_back("f" + std::to_string(i));
    auto lines = field_preview_lines(fields);
    ASSERT_EQ(lines.size(), 40u);
    EXPECT_EQ(lines.front(), "Feld: f0");
    EXPECT_EQ(lines.back(), "Feld: f39");
    EXPECT_TRUE(field_preview_lines({}).empty());
}

// --- source key ---

TEST(SourceKey, ResolvedPathBarAndDataset) {
    // Without a path the key is empty as a whole; the dataset does not produce a "|x".
    EXPECT_EQ(source_key("", "x"), "");
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() /
                   ("brivano_source_key_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // A run that broke off may have left the directory behind, and its old link would get in the
    // way of the new one.
    fs::remove_all(dir);
    fs::create_directories(dir / "real");
    fs::path file = dir / "real" / "a.csv";
    {
        // An empty file is enough, but it has to exist, since fs::canonical fails on a missing
        // path.
        std::FILE* f = std::fopen(file.string().c_str(), "w");
        ASSERT_TRUE(f);
        std::fclose(f);
    }
    std::error_code error;
    // With an error code the call does not throw where links are not permitted; the check through
    // the link is then skipped.
    fs::create_directory_symlink(dir / "real", dir / "link", error);
    // The temporary directory may itself lie behind a link, so the expected keys start from the
    // canonical path and not from the one built above.
    fs::path canonical = fs::canonical(file);
    EXPECT_EQ(source_key(file.string(), "a.csv"), canonical.string() + "|a.csv");
    if (!error) {
        EXPECT_EQ(source_key((dir / "link" / "a.csv").string(), "a.csv"), canonical.string() + "|a.csv");
    }
    EXPECT_EQ(source_key((dir / "real" / ".." / "real" / "a.csv").string(), "t"), canonical.string() + "|t");

    fs::path previous = fs::current_path();
    // A relative path is resolved against the current directory, which belongs to the whole
    // process and is therefore put back before the next test.
    fs::current_path(dir / "real");
    EXPECT_EQ(source_key("a.csv", "a.csv"), canonical.string() + "|a.csv");
    // Has to come before remove_all, as some systems refuse to delete the directory a process is
    // working in.
    fs::current_path(previous);
    fs::remove_all(dir);
}

// --- suggestions ---

FieldSuggestion suggestion(std::string t, std::string c, std::string v, double score) {
    // Built before the names are moved out below; afterwards their contents are unspecified.
    std::string reason = "Zeit: " + t + ", Kategorie: " + c + ", Wert: " + v;
    return {std::move(t), std::move(c), std::move(v), score, std::move(reason)};
}

TEST(SuggestionRow, ReasonTwoBlanksAndScoreWithOneDecimal) {
    struct Case {
        double score;
        const char* text;
    };
    // The double nearest to 21.45 lies slightly below it, so one decimal gives 21.4 and not 21.5.
    // 0.96 rounds up to 1.0, and the zero after the point is kept.
    for (const Case& c :
         {Case{21.4, "21.4"}, Case{3.0, "3.0"}, Case{21.45, "21.4"}, Case{0.96, "1.0"}, Case{1234.56, "1234.6"}}) {
        EXPECT_EQ(suggestion_row_text(suggestion("Datum", "Partei", "Prozent", c.score)),
                  std::string("Zeit: Datum, Kategorie: Partei, Wert: Prozent  (Score ") + c.text + ")");
    }
}

// Ordered by falling score, and the rows below address entries by position: 0 is the best, 1 is
// half a point behind, and 2 is a full point behind with a technical value field.
const std::vector<FieldSuggestion> SUGGESTIONS = {
    suggestion("Datum", "Partei", "Prozent", 22.0),
    suggestion("Datum", "Land", "Prozent", 21.5),
    suggestion("Datum", "Partei", "raw_json", 21.0),
};

struct YieldCase {
    const char* name;
    std::vector<FieldSuggestion> suggestions;
    // Position of the saved selection among the suggestions, or nothing if it is not one of them.
    std::optional<std::size_t> index;
    bool restored;
    bool expected;
};

class SavedSelectionYields : public ::testing::TestWithParam<YieldCase> {};

TEST_P(SavedSelectionYields, FollowsTheRule) {
    const YieldCase& c = GetParam();
    EXPECT_EQ(saved_selection_should_yield(c.suggestions, c.index, c.restored), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SavedSelectionYields,
    ::testing::Values(YieldCase{"technical_and_one_point_behind", SUGGESTIONS, 2, true, true},
                      YieldCase{"not_restored", SUGGESTIONS, 2, false, false},
                      YieldCase{"already_best", SUGGESTIONS, 0, true, false},
                      YieldCase{"no_index", SUGGESTIONS, std::nullopt, true, false},
                      YieldCase{"no_suggestions", {}, 2, true, false},
                      YieldCase{"not_technical", SUGGESTIONS, 1, true, false},
                      YieldCase{"less_than_one_point",
                                {suggestion("a", "b", "c", 21.9), suggestion("Datum", "Partei", "raw_json", 21.0)},
                                1,
                                true,
                                false},
                      YieldCase{"exactly_one_point",
                                {suggestion("a", "b", "c", 22.0), suggestion("Datum", "Partei", "raw_json", 21.0)},
                                1,
                                true,
                                true},
                      YieldCase{"upper_case_name",
                                {suggestion("a", "b", "c", 30.0), suggestion("Zeit", "HTML_Titel", "Wert", 2.0)},
                                1,
                                true,
                                true}),
    [](const auto& info) { return std::string(info.param.name); });

struct IndexCase {
    const char* name;
    // Time, category and value field, in this order; an empty text stands for a field not chosen.
    FieldTriple chosen;
    bool restored;
    std::optional<std::size_t> expected;
};

class ChooseSuggestionIndex : public ::testing::TestWithParam<IndexCase> {};

TEST_P(ChooseSuggestionIndex, FollowsTheRule) {
    const IndexCase& c = GetParam();
    EXPECT_EQ(choose_suggestion_index(SUGGESTIONS, c.chosen, FIELDS, c.restored), c.expected);
}

// A triple found among the suggestions gives its position. The user's own triple that is not among
// them gives no index as long as its fields belong to the source, so nothing overwrites it; a
// restored one falls back to 0, as does an incomplete or foreign triple. The technical triple
// stands at 2 and trails by 22.0 - 21.0 = 1.0, so it yields to 0 when restored but stays at 2 when
// the user chose it.
INSTANTIATE_TEST_SUITE_P(
    Table, ChooseSuggestionIndex,
    ::testing::Values(IndexCase{"own_triple_among_suggestions", {"Datum", "Land", "Prozent"}, false, 1},
                      IndexCase{"restored_triple_among_suggestions", {"Datum", "Land", "Prozent"}, true, 1},
                      IndexCase{"own_triple_not_among_them_stays", {"Land", "Partei", "Prozent"}, false, std::nullopt},
                      IndexCase{"restored_triple_not_among_them", {"Land", "Partei", "Prozent"}, true, 0},
                      IndexCase{"nothing_chosen", {"", "", ""}, false, 0},
                      IndexCase{"incomplete", {"Datum", "", "Prozent"}, false, 0},
                      IndexCase{"names_of_another_source", {"Jahr", "Partei", "Prozent"}, false, 0},
                      IndexCase{"restored_technical_triple_yields", {"Datum", "Partei", "raw_json"}, true, 0},
                      IndexCase{"own_technical_triple_stays", {"Datum", "Partei", "raw_json"}, false, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty triple would otherwise fall back to position 0, which does not exist in an empty list.
TEST(ChooseSuggestionIndexEdge, NoSuggestionsGiveNoIndex) {
    EXPECT_FALSE(choose_suggestion_index({}, {"", "", ""}, FIELDS, true));
}

}  // namespace
