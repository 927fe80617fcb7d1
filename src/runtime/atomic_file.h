#pragma once

#include <filesystem>
#include <string_view>

namespace brivano::runtime {

// 32 lower-case hexadecimal digits of a fresh random version-4 UUID (no hyphens).
std::string random_hex32();

// Writes `bytes` to a temporary file next to `target` and renames it over the target, so that
// readers see either the old or the new content and a crash never leaves a half-written file.
// `temp_prefix` starts the temporary file's name (e.g. ".installation-id-"); the process id and
// random digits follow. Throws std::filesystem::filesystem_error on failure; the temporary file
// is removed then.
void write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                           std::string_view temp_prefix = ".brivano-");

}  // namespace brivano::runtime
