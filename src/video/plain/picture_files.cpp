/*
 * Matches the files of one folder to category labels by comparing keys: labels and file stems go
 * through the same key function, so they meet even where their spelling differs in ways the key
 * ignores. Files are gathered and sorted first and matched afterwards, because the order decides
 * which of two rivals wins. Problems become notes in the result beside the files found.
 */
#include "video/plain/picture_files.h"

#include "charts/pictures.h"
#include "core/readers/load_source.h"

#include <algorithm>
#include <set>
#include <system_error>

namespace brivano::video {

namespace fs = std::filesystem;

namespace {

std::string utf8(const std::u8string& text) { return {text.begin(), text.end()}; }

bool picture_extension(const fs::path& file) {
    const std::string extension = core::source_extension(utf8(file.u8string()));
    return std::find(std::begin(PICTURE_EXTENSIONS), std::end(PICTURE_EXTENSIONS), extension) !=
           std::end(PICTURE_EXTENSIONS);
}

}  // namespace

std::string picture_file_name(const fs::path& file) { return utf8(file.filename().u8string()); }

PictureFiles picture_files(const fs::path& folder, std::span<const std::string> labels) {
    PictureFiles found;
    std::set<std::string> wanted;
    for (const std::string& label : labels) wanted.insert(charts::picture_key(label));
    // Without labels the folder is not even opened, so an unreadable one gives no note then.
    if (wanted.empty()) return found;

    // In name order, so that the same folder always gives the same pictures.
    std::vector<fs::path> candidates;
    // With an error code the iterator reports a missing or locked folder here instead of throwing.
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) {
        found.notes.push_back(picture_folder_unreadable(utf8(folder.u8string())));
        return found;
    }
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        std::error_code type_error;
        // Links count by what they point to; a broken one is left for the reading to name.
        if (it->is_directory(type_error)) continue;
        if (picture_extension(it->path())) candidates.push_back(it->path());
    }
    std::sort(candidates.begin(), candidates.end());
    for (const fs::path& file : candidates) {
        // The stem drops only the last extension: "a.b.png" is looked up as "a.b".
        std::string key = charts::picture_key(utf8(file.stem().u8string()));
        if (!wanted.contains(key)) continue;
        // `emplace` keeps an existing entry: of "a.jpg" and "a.png" the first in order stays, and
        // the note names the second as skipped.
        const auto [at, inserted] = found.files.emplace(std::move(key), file);
        if (!inserted)
            found.notes.push_back(picture_name_taken(picture_file_name(file), picture_file_name(at->second)));
    }
    return found;
}

std::string picture_folder_unreadable(std::string_view folder) {
    return "Bilder-Ordner kann nicht gelesen werden: " + std::string(folder);
}
// Neither this note nor the next is raised by the search above, which goes by names and does not
// open the pictures.
std::string picture_unreadable(std::string_view file) {
    return "Bild übersprungen, nicht lesbar: " + std::string(file);
}
std::string picture_too_large(std::string_view file) {
    return "Bild übersprungen, größer als 50 Megapixel: " + std::string(file);
}
std::string picture_name_taken(std::string_view file, std::string_view taken_by) {
    return "Bild übersprungen: " + std::string(file) + " gehört zur selben Kategorie wie " + std::string(taken_by);
}

}  // namespace brivano::video
