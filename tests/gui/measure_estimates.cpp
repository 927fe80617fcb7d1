// How well the workbench's video time estimates fit on this machine, measured by hand (not a test):
//   measure_estimates DATA_FILE [DURATION_SECONDS]
// Renders one video of a setup, then the first video of each other setup, and prints for each the
// estimate made before the start, the total the status line shows once a tenth of the frames is
// drawn, and the time the render took. Run it with QT_QPA_PLATFORM=offscreen on an idle machine;
// the working folder is a fresh temporary one.
#include "gui/brivano_app.h"
#include "gui/charts/preview_controller.h"
#include "gui/common/messages.h"
#include "gui/common/progress_status.h"
#include "gui/settings/settings_controller.h"
#include "gui/settings/settings_model.h"
#include "gui/video/video_controller.h"
#include "gui/workbench/source_controller.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>
#include <string>

namespace {

using namespace brivano;

// "1 min 05s", "45s" or "1 h 02 min" as seconds; -1 when the text holds none.
double seconds_of(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("(?:(\\d+) h )?(?:(\\d+) min ?)?(?:(\\d+)s)?"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch() || match.capturedLength(0) == 0) return -1;
    return match.captured(1).toDouble() * 3600 + match.captured(2).toDouble() * 60 + match.captured(3).toDouble();
}

struct Measured {
    double estimate = 0;
    double total_at_tenth = -1;
    double seconds = 0;
};

Measured render(gui::BrivanoApp& app, video::ChartKind kind) {
    Measured measured;
    gui::ProgressStatus& status = app.status();
    QElapsedTimer clock;
    clock.start();
    app.video().generate_video(kind);
    measured.estimate = app.video().estimate_seconds();
    static const QRegularExpression progress(QStringLiteral("Gesamtzeit (.*) \\((\\d+)/(\\d+) Frames\\)"));
    while (app.video().running()) {
        QTest::qWait(20);
        const QRegularExpressionMatch match = progress.match(status.video_status_var.get());
        if (measured.total_at_tenth < 0 && match.hasMatch() &&
            match.captured(2).toLongLong() * 10 >= match.captured(3).toLongLong())
            measured.total_at_tenth = seconds_of(match.captured(1));
    }
    measured.seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    return measured;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "Aufruf: measure_estimates DATENDATEI [DAUER_SEKUNDEN]\n");
        return 2;
    }
    test::TempDir home;
    ::setenv("BRIVANO_HOME", home.path().c_str(), 1);
    QApplication application(argc, argv);
    gui::BrivanoApp app(home / "settings.json");
    app.messages().set_presenter([](gui::Messages::Kind, const QString&, const QString&) {});
    app.messages().set_asker([](const QString&, const QString&, std::function<void(bool)> reply) { reply(false); });
    app.video().set_video_folder(home / "videos");
    gui::SettingsModel& model = app.settings().model();
    model.set(workbench::keys::auto_play, false);
    if (argc == 3) model.set(workbench::keys::video_duration_seconds, std::string(argv[2]));
    app.window()->show();
    QSignalSpy shown(&app.preview(), &gui::PreviewController::preview_shown);
    app.sources().load_file(QString::fromLocal8Bit(argv[1]));
    if (!QTest::qWaitFor([&] { return !shown.isEmpty() && !shown.last().front().toBool(); }, 60000)) {
        std::fprintf(stderr, "Keine Vorschau.\n");
        return 1;
    }

    struct Setup {
        const char* what;
        const char* mode;
        const char* preset;
        const char* width;
        const char* height;
        video::ChartKind kind;
    };
    const Setup setups[] = {
        {"720p 2D Histogramm (erstes Video überhaupt)", "2D", "HD (1280x720)", "1280", "720", video::ChartKind::hist},
        {"720p 3D Histogramm (erstes dieses Aufbaus)", "3D", "HD (1280x720)", "1280", "720", video::ChartKind::hist},
        {"1080p 2D Torte (erstes dieses Aufbaus)", "2D", "Full HD (1920x1080)", "1920", "1080", video::ChartKind::pie},
        {"1080p 3D Histogramm (erstes dieses Aufbaus)", "3D", "Full HD (1920x1080)", "1920", "1080",
         video::ChartKind::hist},
    };
    std::printf("%-46s %10s %14s %10s %9s %9s\n", "Video", "Schätzung", "Gesamt@10%", "gemessen", "Schätz.", "@10%");
    for (const Setup& setup : setups) {
        model.set(workbench::keys::render_mode, std::string(setup.mode));
        model.set(workbench::keys::video_size_preset, std::string(setup.preset));
        model.set(workbench::keys::video_width, std::string(setup.width));
        model.set(workbench::keys::video_height, std::string(setup.height));
        const Measured m = render(app, setup.kind);
        std::printf("%-46s %9.0fs %13.0fs %9.1fs %+8.0f%% %+8.0f%%\n", setup.what, m.estimate, m.total_at_tenth,
                    m.seconds, 100.0 * (m.estimate - m.seconds) / m.seconds,
                    100.0 * (m.total_at_tenth - m.seconds) / m.seconds);
    }
    return 0;
}
