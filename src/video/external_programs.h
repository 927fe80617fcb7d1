#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivano::video {

// A program name and its arguments, passed as a list (never through a shell).
struct CommandLine {
    std::string program;
    std::vector<std::string> args;
    bool operator==(const CommandLine&) const = default;
};

// Paths handed to ffmpeg/ffplay are made absolute, so that a name starting with "-" can never be
// read as an option; inputs that come from outside (music library, user-chosen videos) also get the
// "file:" protocol, so that a stored text like "http://..." or "concat:..." stays a local file name.
std::string output_path_argument(const std::filesystem::path& path);
std::string input_path_argument(const std::filesystem::path& path);

// Three decimals, "." as decimal sign, as ffmpeg expects ("1.000", "12.346").
std::string three_decimals(double value);

// Raw YUV 4:2:0 frames on standard input (the render workers convert them) to H.264.
CommandLine ffmpeg_encode_command(int width, int height, int fps, const std::string& crf,
                                  const std::filesystem::path& output);
CommandLine ffmpeg_background_frames_command(const std::filesystem::path& video, int width, int height, int fps,
                                             int frames, const std::filesystem::path& folder);
// A background video decoded to YUV 4:2:0 frames on standard output: looped, cover-scaled and
// cropped to w×h, resampled to the job's fps, exactly `frames` frames. The decoder's own format: a
// third of the bytes of RGB through the pipe, and the conversion runs in the render workers. A
// source smaller than w×h is only cropped to its shape and comes at its own size, for the render
// workers to scale up with the same bicubic filter: a source of half the size sends a quarter of
// the bytes and spares the decoder the scaling. The stream is YUV4MPEG, whose header says the size.
CommandLine ffmpeg_background_stream_command(const std::filesystem::path& video, int width, int height, int fps,
                                             std::int64_t frames);
// The picture size in the header line of a YUV4MPEG stream (without its line break), when its
// pictures are 8-bit YUV 4:2:0; nothing for any other stream.
struct StreamPictureSize {
    int width = 0;
    int height = 0;
    bool operator==(const StreamPictureSize&) const = default;
};
std::optional<StreamPictureSize> yuv4mpeg_picture_size(std::string_view header);
// The licence text goes in through an ffmetadata file (ffmetadata_text): a text of any length, where
// a command-line argument is limited to 128 KiB.
CommandLine ffmpeg_mix_music_command(const std::filesystem::path& silent_video, const std::filesystem::path& audio,
                                     double seconds, double volume,
                                     const std::optional<std::filesystem::path>& metadata_file,
                                     const std::filesystem::path& output);
// ";FFMETADATA1" with the comment, its "=", ";", "#", "\" and line breaks escaped.
std::string ffmetadata_text(std::string_view comment);
CommandLine ffplay_preview_command(const std::filesystem::path& audio, double volume);
// The package manager's command that installs ffmpeg on this platform.
CommandLine ffmpeg_install_command();

// The full path of a program on the search path right now, or nothing.
std::optional<std::filesystem::path> find_program(const std::string& name);

// Starts the program, without console window and with its output discarded, and forgets it: it
// outlives this program and is never reaped as our zombie. Throws ProgramStartError (German
// message) when it cannot be started.
void start_detached(const CommandLine& command);

class Subprocess;
// Starts a program that runs on its own (the music preview player) and returns the handle that
// stops it later; once it ends by itself it is reaped at once. Throws ProgramStartError.
std::unique_ptr<Subprocess> start_player(const CommandLine& command);

// Opens a file with the application the desktop associates with it; throws core::Error (German
// message) when the desktop refuses.
void open_with_associated_application(const std::filesystem::path& file);

}  // namespace brivano::video
