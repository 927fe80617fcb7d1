#pragma once

#include <QObject>

#include <exception>

namespace brivano::gui {

class ChartSurface;
class InputLock;
class ProgressStatus;

// The render job's state on the event loop: whether a render runs, since when, and how it ends.
class VideoController : public QObject {
    Q_OBJECT
public:
    VideoController(ChartSurface& charts, ProgressStatus& status, InputLock& inputs, QObject* parent = nullptr);

    bool running() const;
    // A render starts: every input is disabled except the cancel button.
    void start_job(double estimate_seconds);
    // The render was cancelled by the user: inputs back, "Videoerzeugung abgebrochen.".
    void video_cancelled();
    // Any failure ends the job without a word of its own (the error handler speaks).
    void on_failure();
    // Whether an exception from a render worker means the user cancelled it.
    static bool is_cancellation(const std::exception& failure);

private:
    void end_job();

    ChartSurface& charts_;
    ProgressStatus& status_;
    InputLock& inputs_;
};

}  // namespace brivano::gui
