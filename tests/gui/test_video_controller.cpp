// The video job on the real workbench: a real file loaded, the buttons under the charts, the real
// ffmpeg on tiny videos (or a missing one), cancelling, the estimates and the benchmark store.
#include "core/settings_file.h"
#include "gui/brivano_app.h"
#include "gui/charts/chart_surface.h"
#include "gui/charts/preview_controller.h"
#include "gui/common/messages.h"
#include "gui/common/progress_status.h"
#include "gui/settings/settings_controller.h"
#include "gui/settings/settings_model.h"
#include "gui/settings/window/settings_window.h"
#include "gui/video/video_controller.h"
#include "gui/workbench/main_window.h"
#include "gui/workbench/source_controller.h"
#include "runtime/local_time.h"
#include "support/temp_dir.h"
#include "support/workbench_bench.h"
#include "video/external_programs.h"
#include "video/plain/estimates.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QEnterEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <fstream>

using namespace brivano;
using namespace brivano::gui;
namespace fs = std::filesystem;
namespace keys = workbench::keys;

namespace {

const fs::path POLL = fs::path(BRIVANO_TEST_DATA) / "cli" / "umfrage.csv";

// The whole application runs over a settings file in a temporary folder. dir is declared before
// app, so app is destroyed first, while its folder still exists. The message callbacks hold this,
// so a Bench has to stay where it was built.
struct Bench {
    test::TempDir dir;
    std::unique_ptr<BrivanoApp> app;
    // Borrowed from app: the pointer dangles as soon as app is reset.
    MainWindow* window = nullptr;
    std::vector<QString> boxes;
    std::vector<QString> questions;
    // The reply given to each question; false until a test changes it, so an unexpected question
    // is declined.
    bool answer = false;

    Bench() {
        app = std::make_unique<BrivanoApp>(dir / "settings.json");
        window = static_cast<MainWindow*>(app->window());
        // Presenter and asker are in place before the window is shown, so message texts land in
        // the vectors from the start.
        app->messages().set_presenter(
            [this](Messages::Kind, const QString&, const QString& text) { boxes.push_back(text); });
        // The reply runs inside the asker itself, so the answer has been handed over before the
        // asker returns.
        app->messages().set_asker([this](const QString&, const QString& text, std::function<void(bool)> reply) {
            questions.push_back(text);
            reply(answer);
        });
        window->resize(1080, 640);
        window->show();
        // A window that is not exposed in time fails the test, but the rest of the setup still
        // runs.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        model().set(keys::auto_play, false);
        // The output folder given here is the one the tests list later to count the finished
        // files.
        test::use_tiny_videos(model(), video(), dir / "videos");
    }
    SettingsModel& model() { return app->settings().model(); }
    VideoController& video() { return app->video(); }
    QPushButton* button(const char* text) { return test::button(window, QString::fromUtf8(text)); }
    bool load(const fs::path& path) { return test::load_and_wait_for_preview(*app, path); }
    // Clicks a video button and waits for the job to end.
    bool render(const char* button_text) {
        // The spy has to exist before the click, or a video_done sent during the click would not
        // be counted.
        QSignalSpy done(&video(), &VideoController::video_done);
        QTest::mouseClick(button(button_text), Qt::LeftButton);
        // qWaitFor keeps the event loop turning for up to 60 seconds. A click that starts nothing
        // ends the wait at once, and the count of 0 then makes the result false; a second
        // video_done would do the same.
        return QTest::qWaitFor([&] { return !video().running(); }, 60000) && done.count() == 1;
    }
    // With the error code a folder that does not exist gives an empty list instead of an
    // exception, so "no files" also holds when the videos folder was never made. The order of the
    // result is not defined.
    std::vector<fs::path> files(const fs::path& folder) {
        std::vector<fs::path> result;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) result.push_back(entry.path());
        return result;
    }
};

// Guards the tests that need the real encoder; the test for the missing program sets its own
// finder and runs everywhere.
bool has_ffmpeg() { return video::find_program("ffmpeg").has_value(); }

}  // namespace

// Two renders in a row: the first leaves its measured time per frame in the settings file, and the
// second has to base its estimate on that number.
TEST(VideoJob, ButtonsRenderBothChartsAndTheSecondEstimateUsesTheBenchmark) {
    if (!has_ffmpeg()) GTEST_SKIP() << "ffmpeg missing";
    Bench bench;
    ASSERT_TRUE(bench.load(POLL));
    std::vector<fs::path> opened;
    // Takes the place of the real opener, so a click on a view button only records the path.
    bench.video().set_opener([&](const fs::path& path) { opened.push_back(path); });
    ASSERT_FALSE(bench.button("Video ansehen")->isEnabled());

    ASSERT_TRUE(bench.render("Video Histogramm"));
    const auto hist = bench.video().last_video(video::ChartKind::hist);
    ASSERT_TRUE(hist.has_value());
    EXPECT_EQ(hist->parent_path(), bench.dir / "videos");
    // rfind with position 0 can match only at the start, so a result of 0 means the name begins
    // with the prefix.
    EXPECT_EQ(hist->filename().string().rfind("histogramm_", 0), 0u);
    // Catches an empty or barely started file; the content of the video is not decoded.
    EXPECT_GT(fs::file_size(*hist), 1000u);
    ASSERT_FALSE(bench.boxes.empty());
    EXPECT_EQ(bench.boxes.back(), QStringLiteral("Video erzeugt:\n") + QString::fromStdString(hist->string()));
    EXPECT_EQ(bench.app->status().status_var.get(), QStringLiteral("Video fertig."));
    // After the job the buttons are back in their idle state: rendering possible, cancelling not.
    EXPECT_TRUE(bench.button("Video Histogramm")->isEnabled());
    EXPECT_FALSE(bench.button("Video abbrechen")->isEnabled());
    EXPECT_FALSE(bench.video().blink_on());

    // The benchmark of the setup is in the file; the pie shares it (the chart is not in the key).
    const core::Json saved = core::read_settings_file(bench.dir / "settings.json").document;
    // The document was read back from disk, so the benchmark has to be stored by the time the job
    // is over, not just held in memory.
    ASSERT_TRUE(saved.contains("video_benchmarks"));
    // The key is compared as a whole, so a change to the tiny video settings or to the order of
    // its parts has to be repeated here.
    const std::string key = "ffmpeg|640|480|8|2D|Gesamtmaximum|plain";
    ASSERT_TRUE(saved["video_benchmarks"].contains(key)) << saved["video_benchmarks"].dump();
    const double per_frame = saved["video_benchmarks"][key]["seconds_per_frame"].get<double>();

    // Clicked directly instead of through render(), which returns only after the job; the estimate
    // has to be read while it runs.
    QTest::mouseClick(bench.button("Video Torte"), Qt::LeftButton);
    ASSERT_TRUE(bench.video().running());
    // A second click while a job runs does nothing.
    QTest::mouseClick(bench.button("Video Histogramm"), Qt::LeftButton);
    // The estimate is in whole seconds, rounded up, and at least 1. With 0.2 seconds per frame, 8
    // frames take 1.6 and give 2; a measured 0 would give 0, which max lifts to 1.
    EXPECT_EQ(bench.video().estimate_seconds(), std::max<double>(1, std::ceil(8 * per_frame)));
    // Only the fixed start is compared, because the time behind it depends on the machine.
    EXPECT_TRUE(bench.app->status().video_status_var.get().startsWith(
        QStringLiteral("Video wird erzeugt (FFmpeg); Restzeit ")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bench.video().running(); }, 60000));
    const auto pie = bench.video().last_video(video::ChartKind::pie);
    ASSERT_TRUE(pie.has_value());
    EXPECT_EQ(pie->filename().string().rfind("torte_", 0), 0u);
    // One file for each chart: the click during the run added no third one, and the pie did not
    // replace the histogram.
    EXPECT_EQ(bench.files(bench.dir / "videos").size(), 2u);

    // Both "Video ansehen" buttons open their video.
    for (QPushButton* view : bench.window->findChildren<QPushButton*>()) {
        // Both view buttons carry the same text, so all buttons are walked through and filtered
        // instead of asking for one by its text.
        if (view->text() != QStringLiteral("Video ansehen")) continue;
        EXPECT_TRUE(view->isEnabled());
        QTest::mouseClick(view, Qt::LeftButton);
    }
    ASSERT_EQ(opened.size(), 2u);
    // Different paths show that the buttons do not share one video; which button opened which is
    // not checked.
    EXPECT_NE(opened[0], opened[1]);
}

TEST(VideoJob, CancellingMidWayLeavesNoFile) {
    if (!has_ffmpeg()) GTEST_SKIP() << "ffmpeg missing";
    Bench bench;
    ASSERT_TRUE(bench.load(POLL));
    // A length of 120 keeps the job busy until the cancel click; the tiny default could be
    // finished before it.
    bench.model().set(keys::video_duration_seconds, std::string("120"));
    QTest::mouseClick(bench.button("Video Histogramm"), Qt::LeftButton);
    ASSERT_TRUE(bench.video().running());
    EXPECT_TRUE(bench.button("Video abbrechen")->isEnabled());
    EXPECT_FALSE(bench.button("Video Torte")->isEnabled());
    // Wait until frames go to the encoder.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return bench.app->status().video_status_var.get().contains(QStringLiteral("Frame")); }, 20000))
        << bench.app->status().video_status_var.get().toStdString();
    // The job may still be winding down after this click, so the folder is looked at only once
    // running() is false.
    QTest::mouseClick(bench.button("Video abbrechen"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bench.video().running(); }, 20000));
    EXPECT_EQ(bench.app->status().video_status_var.get(), QStringLiteral("Videoerzeugung abgebrochen."));
    EXPECT_EQ(bench.app->status().status_var.get(), QStringLiteral("Video abgebrochen."));
    EXPECT_TRUE(bench.files(bench.dir / "videos").empty());
    // A cancelled run must not count as the last video, or the view button would have a path
    // without a file.
    EXPECT_FALSE(bench.video().last_video(video::ChartKind::hist).has_value());
    EXPECT_TRUE(bench.button("Video Histogramm")->isEnabled());
    // Cancelling is reported in the two status lines only, without a message box.
    EXPECT_TRUE(bench.boxes.empty());
}

TEST(VideoJob, ClosingTheWindowDuringARenderLeavesNoFile) {
    if (!has_ffmpeg()) GTEST_SKIP() << "ffmpeg missing";
    Bench bench;
    ASSERT_TRUE(bench.load(POLL));
    bench.model().set(keys::video_duration_seconds, std::string("120"));
    QTest::mouseClick(bench.button("Video Torte"), Qt::LeftButton);
    ASSERT_TRUE(bench.video().running());
    // Gives the job half a second of event loop to get going; how far it comes is not checked.
    QTest::qWait(500);
    // Destroys the application in the middle of the job. The folder is listed right afterwards, so
    // the cleanup has to be complete when the destructor returns. From here on only dir may be
    // used, since window and its buttons are gone.
    bench.app.reset();
    EXPECT_TRUE(bench.files(bench.dir / "videos").empty());
}

// Two clicks on the same button take different ways: the first asks and stores today's date, the
// second finds that date and renders without asking.
TEST(VideoJob, WithoutFfmpegTheOfferComesOnceADayThenTheGifFallback) {
    Bench bench;
    ASSERT_TRUE(bench.load(POLL));
    // The empty result hides any ffmpeg the machine does have.
    bench.video().set_ffmpeg_finder([] { return std::optional<fs::path>(); });
    int installs = 0;
    // Counts the call and reports success without installing anything.
    bench.video().set_installer([&] {
        ++installs;
        return true;
    });
    // First time today: asked; "yes" starts the installation and no video.
    bench.answer = true;
    QTest::mouseClick(bench.button("Video Histogramm"), Qt::LeftButton);
    ASSERT_EQ(bench.questions.size(), 1u);
    EXPECT_EQ(installs, 1);
    EXPECT_FALSE(bench.video().running());
    ASSERT_FALSE(bench.boxes.empty());
    EXPECT_EQ(bench.boxes.back(),
              QStringLiteral("FFmpeg-Installation wurde gestartet. Bitte danach die Videoerzeugung erneut starten."));
    // The first 10 characters of the ISO text are the date: "2026-12-05T06:03:00" gives
    // "2026-12-05".
    const std::string today = runtime::iso_date_time(runtime::local_now()).substr(0, 10);
    EXPECT_EQ(core::read_settings_file(bench.dir / "settings.json").document["ffmpeg_prompt_date"], today);

    // Later the same day: no question, the GIF fallback at once.
    ASSERT_TRUE(bench.render("Video Histogramm"));
    // Still the one question from the first click. answer is still true, so a second question
    // would have started another installation instead of a video.
    EXPECT_EQ(bench.questions.size(), 1u);
    const auto gif = bench.video().last_video(video::ChartKind::hist);
    ASSERT_TRUE(gif.has_value());
    EXPECT_EQ(gif->extension(), ".gif");
    EXPECT_TRUE(fs::is_regular_file(*gif));
}

TEST(VideoJob, BenchmarkIsWrittenWithoutTheChangesTheSettingsWindowHoldsBack) {
    if (!has_ffmpeg()) GTEST_SKIP() << "ffmpeg missing";
    Bench bench;
    ASSERT_TRUE(bench.load(POLL));
    // Comes before the window opens and before top_count changes, so the value "4" cannot be part
    // of what is remembered here.
    bench.app->settings().remember_settings_now();
    bench.app->settings_window().open_settings_window();
    ASSERT_TRUE(bench.app->settings().window_session().is_open());
    // Changed while the window session is open, so this is the value that must stay out of the
    // file until the session decides about it.
    bench.model().set(keys::top_count, std::string("4"));
    ASSERT_TRUE(bench.render("Video Histogramm"));
    const core::Json saved = core::read_settings_file(bench.dir / "settings.json").document;
    // Proves that the render did write to the file; without this the check of top_count could pass
    // on a file nobody had touched.
    EXPECT_TRUE(saved.contains("video_benchmarks"));
    ASSERT_TRUE(saved.contains("ui"));
    // A missing top_count reads as null, which differs from "4" as well, so the check holds
    // whether the key is absent or has its earlier value.
    EXPECT_NE(saved["ui"].value("top_count", core::Json()), core::Json("4")) << saved["ui"].dump();
}

TEST(VideoJob, WithoutAPreviewTheVideoButtonsWaitAndSayWhy) {
    Bench bench;
    for (const char* text : {"Video Torte", "Video Histogramm"}) {
        QPushButton* button = bench.button(text);
        EXPECT_FALSE(button->isEnabled()) << text;
        // The hover hint of the disabled button says what is missing.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        // sendEvent delivers the event before it returns, so the hint can be read on the next line
        // without turning the event loop.
        QApplication::sendEvent(button, &enter);
        EXPECT_TRUE(bench.app->status().status_var.get().startsWith(QStringLiteral("Noch keine Vorschau")))
            << bench.app->status().status_var.get().toStdString();
    }
    // A click on the disabled button has no effect at all: no box and no job.
    QTest::mouseClick(bench.button("Video Torte"), Qt::LeftButton);
    EXPECT_TRUE(bench.boxes.empty());
    EXPECT_FALSE(bench.video().running());

    ASSERT_TRUE(bench.load(POLL));
    EXPECT_TRUE(bench.button("Video Torte")->isEnabled());
    EXPECT_TRUE(bench.button("Video Histogramm")->isEnabled());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(bench.button("Video Torte"), &enter);
    EXPECT_TRUE(bench.app->status().status_var.get().startsWith(
        QStringLiteral("Video aus der berechneten Tortendiagramm-Zeitreihe erzeugen.")));
}

TEST(VideoJob, TheCancelButtonStaysPutAndAnotherSourceForgetsTheVideos) {
    if (!has_ffmpeg()) GTEST_SKIP() << "ffmpeg missing";
    Bench bench;
    ASSERT_TRUE(bench.load(POLL));
    QPushButton* cancel = bench.button("Video abbrechen");
    // The position is taken relative to the window, so a shift of any container in between shows
    // up too, not just a move within the direct parent.
    const QPoint before = cancel->mapTo(bench.window, QPoint(0, 0));
    QTest::mouseClick(bench.button("Video Histogramm"), Qt::LeftButton);
    ASSERT_TRUE(bench.video().running());
    // The status lines of the running render are there: nothing above the button grew.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return bench.app->status().video_status_var.get().contains(QStringLiteral("Frame")); }, 20000));
    // Lets pending layout changes take effect first; otherwise a button about to move would still
    // be seen at its old place.
    QApplication::processEvents();
    EXPECT_EQ(cancel->mapTo(bench.window, QPoint(0, 0)), before);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bench.video().running(); }, 60000));
    // Checked again after the job, when the final status text has replaced the progress text.
    EXPECT_EQ(cancel->mapTo(bench.window, QPoint(0, 0)), before);
    EXPECT_TRUE(bench.app->status().video_status_var.get().startsWith(QStringLiteral("Video erzeugt: ")));
    // Found by object name, because the text on the view buttons does not tell histogram and pie
    // apart.
    EXPECT_TRUE(bench.window->findChild<QPushButton*>(QStringLiteral("hist_view_button"))->isEnabled());

    // Another file: its charts have no video yet.
    ASSERT_TRUE(bench.load(fs::path(BRIVANO_TEST_DATA) / ".." / ".." / "examples" / "windparks.csv"));
    EXPECT_EQ(bench.app->status().video_status_var.get(), QString());
    EXPECT_FALSE(bench.window->findChild<QPushButton*>(QStringLiteral("hist_view_button"))->isEnabled());
    EXPECT_FALSE(bench.window->findChild<QPushButton*>(QStringLiteral("pie_view_button"))->isEnabled());
    // Only the controller's memory of the video is checked here, not whether the rendered file
    // still exists.
    EXPECT_FALSE(bench.video().last_video(video::ChartKind::hist).has_value());
}
