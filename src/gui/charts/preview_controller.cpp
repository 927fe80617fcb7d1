#include "gui/charts/preview_controller.h"

#include "gui/charts/chart_surface.h"
#include "gui/settings/settings_controller.h"
#include "gui/settings/settings_model.h"

#include <algorithm>

namespace brivano::gui {

PreviewController::PreviewController(ChartSurface& charts, SettingsController& settings, TaskRunner& tasks,
                                     QObject* parent)
    : QObject(parent), charts_(charts), settings_(settings), tasks_(tasks) {
    charts_.bind_settings(settings_.model());
    connect(&charts_, &ChartSurface::speed_changed, this, &PreviewController::on_animation_speed_changed);
    connect(&charts_, &ChartSurface::render_mode_clicked, this, &PreviewController::on_render_mode_changed);
}

void PreviewController::clear_charts(const QString& message) { charts_.clear(message); }

void PreviewController::on_animation_speed_changed(double speed) {
    const auto& key = workbench::keys::animation_speed;
    settings_.model().set(key, std::clamp(speed, key.range.low, key.range.high));
}

void PreviewController::on_render_mode_changed() {
    settings_.remember_settings_now();
    emit redraw_requested();
}

}  // namespace brivano::gui
