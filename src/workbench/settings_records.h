#pragma once

#include "core/settings_file.h"
#include "workbench/settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brivano::workbench {

// Text of a stored value when reading at start: a text as it is, a number in its shortest form
// ("30", "12.5"). Missing, null, empty text, the number 0, flags, lists and objects give nothing,
// so that the setting keeps its default. The file is outside input: a text is cut to
// SETTING_TEXT_LIMIT characters (a unit of a million characters would make every frame take
// seconds).
inline constexpr std::size_t SETTING_TEXT_LIMIT = 4096;
std::optional<std::string> stored_text(const core::Json* value);

// Text of a value taken from a profile: a text as it is, a number in its shortest form; anything
// else gives nothing.
std::optional<std::string> value_text(const core::Json& value);

// Reading at start: every holder from the settings document's `ui` entry (an entry that is not an
// object gives every default), with the option fallbacks, the clamped animation speed and the
// number format token shown as its label. Font families not offered yet are added to `families`.
Settings read_settings(const core::Json& ui_entry, std::vector<std::string>& families);

// The `ui` record (40 keys in file order) and the per-source `selection` record (51 keys).
core::Json ui_settings(const Settings& settings);
core::Json selection_record(const Settings& settings);

// The readers a key's range defines: a real number ("," as ".", unreadable gives the key's
// default), a whole number rounded half to even, and a whole number that only takes whole text;
// each clamped to the key's range.
double percent_value(const Settings& settings, const Key<std::string>& key);
std::int64_t whole_value(const Settings& settings, const Key<std::string>& key);
std::int64_t whole_number_value(const Settings& settings, const Key<std::string>& key);

// Percentage readers: the setting's text with "," as ".", surrounding blanks ignored; unreadable
// text gives the default; clamped to the range.
double hist_text_margin_percent(const Settings& settings);     // 3.0, 0..40
double hist_bar_start_percent(const Settings& settings);       // 35.0, 15..85
double hist_bar_gap_percent(const Settings& settings);         // 4.0, 0..10
double background_strength_percent(const Settings& settings);  // 22.0, 0..100
double music_volume_percent(const Settings& settings);         // 32.0, 0..100

// Clamped whole-number readers of the video and chart settings.
std::int64_t top_count(const Settings& settings);                // 10, 3..20
std::int64_t video_duration_seconds(const Settings& settings);   // 30, 1..3600
std::int64_t video_end_pause_seconds(const Settings& settings);  // 5, 0..300
std::int64_t video_repeat_count(const Settings& settings);       // 0, at least 0
std::int64_t video_fps(const Settings& settings);                // whole number only, 24, 1..120
std::int64_t music_credit_seconds(const Settings& settings);     // 4, 0..60

struct VideoSize {
    std::int64_t width;
    std::int64_t height;
    friend bool operator==(const VideoSize&, const VideoSize&) = default;
};
// The preset's size; for "Custom" (or any text that is no preset) the width and height read as
// numbers (1280 and 720 when unreadable), clamped to 640..10000 and 480..10000.
VideoSize video_output_size(const Settings& settings);
// The size a preset label stands for; nothing for "Custom" and unknown labels.
std::optional<VideoSize> video_size_of_preset(std::string_view preset);

}  // namespace brivano::workbench
