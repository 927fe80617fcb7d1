#pragma once

#include "core/settings_file.h"
#include "gui/settings/settings_persistence.h"
#include "gui/workbench/input_states.h"
#include "gui/workbench/progress_status.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QMainWindow;

namespace brivano::gui {

class MainWindow;
class SettingsModel;

// The application object: owns the workbench state and wires the main window.
class BrivanoApp : public QObject {
    Q_OBJECT
public:
    // Reads the settings file of the working folder.
    explicit BrivanoApp(QMainWindow* root);
    // Reads and writes the given settings file instead (tests, other working folders).
    BrivanoApp(QMainWindow* root, std::filesystem::path settings_path);
    ~BrivanoApp() override;

    QMainWindow* root() const { return root_; }
    MainWindow& ui() { return *ui_; }
    ProgressStatus& status() { return status_; }

    // --- settings ---
    // The settings document as loaded, changed in memory and written back whole.
    core::Json& settings_document() { return settings_document_; }
    SettingsModel& settings() { return *settings_model_; }
    SettingsPersistence& settings_persistence() { return *settings_persistence_; }

    core::Json ui_settings() const;
    void install_settings_traces() { settings_persistence_->install_settings_traces(); }
    void remember_settings_later() { settings_persistence_->remember_settings_later(); }
    void remember_settings_now() { settings_persistence_->remember_settings_now(); }
    void _remember_current_source() { settings_persistence_->_remember_current_source(); }
    void mark_settings_dialog_dirty() { settings_persistence_->mark_settings_dialog_dirty(); }

    // The loaded source as far as saving needs it; none at start. Opening a source sets it.
    std::optional<SourceRef> current_source;

    // --- background work ---
    // Runs the task on a worker thread; a failure ends in _show_error, a cancelled render in
    // video_cancelled, both on the event loop. The task hands its result back itself.
    void _run_async(std::function<void()> task);
    // Progress from any thread: schedules update_progress on the event loop and returns at once.
    void progress_callback(const std::string& action, std::optional<int64_t> current, std::optional<int64_t> total);
    // Schedules a callback on the event loop (from any thread); dropped if the app is gone.
    void post(std::function<void(BrivanoApp&)> callback);

    void _show_error(const QString& message);
    void video_cancelled();

    // --- window ---
    void set_inputs_enabled(bool enabled);
    void bring_to_front();
    void install_keyboard_bindings();
    void clear_charts(const QString& message);
    void on_render_mode_changed();
    void on_animation_speed_changed(double speed);
    void open_help_pdf();
    void show_about();

    // Message boxes go through here, so tests can watch them; the default boxes do not block.
    enum class MessageKind { Information, Warning, Error };
    using MessagePresenter = std::function<void(MessageKind, const QString& title, const QString& text)>;
    void set_message_presenter(MessagePresenter presenter) { present_message_ = std::move(presenter); }
    void show_message(MessageKind kind, const QString& text);

    // Secondary windows that set_inputs_enabled also walks while they exist.
    QList<QPointer<QWidget>> secondary_windows;

    static constexpr const char* INITIAL_CHART_MESSAGE =
        "Noch keine Feldkombination ausgewählt. Menü 'Einstellungen' öffnet Datenquelle, Felder und Filter.";

signals:
    // The keyboard shortcuts of the main window; the preview connects its frame operations.
    void step_preview_frame_requested(int delta);
    void delete_current_preview_frame_requested();
    void restore_deleted_preview_frame_requested();
    // The charts need drawing again (a display setting changed).
    void redraw_requested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void post_to(QPointer<BrivanoApp> app, std::function<void(BrivanoApp&)> callback);
    void bind_chart_surface_controls();
    void remember_settings_now_from_menu();

    QMainWindow* root_;
    // Copied by workers (an atomic reference count), never created on their threads.
    const QPointer<BrivanoApp> self_{this};
    ProgressStatus status_;
    core::Json settings_document_;
    SettingsModel* settings_model_ = nullptr;
    SettingsPersistence* settings_persistence_ = nullptr;
    MainWindow* ui_ = nullptr;
    InputStates _input_state_cache;
    MessagePresenter present_message_;
    QPointer<QWidget> about_window_;
};

}  // namespace brivano::gui
