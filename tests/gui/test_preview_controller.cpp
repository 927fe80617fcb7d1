// The live preview on the real workbench: a real file loaded, the pipeline on worker threads,
// both canvases drawn, the slider, the request ids and the animation.
#include "gui/brivano_app.h"
#include "gui/charts/chart_canvas.h"
#include "gui/charts/chart_surface.h"
#include "gui/charts/preview_controller.h"
#include "gui/common/messages.h"
#include "gui/common/progress_status.h"
#include "gui/settings/settings_controller.h"
#include "gui/settings/settings_model.h"
#include "gui/workbench/main_window.h"
#include "gui/workbench/source_controller.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <fstream>

using namespace brivano;
using namespace brivano::gui;
namespace keys = workbench::keys;

namespace {

const std::filesystem::path POLL = std::filesystem::path(BRIVANO_TEST_DATA) / "cli" / "umfrage.csv";

struct Bench {
    test::TempDir dir;
    std::unique_ptr<BrivanoApp> app;
    MainWindow* window = nullptr;

    Bench() {
        app = std::make_unique<BrivanoApp>(dir / "settings.json");
        window = static_cast<MainWindow*>(app->window());
        app->messages().set_presenter([](Messages::Kind, const QString&, const QString& text) {
            ADD_FAILURE() << "unexpected box: " << text.toStdString();
        });
        app->messages().set_asker(
            [](const QString&, const QString&, std::function<void(bool)> answer) { answer(false); });
        window->resize(1080, 640);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        model().set(keys::auto_play, false);
    }
    PreviewController& preview() { return app->preview(); }
    SettingsModel& model() { return app->settings().model(); }
    ChartSurface& charts() { return static_cast<MainWindow*>(app->window())->charts(); }
    QString period_text() { return window->findChild<QLabel*>(QStringLiteral("period_label"))->text(); }
    // Loads and waits for the complete preview.
    bool load(const std::filesystem::path& path) {
        QSignalSpy complete(&preview(), &PreviewController::preview_shown);
        app->sources().load_file(QString::fromStdString(path.string()));
        return QTest::qWaitFor(
            [&] {
                for (const auto& args : complete)
                    if (!args.front().toBool()) return true;
                return false;
            },
            20000);
    }
};

// How many pixels of the canvas have exactly this colour.
int pixels_of(QWidget* canvas, const std::string& colour) {
    const QImage image = canvas->grab().toImage();
    const QColor wanted(QString::fromStdString(colour));
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == wanted.rgb()) ++count;
    return count;
}

}  // namespace

TEST(Preview, OpeningARealFileDrawsTheNewestPeriodOnBothCanvases) {
    Bench bench;
    ASSERT_TRUE(bench.load(POLL));
    PreviewController& preview = bench.preview();
    ASSERT_EQ(preview.preview_periods().size(), 50u);
    EXPECT_EQ(preview.preview_index(), 49);
    auto* slider = bench.window->findChild<QSlider*>(QStringLiteral("period_scale"));
    EXPECT_EQ(slider->maximum(), 49);
    EXPECT_EQ(slider->value(), 49);
    EXPECT_EQ(bench.period_text(), QStringLiteral("Zeitpunkt: 2024-12-11 (50 von 50)"));
    EXPECT_EQ(bench.app->status().status_var.get(), QStringLiteral("Diagramm-Vorschau bereit."));
    EXPECT_EQ(bench.app->status().row_count_var.get(),
              QStringLiteral("300 Zeilen analysiert. Vollständiger Slider bereit."));
    EXPECT_EQ(preview.category_list().rowCount(), 6);

    ChartCanvas* pie = bench.charts().pie_canvas();
    ChartCanvas* hist = bench.charts().hist_canvas();
    ASSERT_NE(pie->drawing(), nullptr);
    ASSERT_NE(hist->drawing(), nullptr);
    ASSERT_NE(bench.charts().tick_canvas()->drawing(), nullptr);
    EXPECT_EQ(bench.charts().tick_canvas()->height(), TickCanvas::HEIGHT);
    // Every party's colour is on both canvases (a slice, a bar), the same on both.
    for (const auto& [label, colour] : preview.preview_color_map()) {
        EXPECT_GT(pixels_of(pie, colour), 50) << label;
        EXPECT_GT(pixels_of(hist, colour), 50) << label;
    }

    // The slider moves through the periods.
    slider->setValue(0);
    EXPECT_EQ(preview.preview_index(), 0);
    EXPECT_EQ(bench.period_text(), QStringLiteral("Zeitpunkt: 2024-01-03 (1 von 50)"));
}

TEST(Preview, StaleResultsChangeNothingAndTogglingBackIsACacheHit) {
    Bench bench;
    ASSERT_TRUE(bench.load(POLL));
    PreviewController& preview = bench.preview();
    const QString period = bench.period_text();
    const QString timing = bench.app->status().phase_timing_var.get();

    workbench::PreviewResult stale;
    stale.request_id = preview.preview_request_id() - 1;
    stale.timing_text = "veraltet";
    preview.show_preview(stale);
    EXPECT_EQ(bench.period_text(), period);
    EXPECT_EQ(bench.app->status().phase_timing_var.get(), timing);

    QSignalSpy shown(&preview, &PreviewController::preview_shown);
    bench.model().set(keys::interpolate_missing_values, false);
    preview.refresh_charts();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 20000));
    bench.model().set(keys::interpolate_missing_values, true);
    shown.clear();
    preview.refresh_charts();
    ASSERT_EQ(shown.count(), 1);  // answered at once, without a worker
    EXPECT_TRUE(bench.app->status().phase_timing_var.get().contains(QStringLiteral("Cache:")))
        << bench.app->status().phase_timing_var.get().toStdString();
}

TEST(Preview, ClearingDuringABuildKeepsItsResultAway) {
    Bench bench;
    ASSERT_TRUE(bench.load(POLL));
    PreviewController& preview = bench.preview();
    QSignalSpy shown(&preview, &PreviewController::preview_shown);
    bench.model().set(keys::accumulate, true);  // not cached yet: built on a worker
    preview.refresh_charts();
    preview.clear_charts(QStringLiteral("Datenquelle wird geladen."));
    QTest::qWait(500);
    EXPECT_EQ(shown.count(), 0);
    EXPECT_TRUE(preview.preview_periods().empty());
    EXPECT_EQ(bench.charts().pie_canvas()->message(), QStringLiteral("Datenquelle wird geladen."));
}

TEST(Preview, RefusalsNameWhatIsMissing) {
    Bench bench;
    bench.preview().refresh_charts();
    EXPECT_EQ(bench.charts().pie_canvas()->message(), QStringLiteral("Bitte zuerst eine Datenquelle laden."));
    ASSERT_TRUE(bench.load(POLL));
    bench.model().set(keys::value_field, std::string());
    bench.preview().refresh_charts();
    EXPECT_EQ(bench.charts().pie_canvas()->message(), QStringLiteral("Bitte Zeitfeld, Kategorie und Wert auswählen."));
}

TEST(Animation, PositionsThinLongRunsAndKeepTheLast) {
    struct Case {
        int count, start;
        std::vector<int> first, last;
        size_t size;
    } cases[] = {
        {400, 0, {0, 2, 4}, {396, 398, 399}, 201}, {1, 0, {0}, {0}, 1}, {50, 49, {49}, {49}, 1},
        {180, 170, {170, 171}, {178, 179}, 10},    {0, 0, {}, {}, 0},
    };
    for (const auto& c : cases) {
        std::vector<int> positions = animation_positions(c.count, c.start);
        ASSERT_EQ(positions.size(), c.size) << c.count;
        if (!c.size) continue;
        EXPECT_EQ(std::vector<int>(positions.begin(), positions.begin() + c.first.size()), c.first);
        EXPECT_EQ(std::vector<int>(positions.end() - c.last.size(), positions.end()), c.last);
    }
}

TEST(Animation, PlaysToTheEndAndAUserMoveRestartsIt) {
    Bench bench;
    ASSERT_TRUE(bench.load(POLL));
    PreviewController& preview = bench.preview();
    bench.model().set(keys::animation_speed, 10.0);
    EXPECT_EQ(preview.animation_delay_ms(), 20);
    bench.model().set(keys::animation_speed, 0.25);
    EXPECT_EQ(preview.animation_delay_ms(), 600);
    bench.model().set(keys::animation_speed, 10.0);

    preview.start_animation(0);
    EXPECT_TRUE(preview.animation_running());
    EXPECT_EQ(preview.preview_index(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview.preview_index() > 0; }, 5000));
    // A user's move restarts the run from there.
    auto* slider = bench.window->findChild<QSlider*>(QStringLiteral("period_scale"));
    slider->setValue(45);
    EXPECT_TRUE(preview.animation_running());
    EXPECT_EQ(preview.preview_index(), 45);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preview.animation_running(); }, 5000));
    EXPECT_EQ(preview.preview_index(), 49);
    EXPECT_EQ(slider->value(), 49);
}

TEST(PreviewFrames, DeleteHidesTheShownPeriodAndCtrlZBringsItBack) {
    Bench bench;
    ASSERT_TRUE(bench.load(POLL));
    PreviewController& preview = bench.preview();
    QSignalSpy shown(&preview, &PreviewController::preview_shown);
    emit bench.window->delete_current_preview_frame_requested();
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview.preview_periods().size() == 49; }, 20000));
    EXPECT_EQ(bench.model().get(keys::excluded_periods), std::vector<std::string>{"2024-12-11"});
    emit bench.window->restore_deleted_preview_frame_requested();
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview.preview_periods().size() == 50; }, 20000));
    EXPECT_TRUE(bench.model().get(keys::excluded_periods).empty());
}

// --- the workbench's export against the command line on the same remembered selection ---

#include "core/paths.h"
#include "core/settings_file.h"
#include "gui/workbench/export_action.h"

#include <QProcess>

namespace {
std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

TEST(Export, WorkbenchExportEqualsTheCommandLineFromSettings) {
    // The workbench reads and writes the settings file of the working folder the command line uses.
    const std::filesystem::path home = std::getenv("BRIVANO_HOME");
    const std::filesystem::path settings_file = core::paths().SETTINGS_PATH;
    std::filesystem::remove(settings_file);
    auto app = std::make_unique<BrivanoApp>(settings_file);
    std::vector<QString> boxes;
    app->messages().set_presenter(
        [&boxes](Messages::Kind, const QString&, const QString& text) { boxes.push_back(text); });
    app->messages().set_asker([](const QString&, const QString&, std::function<void(bool)> answer) { answer(false); });
    SettingsModel& model = app->settings().model();
    model.set(keys::auto_play, false);
    QSignalSpy shown(&app->sources(), &SourceController::suggestions_shown);
    app->sources().load_file(QString::fromStdString(POLL.string()));
    ASSERT_TRUE(shown.wait(20000));
    // A selection with a factor, an excluded party and an excluded period.
    model.set(keys::value_factor, std::string("10"));
    model.set(keys::excluded_values, std::vector<std::string>{"FDP"});
    model.set(keys::excluded_periods, std::vector<std::string>{"2024-01-03"});
    model.set(keys::interpolate_missing_values, true);

    QSignalSpy exported(&app->exporter(), &ExportAction::exported);
    app->exporter().export_current();
    ASSERT_TRUE(exported.wait(20000)) << (boxes.empty() ? std::string() : boxes.back().toStdString());
    const std::filesystem::path workbench_csv = exported.front().front().toString().toStdString();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), QStringLiteral("CSV erstellt:\n") + QString::fromStdString(workbench_csv.string()));
    EXPECT_EQ(app->settings().document()["last_export"], workbench_csv.string());
    app.reset();

    test::TempDir out;
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BRIVANO_HOME"), QString::fromStdString(home.string()));
    cli.setProcessEnvironment(env);
    cli.start(QStringLiteral(BRIVANO_EXPORT_EXE),
              {QStringLiteral("csv"), QStringLiteral("--from-settings"), QStringLiteral("--out"),
               QString::fromStdString(out.path().string())});
    ASSERT_TRUE(cli.waitForFinished(60000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    const std::filesystem::path cli_csv = out / workbench_csv.filename().string();
    ASSERT_TRUE(std::filesystem::exists(cli_csv));
    const std::string bytes = file_bytes(workbench_csv);
    EXPECT_EQ(file_bytes(cli_csv), bytes);
    EXPECT_EQ(bytes.find("FDP"), std::string::npos);
    EXPECT_EQ(bytes.find("2024-01-03"), std::string::npos);
}
