/*
 * Builds the main window from its menus, a scroll area around the charts and a status line, and
 * turns raw input into scrolling and signals. Resizes and wheel events come from the scroll area's
 * viewport, which is watched from construction on; key presses come from the whole application,
 * but only once the keyboard bindings are installed. Both arrive in the same event filter. Wheel
 * deltas pass through one accumulator per axis before they move a scroll bar, and accepted keys
 * become signals about preview frames. Menu actions are stored by command, so that other code can
 * enable and connect them.
 */
#include "gui/workbench/main_window.h"

#include "gui/charts/chart_surface.h"
#include "gui/common/progress_status.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#ifdef _WIN32
#include <windows.h>
#endif

namespace brivano::gui {

namespace {
// In a narrower viewport the content keeps this width and the horizontal scroll bar appears.
constexpr int MIN_CONTENT_WIDTH = 420;
constexpr int SCROLL_UNIT_PX = 20;

// Whether the widget takes typed text: there Delete and Ctrl+Z edit the text, not the frames.
bool is_text_entry(const QWidget* widget) {
    // Without a focused widget there is no text to protect, so the frame keys stay active.
    if (!widget) return false;
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
        qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget))
        return true;
    auto* combo = qobject_cast<const QComboBox*>(widget);
    // A combo box that only offers a choice has no text to edit, so it counts only while editable.
    return combo && combo->isEditable();
}
}  // namespace

MainWindow::MainWindow(ProgressStatus& status, const QString& video_folder, QWidget* parent) : QMainWindow(parent) {
    _build_menu();
    _build_ui(status, video_folder);
}

MainWindow::~MainWindow() {
    // The filter sits on the application, not on a child of this window, so it is taken off here,
    // before the members it works with are destroyed.
    if (keys_installed_) qApp->removeEventFilter(this);
}

// Stores the action under the command's number, where command() looks it up; a command that is
// never added here would yield a null pointer there. The text is read as UTF-8 because of the
// umlauts. The action is returned so that the caller can refine it, for example make it checkable.
QAction* MainWindow::add_entry(QMenu* menu, Command which, const char* text, bool enabled) {
    QAction* action = menu->addAction(QString::fromUtf8(text));
    action->setEnabled(enabled);
    commands_[static_cast<size_t>(which)] = action;
    return action;
}

void MainWindow::_build_menu() {
    QMenuBar* bar = menuBar();
    // Entries whose operations are not connected yet start disabled; their owners enable them.
    QMenu* file_menu = bar->addMenu(QStringLiteral("Datei"));
    add_entry(file_menu, Command::LoadFile, "Datei laden...", false);
    add_entry(file_menu, Command::LoadLastFile, "Letzte Datei laden", false);
    file_menu->addSeparator();
    add_entry(file_menu, Command::Quit, "Beenden", true);

    QMenu* action_menu = bar->addMenu(QStringLiteral("Aktion"));
    add_entry(action_menu, Command::Inspect, "Datei untersuchen", false);
    add_entry(action_menu, Command::Export, "Brivano-CSV exportieren", false);
    action_menu->addSeparator();
    add_entry(action_menu, Command::TableAll, "Ganze Tabelle ansehen", false);
    add_entry(action_menu, Command::TableFiltered, "Ausgewählte Tabelle ansehen", false);
    add_entry(action_menu, Command::TableAllExternal, "Ganze Tabelle extern öffnen", false);
    add_entry(action_menu, Command::TableFilteredExternal, "Ausgewählte Tabelle extern öffnen", false);
    action_menu->addSeparator();
    add_entry(action_menu, Command::OrderEditor, "Wertreihenfolge bearbeiten...", false);

    QMenu* settings_menu = bar->addMenu(QStringLiteral("Einstellungen"));
    add_entry(settings_menu, Command::SettingsData, "Daten...", false);
    add_entry(settings_menu, Command::SettingsFields, "Felder und Filter...", false);
    add_entry(settings_menu, Command::SettingsNumbers, "Zahlen...", false);
    add_entry(settings_menu, Command::SettingsVideo, "Video...", false);
    add_entry(settings_menu, Command::SettingsFont, "Schrift...", false);
    settings_menu->addSeparator();
    add_entry(settings_menu, Command::ChooseBackground, "Hintergrundbild wählen...", false);
    add_entry(settings_menu, Command::ClearBackground, "Hintergrundbild entfernen", false);
    settings_menu->addSeparator();
    add_entry(settings_menu, Command::SaveSettings, "Einstellungen sofort speichern", false);

    QMenu* filter_menu = bar->addMenu(QStringLiteral("Filter"));
    add_entry(filter_menu, Command::ExcludeValues, "Einzelwerte ausschließen...", false);
    add_entry(filter_menu, Command::ExcludePeriods, "Zeitpunkte ausschließen...", false);
    add_entry(filter_menu, Command::DetectedAggregates, "Erkannte Summen/Aggregate ausschließen", false)
        ->setCheckable(true);
    add_entry(filter_menu, Command::HideAggregates, "Summen/Aggregate automatisch ausblenden", false)
        ->setCheckable(true);
    filter_menu->addSeparator();
    add_entry(filter_menu, Command::ResetFilters, "Filter und Ausschlüsse zurücksetzen", false);

    QMenu* help_menu = bar->addMenu(QStringLiteral("Hilfe"));
    add_entry(help_menu, Command::HelpPdf, "Hilfe als PDF öffnen", true);
    add_entry(help_menu, Command::About, "Info", true);

    for (QMenu* menu : {file_menu, action_menu, settings_menu, filter_menu, help_menu}) menu->setTearOffEnabled(false);
}

void MainWindow::_build_ui(ProgressStatus& status, const QString& video_folder) {
    auto* central = new QWidget(this);
    auto* grid = new QGridLayout(central);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    scroll_area_ = new QScrollArea(central);
    scroll_area_->setObjectName(QStringLiteral("content_area"));
    scroll_area_->setFrameShape(QFrame::NoFrame);
    scroll_area_->setFocusPolicy(Qt::NoFocus);
    scroll_area_->setWidgetResizable(true);
    // A bar that is always shown keeps the viewport's width the same whether or not the content is
    // taller than the window.
    scroll_area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_area_->verticalScrollBar()->setSingleStep(SCROLL_UNIT_PX);
    scroll_area_->horizontalScrollBar()->setSingleStep(SCROLL_UNIT_PX);
    // Wheel and resize events of the visible part arrive at the viewport, not at the scroll area
    // itself.
    scroll_area_->viewport()->installEventFilter(this);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("content"));
    content->setMinimumWidth(MIN_CONTENT_WIDTH);
    auto* content_layout = new QVBoxLayout(content);
    content_layout->setContentsMargins(6, 6, 6, 6);
    // Has to exist before the viewport is first resized, because the event filter uses it without
    // a null check.
    charts_ = new ChartSurface(&status.status_var, &status.video_status_var, video_folder, content);
    content_layout->addWidget(charts_, 1);
    // Hands the content over to the scroll area, which owns it from here on. The layout must
    // already be set at this point, or the content would not show up.
    scroll_area_->setWidget(content);

    status_label_ = new QLabel(central);
    status_label_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    status_label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    status_label_->setObjectName(QStringLiteral("status_line"));
    status.status_var.bind(status_label_);

    grid->addWidget(scroll_area_, 0, 0);
    grid->setRowStretch(0, 1);
    // Row 1 is empty and takes no height; row 0 alone stretches, so the status line keeps its
    // natural height.
    grid->addWidget(status_label_, 2, 0);
    setCentralWidget(central);
}

// A positive delta scrolls up: 120 gives -1 unit and moves the bar 20 px towards the top. Two
// deltas of -60 give 0 units and then 1, which moves it 20 px down. The bar stops at its ends, but
// the returned units do not tell how far it really moved.
int MainWindow::on_mousewheel(int delta) {
    int units = vertical_wheel_.add(delta);
    QScrollBar* bar = scroll_area_->verticalScrollBar();
    bar->setValue(bar->value() + units * bar->singleStep());
    return units;
}

// Keeps its own remainder, so that half a notch turned without Shift is not completed by one
// turned with it.
int MainWindow::on_shift_mousewheel(int delta) {
    int units = horizontal_wheel_.add(delta);
    QScrollBar* bar = scroll_area_->horizontalScrollBar();
    bar->setValue(bar->value() + units * bar->singleStep());
    return units;
}

void MainWindow::bring_to_front() {
    // Raising alone does not bring a minimized window back, so it is restored first.
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
#ifdef _WIN32
    // Topmost for a moment through the window manager itself, which keeps the native window.
    HWND handle = reinterpret_cast<HWND>(winId());
    SetWindowPos(handle, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The window is the timer's context: if it is destroyed within the 1.5 seconds, the call is
    // dropped and the stale handle is not used.
    QTimer::singleShot(1500, this, [handle] {
        SetWindowPos(handle, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    });
#endif
    // A box opened over this window before (the temporary-folder warning) must stay above it.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == this || !window->isVisible()) continue;
        // Picks the visible windows that belong to this one and the modal ones; other top-level
        // windows keep their place.
        if (window->parentWidget() == this || window->isModal()) {
            window->raise();
            window->activateWindow();
        }
    }
}

void MainWindow::install_keyboard_bindings() {
    if (keys_installed_) return;
    // Installed on the application because a key goes to the focused control first, which may use
    // it up before the window would see it.
    qApp->installEventFilter(this);
    keys_installed_ = true;
}

// Turns a key press into a signal and returns false in each case, so the focused control receives
// the key as well. Left and Right step whatever has the focus; Delete and Ctrl+Z leave the frames
// alone while a text field has it.
bool MainWindow::handle_key(QObject* watched, QEvent* event) {
    // Only the key's first receiver counts (a key event also travels up to the parents), and only
    // inside this window; the control's own handling of the key goes on as usual.
    QWidget* focus = QApplication::focusWidget();
    QWidget* receiver = focus ? focus : this;
    if (watched != receiver || receiver->window() != this) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Holding Ctrl+Z restores once per press, while held arrow keys and Delete repeat.
    if (key->isAutoRepeat() && key->key() == Qt::Key_Z) return false;
    switch (key->key()) {
        case Qt::Key_Left: emit step_preview_frame_requested(-1); break;
        case Qt::Key_Right: emit step_preview_frame_requested(1); break;
        case Qt::Key_Delete:
            if (!is_text_entry(focus)) emit delete_current_preview_frame_requested();
            break;
        case Qt::Key_Z:
            if ((key->modifiers() & Qt::ControlModifier) && !is_text_entry(focus))
                emit restore_deleted_preview_frame_requested();
            break;
        default: break;
    }
    return false;
}

// Without a guard the window closes at once. Ignoring the event is what keeps it open when the
// guard says no.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (close_guard_ && !close_guard_()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) return handle_key(watched, event);
    if (scroll_area_ && watched == scroll_area_->viewport()) {
        if (event->type() == QEvent::Resize) {
            // The resizable content already fills the viewport's height; only the canvases follow it.
            charts_->resize_chart_canvases(scroll_area_->viewport()->height());
        } else if (event->type() == QEvent::Wheel) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            // A purely horizontal delta is taken as if it were vertical: (-120, 0) counts as -120.
            // Which bar moves depends on Shift alone.
            int delta = wheel->angleDelta().y() != 0 ? wheel->angleDelta().y() : wheel->angleDelta().x();
            if (wheel->modifiers() & Qt::ShiftModifier)
                on_shift_mousewheel(delta);
            else
                on_mousewheel(delta);
            // Consumed, so that the scroll area does not scroll a second time by its own rules.
            // With the keyboard bindings installed, the wheel event comes here through the
            // application's filter first, and stopping it there also keeps the viewport's filter
            // from adding the same delta again.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace brivano::gui
