#pragma once

#include "video/plain/music.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// The music of a finished silent video: ffmpeg loops the track under the copied video stream and
// cuts it at the video's length; then ffprobe confirms that the result really has both streams and
// the video's length, because an exit status of 0 alone does not prove it.
namespace brivano::video {

// Why the track's audio cannot be mixed in ("Musikdatei nicht gefunden:\n{path}" when it is not
// a regular file; with ffprobe also a file without a readable audio stream or without a length),
// or nothing when it can. `cancelled` is asked while ffprobe runs; once it says yes, ffprobe is
// stopped and the caller learns of it from its own cancel state.
std::optional<std::string> music_audio_problem(const MusicTrack& track,
                                               const std::optional<std::filesystem::path>& ffprobe = std::nullopt,
                                               const std::function<bool()>& cancelled = {});

// What ffprobe reports about a media file.
struct MediaStreams {
    bool video = false;
    bool audio = false;
    std::string audio_codec;
    std::optional<double> duration;        // of the file
    std::optional<double> audio_duration;  // of its first audio stream
};

// ffprobe beside ffmpeg, else the one on the search path.
std::optional<std::filesystem::path> find_ffprobe(const std::filesystem::path& ffmpeg);

// The streams of `file`; nothing when ffprobe fails, says nothing readable, runs past 30 seconds or
// `cancelled` says yes while it runs.
std::optional<MediaStreams> probe_media(const std::filesystem::path& ffprobe, const std::filesystem::path& file,
                                        const std::function<bool()>& cancelled = {});

// Writes `output` from `silent_video` with the track's audio (volume 0 … 1, 0.32 when unreadable)
// for `total_seconds` (at least 0.1), and the licence text as the file's comment when there is one.
// Throws core::Error with a German message: the audio file missing, ffmpeg failing (with the end of
// its message), running past `time_limit` (0: one minute plus twice the video's length), or a
// result without a video or an audio stream or of another length than the video. Not interrupted
// by a cancel: the mix is short and its silent video is finished already.
void mux_music_into_video(const std::filesystem::path& ffmpeg, const std::filesystem::path& silent_video,
                          const std::filesystem::path& output, const MusicTrack& track, double total_seconds,
                          std::chrono::milliseconds time_limit = {});

}  // namespace brivano::video
