// Pictures of every settings section after a real file was opened, and of the main window while a
// video renders, for looking at by hand:
//   shoot_settings OUT_FOLDER DATA_FILE
// Run it on a display (xvfb-run) or with QT_QPA_PLATFORM=offscreen; the working folder is a fresh
// temporary one.
#include "gui/brivano_app.h"
#include "gui/common/messages.h"
#include "gui/settings/window/settings_window.h"
#include "gui/video/video_controller.h"
#include "gui/workbench/order_editor_window.h"
#include "gui/workbench/source_controller.h"
#include "gui/workbench/table_window.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Aufruf: shoot_settings AUSGABEORDNER DATENDATEI\n");
        return 2;
    }
    brivano::test::TempDir home;
    ::setenv("BRIVANO_HOME", home.path().c_str(), 1);
    QApplication application(argc, argv);
    brivano::gui::BrivanoApp app(home / "settings.json");
    app.window()->show();
    QSignalSpy shown(&app.sources(), &brivano::gui::SourceController::suggestions_shown);
    app.sources().load_file(QString::fromLocal8Bit(argv[2]));
    if (!shown.wait(60000)) std::fprintf(stderr, "Die Datei wurde nicht fertig untersucht.\n");
    // Let the save that the load scheduled happen before a window defers it; between sections
    // changes are dropped so that each section opens.
    QTest::qWait(500);
    app.messages().set_three_way_asker([](const QString&, std::function<void(brivano::gui::Messages::Answer)> answer) {
        answer(brivano::gui::Messages::Answer::No);
    });
    QDir out(QString::fromLocal8Bit(argv[1]));
    out.mkpath(QStringLiteral("."));
    int index = 0;
    for (const QString& section : brivano::gui::SettingsWindowController::sections()) {
        app.settings_window().close_settings_window();
        app.settings_window().open_settings_window(section);
        QWidget* window = app.settings_window().window();
        QTest::qWait(300);
        const QString file = out.filePath(QStringLiteral("settings_%1.png").arg(++index));
        if (!window->grab().save(file))
            std::fprintf(stderr, "Nicht gespeichert: %s\n", qPrintable(file));
        else
            std::printf("%s: %s (%dx%d, kleinste %dx%d)\n", qPrintable(section), qPrintable(file), window->width(),
                        window->height(), window->minimumSizeHint().width(), window->minimumSizeHint().height());
    }
    app.settings_window().close_settings_window();
    app.window()->grab().save(out.filePath(QStringLiteral("main.png")));
    // The data table and the order editor on the same file.
    app.tables().open_table_window(false);
    app.order_editor().open_order_editor();
    QTest::qWait(500);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window == app.window()) continue;
        const QString file =
            out.filePath(QStringLiteral("window_%1.png")
                             .arg(window->objectName().isEmpty() ? QString::number(++index) : window->objectName()));
        window->grab().save(file);
        std::printf("%s: %s\n", qPrintable(window->windowTitle()), qPrintable(file));
    }
    // The main window while a bar chart video renders: status line, remaining time, blinking status.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != app.window()) window->close();
    app.messages().set_presenter([](brivano::gui::Messages::Kind, const QString&, const QString&) {});
    app.video().set_video_folder(home / "videos");
    app.video().generate_video(brivano::video::ChartKind::hist);
    QTest::qWait(2500);
    app.window()->grab().save(out.filePath(QStringLiteral("video_running.png")));
    std::printf("Video läuft: %s\n", qPrintable(out.filePath(QStringLiteral("video_running.png"))));
    app.video().cancel_video();
    QTest::qWaitFor([&] { return !app.video().running(); }, 20000);
    return 0;
}
