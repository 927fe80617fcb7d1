#pragma once

#include "gui/common/text_var.h"
#include "workbench/progress_texts.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QProgressBar;

namespace brivano::gui {

// The status line, the progress run with its texts, and the blinking analysis notice.
// Lives on the event-loop thread; workers reach it only through BrivanoApp::progress_callback.
class ProgressStatus : public QObject {
    Q_OBJECT
public:
    explicit ProgressStatus(QObject* parent = nullptr);

    TextVar status_var{QStringLiteral("Bereit.")};
    TextVar summary_var{QStringLiteral("Bitte zuerst eine Datenbank-, CSV- oder Excel-Datei laden.")};
    TextVar row_count_var;
    TextVar video_status_var;
    TextVar progress_action_var{QStringLiteral("Bereit.")};
    TextVar progress_eta_var;
    TextVar phase_timing_var;

    // The progress indicator as a range and a value (a range of 0..0 runs without a known end);
    // windows that show it bind a bar, which then follows every change.
    struct Indicator {
        int maximum = 100;
        int value = 0;
        bool operator==(const Indicator&) const = default;
    };
    const Indicator& indicator() const { return indicator_; }
    void bind_progress_bar(QProgressBar* bar);
    // The labels that blink (the notice line of each window that shows it).
    QList<QPointer<QLabel>> row_count_labels;

    // Render timing owned by the video job; read for the video status line.
    std::optional<double> video_started_at;
    // The first frame report of the running render with at least VIDEO_RATE_AFTER_FRAMES frames
    // (the earlier ones wait for the encoder to start): the rate is measured from there.
    std::optional<workbench::VideoRateStart> video_first_report;
    double video_estimate_seconds = 0.0;
    bool video_running = false;

    // Monotonic seconds; replaceable so that tests can let time pass.
    std::function<double()> clock;

    void start_progress(const QString& action);
    // Whose progress it is: a video render's counts are frames and also drive the video status line.
    enum class ProgressKind { other, video_frames };
    void update_progress(const QString& action, std::optional<int64_t> current, std::optional<int64_t> total,
                         ProgressKind kind = ProgressKind::other);
    void finish_progress(const QString& action = QStringLiteral("Bereit."));
    QString estimate_remaining(int64_t current, int64_t total) const;
    void update_video_generation_status(int64_t current, int64_t total);

    void start_analysis_notice(const QString& action, int estimate_seconds);
    void update_analysis_notice(const QString& action, std::optional<int64_t> current, std::optional<int64_t> total);
    void start_analysis_blink();
    void blink_analysis_notice();
    void stop_analysis_blink(bool reset = true);

    bool analysis_notice_active() const { return analysis_notice_active_; }
    bool analysis_blink_on() const { return analysis_blink_on_; }
    bool blink_pending() const { return blink_timer_.isActive(); }

    static constexpr const char* BLINK_BRIGHT = "#dc2626";
    static constexpr const char* BLINK_DARK = "#7f1d1d";
    static constexpr const char* NOTICE_REST = "#b91c1c";

signals:
    void indicator_changed();

private:
    void set_label_colour(const char* colour);
    void set_indicator(Indicator indicator);

    Indicator indicator_;
    double progress_started_at_ = 0.0;
    bool analysis_notice_active_ = false;
    bool analysis_blink_on_ = false;
    QTimer blink_timer_;
};

}  // namespace brivano::gui
