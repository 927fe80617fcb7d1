#include "support/temp_dir.h"
#include "video/external_programs.h"
#include "video/subprocess.h"

#include <gtest/gtest.h>

#include <clocale>
#include <thread>

namespace fs = std::filesystem;
using namespace brivano::video;
using brivano::test::ScopedEnv;
using brivano::test::TempDir;
using brivano::test::write_file;

using Args = std::vector<std::string>;

TEST(CommandLines, EncodeFramesThroughAPipe) {
    CommandLine c = ffmpeg_encode_command(1280, 720, 24, "18", "/v/out.mp4");
    EXPECT_EQ(c.program, "ffmpeg");
    EXPECT_EQ(c.args, (Args{"-y", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", "1280x720", "-r", "24", "-i", "pipe:0",
                            "-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "/v/out.mp4"}));
    EXPECT_EQ(ffmpeg_encode_command(2, 2, 30, "", "/v/o.mp4").args.at(16), "23");
}

TEST(CommandLines, BackgroundFramesAndMusicMixing) {
    EXPECT_EQ(ffmpeg_background_frames_command("/m/bg.mp4", 1280, 720, 30, 900, "/tmp/f").args,
              (Args{"-y", "-stream_loop", "-1", "-i", "file:/m/bg.mp4", "-vf",
                    "scale=1280:720:force_original_aspect_ratio=increase,crop=1280:720", "-r", "30", "-frames:v", "900",
                    "/tmp/f/bg_%05d.jpg"}));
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
    Args without = ffmpeg_mix_music_command("/v/s.mp4", "/m/a.mp3", 1, 1, std::nullopt, "/v/o.mp4").args;
    EXPECT_EQ(std::count(without.begin(), without.end(), "-map_metadata"), 0);
    // Every sign the format gives a meaning is escaped; the text has no length limit.
    EXPECT_EQ(ffmetadata_text("CC BY 4.0; a=b #1 \\ x\nzweite Zeile"),
              ";FFMETADATA1\ncomment=CC BY 4.0\\; a\\=b \\#1 \\\\ x\\\nzweite Zeile\n");
    EXPECT_EQ(ffmetadata_text(std::string(200'000, 'x')).size(),
              std::string(";FFMETADATA1\ncomment=\n").size() + 200'000);
    EXPECT_EQ(without.back(), "/v/o.mp4");
    EXPECT_EQ(ffplay_preview_command("/m/a.mp3", 0.5),
              (CommandLine{"ffplay",
                           {"-nodisp", "-autoexit", "-loglevel", "quiet", "-af", "volume=0.500", "file:/m/a.mp3"}}));
}

TEST(CommandLines, PathsNeverReadAsOptionsOrProtocols) {
    TempDir dir;
    brivano::test::ScopedCurrentPath inside(dir.path());
    EXPECT_EQ(output_path_argument("-y.mp4"), (dir / "-y.mp4").string());
    EXPECT_EQ(input_path_argument("http://example.org/a.mp3"),
              "file:" + (dir / "http:" / "example.org" / "a.mp3").string());
}

TEST(FindProgram, LooksUpThePathAtTheMomentOfUse) {
    TempDir dir;
    write_file(dir / "ffmpeg", "#!/bin/sh\nexit 0\n");
    fs::permissions(dir / "ffmpeg", fs::perms::owner_all);
    {
        ScopedEnv path("PATH", dir.path().string());
        auto found = find_program("ffmpeg");
        ASSERT_TRUE(found);
        EXPECT_EQ(*found, dir / "ffmpeg");
        EXPECT_FALSE(find_program("ffplay"));
    }
    ScopedEnv path("PATH", (dir / "leer").string());
    EXPECT_FALSE(find_program("ffmpeg"));
    EXPECT_THROW(start_detached({"ffmpeg", {}}), ProgramStartError);
}

TEST(CommandLines, NumbersIgnoreTheGermanLocale) {
    const std::string old = std::setlocale(LC_ALL, nullptr);
    const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    for (auto [value, text] : std::vector<std::pair<double, std::string>>{
             {0.32, "0.320"}, {12.3456, "12.346"}, {1, "1.000"}, {0.0005, "0.001"}, {1e6, "1000000.000"}})
        EXPECT_EQ(three_decimals(value), text) << (german ? "de_DE" : "C");
    std::setlocale(LC_ALL, old.c_str());
}

TEST(Encoder, RealEncoderWritesAnMp4FromPipedFrames) {
    auto ffmpeg = find_program("ffmpeg");
    ASSERT_TRUE(ffmpeg) << "ffmpeg is installed by scripts/install-deps.sh";
    TempDir dir;
    CommandLine c = ffmpeg_encode_command(32, 16, 10, "23", dir / "out.mp4");
    SubprocessOptions options;
    options.stdin_pipe = true;
    Subprocess encoder(*ffmpeg, c.args, options);
    std::string frame(32 * 16 * 3, '\0');
    for (int i = 0; i < 10; ++i) {
        for (size_t p = 0; p < frame.size(); p += 3) frame[p] = static_cast<char>(i * 20);
        ASSERT_TRUE(encoder.write(frame));
    }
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
    encoder.write(std::string(32 * 16 * 3, '\0'));
    SubprocessResult result = encoder.wait();
    EXPECT_EQ(result.ending, SubprocessEnding::failed);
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
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        encoder.cancel();
    });
    std::string frame(64 * 64 * 3, '\x40');
    bool writes_failed = false;
    for (int i = 0; i < 1000000 && !writes_failed; ++i) writes_failed = !encoder.write(frame);
    canceller.join();
    EXPECT_TRUE(writes_failed);
    EXPECT_EQ(encoder.wait().ending, SubprocessEnding::cancelled);
    EXPECT_FALSE(encoder.running());
}
