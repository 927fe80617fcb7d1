#pragma once

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QObject>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>

namespace brivano::gui {

class ChartCanvas;
class ProgressStatus;
class TickCanvas;

// The main window's menus, its scrolling content with the chart surface, the hidden control
// panel whose lists other windows copy, and the status line.
class MainWindow : public QObject {
    Q_OBJECT
public:
    MainWindow(QMainWindow* root, ProgressStatus* status);

    void _build_menu();
    void _build_ui();
    QWidget* build_visible_chart_surface(QWidget* parent);

    // Both chart canvases follow the visible content height (changed only when it differs).
    void resize_chart_canvases(int viewport_height);
    // Scrolls the content by whole units; returns the units applied.
    int on_mousewheel(int delta);
    int on_shift_mousewheel(int delta);

    QMainWindow* root;
    ProgressStatus* status;

    // Menus and their entries.
    QMenu* file_menu = nullptr;
    QMenu* action_menu = nullptr;
    QMenu* settings_menu = nullptr;
    QMenu* filter_menu = nullptr;
    QMenu* help_menu = nullptr;
    QAction* load_file_action = nullptr;
    QAction* load_last_file_action = nullptr;
    QAction* quit_action = nullptr;
    QAction* inspect_action = nullptr;
    QAction* export_action = nullptr;
    QAction* table_all_action = nullptr;
    QAction* table_filtered_action = nullptr;
    QAction* table_all_external_action = nullptr;
    QAction* table_filtered_external_action = nullptr;
    QAction* order_editor_action = nullptr;
    QAction* settings_data_action = nullptr;
    QAction* settings_fields_action = nullptr;
    QAction* settings_numbers_action = nullptr;
    QAction* settings_video_action = nullptr;
    QAction* settings_font_action = nullptr;
    QAction* choose_background_action = nullptr;
    QAction* clear_background_action = nullptr;
    QAction* save_settings_action = nullptr;
    QAction* exclude_values_action = nullptr;
    QAction* exclude_periods_action = nullptr;
    QAction* detected_aggregates_action = nullptr;
    QAction* hide_aggregates_action = nullptr;
    QAction* reset_filters_action = nullptr;
    QAction* help_pdf_action = nullptr;
    QAction* about_action = nullptr;

    // Scrolling content and status line.
    QScrollArea* scroll_area = nullptr;
    QWidget* content = nullptr;
    QLabel* status_label = nullptr;

    // The control panel: built, then taken off the display.
    QWidget* control_panel = nullptr;
    QComboBox* dataset_combo = nullptr;
    QComboBox* time_combo = nullptr;
    QComboBox* category_combo = nullptr;
    QComboBox* value_combo = nullptr;
    QComboBox* filter_field_combo = nullptr;
    QComboBox* filter_value_combo = nullptr;
    QListWidget* suggestion_list = nullptr;
    QListWidget* preview = nullptr;
    QProgressBar* progress_bar = nullptr;
    QLabel* progress_action_label = nullptr;
    QLabel* progress_eta_label = nullptr;
    QLabel* phase_timing_label = nullptr;
    QLabel* row_count_label = nullptr;
    QLabel* panel_video_status_label = nullptr;

    // The chart surface.
    QLabel* period_label = nullptr;
    ChartCanvas* pie_canvas = nullptr;
    ChartCanvas* hist_canvas = nullptr;
    QPushButton* pie_video_button = nullptr;
    QPushButton* hist_video_button = nullptr;
    QPushButton* pie_view_button = nullptr;
    QPushButton* hist_view_button = nullptr;
    QSlider* period_scale = nullptr;
    QPushButton* animate_button = nullptr;
    QPushButton* video_cancel_button = nullptr;
    QSlider* speed_scale = nullptr;
    QLabel* speed_label = nullptr;
    QLineEdit* duration_entry = nullptr;
    QRadioButton* mode_2d_radio = nullptr;
    QRadioButton* mode_3d_radio = nullptr;
    TickCanvas* tick_canvas = nullptr;
    QLabel* preview_summary_label = nullptr;
    QLabel* video_status_label = nullptr;

    // Observable display texts of the chart surface.
    QString period_text = QStringLiteral("Keine Vorschau");
    QString preview_summary_text = QStringLiteral("Die Grafiken erscheinen nach der Feldauswahl.");

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* add_entry(QMenu* menu, const char* text, bool enabled);
};

}  // namespace brivano::gui
