#pragma once

// The holder of every setting, the options of the choice settings and the shape of a key; the
// keys themselves are declared in settings.h.

#include "runtime/build_info.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brivano::workbench {

// Watermark text used when the user leaves "Webseite/Watermark:" empty.
inline constexpr std::string_view WATERMARK_WEBSITE_DEFAULT = runtime::WEBSITE_TEXT;
// The maker's own music folder, searched first after the folders named in the environment.
inline constexpr std::string_view MUSIC_DEVELOPMENT_ROOT = "/opt/sonavel";

// Options of the choice settings, in the order they are offered.
inline constexpr std::array<std::string_view, 2> TIME_SORT_OPTIONS = {"Wert", "Text"};
inline constexpr std::array<std::string_view, 2> HISTOGRAM_SCALE_OPTIONS = {"Gesamtmaximum", "Frame-Maximum"};
inline constexpr std::array<std::string_view, 3> HIST_TEXT_ALIGN_OPTIONS = {"Rechtsbündig", "Linksbündig", "Mittig"};
inline constexpr std::array<std::string_view, 7> VIDEO_FPS_OPTIONS = {"12", "15", "24", "25", "30", "50", "60"};
inline constexpr std::array<std::string_view, 3> VIDEO_COMPRESSION_OPTIONS = {"Klein (CRF 28)", "Normal (CRF 23)",
                                                                              "Hoch (CRF 18)"};
inline constexpr std::array<std::string_view, 2> BACKGROUND_MODE_OPTIONS = {"Einpassen", "Inset"};
inline constexpr std::array<std::string_view, 2> RENDER_MODE_OPTIONS = {"2D", "3D"};
inline constexpr std::array<std::string_view, 3> MUSIC_CREDIT_MODE_OPTIONS = {"Kein sichtbarer Hinweis",
                                                                              "Unten einzeilig", "Abspann"};
inline constexpr std::array<std::string_view, 2> BAR_IMAGE_SHAPE_OPTIONS = {"Quadrat", "Kreis"};
inline constexpr std::array<std::string_view, 8> DECIMAL_PLACES_OPTIONS = {"Auto", "0", "1", "2", "3", "4", "5", "6"};

// Video size presets; "Custom" has no size of its own.
struct VideoSizeOption {
    std::string_view label;
    int width;
    int height;
};
inline constexpr std::array<VideoSizeOption, 6> VIDEO_SIZE_OPTIONS = {{
    {"VGA (640x480)", 640, 480},
    {"HD (1280x720)", 1280, 720},
    {"Full HD (1920x1080)", 1920, 1080},
    {"2K (2560x1440)", 2560, 1440},
    {"4K (3840x2160)", 3840, 2160},
    {"Custom", 0, 0},
}};

// Choice labels and the tokens under which they are stored.
struct LabelToken {
    std::string_view label;
    std::string_view token;
};
inline constexpr std::array<LabelToken, 3> NUMBER_FORMAT_OPTIONS = {
    {{"Keine", "none"}, {"Punkte", "dot"}, {"Blanks", "blank"}}};
inline constexpr std::array<LabelToken, 5> AGGREGATION_OPTIONS = {{
    {"Einzelwerte", "none"},
    {"Mittelwert bilden", "average"},
    {"Summieren", "sum"},
    {"Letzten Wert nehmen", "latest"},
    {"Automatisch zusammenführen", "auto"},
}};

// One font group's three holders; the size is held as typed.
struct FontSetting {
    std::string family;
    std::string style;
    std::string size;
    friend bool operator==(const FontSetting&, const FontSetting&) = default;
};

// The five text groups of the charts, in order, with their labels and default sizes.
struct FontGroup {
    std::string_view key;
    std::string_view label;
    int default_size;
};
inline constexpr std::size_t FONT_GROUP_COUNT = 5;
inline constexpr std::array<FontGroup, FONT_GROUP_COUNT> FONT_GROUPS = {{
    {"title", "Titel", 12},
    {"label", "Labels und Legende", 9},
    {"value", "Werte", 9},
    {"footer", "Quelle und URL", 8},
    {"watermark", "Watermark und Lizenz", 11},
}};
inline constexpr std::array<std::string_view, 4> FONT_STYLE_OPTIONS = {"Normal", "Fett", "Kursiv", "Fett kursiv"};
inline constexpr std::string_view DEFAULT_FONT_FAMILY = "Segoe UI";
// Size for a group key that does not exist.
inline constexpr int CHART_FONT_SIZE = 10;

// Index of a group key in FONT_GROUPS.
std::optional<std::size_t> font_group_index(std::string_view key);

inline constexpr auto VIDEO_SIZE_LABELS = [] {
    std::array<std::string_view, VIDEO_SIZE_OPTIONS.size()> labels{};
    for (std::size_t i = 0; i < labels.size(); ++i) labels[i] = VIDEO_SIZE_OPTIONS[i].label;
    return labels;
}();

using FontSettings = std::array<FontSetting, FONT_GROUP_COUNT>;

// Every setting of the workbench as its holder keeps it: texts as typed, flags, the animation
// speed as a number, and the sets and lists the selection owns. Default-constructed, it holds the
// values a fresh start shows; those come from the key table (settings.h), the one place they are named.
struct Settings {
    Settings();

    // Held in the `ui` record.
    double animation_speed{};
    bool interpolate_missing_values{};
    bool spread_duplicate_times{};
    bool quick_preview_only{};
    std::string time_sort;
    std::string histogram_scale;
    std::string hist_text_align;
    std::string hist_text_margin_percent;
    std::string hist_bar_start_percent;
    std::string hist_bar_gap_percent;
    std::string chart_title_override;
    bool show_x_variable{};
    bool show_frame_number{};
    std::string background_strength_percent;
    FontSettings fonts;
    std::string video_duration_seconds;
    std::string video_end_pause_seconds;
    std::string video_repeat_count;
    std::string video_size_preset;
    std::string video_width;
    std::string video_height;
    std::string video_fps;
    std::string video_compression;
    std::string watermark_site;
    std::string background_image;
    std::string background_mode;
    std::string background_inset;
    std::string render_mode;
    std::string number_format;  // the label; the file holds its token
    std::string decimal_places;
    std::string conversion_formula;
    std::string unit_label;
    std::string value_factor;
    std::string top_count;
    std::string music_library_path;
    bool music_auto_suggest{};
    bool music_include_license{};
    std::string music_credit_mode;
    std::string music_volume;
    std::string music_credit_seconds;
    std::string bar_images_folder;  // pictures beside the bars, one per category
    std::string bar_image_shape;

    // Held outside the `ui` record.
    std::string time_field;
    std::string category_field;
    std::string value_field;
    std::string filter_field;
    std::string filter_value;
    std::vector<std::string> filter_values;
    bool accumulate{};
    std::string aggregation;  // the label; the selection holds its token
    bool exclude_aggregates{};
    bool detected_aggregates_excluded{};
    bool auto_play{};
    std::string exclusion_mode;
    std::vector<std::string> excluded_values;
    std::vector<std::string> excluded_periods;
    std::vector<std::string> manual_order_labels;

    static FontSettings default_fonts();
    friend bool operator==(const Settings&, const Settings&) = default;
};

// Which records of the settings file carry a setting.
enum class Records : std::uint8_t { none, ui, selection, both };

// How a `ui` record entry is read at start (Records ui or both only).
enum class Reading : std::uint8_t {
    stored,   // flags their truth value; texts the stored text, the default when missing, empty or 0
    option,   // as stored, then the default when the text is none of the options
    token,    // a stored token shown as its label; an unknown one as the first label
    clamped,  // a number read from the stored text (the default when unreadable), clamped
};

// How a value is written into the records.
enum class Form : std::uint8_t {
    as_held,
    trimmed,
    trimmed_or_default,  // trimmed; the default when nothing is left
    whole,               // read as a number, halves to even, clamped: an integer
    whole_text,          // only a whole number counts, clamped: written as its text
    percent,             // read as a real number, clamped: a real
    output_width,        // the effective output size: the preset's, or the text read as `whole`
    output_height,
    known_option,          // as held when it is one of the options, else the first option
    token,                 // the label held, its token written
    case_insensitive_set,  // without repeats, in case-insensitive order
    period_set,            // without repeats, in period order
};

// How the `selection` record brings a setting back (when its three fields exist in the source).
enum class Restore : std::uint8_t {
    none,
    field,               // one of the three fields: they decide whether anything is restored
    text,                // the saved text, else the current one, else the default
    option,              // as text, then the default when it is none of the options
    token,               // the saved token's label; anything unknown the first label
    saved_only,          // the saved text when there is one, else the current one stays
    present_or_empty,    // when saved at all its text (empty when it has none), else the current one
    saved_or_empty,      // the saved text or empty: it belongs to that data alone
    flag_or_false,       // the saved truth value, else false
    flag_or_true,        // the saved truth value, else true
    flag_kept,           // the saved truth value, else the current one stays
    list,                // the saved items as texts
    list_without_empty,  // the same without empty items
    fonts,               // group by group
    filter,              // the filter field with its value(s), together
};

struct Range {
    double low = -std::numeric_limits<double>::infinity();
    double high = std::numeric_limits<double>::infinity();
};

template <class T>
struct DefaultOf {
    using type = T;
};
template <>
struct DefaultOf<std::string> {
    using type = std::string_view;
};
// Lists start empty; fonts start from FONT_GROUPS.
template <>
struct DefaultOf<std::vector<std::string>> {
    using type = std::monostate;
};
template <>
struct DefaultOf<FontSettings> {
    using type = std::monostate;
};

// One setting, declared once: its holder, its name in the records and for observers, where it is
// stored, whether the change observer watches it, its default, and how it is read and written.
// Typed, so that a control of the wrong kind cannot bind to it.
template <class T>
struct Key {
    T Settings::*member;
    std::string_view name;
    Records records = Records::none;
    bool watched = true;
    typename DefaultOf<T>::type fallback{};
    Reading reading = Reading::stored;
    Form form = Form::as_held;
    // The selection record keeps the holder's value itself, not the written form.
    bool selection_as_held = false;
    std::span<const std::string_view> options{};
    std::span<const LabelToken> tokens{};
    Range range{};
    Restore restore = Restore::none;
    // Its place in the `selection` record; -1: not in it.
    int selection_at = -1;
    // Its name and place in the settings window's state record (also a settings profile); an
    // empty name: not in it. Flagged ones fall back to their default when written back with a text
    // outside their options.
    std::string_view dialog{};
    int dialog_at = -1;
    bool dialog_falls_back = false;
};

}  // namespace brivano::workbench
