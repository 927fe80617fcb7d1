/*
 * Runs the main window and its helpers as a user would meet them: a test builds the application
 * object, finds widgets by object name, triggers menu commands or sends events, then reads labels,
 * spies and files. A shared fixture puts message boxes into a vector, so an error can be checked
 * without a box waiting for a click. Work on other threads is watched by running the event loop up
 * to a deadline, since results, progress and failures arrive through it. Some tests use the task
 * runner, the wheel accumulator or the startup functions without any window. Expected texts are
 * German literals, so a reworded label has to be changed here too.
 */
#include "core/error.h"
#include "gui/brivano_app.h"
#include "gui/charts/chart_canvas.h"
#include "gui/charts/chart_surface.h"
#include "gui/common/hover_hint.h"
#include "gui/common/input_states.h"
#include "gui/common/messages.h"
#include "gui/task_runner.h"
#include "gui/workbench/main_window.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEnterEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <atomic>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace brivano::gui;
using Command = MainWindow::Command;

namespace {

// One captured message box. Entries are appended as they come, so index 0 is the first message
// after the presenter was set.
struct Shown {
    Messages::Kind kind;
    QString title;
    QString text;
};

// A real main window with the application object, message boxes captured instead of shown.
struct Workbench {
    std::unique_ptr<BrivanoApp> app;
    // Borrowed from `app` and valid as long as it lives. The cast is unchecked and relies on the
    // app's window being a MainWindow.
    MainWindow* window;
    std::vector<Shown> messages;
    // Without a path the app's default constructor decides on the settings; tests that look at the
    // saved file pass one inside their own temporary folder.
    explicit Workbench(std::optional<std::filesystem::path> settings = std::nullopt) {
        app = settings ? std::make_unique<BrivanoApp>(*settings) : std::make_unique<BrivanoApp>();
        window = static_cast<MainWindow*>(app->window());
        // The presenter keeps `this`, so a Workbench has to stay where it was built. It is set
        // after the app's constructor has run, so anything reported during construction is not in
        // `messages`.
        app->messages().set_presenter([this](Messages::Kind kind, const QString& title, const QString& text) {
            messages.push_back({kind, title, text});
        });
        // Geometry, focus and hover need a window that is really on the screen. EXPECT is used
        // because GoogleTest's ASSERT macros return from the function, which a constructor does
        // not allow.
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    // Looks a child up by object name and type. A miss is recorded with the name, but null is
    // still returned, as a function with a return value cannot use ASSERT; a caller that chains a
    // call on the result depends on the name being right.
    template <class T>
    T* find(const char* name) const {
        T* widget = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QString status() const { return find<QLabel>("status_line")->text(); }
    QAction* command(Command which) const { return window->command(which); }
};

// The entries of the menu that holds `first`, as "text" or "-" for separators, with "+"/"·" for
// enabled/disabled and " [x]"/" [ ]" for checked/unchecked check items.
QStringList entries(QMenuBar* bar, const QString& title) {
    QStringList out;
    for (QAction* top : bar->actions()) {
        // The menu is picked by its visible title. An unknown title leaves the list empty, which
        // then fails the caller's comparison.
        if (top->text() != title) continue;
        for (QAction* a : top->menu()->actions()) {
            if (a->isSeparator())
                out << QStringLiteral("-");
            else
                out << (a->isEnabled() ? QStringLiteral("+") : QStringLiteral("·")) + a->text() +
                           (a->isCheckable() ? (a->isChecked() ? QStringLiteral(" [x]") : QStringLiteral(" [ ]"))
                                             : QString());
        }
        // A tear-off menu would carry an extra dashed line at its top that is no action and so
        // would not show up in the list.
        EXPECT_FALSE(top->menu()->isTearOffEnabled()) << title.toStdString();
    }
    return out;
}

// Hover without moving the real pointer. sendEvent() delivers before it returns, so the caller can
// check the effect on the next line. The position inside the widget also serves as the scene
// position; only the global one is mapped.
void send_enter(QWidget* w) {
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(w, &enter);
}

// Counterpart to send_enter(), equally synchronous: what the hint does on leaving has happened
// when this returns.
void send_leave(QWidget* w) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w, &leave);
}

}  // namespace

TEST(MainWindow, TitleSizeAndInitialTexts) {
    Workbench wb;
    EXPECT_EQ(wb.window->windowTitle(), QStringLiteral("Brivano Kavunde"));
    EXPECT_EQ(wb.window->minimumSize(), QSize(760, 440));
    EXPECT_EQ(wb.window->size(), QSize(1080, 640));
    EXPECT_FALSE(wb.window->windowIcon().availableSizes().isEmpty());
    EXPECT_EQ(wb.status(), QStringLiteral("Bereit."));
    EXPECT_EQ(wb.find<QLabel>("period_label")->text(), QStringLiteral("Keine Vorschau"));
    const QString initial = QStringLiteral(
        "Noch keine Feldkombination ausgewählt. Menü 'Einstellungen' öffnet Datenquelle, Felder und Filter.");
    auto* pie = wb.find<ChartCanvas>("pie_canvas");
    auto* hist = wb.find<ChartCanvas>("hist_canvas");
    EXPECT_EQ(pie->message(), initial);
    EXPECT_EQ(hist->message(), initial);
    EXPECT_EQ(wb.find<QLabel>("preview_summary_label")->text(), initial);
    // With no preview there are no periods to move through, so the range collapses to 0..0.
    auto* slider = wb.find<QSlider>("period_scale");
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 0);
    EXPECT_EQ(wb.find<QLabel>("speed_label")->text(), QStringLiteral("1.0x"));
    EXPECT_FALSE(wb.find<QPushButton>("pie_view_button")->isEnabled());
    EXPECT_FALSE(wb.find<QPushButton>("hist_view_button")->isEnabled());
    EXPECT_FALSE(wb.find<QPushButton>("video_cancel_button")->isEnabled());
    // Nothing hidden is left in the window: every widget of the content is shown.
    for (QWidget* child : wb.find<QWidget>("content")->findChildren<QWidget*>())
        EXPECT_FALSE(child->isHidden() && !child->isWindow()) << child->metaObject()->className();

    // The buttons sit on the canvases' bottom corners, 8 px in.
    auto* pie_video = wb.find<QPushButton>("pie_video_button");
    EXPECT_EQ(pie_video->parentWidget(), pie);
    EXPECT_EQ(pie_video->text(), QStringLiteral("Video Torte"));
    // QRect::right() is left + width - 1, so a margin of 8 px means width - 9. On a canvas 400 px
    // wide the button's last column is 391, which leaves columns 392 to 399 free. bottom() works
    // the same way.
    EXPECT_EQ(pie_video->geometry().right(), pie->width() - 9);
    EXPECT_EQ(pie_video->geometry().bottom(), pie->height() - 9);
    EXPECT_EQ(wb.find<QPushButton>("hist_view_button")->geometry().left(), 8);

    // The initial message is painted in grey on white.
    QImage image = pie->grab().toImage();
    // A point near the corner, away from the message text, shows the bare background.
    EXPECT_EQ(image.pixelColor(3, 3), QColor(Qt::white));
    // Also ends both loops as soon as one fitting pixel is found.
    bool grey_text = false;
    for (int y = 0; y < image.height() && !grey_text; ++y)
        for (int x = 0; x < image.width() && !grey_text; ++x) {
            QColor c = image.pixelColor(x, y);
            // The text colour is a bluish grey, so blue has to exceed red; (100, 110, 120) counts,
            // a neutral (100, 100, 100) does not. The limit of 200 on red leaves out the pale
            // pixels that smoothing puts at the edges of letters.
            grey_text = c != QColor(Qt::white) && c.red() < 200 && c.blue() > c.red();
        }
    EXPECT_TRUE(grey_text);
}

// Whole lists are compared, so adding, moving or renaming an entry means changing this test. The
// "+" in front of the entries also pins that they can be chosen before any source is loaded.
TEST(MainWindow, MenusWithEntriesEnabledAndCheckedStates) {
    Workbench wb;
    QMenuBar* bar = wb.window->menuBar();
    QStringList titles;
    for (QAction* a : bar->actions()) titles << a->text();
    EXPECT_EQ(titles, (QStringList{"Datei", "Aktion", "Einstellungen", "Filter", "Hilfe"}));
    EXPECT_EQ(entries(bar, "Datei"), (QStringList{"+Datei laden...", "+Letzte Datei laden", "-", "+Beenden"}));
    EXPECT_EQ(entries(bar, "Aktion"),
              (QStringList{"+Datei untersuchen", "+Brivano-CSV exportieren", "-", "+Ganze Tabelle ansehen",
                           "+Ausgewählte Tabelle ansehen", "+Ganze Tabelle extern öffnen",
                           "+Ausgewählte Tabelle extern öffnen", "-", "+Wertreihenfolge bearbeiten..."}));
    EXPECT_EQ(entries(bar, "Einstellungen"),
              (QStringList{"+Daten...", "+Felder und Filter...", "+Zahlen...", "+Video...", "+Schrift...", "-",
                           "+Hintergrundbild wählen...", "+Hintergrundbild entfernen", "-",
                           "+Einstellungen sofort speichern"}));
    // The aggregate hiding item shows its flag, which is on by default.
    EXPECT_EQ(entries(bar, "Filter"), (QStringList{"+Einzelwerte ausschließen...", "+Zeitpunkte ausschließen...",
                                                   "+Erkannte Summen/Aggregate ausschließen [ ]",
                                                   "+Summen/Aggregate automatisch ausblenden [x]", "-",
                                                   "+Filter und Ausschlüsse zurücksetzen"}));
    EXPECT_EQ(entries(bar, "Hilfe"), (QStringList{"+Hilfe als PDF öffnen", "+Info"}));
}

TEST(MainWindow, ABrokenSettingsFileIsNamedOnTheStatusLineAndKeptAsideAtTheFirstSave) {
    brivano::test::TempDir dir;
    const auto file = dir / "cache" / "brivano_settings.json";
    std::filesystem::create_directories(file.parent_path());
    // Both braces are left open, so the JSON cannot be parsed. The stream is a temporary and
    // closes at the end of this statement, which puts the text on disk before the app below reads
    // it.
    std::ofstream(file) << R"({"ui": {"top_count": 7)";
    Workbench wb(file);
    EXPECT_TRUE(wb.status().startsWith(QStringLiteral("Die Einstellungsdatei ist beschädigt")))
        << wb.status().toStdString();
    // The first save is what sets the damaged file aside; loading has only reported it.
    wb.command(Command::SaveSettings)->trigger();
    int copies = 0;
    // The copy's name goes on after the prefix, so it is matched by its beginning: rfind() with
    // position 0 can succeed only at index 0.
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        copies += entry.path().filename().string().rfind("brivano_settings.json.broken-", 0) == 0 ? 1 : 0;
    EXPECT_EQ(copies, 1);
    EXPECT_TRUE(wb.status().contains(QStringLiteral("gesichert als"))) << wb.status().toStdString();
}

TEST(MainWindow, HideAggregatesItemShowsAndTogglesItsFlag) {
    Workbench wb;
    QAction* item = wb.command(Command::HideAggregates);
    EXPECT_TRUE(item->isChecked());  // on by default
    // trigger() runs the command the way a click does, so the handler is covered along with the
    // check mark. Two triggers have to lead back to the starting state.
    item->trigger();
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    EXPECT_TRUE(item->isChecked());
}

TEST(MainWindow, QuitClosesTheWindowAndHelpWithoutPdfInforms) {
    Workbench wb;
    wb.command(Command::HelpPdf)->trigger();
    ASSERT_EQ(wb.messages.size(), 1u);
    EXPECT_EQ(wb.messages[0].kind, Messages::Kind::Information);
    EXPECT_EQ(wb.messages[0].title, QStringLiteral("Brivano Kavunde"));
    // The text ends in the path where the PDF was expected. The folders in between differ from
    // machine to machine, so just the beginning and the end are compared.
    EXPECT_TRUE(wb.messages[0].text.startsWith(QStringLiteral("Die Hilfe-PDF wurde noch nicht erzeugt:\n")));
    EXPECT_TRUE(wb.messages[0].text.endsWith(QStringLiteral("docs/BrivanoKavunde_Hilfe.pdf")));
    wb.command(Command::Quit)->trigger();
    // Quitting closes the window but does not delete it here; the app still owns it, so it can be
    // asked.
    EXPECT_FALSE(wb.window->isVisible());
}

TEST(MainWindow, AboutWindowTexts) {
    Workbench wb;
    wb.command(Command::About)->trigger();
    // Takes whichever dialog is found first below the window, which works because the About dialog
    // is the one opened in this test.
    QDialog* about = wb.window->findChild<QDialog*>();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), QStringLiteral("Info - Brivano Kavunde"));
    // A modal dialog would block the main window while it is open.
    EXPECT_FALSE(about->isModal());
    QStringList texts;
    for (QLabel* l : about->findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Brivano Kavunde")));
    EXPECT_TRUE(
        texts.contains(QStringLiteral("Erstellt Brivano-/Bar-Chart-Race-CSV-Dateien aus lokalen Datenquellen.")));
    EXPECT_EQ(texts.filter(QStringLiteral("Kontakt: ")).size(), 1);
    EXPECT_TRUE(
        std::none_of(texts.begin(), texts.end(), [](const QString& t) { return t.contains(QStringLiteral("0.9.7")); }));
    QPushButton* close = about->findChild<QPushButton*>();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("Schließen"));
}

TEST(MainWindow, BringingToFrontKeepsTheNativeWindowAndABoxAboveIt) {
    Workbench wb;
    // Changing window flags in Qt hides a widget and may give it a new native window. The
    // unchanged id and the missing stays-on-top flag together show that coming to the front did
    // without that.
    const WId native = wb.window->winId();
    // Built after `wb` and so destroyed before it. In the opposite order the window, as parent,
    // would delete an object that lives on the stack.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Temporäre Ordner"), QStringLiteral("nicht beschreibbar"),
                    QMessageBox::Ok, wb.window);
    box.setModal(true);
    // show() returns at once even for a modal box, unlike exec(), so the test can go on while the
    // box is open.
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    wb.window->bring_to_front();
    // Lets work queued by the raise run before the window is examined.
    QTest::qWait(20);
    EXPECT_EQ(wb.window->winId(), native);
    EXPECT_FALSE(wb.window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(box.isVisible());
    // The box was raised after the window, so it is the active one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &box; }, 2000));
}

TEST(HoverHint, StatusAtOncePopupLaterLeaveAndPress) {
    Workbench wb;
    auto* ticks = wb.find<QWidget>("tick_canvas");
    const QString hint = QStringLiteral("Markierungen der echten Zeitpunkte aus der Datenquelle.");
    // The tip is a child of the widget it explains, so it can be found from there and dies with
    // it.
    ToolTip* tip = ticks->findChild<ToolTip*>();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->text(), hint);
    QSignalSpy shown(tip, &ToolTip::popup_shown);
    QSignalSpy hidden(tip, &ToolTip::popup_hidden);

    send_enter(ticks);
    // The status line takes the hint at once; the popup is still waiting for its delay.
    EXPECT_EQ(wb.status(), hint);
    EXPECT_TRUE(tip->pending());
    QTest::qWait(100);
    send_leave(ticks);  // left within 450 ms: never shown
    EXPECT_EQ(wb.status(), QStringLiteral("Bereit."));
    // Together with the 100 ms before leaving this makes 600 ms, more than the delay of 450 ms, so
    // a timer that was not stopped by the leave would have fired by now.
    QTest::qWait(500);
    EXPECT_EQ(shown.size(), 0);
    // A popup that was not shown must not report being hidden either.
    EXPECT_EQ(hidden.size(), 0);

    send_enter(ticks);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() == 1; }, 2000));
    ASSERT_NE(tip->popup(), nullptr);
    EXPECT_EQ(tip->popup()->text(), hint);
    EXPECT_TRUE(tip->popup()->isVisible());
    // The 14 px leave room for the frame and margins around the wrapped text, so a wrap width of
    // 360 allows a popup of up to 374.
    EXPECT_LE(tip->popup()->width(), ToolTip::WRAP_PX + 14);
    // A text longer than 360 px fills the width before it wraps.
    EXPECT_GE(tip->popup()->width(), ToolTip::WRAP_PX);
    QTest::mousePress(ticks, Qt::LeftButton);
    EXPECT_EQ(hidden.size(), 1);
    // The popup is given up on hiding, so a pointer from popup() must not be kept across a press
    // or a leave.
    EXPECT_EQ(tip->popup(), nullptr);
    EXPECT_EQ(wb.status(), QStringLiteral("Bereit."));
}

TEST(HoverHint, PressHidesBeforeTheButtonsOwnActionWritesStatus) {
    Workbench wb;
    auto* button = wb.find<QPushButton>("animate_button");
    // A disabled button emits no pressed(), and the order of events on a press is what is tested.
    button->setEnabled(true);
    auto* status_line = wb.find<QLabel>("status_line");
    // Stands in for a real action and writes straight to the label. If the hint put the old status
    // back after pressed() had been emitted, "Bereit." would overwrite this text.
    QObject::connect(button, &QPushButton::pressed, [&] { status_line->setText(QStringLiteral("Animation läuft.")); });
    send_enter(button);
    // Makes sure the hint really was on the line; otherwise the check after the press would prove
    // nothing about restoring.
    EXPECT_NE(wb.status(), QStringLiteral("Bereit."));
    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_EQ(wb.status(), QStringLiteral("Animation läuft."));
}

TEST(InputStates, DisableTwiceThenEnableRestoresEachStateInRegisteredWindows) {
    Workbench wb;
    // Has the main window as parent but lives on the stack, so it must be declared after `wb` to
    // be destroyed first.
    QDialog settings(wb.window);
    auto* layout = new QVBoxLayout(&settings);
    auto* readonly_combo = new QComboBox(&settings);
    readonly_combo->addItems({"a", "b"});
    auto* editable_combo = new QComboBox(&settings);
    editable_combo->setEditable(true);
    auto* off_button = new QPushButton(QStringLiteral("aus"), &settings);
    // Off before the lock comes into play, so it has to be off after it too.
    off_button->setEnabled(false);
    layout->addWidget(readonly_combo);
    layout->addWidget(editable_combo);
    layout->addWidget(off_button);
    // Without a parent and not registered, so the lock has no way to reach it.
    QDialog unregistered;
    auto* other_entry = new QLineEdit(&unregistered);

    InputLock lock(wb.window);
    lock.register_window(&settings);
    lock.register_window(&settings);  // once is enough

    auto* duration = wb.find<QLineEdit>("duration_entry");
    auto* cancel = wb.find<QPushButton>("video_cancel_button");
    ASSERT_TRUE(duration->isEnabled());
    lock.set_inputs_enabled(false);
    EXPECT_FALSE(duration->isEnabled());
    EXPECT_FALSE(wb.find<QWidget>("pie_canvas")->isEnabled());
    EXPECT_FALSE(wb.find<QWidget>("period_scale")->isEnabled());
    EXPECT_FALSE(readonly_combo->isEnabled());
    EXPECT_TRUE(other_entry->isEnabled());
    // The menu bar stays usable while inputs are locked, so that quitting remains possible.
    EXPECT_TRUE(wb.window->menuBar()->isEnabled());
    EXPECT_TRUE(wb.command(Command::Quit)->isEnabled());
    // The render re-enables its cancel button; a second disabling keeps the first memory.
    cancel->setEnabled(true);
    // The cancel button was off at the first disabling, and that is the state kept. Were the state
    // taken again here, it would be remembered as on and wrongly come back enabled below.
    lock.set_inputs_enabled(false);
    EXPECT_FALSE(cancel->isEnabled());

    lock.set_inputs_enabled(true);
    EXPECT_TRUE(duration->isEnabled());
    EXPECT_TRUE(readonly_combo->isEnabled());
    // Restoring brings back the enabled state alone; a drop-down that was not editable must not
    // become so.
    EXPECT_FALSE(readonly_combo->isEditable());
    EXPECT_TRUE(editable_combo->isEditable());
    EXPECT_FALSE(off_button->isEnabled());
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_FALSE(wb.find<QWidget>("pie_view_button")->isEnabled());
    EXPECT_TRUE(wb.find<QWidget>("pie_canvas")->isEnabled());

    // Enabling without an earlier disabling changes nothing.
    duration->setEnabled(false);
    // The enabling above has used up the remembered states. If they were still held, the field
    // would be switched on again here, as it was on at the first disabling.
    lock.set_inputs_enabled(true);
    EXPECT_FALSE(duration->isEnabled());
}

// Follows an exception from the worker to the user: it leaves the work function instead of a
// result, and the runner turns it into a message box and a status text, with the inputs usable
// again and no task counted as running.
TEST(BackgroundTasks, WorkerFailureReachesTheErrorHandler) {
    Workbench wb;
    Qt::HANDLE worker_thread = nullptr;
    wb.app->tasks().run("load", [&](const TaskContext& task) -> std::function<void()> {
        worker_thread = QThread::currentThreadId();
        task.progress("CSV/Text-Zeilen laden", 5000, 10000);
        throw brivano::core::Error("Die SQLite-Datei enthält keine Tabellen oder Views.");
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !wb.messages.empty(); }, 5000));
    // Read after the failure has arrived, this shows that the work did not run on the thread of
    // the window.
    EXPECT_NE(worker_thread, QThread::currentThreadId());
    EXPECT_EQ(wb.status(), QStringLiteral("Fehler."));
    EXPECT_EQ(wb.messages[0].kind, Messages::Kind::Error);
    EXPECT_EQ(wb.messages[0].title, QStringLiteral("Brivano Kavunde"));
    EXPECT_EQ(wb.messages[0].text, QStringLiteral("Die SQLite-Datei enthält keine Tabellen oder Views."));
    EXPECT_TRUE(wb.find<QLineEdit>("duration_entry")->isEnabled());
    EXPECT_EQ(wb.app->tasks().running(), 0u);
}

TEST(BackgroundTasks, ACancelledTaskEndsQuietly) {
    Workbench wb;
    std::atomic<bool> started{false};
    bool cancelled = false;
    TaskRunner::Options options;
    // Cancelling has its own callback, apart from the error path, so the caller can tidy up
    // without a message.
    options.on_cancelled = [&] { cancelled = true; };
    wb.app->tasks().run(
        "export",
        [&](const TaskContext& task) -> std::function<void()> {
            started = true;
            while (!task.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // A worker confirms the stop by throwing Cancelled. Unlike core::Error it must open no
            // box and leave the status line as it was.
            throw brivano::core::Cancelled();
        },
        options);
    // Cancelling before the worker has begun would test a different case: a task that does not run
    // yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, 5000));
    wb.app->tasks().cancel("export");
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancelled; }, 5000));
    EXPECT_TRUE(wb.messages.empty());
    EXPECT_EQ(wb.status(), QStringLiteral("Bereit."));
}

// Two tasks of one kind overlap. The first is held until the second's result is in, so it finishes
// last and its result is out of date.
TEST(BackgroundTasks, OnlyTheNewestResultOfAKindIsApplied) {
    TaskRunner runner;
    std::atomic<bool> release_first{false};
    std::vector<int> applied;
    std::atomic<bool> first_saw_stop{false};
    // A work function runs on the worker and returns a closure with the result; that closure is
    // applied later through the event loop. This split is what lets the runner drop a result after
    // the work is done.
    runner.run("preview", [&](const TaskContext& task) -> std::function<void()> {
        while (!release_first) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        first_saw_stop = task.stop_requested();
        return [&] { applied.push_back(1); };  // arrives after the second: must be dropped
    });
    runner.run("preview", [&](const TaskContext&) -> std::function<void()> { return [&] { applied.push_back(2); }; });
    // The second result gets here while the first task is still waiting for its release, so tasks
    // of one kind must be able to run side by side rather than queue.
    ASSERT_TRUE(QTest::qWaitFor([&] { return applied.size() == 1; }, 5000));
    release_first = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return runner.running() == 0; }, 5000));
    // Gives a late closure from the first task one more chance to run, so that a missing drop
    // would show in `applied`.
    QCoreApplication::processEvents();
    EXPECT_EQ(applied, std::vector<int>{2});
    EXPECT_TRUE(first_saw_stop.load());  // the superseded one was asked to stop
    // Runs of a kind are numbered from 1, so after two runs the newest is 2; a result carrying
    // number 1 is outdated.
    EXPECT_EQ(runner.latest("preview"), 2u);
}

TEST(BackgroundTasks, ProgressFromAWorkerArrivesInOrderWhileCurrent) {
    TaskRunner runner;
    QStringList seen;
    std::vector<std::optional<int64_t>> totals;
    runner.set_progress_sink(
        [&](const std::string& kind, const QString& action, std::optional<int64_t>, std::optional<int64_t> total) {
            EXPECT_EQ(kind, "load");
            seen << action;
            totals.push_back(total);
        });
    bool done = false;
    runner.run("load", [&](const TaskContext& task) -> std::function<void()> {
        // Progress can be reported through a callback handed on to other code or directly on the
        // task. Both have to arrive in one common order.
        auto progress = task.progress_callback();
        // No total is known at this point, and the sink must pass that on as an empty value, not
        // as 0.
        progress("SQLite-Tabellen lesen", 0, std::nullopt);
        for (int i = 1; i <= 3; ++i) task.progress("Lade Zeilen aus t" + std::to_string(i), i * 5000, 15000);
        // The result is delivered behind the progress messages, so once `done` is set all four of
        // them have been seen.
        return [&] { done = true; };
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    EXPECT_EQ(seen,
              (QStringList{"SQLite-Tabellen lesen", "Lade Zeilen aus t1", "Lade Zeilen aus t2", "Lade Zeilen aus t3"}));
    EXPECT_EQ(totals.front(), std::nullopt);
    EXPECT_EQ(totals.back(), 15000);
}

TEST(BackgroundTasks, ClosingTheWindowWhileATaskRunsStopsAndJoinsIt) {
    // The flags stand outside the block because the worker writes to them until the app has gone.
    std::atomic<bool> started{false};
    std::atomic<bool> stopped{false};
    std::atomic<bool> applied{false};
    {
        Workbench wb;
        wb.app->tasks().run("load", [&](const TaskContext& task) -> std::function<void()> {
            started = true;
            while (!task.stop_requested()) {
                task.progress("CSV/Text-Zeilen laden", 1, 2);  // keeps posting into a window that goes
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            stopped = true;
            return [&] { applied = true; };
        });
        // The window may close only once the worker is in its loop; otherwise the test could pass
        // without anything to stop.
        ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, 5000));
        wb.window->close();
    }  // the app ends here: it must wait for the worker, not leave it running
    // Checked without waiting: this holds only if the worker had finished by the end of the block.
    EXPECT_TRUE(stopped.load());
    // Whatever the worker posted is dropped on the event loop, never run on the destroyed objects.
    QCoreApplication::processEvents();
    // A second pass takes events that were posted while the first was running.
    QCoreApplication::processEvents();
    // The worker did return a closure after its stop, so this flag stays false only if that result
    // was thrown away.
    EXPECT_FALSE(applied.load());
}

TEST(BackgroundTasks, ShutdownLeavesATaskStuckInACallNoStopReaches) {
    brivano::test::TempDir folder;
    // Opening a named pipe for reading blocks in the kernel until someone opens it for writing.
    // The stop flag is not looked at during that time, which makes the pipe a dependable way to
    // get a stuck worker.
    const std::string fifo = (folder / "zulauf.csv").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Shared with the worker, which outlives the runner: nothing it touches belongs to the test.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> started{false};
    TaskRunner runner;
    // The path and `ended` are held by value. `started` is a reference, but it is written before
    // the blocking call, while the test is still waiting for it.
    runner.run("load", [fifo, ended, &started](const TaskContext&) -> std::function<void()> {
        started = true;
        const int fd = ::open(fifo.c_str(), O_RDONLY);  // blocks until a writer comes
        if (fd >= 0) ::close(fd);
        ended->store(true);
        // An empty function means there is no result to apply.
        return {};
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, 5000));
    // Waits for at most the given time and returns how many tasks it had to leave behind, here the
    // one in open().
    EXPECT_EQ(runner.shutdown(std::chrono::milliseconds(300)), 1u);
    EXPECT_EQ(runner.running(), 0u);
    EXPECT_FALSE(ended->load());
    // Run numbers start at 1, so 0 is free to say that the task was refused.
    EXPECT_EQ(runner.run("load", [](const TaskContext&) -> std::function<void()> { return {}; }), 0u)
        << "no new work after the end";
    // The writer releases the stuck worker, which ends on its own.
    const int writer = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    ::close(writer);
    // Waits for the worker to be through before the temporary folder with the pipe is removed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended->load(); }, 5000));
    QCoreApplication::processEvents();
}

TEST(KeyboardShortcuts, ActInsideTheMainWindowOnly) {
    Workbench wb;
    QSignalSpy step(wb.window, &MainWindow::step_preview_frame_requested);
    QSignalSpy del(wb.window, &MainWindow::delete_current_preview_frame_requested);
    QSignalSpy undo(wb.window, &MainWindow::restore_deleted_preview_frame_requested);
    auto* radio = wb.find<QRadioButton>("mode_2d_radio");
    wb.window->activateWindow();
    // A radio button takes no text, so Delete and Ctrl+Z are free to act as shortcuts.
    radio->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == radio; }, 2000));
    // The arrows may move the focus to the other radio button: keys go where the focus is.
    auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    };
    press(Qt::Key_Left);
    press(Qt::Key_Right);
    press(Qt::Key_Delete);
    press(Qt::Key_Z, Qt::ControlModifier);
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    // The signal's argument is the direction: -1 for the left arrow, 1 for the right one.
    ASSERT_EQ(step.size(), 2);
    EXPECT_EQ(step[0][0].toInt(), -1);
    EXPECT_EQ(step[1][0].toInt(), 1);
    EXPECT_EQ(del.size(), 1);
    // Ctrl+Z and Ctrl+Shift+Z both ask for the restoring of a frame, which makes two.
    EXPECT_EQ(undo.size(), 2);
    press(Qt::Key_Z);  // a plain z is no undo
    EXPECT_EQ(undo.size(), 2);

    // Another window with the focus: nothing happens.
    QDialog other;
    auto* other_entry = new QLineEdit(&other);
    other.show();
    other.activateWindow();
    other_entry->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == other_entry; }, 2000));
    // Sent to the other window's field. The counts from above have to stay at 2 and 1, so the
    // shortcuts must not be application-wide.
    QTest::keyClick(other_entry, Qt::Key_Left);
    QTest::keyClick(other_entry, Qt::Key_Delete);
    EXPECT_EQ(step.size(), 2);
    EXPECT_EQ(del.size(), 1);
}

// Typing into a text entry of the main window ("Dauer s:", a spin box, an editable drop-down, a
// text field): Delete and Ctrl+Z edit the text and never hide or restore a frame.
TEST(KeyboardShortcuts, DeleteAndUndoLeaveTextEntriesAlone) {
    Workbench wb;
    QSignalSpy del(wb.window, &MainWindow::delete_current_preview_frame_requested);
    QSignalSpy undo(wb.window, &MainWindow::restore_deleted_preview_frame_requested);
    QWidget* content = wb.window->centralWidget();
    auto* combo = new QComboBox(content);
    combo->setEditable(true);
    // Names go with the widgets so that a failure says which kind of entry was affected. The new
    // widgets are children of the content, which deletes them.
    const std::vector<std::pair<const char*, QWidget*>> entries = {
        {"duration_entry", wb.find<QLineEdit>("duration_entry")},
        {"spin box", new QSpinBox(content)},
        {"editable combo box", combo},
        {"text edit", new QTextEdit(content)},
    };
    for (const auto& [name, entry] : entries) {
        SCOPED_TRACE(name);
        entry->show();
        wb.window->activateWindow();
        entry->setFocus();
        // Compound entries may pass the focus to a widget inside them, so the entry itself, its
        // proxy and a direct child all count as having it.
        QWidget* target = entry->focusProxy() ? entry->focusProxy() : entry;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QWidget* focus = QApplication::focusWidget();
                return focus == entry || focus == target || (focus && focus->parentWidget() == entry);
            },
            2000));
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus, Qt::Key_Delete);
        QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
        // The spies are not cleared between entries. One wrong signal therefore fails the later
        // rounds too, and the first name reported is the one to look at.
        EXPECT_EQ(del.size(), 0);
        EXPECT_EQ(undo.size(), 0);
    }
    // The same keys on a control that takes no text act on the frames.
    auto* radio = wb.find<QRadioButton>("mode_2d_radio");
    radio->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == radio; }, 2000));
    QTest::keyClick(radio, Qt::Key_Delete);
    QTest::keyClick(radio, Qt::Key_Z, Qt::ControlModifier);
    // The counterpart to the zeros above: the same keys do reach the frames here, so those zeros
    // come from the text entries and not from dead shortcuts.
    EXPECT_EQ(del.size(), 1);
    EXPECT_EQ(undo.size(), 1);
}

TEST(Scrolling, CanvasHeightFollowsTheViewportAndContentStaysWide) {
    Workbench wb;
    ChartSurface& charts = wb.window->charts();
    // 800 gives 288, a share of 0.36. The same share of 500 would be 180 and of 1200 would be 432,
    // so the outer rows show the lower limit of 240 and the upper limit of 360.
    for (auto [viewport, expected] : std::vector<std::pair<int, int>>{{500, 240}, {800, 288}, {1200, 360}}) {
        charts.resize_chart_canvases(viewport);
        EXPECT_EQ(charts.pie_canvas()->minimumHeight(), expected) << viewport;
        EXPECT_EQ(charts.hist_canvas()->minimumHeight(), expected) << viewport;
    }
    // The window's own minimum of 760 x 440 would otherwise stop the resize to 300.
    wb.window->setMinimumSize(0, 0);
    wb.window->resize(300, 500);
    QTest::qWait(50);
    EXPECT_GE(wb.find<QWidget>("content")->width(), 420);
    // The content stays at 420 px or more in a window of 300, so there must be something to scroll
    // sideways.
    EXPECT_GT(wb.find<QScrollArea>("content_area")->horizontalScrollBar()->maximum(), 0);
}

TEST(Scrolling, WheelDeltasAddUpToWholeUnits) {
    // delta -> units scrolled by that event, in one sequence (touchpad steps of 30 add up).
    struct Step {
        // Qt's wheel angle in eighths of a degree; a notch of a common mouse wheel is 120, and
        // positive values turn away from the user.
        int delta;
        // Whole scroll units with the opposite sign to the delta: -1 is one unit up, 2 is two
        // units down.
        int units;
    };
    // The last three rows show that a turn of direction drops the remainder. After 90 a plain sum
    // would leave -120 + 90 = -30 or less than a notch, and so 0 units; the expected 1 needs -120
    // to count in full.
    const std::vector<Step> steps = {{120, -1}, {-240, 2}, {60, 0},  {60, -1}, {30, 0},  {30, 0},
                                     {30, 0},   {30, -1},  {-60, 0}, {90, 0},  {-120, 1}};
    WheelAccumulator wheel;
    for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(wheel.add(steps[i].delta), steps[i].units) << "step " << i;

    Workbench wb;
    wb.window->setMinimumSize(0, 0);
    wb.window->resize(800, 250);
    QTest::qWait(50);
    QScrollBar* bar = wb.find<QScrollArea>("content_area")->verticalScrollBar();
    // Without a scroll range the position could not change and the comparison below would hold for
    // nothing.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(0);
    // Four touchpad steps of -30 make up one notch and so one unit down; three of them would not
    // move the bar.
    for (int i = 0; i < 4; ++i) wb.window->on_mousewheel(-30);
    // The bar stops at its maximum, which can be smaller than a single step in a window this low.
    EXPECT_EQ(bar->value(), std::min(bar->maximum(), bar->singleStep()));
}

TEST(ChartSurface, ControlsWorkOnTheirSettings) {
    brivano::test::TempDir dir;
    const auto file = dir / "cache" / "brivano_settings.json";
    Workbench wb(file);
    auto* speed = wb.find<QSlider>("speed_scale");
    auto* speed_label = wb.find<QLabel>("speed_label");
    auto* duration = wb.find<QLineEdit>("duration_entry");

    // Speed: slider and label follow each other.
    speed->setValue(250);
    EXPECT_EQ(speed_label->text(), QStringLiteral("2.5x"));
    speed->setValue(25);
    // The slider counts hundredths, so 25 means 0.25. The label has one decimal and shows 0.2,
    // while the file below still receives the full 0.25.
    EXPECT_EQ(speed_label->text(), QStringLiteral("0.2x"));

    // Duration entry writes its text; the menu's immediate save writes the current state.
    duration->clear();
    QTest::keyClicks(duration, QStringLiteral("45"));
    // Typing changes the setting in memory; nothing has been written up to here.
    EXPECT_FALSE(std::filesystem::exists(file));
    wb.command(Command::SaveSettings)->trigger();
    ASSERT_TRUE(std::filesystem::exists(file));
    // The file is searched as text, so this also depends on the single space after the colon in
    // the written JSON.
    EXPECT_NE(brivano::test::read_file(file).find("\"video_duration_seconds\": 45"), std::string::npos);
    EXPECT_NE(brivano::test::read_file(file).find("\"animation_speed\": 0.25"), std::string::npos);

    // A new bar style is saved at once.
    wb.find<QRadioButton>("mode_3d_radio")->click();
    EXPECT_NE(brivano::test::read_file(file).find("\"render_mode\": \"3D\""), std::string::npos);
}

TEST(ChartSurface, SavingIntoAnUnwritableFolderShowsOneBoxAndKeepsTheStatusLine) {
    brivano::test::TempDir dir;
    // The settings file's folder is a file: every save fails.
    std::ofstream(dir / "cache") << "x";
    Workbench wb(dir / "cache" / "brivano_settings.json");
    wb.command(Command::SaveSettings)->trigger();
    // Just one box for one failed save, with no second report on the way.
    ASSERT_EQ(wb.messages.size(), 1u);
    EXPECT_EQ(wb.messages[0].kind, Messages::Kind::Error);
    EXPECT_TRUE(wb.messages[0].text.startsWith(QStringLiteral("Die Einstellungen konnten nicht gespeichert werden:")));
    // A failed background task sets this status; a failed save is told by the box alone.
    EXPECT_NE(wb.status(), QStringLiteral("Fehler."));
    EXPECT_EQ(wb.find<QLineEdit>("duration_entry")->text(), QStringLiteral("30"));
}

// --- Qt's own texts and the start without a screen ---

#include "gui/startup.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>

TEST(Startup, QtsOwnDialogsSpeakGerman) {
    // Comes before the dialogs, because a translator serves only texts that are looked up once it
    // is installed.
    ASSERT_TRUE(install_qt_translations());
    QFileDialog chooser(nullptr, QStringLiteral("Datei laden"));
    // A native file dialog has no Qt child widgets. The object names searched for below belong to
    // Qt's own dialog form.
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    auto* look_in = chooser.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    ASSERT_NE(look_in, nullptr);
    EXPECT_EQ(look_in->text(), QStringLiteral("Suchen in:"));
    auto* buttons = chooser.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    ASSERT_NE(buttons->button(QDialogButtonBox::Cancel), nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
    QMessageBox box(QMessageBox::Question, QStringLiteral("Frage"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No);
    // The "&" marks the keyboard mnemonic and is part of the button's text.
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Ja"));
}

TEST(Startup, WithoutAScreenTheCommandLineIsNamed) {
    struct Case {
        // The complete environment of a case: a variable not listed counts as unset, which differs
        // from one set to an empty text.
        std::vector<std::pair<const char*, const char*>> set;
        // Whether a message is expected. An empty display variable is refused like a missing one,
        // and naming a Qt platform is enough without either display.
        bool refused;
    } cases[] = {
        {{}, true},
        {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, true},
        {{{"DISPLAY", ":0"}}, false},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, false},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, false},
    };
    for (const Case& c : cases) {
        // Takes the place of the process environment, so the result does not depend on whether the
        // machine running the test has a screen.
        auto environment = [&c](const char* name) -> std::optional<std::string> {
            for (const auto& [key, value] : c.set)
                if (std::string_view(key) == name) return std::string(value);
            return std::nullopt;
        };
        const std::optional<std::string> message = no_display_message(environment);
        ASSERT_EQ(message.has_value(), c.refused) << c.set.size();
        // Only a refused start has a message, and it has to point to the command-line program as
        // the way that works without a screen.
        if (message) EXPECT_NE(message->find("brivano_export"), std::string::npos);
    }
}
