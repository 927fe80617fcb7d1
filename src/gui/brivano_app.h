#pragma once

#include "gui/workbench/input_states.h"
#include "gui/workbench/progress_status.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QMainWindow;

namespace brivano::gui {

class MainWindow;

// The application object: owns the workbench state and wires the main window.
class BrivanoApp : public QObject {
    Q_OBJECT
public:
    explicit BrivanoApp(QMainWindow* root);
    ~BrivanoApp() override;

    QMainWindow* root() const { return root_; }
    MainWindow& ui() { return *ui_; }
    ProgressStatus& status() { return status_; }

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
    void open_help_pdf();
    void show_about();

    // Message boxes go through here, so tests can watch them without a modal loop.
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMainWindow* root_;
    ProgressStatus status_;
    MainWindow* ui_ = nullptr;
    InputStates _input_state_cache;
    MessagePresenter present_message_;
    QPointer<QWidget> about_window_;
};

}  // namespace brivano::gui
