#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brivano::runtime {

inline constexpr const char* IDENTITY_FILE = "installation-id.txt";

// A fresh random version-4 UUID in canonical form (36 characters, lower case).
std::string make_uuid4();

// Parses a UUID text; hyphens, surrounding braces and letter case do not matter.
// Returns the canonical lower-case form and the version nibble, or nothing when it is no UUID.
struct ParsedUuid {
    std::string canonical;
    int version = 0;
};
std::optional<ParsedUuid> parse_uuid(std::string_view text);

// Reads the identity file in `folder` (default: identity_root()) and returns its version-4 UUID;
// a missing, unreadable or invalid file is replaced atomically by a new one.
std::string ensure_installation_identity();
std::string ensure_installation_identity(const std::filesystem::path& folder);

}  // namespace brivano::runtime
