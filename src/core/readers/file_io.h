#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace brivano::core {

// A file system path from a UTF-8 path text (the form in which paths travel through the core).
std::filesystem::path path_from_utf8(const std::string& path);
// The file name with its extension, as UTF-8.
std::string file_name_utf8(const std::string& path);

// The whole file in one buffer. Throws Error with the system's reason when it cannot be read.
std::string read_file_bytes(const std::string& path);

// The size of a regular file; nothing for anything else (a folder, a pipe) or when it is unknown.
std::optional<uint64_t> regular_file_size(const std::string& path);

// Reads exactly `size` bytes from `offset` on into `out`, through a handle of its own (so that
// parts of one file can be read at once). Throws Error when that many bytes are not there.
void read_file_range(const std::string& path, char* out, uint64_t offset, size_t size);

}  // namespace brivano::core
