#include "workbench/settings_dialog_state.h"

#include "core/messages.h"
#include "core/unicode.h"
#include "runtime/atomic_file.h"
#include "workbench/fonts.h"
#include "workbench/settings_records.h"
#include "workbench/text_rules.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace brivano::workbench {

using core::Json;
namespace fs = std::filesystem;

namespace {

// One text or flag of the record: its name there and the setting it stands for.
template <class T>
struct Entry {
    const char* name;
    const Key<T>* key;
};

// Record order is interleaved between texts and flags, so the record is written from one list of
// names and the two tables below say what each name holds.
constexpr std::array<Entry<std::string>, 37> TEXTS = {{
    {"time", &keys::time_field},
    {"category", &keys::category_field},
    {"value", &keys::value_field},
    {"filter_field", &keys::filter_field},
    {"filter_value", &keys::filter_value},
    {"time_sort", &keys::time_sort},
    {"histogram_scale", &keys::histogram_scale},
    {"hist_text_align", &keys::hist_text_align},
    {"hist_text_margin_percent", &keys::hist_text_margin_percent},
    {"hist_bar_start_percent", &keys::hist_bar_start_percent},
    {"hist_bar_gap_percent", &keys::hist_bar_gap_percent},
    {"chart_title_override", &keys::chart_title_override},
    {"background_strength_percent", &keys::background_strength_percent},
    {"aggregation", &keys::aggregation},
    {"number_format", &keys::number_format},
    {"decimal_places", &keys::decimal_places},
    {"conversion_formula", &keys::conversion_formula},
    {"unit_label", &keys::unit_label},
    {"value_factor", &keys::value_factor},
    {"top_count", &keys::top_count},
    {"video_duration", &keys::video_duration_seconds},
    {"video_end_pause", &keys::video_end_pause_seconds},
    {"video_repeat", &keys::video_repeat_count},
    {"video_size_preset", &keys::video_size_preset},
    {"video_width", &keys::video_width},
    {"video_height", &keys::video_height},
    {"video_fps", &keys::video_fps},
    {"video_compression", &keys::video_compression},
    {"watermark_site", &keys::watermark_site},
    {"background_image", &keys::background_image},
    {"background_mode", &keys::background_mode},
    {"background_inset", &keys::background_inset},
    {"render_mode", &keys::render_mode},
    {"music_library_path", &keys::music_library_path},
    {"music_credit_mode", &keys::music_credit_mode},
    {"music_volume", &keys::music_volume},
    {"music_credit_seconds", &keys::music_credit_seconds},
}};

constexpr std::array<Entry<bool>, 10> FLAGS = {{
    {"accumulate", &keys::accumulate},
    {"exclude_aggregates", &keys::exclude_aggregates},
    {"interpolate_missing", &keys::interpolate_missing_values},
    {"spread_duplicate_times", &keys::spread_duplicate_times},
    {"quick_preview_only", &keys::quick_preview_only},
    {"auto_play", &keys::auto_play},
    {"music_auto", &keys::music_auto_suggest},
    {"music_include_license", &keys::music_include_license},
    {"show_x_variable", &keys::show_x_variable},
    {"show_frame_number", &keys::show_frame_number},
}};

constexpr std::array<std::string_view, 49> RECORD_ORDER = {
    "time", "category", "value", "filter_field", "filter_value", "filter_values", "accumulate",
    "exclude_aggregates", "interpolate_missing", "spread_duplicate_times", "quick_preview_only", "time_sort",
    "histogram_scale", "hist_text_align", "hist_text_margin_percent", "hist_bar_start_percent",
    "hist_bar_gap_percent", "chart_title_override", "show_x_variable", "show_frame_number",
    "background_strength_percent", "fonts", "auto_play", "aggregation", "number_format", "decimal_places",
    "conversion_formula", "unit_label", "value_factor", "top_count", "video_duration", "video_end_pause",
    "video_repeat", "video_size_preset", "video_width", "video_height", "video_fps", "video_compression",
    "watermark_site", "background_image", "background_mode", "background_inset", "render_mode",
    "music_library_path", "music_auto", "music_include_license", "music_credit_mode", "music_volume",
    "music_credit_seconds"};

template <class T, size_t N>
const Entry<T>* find_entry(const std::array<Entry<T>, N>& table, std::string_view name) {
    for (const auto& entry : table)
        if (name == entry.name) return &entry;
    return nullptr;
}

std::vector<std::string> sorted_case_insensitively(std::vector<std::string> values) {
    sort_case_insensitive(values);
    return values;
}

// The watermark as the record holds it: trimmed, or the default website text when empty.
std::string watermark_text(const std::string& held) {
    std::string trimmed = trim(held);
    return trimmed.empty() ? std::string(WATERMARK_WEBSITE_DEFAULT) : trimmed;
}

void restore_fonts(Settings& settings, std::vector<std::string>& families, const Json& fonts) {
    if (!fonts.is_object()) return;
    for (size_t g = 0; g < FONT_GROUPS.size(); ++g) {
        auto it = fonts.find(std::string(FONT_GROUPS[g].key));
        if (it == fonts.end() || !it->is_object() || it->empty()) continue;
        FontSetting& font = settings.fonts[g];
        if (auto family = it->find("family"); family != it->end())
            if (auto text = value_text(*family); text && !text->empty()) {
                font.family = *text;
                add_font_family(families, *text);
            }
        if (auto style = it->find("style"); style != it->end())
            if (auto text = value_text(*style); text && !text->empty()) font.style = *text;
        if (auto size = it->find("size"); size != it->end())
            if (auto text = value_text(*size); text && !text->empty()) font.size = *text;
    }
}

void fall_back_outside_options(Settings& settings, const Key<std::string>& key) {
    std::string& held = settings.*key.member;
    if (std::find(key.options.begin(), key.options.end(), held) == key.options.end())
        held = std::string(key.fallback);
}

}  // namespace

Json settings_dialog_state(const Settings& settings) {
    Json state = Json::object();
    for (std::string_view name : RECORD_ORDER) {
        const std::string key(name);
        if (const auto* text = find_entry(TEXTS, name)) {
            const std::string& held = settings.*(text->key->member);
            state[key] = text->key == &keys::watermark_site ? watermark_text(held) : held;
        } else if (const auto* flag = find_entry(FLAGS, name)) {
            state[key] = settings.*(flag->key->member);
        } else if (name == "filter_values") {
            state[key] = sorted_case_insensitively(settings.filter_values);
        } else if (name == "fonts") {
            state[key] = font_settings_state(settings);
        }
    }
    return state;
}

bool restore_settings_dialog_state(Settings& settings, std::vector<std::string>& families, const Json& state) {
    if (!state.is_object() || state.empty()) return false;
    for (const auto& entry : TEXTS) {
        auto it = state.find(entry.name);
        if (it == state.end()) continue;
        if (auto text = value_text(*it)) settings.*(entry.key->member) = std::move(*text);
    }
    for (const auto& entry : FLAGS) {
        auto it = state.find(entry.name);
        // "false" as a text must not switch a setting on.
        if (it != state.end() && it->is_boolean()) settings.*(entry.key->member) = it->get<bool>();
    }
    if (auto fonts = state.find("fonts"); fonts != state.end()) restore_fonts(settings, families, *fonts);
    bool filter_values_given = false;
    if (auto values = state.find("filter_values"); values != state.end() && values->is_array()) {
        std::vector<std::string> texts;
        for (const Json& item : *values)
            if (auto text = value_text(item)) texts.push_back(std::move(*text));
        settings.filter_values = std::move(texts);
        filter_values_given = true;
    }
    for (const Key<std::string>* key :
         {&keys::time_sort, &keys::histogram_scale, &keys::hist_text_align, &keys::music_credit_mode})
        fall_back_outside_options(settings, *key);
    return filter_values_given;
}

ProfileRead read_profile_file(const fs::path& file) {
    ProfileRead read;
    std::error_code ec;
    if (fs::is_directory(file, ec)) {
        read.error = file.string() + " ist ein Ordner, keine Datei.";
        return read;
    }
    const auto size = fs::file_size(file, ec);
    if (ec) {
        read.error = core::os_reason(ec.value()) + ": " + file.string();
        return read;
    }
    if (size > PROFILE_MAX_BYTES) {
        read.error = "Die Datei ist zu groß für ein Profil (" + std::to_string(size / (1024 * 1024)) + " MB): " +
                     file.string();
        return read;
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        read.error = "Die Datei lässt sich nicht lesen: " + file.string();
        return read;
    }
    std::string_view text = bytes;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    if (!core::unicode::is_valid_utf8(text)) {
        read.error = "Die Datei ist kein gültiger UTF-8-Text.";
        return read;
    }
    auto parsed = core::parse_json(text);
    if (!parsed) {
        read.error = "Die Datei enthält kein gültiges JSON.";
        return read;
    }
    read.value = std::move(*parsed);
    return read;
}

void write_profile_file(const fs::path& file, const Json& profile, const fs::path& settings_file) {
    std::error_code ec;
    if (fs::weakly_canonical(file, ec) == fs::weakly_canonical(settings_file, ec) && !ec)
        throw core::Error("Die Einstellungsdatei selbst kann nicht als Profil überschrieben werden: " + file.string());
    try {
        if (file.has_parent_path()) fs::create_directories(file.parent_path());
        runtime::write_file_atomically(file, core::dump_json(profile) + "\n");
    } catch (const fs::filesystem_error& failure) {
        throw core::failure_error(failure, file);
    }
}

}  // namespace brivano::workbench
