#pragma once

#include <filesystem>
#include <string>

namespace brivano::core {

// A file system path from a UTF-8 path text (the form in which paths travel through the core).
std::filesystem::path path_from_utf8(const std::string& path);
// The file name with its extension, as UTF-8.
std::string file_name_utf8(const std::string& path);

// The whole file in one buffer. Throws Error with the system's reason when it cannot be read.
std::string read_file_bytes(const std::string& path);

}  // namespace brivano::core
