#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

namespace brivano::gui {

class ChartSurface;
class SettingsController;
class TaskRunner;

// The preview on the chart surface: its requests, the slider and the animation speed. Results of
// preview computations arrive through the task runner; only the newest request is shown.
class PreviewController : public QObject {
    Q_OBJECT
public:
    PreviewController(ChartSurface& charts, SettingsController& settings, TaskRunner& tasks, QObject* parent = nullptr);

    // No preview: the slider at 0..0 and the message on both canvases and as the summary.
    void clear_charts(const QString& message);
    void on_animation_speed_changed(double speed);
    // The bar style changed: saved at once, then the charts are drawn again.
    void on_render_mode_changed();

    // Request numbers of preview computations; a result of an older one is never shown.
    uint64_t preview_request_id() const { return preview_request_id_; }

signals:
    void redraw_requested();

private:
    ChartSurface& charts_;
    SettingsController& settings_;
    TaskRunner& tasks_;
    uint64_t preview_request_id_ = 0;
};

}  // namespace brivano::gui
