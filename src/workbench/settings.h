/*
 * Binds fields of Settings to compile-time Key objects, so that the records, the settings window
 * and the access by name can work from one table. SETTING_TABLE holds pointers in a variant
 * because a Key's type depends on the type of its field; std::visit reaches the members the key
 * types share. The table's sequence is the `ui` order, while the other two orders are sorted at
 * compile time from selection_at and dialog_at. A new key needs its declaration, a line in the
 * table, a larger array size and an unused place per record. A key declared but not listed still
 * compiles and is missing from the orders.
 */
#pragma once

// The key table: every setting declared once, with its default, options, range, reading and
// its places in the records. The types it is made of are in setting_types.h.
#include "workbench/setting_types.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brivano::workbench {

namespace keys {

// In the order of the `ui` record, then the holders only the selection or nobody writes.
inline constexpr Key<double> animation_speed{.member = &Settings::animation_speed,
                                             .name = "animation_speed",
                                             .records = Records::ui,
                                             .fallback = 1.0,
                                             .reading = Reading::clamped,
                                             .range = {0.25, 10.0}};
// The designators have to follow the order in which Key declares its members, since C++20 rejects
// another order; members left out keep Key's own defaults. The setting has two names,
// "interpolate_missing_values" in `name` and the shorter "interpolate_missing" in `dialog`, so
// renaming one leaves the other as it is. Its restore rule, flag_or_true, goes with the default
// true; the two flags below use flag_kept instead.
inline constexpr Key<bool> interpolate_missing_values{.member = &Settings::interpolate_missing_values,
                                                      .name = "interpolate_missing_values",
                                                      .records = Records::both,
                                                      .fallback = true,
                                                      .restore = Restore::flag_or_true,
                                                      .selection_at = 28,
                                                      .dialog = "interpolate_missing",
                                                      .dialog_at = 8};
// The table position and the places are independent. This key is third in the table but has place
// 29 in the selection record and place 9 in the window's. Moving its line in SETTING_TABLE changes
// the `ui` order and leaves the other two alone; changing a number here does the opposite.
inline constexpr Key<bool> spread_duplicate_times{.member = &Settings::spread_duplicate_times,
                                                  .name = "spread_duplicate_times",
                                                  .records = Records::both,
                                                  .fallback = false,
                                                  .restore = Restore::flag_kept,
                                                  .selection_at = 29,
                                                  .dialog = "spread_duplicate_times",
                                                  .dialog_at = 9};
// Places 30 and 10 continue the runs of the two flags above (28, 29 and 8, 9). Squeezing a key in
// between would mean raising the later numbers of that record one by one, and so a different order
// of the record.
inline constexpr Key<bool> quick_preview_only{.member = &Settings::quick_preview_only,
                                              .name = "quick_preview_only",
                                              .records = Records::both,
                                              .fallback = false,
                                              .restore = Restore::flag_kept,
                                              .selection_at = 30,
                                              .dialog = "quick_preview_only",
                                              .dialog_at = 10};
// The value is the option's own text and there is no token behind it, as there is for
// number_format. Rewording an entry of TIME_SORT_OPTIONS therefore turns a stored text into one
// that is no longer an option. dialog_falls_back is set on five keys: this one, histogram_scale,
// hist_text_align, music_credit_mode and bar_image_shape.
inline constexpr Key<std::string> time_sort{.member = &Settings::time_sort,
                                            .name = "time_sort",
                                            .records = Records::both,
                                            .fallback = "Wert",
                                            .reading = Reading::option,
                                            .options = TIME_SORT_OPTIONS,
                                            .restore = Restore::option,
                                            .selection_at = 31,
                                            .dialog = "time_sort",
                                            .dialog_at = 11,
                                            .dialog_falls_back = true};
// The default is a literal of its own, separate from HISTOGRAM_SCALE_OPTIONS, and nothing in the
// declaration compares the two. Whoever rewords that option has to reword the default here too,
// letter for letter.
inline constexpr Key<std::string> histogram_scale{.member = &Settings::histogram_scale,
                                                  .name = "histogram_scale",
                                                  .records = Records::both,
                                                  .fallback = "Gesamtmaximum",
                                                  .reading = Reading::option,
                                                  .options = HISTOGRAM_SCALE_OPTIONS,
                                                  .restore = Restore::option,
                                                  .selection_at = 32,
                                                  .dialog = "histogram_scale",
                                                  .dialog_at = 12,
                                                  .dialog_falls_back = true};
// The default holds a letter outside ASCII. It equals the entry in HIST_TEXT_ALIGN_OPTIONS only if
// both are compiled with the same character encoding and the "ü" is the same code point sequence
// in both places. An editor that saves one of the files in another encoding breaks the match
// without a compile error.
inline constexpr Key<std::string> hist_text_align{.member = &Settings::hist_text_align,
                                                  .name = "hist_text_align",
                                                  .records = Records::both,
                                                  .fallback = "Rechtsbündig",
                                                  .reading = Reading::option,
                                                  .options = HIST_TEXT_ALIGN_OPTIONS,
                                                  .restore = Restore::option,
                                                  .selection_at = 33,
                                                  .dialog = "hist_text_align",
                                                  .dialog_at = 13,
                                                  .dialog_falls_back = true};
// The percentages are written as typed (trimmed); their range serves the percentage readers.
inline constexpr Key<std::string> hist_text_margin_percent{.member = &Settings::hist_text_margin_percent,
                                                           .name = "hist_text_margin_percent",
                                                           .records = Records::both,
                                                           .fallback = "3",
                                                           .form = Form::trimmed,
                                                           .range = {0, 40},
                                                           .restore = Restore::text,
                                                           .selection_at = 34,
                                                           .dialog = "hist_text_margin_percent",
                                                           .dialog_at = 14};
// The range does not limit what is written. A typed " 90 " goes out as "90", although the upper
// end is 85, so code that needs the number has to apply 15 to 85 itself after converting the text.
// The default 35 lies inside; a new default should too.
inline constexpr Key<std::string> hist_bar_start_percent{.member = &Settings::hist_bar_start_percent,
                                                         .name = "hist_bar_start_percent",
                                                         .records = Records::both,
                                                         .fallback = "35",
                                                         .form = Form::trimmed,
                                                         .range = {15, 85},
                                                         .restore = Restore::text,
                                                         .selection_at = 35,
                                                         .dialog = "hist_bar_start_percent",
                                                         .dialog_at = 15};
// This is the tightest of the three hist_ ranges: 0 to 10, against 0 to 40 for the margin and 15
// to 85 for the bar start. Zero is a proper value here, so a reader must not take 0 for "not set",
// and "12" would be fine for the margin but is too large for the gap.
inline constexpr Key<std::string> hist_bar_gap_percent{.member = &Settings::hist_bar_gap_percent,
                                                       .name = "hist_bar_gap_percent",
                                                       .records = Records::both,
                                                       .fallback = "4",
                                                       .form = Form::trimmed,
                                                       .range = {0, 10},
                                                       .restore = Restore::text,
                                                       .selection_at = 36,
                                                       .dialog = "hist_bar_gap_percent",
                                                       .dialog_at = 16};
// Free text, hence neither options nor range. The restore rule is the one bar_images_folder has,
// because both belong to the data they were chosen for. Giving it Restore::text, like
// watermark_site, would treat the title as a general preference.
inline constexpr Key<std::string> chart_title_override{.member = &Settings::chart_title_override,
                                                       .name = "chart_title_override",
                                                       .records = Records::both,
                                                       .fallback = "",
                                                       .form = Form::trimmed,
                                                       .restore = Restore::saved_or_empty,
                                                       .selection_at = 37,
                                                       .dialog = "chart_title_override",
                                                       .dialog_at = 17};
// On by default, while show_frame_number below is off, yet both have Restore::flag_kept. That rule
// thus does not tell the default; `fallback` does, and the two have to be looked up separately.
inline constexpr Key<bool> show_x_variable{.member = &Settings::show_x_variable,
                                           .name = "show_x_variable",
                                           .records = Records::both,
                                           .fallback = true,
                                           .restore = Restore::flag_kept,
                                           .selection_at = 38,
                                           .dialog = "show_x_variable",
                                           .dialog_at = 18};
// The two places are separate numberings. In this stretch they happen to differ by 20 (39 and 19
// here, 28 and 8 for interpolate_missing_values), but video_duration_seconds has 11 and 30. One
// number cannot be worked out from the other.
inline constexpr Key<bool> show_frame_number{.member = &Settings::show_frame_number,
                                             .name = "show_frame_number",
                                             .records = Records::both,
                                             .fallback = false,
                                             .restore = Restore::flag_kept,
                                             .selection_at = 39,
                                             .dialog = "show_frame_number",
                                             .dialog_at = 19};
// Uses the same form as the hist_ percentages, so the range 0 to 100 is again a matter for the
// reader of the number. music_volume has the same range but Form::percent, so a change to how one
// of them is written does not carry over to the other.
inline constexpr Key<std::string> background_strength_percent{.member = &Settings::background_strength_percent,
                                                              .name = "background_strength_percent",
                                                              .records = Records::both,
                                                              .fallback = "22",
                                                              .form = Form::trimmed,
                                                              .range = {0, 100},
                                                              .restore = Restore::text,
                                                              .selection_at = 40,
                                                              .dialog = "background_strength_percent",
                                                              .dialog_at = 20};
// Watched through its fifteen holders "fonts.<group>.family|style|size" (see FontKey).
inline constexpr Key<FontSettings> fonts{.member = &Settings::fonts,
                                         .name = "fonts",
                                         .records = Records::both,
                                         .restore = Restore::fonts,
                                         .selection_at = 41,
                                         .dialog = "fonts",
                                         .dialog_at = 21};
// The field is a string, so it can hold text that is no number, and code that needs the duration
// has to convert it first. The lowest value in range is 1: "0" is out of range here, although it
// is within range for video_end_pause_seconds. The window's name lacks the "_seconds" ending.
inline constexpr Key<std::string> video_duration_seconds{.member = &Settings::video_duration_seconds,
                                                         .name = "video_duration_seconds",
                                                         .records = Records::both,
                                                         .fallback = "30",
                                                         .form = Form::whole,
                                                         .range = {1, 3600},
                                                         .restore = Restore::text,
                                                         .selection_at = 11,
                                                         .dialog = "video_duration",
                                                         .dialog_at = 30};
// The limits are numbers and the field is text, so the comparison has to come after the
// conversion. Compared as strings, "45" would sort above "300" although it is well inside 0 to
// 300. Zero is allowed and stands for no pause at all, not for a missing entry.
inline constexpr Key<std::string> video_end_pause_seconds{.member = &Settings::video_end_pause_seconds,
                                                          .name = "video_end_pause_seconds",
                                                          .records = Records::both,
                                                          .fallback = "5",
                                                          .form = Form::whole,
                                                          .range = {0, 300},
                                                          .restore = Restore::text,
                                                          .selection_at = 12,
                                                          .dialog = "video_end_pause",
                                                          .dialog_at = 31};
// Names `low` alone, so the upper end stays at the default of the range type. Writing {0, 0} would
// not mean the same: it would leave 0 as the single value in range. The default "0" sits exactly
// on the lower end, so raising `low` would push the default out of the range.
inline constexpr Key<std::string> video_repeat_count{.member = &Settings::video_repeat_count,
                                                     .name = "video_repeat_count",
                                                     .records = Records::both,
                                                     .fallback = "0",
                                                     .form = Form::whole,
                                                     .range = {.low = 0},
                                                     .restore = Restore::text,
                                                     .selection_at = 13,
                                                     .dialog = "video_repeat",
                                                     .dialog_at = 32};
// This default and those of video_width and video_height describe one size: "HD (1280x720)",
// "1280" and "720". Nothing here derives one from another, so a different default preset means
// editing three declarations. Unlike time_sort, this option key does not set dialog_falls_back.
inline constexpr Key<std::string> video_size_preset{.member = &Settings::video_size_preset,
                                                    .name = "video_size_preset",
                                                    .records = Records::both,
                                                    .fallback = "HD (1280x720)",
                                                    .reading = Reading::option,
                                                    .options = VIDEO_SIZE_LABELS,
                                                    .restore = Restore::option,
                                                    .selection_at = 14,
                                                    .dialog = "video_size_preset",
                                                    .dialog_at = 33};
// Has a form of its own, Form::output_width, and does not share Form::whole with the duration and
// the pause. A change to how whole numbers are written therefore does not reach the output size by
// itself, and a change to the output size has to be made for width and height, as each has its own
// form.
inline constexpr Key<std::string> video_width{.member = &Settings::video_width,
                                              .name = "video_width",
                                              .records = Records::both,
                                              .fallback = "1280",
                                              .form = Form::output_width,
                                              .range = {640, 10000},
                                              .restore = Restore::text,
                                              .selection_at = 15,
                                              .dialog = "video_width",
                                              .dialog_at = 34};
// Width and height are limited one by one. The smallest pair in range, 640 by 480, has the ratio
// 4:3 and the default, 1280 by 720, has 16:9, so the two ranges say nothing about the shape of the
// picture. Code that needs a certain ratio has to look at both values together.
inline constexpr Key<std::string> video_height{.member = &Settings::video_height,
                                               .name = "video_height",
                                               .records = Records::both,
                                               .fallback = "720",
                                               .form = Form::output_height,
                                               .range = {480, 10000},
                                               .restore = Restore::text,
                                               .selection_at = 16,
                                               .dialog = "video_height",
                                               .dialog_at = 35};
// The one key that has Reading::option, a form for numbers and a range together. A new rate
// therefore has to satisfy two lists of conditions: it must be in VIDEO_FPS_OPTIONS and lie within
// 1 to 120. The default "24" has to stay both an option and a number in range.
inline constexpr Key<std::string> video_fps{.member = &Settings::video_fps,
                                            .name = "video_fps",
                                            .records = Records::both,
                                            .fallback = "24",
                                            .reading = Reading::option,
                                            .form = Form::whole_text,
                                            .options = VIDEO_FPS_OPTIONS,
                                            .range = {1, 120},
                                            .restore = Restore::option,
                                            .selection_at = 17,
                                            .dialog = "video_fps",
                                            .dialog_at = 36};
// The bracketed part belongs to the option's text, so "Normal" alone is a different value from
// "Normal (CRF 23)". Changing the number shown in the option also changes the text that records
// and this default have to match.
inline constexpr Key<std::string> video_compression{.member = &Settings::video_compression,
                                                    .name = "video_compression",
                                                    .records = Records::both,
                                                    .fallback = "Normal (CRF 23)",
                                                    .reading = Reading::option,
                                                    .options = VIDEO_COMPRESSION_OPTIONS,
                                                    .restore = Restore::option,
                                                    .selection_at = 18,
                                                    .dialog = "video_compression",
                                                    .dialog_at = 37};
// The default is a shared constant, so it is changed where WATERMARK_WEBSITE_DEFAULT is defined
// and not here. The form, trimmed_or_default, is also used by decimal_places and value_factor, two
// other free texts for which the default matters at the time of writing; the title and the paths
// use plain Form::trimmed.
inline constexpr Key<std::string> watermark_site{.member = &Settings::watermark_site,
                                                 .name = "watermark_site",
                                                 .records = Records::both,
                                                 .fallback = WATERMARK_WEBSITE_DEFAULT,
                                                 .form = Form::trimmed_or_default,
                                                 .restore = Restore::text,
                                                 .selection_at = 19,
                                                 .dialog = "watermark_site",
                                                 .dialog_at = 38};
// Sets selection_as_held next to Form::trimmed, so code that writes the selection record has to
// look at that flag and cannot go by the form alone. Restore::saved_only is shared with unit_label
// and differs from the saved_or_empty of bar_images_folder, although both hold a place where
// pictures are found.
inline constexpr Key<std::string> background_image{.member = &Settings::background_image,
                                                   .name = "background_image",
                                                   .records = Records::both,
                                                   .fallback = "",
                                                   .form = Form::trimmed,
                                                   .selection_as_held = true,
                                                   .restore = Restore::saved_only,
                                                   .selection_at = 20,
                                                   .dialog = "background_image",
                                                   .dialog_at = 39};
// An option key like video_size_preset, with the option's German text as its value and no
// dialog_falls_back. Adding that flag here would change how the window's record is handled for
// this key, so it is not a mere matter of making the declarations look alike.
inline constexpr Key<std::string> background_mode{.member = &Settings::background_mode,
                                                  .name = "background_mode",
                                                  .records = Records::both,
                                                  .fallback = "Einpassen",
                                                  .reading = Reading::option,
                                                  .options = BACKGROUND_MODE_OPTIONS,
                                                  .restore = Restore::option,
                                                  .selection_at = 21,
                                                  .dialog = "background_mode",
                                                  .dialog_at = 40};
// Four numbers in one text, separated by commas, whose sequence is part of the value. There is no
// range here because a range bounds a single number; whoever splits the text has to check that
// there are four parts and that each one is usable.
inline constexpr Key<std::string> background_inset{.member = &Settings::background_inset,
                                                   .name = "background_inset",
                                                   .records = Records::both,
                                                   .fallback = "40,120,420,240",
                                                   .form = Form::trimmed,
                                                   .selection_as_held = true,
                                                   .restore = Restore::text,
                                                   .selection_at = 22,
                                                   .dialog = "background_inset",
                                                   .dialog_at = 41};
// Read as stored, so that a mode the program does not know chooses neither button.
inline constexpr Key<std::string> render_mode{.member = &Settings::render_mode,
                                              .name = "render_mode",
                                              .records = Records::both,
                                              .fallback = "2D",
                                              .form = Form::known_option,
                                              .selection_as_held = true,
                                              .options = RENDER_MODE_OPTIONS,
                                              .restore = Restore::option,
                                              .selection_at = 23,
                                              .dialog = "render_mode",
                                              .dialog_at = 42};
// Uses `tokens` and not `options`: a list of LabelToken entries, the kind label_for_token and
// token_for_label search. Records hold the token, so a label can be reworded without touching
// stored records, which is not so for time_sort. Reading, form and restore rule are all the token
// variant and have to change together.
inline constexpr Key<std::string> number_format{.member = &Settings::number_format,
                                                .name = "number_format",
                                                .records = Records::both,
                                                .fallback = "Keine",
                                                .reading = Reading::token,
                                                .form = Form::token,
                                                .tokens = NUMBER_FORMAT_OPTIONS,
                                                .restore = Restore::token,
                                                .selection_at = 5,
                                                .dialog = "number_format",
                                                .dialog_at = 24};
// Lists options but does not set Reading::option, so the list does not restrict what is read, much
// as with render_mode above. "Auto" is not a number: code that wants a count of places has to test
// for that text before converting. This is also why the field cannot simply become an integer.
inline constexpr Key<std::string> decimal_places{.member = &Settings::decimal_places,
                                                 .name = "decimal_places",
                                                 .records = Records::both,
                                                 .fallback = "Auto",
                                                 .form = Form::trimmed_or_default,
                                                 .selection_as_held = true,
                                                 .options = DECIMAL_PLACES_OPTIONS,
                                                 .restore = Restore::text,
                                                 .selection_at = 6,
                                                 .dialog = "decimal_places",
                                                 .dialog_at = 25};
// The one key with Restore::present_or_empty. Its neighbours in the selection record use
// Restore::text (decimal_places, place 6) and saved_only (unit_label, place 8), so copying a
// declaration from next door would give the formula the wrong rule. The text is not checked by
// anything declared here.
inline constexpr Key<std::string> conversion_formula{.member = &Settings::conversion_formula,
                                                     .name = "conversion_formula",
                                                     .records = Records::both,
                                                     .fallback = "",
                                                     .form = Form::trimmed,
                                                     .selection_as_held = true,
                                                     .restore = Restore::present_or_empty,
                                                     .selection_at = 7,
                                                     .dialog = "conversion_formula",
                                                     .dialog_at = 26};
// Part of a block of five, number_format to value_factor, that stays together in the same sequence
// in the three orders: side by side in the table, places 5 to 9 in the selection and 24 to 28 in
// the window. Only the sequence is shared; the restore rule differs from key to key within the
// block.
inline constexpr Key<std::string> unit_label{.member = &Settings::unit_label,
                                             .name = "unit_label",
                                             .records = Records::both,
                                             .fallback = "",
                                             .form = Form::trimmed,
                                             .selection_as_held = true,
                                             .restore = Restore::saved_only,
                                             .selection_at = 8,
                                             .dialog = "unit_label",
                                             .dialog_at = 27};
// Has no range, so neither zero nor a negative factor is ruled out by the declaration, and the
// text may not be a number at all. Code that divides by the factor has to deal with zero itself.
// The default "1" leaves a value unchanged when it is multiplied.
inline constexpr Key<std::string> value_factor{.member = &Settings::value_factor,
                                               .name = "value_factor",
                                               .records = Records::both,
                                               .fallback = "1",
                                               .form = Form::trimmed_or_default,
                                               .selection_as_held = true,
                                               .restore = Restore::text,
                                               .selection_at = 9,
                                               .dialog = "value_factor",
                                               .dialog_at = 28};
// Both ends count as in range: 3 and 20 are allowed, 2 and 21 are not. Code that lays out a fixed
// number of rows can be sized for 20, but has to apply the range itself when it takes the text
// straight from Settings.
inline constexpr Key<std::string> top_count{.member = &Settings::top_count,
                                            .name = "top_count",
                                            .records = Records::both,
                                            .fallback = "10",
                                            .form = Form::whole,
                                            .range = {3, 20},
                                            .restore = Restore::text,
                                            .selection_at = 10,
                                            .dialog = "top_count",
                                            .dialog_at = 29};
// Restored with Restore::text, while bar_images_folder, also a folder chosen by the user, has
// saved_or_empty. The library is a general preference that does not depend on the data source, so
// it should not be given the rule of the other folder.
inline constexpr Key<std::string> music_library_path{.member = &Settings::music_library_path,
                                                     .name = "music_library_path",
                                                     .records = Records::both,
                                                     .fallback = "",
                                                     .form = Form::trimmed,
                                                     .restore = Restore::text,
                                                     .selection_at = 44,
                                                     .dialog = "music_library_path",
                                                     .dialog_at = 43};
// The window's record calls this "music_auto". Code that goes through that record has to use the
// key's `dialog` member; key_name gives "music_auto_suggest", which is the name get_setting and
// set_setting work with.
inline constexpr Key<bool> music_auto_suggest{.member = &Settings::music_auto_suggest,
                                              .name = "music_auto_suggest",
                                              .records = Records::both,
                                              .fallback = true,
                                              .restore = Restore::flag_kept,
                                              .selection_at = 45,
                                              .dialog = "music_auto",
                                              .dialog_at = 44};
// The numbers are easily swapped here: this key is 46 in the selection and 45 in the window, and
// 45 is also the selection place of music_auto_suggest. That is no clash, because places have to
// be distinct within one record only.
inline constexpr Key<bool> music_include_license{.member = &Settings::music_include_license,
                                                 .name = "music_include_license",
                                                 .records = Records::both,
                                                 .fallback = true,
                                                 .restore = Restore::flag_kept,
                                                 .selection_at = 46,
                                                 .dialog = "music_include_license",
                                                 .dialog_at = 45};
// The value is a text of two words, so it must not be cut at the space when a record is read or
// written. Like time_sort it has dialog_falls_back, while the video and background option keys do
// not.
inline constexpr Key<std::string> music_credit_mode{.member = &Settings::music_credit_mode,
                                                    .name = "music_credit_mode",
                                                    .records = Records::both,
                                                    .fallback = "Unten einzeilig",
                                                    .reading = Reading::option,
                                                    .options = MUSIC_CREDIT_MODE_OPTIONS,
                                                    .restore = Restore::option,
                                                    .selection_at = 47,
                                                    .dialog = "music_credit_mode",
                                                    .dialog_at = 46,
                                                    .dialog_falls_back = true};
// The one key with Form::percent. The value counts from 0 to 100 and is no fraction: the default
// "32" has to be divided by 100 to give 0.32 where a gain factor is needed. Passing it on
// undivided would be a hundred times too loud.
inline constexpr Key<std::string> music_volume{.member = &Settings::music_volume,
                                               .name = "music_volume",
                                               .records = Records::both,
                                               .fallback = "32",
                                               .form = Form::percent,
                                               .range = {0, 100},
                                               .restore = Restore::text,
                                               .selection_at = 48,
                                               .dialog = "music_volume",
                                               .dialog_at = 47};
// Zero lies in the range, so it is an ordinary setting and must not be replaced by the default
// "4". The upper end of 60 is independent of video_duration_seconds, which may be as low as 1, so
// a credit time longer than the whole video is possible and has to be handled where the two meet.
inline constexpr Key<std::string> music_credit_seconds{.member = &Settings::music_credit_seconds,
                                                       .name = "music_credit_seconds",
                                                       .records = Records::both,
                                                       .fallback = "4",
                                                       .form = Form::whole,
                                                       .range = {0, 60},
                                                       .restore = Restore::text,
                                                       .selection_at = 49,
                                                       .dialog = "music_credit_seconds",
                                                       .dialog_at = 48};
// The folder belongs to the data it was chosen for, like the title: another source starts without.
inline constexpr Key<std::string> bar_images_folder{.member = &Settings::bar_images_folder,
                                                    .name = "bar_images_folder",
                                                    .records = Records::both,
                                                    .fallback = "",
                                                    .form = Form::trimmed,
                                                    .restore = Restore::saved_or_empty,
                                                    .selection_at = 51,
                                                    .dialog = "bar_images_folder",
                                                    .dialog_at = 49};
// Ends the part of the table that belongs to the `ui` record and has the highest place in both
// other records. The next unused numbers are therefore 53 for the selection and 51 for the window;
// a key appended with those leaves the existing places untouched.
inline constexpr Key<std::string> bar_image_shape{.member = &Settings::bar_image_shape,
                                                  .name = "bar_image_shape",
                                                  .records = Records::both,
                                                  .fallback = "Quadrat",
                                                  .reading = Reading::option,
                                                  .options = BAR_IMAGE_SHAPE_OPTIONS,
                                                  .restore = Restore::option,
                                                  .selection_at = 52,
                                                  .dialog = "bar_image_shape",
                                                  .dialog_at = 50,
                                                  .dialog_falls_back = true};

// The first key that is not in the `ui` record although it is in SETTING_TABLE. Code writing that
// record has to look at `records` and cannot just walk the table. Place 0 is a real place, which
// is why the helpers below test for >= 0 and not for a nonzero number.
inline constexpr Key<std::string> time_field{.member = &Settings::time_field,
                                             .name = "time_field",
                                             .records = Records::selection,
                                             .fallback = "",
                                             .restore = Restore::field,
                                             .selection_at = 0,
                                             .dialog = "time",
                                             .dialog_at = 0};
// Shares Restore::field with time_field and value_field. These three have the same places, 0 to 2,
// in the selection and in the window's record; for the other keys with two places the numbers
// differ.
inline constexpr Key<std::string> category_field{.member = &Settings::category_field,
                                                 .name = "category_field",
                                                 .records = Records::selection,
                                                 .fallback = "",
                                                 .restore = Restore::field,
                                                 .selection_at = 1,
                                                 .dialog = "category",
                                                 .dialog_at = 1};
// "value" is the name in the window's record and nothing else. Access by name takes "value_field",
// and the similar names value_factor, filter_value and filter_values are settings of their own, so
// a search for "value" in the code finds several unrelated things.
inline constexpr Key<std::string> value_field{.member = &Settings::value_field,
                                              .name = "value_field",
                                              .records = Records::selection,
                                              .fallback = "",
                                              .restore = Restore::field,
                                              .selection_at = 2,
                                              .dialog = "value",
                                              .dialog_at = 2};
// "No filter" is the text "(keine)" and not an empty string. Code that asks whether a filter is
// set has to compare with this text; a test for an empty string would take the default for the
// name of a field.
inline constexpr Key<std::string> filter_field{.member = &Settings::filter_field,
                                               .name = "filter_field",
                                               .records = Records::selection,
                                               .fallback = "(keine)",
                                               .restore = Restore::filter,
                                               .selection_at = 24,
                                               .dialog = "filter_field",
                                               .dialog_at = 3};
// Goes together with filter_field and filter_values: the three have the same restore rule and
// follow each other in both records, 24 to 26 and 3 to 5. The default "(alle)" is again a text to
// compare with. A change to one of the three should be thought through for the other two.
inline constexpr Key<std::string> filter_value{.member = &Settings::filter_value,
                                               .name = "filter_value",
                                               .records = Records::selection,
                                               .fallback = "(alle)",
                                               .restore = Restore::filter,
                                               .selection_at = 25,
                                               .dialog = "filter_value",
                                               .dialog_at = 4};
// The sets, lists and the menu flags below have owners that save explicitly.
inline constexpr Key<std::vector<std::string>> filter_values{.member = &Settings::filter_values,
                                                             .name = "filter_values",
                                                             .records = Records::selection,
                                                             .watched = false,
                                                             .form = Form::case_insensitive_set,
                                                             .restore = Restore::filter,
                                                             .selection_at = 26,
                                                             .dialog = "filter_values",
                                                             .dialog_at = 5};
// Default and restore rule say the same thing, false and flag_or_false, just as exclude_aggregates
// pairs true with flag_or_true. Changing the default alone would make a restored setting differ
// from a fresh one. Unlike filter_values right above, this key does not switch `watched` off.
inline constexpr Key<bool> accumulate{.member = &Settings::accumulate,
                                      .name = "accumulate",
                                      .records = Records::selection,
                                      .fallback = false,
                                      .restore = Restore::flag_or_false,
                                      .selection_at = 3,
                                      .dialog = "accumulate",
                                      .dialog_at = 6};
// Written and restored as a token, like number_format, but without Reading::token. None of the
// keys outside the `ui` record sets a reading, so the missing line is in keeping with its
// neighbours. Its places are far apart, 4 in the selection and 23 in the window.
inline constexpr Key<std::string> aggregation{.member = &Settings::aggregation,
                                              .name = "aggregation",
                                              .records = Records::selection,
                                              .fallback = "Einzelwerte",
                                              .form = Form::token,
                                              .tokens = AGGREGATION_OPTIONS,
                                              .restore = Restore::token,
                                              .selection_at = 4,
                                              .dialog = "aggregation",
                                              .dialog_at = 23};
// Not to be confused with detected_aggregates_excluded below, whose name is close but which is a
// separate field with the opposite default. This one is stored in the selection record and has a
// place in the window's; the other has neither.
inline constexpr Key<bool> exclude_aggregates{.member = &Settings::exclude_aggregates,
                                              .name = "exclude_aggregates",
                                              .records = Records::selection,
                                              .fallback = true,
                                              .restore = Restore::flag_or_true,
                                              .selection_at = 27,
                                              .dialog = "exclude_aggregates",
                                              .dialog_at = 7};
// Sets no record and no place, so ordered_by leaves it out of both computed orders. Its line in
// SETTING_TABLE still matters: the names that setting_keys lists come from the table, so without
// that line the setting could not be reached by name.
inline constexpr Key<bool> detected_aggregates_excluded{.member = &Settings::detected_aggregates_excluded,
                                                        .name = "detected_aggregates_excluded",
                                                        .watched = false,
                                                        .fallback = false};
// Kept only in the settings window's state record.
inline constexpr Key<bool> auto_play{
    .member = &Settings::auto_play, .name = "auto_play", .fallback = true, .dialog = "auto_play", .dialog_at = 22};
// Has no record, no place and no watching, like detected_aggregates_excluded. It names no options
// either, so the declaration does not limit the text to known modes. The default is a code word in
// English and not one of the German texts shown elsewhere, so it must not be translated along with
// them.
inline constexpr Key<std::string> exclusion_mode{
    .member = &Settings::exclusion_mode, .name = "exclusion_mode", .watched = false, .fallback = "exclude"};
// Has a place in the selection but none in the window, so it appears in SELECTION_RECORD_ORDER and
// is missing from DIALOG_RECORD_ORDER. Since `watched` is off, code that changes the list has to
// see to the saving itself; a change alone sets nothing off. The form is that of filter_values,
// but the restore rule is not.
inline constexpr Key<std::vector<std::string>> excluded_values{.member = &Settings::excluded_values,
                                                               .name = "excluded_values",
                                                               .records = Records::selection,
                                                               .watched = false,
                                                               .form = Form::case_insensitive_set,
                                                               .restore = Restore::list_without_empty,
                                                               .selection_at = 42};
// Differs from excluded_values in the form alone: period_set in place of case_insensitive_set. The
// two lists must not be normalised by the same code on the assumption that both hold plain words.
// As there, the owner of the list has to save after a change.
inline constexpr Key<std::vector<std::string>> excluded_periods{.member = &Settings::excluded_periods,
                                                                .name = "excluded_periods",
                                                                .records = Records::selection,
                                                                .watched = false,
                                                                .form = Form::period_set,
                                                                .restore = Restore::list_without_empty,
                                                                .selection_at = 43};
// The one list without a set form, because here the sequence of the entries is the setting.
// Sorting the list or running it through one of the set forms would destroy it. The restore rule
// is also plain Restore::list, where the two lists above use list_without_empty.
inline constexpr Key<std::vector<std::string>> manual_order_labels{.member = &Settings::manual_order_labels,
                                                                   .name = "manual_order_labels",
                                                                   .records = Records::selection,
                                                                   .watched = false,
                                                                   .restore = Restore::list,
                                                                   .selection_at = 50};

}  // namespace keys

using AnyKey = std::variant<const Key<bool>*, const Key<double>*, const Key<std::string>*,
                            const Key<std::vector<std::string>>*, const Key<FontSettings>*>;

// Every setting, in the order of the `ui` record, then the others.
inline constexpr std::array<AnyKey, 57> SETTING_TABLE = {
    &keys::animation_speed,
    &keys::interpolate_missing_values,
    &keys::spread_duplicate_times,
    &keys::quick_preview_only,
    &keys::time_sort,
    &keys::histogram_scale,
    &keys::hist_text_align,
    &keys::hist_text_margin_percent,
    &keys::hist_bar_start_percent,
    &keys::hist_bar_gap_percent,
    &keys::chart_title_override,
    &keys::show_x_variable,
    &keys::show_frame_number,
    &keys::background_strength_percent,
    &keys::fonts,
    &keys::video_duration_seconds,
    &keys::video_end_pause_seconds,
    &keys::video_repeat_count,
    &keys::video_size_preset,
    &keys::video_width,
    &keys::video_height,
    &keys::video_fps,
    &keys::video_compression,
    &keys::watermark_site,
    &keys::background_image,
    &keys::background_mode,
    &keys::background_inset,
    &keys::render_mode,
    &keys::number_format,
    &keys::decimal_places,
    &keys::conversion_formula,
    &keys::unit_label,
    &keys::value_factor,
    &keys::top_count,
    &keys::music_library_path,
    &keys::music_auto_suggest,
    &keys::music_include_license,
    &keys::music_credit_mode,
    &keys::music_volume,
    &keys::music_credit_seconds,
    &keys::bar_images_folder,
    &keys::bar_image_shape,
    &keys::time_field,
    &keys::category_field,
    &keys::value_field,
    &keys::filter_field,
    &keys::filter_value,
    &keys::filter_values,
    &keys::accumulate,
    &keys::aggregation,
    &keys::exclude_aggregates,
    &keys::detected_aggregates_excluded,
    &keys::auto_play,
    &keys::exclusion_mode,
    &keys::excluded_values,
    &keys::excluded_periods,
    &keys::manual_order_labels,
};

namespace detail {
// Gives the place in the selection record, or a negative number for a key without one. It is a
// named function because it is needed twice for the same array: `placed` counts with it to find
// the size and ordered_by filters and sorts with it. Using different functions in the two spots
// would make the size wrong.
inline constexpr int selection_place(const AnyKey& key) {
    // std::visit demands the same return type for each alternative. That works here since
    // selection_at is an int in all the key types; `fallback` could not be fetched this way,
    // because its type changes with the type of the setting.
    return std::visit([](auto k) { return k->selection_at; }, key);
}
// Same contract as selection_place, for the window's record. The two leave out different keys:
// auto_play has place 22 here and none in the selection, while excluded_values has 42 in the
// selection and none here.
inline constexpr int dialog_place(const AnyKey& key) {
    // `k` is the pointer held by the variant and is followed without a test. A null entry, for
    // instance from a table size larger than the number of lines, would be followed during
    // constant evaluation and stop the compilation.
    return std::visit([](auto k) { return k->dialog_at; }, key);
}
// The keys of the table that have a place in a record, in the order of their places.
template <std::size_t N, class Place>
constexpr std::array<AnyKey, N> ordered_by(Place place) {
    // The braces are needed: they set each slot to a null Key<bool> pointer, the variant's first
    // alternative. Those nulls must be overwritten before the sort, because the comparison follows
    // the pointers. This is why N has to be the exact number of keys with a place and not just
    // large enough.
    std::array<AnyKey, N> ordered{};
    // The next unused slot during the loop, and equal to N after it when N comes from `placed`
    // with the same function.
    std::size_t count = 0;
    // Collects in table order, so the result is not yet usable. For the selection, animation_speed
    // is skipped for want of a place and interpolate_missing_values, with place 28, lands in slot
    // 0. If N were too small, the write past the end would be rejected at compile time, as the
    // arrays are constexpr.
    for (const AnyKey& key : SETTING_TABLE)
        if (place(key) >= 0) ordered[count++] = key;
    // Puts the keys in the order of their numbers; in the example time_field, with place 0, moves
    // to the front. std::sort is not stable, so two keys with the same place would end up in an
    // unspecified order, and nothing here reports the duplicate. Gaps in the numbers do no harm to
    // the sort.
    std::sort(ordered.begin(), ordered.end(), [&](const AnyKey& a, const AnyKey& b) { return place(a) < place(b); });
    // The places now run without gaps, 0 to 52 in the selection and 0 to 50 in the window, so the
    // index in the result equals the place. A gap would end that agreement, and code should
    // therefore read the place from the key and not from the index.
    return ordered;
}
// Counts the keys that have a place, so that the size of the array follows from the table and does
// not have to be kept by hand. It has to be constexpr, because its result is used as the template
// argument N of ordered_by.
template <class Place>
constexpr std::size_t placed(Place place) {
    std::size_t count = 0;
    // The condition must stay the same as in ordered_by, otherwise the size and the number of
    // collected keys drift apart. With the present table it gives 53 for the selection, which is
    // 57 less four keys without a place, and 51 for the window, 57 less six.
    for (const AnyKey& key : SETTING_TABLE) count += place(key) >= 0 ? 1 : 0;
    return count;
}
}  // namespace detail

// The order of the `selection` record, which the file fixed differently from the `ui` record.
inline constexpr auto SELECTION_RECORD_ORDER =
    detail::ordered_by<detail::placed(detail::selection_place)>(detail::selection_place);
// The order of the settings window's state record.
inline constexpr auto DIALOG_RECORD_ORDER =
    detail::ordered_by<detail::placed(detail::dialog_place)>(detail::dialog_place);

// Gives the name from the table, which is not the `dialog` name; the two differ for time_field and
// video_repeat_count, for example. For the font key it gives "fonts", a name that setting_keys
// does not list because the font holders stand in its place.
inline constexpr std::string_view key_name(const AnyKey& key) {
    // The view points at the characters of the string literal in the declaration, so it stays
    // valid for the whole run of the program and can be kept without a copy.
    return std::visit([](auto k) { return k->name; }, key);
}

// One of the three holders of a font group: "fonts.<group>.family|style|size".
enum class FontPart : std::uint8_t { family, style, size };
// Stands for a single text inside Settings::fonts, where the Key for `fonts` covers the whole
// structure. keys::font checks the group name, but this is a plain aggregate: one that is filled
// in by hand skips that check, so it is better to go through keys::font.
struct FontKey {
    // An index and not the group's name. Fifteen holders with three parts each make five groups,
    // so the valid indexes are 0 to 4.
    std::size_t group;
    // Picks one of the three parts. A fourth one would change more than this type: the number of
    // font holders, fifteen, is five groups times three parts, so it would rise to twenty.
    FontPart part;
    // Returns a view, which owns no characters. They have to be kept somewhere that outlives the
    // FontKey; a view of the temporary string from font_setting_key would dangle as soon as the
    // function returns.
    std::string_view name() const;
    // The return type is a pointer to a std::string member of FontSetting, so the function chooses
    // the field and not the object. The caller first finds the FontSetting of the group and then
    // applies the result with `.*`. It also shows that the size is held as text, like the family
    // and the style, and has to be converted before it is used as a number.
    std::string FontSetting::*member() const;
};
namespace keys {
// Throws std::out_of_range for a group that does not exist.
FontKey font(std::string_view group, FontPart part);
}  // namespace keys

// Key access by name, for the generic paths (profiles, observers, the settings window's state):
// the record keys ("top_count", "time_field", ...) and the font holders.
enum class SettingKind { Flag, Number, Text, List };
using SettingValue = std::variant<bool, double, std::string, std::vector<std::string>>;

// Every key of a holder: the table's in its order, the fifteen font holders in place of `fonts`.
std::span<const std::string_view> setting_keys();

// The holders the change observer watches, in the same order.
std::span<const std::string_view> watched_setting_keys();

// Answers with an optional, where get_setting and set_setting throw for an unknown key, so it is
// the one to use for a name that comes from a record and may not exist. The kind also tells which
// alternative of SettingValue to pass to set_setting. No kind fits the whole `fonts` structure, so
// fonts are reached through names such as "fonts.title.size".
std::optional<SettingKind> setting_kind(std::string_view key);
// Throws std::out_of_range for a key that is not a setting.
SettingValue get_setting(const Settings& settings, std::string_view key);
// Throws std::out_of_range for an unknown key and std::invalid_argument for a value of the wrong kind.
void set_setting(Settings& settings, std::string_view key, SettingValue value);

// "fonts.title.size" for group "title" and part "size".
std::string font_setting_key(std::string_view group, std::string_view part);

// Label of a stored token and token of a label; an unknown one gives the first option's.
std::string_view label_for_token(std::span<const LabelToken> options, std::string_view token);
// Because an unknown text becomes the first option, the sequence of an options list has a meaning:
// a new entry put in front changes what unknown texts turn into. It also means that going from a
// label to its token and back does not restore a label that is not in the list. The options must
// not be empty, as there would be no first one to give.
std::string_view token_for_label(std::span<const LabelToken> options, std::string_view label);

}  // namespace brivano::workbench
