#include "workbench/settings_records.h"

#include "workbench/fonts.h"
#include "workbench/period_order.h"
#include "workbench/text_rules.h"

#include <algorithm>
#include <span>

namespace brivano::workbench {

using core::Json;

namespace {

const Json* member(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

template <std::size_t N>
bool is_option(const std::array<std::string_view, N>& options, std::string_view text) {
    return std::find(options.begin(), options.end(), text) != options.end();
}

double read_percent(const std::string& text, double fallback, double low, double high) {
    return std::clamp(safe_float(text, fallback), low, high);
}

std::string trimmed_or(const std::string& text, std::string_view fallback) {
    std::string t = trim(text);
    return t.empty() ? std::string(fallback) : t;
}

// Chosen sets are written without repeats, in case-insensitive order.
std::vector<std::string> sorted_set(std::vector<std::string> values) {
    sort_case_insensitive(values);
    std::vector<std::string> unique;
    for (auto& v : values)
        if (std::find(unique.begin(), unique.end(), v) == unique.end()) unique.push_back(std::move(v));
    return unique;
}

std::vector<std::string> sorted_periods(std::vector<std::string> values) {
    sort_periods(values);
    std::vector<std::string> unique;
    for (auto& v : values)
        if (std::find(unique.begin(), unique.end(), v) == unique.end()) unique.push_back(std::move(v));
    return unique;
}

std::string written_render_mode(const std::string& mode) {
    return is_option(RENDER_MODE_OPTIONS, mode) ? mode : std::string("2D");
}

}  // namespace

std::optional<std::string> value_text(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return value.dump();
    if (value.is_number_float()) return python_float_text(value.get<double>());
    return std::nullopt;
}

std::optional<std::string> stored_text(const Json* value) {
    if (!value) return std::nullopt;
    if (value->is_number() && value->get<double>() == 0) return std::nullopt;
    auto text = value_text(*value);
    if (!text || text->empty()) return std::nullopt;
    return text;
}

Settings read_settings(const Json& ui_entry, std::vector<std::string>& families) {
    Settings s;
    const Settings defaults;
    const Json empty = Json::object();
    const Json& ui = ui_entry.is_object() ? ui_entry : empty;

    auto text = [&](const char* key, std::string& field) {
        if (auto t = stored_text(member(ui, key))) field = std::move(*t);
    };
    // Only true and false (or a number, read as its truth) count; anything else keeps the default.
    auto flag = [&](const char* key, bool& field) {
        const Json* v = member(ui, key);
        if (!v) return;
        if (v->is_boolean()) field = v->get<bool>();
        else if (v->is_number()) field = v->get<double>() != 0;
    };
    auto option = [&](const char* key, std::string& field, const auto& options, const std::string& fallback) {
        text(key, field);
        if (!is_option(options, field)) field = fallback;
    };

    if (auto t = stored_text(member(ui, "animation_speed")))
        s.animation_speed = std::clamp(safe_float(*t, 1.0), 0.25, 10.0);
    flag("interpolate_missing_values", s.interpolate_missing_values);
    flag("spread_duplicate_times", s.spread_duplicate_times);
    flag("quick_preview_only", s.quick_preview_only);
    option("time_sort", s.time_sort, TIME_SORT_OPTIONS, defaults.time_sort);
    option("histogram_scale", s.histogram_scale, HISTOGRAM_SCALE_OPTIONS, defaults.histogram_scale);
    option("hist_text_align", s.hist_text_align, HIST_TEXT_ALIGN_OPTIONS, defaults.hist_text_align);
    text("hist_text_margin_percent", s.hist_text_margin_percent);
    text("hist_bar_start_percent", s.hist_bar_start_percent);
    text("hist_bar_gap_percent", s.hist_bar_gap_percent);
    text("chart_title_override", s.chart_title_override);
    flag("show_x_variable", s.show_x_variable);
    flag("show_frame_number", s.show_frame_number);
    text("background_strength_percent", s.background_strength_percent);
    s.fonts = create_font_vars(ui, families);
    text("video_duration_seconds", s.video_duration_seconds);
    text("video_end_pause_seconds", s.video_end_pause_seconds);
    text("video_repeat_count", s.video_repeat_count);
    text("video_size_preset", s.video_size_preset);
    if (std::none_of(VIDEO_SIZE_OPTIONS.begin(), VIDEO_SIZE_OPTIONS.end(),
                     [&](const VideoSizeOption& o) { return o.label == s.video_size_preset; }))
        s.video_size_preset = defaults.video_size_preset;
    text("video_width", s.video_width);
    text("video_height", s.video_height);
    option("video_fps", s.video_fps, VIDEO_FPS_OPTIONS, defaults.video_fps);
    option("video_compression", s.video_compression, VIDEO_COMPRESSION_OPTIONS, defaults.video_compression);
    text("watermark_site", s.watermark_site);
    text("background_image", s.background_image);
    option("background_mode", s.background_mode, BACKGROUND_MODE_OPTIONS, defaults.background_mode);
    text("background_inset", s.background_inset);
    text("render_mode", s.render_mode);
    {
        const Json* token = member(ui, "number_format");
        std::string t = token && token->is_string() ? token->get<std::string>() : std::string();
        s.number_format = std::string(label_for_token(NUMBER_FORMAT_OPTIONS, t));
    }
    text("decimal_places", s.decimal_places);
    text("conversion_formula", s.conversion_formula);
    text("unit_label", s.unit_label);
    text("value_factor", s.value_factor);
    text("top_count", s.top_count);
    text("music_library_path", s.music_library_path);
    flag("music_auto_suggest", s.music_auto_suggest);
    flag("music_include_license", s.music_include_license);
    option("music_credit_mode", s.music_credit_mode, MUSIC_CREDIT_MODE_OPTIONS, defaults.music_credit_mode);
    text("music_volume", s.music_volume);
    text("music_credit_seconds", s.music_credit_seconds);
    return s;
}

double hist_text_margin_percent(const Settings& s) { return read_percent(s.hist_text_margin_percent, 3.0, 0, 40); }
double hist_bar_start_percent(const Settings& s) { return read_percent(s.hist_bar_start_percent, 35.0, 15, 85); }
double hist_bar_gap_percent(const Settings& s) { return read_percent(s.hist_bar_gap_percent, 4.0, 0, 10); }
double background_strength_percent(const Settings& s) {
    return read_percent(s.background_strength_percent, 22.0, 0, 100);
}
double music_volume_percent(const Settings& s) { return read_percent(s.music_volume, 32.0, 0, 100); }

std::int64_t top_count(const Settings& s) { return safe_int(s.top_count, 10, 3, 20); }
std::int64_t video_duration_seconds(const Settings& s) { return safe_int(s.video_duration_seconds, 30, 1, 3600); }
std::int64_t video_end_pause_seconds(const Settings& s) { return safe_int(s.video_end_pause_seconds, 5, 0, 300); }
std::int64_t video_repeat_count(const Settings& s) { return safe_int(s.video_repeat_count, 0, 0); }
std::int64_t video_fps(const Settings& s) { return std::clamp<std::int64_t>(parse_whole(s.video_fps).value_or(24), 1, 120); }
std::int64_t music_credit_seconds(const Settings& s) { return safe_int(s.music_credit_seconds, 4, 0, 60); }

VideoSize video_output_size(const Settings& s) {
    for (const auto& o : VIDEO_SIZE_OPTIONS)
        if (o.label == s.video_size_preset && o.width > 0) return {o.width, o.height};
    return {safe_int(s.video_width, 1280, 640, 10000), safe_int(s.video_height, 720, 480, 10000)};
}

Json ui_settings(const Settings& s) {
    const VideoSize size = video_output_size(s);
    Json ui = Json::object();
    ui["animation_speed"] = s.animation_speed;
    ui["interpolate_missing_values"] = s.interpolate_missing_values;
    ui["spread_duplicate_times"] = s.spread_duplicate_times;
    ui["quick_preview_only"] = s.quick_preview_only;
    ui["time_sort"] = s.time_sort;
    ui["histogram_scale"] = s.histogram_scale;
    ui["hist_text_align"] = s.hist_text_align;
    ui["hist_text_margin_percent"] = trim(s.hist_text_margin_percent);
    ui["hist_bar_start_percent"] = trim(s.hist_bar_start_percent);
    ui["hist_bar_gap_percent"] = trim(s.hist_bar_gap_percent);
    ui["chart_title_override"] = trim(s.chart_title_override);
    ui["show_x_variable"] = s.show_x_variable;
    ui["show_frame_number"] = s.show_frame_number;
    ui["background_strength_percent"] = trim(s.background_strength_percent);
    ui["fonts"] = font_settings_state(s);
    ui["video_duration_seconds"] = video_duration_seconds(s);
    ui["video_end_pause_seconds"] = video_end_pause_seconds(s);
    ui["video_repeat_count"] = video_repeat_count(s);
    ui["video_size_preset"] = s.video_size_preset;
    ui["video_width"] = size.width;
    ui["video_height"] = size.height;
    ui["video_fps"] = std::to_string(video_fps(s));
    ui["video_compression"] = s.video_compression;
    ui["watermark_site"] = trimmed_or(s.watermark_site, WATERMARK_WEBSITE_DEFAULT);
    ui["background_image"] = trim(s.background_image);
    ui["background_mode"] = s.background_mode;
    ui["background_inset"] = trim(s.background_inset);
    ui["render_mode"] = written_render_mode(s.render_mode);
    ui["number_format"] = token_for_label(NUMBER_FORMAT_OPTIONS, s.number_format);
    ui["decimal_places"] = trimmed_or(s.decimal_places, "Auto");
    ui["conversion_formula"] = trim(s.conversion_formula);
    ui["unit_label"] = trim(s.unit_label);
    ui["value_factor"] = trimmed_or(s.value_factor, "1");
    ui["top_count"] = top_count(s);
    ui["music_library_path"] = trim(s.music_library_path);
    ui["music_auto_suggest"] = s.music_auto_suggest;
    ui["music_include_license"] = s.music_include_license;
    ui["music_credit_mode"] = s.music_credit_mode;
    ui["music_volume"] = music_volume_percent(s);
    ui["music_credit_seconds"] = music_credit_seconds(s);
    return ui;
}

Json selection_record(const Settings& s) {
    const Json ui = ui_settings(s);
    Json sel = Json::object();
    sel["time_field"] = s.time_field;
    sel["category_field"] = s.category_field;
    sel["value_field"] = s.value_field;
    sel["accumulate"] = s.accumulate;
    sel["aggregation"] = token_for_label(AGGREGATION_OPTIONS, s.aggregation);
    sel["number_format"] = ui.at("number_format");
    // These six and render_mode go into the selection exactly as held.
    sel["decimal_places"] = s.decimal_places;
    sel["conversion_formula"] = s.conversion_formula;
    sel["unit_label"] = s.unit_label;
    sel["value_factor"] = s.value_factor;
    sel["top_count"] = ui.at("top_count");
    for (const char* key : {"video_duration_seconds", "video_end_pause_seconds", "video_repeat_count",
                            "video_size_preset", "video_width", "video_height", "video_fps", "video_compression",
                            "watermark_site"})
        sel[key] = ui.at(key);
    sel["background_image"] = s.background_image;
    sel["background_mode"] = ui.at("background_mode");
    sel["background_inset"] = s.background_inset;
    sel["render_mode"] = s.render_mode;
    sel["filter_field"] = s.filter_field;
    sel["filter_value"] = s.filter_value;
    sel["filter_values"] = sorted_set(s.filter_values);
    sel["exclude_aggregates"] = s.exclude_aggregates;
    for (const char* key : {"interpolate_missing_values", "spread_duplicate_times", "quick_preview_only", "time_sort",
                            "histogram_scale", "hist_text_align", "hist_text_margin_percent", "hist_bar_start_percent",
                            "hist_bar_gap_percent", "chart_title_override", "show_x_variable", "show_frame_number",
                            "background_strength_percent", "fonts"})
        sel[key] = ui.at(key);
    sel["excluded_values"] = sorted_set(s.excluded_values);
    sel["excluded_periods"] = sorted_periods(s.excluded_periods);
    for (const char* key : {"music_library_path", "music_auto_suggest", "music_include_license", "music_credit_mode",
                            "music_volume", "music_credit_seconds"})
        sel[key] = ui.at(key);
    sel["manual_order_labels"] = s.manual_order_labels;
    return sel;
}

}  // namespace brivano::workbench
