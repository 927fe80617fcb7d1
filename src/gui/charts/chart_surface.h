#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

namespace brivano::gui {

class ChartCanvas;
class ToolTip;
class SettingsModel;
class TextVar;
class TickCanvas;

// The chart surface of the main window: period line, the pie and bar canvases with their video
// buttons, the period slider, the animation and video controls, the ticks, the preview summary and
// the video status. It shows what it is told and reports what the user does; the operations
// behind it belong to the controllers.
class ChartSurface : public QWidget {
    Q_OBJECT
public:
    ChartSurface(TextVar* status_line, TextVar* video_status, const QString& video_folder, QWidget* parent = nullptr);

    // The duration entry and the 2D/3D choice edit their settings directly; the speed shows the
    // animation speed setting.
    void bind_settings(SettingsModel& settings);

    // No preview: the slider back to 0..0, the period line to "Keine Vorschau", the message on
    // both canvases and as the preview summary, no ticks.
    void clear(const QString& message);
    void set_period_text(const QString& text);
    void set_summary(const QString& text);
    void set_period_range(int last);
    // Moves the slider like a user would: its change is reported (period_changed).
    void move_period_slider(int index);
    void set_animation_enabled(bool enabled);
    // The animation button plays or, while the animation runs, stops it: its text says which.
    void show_animation_running(bool running);
    void set_speed(double speed);

    // Both chart canvases follow the visible content height (changed only when it differs).
    void resize_chart_canvases(int viewport_height);

    // The two video buttons usable (no render runs) and the cancel button the opposite.
    // Enabled: the two video buttons can start a render (and the cancel button cannot); without a
    // preview they stay disabled and their hints say why.
    void set_video_buttons_enabled(bool enabled, bool has_preview = true);
    QLabel* video_status_label() const { return video_status_label_; }
    void set_view_video_enabled(bool pie, bool hist);

    ChartCanvas* pie_canvas() const { return pie_canvas_; }
    ChartCanvas* hist_canvas() const { return hist_canvas_; }
    TickCanvas* tick_canvas() const { return tick_canvas_; }
    int period() const;
    QString period_text() const;
    QString summary() const;
    QString speed_text() const;

signals:
    void video_requested(const QString& chart);  // "pie" or "hist"
    void view_video_requested(const QString& chart);
    void animation_requested();
    void cancel_video_requested();
    void period_changed(int index);
    void speed_changed(double speed);
    void render_mode_clicked();
    // A scale chosen in the main window's choice (the setting holds it already).
    void scale_chosen();

private:
    QLabel* period_label_ = nullptr;
    ChartCanvas* pie_canvas_ = nullptr;
    ChartCanvas* hist_canvas_ = nullptr;
    QPushButton* pie_video_button_ = nullptr;
    QPushButton* hist_video_button_ = nullptr;
    QPushButton* pie_view_button_ = nullptr;
    QPushButton* hist_view_button_ = nullptr;
    QSlider* period_scale_ = nullptr;
    QPushButton* animate_button_ = nullptr;
    QPushButton* video_cancel_button_ = nullptr;
    QSlider* speed_scale_ = nullptr;
    QLabel* speed_label_ = nullptr;
    QLineEdit* duration_entry_ = nullptr;
    QComboBox* scale_combo_ = nullptr;
    ToolTip* pie_video_hint_ = nullptr;
    ToolTip* hist_video_hint_ = nullptr;
    QString pie_video_hint_text_;
    QString hist_video_hint_text_;
    QRadioButton* mode_2d_radio_ = nullptr;
    QRadioButton* mode_3d_radio_ = nullptr;
    TickCanvas* tick_canvas_ = nullptr;
    QLabel* preview_summary_label_ = nullptr;
    QLabel* video_status_label_ = nullptr;
};

// "1.0x": the speed with one decimal and a point, whatever the desktop's locale.
QString speed_label_text(double speed);

}  // namespace brivano::gui
