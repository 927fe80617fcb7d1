#include "gui/common/progress_status.h"
#include "gui/workbench/layout_rules.h"
#include "support/temp_dir.h"
#include "workbench/progress_texts.h"

#include <gtest/gtest.h>

using namespace brivano::gui;
using namespace brivano::workbench;

TEST(ProgressTexts, RemainingTime) {
    struct Case {
        int64_t current, total;
        double elapsed;
        const char* text;
    } cases[] = {
        {0, 100, 5, "Restzeit: ..."},   {5, 0, 5, "Restzeit: ..."},
        {50, 100, 30, "Restzeit: 30s"}, {10, 100, 20, "Restzeit: 3.0 min"},
        {1, 2, 59.9, "Restzeit: 59s"},  {100, 100, 20, "Restzeit: 0s"},
        {150, 100, 20, "Restzeit: 0s"}, {1, 1000000, 0, "Restzeit: 16.7 min"},
    };
    for (const auto& c : cases) EXPECT_EQ(estimate_remaining_text(c.current, c.total, c.elapsed), c.text);
    EXPECT_EQ(running_since_text(7.9), "läuft 7s");
}

TEST(ProgressTexts, LoadAndInspectEstimates) {
    brivano::test::TempDir dir;
    brivano::test::write_file(dir / "leer.csv", "");
    brivano::test::write_file(dir / "zwoelf.csv", std::string(12'000'000, 'x'));
    EXPECT_EQ(load_estimate_seconds(dir / "leer.csv"), 4);
    EXPECT_EQ(load_estimate_seconds(dir / "fehlt.csv"), 4);
    EXPECT_EQ(load_estimate_seconds(dir / "zwoelf.csv"), 7);
    for (auto [rows, seconds] :
         std::vector<std::pair<int64_t, int>>{{0, 3}, {60000, 6}, {25000, 4}, {100'000'000, 120}})
        EXPECT_EQ(inspect_estimate_seconds(rows), seconds) << rows;
}

TEST(ProgressTexts, VideoStatusAndSizing) {
    EXPECT_EQ(video_generation_status_text(0, 100, 5, 40), "");
    EXPECT_EQ(video_generation_status_text(60, 720, 5, 40),
              "Video wird erzeugt: Restzeit 55s / Gesamtzeit 1 min 00s (60/720 Frames)");
    // The measured rate, not the estimate, once the first second is over: a generous estimate of
    // 500 s does not hold the total up.
    EXPECT_EQ(video_generation_status_text(100, 1000, 2, 500),
              "Video wird erzeugt: Restzeit 18s / Gesamtzeit 20s (100/1000 Frames)");
    EXPECT_EQ(video_generation_status_text(800, 720, 5, 40),
              "Video wird erzeugt: Restzeit 1s / Gesamtzeit 5s (720/720 Frames)");
    // Measured from the first frame report: the start of the job (1.5 s before frame 10) is not
    // drawing time. 90 frames in 1 s after it, 900 to go: 10 s more.
    EXPECT_EQ(video_generation_status_text(100, 1000, 2.5, 500, VideoRateStart{1.5, 10}),
              "Video wird erzeugt: Restzeit 10s / Gesamtzeit 13s (100/1000 Frames)");
    // A first report that is the current one says nothing yet about the rate: from the start.
    EXPECT_EQ(video_generation_status_text(100, 1000, 2, 500, VideoRateStart{2, 100}),
              "Video wird erzeugt: Restzeit 18s / Gesamtzeit 20s (100/1000 Frames)");
    // Within the first second, enough frames since the first report measure the rate as well.
    EXPECT_EQ(video_generation_status_text(50, 1000, 0.5, 60, VideoRateStart{0.2, 2}),
              "Video wird erzeugt: Restzeit 6s / Gesamtzeit 6s (50/1000 Frames)");
    // Before that, the estimate.
    EXPECT_EQ(video_generation_status_text(3, 1000, 0.5, 60),
              "Video wird erzeugt: Restzeit 1 min 00s / Gesamtzeit 1 min 00s (3/1000 Frames)");
    for (auto [delta, units] : std::vector<std::pair<int, int>>{{120, -1}, {-240, 2}, {60, 0}, {-60, 0}, {360, -3}})
        EXPECT_EQ(wheel_units(delta), units) << delta;
    for (auto [h, canvas] : std::vector<std::pair<int, int>>{{500, 240}, {800, 288}, {1200, 360}, {0, 240}})
        EXPECT_EQ(chart_canvas_height(h), canvas) << h;
}

TEST(ProgressStatus, RunsNoticesAndVideoStatus) {
    ProgressStatus status;
    double now = 1000.0;
    status.clock = [&] { return now; };
    status.start_progress(QStringLiteral("Datei laden"));
    EXPECT_EQ(status.status_var.get(), QStringLiteral("Datei laden"));
    EXPECT_EQ(status.progress_eta_var.get(), QStringLiteral("Restzeit: ..."));
    now += 7.5;
    status.update_progress(QStringLiteral("SQLite-Tabellen lesen"), 0, std::nullopt);
    EXPECT_EQ(status.progress_eta_var.get(), QStringLiteral("läuft 7s"));
    EXPECT_EQ(status.status_var.get(), QStringLiteral("SQLite-Tabellen lesen"));

    status.start_analysis_notice(QStringLiteral("Kombinationen bewerten"), 0);
    EXPECT_EQ(status.row_count_var.get(), QStringLiteral("Kombinationen bewerten. Es dauert noch etwa 1 Sekunden."));
    EXPECT_TRUE(status.analysis_blink_on());
    status.start_progress(QStringLiteral("Kombinationen bewerten"));
    now += 12;
    status.update_progress(QStringLiteral("Kombinationen bewerten"), 50, 100);
    EXPECT_EQ(status.row_count_var.get(), QStringLiteral("Kombinationen bewerten. Es dauert noch etwa 12s."));
    status.update_progress(QStringLiteral("Kombinationen bewerten"), 0, std::nullopt);
    EXPECT_EQ(status.row_count_var.get(), QStringLiteral("Kombinationen bewerten. Analyse läuft seit 12 Sekunden."));
    status.blink_analysis_notice();
    EXPECT_FALSE(status.analysis_blink_on());
    status.stop_analysis_blink(false);
    EXPECT_TRUE(status.analysis_notice_active());
    EXPECT_FALSE(status.blink_pending());
    status.stop_analysis_blink();
    EXPECT_FALSE(status.analysis_notice_active());
    status.update_progress(QStringLiteral("Weiter"), 1, 2);
    EXPECT_EQ(status.row_count_var.get(), QStringLiteral("Kombinationen bewerten. Analyse läuft seit 12 Sekunden."));

    // A render's frame reports rewrite the video status only while a render runs; what the action
    // text says does not matter, only whose progress it is.
    using Kind = ProgressStatus::ProgressKind;
    status.update_progress(QStringLiteral("Video-Frames zeichnen"), 60, 720, Kind::video_frames);
    EXPECT_EQ(status.video_status_var.get(), QString());
    status.video_running = true;
    status.video_started_at = now - 5;
    status.video_estimate_seconds = 40;
    status.update_progress(QStringLiteral("Frames einer Vorschau"), 60, 720, Kind::other);
    EXPECT_EQ(status.video_status_var.get(), QString());
    status.update_progress(QStringLiteral("Bilder zeichnen"), 60, 720, Kind::video_frames);
    EXPECT_EQ(status.video_status_var.get(),
              QStringLiteral("Video wird erzeugt: Restzeit 55s / Gesamtzeit 1 min 00s (60/720 Frames)"));
}

TEST(ProgressStatus, TheVideoRateLeavesTheEncodersStartOut) {
    // The first frames fill the pipe and then wait for the encoder to start; the total follows the
    // rate measured after them: 60 frames in 0.75 s, 900 to go (from the first report it would say
    // 18 s to go).
    ProgressStatus status;
    double now = 0;
    status.clock = [&] { return now; };
    status.video_running = true;
    status.video_started_at = 0;
    status.video_estimate_seconds = 40;
    for (auto [frame, at] : std::vector<std::pair<int, double>>{{1, 0.1}, {20, 1.0}, {40, 1.25}, {100, 2.0}}) {
        now = at;
        status.update_video_generation_status(frame, 1000);
    }
    EXPECT_EQ(status.video_status_var.get(),
              QStringLiteral("Video wird erzeugt: Restzeit 12s / Gesamtzeit 13s (100/1000 Frames)"));
}
