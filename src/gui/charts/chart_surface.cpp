/*
 * Builds the widgets around the two charts and turns clicks and slider moves into signals. The
 * widgets themselves hold the shown state: the getters read the slider and the labels, and the
 * setters write to them. The constructor creates and connects everything, and bind_settings() then
 * ties the duration, mode, scale and speed controls to the settings model. Setters that must not
 * look like a user action block the slider's signals, while move_period_slider() lets the change
 * through.
 */
#include "gui/charts/chart_surface.h"

#include "core/text_form.h"
#include "gui/charts/chart_canvas.h"
#include "gui/common/hover_hint.h"
#include "gui/common/text_var.h"
#include "gui/settings/setting_binding.h"
#include "gui/settings/settings_model.h"
#include "gui/texts.h"
#include "gui/workbench/layout_rules.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace brivano::gui {

QString speed_label_text(double speed) { return QString::fromStdString(core::fixed_text(speed, 1)) + QLatin1Char('x'); }

namespace {

QPushButton* named_button(const char* text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

}  // namespace

ChartSurface::ChartSurface(TextVar* status_line, TextVar* video_status, const QString& video_folder, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("chart_surface"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    period_label_ = new QLabel(QString::fromUtf8(texts::NO_PREVIEW), this);
    period_label_->setObjectName(QStringLiteral("period_label"));
    period_label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(period_label_);

    auto* chart_row = new QWidget(this);
    auto* row_layout = new QHBoxLayout(chart_row);
    row_layout->setContentsMargins(0, 0, 0, 0);
    row_layout->setSpacing(6);
    pie_canvas_ = new ChartCanvas(chart_row);
    hist_canvas_ = new ChartCanvas(chart_row);
    pie_canvas_->setObjectName(QStringLiteral("pie_canvas"));
    hist_canvas_->setObjectName(QStringLiteral("hist_canvas"));
    row_layout->addWidget(pie_canvas_, 1);
    row_layout->addWidget(hist_canvas_, 1);
    // The canvas is the parent from the start, and placing the button below only records its
    // corner and positions it. No layout manages these four buttons.
    pie_video_button_ = named_button(texts::VIDEO_PIE, "pie_video_button", pie_canvas_);
    hist_video_button_ = named_button(texts::VIDEO_HIST, "hist_video_button", hist_canvas_);
    pie_view_button_ = named_button(texts::VIEW_VIDEO, "pie_view_button", pie_canvas_);
    hist_view_button_ = named_button(texts::VIEW_VIDEO, "hist_view_button", hist_canvas_);
    pie_canvas_->place_bottom_right(pie_video_button_);
    hist_canvas_->place_bottom_right(hist_video_button_);
    pie_canvas_->place_bottom_left(pie_view_button_);
    hist_canvas_->place_bottom_left(hist_view_button_);
    pie_view_button_->setEnabled(false);
    hist_view_button_->setEnabled(false);
    // The render itself arrives with the video job; until then its buttons cannot start anything.
    pie_video_button_->setEnabled(false);
    hist_video_button_->setEnabled(false);
    layout->addWidget(chart_row, 1);

    period_scale_ = new QSlider(Qt::Horizontal, this);
    period_scale_->setObjectName(QStringLiteral("period_scale"));
    // With the range 0..0 the slider cannot move, so no period is reported before
    // set_period_range() widens it.
    period_scale_->setRange(0, 0);
    layout->addWidget(period_scale_);

    auto* controls = new QWidget(this);
    auto* controls_layout = new QHBoxLayout(controls);
    controls_layout->setContentsMargins(0, 0, 0, 0);
    animate_button_ = named_button(texts::PLAY_ANIMATION, "animate_button", controls);
    animate_button_->setEnabled(false);
    // As wide as its longer text, so that nothing beside it moves when the text changes.
    animate_button_->setText(QString::fromUtf8(texts::PAUSE_ANIMATION));
    const int pause_width = animate_button_->sizeHint().width();
    animate_button_->setText(QString::fromUtf8(texts::PLAY_ANIMATION));
    animate_button_->setMinimumWidth(std::max(pause_width, animate_button_->sizeHint().width()));
    video_cancel_button_ = named_button(texts::CANCEL_VIDEO, "video_cancel_button", controls);
    video_cancel_button_->setEnabled(false);
    speed_scale_ = new QSlider(Qt::Horizontal, controls);
    speed_scale_->setObjectName(QStringLiteral("speed_scale"));
    speed_scale_->setRange(25, 1000);  // hundredths: 0.25 to 10.0
    // The range and value are set before the signals are connected at the end of the constructor,
    // so these first values are not reported as changes made by the user.
    speed_scale_->setValue(100);
    speed_label_ = new QLabel(speed_label_text(1.0), controls);
    speed_label_->setObjectName(QStringLiteral("speed_label"));
    // Five digits leave room for the longest speed text, "10.0x", so the controls beside the label
    // keep their place when it changes from "9.9x" to "10.0x".
    speed_label_->setMinimumWidth(speed_label_->fontMetrics().horizontalAdvance(QStringLiteral("00000")));
    duration_entry_ = new QLineEdit(QStringLiteral("30"), controls);
    duration_entry_->setObjectName(QStringLiteral("duration_entry"));
    duration_entry_->setMaximumWidth(duration_entry_->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12);
    scale_combo_ = new QComboBox(controls);
    scale_combo_->setObjectName(QStringLiteral("scale_combo"));
    // The length is passed along because a string_view need not end in a zero character.
    for (std::string_view option : workbench::keys::histogram_scale.options)
        scale_combo_->addItem(QString::fromUtf8(option.data(), static_cast<qsizetype>(option.size())));
    mode_2d_radio_ = new QRadioButton(QStringLiteral("2D"), controls);
    mode_3d_radio_ = new QRadioButton(QStringLiteral("3D"), controls);
    mode_2d_radio_->setObjectName(QStringLiteral("mode_2d_radio"));
    mode_3d_radio_->setObjectName(QStringLiteral("mode_3d_radio"));
    mode_2d_radio_->setChecked(true);
    // The group makes the two buttons exclude each other and is owned by the controls widget, so
    // it needs no member of its own.
    auto* mode_group = new QButtonGroup(controls);
    mode_group->addButton(mode_2d_radio_);
    mode_group->addButton(mode_3d_radio_);
    controls_layout->addWidget(animate_button_);
    controls_layout->addWidget(video_cancel_button_);
    controls_layout->addWidget(new QLabel(QString::fromUtf8(texts::SPEED), controls));
    controls_layout->addWidget(speed_scale_, 1);
    controls_layout->addWidget(speed_label_);
    controls_layout->addWidget(new QLabel(QString::fromUtf8(texts::DURATION), controls));
    controls_layout->addWidget(duration_entry_);
    auto* scale_label = new QLabel(QString::fromUtf8(texts::SCALE), controls);
    scale_label->setBuddy(scale_combo_);
    controls_layout->addWidget(scale_label);
    controls_layout->addWidget(scale_combo_);
    controls_layout->addWidget(mode_2d_radio_);
    controls_layout->addWidget(mode_3d_radio_);
    layout->addWidget(controls);

    tick_canvas_ = new TickCanvas(this);
    tick_canvas_->setObjectName(QStringLiteral("tick_canvas"));
    layout->addWidget(tick_canvas_);

    preview_summary_label_ = new QLabel(QString::fromUtf8(texts::PREVIEW_SUMMARY_START), this);
    preview_summary_label_->setObjectName(QStringLiteral("preview_summary_label"));
    bind_wrap(preview_summary_label_);
    layout->addWidget(preview_summary_label_);
    video_status_label_ = new QLabel(this);
    video_status_label_->setObjectName(QStringLiteral("video_status_label"));
    bind_wrap(video_status_label_);
    // The video status variable may be null; the label then simply stays without a binding.
    if (video_status) video_status->bind(video_status_label_);
    layout->addWidget(video_status_label_);

    auto hint = [status_line](QWidget* widget, const QString& text) { bind_hint(widget, text, status_line); };
    pie_video_hint_text_ = QString::fromUtf8(texts::HINT_VIDEO_PIE) + video_folder;
    hist_video_hint_text_ = QString::fromUtf8(texts::HINT_VIDEO_HIST) + video_folder;
    // These two hints are kept in members because set_video_buttons_enabled() swaps their texts.
    // The hints made through the lambda keep the text they get here.
    pie_video_hint_ = bind_hint(pie_video_button_, pie_video_hint_text_, status_line);
    hist_video_hint_ = bind_hint(hist_video_button_, hist_video_hint_text_, status_line);
    hint(pie_canvas_, QString::fromUtf8(texts::HINT_PIE_CANVAS));
    hint(hist_canvas_, QString::fromUtf8(texts::HINT_HIST_CANVAS));
    hint(pie_view_button_, QString::fromUtf8(texts::HINT_VIEW_PIE));
    hint(hist_view_button_, QString::fromUtf8(texts::HINT_VIEW_HIST));
    hint(period_scale_, QString::fromUtf8(texts::HINT_SLIDER));
    hint(animate_button_, QString::fromUtf8(texts::HINT_ANIMATE));
    hint(video_cancel_button_, QString::fromUtf8(texts::HINT_CANCEL_VIDEO));
    hint(duration_entry_, QString::fromUtf8(texts::HINT_DURATION));
    hint(scale_combo_, QString::fromUtf8(texts::HINT_SCALE));
    hint(mode_2d_radio_, QString::fromUtf8(texts::HINT_MODE_2D));
    hint(mode_3d_radio_, QString::fromUtf8(texts::HINT_MODE_3D));
    hint(tick_canvas_, QString::fromUtf8(texts::HINT_TICKS));

    connect(pie_video_button_, &QPushButton::clicked, this, [this] { emit video_requested(QStringLiteral("pie")); });
    connect(hist_video_button_, &QPushButton::clicked, this, [this] { emit video_requested(QStringLiteral("hist")); });
    connect(pie_view_button_, &QPushButton::clicked, this,
            [this] { emit view_video_requested(QStringLiteral("pie")); });
    connect(hist_view_button_, &QPushButton::clicked, this,
            [this] { emit view_video_requested(QStringLiteral("hist")); });
    connect(animate_button_, &QPushButton::clicked, this, &ChartSurface::animation_requested);
    connect(video_cancel_button_, &QPushButton::clicked, this, &ChartSurface::cancel_video_requested);
    // valueChanged also fires for changes made by code, not just by the user. That is why clear()
    // and set_period_range() block the slider's signals and move_period_slider() does not.
    connect(period_scale_, &QSlider::valueChanged, this, &ChartSurface::period_changed);
    // The slider counts whole hundredths, so position 250 is reported as speed 2.5. set_speed()
    // does the reverse.
    connect(speed_scale_, &QSlider::valueChanged, this,
            [this](int hundredths) { emit speed_changed(hundredths / 100.0); });
}

void ChartSurface::bind_settings(SettingsModel& settings) {
    bind_line_edit(settings, workbench::keys::video_duration_seconds, duration_entry_);
    bind_radio_button(settings, workbench::keys::render_mode, mode_2d_radio_, QStringLiteral("2D"));
    bind_radio_button(settings, workbench::keys::render_mode, mode_3d_radio_, QStringLiteral("3D"));
    bind_combo_box(settings, workbench::keys::histogram_scale, scale_combo_);
    // textActivated fires for a choice made by the user, not for a text set by code, so loading
    // settings into the box is not reported. It is connected after bind_combo_box() so that the
    // setting is written first.
    connect(scale_combo_, &QComboBox::textActivated, this, &ChartSurface::scale_chosen);
    // After the bindings, so that the setting holds the new style when the click is reported.
    for (QRadioButton* radio : {mode_2d_radio_, mode_3d_radio_})
        connect(radio, &QRadioButton::clicked, this, &ChartSurface::render_mode_clicked);
    // The function keeps a reference to the settings model, which therefore has to outlive the
    // observation. It runs once by hand, because observing reports later changes and the current
    // speed must be shown now.
    auto show_speed = [this, &settings] { set_speed(settings.get(workbench::keys::animation_speed)); };
    show_speed();
    observe(settings, workbench::keys::animation_speed, this, show_speed);
}

void ChartSurface::clear(const QString& message) {
    {
        // Shrinking the range pulls the value down to 0, which would emit period_changed and make
        // a listener draw a period while the preview is being taken away.
        const QSignalBlocker block(period_scale_);
        period_scale_->setRange(0, 0);
        period_scale_->setValue(0);
    }
    period_label_->setText(QString::fromUtf8(texts::NO_PREVIEW));
    preview_summary_label_->setText(message);
    pie_canvas_->show_message(message);
    hist_canvas_->show_message(message);
    tick_canvas_->clear();
}

void ChartSurface::set_period_text(const QString& text) { period_label_->setText(text); }
void ChartSurface::set_summary(const QString& text) { preview_summary_label_->setText(text); }

void ChartSurface::set_period_range(int last) {
    const QSignalBlocker block(period_scale_);
    // The argument is the last index, not the count: 12 periods are passed as 11. A negative value
    // becomes 0. Signals are blocked because a smaller range can force the slider to another
    // value.
    period_scale_->setRange(0, std::max(0, last));
}

// QSlider reports a change only when the value differs, so moving it to where it already stands
// emits nothing. Callers that need a redraw in that case have to start it themselves.
void ChartSurface::move_period_slider(int index) { period_scale_->setValue(index); }

void ChartSurface::set_animation_enabled(bool enabled) { animate_button_->setEnabled(enabled); }

// Changes just the text of the button; the animation itself is run by the caller, which has to
// call this on each start and stop.
void ChartSurface::show_animation_running(bool running) {
    animate_button_->setText(QString::fromUtf8(running ? texts::PAUSE_ANIMATION : texts::PLAY_ANIMATION));
}

void ChartSurface::set_speed(double speed) {
    // Without the blocker a speed coming from the settings would be reported as a user change,
    // written to the settings and arrive here again.
    const QSignalBlocker block(speed_scale_);
    // Rounding matters because 1.15 * 100 is slightly below 115 in floating point, and a plain
    // cast would put the slider at 114.
    speed_scale_->setValue(static_cast<int>(std::lround(speed * 100)));
    speed_label_->setText(speed_label_text(speed));
}

void ChartSurface::resize_chart_canvases(int viewport_height) {
    int height = chart_canvas_height(viewport_height);
    for (ChartCanvas* canvas : {pie_canvas_, hist_canvas_})
        if (canvas->minimumHeight() != height) canvas->setMinimumHeight(height);
}

void ChartSurface::set_video_buttons_enabled(bool enabled, bool has_preview) {
    // While a render runs (enabled is false) the cancel button alone can be used. When idle with a
    // preview, both video buttons can be used. When idle without a preview, all three are
    // disabled.
    pie_video_button_->setEnabled(enabled && has_preview);
    hist_video_button_->setEnabled(enabled && has_preview);
    video_cancel_button_->setEnabled(!enabled);
    const QString why = QString::fromUtf8(texts::HINT_VIDEO_NO_PREVIEW);
    // The hint depends on the preview alone, so during a render the buttons are disabled but still
    // show their normal text with the folder.
    pie_video_hint_->set_text(has_preview ? pie_video_hint_text_ : why);
    hist_video_hint_->set_text(has_preview ? hist_video_hint_text_ : why);
}

void ChartSurface::set_view_video_enabled(bool pie, bool hist) {
    // The two charts are switched separately, because a video may exist for one and not for the
    // other.
    pie_view_button_->setEnabled(pie);
    hist_view_button_->setEnabled(hist);
}

int ChartSurface::period() const { return period_scale_->value(); }
// The text is read back from the label, so there is no second copy that could differ from what is
// shown.
QString ChartSurface::period_text() const { return period_label_->text(); }
QString ChartSurface::summary() const { return preview_summary_label_->text(); }
QString ChartSurface::speed_text() const { return speed_label_->text(); }

}  // namespace brivano::gui
