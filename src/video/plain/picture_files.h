#pragma once

#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The picture files of a folder that belong to the categories of a job: one file per category,
// found by its name (see charts::picture_key). Plain C++; the decoding is the painter's side.
namespace brivano::video {

// The extensions read, in lower case: PNG, JPEG, WebP and SVG.
inline constexpr std::string_view PICTURE_EXTENSIONS[] = {".png", ".jpg", ".jpeg", ".webp", ".svg"};

struct PictureFiles {
    // By picture key: the file of the category with that key.
    std::map<std::string, std::filesystem::path> files;
    // German notes on what was left out: a folder that cannot be read, names that two files share.
    std::vector<std::string> notes;
};

// The files in `folder` (not its subfolders) whose names match one of `labels`. When several files
// match one label, the first in name order counts and the others are named in a note.
PictureFiles picture_files(const std::filesystem::path& folder, std::span<const std::string> labels);

// The file's name as UTF-8, for notes.
std::string picture_file_name(const std::filesystem::path& file);

// Notes on the pictures.
std::string picture_folder_unreadable(std::string_view folder);
std::string picture_unreadable(std::string_view file);
std::string picture_too_large(std::string_view file);
std::string picture_name_taken(std::string_view file, std::string_view taken_by);

}  // namespace brivano::video
