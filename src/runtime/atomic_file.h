#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brivano::runtime {

// 32 lower-case hexadecimal digits of a fresh random version-4 UUID (no hyphens).
std::string random_hex32();

struct FileReplacement {
    std::filesystem::path target;
    std::string_view bytes;
};

// Writes every file of the group to a temporary file beside its target ("{temp_prefix}{pid}-{32
// hex digits}.tmp"), and only when all are written renames them over their targets, so readers see
// either the old or the new group and a full disk never leaves a new file beside an old partner.
// On any failure nothing of the group is replaced (targets already renamed get their old content
// back), the temporary files are removed, and std::filesystem::filesystem_error names the target,
// never a temporary file. A target that is a symbolic link stays one (the file it points to is
// replaced), and an existing target keeps its permission bits.
// Before the first write into a folder, temporaries that a killed process left there are removed.
void replace_files_atomically(std::span<const FileReplacement> files, std::string_view temp_prefix = ".brivano-");

void write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                           std::string_view temp_prefix = ".brivano-");

// The process id in a name of our temporary pattern, or nothing for any other name.
std::optional<long> own_temp_file_pid(std::string_view file_name);

// Removes files of our temporary pattern in `folder` that were last written before this process
// started and whose process has ended. Anything else, and every error, is left alone.
void remove_stale_temp_files(const std::filesystem::path& folder);

}  // namespace brivano::runtime
