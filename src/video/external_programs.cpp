/*
 * Composes the command lines for ffmpeg, ffplay and the package manager, and starts programs from
 * such command lines. The builders only put arguments together and start nothing, so their results
 * can be compared as plain data. In ffmpeg's lists the order matters: an option applies to the
 * next input or output named after it. The header parser belongs to the background stream command,
 * which may deliver a smaller picture than asked for; the size must be read from the stream before
 * its frames can be cut apart.
 */
#include "video/external_programs.h"

#include "core/text_form.h"
#include "video/plain/video_messages.h"
#include "video/subprocess.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>
#ifdef _WIN32
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#endif

#include <cerrno>
#include <charconv>
#include <cmath>

namespace brivano::video {

namespace fs = std::filesystem;

// The path is tidied as text, without following links, so the file need not exist yet. A relative
// path depends on the working directory at the time of the call.
std::string output_path_argument(const fs::path& path) { return fs::absolute(path).lexically_normal().string(); }

std::string input_path_argument(const fs::path& path) { return "file:" + output_path_argument(path); }

std::string three_decimals(double value) {
    // NaN and infinity become 0, so that a number always reaches the command line.
    if (!std::isfinite(value)) value = 0.0;
    return core::fixed_text(value, 3);
}

CommandLine ffmpeg_encode_command(int width, int height, int fps, const std::string& crf, const fs::path& output) {
    // Raw video has no header, so format, size and rate must stand before the input, and the bytes
    // written to the pipe must match them exactly: 1280×720 takes 1,382,400 bytes a frame. An
    // existing output is overwritten, and an empty crf means 23.
    return {"ffmpeg",
            {"-y", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", std::to_string(width) + "x" + std::to_string(height),
             "-r", std::to_string(fps), "-i", "pipe:0", "-c:v", "libx264", "-preset", "veryfast", "-crf",
             crf.empty() ? "23" : crf, output_path_argument(output)}};
}

CommandLine ffmpeg_background_frames_command(const fs::path& video, int width, int height, int fps, int frames,
                                             const fs::path& folder) {
    const std::string w = std::to_string(width), h = std::to_string(height);
    // The endless loop is ended by the frame count. A 640×480 source for 1280×720 is scaled to
    // 1280×960, which covers the box, and then cropped to 720 lines; the files are numbered from
    // 1.
    return {"ffmpeg",
            {"-y", "-stream_loop", "-1", "-i", input_path_argument(video), "-vf",
             "scale=" + w + ":" + h + ":force_original_aspect_ratio=increase,crop=" + w + ":" + h, "-r",
             std::to_string(fps), "-frames:v", std::to_string(frames), output_path_argument(folder / "bg_%05d.jpg")}};
}

CommandLine ffmpeg_background_stream_command(const fs::path& video, int width, int height, int fps,
                                             std::int64_t frames) {
    const std::string w = std::to_string(width), h = std::to_string(height);
    // Scaled only when the cover scale is below 1; the crop then takes exactly w×h, as a crop to
    // w:h would, and otherwise the source's part of that shape (rounded down to even by the crop).
    const std::string up = "gte(max(" + w + "/iw," + h + "/ih),1)";
    // The inner quotes keep the commas of the expressions from splitting the filter chain. For
    // 1280×720, a 1920×1080 source has a factor of 0.67 and is scaled down to fit; 640×360 has 2
    // and passes unchanged; 1920×600 has 1.2, stays unscaled and is cropped to 1066×600.
    const std::string filter = "scale=w='if(" + up + ",iw," + w + ")':h='if(" + up + ",ih," + h +
                               ")':force_original_aspect_ratio=increase,crop=w='min(iw,ih*" + w + "/" + h +
                               ")':h='min(ih,iw*" + h + "/" + w + ")'";
    return {"ffmpeg",
            {"-nostdin", "-loglevel", "error", "-stream_loop", "-1", "-i", input_path_argument(video), "-vf", filter,
             "-r", std::to_string(fps), "-frames:v", std::to_string(frames), "-an", "-f", "yuv4mpegpipe", "-pix_fmt",
             "yuv420p", "pipe:1"}};
}

std::optional<StreamPictureSize> yuv4mpeg_picture_size(std::string_view header) {
    constexpr std::string_view MAGIC = "YUV4MPEG2";
    // Bounds the sizes taken from the stream: even 16384×16384 at four bytes a pixel is 2^30 bytes
    // and still fits an int.
    constexpr int LARGEST_SIDE = 1 << 14;
    if (header.substr(0, MAGIC.size()) != MAGIC) return std::nullopt;
    header.remove_prefix(MAGIC.size());
    StreamPictureSize size;
    while (!header.empty()) {
        // Refuses a longer word that merely begins with the magic, such as YUV4MPEG2X.
        if (header.front() != ' ') return std::nullopt;
        header.remove_prefix(1);
        const std::string_view field = header.substr(0, header.find(' '));
        header.remove_prefix(field.size());
        // Two spaces in a row or one at the end give an empty field, which has no letter to look
        // at.
        if (field.empty()) continue;
        const std::string_view value = field.substr(1);
        if (field.front() == 'W' || field.front() == 'H') {
            int number = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
            // The whole value must be digits, so W640x is refused. Of a repeated field the last
            // one counts.
            if (error != std::errc() || end != value.data() + value.size() || number < 1 || number > LARGEST_SIDE)
                return std::nullopt;
            (field.front() == 'W' ? size.width : size.height) = number;
        } else if (field.front() == 'C') {
            // 4:2:0 with any chroma siting; without the field a stream is 4:2:0 as well.
            if (value != "420" && value != "420jpeg" && value != "420mpeg2" && value != "420paldv") return std::nullopt;
        }
    }
    // Zero means that the field was missing. "YUV4MPEG2 W640 H360 F25:1" gives 640×360; fields
    // with other letters are passed over.
    if (size.width == 0 || size.height == 0) return std::nullopt;
    return size;
}

CommandLine ffmpeg_mix_music_command(const fs::path& silent_video, const fs::path& audio, double seconds, double volume,
                                     const std::optional<fs::path>& metadata_file, const fs::path& output) {
    // The order fixes the input numbers used by the maps below: 0 is the silent video, 1 the
    // music.
    CommandLine command{
        "ffmpeg",
        {"-y", "-i", output_path_argument(silent_video), "-stream_loop", "-1", "-i", input_path_argument(audio)}};
    // The metadata file is the third input; its global metadata (the comment) goes into the output.
    if (metadata_file)
        command.args.insert(command.args.end(),
                            {"-f", "ffmetadata", "-i", input_path_argument(*metadata_file), "-map_metadata", "2"});
    // The music loops without end, so -t and -shortest bound the output. The picture is copied as
    // it is and only the sound is encoded.
    command.args.insert(
        command.args.end(),
        {"-t", three_decimals(seconds), "-map", "0:v:0", "-map", "1:a:0", "-c:v", "copy", "-c:a", "aac", "-b:a", "160k",
         "-filter:a", "volume=" + three_decimals(volume), "-shortest", output_path_argument(output)});
    return command;
}

std::string ffmetadata_text(std::string_view comment) {
    std::string text = ";FFMETADATA1\ncomment=";
    for (char c : comment) {
        // Working byte by byte is fine for UTF-8: these characters are ASCII and do not occur
        // inside a longer sequence. "a=b" becomes "a\=b".
        if (c == '=' || c == ';' || c == '#' || c == '\\' || c == '\n') text.push_back('\\');
        text.push_back(c);
    }
    text.push_back('\n');
    return text;
}

CommandLine ffplay_preview_command(const fs::path& audio, double volume) {
    // With -autoexit the player ends by itself after the track.
    return {"ffplay",
            {"-nodisp", "-autoexit", "-loglevel", "quiet", "-af", "volume=" + three_decimals(volume),
             input_path_argument(audio)}};
}

CommandLine ffmpeg_install_command() {
#ifdef _WIN32
    return {"choco", {"install", "ffmpeg", "-y"}};
#else
    // The desktop's privilege prompt in front of the system package manager.
    return {"pkexec", {"apt-get", "install", "-y", "ffmpeg"}};
#endif
}

std::optional<fs::path> find_program(const std::string& name) {
#ifdef _WIN32
    // Qt knows the executable suffixes (PATHEXT) of this platform.
    QString found = QStandardPaths::findExecutable(QString::fromStdString(name));
    if (found.isEmpty()) return std::nullopt;
    return fs::path(found.toStdString());
#else
    return find_on_path(name);
#endif
}

void start_detached(const CommandLine& command) {
#ifdef _WIN32
    auto program = find_program(command.program);
    // Looked up first, so that a program that is not installed is reported before a process is set
    // up.
    if (!program) throw ProgramStartError(command.program, ENOENT);
    QProcess process;
    process.setProgram(QString::fromStdString(program->string()));
    QStringList args;
    for (const std::string& a : command.args) args << QString::fromStdString(a);
    process.setArguments(args);
    // All three streams go to the null device, so the child shares none of them with this program.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached()) throw ProgramStartError(command.program, ENOENT);
#else
    spawn_independent(command.program, command.args);
#endif
}

std::unique_ptr<Subprocess> start_player(const CommandLine& command) {
    return std::make_unique<Subprocess>(command.program, command.args, SubprocessOptions{});
}

void open_with_associated_application(const fs::path& file) {
    // Made absolute because a file URL from a relative path would not say where the file lies.
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(fs::absolute(file).string()));
    if (!QDesktopServices::openUrl(url)) throw core::Error(core::ErrorKind::Io, messages::no_app_opened(file.string()));
}

}  // namespace brivano::video
