/*
 * Runs complete video jobs with background music and inspects the finished files with ffprobe. A
 * typical test makes a sine tone with ffmpeg, puts it into a small job, and checks the result's
 * flag and notes, the streams and comment in the file, and what is left in the folder. Trouble
 * with the music must still leave a playable silent video and one note, whereas the mixing
 * function called alone throws. The last group starts the export program as a child process and
 * checks the same from outside. Tests based on MusicMix are skipped where ffmpeg or ffprobe is
 * missing.
 */
#include "core/error.h"
#include "video/music_mix.h"
#include "video/render_job.h"
#include "video/subprocess.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <QGuiApplication>
#include <QImage>

#include <unistd.h>
#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;
using namespace brivano;
using namespace brivano::video;

// A fresh folder per test, removed with everything in it.
using TempFolder = brivano::test::TempDir;

// The order of a directory iterator is unspecified, so the names are sorted before they are
// compared. Subfolders are listed but not entered.
std::vector<fs::path> files_in(const fs::path& folder) {
    std::vector<fs::path> result;
    for (const auto& entry : fs::directory_iterator(folder)) result.push_back(entry.path().filename());
    std::sort(result.begin(), result.end());
    return result;
}

// Blocks until the program has ended. Standard output has to be requested for capture, because
// probe and the command-line tests parse it; the callers use stderr_tail for their failure
// messages.
SubprocessResult run(const fs::path& program, const std::vector<std::string>& args) {
    SubprocessOptions options;
    options.capture_stdout = true;
    Subprocess process(program, args, options);
    return process.wait();
}

// A sine made by ffmpeg itself.
fs::path sine(const fs::path& ffmpeg, const fs::path& file, double seconds) {
    // to_chars writes a decimal point under any locale and adds no terminating zero, so the string
    // below is built from the two pointers. 0.4 becomes "0.4", and 32 characters are enough for
    // the shortest form of any double.
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, seconds).ptr;
    const SubprocessResult made = run(ffmpeg, {"-v", "error", "-y", "-f", "lavfi", "-i",
                                               "sine=frequency=440:duration=" + std::string(text, end), file.string()});
    // Not a fatal assertion, because those work only in functions that return void.
    EXPECT_TRUE(made.finished()) << made.stderr_tail;
    return file;
}

// The streams and the comment of a file, as ffprobe reports them.
struct Probe {
    std::vector<std::string> codecs;  // "video:h264", "audio:aac"
    // Stays 0 when the file could not be read, so a comparison with the expected length fails
    // clearly.
    double duration = 0;
    std::string comment;
};

// Looks up ffprobe without checking that it was found, so it may be called only from tests whose
// fixture has made sure of it.
Probe probe(const fs::path& file) {
    const SubprocessResult result =
        run(*find_on_path("ffprobe"),
            {"-v", "error", "-show_entries", "stream=codec_type,codec_name:format=duration:format_tags=comment", "-of",
             "json", file.string()});
    Probe probe;
    // Parsing without exceptions gives a discarded value for bad output, which is not an object.
    // The caller then gets an empty Probe and fails on its own comparison.
    const nlohmann::json report = nlohmann::json::parse(result.output, nullptr, false);
    if (!report.is_object()) return probe;
    for (const auto& stream : report.value("streams", nlohmann::json::array()))
        probe.codecs.push_back(stream.value("codec_type", "") + ":" + stream.value("codec_name", ""));
    const nlohmann::json format = report.value("format", nlohmann::json::object());
    // ffprobe writes the duration as a JSON string, so the default has to be a string as well.
    // from_chars then reads it with a decimal point whatever the locale.
    const std::string duration = format.value("duration", "0");
    std::from_chars(duration.data(), duration.data() + duration.size(), probe.duration);
    probe.comment = format.value("tags", nlohmann::json::object()).value("comment", "");
    return probe;
}

std::shared_ptr<const core::SnapshotData> two_periods() {
    std::vector<core::Snapshot> list(2);
    // The larger value moves from index 1 in the first period to index 0 in the second, so the
    // chart has something to change.
    list[0].set(0, 10);
    list[0].set(1, 40);
    list[1].set(0, 30);
    list[1].set(1, 20);
    return std::make_shared<const core::SnapshotData>(std::vector<std::string>{"2020", "2021"}, std::move(list),
                                                      std::vector<std::string>{"Alpha", "Beta"},
                                                      core::Aggregation::None);
}

// The audio path is stored without a check, so tests can pass folders, missing files or broken
// ones. ffmpeg may be empty for jobs that do not need it.
VideoJob job_with_music(const fs::path& output, const std::optional<fs::path>& ffmpeg, const fs::path& audio) {
    VideoJob job;
    job.kind = ChartKind::hist;
    job.snapshots = two_periods();
    // Reads from the snapshots and so has to come after they are set.
    job.periods = job.snapshots->periods();
    job.source_label = "test.csv";
    job.format.title = "Wert";
    // One second at 10 frames per second and no pause at the end: a short job whose length the
    // tests can expect to be 1.0.
    job.format.duration_seconds = 1;
    job.format.fps = 10;
    job.format.end_pause_seconds = 0;
    job.format.size = {640, 480};
    job.output = output;
    job.ffmpeg = ffmpeg;
    job.seed = 7;
    job.render_threads = 2;
    MusicTrack track;
    track.audio_path = audio;
    track.license_text = "Musik: Sinus von Test, CC BY 4.0.";
    track.volume = 0.5;
    track.credit_mode = "Unten einzeilig";
    job.format.music_track = track;
    return job;
}

class MusicMix : public ::testing::Test {
protected:
    // Skipping ends this function but not the SetUp of a derived class, which has to ask for
    // itself.
    void SetUp() override {
        ffmpeg = find_on_path("ffmpeg");
        if (!ffmpeg || !find_on_path("ffprobe")) GTEST_SKIP() << "ffmpeg/ffprobe missing";
    }
    std::optional<fs::path> ffmpeg;
    TempFolder folder;
};

// ---------------------------------------------------------------- the job

TEST_F(MusicMix, ShortSineIsLoopedUnderTheWholeVideoWithTheLicenceAsComment) {
    // 0.4 seconds of sound under a video of one second has to be repeated, two full passes and
    // half of a third.
    const fs::path audio = sine(*ffmpeg, folder.path() / "sinus.wav", 0.4);
    const fs::path output = folder.path() / "video.mp4";
    VideoJobControl control;
    std::vector<std::string> actions;
    const VideoJobResult result =
        run_video_job(job_with_music(output, ffmpeg, audio), control,
                      [&](std::string_view action, std::int64_t, std::int64_t) { actions.emplace_back(action); });
    EXPECT_TRUE(result.music);
    EXPECT_TRUE(result.notes.empty());
    EXPECT_EQ(result.output, output);
    // Mixing is the last step reported, after the frames have been drawn and encoded.
    EXPECT_EQ(actions.back(), "Musik und Lizenz einbauen");
    const Probe streams = probe(output);
    EXPECT_EQ(streams.codecs, (std::vector<std::string>{"video:h264", "audio:aac"}));
    // Encoders round to whole frames and audio packets, so the length is compared with a
    // tolerance.
    EXPECT_NEAR(streams.duration, 1.0, 0.1);
    EXPECT_EQ(streams.comment, "Musik: Sinus von Test, CC BY 4.0.");
    // No part file of the silent video or of the mix is left beside it.
    EXPECT_EQ(files_in(folder.path()), (std::vector<fs::path>{"sinus.wav", "video.mp4"}));
}

TEST_F(MusicMix, ALicenceTextOfAnyLengthAndSignsReachesTheComment) {
    const fs::path audio = sine(*ffmpeg, folder.path() / "sinus.wav", 0.4);
    const fs::path output = folder.path() / "video.mp4";
    VideoJob job = job_with_music(output, ffmpeg, audio);
    // Past the 128 KiB an argument may hold, with the signs the metadata format escapes.
    std::string licence = "Lizenz; a=b #1 \\ ";
    while (licence.size() < 200'000) licence += "CC BY 4.0 – Künstlerin ";
    job.format.music_track->license_text = licence;
    job.format.music_track->credit_mode = "Kein sichtbarer Hinweis";  // the comment is what counts here
    VideoJobControl control;
    const VideoJobResult result = run_video_job(job, control);
    EXPECT_TRUE(result.music);
    // The message is evaluated only when the check fails, that is when there is a note, so front()
    // is never called on an empty list.
    EXPECT_TRUE(result.notes.empty()) << result.notes.front();
    // Compares the full length in bytes, a little over 200,000, so a shortened comment would be
    // noticed.
    EXPECT_EQ(probe(output).comment.size(), licence.size());
    // The first 17 bytes hold the semicolon, equals sign, hash and backslash, so a wrongly escaped
    // sign shows up here even if the length happens to match.
    EXPECT_EQ(probe(output).comment.substr(0, 20), licence.substr(0, 20));
    EXPECT_EQ(files_in(folder.path()), (std::vector<fs::path>{"sinus.wav", "video.mp4"}));
}

TEST_F(MusicMix, TruncatedAudioKeepsTheSilentVideoAndSaysWhy) {
    const fs::path whole = sine(*ffmpeg, folder.path() / "ganz.mp3", 1.0);
    const fs::path audio = folder.path() / "kaputt.mp3";
    {
        std::ifstream in(whole, std::ios::binary);
        std::string head(100, '\0');
        // Keeps the first 100 bytes of a real MP3, so the file has the right name and beginning
        // but no sound that can be decoded.
        in.read(head.data(), 100);
        std::ofstream(audio, std::ios::binary) << head;
    }
    const fs::path output = folder.path() / "video.mp4";
    VideoJobControl control;
    const VideoJobResult result = run_video_job(job_with_music(output, ffmpeg, audio), control);
    // The job itself succeeds: it returns normally, the video exists, and the flag and the note
    // tell that the music is missing.
    EXPECT_FALSE(result.music);
    ASSERT_EQ(result.notes.size(), 1u);
    // ffprobe finds no sound in it before the first frame is drawn.
    EXPECT_EQ(result.notes[0],
              "Das Video wurde ohne Musik erzeugt: Die Musikdatei enthält keinen lesbaren Ton:\n" + audio.string());
    EXPECT_EQ(probe(output).codecs, (std::vector<std::string>{"video:h264"}));
    EXPECT_EQ(files_in(folder.path()), (std::vector<fs::path>{"ganz.mp3", "kaputt.mp3", "video.mp4"}));
}

TEST_F(MusicMix, AMixThatEndsWellWithoutSoundIsAFailure) {
    // ffmpeg that encodes for real but "mixes" by copying the silent video and ending with 0.
    const fs::path fake = folder.path() / "ffmpeg";
    // The script tells the mixing call by its -stream_loop option. It relies on the order of that
    // call's arguments: the third is the silent video, with "file:" in front, and the last is the
    // output. Other calls go to the real ffmpeg unchanged, so a changed argument order in the mix
    // has to be followed here.
    std::ofstream(fake) << "#!/bin/sh\n"
                           "case \" $* \" in *\" -stream_loop \"*)\n"
                           "  for a in \"$@\"; do last=\"$a\"; done\n"
                           "  cp \"${3#file:}\" \"$last\"; exit 0;;\n"
                           "esac\n"
                           "exec '"
                        << ffmpeg->string() << "' \"$@\"\n";
    // Without the execute permission the script could not be started as a program.
    fs::permissions(fake, fs::perms::owner_all);
    const fs::path audio = sine(*ffmpeg, folder.path() / "sinus.wav", 1.0);
    // A folder of its own keeps the script and the tone out of the listing below. The test does
    // not create it, so the job has to.
    const fs::path output = folder.path() / "out" / "video.mp4";
    VideoJobControl control;
    const VideoJobResult result = run_video_job(job_with_music(output, fake, audio), control);
    EXPECT_FALSE(result.music);
    ASSERT_EQ(result.notes.size(), 1u);
    // The frames were already drawn with the credit when the mix failed, which is why this note
    // has an extra sentence. Notes about sound rejected before the first frame do not have it.
    EXPECT_EQ(result.notes[0],
              "Das Video wurde ohne Musik erzeugt: FFmpeg konnte Musik und Video nicht "
              "zusammenführen.\n\nDie Datei mit Musik hat keine Tonspur. Der Lizenzhinweis steht trotzdem im Bild.");
    EXPECT_EQ(probe(output).codecs, (std::vector<std::string>{"video:h264"}));
    EXPECT_EQ(files_in(output.parent_path()), (std::vector<fs::path>{"video.mp4"}));
}

TEST_F(MusicMix, AudioWithoutSoundIsFoundBeforeTheFirstFrame) {
    const fs::path text = folder.path() / "text.mp3";
    const fs::path empty = folder.path() / "leer.wav";
    {
        // The block closes both streams before a job opens the files. The second file is created
        // merely by opening it and stays at zero bytes.
        std::ofstream(text) << "Das ist kein Lied.\n";
        std::ofstream touch(empty);
    }
    const struct {
        fs::path audio;
        std::string reason;
    } cases[] = {{text, "Die Musikdatei enthält keinen lesbaren Ton:\n"},
                 {empty, "Die Musikdatei enthält keinen lesbaren Ton:\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.audio.string());
        // Each case gets its own output name, so a video from an earlier pass cannot be mistaken
        // for the current one.
        const fs::path output = folder.path() / ("video_" + c.audio.stem().string() + ".mp4");
        VideoJobControl control;
        std::vector<std::string> actions;
        const VideoJobResult result =
            run_video_job(job_with_music(output, ffmpeg, c.audio), control,
                          [&](std::string_view action, std::int64_t, std::int64_t) { actions.emplace_back(action); });
        EXPECT_FALSE(result.music);
        EXPECT_EQ(result.notes,
                  (std::vector<std::string>{"Das Video wurde ohne Musik erzeugt: " + c.reason + c.audio.string()}));
        // The mixing step is never reported, which shows that the job gave up on the music
        // beforehand and did not try and fail.
        EXPECT_EQ(std::count(actions.begin(), actions.end(), "Musik und Lizenz einbauen"), 0);
        const Probe streams = probe(output);
        EXPECT_EQ(streams.codecs, (std::vector<std::string>{"video:h264"}));
        // Without music the licence text does not belong in the file either.
        EXPECT_EQ(streams.comment, "");
    }
}

TEST_F(MusicMix, AudioThatIsNoFileIsFoundBeforeTheFirstFrame) {
    const fs::path folder_as_audio = folder.path() / "ordner.mp3";
    fs::create_directories(folder_as_audio);
    // A folder and a missing file get the same message, and it differs from the one for a file
    // that exists but holds no sound.
    for (const fs::path& audio : {folder_as_audio, folder.path() / "fehlt.wav"}) {
        SCOPED_TRACE(audio.string());
        const fs::path output = folder.path() / ("video_" + audio.stem().string() + ".mp4");
        VideoJobControl control;
        std::vector<std::string> actions;
        const VideoJobResult result =
            run_video_job(job_with_music(output, ffmpeg, audio), control,
                          [&](std::string_view action, std::int64_t, std::int64_t) { actions.emplace_back(action); });
        EXPECT_FALSE(result.music);
        EXPECT_EQ(result.notes, (std::vector<std::string>{"Das Video wurde ohne Musik erzeugt: Musikdatei nicht "
                                                          "gefunden:\n" +
                                                          audio.string()}));
        EXPECT_EQ(std::count(actions.begin(), actions.end(), "Musik und Lizenz einbauen"), 0);
        EXPECT_EQ(probe(output).codecs, (std::vector<std::string>{"video:h264"}));
    }
}

TEST(MusicJob, AGifHasNoSoundAndSaysSo) {
    TempFolder folder;
    const fs::path output = folder.path() / "video.gif";
    VideoJobControl control;
    // The audio file does not exist, yet the note speaks of the GIF, so the format is checked
    // before the file. No ffmpeg is passed, and the GIF is written all the same.
    const VideoJobResult result = run_video_job(job_with_music(output, std::nullopt, "/irgendwo/a.mp3"), control);
    EXPECT_FALSE(result.music);
    EXPECT_EQ(result.notes,
              (std::vector<std::string>{"Das Video wurde ohne Musik erzeugt: Ein GIF hat keine Tonspur."}));
    EXPECT_TRUE(fs::is_regular_file(output));
}

TEST(MusicJob, TheBottomCreditIsDrawnOnTheFrames) {
    // Renders a single frame in memory, so neither the video nor the audio path needs to exist.
    VideoJob with = job_with_music("unused.mp4", std::nullopt, "a.mp3");
    with.format.size = {1280, 720};
    // Copied after the size was changed, so the two jobs differ in the track alone.
    VideoJob without = with;
    without.format.music_track.reset();
    const QImage credited = render_video_frame_image(with, 3);
    const QImage plain = render_video_frame_image(without, 3);
    // At 1280 by 720 the credit box begins at row 696, so the lowest 24 rows must differ. The
    // first 690 rows must match exactly, which shows that the credit leaves the chart above it
    // untouched.
    EXPECT_NE(credited.copy(0, 696, 1280, 24), plain.copy(0, 696, 1280, 24));
    EXPECT_EQ(credited.copy(0, 0, 1280, 690), plain.copy(0, 0, 1280, 690));
}

// ---------------------------------------------------------------- the mix alone

TEST_F(MusicMix, VolumeAndLengthOfTheMixAndAMissingFile) {
    // Three seconds of sound for a video of two, the opposite of the looping case: here the music
    // has to be cut.
    const fs::path audio = sine(*ffmpeg, folder.path() / "sinus.flac", 3.0);
    const fs::path silent = folder.path() / "stumm.mp4";
    ASSERT_TRUE(run(*ffmpeg, {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=10", "-t", "2",
                              "-pix_fmt", "yuv420p", "-c:v", "libx264", silent.string()})
                    .finished());
    MusicTrack track;
    track.audio_path = audio;
    track.volume = 7.0;  // clamped to 1
    const fs::path output = folder.path() / "mit.mp4";
    mux_music_into_video(*ffmpeg, silent, output, track, 2.0);
    const Probe streams = probe(output);
    EXPECT_EQ(streams.codecs, (std::vector<std::string>{"video:h264", "audio:aac"}));
    EXPECT_NEAR(streams.duration, 2.0, 0.1);
    // The track has no licence text, so no comment is written.
    EXPECT_EQ(streams.comment, "");

    // Claiming a length the video does not have is caught by the check after ffmpeg.
    try {
        mux_music_into_video(*ffmpeg, silent, folder.path() / "lang.mp4", track, 9.0);
        ADD_FAILURE() << "a 2-second result passed for 9 seconds";
    } catch (const core::Error& error) {
        EXPECT_TRUE(std::string(error.what()).find("lang statt 9.000 s") != std::string::npos) << error.what();
    }
    track.audio_path = folder.path() / "fehlt.mp3";
    try {
        // Called directly, the function reports a missing file as an exception; the job tests
        // above see the same text inside a note.
        mux_music_into_video(*ffmpeg, silent, folder.path() / "x.mp4", track, 2.0);
        ADD_FAILURE() << "a missing file was mixed";
    } catch (const core::Error& error) {
        EXPECT_EQ(std::string(error.what()), "Musikdatei nicht gefunden:\n" + track.audio_path.string());
    }
}

// ---------------------------------------------------------------- the command line

class MusicCommand : public MusicMix {
protected:
    // The base class may already have skipped the test, and this function would run on regardless,
    // so it asks before preparing anything. The stream closes at the end of the function, so the
    // CSV file is complete before a test starts the exporter.
    void SetUp() override {
        MusicMix::SetUp();
        if (IsSkipped()) return;
        csv = folder.path() / "daten.csv";
        std::ofstream out(csv);
        out << "Jahr;Land;Wert\n2020;A;1\n2020;B;2\n2021;A;3\n2021;B;1\n";
        ::setenv("BRIVANO_HOME", (folder.path() / "home").c_str(), 1);
    }
    SubprocessResult export_video(std::vector<std::string> extra) {
        // A pie chart has no end pause: the video is one second long.
        std::vector<std::string> args = {"video", csv.string(), "--chart", "pie",     "--duration", "1",
                                         "--fps", "10",         "--size",  "640x480", "--json"};
        // The extra arguments follow the fixed ones, and --json makes the exporter print a result
        // on standard output that a test can parse.
        args.insert(args.end(), extra.begin(), extra.end());
        return run(BRIVANO_EXPORT_EXE, args);
    }
    fs::path csv;
};

// The table has just eight columns, fewer than the library in the other tests, so choosing a track
// must also work without columns such as the licence address.
void write_library(const fs::path& database, const std::string& local_path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    // Two statements in one string; sqlite3_exec runs them in turn and stops at the first error.
    const std::string sql =
        "create table tracks (track_id, title, creator, license, license_risk, local_path, duration, "
        "quality_score); insert into tracks values ('1', 'Sinus', 'Ton', 'CC BY 4.0', 'gelb', '" +
        local_path + "', 40, 70);";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

TEST_F(MusicCommand, MusicDbPicksItsTrackWithoutAsking) {
    fs::create_directories(folder.path() / "lib" / "audio");
    // The row claims 40 seconds while the file lasts half a second. The choice goes by the row,
    // and the mix then repeats the real sound to fill the video.
    sine(*ffmpeg, folder.path() / "lib" / "audio" / "sinus.ogg", 0.5);
    write_library(folder.path() / "lib" / "music_library.sqlite", "audio/sinus.ogg");
    const fs::path output = folder.path() / "mit_musik.mp4";
    const SubprocessResult result =
        export_video({"--music-db", (folder.path() / "lib").string(), "--out", output.string()});
    ASSERT_TRUE(result.finished()) << result.stderr_tail;
    // The hint goes to standard error and the JSON to standard output, so the hint does not
    // disturb parsing.
    EXPECT_NE(result.stderr_tail.find("Hinweis: Musikvorschlag: Sinus (CC BY 4.0)"), std::string::npos)
        << result.stderr_tail;
    EXPECT_EQ(nlohmann::json::parse(result.output).value("music", false), true);
    const Probe streams = probe(output);
    EXPECT_EQ(streams.codecs, (std::vector<std::string>{"video:h264", "audio:aac"}));
    EXPECT_NEAR(streams.duration, 1.0, 0.1);
    EXPECT_EQ(streams.comment, "Musik: Sinus von Ton, CC BY 4.0.");
}

TEST_F(MusicCommand, AnUnreadableLibraryLeavesTheVideoSilent) {
    const fs::path empty = folder.path() / "leer.sqlite";
    std::ofstream(empty).flush();
    const fs::path output = folder.path() / "stumm.mp4";
    const SubprocessResult result = export_video({"--music-db", empty.string(), "--out", output.string()});
    // A library that cannot be read does not make the export fail; the program still ends
    // successfully.
    ASSERT_TRUE(result.finished()) << result.stderr_tail;
    EXPECT_NE(result.stderr_tail.find("Hinweis: Musikdatenbank nicht lesbar: "), std::string::npos)
        << result.stderr_tail;
    EXPECT_EQ(probe(output).codecs, (std::vector<std::string>{"video:h264"}));
    // The file must still be empty, so the attempt to read it has not turned it into a database.
    EXPECT_EQ(fs::file_size(empty), 0u);
}

TEST_F(MusicCommand, AudioWithLicenceUnderGermanLocale) {
    const fs::path audio = sine(*ffmpeg, folder.path() / "ton.wav", 2.0);
    const fs::path output = folder.path() / "ton.mp4";
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    // The German locale writes decimals with a comma, which ffmpeg would not read as the same
    // number. The variable is removed again before the first assertion, as a fatal one would leave
    // the test early and pass the setting on to later tests.
    const SubprocessResult result =
        export_video({"--audio", audio.string(), "--licence", "Ton: CC0", "--out", output.string()});
    ::unsetenv("LC_ALL");
    ASSERT_TRUE(result.finished()) << result.stderr_tail;
    const Probe streams = probe(output);
    EXPECT_EQ(streams.codecs, (std::vector<std::string>{"video:h264", "audio:aac"}));
    // The tone lasts two seconds, so it is cut to the length of the video.
    EXPECT_NEAR(streams.duration, 1.0, 0.1);
    // A licence given on the command line becomes the comment word for word, without the "Musik:
    // ... von ..." form used for library tracks.
    EXPECT_EQ(streams.comment, "Ton: CC0");
}

}  // namespace
