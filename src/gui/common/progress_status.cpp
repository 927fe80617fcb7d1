/*
 * Turns progress reports into a bar range, status texts and a blinking notice. A run goes from
 * start_progress, which takes the start time, through update_progress to finish_progress;
 * remaining and running times are measured from that start with clock. Texts reach the windows
 * through the TextVar members, the bar through indicator_changed. The analysis notice has its own
 * start and stop, and finish_progress does not end it.
 */
#include "gui/common/progress_status.h"

#include "workbench/progress_texts.h"

#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <chrono>

namespace brivano::gui {

namespace {

double steady_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// The start time is taken here as well, so elapsed times are defined even before the first run.
ProgressStatus::ProgressStatus(QObject* parent) : QObject(parent), clock(steady_seconds) {
    progress_started_at_ = clock();
    // Single shot, because blink_analysis_notice starts the timer again for the next colour
    // change.
    blink_timer_.setSingleShot(true);
    blink_timer_.setInterval(450);
    connect(&blink_timer_, &QTimer::timeout, this, &ProgressStatus::blink_analysis_notice);
}

void ProgressStatus::start_progress(const QString& action) {
    progress_started_at_ = clock();
    progress_action_var.set(action);
    status_var.set(action);
    progress_eta_var.set(QStringLiteral("Restzeit: ..."));
    phase_timing_var.set(QString());
    set_indicator({0, 0});  // running without a known end
}

void ProgressStatus::update_progress(const QString& action, std::optional<int64_t> current,
                                     std::optional<int64_t> total, ProgressKind kind) {
    progress_action_var.set(action);
    status_var.set(action);
    update_analysis_notice(action, current, total);
    // Without a current count or a non-zero total there is no fraction to show: the indicator
    // stays as it was and the text gives the time since the start.
    if (total && *total != 0 && current) {
        // QProgressBar takes int, so the 64-bit counts are clamped. A report of 300 of 250 gives
        // maximum 250 and value 250; a negative total gives maximum 1 and value 0.
        int maximum = static_cast<int>(std::clamp<int64_t>(std::max<int64_t>(*total, 1), 1, INT32_MAX));
        set_indicator({maximum, static_cast<int>(std::clamp<int64_t>(std::min(*current, *total), 0, maximum))});
        progress_eta_var.set(estimate_remaining(*current, *total));
        if (video_running && kind == ProgressKind::video_frames) update_video_generation_status(*current, *total);
    } else {
        progress_eta_var.set(QString::fromStdString(workbench::running_since_text(clock() - progress_started_at_)));
    }
}

void ProgressStatus::finish_progress(const QString& action) {
    // Back to an empty bar of known length, which also ends the busy display of 0..0.
    set_indicator({100, 0});
    progress_action_var.set(action);
    status_var.set(action);
    progress_eta_var.set(QString());
}

QString ProgressStatus::estimate_remaining(int64_t current, int64_t total) const {
    return QString::fromStdString(workbench::estimate_remaining_text(current, total, clock() - progress_started_at_));
}

// video_first_report is filled only while empty, so the job that owns it has to clear it between
// renders for the rate to start afresh.
void ProgressStatus::update_video_generation_status(int64_t current, int64_t total) {
    if (!video_started_at) return;
    const double elapsed = clock() - *video_started_at;
    // The first frames go into the pipe before the encoder has started reading; the rate is
    // measured from a report past them, so that the encoder's start does not count as drawing.
    if (!video_first_report && current >= workbench::VIDEO_RATE_AFTER_FRAMES)
        video_first_report = workbench::VideoRateStart{elapsed, current};
    std::string text =
        workbench::video_generation_status_text(current, total, elapsed, video_estimate_seconds, video_first_report);
    // An empty text leaves the previous status line standing.
    if (!text.empty()) video_status_var.set(QString::fromStdString(text));
}

void ProgressStatus::start_analysis_notice(const QString& action, int estimate_seconds) {
    analysis_notice_active_ = true;
    // An estimate below one second is shown as 1.
    row_count_var.set(action + QStringLiteral(". Es dauert noch etwa ") +
                      QString::number(std::max(1, estimate_seconds)) + QStringLiteral(" Sekunden."));
    start_analysis_blink();
}

void ProgressStatus::update_analysis_notice(const QString& action, std::optional<int64_t> current,
                                            std::optional<int64_t> total) {
    if (!analysis_notice_active_) return;
    // A current count of 0 gives no rate yet, so the elapsed seconds are shown instead.
    if (total && *total != 0 && current && *current > 0) {
        QString remaining = estimate_remaining(*current, *total);
        remaining.remove(0, QStringLiteral("Restzeit: ").size());
        row_count_var.set(action + QStringLiteral(". Es dauert noch etwa ") + remaining + QStringLiteral("."));
    } else {
        long long seconds = static_cast<long long>(std::max(0.0, clock() - progress_started_at_));
        row_count_var.set(action + QStringLiteral(". Analyse läuft seit ") + QString::number(seconds) +
                          QStringLiteral(" Sekunden."));
    }
}

void ProgressStatus::start_analysis_blink() {
    blink_timer_.stop();
    // Starting from off makes the first flip bright, at once rather than after an interval.
    analysis_blink_on_ = false;
    blink_analysis_notice();
}

void ProgressStatus::blink_analysis_notice() {
    analysis_blink_on_ = !analysis_blink_on_;
    set_label_colour(analysis_blink_on_ ? BLINK_BRIGHT : BLINK_DARK);
    blink_timer_.start();
}

void ProgressStatus::stop_analysis_blink(bool reset) {
    blink_timer_.stop();
    // With reset false only the timer stops: the colour stays where it was and later updates still
    // rewrite the notice.
    if (reset) {
        analysis_notice_active_ = false;
        set_label_colour(NOTICE_REST);
    }
}

void ProgressStatus::set_label_colour(const char* colour) {
    const QString style = QStringLiteral("color: %1;").arg(QLatin1String(colour));
    for (const QPointer<QLabel>& label : row_count_labels)
        if (label) label->setStyleSheet(style);
}

void ProgressStatus::set_indicator(Indicator indicator) {
    // An equal report sends no signal, so bound bars are not touched for it.
    if (indicator == indicator_) return;
    indicator_ = indicator;
    emit indicator_changed();
}

void ProgressStatus::bind_progress_bar(QProgressBar* bar) {
    QPointer<QProgressBar> guarded(bar);
    auto show = [this, guarded] {
        if (!guarded) return;
        // The range comes first, as setValue ignores a value outside the current one: 250 would be
        // lost on a bar still at 0..100.
        guarded->setRange(0, indicator_.maximum);
        guarded->setValue(indicator_.value);
    };
    // Called once directly, since the signal reports only later changes.
    show();
    connect(this, &ProgressStatus::indicator_changed, bar, show);
}

}  // namespace brivano::gui
