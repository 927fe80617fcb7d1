#include "workbench/settings.h"

#include <algorithm>
#include <stdexcept>

namespace brivano::workbench {

namespace {

using Field = std::variant<bool Settings::*, double Settings::*, std::string Settings::*,
                           std::vector<std::string> Settings::*>;

struct Entry {
    std::string_view key;
    Field field;
};

std::span<const Entry> plain_entries() {
    static const Entry entries[] = {
        {"animation_speed", &Settings::animation_speed},
        {"interpolate_missing_values", &Settings::interpolate_missing_values},
        {"spread_duplicate_times", &Settings::spread_duplicate_times},
        {"quick_preview_only", &Settings::quick_preview_only},
        {"time_sort", &Settings::time_sort},
        {"histogram_scale", &Settings::histogram_scale},
        {"hist_text_align", &Settings::hist_text_align},
        {"hist_text_margin_percent", &Settings::hist_text_margin_percent},
        {"hist_bar_start_percent", &Settings::hist_bar_start_percent},
        {"hist_bar_gap_percent", &Settings::hist_bar_gap_percent},
        {"chart_title_override", &Settings::chart_title_override},
        {"show_x_variable", &Settings::show_x_variable},
        {"show_frame_number", &Settings::show_frame_number},
        {"background_strength_percent", &Settings::background_strength_percent},
        {"video_duration_seconds", &Settings::video_duration_seconds},
        {"video_end_pause_seconds", &Settings::video_end_pause_seconds},
        {"video_repeat_count", &Settings::video_repeat_count},
        {"video_size_preset", &Settings::video_size_preset},
        {"video_width", &Settings::video_width},
        {"video_height", &Settings::video_height},
        {"video_fps", &Settings::video_fps},
        {"video_compression", &Settings::video_compression},
        {"watermark_site", &Settings::watermark_site},
        {"background_image", &Settings::background_image},
        {"background_mode", &Settings::background_mode},
        {"background_inset", &Settings::background_inset},
        {"render_mode", &Settings::render_mode},
        {"number_format", &Settings::number_format},
        {"decimal_places", &Settings::decimal_places},
        {"conversion_formula", &Settings::conversion_formula},
        {"unit_label", &Settings::unit_label},
        {"value_factor", &Settings::value_factor},
        {"top_count", &Settings::top_count},
        {"music_library_path", &Settings::music_library_path},
        {"music_auto_suggest", &Settings::music_auto_suggest},
        {"music_include_license", &Settings::music_include_license},
        {"music_credit_mode", &Settings::music_credit_mode},
        {"music_volume", &Settings::music_volume},
        {"music_credit_seconds", &Settings::music_credit_seconds},
        {"time_field", &Settings::time_field},
        {"category_field", &Settings::category_field},
        {"value_field", &Settings::value_field},
        {"filter_field", &Settings::filter_field},
        {"filter_value", &Settings::filter_value},
        {"filter_values", &Settings::filter_values},
        {"accumulate", &Settings::accumulate},
        {"aggregation", &Settings::aggregation},
        {"exclude_aggregates", &Settings::exclude_aggregates},
        {"detected_aggregates_excluded", &Settings::detected_aggregates_excluded},
        {"auto_play", &Settings::auto_play},
        {"exclusion_mode", &Settings::exclusion_mode},
        {"excluded_values", &Settings::excluded_values},
        {"excluded_periods", &Settings::excluded_periods},
        {"manual_order_labels", &Settings::manual_order_labels},
    };
    return entries;
}

constexpr std::array<std::string_view, 15> FONT_KEYS = {
    "fonts.title.family",     "fonts.title.style",     "fonts.title.size",
    "fonts.label.family",     "fonts.label.style",     "fonts.label.size",
    "fonts.value.family",     "fonts.value.style",     "fonts.value.size",
    "fonts.footer.family",    "fonts.footer.style",    "fonts.footer.size",
    "fonts.watermark.family", "fonts.watermark.style", "fonts.watermark.size",
};

const std::vector<std::string_view>& all_keys() {
    static const std::vector<std::string_view> keys = [] {
        std::vector<std::string_view> k;
        for (const auto& e : plain_entries()) k.push_back(e.key);
        k.insert(k.end(), FONT_KEYS.begin(), FONT_KEYS.end());
        return k;
    }();
    return keys;
}

constexpr std::array<std::string_view, 63> WATCHED = {
    "animation_speed", "video_duration_seconds", "video_end_pause_seconds", "video_repeat_count",
    "video_size_preset", "video_width", "video_height", "video_fps", "video_compression",
    "watermark_site", "background_image", "background_mode", "background_inset", "render_mode",
    "music_library_path", "music_auto_suggest", "music_include_license", "music_credit_mode",
    "music_volume", "music_credit_seconds", "hist_text_align", "hist_text_margin_percent",
    "hist_bar_start_percent", "hist_bar_gap_percent", "chart_title_override", "show_x_variable",
    "show_frame_number", "background_strength_percent", "number_format", "decimal_places",
    "conversion_formula", "unit_label", "value_factor", "top_count", "auto_play", "exclude_aggregates",
    "interpolate_missing_values", "spread_duplicate_times", "time_sort", "quick_preview_only",
    "histogram_scale", "accumulate", "aggregation", "filter_field", "filter_value", "time_field",
    "category_field", "value_field",
    "fonts.title.family", "fonts.title.style", "fonts.title.size",
    "fonts.label.family", "fonts.label.style", "fonts.label.size",
    "fonts.value.family", "fonts.value.style", "fonts.value.size",
    "fonts.footer.family", "fonts.footer.style", "fonts.footer.size",
    "fonts.watermark.family", "fonts.watermark.style", "fonts.watermark.size",
};

const Entry* find_plain(std::string_view key) {
    for (const auto& e : plain_entries())
        if (e.key == key) return &e;
    return nullptr;
}

// "fonts.<group>.<part>" → the holder's member.
std::string FontSetting::* font_part(std::string_view part) {
    if (part == "family") return &FontSetting::family;
    if (part == "style") return &FontSetting::style;
    if (part == "size") return &FontSetting::size;
    return nullptr;
}

struct FontField {
    std::size_t group;
    std::string FontSetting::* part;
};

std::optional<FontField> find_font(std::string_view key) {
    constexpr std::string_view prefix = "fonts.";
    if (key.substr(0, prefix.size()) != prefix) return std::nullopt;
    key.remove_prefix(prefix.size());
    std::size_t dot = key.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    auto group = font_group_index(key.substr(0, dot));
    auto part = font_part(key.substr(dot + 1));
    if (!group || !part) return std::nullopt;
    return FontField{*group, part};
}

[[noreturn]] void unknown_key(std::string_view key) {
    throw std::out_of_range("unknown setting: " + std::string(key));
}

}  // namespace

std::array<FontSetting, FONT_GROUP_COUNT> Settings::default_fonts() {
    std::array<FontSetting, FONT_GROUP_COUNT> fonts;
    for (std::size_t i = 0; i < FONT_GROUP_COUNT; ++i)
        fonts[i] = {std::string(DEFAULT_FONT_FAMILY), "Normal", std::to_string(FONT_GROUPS[i].default_size)};
    return fonts;
}

std::optional<std::size_t> font_group_index(std::string_view key) {
    for (std::size_t i = 0; i < FONT_GROUPS.size(); ++i)
        if (FONT_GROUPS[i].key == key) return i;
    return std::nullopt;
}

std::span<const std::string_view> setting_keys() { return all_keys(); }

std::span<const std::string_view> watched_setting_keys() { return WATCHED; }

std::optional<SettingKind> setting_kind(std::string_view key) {
    if (find_font(key)) return SettingKind::Text;
    const Entry* e = find_plain(key);
    if (!e) return std::nullopt;
    return static_cast<SettingKind>(e->field.index());
}

SettingValue get_setting(const Settings& settings, std::string_view key) {
    if (auto f = find_font(key)) return settings.fonts[f->group].*(f->part);
    const Entry* e = find_plain(key);
    if (!e) unknown_key(key);
    return std::visit([&](auto member) -> SettingValue { return settings.*member; }, e->field);
}

void set_setting(Settings& settings, std::string_view key, SettingValue value) {
    if (auto f = find_font(key)) {
        auto* text = std::get_if<std::string>(&value);
        if (!text) throw std::invalid_argument("font setting needs a text: " + std::string(key));
        settings.fonts[f->group].*(f->part) = std::move(*text);
        return;
    }
    const Entry* e = find_plain(key);
    if (!e) unknown_key(key);
    if (e->field.index() != value.index())
        throw std::invalid_argument("wrong kind of value for setting: " + std::string(key));
    std::visit(
        [&](auto member) {
            using T = std::remove_reference_t<decltype(settings.*member)>;
            settings.*member = std::move(std::get<T>(value));
        },
        e->field);
}

std::string font_setting_key(std::string_view group, std::string_view part) {
    return "fonts." + std::string(group) + "." + std::string(part);
}

std::string_view label_for_token(std::span<const LabelToken> options, std::string_view token) {
    for (const auto& o : options)
        if (o.token == token) return o.label;
    return options.front().label;
}

std::string_view token_for_label(std::span<const LabelToken> options, std::string_view label) {
    for (const auto& o : options)
        if (o.label == label) return o.token;
    return options.front().token;
}

}  // namespace brivano::workbench
