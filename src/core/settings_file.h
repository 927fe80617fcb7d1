#pragma once

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace brivano::core {

// The settings document: a JSON object whose members keep the order they were first put in.
using Json = nlohmann::ordered_json;

// Deeper nesting than this is no settings document but a broken (or hostile) file.
inline constexpr int JSON_MAX_DEPTH = 200;
// A settings file beyond this size is not read; real ones stay far below it.
inline constexpr std::size_t SETTINGS_MAX_BYTES = 64u * 1024u * 1024u;

// Two-space indentation, ": " after keys, non-ASCII as is, no final line feed.
std::string dump_json(const Json& value);

// Parses UTF-8 JSON text (a leading byte-order mark is skipped); nothing when it is not valid or
// nests deeper than JSON_MAX_DEPTH.
std::optional<Json> parse_json(std::string_view text);

enum class SettingsFileState {
    Missing,   // no file: an empty document, nothing to keep
    Read,      // the document was read
    Broken,    // a file that cannot be read as a settings object; the next save keeps a copy first
    NotAFile,  // a folder, pipe or device stands at the path; it is neither read nor copied
};

struct SettingsLoad {
    Json document = Json::object();
    SettingsFileState state = SettingsFileState::Missing;
};

struct SettingsSave {
    // Where a broken settings file was copied before this save replaced it; see
    // broken_settings_saved_notice in core/messages.h for the sentence to show.
    std::optional<std::filesystem::path> broken_copy;
};

// Reads the settings file without ever blocking on it: only a regular file of at most
// SETTINGS_MAX_BYTES is read. Anything unreadable gives an empty object and stays on disk.
SettingsLoad read_settings_file(const std::filesystem::path& file);

// The document alone, as the workbench starts with it.
Json load_settings();
Json load_settings(const std::filesystem::path& file);

// Writes the whole document, replacing the file in one rename (a symbolic link stays a link, the
// file's permission bits are kept). A file there that cannot be read is first copied to
// "{name}.broken-{YYYYMMDD-HHMMSS}" beside it. Failures rise as Error with a German message.
SettingsSave save_settings(const Json& document);
SettingsSave save_settings(const Json& document, const std::filesystem::path& file);

}  // namespace brivano::core
