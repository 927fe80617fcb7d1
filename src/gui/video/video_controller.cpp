#include "gui/video/video_controller.h"

#include "gui/charts/chart_surface.h"
#include "gui/texts.h"
#include "gui/workbench/input_states.h"
#include "gui/workbench/progress_status.h"
#include "video/cancel.h"

#include <chrono>

namespace brivano::gui {

VideoController::VideoController(ChartSurface& charts, ProgressStatus& status, InputLock& inputs, QObject* parent)
    : QObject(parent), charts_(charts), status_(status), inputs_(inputs) {}

bool VideoController::running() const { return status_.video_running; }

void VideoController::start_job(double estimate_seconds) {
    status_.video_running = true;
    status_.video_started_at = status_.clock();
    status_.video_estimate_seconds = estimate_seconds;
    inputs_.set_inputs_enabled(false);
    charts_.set_video_running(true);
}

void VideoController::end_job() {
    status_.video_running = false;
    status_.video_started_at.reset();
    charts_.set_video_running(false);
}

void VideoController::video_cancelled() {
    status_.stop_analysis_blink(true);
    // Inputs first: enabling gives the cancel button its state from before the render back, and
    // the job's end then has the last word on it.
    inputs_.set_inputs_enabled(true);
    end_job();
    status_.finish_progress(QString::fromUtf8(texts::VIDEO_CANCELLED_PROGRESS));
    status_.video_status_var.set(QString::fromUtf8(texts::VIDEO_CANCELLED_STATUS));
}

void VideoController::on_failure() { end_job(); }

bool VideoController::is_cancellation(const std::exception& failure) {
    return dynamic_cast<const video::VideoCancelled*>(&failure) != nullptr;
}

}  // namespace brivano::gui
