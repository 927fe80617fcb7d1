#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

// The hidden files a video is written to before it gets its name, and their publishing: a
// finished video never replaces an existing file, an unfinished one never appears under the name.
namespace brivano::video {

// The part file a video is written to before it gets its name: ".{stem}.{pid}-{n}.part{extension}"
// in the same folder, so that ffmpeg still sees the extension it needs; n counts the part files of
// this process, so that two jobs never share one, whatever their output.
std::filesystem::path partial_video_path(const std::filesystem::path& output);

// The process that wrote a part file of that pattern, or nothing for any other name.
std::optional<long> partial_video_owner(std::string_view file_name);

// Removes the part files in `folder` whose process has ended (a killed render leaves its part file
// behind). Anything else, and every error, is left alone.
void remove_orphaned_part_files(const std::filesystem::path& folder);

// Whether a finished encoder's file looks like an MP4: not empty, and an "ftyp" box first.
bool looks_like_mp4(const std::filesystem::path& path);

// Removes the part file unless the video was given its name.
class PartialFile {
public:
    // Removes a file of that name left from before.
    explicit PartialFile(std::filesystem::path path);
    ~PartialFile();
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;
    const std::filesystem::path& path() const { return path_; }

    // Gives the part file the output's name, or the next free one when a file of that name
    // appeared meanwhile: an existing video is never replaced. Throws core::Error when it cannot.
    std::filesystem::path publish(const std::filesystem::path& output);

private:
    std::filesystem::path path_;
};

}  // namespace brivano::video
