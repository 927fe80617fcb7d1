/*
 * Checks that a music track can be used, has ffmpeg lay it under a finished silent video, and then
 * inspects the result. The mixing function first repeats the cheap file check, turns doubtful
 * numbers into usable ones, writes the licence to a temporary metadata file, runs ffmpeg under a
 * time limit and finally probes the output. The same probe serves the check before rendering and
 * the check after mixing, so both read streams and lengths in one way. The probe reports trouble
 * as an empty optional, while the mix throws. No state is kept between calls.
 */
#include "video/music_mix.h"

#include "core/error.h"
#include "video/external_programs.h"
#include "video/plain/video_messages.h"
#include "video/subprocess.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <system_error>

namespace brivano::video {

namespace fs = std::filesystem;

namespace {

core::Error mix_failure(const std::string& detail) {
    std::string message(messages::MIX_FAILED);
    if (!detail.empty()) message += "\n\n" + detail;
    return core::Error(core::ErrorKind::Io, message);
}

// ffprobe's JSON carries durations as strings such as "12.345000", so a JSON number is not
// accepted here. Text that does not start with a number, as well as "inf" and "nan", gives
// nothing, which callers treat as an unknown length.
std::optional<double> seconds_of(const nlohmann::json& value) {
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    double seconds = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || !std::isfinite(seconds)) return std::nullopt;
    return seconds;
}

std::string seconds_text(double seconds) { return three_decimals(seconds); }

}  // namespace

std::optional<std::string> music_audio_problem(const MusicTrack& track, const std::optional<fs::path>& ffprobe,
                                               const std::function<bool()>& cancelled) {
    std::error_code error;
    if (track.audio_path.empty() || !fs::is_regular_file(track.audio_path, error))
        return messages::music_file_missing(track.audio_path.string());
    if (!ffprobe) return std::nullopt;
    // A text file named .mp3 or an empty .wav: known before the first frame, so that the video
    // carries no credit for music it will not have.
    const std::optional<MediaStreams> streams = probe_media(*ffprobe, track.audio_path, cancelled);
    // Has to come before the look at the streams: a cancelled probe also returns nothing, and a
    // good track would otherwise be reported as one without sound.
    if (cancelled && cancelled()) return std::nullopt;
    if (!streams || !streams->audio) return messages::music_file_without_sound(track.audio_path.string());
    // The audio stream's own length counts first; the container's is the fallback for formats that
    // give no length per stream.
    const std::optional<double> length = streams->audio_duration ? streams->audio_duration : streams->duration;
    if (!length || !(*length > 0)) return messages::music_file_without_length(track.audio_path.string());
    return std::nullopt;
}

std::optional<fs::path> find_ffprobe(const fs::path& ffmpeg) {
    // Takes over ffmpeg's extension: "/opt/tools/ffmpeg.exe" leads to "/opt/tools/ffprobe.exe". A
    // bare "ffmpeg" has no parent folder, so only the search path is asked.
    const fs::path beside = ffmpeg.parent_path() / ("ffprobe" + ffmpeg.extension().string());
    if (!ffmpeg.parent_path().empty()) {
        if (auto found = find_on_path(beside.string())) return found;
    }
    return find_on_path("ffprobe");
}

std::optional<MediaStreams> probe_media(const fs::path& ffprobe, const fs::path& file,
                                        const std::function<bool()>& cancelled) {
    SubprocessOptions options;
    options.capture_stdout = true;
    SubprocessResult result;
    try {
        Subprocess process(ffprobe,
                           {"-v", "error", "-show_entries", "stream=codec_type,codec_name,duration:format=duration",
                            "-of", "json", input_path_argument(file)},
                           options);
        // A steady clock, so that setting the system time neither shortens nor stretches the 30
        // seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::optional<SubprocessResult> ended;
        // In short waits, so that a cancelled job does not sit out a slow probe.
        while (!(ended = process.wait_for(std::chrono::milliseconds(100)))) {
            if ((cancelled && cancelled()) || std::chrono::steady_clock::now() >= deadline) break;
        }
        // Both ways of breaking out of the loop leave `ended` empty, and then the process is
        // stopped here instead of being left running.
        result = ended ? std::move(*ended) : process.stop();
    } catch (const ProgramStartError&) {
        return std::nullopt;
    }
    if (!result.finished()) return std::nullopt;
    // With the last argument false, broken JSON yields a discarded value instead of an exception.
    // It is not an object, so the next line turns it away together with other unexpected output.
    const nlohmann::json report = nlohmann::json::parse(result.output, nullptr, false);
    if (!report.is_object()) return std::nullopt;
    MediaStreams streams;
    if (auto found = report.find("streams"); found != report.end() && found->is_array()) {
        for (const nlohmann::json& stream : *found) {
            if (!stream.is_object()) continue;
            const std::string type = stream.value("codec_type", "");
            if (type == "video") streams.video = true;
            // Only the first audio stream sets codec and length; later ones must not overwrite
            // them, or the two values could come from different streams.
            if (type == "audio" && !streams.audio) {
                streams.audio = true;
                streams.audio_codec = stream.value("codec_name", "");
                if (auto d = stream.find("duration"); d != stream.end()) streams.audio_duration = seconds_of(*d);
            }
        }
    }
    if (auto format = report.find("format"); format != report.end() && format->is_object()) {
        if (auto d = format->find("duration"); d != format->end()) streams.duration = seconds_of(*d);
    }
    return streams;
}

void mux_music_into_video(const fs::path& ffmpeg, const fs::path& silent_video, const fs::path& output,
                          const MusicTrack& track, double total_seconds, std::chrono::milliseconds time_limit) {
    // Called without ffprobe, so this only confirms that the audio file is still there; its
    // content was the concern of an earlier, fuller check, if the caller made one.
    if (auto problem = music_audio_problem(track)) throw core::Error(core::ErrorKind::NotFound, *problem);
    // The finite test comes first because clamp would let a NaN through. An infinite volume
    // therefore becomes the default, not 1.
    const double volume = std::isfinite(track.volume) ? std::clamp(track.volume, 0.0, 1.0) : MUSIC_DEFAULT_VOLUME;
    const double seconds = std::max(0.1, std::isfinite(total_seconds) ? total_seconds : 0.0);
    // A 10 second video gets 60,000 + 20,000 = 80,000 ms. Capping the seconds at 1e9 keeps the
    // conversion to a 64-bit integer in range.
    if (time_limit.count() <= 0)
        time_limit = std::chrono::milliseconds(60'000 + static_cast<std::int64_t>(std::min(seconds, 1e9) * 2000));

    // The licence goes into the file's comment through a metadata file beside the output: an
    // argument could not carry a long licence text.
    struct MetadataFile {
        std::optional<fs::path> path;
        // Runs on every way out of the function, exceptions included, so the metadata file does
        // not stay beside the output. It has to live until ffmpeg has ended, hence its place in
        // the outer scope.
        ~MetadataFile() {
            std::error_code ignored;
            if (path) fs::remove(*path, ignored);
        }
    } metadata;
    if (!track.license_text.empty()) {
        // The path is stored before the file is opened, so a half-written file is removed too.
        // "film.mp4" gives ".film.metadata.txt"; two mixes into the same output at once would
        // share it.
        metadata.path = output.parent_path() / ("." + output.stem().string() + ".metadata.txt");
        std::ofstream file(*metadata.path, std::ios::binary | std::ios::trunc);
        file << ffmetadata_text(track.license_text);
        // The flush brings write errors such as a full disk to light before ffmpeg reads the file.
        if (!file.flush()) throw mix_failure(messages::music_metadata_not_written(metadata.path->string()));
    }
    const CommandLine command =
        ffmpeg_mix_music_command(silent_video, track.audio_path, seconds, volume, metadata.path, output);
    SubprocessResult result;
    {
        Subprocess process(ffmpeg, command.args, SubprocessOptions{});
        // A damaged track looped without end could keep ffmpeg busy for ever.
        auto ended = process.wait_for(time_limit);
        if (!ended) {
            process.stop();
            throw mix_failure(messages::mix_took_too_long(time_limit.count() / 1000));
        }
        result = std::move(*ended);
    }
    if (!result.finished()) {
        // The end of ffmpeg's error output usually names the cause; when it said nothing, the exit
        // status stands in so that the message is not left without a reason.
        const std::string tail = last_lines(result.stderr_tail, 6);
        throw mix_failure(tail.empty() ? result.status_text() : tail);
    }

    const std::optional<fs::path> ffprobe = find_ffprobe(ffmpeg);
    if (!ffprobe) {
        // Without ffprobe only the file itself can be looked at.
        std::error_code error;
        if (!fs::is_regular_file(output, error) || fs::file_size(output, error) == 0)
            throw mix_failure(std::string(messages::MIX_EMPTY));
        return;
    }
    const std::optional<MediaStreams> streams = probe_media(*ffprobe, output);
    if (!streams) throw mix_failure(std::string(messages::MIX_UNREADABLE));
    if (!streams->video) throw mix_failure(std::string(messages::MIX_NO_VIDEO));
    if (!streams->audio) throw mix_failure(std::string(messages::MIX_NO_AUDIO));
    // AAC frames and the container's timestamps round the length by a few hundredths of a second.
    const double tolerance = std::max(0.5, 0.02 * seconds);
    // A length that ffprobe did not report is skipped in this loop. A missing audio length is
    // accepted, a missing file length is refused right after it.
    for (const std::optional<double>& length : {streams->duration, streams->audio_duration}) {
        if (length && std::abs(*length - seconds) > tolerance)
            throw mix_failure(messages::mix_wrong_length(seconds_text(*length), seconds_text(seconds)));
    }
    if (!streams->duration) throw mix_failure(std::string(messages::MIX_LENGTH_UNKNOWN));
}

}  // namespace brivano::video
