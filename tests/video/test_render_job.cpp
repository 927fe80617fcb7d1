/*
 * Runs the video code from a small hand-made data set to the finished file: single frames drawn
 * without an encoder, whole jobs, and the export program as a child process. The job tests start
 * from small_job, change what they need and call run_video_job, which returns a result or throws
 * core::Error or VideoCancelled; then they check the files left behind. Shell scripts stand in for
 * ffmpeg where it has to fail, hang or leave a mark. Tests that need the real tools look for them
 * on the path and skip, or leave out those cases, when they are missing.
 */
#include "charts/colors.h"
#include "core/error.h"
#include "video/cancel.h"
#include "video/frame_renderer.h"
#include "video/render_job.h"
#include "video/subprocess.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace brivano;
using namespace brivano::video;

// A fresh folder per test, removed with everything in it.
using TempFolder = brivano::test::TempDir;

// Builds the data a job draws from, with one list of labelled values per period name. Categories
// are numbered in the order they first appear over all periods, and a label missing from a period
// is not set in that snapshot.
std::shared_ptr<const core::SnapshotData> snapshots(std::vector<std::string> periods,
                                                    std::vector<std::vector<std::pair<std::string, double>>> values) {
    std::vector<std::string> categories;
    std::vector<core::Snapshot> list;
    for (const auto& period : values) {
        core::Snapshot snapshot;
        for (const auto& [label, value] : period) {
            auto found = std::find(categories.begin(), categories.end(), label);
            if (found == categories.end()) {
                categories.push_back(label);
                // push_back may move the vector's storage and invalidate the old iterator, so the
                // position is taken afresh before the index is computed from it.
                found = categories.end() - 1;
            }
            snapshot.set(static_cast<std::uint32_t>(found - categories.begin()), value);
        }
        list.push_back(std::move(snapshot));
    }
    return std::make_shared<const core::SnapshotData>(std::move(periods), std::move(list), std::move(categories),
                                                      core::Aggregation::None);
}

// The base job has 10 frames, one second at 10 frames per second without a pause. Alpha is behind
// Beta in 2020 (30 to 35) and ahead in 2021 (60 to 20), so the frames include an overtaking move.
VideoJob small_job(ChartKind kind = ChartKind::hist) {
    VideoJob job;
    job.kind = kind;
    job.snapshots =
        snapshots({"2019", "2020", "2021"},
                  {{{"Alpha", 10}, {"Beta", 40}}, {{"Alpha", 30}, {"Beta", 35}}, {{"Alpha", 60}, {"Beta", 20}}});
    job.periods = job.snapshots->periods();
    job.source_label = "test.csv";
    job.format.title = "Wert";
    job.format.duration_seconds = 1;
    job.format.fps = 10;
    job.format.end_pause_seconds = 0;
    job.format.histogram_scale = "Frame-Maximum";
    job.format.hist_bar_gap_percent = 0;
    job.format.size = {1280, 720};
    // The seed is fixed because it steers the watermark: a frame drawn again for comparison must
    // come out the same.
    job.seed = 42;
    job.render_threads = 2;
    return job;
}

// Lists one level, subfolders included as entries. A missing folder throws, so tests create the
// output folder first where they expect it to be empty.
std::vector<fs::path> files_in(const fs::path& folder) {
    std::vector<fs::path> result;
    for (const auto& entry : fs::directory_iterator(folder)) result.push_back(entry.path());
    return result;
}

fs::path write_script(const fs::path& folder, const std::string& name, const std::string& body) {
    const fs::path path = folder / name;
    // The stream is a temporary and is closed at the end of this statement. The script is
    // therefore complete, and no longer open for writing, when it is started; Linux refuses to run
    // a file that is still open for writing.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

// Asks ffprobe about the first video stream and returns one key=value per line, or an empty string
// without ffprobe. Counting frames makes it decode the stream, so nb_read_frames is what can
// really be read and not what the header claims.
std::string probe(const fs::path& video, const std::string& entries) {
    auto ffprobe = find_on_path("ffprobe");
    if (!ffprobe) return {};
    SubprocessOptions options;
    options.capture_stdout = true;
    Subprocess process(*ffprobe,
                       {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries", entries, "-of",
                        "default=noprint_wrappers=1", video.string()},
                       options);
    return process.wait().output;
}

// ---------------------------------------------------------------- frames

TEST(RenderVideoFrame, BarColourAtItsCentreAndItsEndWithinAPixel) {
    VideoJob job = small_job();
    job.format.show_x_variable = false;
    job.format.end_pause_seconds = 3;
    // Deep in the end pause the bars rest at 2021 (Alpha's overtaking move is over): Alpha 60 is
    // the frame's maximum and spans the whole bar area.
    const QImage frame = render_video_frame_image(job, 35);
    ASSERT_EQ(frame.size(), QSize(1280, 720));
    const charts::Rgb alpha =
        charts::color_to_rgb(charts::color_for_label(charts::color_map_for_video(*job.snapshots), "Alpha"));
    // Two rows of 212 pixels from y = 150; bars 0.14·212 inside each row, from x = 448 to 1168.
    const int centre_y = 150 + 106;
    EXPECT_EQ(QColor(frame.pixel(800, centre_y)), QColor(alpha.red, alpha.green, alpha.blue));
    // The bar ends at 1168. Probing two pixels to either side leaves room for a softened edge, yet
    // a bar two or more pixels too long or too short fails.
    EXPECT_EQ(QColor(frame.pixel(1166, centre_y)), QColor(alpha.red, alpha.green, alpha.blue));
    EXPECT_EQ(QColor(frame.pixel(1170, centre_y)), QColor(Qt::white));
    // Beta (20 of 60) ends a third of the way: 448 + 240.
    const int beta_y = 150 + 212 + 106;
    // The bar area is 1168 − 448 = 720 pixels wide, and 720·20/60 = 240 puts Beta's end at 688,
    // between the two points probed.
    EXPECT_NE(QColor(frame.pixel(686, beta_y)), QColor(Qt::white));
    EXPECT_EQ(QColor(frame.pixel(690, beta_y)), QColor(Qt::white));
}

TEST(RenderVideoFrame, WatermarkOnlyAboveVgaAndItsPathFollowsTheSeed) {
    // Nothing but size and seed varies between the pictures, so any difference at the same size
    // comes from the seed.
    auto with_seed = [](workbench::VideoSize size, std::uint64_t seed) {
        VideoJob job = small_job();
        job.format.size = size;
        job.seed = seed;
        return render_video_frame_image(job, 5);
    };
    EXPECT_NE(with_seed({1280, 720}, 1), with_seed({1280, 720}, 2));
    // Equal seeds must give equal pictures; otherwise the inequality above could come from chance
    // and would prove nothing.
    EXPECT_EQ(with_seed({1280, 720}, 3), with_seed({1280, 720}, 3));
    const QImage small = with_seed({640, 480}, 1);
    EXPECT_EQ(small.size(), QSize(640, 480));
    // At 640×480 no watermark is drawn, so two seeds that differ at the larger size must agree
    // here.
    EXPECT_EQ(small, with_seed({640, 480}, 2));
}

TEST(RenderVideoFrame, GoldenFrameStaysAsRecorded) {
    // A 3D pie-free bar frame with the default fonts; redraw the picture when the layout changes on
    // purpose (brivano_export video ... --frame 7 --png).
    VideoJob job = small_job();
    job.format.render_mode = "3D";
    job.format.show_frame_number = true;
    const QImage frame = render_video_frame_image(job, 7).convertToFormat(QImage::Format_RGB32);
    const QImage golden(QString(BRIVANO_TEST_DATA "/video/golden_hist_3d.png"));
    // The picture is written when it cannot be loaded and the variable is set. An existing one is
    // not overwritten, so delete it before recording a new one. The run then counts as skipped,
    // because nothing was compared.
    if (golden.isNull() && std::getenv("BRIVANO_WRITE_GOLDEN")) {
        frame.save(QString(BRIVANO_TEST_DATA "/video/golden_hist_3d.png"));
        GTEST_SKIP() << "golden frame written";
    }
    ASSERT_FALSE(golden.isNull());
    ASSERT_EQ(golden.size(), frame.size());
    // Text rasterisation may differ by a shade between FreeType versions; shapes may not.
    long long difference = 0;
    int far_off = 0;
    // Both pictures are brought to the same format without alpha, so the way the PNG was stored
    // has no influence.
    const QImage expected = golden.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb a = frame.pixel(x, y), b = expected.pixel(x, y);
            const int d = std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            difference += d;
            // The difference is summed over three channels: 32 levels in each make 96 and still
            // pass, 33 in each make 99 and count as far off.
            if (d > 96) ++far_off;
        }
    }
    // The mean alone would miss a small wrong shape: 400 pixels at the greatest difference of 765
    // add just 0.33 to the mean of 921600 pixels. The count of far-off pixels catches that.
    EXPECT_LT(static_cast<double>(difference) / (frame.width() * frame.height()), 1.0);
    EXPECT_LT(far_off, 400);
}

// ---------------------------------------------------------------- jobs with ffmpeg

TEST(RunVideoJob, RealEncoderWritesWhatWasAskedFor) {
    auto ffmpeg = find_on_path("ffmpeg");
    if (!ffmpeg || !find_on_path("ffprobe")) GTEST_SKIP() << "ffmpeg/ffprobe missing";
    TempFolder folder;
    VideoJob job = small_job(ChartKind::pie);
    job.ffmpeg = ffmpeg;
    // An odd custom size: the encoder gets the even size below it.
    job.format.requested_size = {641, 481};
    job.format.size = even_frame_size(job.format.requested_size);
    job.output = folder.path() / "torte.mp4";
    VideoJobControl control;
    // Remembers the last progress report. It has to end at the full count of 10 frames, so a job
    // that stops reporting early fails.
    std::int64_t last_done = 0;
    VideoJobResult result =
        run_video_job(job, control, [&](std::string_view, std::int64_t done, std::int64_t) { last_done = done; });
    EXPECT_EQ(result.output, job.output);
    EXPECT_EQ(last_done, 10);
    const std::string info = probe(result.output, "stream=codec_name,width,height,r_frame_rate,pix_fmt,nb_read_frames");
    EXPECT_NE(info.find("codec_name=h264"), std::string::npos) << info;
    // The sizes are read from the file itself, which proves that the even size, and not the
    // requested 641×481, reached the encoder.
    EXPECT_NE(info.find("width=640"), std::string::npos) << info;
    EXPECT_NE(info.find("height=480"), std::string::npos) << info;
    EXPECT_NE(info.find("r_frame_rate=10/1"), std::string::npos) << info;
    EXPECT_NE(info.find("pix_fmt=yuv420p"), std::string::npos) << info;
    EXPECT_NE(info.find("nb_read_frames=10"), std::string::npos) << info;
    EXPECT_EQ(files_in(folder.path()).size(), 1u);  // no part file left

    // A second job with the same name keeps the first video and takes the next name.
    VideoJobResult second = run_video_job(job, control);
    EXPECT_EQ(second.output.filename(), "torte_2.mp4");
    EXPECT_EQ(files_in(folder.path()).size(), 2u);
}

// The frames reach the encoder intact: the pipe refers to the ring's buffers, so a buffer drawn
// into again too early would show up as a damaged frame. 640×480 frames are smaller than the pipe.
TEST(RunVideoJob, EncodedFramesMatchTheDrawnOnes) {
    auto ffmpeg = find_on_path("ffmpeg");
    if (!ffmpeg) GTEST_SKIP() << "ffmpeg missing";
    for (workbench::VideoSize size : {workbench::VideoSize{640, 480}, workbench::VideoSize{1280, 720}}) {
        TempFolder folder;
        VideoJob job = small_job();
        job.format.size = size;
        // Three seconds give frames 0 to 29, so the three frames checked lie near the start, in
        // the middle and at the very end.
        job.format.duration_seconds = 3;
        // A low value means light compression, which keeps the coding loss well below the limit at
        // the end.
        job.format.crf = "18";
        job.output = folder.path() / "video.mp4";
        job.ffmpeg = ffmpeg;
        VideoJobControl control;
        run_video_job(job, control);
        for (std::int64_t frame : {5, 17, 29}) {
            const fs::path still = folder.path() / ("f" + std::to_string(frame) + ".png");
            // The comma inside eq() is escaped for ffmpeg, which would otherwise read it as the
            // start of the next filter. The filter counts frames from 0, as
            // render_video_frame_image does.
            Subprocess grab(*ffmpeg, {"-v", "error", "-y", "-i", job.output.string(), "-vf",
                                      "select=eq(n\\," + std::to_string(frame) + ")", "-vframes", "1", still.string()});
            // A failed grab ends the test here; the comparison would otherwise run on a picture
            // that does not exist.
            ASSERT_TRUE(grab.wait().finished());
            const QImage decoded = QImage(QString::fromStdString(still.string())).convertToFormat(QImage::Format_RGB32);
            const QImage drawn = render_video_frame_image(job, frame).convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(decoded.size(), drawn.size());
            // Compression blurs edges a little; a damaged frame differs by whole regions.
            double error = 0;
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x) {
                    const QRgb a = drawn.pixel(x, y), b = decoded.pixel(x, y);
                    error +=
                        std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
                }
            }
            // The error sums three channels, so 6.0 allows an average of two levels per channel.
            EXPECT_LT(error / (drawn.width() * drawn.height()), 6.0) << size.width << " frame " << frame;
        }
    }
}

TEST(RunVideoJob, FailingEncoderReportsItsMessageAndLeavesNothing) {
    struct Case {
        const char* what;
        const char* script;
    };
    // Dies before reading, or reads a little and dies mid-stream: either way the writer meets a
    // closed pipe, and the user gets ffmpeg's own words, not the broken pipe.
    const std::vector<Case> cases = {
        {"at once", "echo 'Unknown encoder libx264' >&2\nexit 1\n"},
        {"mid-stream", "head -c 100000 >/dev/null\necho 'Unknown encoder libx264' >&2\nexit 1\n"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const fs::path fake = write_script(folder.path(), "ffmpeg", c.script);
        // The output gets its own folder, because the script lies in the outer one and would be
        // counted as something left behind.
        fs::create_directories(folder.path() / "out");
        VideoJob job = small_job();
        job.ffmpeg = fake;
        job.output = folder.path() / "out" / "video.mp4";
        VideoJobControl control;
        try {
            run_video_job(job, control);
            // Reached when nothing was thrown. It records the failure and lets the remaining cases
            // run.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const core::Error& error) {
            const std::string message = error.what();
            // rfind with position 0 looks at the start of the text alone, so a result of 0 means
            // that the message begins with these words.
            EXPECT_EQ(message.rfind("FFmpeg konnte das Video nicht erzeugen.", 0), 0u) << c.what << ": " << message;
            EXPECT_NE(message.find("Unknown encoder libx264"), std::string::npos) << c.what << ": " << message;
        }
        EXPECT_TRUE(files_in(folder.path() / "out").empty()) << c.what;
    }
}

TEST(RunVideoJob, AnMp4LargerThanH264AllowsIsRefusedBeforeTheEncoderStarts) {
    TempFolder folder;
    // The encoder would leave a mark if it were started.
    const fs::path fake = write_script(folder.path(), "ffmpeg", "touch \"$(dirname \"$0\")/gestartet\"\nexit 1\n");
    // 8192×4352 is exactly 35651584 pixels and must pass; 4354 is the next even height and must be
    // refused. The pair pins the limit from both sides.
    struct Case {
        int width, height;
        bool refused;
    } cases[] = {{10000, 10000, true}, {8192, 4354, true}, {8192, 4352, false}};
    for (const Case& c : cases) {
        // Clears the mark of the previous case. If there is none, remove returns false and does
        // not throw.
        fs::remove(folder.path() / "gestartet");
        VideoJob job = small_job();
        job.ffmpeg = fake;
        job.format.size = {c.width, c.height};
        job.output = folder.path() / "video.mp4";
        VideoJobControl control;
        try {
            run_video_job(job, control);
            // The accepted size has to throw as well, because the fake encoder exits with 1. The
            // cases differ in the message and in the mark, not in whether there is an error.
            ADD_FAILURE() << c.width << "x" << c.height << ": no error";
        } catch (const core::Error& error) {
            const std::string message = error.what();
            // Compares two truths, so the limit must be named when the size is refused and must
            // not be named when it is accepted.
            EXPECT_EQ(message.find("höchstens 35.651.584 Bildpunkte") != std::string::npos, c.refused) << message;
        }
        EXPECT_EQ(fs::exists(folder.path() / "gestartet"), !c.refused) << c.width << "x" << c.height;
    }
}

TEST(BackgroundPicture, UnusablePicturesAreSaidAndAHugeOneIsNeverDecoded) {
    TempFolder folder;
    const fs::path dir = folder.path();
    // A line 30000 pixels wide is cropped before it is scaled; one pixel more is refused.
    QImage line(30000, 1, QImage::Format_RGB32);
    line.fill(QColor(200, 30, 30));
    ASSERT_TRUE(line.save(QString::fromStdString((dir / "linie.png").string())));
    QImage wider(30001, 1, QImage::Format_RGB32);
    wider.fill(Qt::black);
    ASSERT_TRUE(wider.save(QString::fromStdString((dir / "breiter.png").string())));
    // 7100×7100 claims 50.4 million pixels in a file of a few kilobytes.
    QImage huge(7100, 7100, QImage::Format_Mono);
    huge.fill(0);
    ASSERT_TRUE(huge.save(QString::fromStdString((dir / "riesig.png").string())));
    {
        std::ofstream(dir / "text.png") << "kein Bild";
        // Reads the whole good file, so that half of it can be written under another name. The
        // copy still begins like a PNG and then breaks off, unlike text.png, which is wrong from
        // its first byte.
        const std::string png = [&] {
            std::ifstream in(dir / "linie.png", std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }();
        std::ofstream(dir / "halb.png", std::ios::binary) << png.substr(0, png.size() / 2);
    }
    // A folder with a picture's name: the extension alone must not decide whether the path is
    // usable.
    fs::create_directories(dir / "ordner.png");
    struct Case {
        const char* file;
        std::string note_start;  // empty: used
    } cases[] = {
        {"linie.png", ""},
        {"breiter.png", "Das Hintergrundbild ist mit 30001×1 Bildpunkten zu groß"},
        {"riesig.png", "Das Hintergrundbild ist mit 7100×7100 Bildpunkten zu groß"},
        {"text.png", "Das Hintergrundbild ist kein lesbares Bild"},
        {"halb.png", "Das Hintergrundbild ist kein lesbares Bild"},
        {"ordner.png", "Das Hintergrundbild ist keine Datei"},
        {"fehlt.png", "Das Hintergrundbild fehlt"},
    };
    for (const Case& c : cases) {
        VideoFormat format;
        format.background_path = (dir / c.file).string();
        // At full strength the picture's own colour reaches the surface unblended, so it can be
        // compared exactly.
        format.background_strength = 1.0;
        std::string note;
        const QImage surface = video_background_image(format, &note);
        // An empty note_start is found at position 0 of any text, so for the usable picture this
        // line proves nothing; the check for an empty note below does.
        EXPECT_EQ(note.rfind(c.note_start, 0), 0u) << c.file << ": " << note;
        if (c.note_start.empty()) {
            EXPECT_TRUE(note.empty()) << c.file << ": " << note;
            EXPECT_EQ(surface.pixelColor(640, 360), QColor(200, 30, 30)) << c.file;
        } else {
            // The note has to name the path, so that the user knows which file is meant, and the
            // surface stays white.
            EXPECT_NE(note.find((dir / c.file).string()), std::string::npos) << note;
            EXPECT_EQ(surface.pixelColor(640, 360), QColor(Qt::white)) << c.file;
        }
    }
    // The job says it in its notes.
    VideoJob job = small_job();
    job.format.background_path = (dir / "text.png").string();
    // A GIF needs no encoder, so the job runs here without ffmpeg. An unusable picture leaves a
    // note and does not stop the job.
    job.output = dir / "video.gif";
    VideoJobControl control;
    const VideoJobResult result = run_video_job(job, control);
    ASSERT_EQ(result.notes.size(), 1u);
    EXPECT_EQ(result.notes[0].rfind("Das Hintergrundbild ist kein lesbares Bild", 0), 0u) << result.notes[0];
}

TEST(RunVideoJob, FailuresAreSaidForTheFileAskedFor) {
    TempFolder folder;
    // ffmpeg's own words name its (hidden) part file; the user asked for video.mp4.
    const fs::path full =
        write_script(folder.path(), "ffmpeg",
                     "for last; do :; done\n"
                     "echo \"[out#0/mp4] Error writing trailer of $last: No space left on device\" >&2\n"
                     "exit 1\n");
    // The loop in the script leaves its last argument in $last. That is the path the encoder is
    // told to write, so the fake message names the part file as the real one would.
    VideoJob job = small_job();
    job.ffmpeg = full;
    job.output = folder.path() / "video.mp4";
    VideoJobControl control;
    try {
        run_video_job(job, control);
        ADD_FAILURE() << "no error";
    } catch (const core::Error& error) {
        const std::string message = error.what();
        // The message opens with the reason and the path the user gave. ffmpeg's own text follows
        // after a blank line, with the part file's name replaced by that path.
        EXPECT_EQ(message.rfind("Kein Platz mehr auf dem Datenträger: " + job.output.string() + "\n\n", 0), 0u)
            << message;
        EXPECT_NE(message.find("Error writing trailer of " + job.output.string() + ": No space left"),
                  std::string::npos)
            << message;
        EXPECT_EQ(message.find(".part"), std::string::npos) << message;
    }
    EXPECT_TRUE(files_in(folder.path()).size() == 1u);  // only the script

    // A folder that cannot be made, and an extension ffmpeg knows no container for: before any frame.
    fs::create_directories(folder.path() / "out");
    { std::ofstream(folder.path() / "datei") << "x"; }
    // In the first case the parent is a regular file, so no folder can be made below it. In the
    // second the folder exists, which leaves the extension as the one reason to refuse.
    struct Case {
        fs::path output;
        std::string start;
    } cases[] = {
        {folder.path() / "datei" / "unter" / "video.mp4",
         "Ordner " + (folder.path() / "datei" / "unter").string() + " ist nicht beschreibbar."},
        {folder.path() / "out" / "video.abc", "Unbekannte Dateiendung „.abc“ für ein Video"},
    };
    for (const Case& c : cases) {
        VideoJob refused = small_job();
        // This script complains about a full disk. If it were started for one of these cases, the
        // message would begin with other words and the check below would fail.
        refused.ffmpeg = full;
        refused.output = c.output;
        try {
            run_video_job(refused, control);
            ADD_FAILURE() << c.output << ": no error";
        } catch (const core::Error& error) {
            EXPECT_EQ(std::string(error.what()).rfind(c.start, 0), 0u) << error.what();
        }
    }
    EXPECT_TRUE(files_in(folder.path() / "out").empty());
}

TEST(RunVideoJob, CancelAtEachStageLeavesNothing) {
    auto ffmpeg = find_on_path("ffmpeg");
    // Each case picks the stage at which the cancel arrives: the stalled_ flags put a hanging tool
    // in its place, and cancel_after_ms sets the delay.
    struct Case {
        const char* what;
        bool gif;
        bool stalled_background;
        int cancel_after_ms;  // negative: cancelled before the start
        bool stalled_music_probe = false;
    };
    const std::vector<Case> cases = {
        {"before the start", false, false, -1},
        {"while writing a GIF", true, false, 300},
        {"while the background decoder hangs", false, true, 300},
        {"while the music is checked before the first frame", false, false, 300, true},
    };
    for (const Case& c : cases) {
        // Without the real ffmpeg the GIF case alone can run; the scripts of the other cases take
        // its path, which must not be read from an empty optional.
        if (!c.gif && !ffmpeg) continue;
        TempFolder folder;
        fs::create_directories(folder.path() / "out");
        VideoJob job = small_job();
        // 120 seconds are 1200 frames, long enough that the job should still be at work when the
        // cancel arrives after 300 ms.
        job.format.duration_seconds = 120;
        job.format.size = {640, 480};
        if (!c.gif) job.ffmpeg = ffmpeg;
        // The script tells the calls apart by pipe:1, the decoder's standard output, and sleeps on
        // that one alone. Other calls replace the shell by the real ffmpeg through exec, so
        // stopping the child stops ffmpeg itself.
        if (c.stalled_background) {
            job.ffmpeg =
                write_script(folder.path(), "ffmpeg",
                             "case \"$*\" in *pipe:1*) sleep 30 ;; *) exec " + ffmpeg->string() + " \"$@\" ;; esac\n");
            std::ofstream(folder.path() / "hintergrund.mp4") << "x";
            job.format.background_path = (folder.path() / "hintergrund.mp4").string();
        }
        // This ffmpeg just hands its arguments on. It is there so that the job's ffmpeg lies in
        // the same folder as the ffprobe that hangs.
        if (c.stalled_music_probe) {
            job.ffmpeg = write_script(folder.path(), "ffmpeg", "exec " + ffmpeg->string() + " \"$@\"\n");
            write_script(folder.path(), "ffprobe", "sleep 30\n");
            std::ofstream(folder.path() / "musik.mp3") << "x";
            MusicTrack track;
            track.audio_path = folder.path() / "musik.mp3";
            job.format.music_track = track;
        }
        job.output = folder.path() / "out" / (c.gif ? "video.gif" : "video.mp4");
        VideoJobControl control;
        // Cancelled on this thread and not on the other, so that the request is certain to be
        // there before the job starts.
        if (c.cancel_after_ms < 0) control.cancel();
        // The thread refers to control and to the case, so it has to be joined before either goes
        // away at the end of the round.
        std::thread canceller([&] {
            if (c.cancel_after_ms < 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(c.cancel_after_ms));
            control.cancel();
        });
        const auto start = std::chrono::steady_clock::now();
        // This must stay an EXPECT: a fatal assertion would return before the join, and destroying
        // a thread that can still be joined ends the whole program.
        EXPECT_THROW(run_video_job(job, control), VideoCancelled) << c.what;
        canceller.join();
        // The scripts sleep for 30 seconds, so finishing within 8 shows that the cancel stopped
        // them and did not wait for them.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8)) << c.what;
        EXPECT_TRUE(files_in(folder.path() / "out").empty()) << c.what;
    }
}

TEST(RunVideoJob, EncoderThatSucceedsWithoutAVideoIsAFailure) {
    TempFolder folder;
    // The script reads all frames and reports success, so neither the pipe nor the exit code shows
    // a problem. The missing file is the one sign left.
    const fs::path fake = write_script(folder.path(), "ffmpeg", "cat >/dev/null\nexit 0\n");
    fs::create_directories(folder.path() / "out");
    VideoJob job = small_job();
    job.ffmpeg = fake;
    job.output = folder.path() / "out" / "video.mp4";
    VideoJobControl control;
    EXPECT_THROW(run_video_job(job, control), core::Error);
    EXPECT_TRUE(files_in(folder.path() / "out").empty());
}

TEST(RunVideoJob, CancelStopsABlockedEncoderAndLeavesNothing) {
    TempFolder folder;
    // Never reads: the writer blocks on a full pipe until the cancel stops the child.
    const fs::path fake = write_script(folder.path(), "ffmpeg", "sleep 30\n");
    fs::create_directories(folder.path() / "out");
    VideoJob job = small_job();
    // 600 frames are far more than a pipe holds, so the writer is sure to be blocked when the
    // cancel comes.
    job.format.duration_seconds = 60;
    job.ffmpeg = fake;
    job.output = folder.path() / "out" / "video.mp4";
    VideoJobControl control;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        control.cancel();
    });
    // Timing starts before the job, so the limit of 10 seconds includes the 400 ms delay and still
    // lies well below the script's sleep of 30.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(run_video_job(job, control), VideoCancelled);
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(files_in(folder.path() / "out").empty());
}

TEST(RunVideoJob, StalledBackgroundDecoderGivesWhiteFramesAndANote) {
    auto ffmpeg = find_on_path("ffmpeg");
    if (!ffmpeg) GTEST_SKIP() << "ffmpeg missing";
    TempFolder folder;
    // The decoder (the call that writes to standard output) hangs; the encoder is the real one.
    const fs::path fake =
        write_script(folder.path(), "ffmpeg",
                     "case \"$*\" in *pipe:1*) sleep 30 ;; *) exec " + ffmpeg->string() + " \"$@\" ;; esac\n");
    std::ofstream(folder.path() / "hintergrund.mp4") << "not really a video";
    VideoJob job = small_job();
    job.ffmpeg = fake;
    job.format.background_path = (folder.path() / "hintergrund.mp4").string();
    // A short limit for a silent decoder lets the job give up after 300 ms, long before the script
    // wakes up.
    job.background_idle_limit = std::chrono::milliseconds(300);
    job.output = folder.path() / "video.mp4";
    VideoJobControl control;
    VideoJobResult result = run_video_job(job, control);
    // A decoder that hangs is no error for the job: the video is still written, and the note says
    // what became of the background.
    EXPECT_TRUE(fs::exists(result.output));
    ASSERT_EQ(result.notes.size(), 1u);
    EXPECT_NE(result.notes[0].find("auf Weiß"), std::string::npos);
}

TEST(RunVideoJob, BackgroundVideoFramesAreBlendedIn) {
    auto ffmpeg = find_on_path("ffmpeg");
    if (!ffmpeg) GTEST_SKIP() << "ffmpeg missing";
    TempFolder folder;
    // The clip is generated by ffmpeg itself, with the job's own length and rate, one second at 10
    // frames per second.
    Subprocess make(*ffmpeg, {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:size=320x180:rate=10", "-t", "1",
                              (folder.path() / "rot.mp4").string()});
    ASSERT_TRUE(make.wait().finished());
    struct Case {
        const char* name;
        std::string mode;
        double strength;
        InsetBox box;
        QPoint inside;   // a point the clip covers
        QPoint outside;  // a point left white (none: the clip covers everything)
        // Green tells red from white: 0 for pure red, and about 128 when red is mixed half and
        // half with white's 255.
        int green_inside;
    };
    // A pure red clip over the whole surface at full and half strength, and pasted into an inset
    // box of odd size (the decoder's chroma planes are then rounded up).
    const Case cases[] = {
        {"whole, full strength", "Blend", 1.0, {}, {5, 700}, {-1, -1}, 0},
        {"whole, half strength", "Blend", 0.5, {}, {5, 700}, {-1, -1}, 128},
        {"inset of odd size", "Inset", 0.3, {101, 51, 301, 171}, {250, 130}, {90, 130}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoJob job = small_job();
        job.ffmpeg = ffmpeg;
        job.format.background_path = (folder.path() / "rot.mp4").string();
        job.format.background_mode = c.mode;
        // The strength counts in Blend mode. The inset case sets 0.3 and yet expects a green of 0,
        // where a blend at 0.3 would give about 179.
        job.format.background_strength = c.strength;
        job.format.background_inset = c.box;
        job.output = folder.path() / (std::string(c.name) + ".mp4");
        VideoJobControl control;
        VideoJobResult result = run_video_job(job, control);
        EXPECT_TRUE(result.notes.empty());
        const fs::path still = folder.path() / "still.png";
        // The still has the same name in every round, so -y is needed to replace the one from the
        // round before.
        Subprocess grab(*ffmpeg, {"-v", "error", "-y", "-i", result.output.string(), "-vframes", "1", still.string()});
        ASSERT_TRUE(grab.wait().finished());
        const QImage frame(QString::fromStdString(still.string()));
        ASSERT_FALSE(frame.isNull());
        const QColor inside(frame.pixel(c.inside));
        // Red alone proves little, since white has full red too. The green value, with 30 levels
        // of room for compression, decides whether the clip is there.
        EXPECT_GT(inside.red(), 200);
        EXPECT_NEAR(inside.green(), c.green_inside, 30);
        // A negative x marks a case without an uncovered point. Reading a pixel there would be
        // outside the picture.
        if (c.outside.x() >= 0) {
            const QColor outside(frame.pixel(c.outside));
            EXPECT_GT(outside.green(), 235);
            EXPECT_GT(outside.blue(), 235);
        }
    }
}

TEST(RunVideoJob, WithoutEncoderAGifPlaysAsLongAsTheVideo) {
    TempFolder folder;
    VideoJob job = small_job();
    job.format.fps = 50;  // more than a GIF can show: every second frame is written, twice as long
    job.format.size = {640, 480};
    job.output = folder.path() / "video.gif";
    VideoJobControl control;
    VideoJobResult result = run_video_job(job, control);
    EXPECT_EQ(result.output, job.output);
    // A GIF counts time in hundredths of a second: 50 frames of 2 hundredths become 25 frames of
    // 4, and both last 1.00 s. The counts keep the 50 drawn for, frames_written the 25 in the
    // file.
    EXPECT_EQ(result.counts.total, 50);
    EXPECT_EQ(result.frames_written, 25);
    EXPECT_EQ(files_in(folder.path()).size(), 1u);
    if (find_on_path("ffprobe")) {
        SubprocessOptions options;
        options.capture_stdout = true;
        Subprocess process(*find_on_path("ffprobe"),
                           {"-v", "error", "-show_entries", "format=duration", "-of",
                            "default=noprint_wrappers=1:nokey=1", result.output.string()},
                           options);
        // ffprobe prints more decimals than matter here, so the first four characters are
        // compared.
        EXPECT_EQ(process.wait().output.substr(0, 4), "1.00");
    }
}

// ---------------------------------------------------------------- the command line

// Thirty years of four countries, enough for a command-line render that runs a while.
fs::path write_command_data(const fs::path& folder) {
    const fs::path csv = folder / "daten.csv";
    std::ofstream out(csv);
    out << "Jahr;Land;Wert\n";
    // The values run from 1 to 7 and are equal for all four countries within a year; the year 2000
    // gives 2000 % 7 + 1 = 6.
    for (int year = 2000; year < 2030; ++year)
        for (const char* land : {"A", "B", "C", "D"}) out << year << ";" << land << ";" << (year % 7 + 1) << "\n";
    return csv;
}

TEST(VideoCommand, InterruptEndsWith130AndLeavesNoFile) {
    TempFolder folder;
    const fs::path csv = write_command_data(folder.path());
    fs::create_directories(folder.path() / "out");
    const std::string output = (folder.path() / "out" / "lang.mp4").string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child either becomes the export program or leaves through _exit with 127. It must not
    // return into the test, or the remaining tests would run twice.
    if (child == 0) {
        ::setenv("BRIVANO_HOME", folder.path().c_str(), 1);
        ::execl(BRIVANO_EXPORT_EXE, BRIVANO_EXPORT_EXE, "video", csv.c_str(), "--duration", "600", "--out",
                output.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Gives the program time to get under way. At 600 seconds of video it should be far from done
    // when the signal arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    ::kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // True for a program that caught the signal and returned; one killed by SIGINT would fail
    // here. 130 is the shell convention of 128 plus signal number 2.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_TRUE(files_in(folder.path() / "out").empty());
}

// The processes whose parent is `parent`, read from /proc.
std::vector<pid_t> children_of(pid_t parent) {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Only folders named by digits alone are processes; /proc holds other entries as well.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // A process may end between the listing and this read. It is then skipped and is not an
        // error.
        if (!std::getline(stat, line)) continue;
        // "pid (comm) state ppid ...": the name may hold blanks, so read after its last ')'.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        // Skips the bracket and the blank after it: from "42 (a) b) S 7" the text "S 7" is left,
        // the state and the parent.
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        long ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent) found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

// Gone, or a zombie waiting for whoever adopted it.
bool ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    // Without a readable stat file the process no longer exists.
    if (!std::getline(stat, line)) return true;
    const auto close = line.rfind(')');
    // The state letter stands two characters after the last bracket. The length is checked first
    // so that a short line is not read past its end.
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

TEST(VideoCommand, AKilledCommandTakesItsEncoderAlongAndTheNextRunClearsItsPartFile) {
    if (!find_on_path("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
    TempFolder folder;
    const fs::path csv = write_command_data(folder.path());
    const fs::path out = folder.path() / "out";
    fs::create_directories(out);
    // Starts the export program and returns its process number without waiting, so the caller
    // decides whether to kill it or to let it finish.
    auto start = [&](const char* seconds, const fs::path& video) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::setenv("BRIVANO_HOME", folder.path().c_str(), 1);
            ::execl(BRIVANO_EXPORT_EXE, BRIVANO_EXPORT_EXE, "video", csv.c_str(), "--duration", seconds, "--out",
                    video.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return child;
    };
    const pid_t child = start("600", out / "lang.mp4");
    ASSERT_GT(child, 0);
    std::vector<pid_t> encoders;
    // Polls for up to 10 seconds, 100 rounds of 100 ms, and goes on as soon as a child shows up.
    for (int wait = 0; wait < 100 && encoders.empty(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        encoders = children_of(child);
    }
    ASSERT_FALSE(encoders.empty()) << "no encoder started";
    // The encoder writes its part file once the first frames reach it (slowly under sanitizers).
    auto part_files = [&] {
        int parts = 0;
        // A file counts as a part file when an owner can be read from its name, so finished videos
        // in the folder are not counted.
        for (const fs::path& file : files_in(out)) parts += partial_video_owner(file.filename().string()) ? 1 : 0;
        return parts;
    };
    for (int wait = 0; wait < 300 && part_files() == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(child, SIGKILL);
    int status = 0;
    // Reaps the killed program, so that its process number no longer belongs to a zombie when the
    // next run meets the part file.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    for (pid_t encoder : encoders) {
        bool gone = false;
        // The encoder gets up to 5 seconds to end, since it notices the death of its parent with
        // some delay.
        for (int wait = 0; wait < 50 && !gone; ++wait) {
            gone = ended(encoder);
            if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_TRUE(gone) << "encoder " << encoder << " outlived the program";
        // Clears up after a failed check, so that a surviving encoder does not go on running
        // behind the test.
        if (!gone) ::kill(encoder, SIGKILL);
    }
    // The killed run's part file is there until the next run in that folder removes it.
    EXPECT_EQ(part_files(), 1);
    // A short video in the same folder. It has to succeed, remove the dead run's part file and
    // leave none of its own.
    const pid_t next = start("1", out / "kurz.mp4");
    ASSERT_EQ(::waitpid(next, &status, 0), next);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(part_files(), 0);
    EXPECT_TRUE(fs::exists(out / "kurz.mp4"));
}

TEST(PartFiles, NamesAreUniquePerJobAndNameTheirProcess) {
    // The same target is asked for twice, so the names have to differ by something beyond the
    // target and the process, which are equal here.
    const fs::path a = partial_video_path("/v/film.mp4");
    const fs::path b = partial_video_path("/v/film.mp4");
    EXPECT_NE(a, b);
    EXPECT_EQ(a.parent_path(), fs::path("/v"));
    // The extension has to survive in the part file's name, because ffmpeg picks the container by
    // it.
    EXPECT_EQ(a.extension(), ".mp4");
    EXPECT_EQ(partial_video_owner(a.filename().string()), static_cast<long>(::getpid()));
    // Each name breaks one rule: no part marking at all, no process number, a letter in its place,
    // nothing after the hyphen, nothing before it, and no leading dot.
    for (const char* other : {"film.mp4", ".film.part.mp4", ".film.x-1.part.mp4", ".film.12-.part.mp4",
                              ".film.-3.part.mp4", "film.12-3.part.mp4"})
        EXPECT_FALSE(partial_video_owner(other).has_value()) << other;
    // The title may itself contain dots, so the number has to be read from the end of the name:
    // 4711 is the process, 2 the part that tells its jobs apart.
    EXPECT_EQ(partial_video_owner(".mein.film.4711-2.part.gif"), 4711);
}

}  // namespace
