#include "gui/brivano_app.h"
#include "gui/settings/settings_model.h"
#include "support/temp_dir.h"
#include "gui/charts/chart_canvas.h"
#include "gui/workbench/hover_hint.h"
#include "gui/workbench/main_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEnterEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <thread>

using namespace brivano::gui;

namespace {

struct Shown {
    BrivanoApp::MessageKind kind;
    QString title;
    QString text;
};

// A real main window with the application object, message boxes captured instead of shown.
struct Workbench {
    QMainWindow root;
    BrivanoApp* app;
    std::vector<Shown> messages;
    Workbench() {
        app = new BrivanoApp(&root);
        app->set_message_presenter([this](BrivanoApp::MessageKind kind, const QString& title, const QString& text) {
            messages.push_back({kind, title, text});
        });
        root.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&root));
    }
    QString status() const { return app->status().status_var.get(); }
};

// The entries of a menu as "text" or "-" for separators, with "+"/"·" for enabled/disabled.
QStringList entries(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) out << QStringLiteral("-");
        else out << (a->isEnabled() ? QStringLiteral("+") : QStringLiteral("·")) + a->text() + (a->isCheckable() ? QStringLiteral(" [x]") : QString());
    }
    return out;
}

void send_enter(QWidget* w) {
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(w, &enter);
}

void send_leave(QWidget* w) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w, &leave);
}

}  // namespace

TEST(MainWindow, TitleSizeAndInitialTexts) {
    Workbench wb;
    EXPECT_EQ(wb.root.windowTitle(), QStringLiteral("Brivano Kavunde"));
    EXPECT_EQ(wb.root.minimumSize(), QSize(760, 440));
    EXPECT_EQ(wb.root.size(), QSize(1080, 640));
    EXPECT_FALSE(wb.root.windowIcon().availableSizes().isEmpty());
    MainWindow& ui = wb.app->ui();
    EXPECT_EQ(wb.status(), QStringLiteral("Bereit."));
    EXPECT_EQ(ui.status_label->text(), QStringLiteral("Bereit."));
    EXPECT_EQ(ui.period_label->text(), QStringLiteral("Keine Vorschau"));
    const QString initial = QString::fromUtf8(BrivanoApp::INITIAL_CHART_MESSAGE);
    EXPECT_EQ(ui.pie_canvas->message(), initial);
    EXPECT_EQ(ui.hist_canvas->message(), initial);
    EXPECT_EQ(ui.preview_summary_label->text(), initial);
    EXPECT_EQ(ui.period_scale->minimum(), 0);
    EXPECT_EQ(ui.period_scale->maximum(), 0);
    EXPECT_EQ(ui.speed_label->text(), QStringLiteral("1.0x"));
    EXPECT_FALSE(ui.pie_view_button->isEnabled());
    EXPECT_FALSE(ui.hist_view_button->isEnabled());
    EXPECT_FALSE(ui.video_cancel_button->isEnabled());
    EXPECT_FALSE(ui.control_panel->isVisible());
    EXPECT_EQ(wb.app->status().summary_var.get(), QStringLiteral("Bitte zuerst eine Datenbank-, CSV- oder Excel-Datei laden."));
    EXPECT_EQ(wb.app->status().progress_action_var.get(), QStringLiteral("Bereit."));

    // The buttons sit on the canvases' bottom corners, 8 px in.
    EXPECT_EQ(ui.pie_video_button->parentWidget(), ui.pie_canvas);
    EXPECT_EQ(ui.pie_video_button->geometry().right(), ui.pie_canvas->width() - 9);
    EXPECT_EQ(ui.pie_video_button->geometry().bottom(), ui.pie_canvas->height() - 9);
    EXPECT_EQ(ui.hist_view_button->geometry().left(), 8);

    // The initial message is painted in grey on white.
    QImage image = ui.pie_canvas->grab().toImage();
    EXPECT_EQ(image.pixelColor(3, 3), QColor(Qt::white));
    bool grey_text = false;
    for (int y = 0; y < image.height() && !grey_text; ++y)
        for (int x = 0; x < image.width() && !grey_text; ++x) {
            QColor c = image.pixelColor(x, y);
            grey_text = c != QColor(Qt::white) && c.red() < 200 && c.blue() > c.red();
        }
    EXPECT_TRUE(grey_text);
}

TEST(MainWindow, MenusWithEntriesAndEnabledStates) {
    Workbench wb;
    QStringList titles;
    for (QAction* a : wb.root.menuBar()->actions()) titles << a->text();
    EXPECT_EQ(titles, (QStringList{"Datei", "Aktion", "Einstellungen", "Filter", "Hilfe"}));
    MainWindow& ui = wb.app->ui();
    EXPECT_EQ(entries(ui.file_menu), (QStringList{"·Datei laden...", "·Letzte Datei laden", "-", "+Beenden"}));
    EXPECT_EQ(entries(ui.action_menu),
              (QStringList{"·Datei untersuchen", "·Brivano-CSV exportieren", "-", "·Ganze Tabelle ansehen",
                           "·Ausgewählte Tabelle ansehen", "·Ganze Tabelle extern öffnen",
                           "·Ausgewählte Tabelle extern öffnen", "-", "·Wertreihenfolge bearbeiten..."}));
    EXPECT_EQ(entries(ui.settings_menu),
              (QStringList{"·Daten...", "·Felder und Filter...", "·Zahlen...", "·Video...", "·Schrift...", "-",
                           "·Hintergrundbild wählen...", "·Hintergrundbild entfernen", "-",
                           "+Einstellungen sofort speichern"}));
    EXPECT_EQ(entries(ui.filter_menu),
              (QStringList{"·Einzelwerte ausschließen...", "·Zeitpunkte ausschließen...",
                           "·Erkannte Summen/Aggregate ausschließen [x]", "·Summen/Aggregate automatisch ausblenden [x]",
                           "-", "·Filter und Ausschlüsse zurücksetzen"}));
    EXPECT_EQ(entries(ui.help_menu), (QStringList{"+Hilfe als PDF öffnen", "+Info"}));
    for (QMenu* m : {ui.file_menu, ui.action_menu, ui.settings_menu, ui.filter_menu, ui.help_menu})
        EXPECT_FALSE(m->isTearOffEnabled());
}

TEST(MainWindow, QuitClosesTheWindowAndHelpWithoutPdfInforms) {
    Workbench wb;
    wb.app->ui().help_pdf_action->trigger();
    ASSERT_EQ(wb.messages.size(), 1u);
    EXPECT_EQ(wb.messages[0].kind, BrivanoApp::MessageKind::Information);
    EXPECT_EQ(wb.messages[0].title, QStringLiteral("Brivano Kavunde"));
    EXPECT_TRUE(wb.messages[0].text.startsWith(QStringLiteral("Die Hilfe-PDF wurde noch nicht erzeugt:\n")));
    EXPECT_TRUE(wb.messages[0].text.endsWith(QStringLiteral("docs/BrivanoKavunde_Hilfe.pdf")));
    wb.app->ui().quit_action->trigger();
    EXPECT_FALSE(wb.root.isVisible());
}

TEST(MainWindow, AboutWindowTexts) {
    Workbench wb;
    wb.app->ui().about_action->trigger();
    QDialog* about = wb.root.findChild<QDialog*>();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), QStringLiteral("Info - Brivano Kavunde"));
    EXPECT_FALSE(about->isModal());
    QStringList texts;
    for (QLabel* l : about->findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Brivano Kavunde")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Erstellt Brivano-/Bar-Chart-Race-CSV-Dateien aus lokalen Datenquellen.")));
    EXPECT_EQ(texts.filter(QStringLiteral("Kontakt: ")).size(), 1);
    EXPECT_TRUE(std::none_of(texts.begin(), texts.end(), [](const QString& t) { return t.contains(QStringLiteral("0.9.7")); }));
    QPushButton* close = about->findChild<QPushButton*>();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("Schließen"));
}

TEST(HoverHint, StatusAtOncePopupLaterLeaveAndPress) {
    Workbench wb;
    MainWindow& ui = wb.app->ui();
    const QString hint = QStringLiteral("Markierungen der echten Zeitpunkte aus der Datenquelle.");
    ToolTip* tip = ui.tick_canvas->findChild<ToolTip*>();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->text(), hint);

    send_enter(ui.tick_canvas);
    EXPECT_EQ(wb.status(), hint);
    EXPECT_TRUE(tip->pending());
    QTest::qWait(100);
    send_leave(ui.tick_canvas);  // left within 450 ms: no pop-up
    EXPECT_EQ(wb.status(), QStringLiteral("Bereit."));
    QTest::qWait(500);
    EXPECT_EQ(tip->popup(), nullptr);

    send_enter(ui.tick_canvas);
    QTest::qWait(600);
    ASSERT_NE(tip->popup(), nullptr);
    EXPECT_EQ(tip->popup()->text(), hint);
    EXPECT_TRUE(tip->popup()->isVisible());
    EXPECT_LE(tip->popup()->width(), ToolTip::WRAP_PX + 14);
    // A text longer than 360 px fills the width before it wraps.
    EXPECT_GE(tip->popup()->width(), ToolTip::WRAP_PX);
    QTest::mousePress(ui.tick_canvas, Qt::LeftButton);
    EXPECT_EQ(tip->popup(), nullptr);
    EXPECT_EQ(wb.status(), QStringLiteral("Bereit."));
}

TEST(HoverHint, PressHidesBeforeTheButtonsOwnActionWritesStatus) {
    Workbench wb;
    QPushButton* button = wb.app->ui().animate_button;
    button->setEnabled(true);
    QObject::connect(button, &QPushButton::pressed, [&] { wb.app->status().status_var.set(QStringLiteral("Animation läuft.")); });
    send_enter(button);
    EXPECT_NE(wb.status(), QStringLiteral("Bereit."));
    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_EQ(wb.status(), QStringLiteral("Animation läuft."));
}

TEST(InputStates, DisableTwiceThenEnableRestoresEachState) {
    Workbench wb;
    MainWindow& ui = wb.app->ui();
    QDialog settings(&wb.root);
    auto* layout = new QVBoxLayout(&settings);
    auto* readonly_combo = new QComboBox(&settings);
    readonly_combo->addItems({"a", "b"});
    auto* editable_combo = new QComboBox(&settings);
    editable_combo->setEditable(true);
    auto* off_button = new QPushButton(QStringLiteral("aus"), &settings);
    off_button->setEnabled(false);
    layout->addWidget(readonly_combo);
    layout->addWidget(editable_combo);
    layout->addWidget(off_button);
    wb.app->secondary_windows.append(&settings);

    ASSERT_TRUE(ui.duration_entry->isEnabled());
    wb.app->set_inputs_enabled(false);
    EXPECT_FALSE(ui.duration_entry->isEnabled());
    EXPECT_FALSE(ui.pie_canvas->isEnabled());
    EXPECT_FALSE(ui.period_scale->isEnabled());
    EXPECT_FALSE(readonly_combo->isEnabled());
    EXPECT_TRUE(wb.root.menuBar()->isEnabled());
    EXPECT_TRUE(ui.quit_action->isEnabled());
    // The render re-enables its cancel button; a second disabling keeps the first memory.
    ui.video_cancel_button->setEnabled(true);
    wb.app->set_inputs_enabled(false);
    EXPECT_FALSE(ui.video_cancel_button->isEnabled());

    wb.app->set_inputs_enabled(true);
    EXPECT_TRUE(ui.duration_entry->isEnabled());
    EXPECT_TRUE(readonly_combo->isEnabled());
    EXPECT_FALSE(readonly_combo->isEditable());
    EXPECT_TRUE(editable_combo->isEditable());
    EXPECT_FALSE(off_button->isEnabled());
    EXPECT_FALSE(ui.video_cancel_button->isEnabled());
    EXPECT_FALSE(ui.pie_view_button->isEnabled());
    EXPECT_TRUE(ui.pie_canvas->isEnabled());

    // Enabling without an earlier disabling changes nothing.
    ui.duration_entry->setEnabled(false);
    wb.app->set_inputs_enabled(true);
    EXPECT_FALSE(ui.duration_entry->isEnabled());
}

TEST(BackgroundTasks, WorkerFailureReachesTheErrorHandler) {
    Workbench wb;
    wb.app->status().start_analysis_notice(QStringLiteral("Datei wird geladen"), 7);
    EXPECT_TRUE(wb.app->status().blink_pending());
    wb.app->set_inputs_enabled(false);
    Qt::HANDLE worker_thread = nullptr;
    wb.app->_run_async([&] {
        worker_thread = QThread::currentThreadId();
        wb.app->progress_callback("CSV/Text-Zeilen laden", 5000, 10000);
        throw std::runtime_error("Die SQLite-Datei enthält keine Tabellen oder Views.");
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !wb.messages.empty(); }, 5000));
    EXPECT_NE(worker_thread, QThread::currentThreadId());
    EXPECT_EQ(wb.status(), QStringLiteral("Fehler."));
    EXPECT_EQ(wb.app->status().progress_action_var.get(), QStringLiteral("Fehler."));
    EXPECT_EQ(wb.messages[0].kind, BrivanoApp::MessageKind::Error);
    EXPECT_EQ(wb.messages[0].title, QStringLiteral("Brivano Kavunde"));
    EXPECT_EQ(wb.messages[0].text, QStringLiteral("Die SQLite-Datei enthält keine Tabellen oder Views."));
    EXPECT_FALSE(wb.app->status().blink_pending());
    EXPECT_FALSE(wb.app->status().analysis_notice_active());
    EXPECT_TRUE(wb.app->ui().duration_entry->isEnabled());
    EXPECT_EQ(wb.app->ui().row_count_label->styleSheet(), QStringLiteral("color: #b91c1c;"));
}

TEST(BackgroundTasks, ProgressFromAWorkerArrivesInOrder) {
    Workbench wb;
    wb.app->status().start_progress(QStringLiteral("Datei laden"));
    QStringList seen;
    QObject::connect(&wb.app->status().progress_eta_var, &TextVar::changed, [&](const QString& t) { seen << t; });
    std::vector<int> values;
    QObject::connect(&wb.app->status().progress_action_var, &TextVar::changed,
                     [&](const QString&) { values.push_back(wb.app->ui().progress_bar->value()); });
    std::atomic<bool> done{false};
    wb.app->_run_async([&] {
        wb.app->progress_callback("SQLite-Tabellen lesen", 0, std::nullopt);
        for (int i = 1; i <= 3; ++i) wb.app->progress_callback("Lade Zeilen aus t" + std::to_string(i), i * 5000, 15000);
        wb.app->post([&](BrivanoApp&) { done = true; });
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 5000));
    ASSERT_GE(seen.size(), 2);
    EXPECT_TRUE(seen[0].startsWith(QStringLiteral("läuft "))) << seen[0].toStdString();
    EXPECT_TRUE(seen[1].startsWith(QStringLiteral("Restzeit: "))) << seen[1].toStdString();
    EXPECT_EQ(wb.status(), QStringLiteral("Lade Zeilen aus t3"));
    EXPECT_EQ(wb.app->ui().progress_bar->maximum(), 15000);
    EXPECT_EQ(wb.app->ui().progress_bar->value(), 15000);
    wb.app->status().finish_progress();
    EXPECT_EQ(wb.status(), QStringLiteral("Bereit."));
    EXPECT_EQ(wb.app->ui().progress_bar->maximum(), 100);
    EXPECT_EQ(wb.app->ui().progress_bar->value(), 0);
    EXPECT_EQ(wb.app->status().progress_eta_var.get(), QString());
}

TEST(KeyboardShortcuts, ActInsideTheMainWindowOnly) {
    Workbench wb;
    QSignalSpy step(wb.app, &BrivanoApp::step_preview_frame_requested);
    QSignalSpy del(wb.app, &BrivanoApp::delete_current_preview_frame_requested);
    QSignalSpy undo(wb.app, &BrivanoApp::restore_deleted_preview_frame_requested);
    QLineEdit* entry = wb.app->ui().duration_entry;
    wb.root.activateWindow();
    entry->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == entry; }, 2000));
    QTest::keyClick(entry, Qt::Key_Left);
    QTest::keyClick(entry, Qt::Key_Right);
    QTest::keyClick(entry, Qt::Key_Delete);
    QTest::keyClick(entry, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(entry, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(step.size(), 2);
    EXPECT_EQ(step[0][0].toInt(), -1);
    EXPECT_EQ(step[1][0].toInt(), 1);
    EXPECT_EQ(del.size(), 1);
    EXPECT_EQ(undo.size(), 2);
    QTest::keyClick(entry, Qt::Key_Z);  // a plain z is typing
    EXPECT_EQ(undo.size(), 2);

    // Another window with the focus: nothing happens.
    QDialog other;
    auto* other_entry = new QLineEdit(&other);
    other.show();
    other.activateWindow();
    other_entry->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == other_entry; }, 2000));
    QTest::keyClick(other_entry, Qt::Key_Left);
    QTest::keyClick(other_entry, Qt::Key_Delete);
    EXPECT_EQ(step.size(), 2);
    EXPECT_EQ(del.size(), 1);
}

TEST(Scrolling, CanvasHeightFollowsTheViewportAndContentStaysWide) {
    Workbench wb;
    MainWindow& ui = wb.app->ui();
    for (auto [viewport, expected] : std::vector<std::pair<int, int>>{{500, 240}, {800, 288}, {1200, 360}}) {
        ui.resize_chart_canvases(viewport);
        EXPECT_EQ(ui.pie_canvas->minimumHeight(), expected) << viewport;
        EXPECT_EQ(ui.hist_canvas->minimumHeight(), expected) << viewport;
    }
    wb.root.setMinimumSize(0, 0);
    wb.root.resize(300, 500);
    QTest::qWait(50);
    EXPECT_GE(ui.content->width(), 420);
    EXPECT_GT(ui.scroll_area->horizontalScrollBar()->maximum(), 0);
}

TEST(ChartSurface, ControlsWorkOnTheirSettings) {
    brivano::test::TempDir dir;
    const auto file = dir / "cache" / "brivano_settings.json";
    QMainWindow root;
    BrivanoApp app(&root, file);
    MainWindow& ui = app.ui();
    QSignalSpy redraw(&app, &BrivanoApp::redraw_requested);

    // Speed: slider and label follow the setting both ways.
    app.settings().set(brivano::workbench::keys::animation_speed, 2.5);
    EXPECT_EQ(ui.speed_scale->value(), 250);
    EXPECT_EQ(ui.speed_label->text(), QStringLiteral("2.5x"));
    ui.speed_scale->setValue(25);
    EXPECT_DOUBLE_EQ(app.settings().get(brivano::workbench::keys::animation_speed), 0.25);
    EXPECT_EQ(ui.speed_label->text(), QStringLiteral("0.2x"));

    // Duration entry writes its text.
    ui.duration_entry->clear();
    QTest::keyClicks(ui.duration_entry, QStringLiteral("45"));
    EXPECT_EQ(app.settings().get(brivano::workbench::keys::video_duration_seconds), "45");

    // A new bar style is saved at once and redraws the charts.
    EXPECT_FALSE(std::filesystem::exists(file));
    ui.mode_3d_radio->click();
    EXPECT_EQ(app.settings().get(brivano::workbench::keys::render_mode), "3D");
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_NE(brivano::test::read_file(file).find("\"render_mode\": \"3D\""), std::string::npos);
    EXPECT_EQ(redraw.size(), 1);

    // The menu's immediate save writes the current state.
    app.settings().set(brivano::workbench::keys::video_duration_seconds, "12");
    ui.save_settings_action->trigger();
    EXPECT_NE(brivano::test::read_file(file).find("\"video_duration_seconds\": 12"), std::string::npos);
}
