#pragma once

#include "core/settings_file.h"
#include "workbench/settings.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brivano::workbench {

// The state the settings window keeps as its snapshot, writes back on "Nein" and stores as a
// settings profile: 51 keys in a fixed order, some named differently from the `ui` and `selection`
// records, with labels instead of tokens for the aggregation and the number format.
core::Json settings_dialog_state(const Settings& settings);

// Writes back what a state (or a profile, any subset of it) names. Texts are taken only from
// texts and numbers, flags only from true/false, the chosen filter values only from a list; keys
// that are not part of the record are ignored. Font families not offered yet are added to
// `families`. Four option settings that end outside their options fall back to their defaults.
// Returns whether the state held `filter_values` (the filter sets them without refreshing).
bool restore_settings_dialog_state(Settings& settings, std::vector<std::string>& families, const core::Json& state);

// Profiles on disk. Reading caps the size, skips a byte-order mark and parses; the error texts are
// the window's own. Writing is atomic and refuses the settings file itself as a target.
inline constexpr const char* PROFILE_NOT_AN_OBJECT = "Das Einstellungsprofil ist keine JSON-Objektdatei.";
inline constexpr const char* PROFILE_LOAD_FAILED = "Einstellungen konnten nicht geladen werden:\n";
inline constexpr const char* FONT_PROFILE_LOAD_FAILED = "Schriftprofil konnte nicht geladen werden:\n";
inline constexpr const char* FONT_PROFILE_NOT_AN_OBJECT = "Das Schriftprofil ist keine JSON-Objektdatei.";
inline constexpr std::uintmax_t PROFILE_MAX_BYTES = 16u * 1024u * 1024u;

// The parsed top level (any JSON value), or the reason it could not be read.
struct ProfileRead {
    std::optional<core::Json> value;
    std::string error;  // German, without the heading
};
ProfileRead read_profile_file(const std::filesystem::path& file);

// Throws core::Error with a German message when the file cannot be written.
void write_profile_file(const std::filesystem::path& file, const core::Json& profile,
                        const std::filesystem::path& settings_file);

}  // namespace brivano::workbench
