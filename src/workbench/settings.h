#pragma once

#include "workbench/build_info.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brivano::workbench {

// Watermark text used when the user leaves "Webseite/Watermark:" empty.
inline constexpr std::string_view WATERMARK_WEBSITE_DEFAULT = WEBSITE_TEXT;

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
inline constexpr std::array<LabelToken, 3> NUMBER_FORMAT_OPTIONS = {{
    {"Keine", "none"}, {"Punkte", "dot"}, {"Blanks", "blank"}}};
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

// Every setting of the workbench as its holder keeps it: texts as typed, flags, the animation
// speed as a number, and the sets and lists the selection owns. Default-constructed, it holds the
// values a fresh start shows.
struct Settings {
    // Held in the `ui` record.
    double animation_speed = 1.0;
    bool interpolate_missing_values = true;
    bool spread_duplicate_times = false;
    bool quick_preview_only = false;
    std::string time_sort = "Wert";
    std::string histogram_scale = "Gesamtmaximum";
    std::string hist_text_align = "Rechtsbündig";
    std::string hist_text_margin_percent = "3";
    std::string hist_bar_start_percent = "35";
    std::string hist_bar_gap_percent = "4";
    std::string chart_title_override;
    bool show_x_variable = true;
    bool show_frame_number = false;
    std::string background_strength_percent = "22";
    std::array<FontSetting, FONT_GROUP_COUNT> fonts = default_fonts();
    std::string video_duration_seconds = "30";
    std::string video_end_pause_seconds = "5";
    std::string video_repeat_count = "0";
    std::string video_size_preset = "HD (1280x720)";
    std::string video_width = "1280";
    std::string video_height = "720";
    std::string video_fps = "24";
    std::string video_compression = "Normal (CRF 23)";
    std::string watermark_site = std::string(WATERMARK_WEBSITE_DEFAULT);
    std::string background_image;
    std::string background_mode = "Einpassen";
    std::string background_inset = "40,120,420,240";
    std::string render_mode = "2D";
    std::string number_format = "Keine";  // the label; the file holds its token
    std::string decimal_places = "Auto";
    std::string conversion_formula;
    std::string unit_label;
    std::string value_factor = "1";
    std::string top_count = "10";
    std::string music_library_path;
    bool music_auto_suggest = true;
    bool music_include_license = true;
    std::string music_credit_mode = "Unten einzeilig";
    std::string music_volume = "32";
    std::string music_credit_seconds = "4";

    // Held outside the `ui` record.
    std::string time_field;
    std::string category_field;
    std::string value_field;
    std::string filter_field = "(keine)";
    std::string filter_value = "(alle)";
    std::vector<std::string> filter_values;
    bool accumulate = false;
    std::string aggregation = "Einzelwerte";  // the label; the selection holds its token
    bool exclude_aggregates = true;
    bool detected_aggregates_excluded = false;
    bool auto_play = true;
    std::string exclusion_mode = "exclude";
    std::vector<std::string> excluded_values;
    std::vector<std::string> excluded_periods;
    std::vector<std::string> manual_order_labels;

    static std::array<FontSetting, FONT_GROUP_COUNT> default_fonts();
    friend bool operator==(const Settings&, const Settings&) = default;
};

// Key access, so that controls and observers can name a setting. Keys are the record keys
// ("top_count", "time_field", ...); the font holders are "fonts.<group>.family|style|size".
enum class SettingKind { Flag, Number, Text, List };
using SettingValue = std::variant<bool, double, std::string, std::vector<std::string>>;

// Every key, the `ui` holders first, then the others, then the fifteen font holders.
std::span<const std::string_view> setting_keys();

// The holders the change observer watches, in the order it is attached: everything except the
// chosen filter values, the exclusions, the manual order, the detected-aggregates flag and the
// exclusion mode, whose owners save explicitly; the font holders last.
std::span<const std::string_view> watched_setting_keys();

std::optional<SettingKind> setting_kind(std::string_view key);
// Throws std::out_of_range for a key that is not a setting.
SettingValue get_setting(const Settings& settings, std::string_view key);
// Throws std::out_of_range for an unknown key and std::invalid_argument for a value of the wrong kind.
void set_setting(Settings& settings, std::string_view key, SettingValue value);

// "fonts.title.size" for group "title" and part "size".
std::string font_setting_key(std::string_view group, std::string_view part);

// Label of a stored token and token of a label; an unknown one gives the first option's.
std::string_view label_for_token(std::span<const LabelToken> options, std::string_view token);
std::string_view token_for_label(std::span<const LabelToken> options, std::string_view label);

}  // namespace brivano::workbench
