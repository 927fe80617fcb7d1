#pragma once

#include "gui/common/progress_status.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class QMainWindow;
class QWidget;

namespace brivano::gui {

class ExportAction;
class FilterController;
class HelpActions;
class InputLock;
class MainWindow;
class Messages;
class MusicController;
class OrderEditorController;
class PreviewController;
class SettingsController;
class SettingsWindowController;
class SourceController;
class TableController;
class TaskRunner;
class VideoController;

// One thing a user can start in the menus, the settings window or the main window: where it is
// and what starts it as the user does (the menu entry triggered, the button clicked, the field's
// action run).
struct WiredAction {
    QString name;
    std::function<void()> trigger;
};

// The application object: creates the main window and the controllers and wires them together.
// It holds no state of the workbench itself; each controller owns its part. Every action is
// connected in one table here; one left without a handler throws at construction.
class BrivanoApp : public QObject {
    Q_OBJECT
public:
    // Reads and writes the settings file of the working folder.
    BrivanoApp();
    // Reads and writes the given settings file instead (tests, other working folders).
    explicit BrivanoApp(std::filesystem::path settings_path);
    // Stops and joins every background task before anything they could report to is gone.
    ~BrivanoApp() override;
    // Stops the background work, waiting a bounded time for each task; false when one did not
    // end (it may still use what the application owns, so the process has to end at once).
    bool stop_workers();

    QMainWindow* window() const;
    // A secondary window registers itself once, so that a render disables its inputs too.
    void register_window(QWidget* window);

    // The one error handler of background work: the job ends, the inputs come back, the status
    // line says "Fehler." and a box shows the message.
    void _show_error(const QString& message);

    // For tests: watch the message boxes instead of showing them; drive the background work.
    Messages& messages();
    TaskRunner& tasks();
    SourceController& sources();
    PreviewController& preview();
    SettingsWindowController& settings_window();
    SettingsController& settings();
    FilterController& filters();
    ExportAction& exporter();
    ProgressStatus& status();
    TableController& tables();
    OrderEditorController& order_editor();
    VideoController& video();
    MusicController& music();
    HelpActions& help();
    // The action table, in the order it was wired.
    const std::vector<WiredAction>& actions() const { return actions_; }

private:
    void create_controllers(std::filesystem::path settings_path);
    void wire_actions();
    void wire_menu_checks();
    void check_wiring() const;

    ProgressStatus status_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<Messages> messages_;
    std::unique_ptr<InputLock> inputs_;
    TaskRunner* tasks_ = nullptr;
    SettingsController* settings_ = nullptr;
    SourceController* sources_ = nullptr;
    SettingsWindowController* settings_window_ = nullptr;
    FilterController* filters_ = nullptr;
    ExportAction* export_ = nullptr;
    PreviewController* preview_ = nullptr;
    VideoController* video_ = nullptr;
    MusicController* music_ = nullptr;
    HelpActions* help_ = nullptr;
    TableController* tables_ = nullptr;
    OrderEditorController* order_editor_ = nullptr;
    std::vector<WiredAction> actions_;
};

}  // namespace brivano::gui
