#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <string>

namespace brivano::core {

// The settings document: a JSON object whose members keep the order they were first put in.
using Json = nlohmann::ordered_json;

// Two-space indentation, ": " after keys, non-ASCII as is, no final line feed.
std::string dump_json(const Json& value);

// Parses UTF-8 JSON text (a leading byte-order mark is skipped); nothing when it is not valid.
std::optional<Json> parse_json(std::string_view text);

// Reads the settings file; a missing, unreadable or broken file, or one whose top level is not an
// object, gives an empty object and is left on disk as it is.
Json load_settings();
Json load_settings(const std::filesystem::path& file);

// Writes the whole document, replacing the file in one rename. Failures rise to the caller.
void save_settings(const Json& document);
void save_settings(const Json& document, const std::filesystem::path& file);

}  // namespace brivano::core
