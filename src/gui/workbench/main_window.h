#pragma once

#include "gui/workbench/layout_rules.h"

#include <QMainWindow>

#include <array>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QScrollArea;

namespace brivano::gui {

class ChartSurface;
class ProgressStatus;

// The one permanent window: the menu bar, the scrolling chart surface and the status line. It
// shows what the controllers tell it and reports what the user asks for through its commands and
// signals; it holds no state of the workbench.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The menu entries, in menu order.
    enum class Command {
        LoadFile,
        LoadLastFile,
        Quit,
        Inspect,
        Export,
        TableAll,
        TableFiltered,
        TableAllExternal,
        TableFilteredExternal,
        OrderEditor,
        SettingsData,
        SettingsFields,
        SettingsNumbers,
        SettingsVideo,
        SettingsFont,
        ChooseBackground,
        ClearBackground,
        SaveSettings,
        ExcludeValues,
        ExcludePeriods,
        DetectedAggregates,
        HideAggregates,
        ResetFilters,
        HelpPdf,
        About,
        Count
    };

    MainWindow(ProgressStatus& status, const QString& video_folder, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The entry of a command; entries whose operation is not connected yet are disabled.
    QAction* command(Command which) const { return commands_[static_cast<size_t>(which)]; }
    ChartSurface& charts() const { return *charts_; }

    // Scrolls the content by the units a wheel delta completes; returns the units applied.
    int on_mousewheel(int delta);
    int on_shift_mousewheel(int delta);

    // Raises and activates the window without touching its flags: changing flags of a shown window
    // recreates it natively and can bury a box that is already open (the temporary-folder warning).
    void bring_to_front();

    // Left, Right, Delete and Ctrl+Z anywhere inside this window (not in others).
    void install_keyboard_bindings();

    // Asked before the window closes; false keeps it open (the guard may close it again later).
    void set_close_guard(std::function<bool()> guard) { close_guard_ = std::move(guard); }

signals:
    void step_preview_frame_requested(int delta);
    void delete_current_preview_frame_requested();
    void restore_deleted_preview_frame_requested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void _build_menu();
    void _build_ui(ProgressStatus& status, const QString& video_folder);
    QAction* add_entry(QMenu* menu, Command which, const char* text, bool enabled);
    bool handle_key(QObject* watched, QEvent* event);

    std::array<QAction*, static_cast<size_t>(Command::Count)> commands_{};
    QScrollArea* scroll_area_ = nullptr;
    ChartSurface* charts_ = nullptr;
    QLabel* status_label_ = nullptr;
    WheelAccumulator vertical_wheel_;
    WheelAccumulator horizontal_wheel_;
    bool keys_installed_ = false;
    std::function<bool()> close_guard_;
};

}  // namespace brivano::gui
