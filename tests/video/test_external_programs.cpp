/*
 * Checks the argument lists built for ffmpeg and ffplay, the lookup and start of programs, and the
 * parsing of a YUV4MPEG2 stream header. The first tests compare text only; the later ones run the
 * installed ffmpeg, decoding generated clips into streams or feeding an encoder through its
 * standard input. For the encoder the order is to start the Subprocess with a stdin pipe, write
 * the frames and then wait for the result, with cancel() as the way out from another thread.
 */
#include "support/ffmpeg_output.h"
#include "support/temp_dir.h"
#include "video/external_programs.h"
#include "video/subprocess.h"

#include <gtest/gtest.h>

#include <clocale>
#include <thread>

namespace fs = std::filesystem;
using namespace brivano::video;
using brivano::test::ffmpeg_output;
using brivano::test::ScopedEnv;
using brivano::test::TempDir;
using brivano::test::write_file;

using Args = std::vector<std::string>;

TEST(CommandLines, EncodeFramesThroughAPipe) {
    // Raw video has no header, so pixel format, size and rate must stand before -i, where ffmpeg
    // applies them to the input. Behind it they would describe the output.
    CommandLine c = ffmpeg_encode_command(1280, 720, 24, "18", "/v/out.mp4");
    EXPECT_EQ(c.program, "ffmpeg");
    EXPECT_EQ(c.args, (Args{"-y", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", "1280x720", "-r", "24", "-i", "pipe:0",
                            "-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "/v/out.mp4"}));
    // Index 16 is the value after -crf; an empty setting becomes 23.
    EXPECT_EQ(ffmpeg_encode_command(2, 2, 30, "", "/v/o.mp4").args.at(16), "23");
}

TEST(CommandLines, BackgroundFramesAndMusicMixing) {
    // The clip is looped without end, so only -frames:v stops the command: 900 frames at 30 fps
    // are 30 s. Scaling covers the surface and the crop trims the rest: a 1000×1000 source becomes
    // 1280×1280, then 1280×720.
    EXPECT_EQ(ffmpeg_background_frames_command("/m/bg.mp4", 1280, 720, 30, 900, "/tmp/f").args,
              (Args{"-y", "-stream_loop", "-1", "-i", "file:/m/bg.mp4", "-vf",
                    "scale=1280:720:force_original_aspect_ratio=increase,crop=1280:720", "-r", "30", "-frames:v", "900",
                    "/tmp/f/bg_%05d.jpg"}));
    // The maps count the inputs in order: 0 is the silent video, 1 the music, 2 the metadata. A
    // reordered -i would take a stream from the wrong file. The picture is copied without encoding
    // it again, and since the music loops endlessly, -t and -shortest end the output.
    EXPECT_EQ(ffmpeg_mix_music_command("/v/silent.mp4", "/m/lied.mp3", 12.3456, 0.8, fs::path("/v/.out.metadata.txt"),
                                       "/v/out.mp4")
                  .args,
              (Args{"-y",
                    "-i",
                    "/v/silent.mp4",
                    "-stream_loop",
                    "-1",
                    "-i",
                    "file:/m/lied.mp3",
                    "-f",
                    "ffmetadata",
                    "-i",
                    "file:/v/.out.metadata.txt",
                    "-map_metadata",
                    "2",
                    "-t",
                    "12.346",
                    "-map",
                    "0:v:0",
                    "-map",
                    "1:a:0",
                    "-c:v",
                    "copy",
                    "-c:a",
                    "aac",
                    "-b:a",
                    "160k",
                    "-filter:a",
                    "volume=0.800",
                    "-shortest",
                    "/v/out.mp4"}));
    // Without a metadata file there is no input 2, so -map_metadata has to go as well; ffmpeg
    // would reject an index that does not exist.
    Args without = ffmpeg_mix_music_command("/v/s.mp4", "/m/a.mp3", 1, 1, std::nullopt, "/v/o.mp4").args;
    EXPECT_EQ(std::count(without.begin(), without.end(), "-map_metadata"), 0);
    // Every sign the format gives a meaning is escaped; the text has no length limit.
    EXPECT_EQ(ffmetadata_text("CC BY 4.0; a=b #1 \\ x\nzweite Zeile"),
              ";FFMETADATA1\ncomment=CC BY 4.0\\; a\\=b \\#1 \\\\ x\\\nzweite Zeile\n");
    EXPECT_EQ(ffmetadata_text(std::string(200'000, 'x')).size(),
              std::string(";FFMETADATA1\ncomment=\n").size() + 200'000);
    EXPECT_EQ(without.back(), "/v/o.mp4");
    // With no window to close, -autoexit is what ends ffplay when the music is over.
    EXPECT_EQ(ffplay_preview_command("/m/a.mp3", 0.5),
              (CommandLine{"ffplay",
                           {"-nodisp", "-autoexit", "-loglevel", "quiet", "-af", "volume=0.500", "file:/m/a.mp3"}}));
}

TEST(CommandLines, PathsNeverReadAsOptionsOrProtocols) {
    TempDir dir;
    // Relative paths are resolved against the current folder, so it has to be a known one for the
    // expected texts.
    brivano::test::ScopedCurrentPath inside(dir.path());
    // Made absolute, the name begins with a slash and no longer with the dash that ffmpeg would
    // read as an option.
    EXPECT_EQ(output_path_argument("-y.mp4"), (dir / "-y.mp4").string());
    // The text is taken as a relative path, in which the double slash counts as one separator. The
    // file: prefix then fixes the protocol, whatever colons follow.
    EXPECT_EQ(input_path_argument("http://example.org/a.mp3"),
              "file:" + (dir / "http:" / "example.org" / "a.mp3").string());
}

TEST(FindProgram, LooksUpThePathAtTheMomentOfUse) {
    TempDir dir;
    write_file(dir / "ffmpeg", "#!/bin/sh\nexit 0\n");
    fs::permissions(dir / "ffmpeg", fs::perms::owner_all);
    {
        // Replaces the whole PATH, so an installed ffplay is not found either. The block ends this
        // setting before the next one is made.
        ScopedEnv path("PATH", dir.path().string());
        auto found = find_program("ffmpeg");
        ASSERT_TRUE(found);
        EXPECT_EQ(*found, dir / "ffmpeg");
        EXPECT_FALSE(find_program("ffplay"));
    }
    // The folder leer is never created: a PATH entry that does not exist means not found, and
    // starting the program then throws.
    ScopedEnv path("PATH", (dir / "leer").string());
    EXPECT_FALSE(find_program("ffmpeg"));
    EXPECT_THROW(start_detached({"ffmpeg", {}}), ProgramStartError);
}

TEST(CommandLines, NumbersIgnoreTheGermanLocale) {
    // Copied into a string because the returned pointer may be overwritten by the next setlocale
    // call.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    // Null means that the locale is not installed. The numbers are then checked under the locale
    // already set, and only the failure label differs.
    const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    for (auto [value, text] : std::vector<std::pair<double, std::string>>{
             {0.32, "0.320"}, {12.3456, "12.346"}, {1, "1.000"}, {0.0005, "0.001"}, {1e6, "1000000.000"}})
        EXPECT_EQ(three_decimals(value), text) << (german ? "de_DE" : "C");
    // The locale belongs to the whole process, so leaving it changed would affect the tests that
    // run afterwards.
    std::setlocale(LC_ALL, old.c_str());
}

TEST(Yuv4mpegHeader, GivesTheSizeOfEightBitFourTwoZeroStreamsOnly) {
    using Size = std::optional<StreamPictureSize>;
    // Fields may come in any order. Ten-bit samples take two bytes each, which would break the
    // frame size computed from the picture, so C420p10 is refused along with other chroma layouts.
    // A size must be a whole positive number within a limit, and the magic word must be followed
    // by a space.
    const struct {
        const char* header;
        Size size;
    } cases[] = {
        {"YUV4MPEG2 W640 H360 F24:1 Ip A1:1 C420mpeg2 XYSCSS=420MPEG2", StreamPictureSize{640, 360}},
        {"YUV4MPEG2 W302 H172 F24:1 Ip A1376:1377 C420jpeg XYSCSS=420JPEG XCOLORRANGE=LIMITED",
         StreamPictureSize{302, 172}},
        {"YUV4MPEG2 H7 W5 C420paldv", StreamPictureSize{5, 7}},
        {"YUV4MPEG2 W5 H7", StreamPictureSize{5, 7}},  // without a C field the stream is 4:2:0
        {"YUV4MPEG2 W640 H360 C444", std::nullopt},
        {"YUV4MPEG2 W640 H360 C420p10 XYSCSS=420P10", std::nullopt},
        {"YUV4MPEG2 W640 H360 Cmono", std::nullopt},
        {"YUV4MPEG2 W640 F24:1", std::nullopt},
        {"YUV4MPEG2 W0 H360", std::nullopt},
        {"YUV4MPEG2 W-640 H360", std::nullopt},
        {"YUV4MPEG2 W640x H360", std::nullopt},
        {"YUV4MPEG2 W99999 H360", std::nullopt},
        {"YUV4MPEG2W640 H360", std::nullopt},
        {"YUV4MPEG W640 H360", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(yuv4mpeg_picture_size(c.header), c.size) << c.header;
}

TEST(BackgroundStream, ASmallerSourceComesAtItsOwnSizeALargerOneAsTheCoverScaledSurface) {
    TempDir dir;
    const int width = 640, height = 360, frames = 2;
    // Cropped sizes are rounded down to even numbers because 4:2:0 halves the colour planes in
    // both directions: 500 · 360 / 640 = 281.25 gives 280.
    const struct {
        const char* source;
        StreamPictureSize picture;
    } cases[] = {
        {"320x180", {320, 180}},   // half the surface: not scaled
        {"640x360", {640, 360}},   // the surface itself
        {"300x300", {300, 168}},   // its middle in the surface's shape (168.75 rounded down to even)
        {"500x360", {500, 280}},   // as high, narrower: cropped in height
        {"700x400", {640, 360}},   // larger: scaled down as before
        {"2000x500", {640, 360}},  // wider and larger: scaled to the height, cropped in width
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const fs::path video = dir / (std::string(c.source) + ".mp4");
        ffmpeg_output({"-v", "error", "-y", "-f", "lavfi", "-i", std::string("testsrc2=size=") + c.source, "-t", "0.5",
                       "-pix_fmt", "yuv420p", video.string()});
        const std::string stream =
            ffmpeg_output(ffmpeg_background_stream_command(video, width, height, 24, frames).args);
        // Only the first newline ends the header; the picture bytes behind it may contain the same
        // value.
        const std::size_t line_end = stream.find('\n');
        ASSERT_NE(line_end, std::string::npos);
        const auto picture = yuv4mpeg_picture_size(std::string_view(stream).substr(0, line_end));
        ASSERT_TRUE(picture);
        EXPECT_EQ(*picture, c.picture);
        // One byte of brightness per pixel plus two colour planes of a quarter each: 320 · 180 · 3
        // / 2 = 86,400 bytes.
        const std::size_t picture_bytes =
            static_cast<std::size_t>(picture->width) * picture->height * 3 / 2;  // even sizes
        // The 6 is the length of "FRAME\n" before each picture. Equality also shows that exactly
        // two frames came and that their marker lines carry no parameters.
        ASSERT_EQ(stream.size(), line_end + 1 + frames * (6 + picture_bytes));
        // The reference below is 640×360, so pictures of another size have nothing to be compared
        // with byte by byte.
        if (c.picture.width != width) continue;
        // At the surface's size the frames are those of cover-scaling and cropping, byte for byte.
        const std::string cover =
            ffmpeg_output({"-nostdin", "-loglevel", "error", "-stream_loop", "-1", "-i", video.string(), "-vf",
                           "scale=640:360:force_original_aspect_ratio=increase,crop=640:360", "-r", "24", "-frames:v",
                           std::to_string(frames), "-an", "-f", "rawvideo", "-pix_fmt", "yuv420p", "pipe:1"});
        ASSERT_EQ(cover.size(), frames * picture_bytes);
        for (int f = 0; f < frames; ++f) {
            // The stream has a marker before each picture, the raw reference has none, hence the
            // two different offsets.
            const std::size_t at = line_end + 1 + f * (6 + picture_bytes);
            EXPECT_EQ(stream.substr(at, 6), "FRAME\n");
            // Comparing in place yields only true or false, so a failure does not print the binary
            // pictures.
            EXPECT_TRUE(stream.compare(at + 6, picture_bytes, cover, f * picture_bytes, picture_bytes) == 0)
                << "frame " << f;
        }
    }
}

TEST(Encoder, RealEncoderWritesAnMp4FromPipedFrames) {
    auto ffmpeg = find_program("ffmpeg");
    ASSERT_TRUE(ffmpeg) << "ffmpeg is installed by scripts/install-deps.sh";
    TempDir dir;
    CommandLine c = ffmpeg_encode_command(32, 16, 10, "23", dir / "out.mp4");
    SubprocessOptions options;
    // write() feeds the child's standard input, which is where the command's pipe:0 reads.
    options.stdin_pipe = true;
    Subprocess encoder(*ffmpeg, c.args, options);
    std::string frame(32 * 16 * 3, '\0');
    for (int i = 0; i < 10; ++i) {
        for (size_t p = 0; p < frame.size(); p += 3) frame[p] = static_cast<char>(i * 20);
        ASSERT_TRUE(encoder.write(frame));
    }
    // ffmpeg completes the file only when its input ends. Nothing else here closes the pipe, so
    // wait() has to do it or both sides would wait for each other.
    SubprocessResult result = encoder.wait();
    EXPECT_TRUE(result.finished()) << result.stderr_tail;
    ASSERT_TRUE(fs::exists(dir / "out.mp4"));
    EXPECT_GT(fs::file_size(dir / "out.mp4"), 100u);
}

TEST(Encoder, FailureCarriesFfmpegsOwnReason) {
    auto ffmpeg = find_program("ffmpeg");
    ASSERT_TRUE(ffmpeg);
    TempDir dir;
    // The output folder does not exist: ffmpeg names the path in its complaint.
    CommandLine c = ffmpeg_encode_command(32, 16, 10, "23", dir / "fehlt" / "out.mp4");
    SubprocessOptions options;
    options.stdin_pipe = true;
    Subprocess encoder(*ffmpeg, c.args, options);
    // The result is left unchecked: ffmpeg may already have given up on the output path, so this
    // write can succeed or fail.
    encoder.write(std::string(32 * 16 * 3, '\0'));
    SubprocessResult result = encoder.wait();
    EXPECT_EQ(result.ending, SubprocessEnding::failed);
    // A missing exit code counts as 0 and therefore fails the check.
    EXPECT_NE(result.exit_code.value_or(0), 0);
    EXPECT_NE(result.stderr_tail.find("fehlt"), std::string::npos) << result.stderr_tail;
}

TEST(Encoder, CancelFromAnotherThreadEndsTheWriter) {
    auto ffmpeg = find_program("ffmpeg");
    ASSERT_TRUE(ffmpeg);
    TempDir dir;
    SubprocessOptions options;
    options.stdin_pipe = true;
    options.input_close_grace = std::chrono::milliseconds(200);
    options.terminate_grace = std::chrono::milliseconds(500);
    Subprocess encoder(*ffmpeg, ffmpeg_encode_command(64, 64, 25, "23", dir / "x.mp4").args, options);
    // The thread uses encoder by reference and must be joined before encoder goes out of scope. An
    // ASSERT before the join could return early and destroy a joinable thread, which terminates
    // the process.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        encoder.cancel();
    });
    std::string frame(64 * 64 * 3, '\x40');
    bool writes_failed = false;
    // The loop is meant to end by a failed write after the cancel; the count only keeps it from
    // running forever. A write blocked on a full pipe has to be released too, or the join is never
    // reached.
    for (int i = 0; i < 1000000 && !writes_failed; ++i) writes_failed = !encoder.write(frame);
    canceller.join();
    EXPECT_TRUE(writes_failed);
    // The ending must name the cancel even though the process was stopped from outside and did not
    // finish normally.
    EXPECT_EQ(encoder.wait().ending, SubprocessEnding::cancelled);
    EXPECT_FALSE(encoder.running());
}
