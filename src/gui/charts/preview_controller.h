#pragma once

#include "charts/colors.h"
#include "charts/draw_ops.h"
#include "core/table.h"
#include "gui/charts/bar_picture_source.h"
#include "gui/common/text_var.h"
#include "workbench/chart_settings.h"
#include "workbench/column_index.h"
#include "workbench/preview_pipeline.h"

#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brivano::video {
class DrawPainter;
}

namespace brivano::gui {

class ChartSurface;
class ProgressStatus;
class SettingsController;
class TaskContext;
class TaskRunner;

// The field and category list: "{category}: {value}" for the shown period, made only for the
// rows a view asks for (thousands of categories are not formatted at every animation step).
class CategoryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void show(workbench::SharedSnapshots data, std::size_t period, charts::NumberStyle style);
    void clear();
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    workbench::SharedSnapshots data_;
    std::size_t period_ = 0;
    charts::NumberStyle style_;
};

// What is computed once per delivered data set, not per drawn period: on the worker for built
// results, and kept beside the cache for hits.
struct PreviewPresentation {
    charts::ColorMap colours;
    double hist_max = 1.0;
};
std::shared_ptr<const PreviewPresentation> make_presentation(const core::SnapshotData& data);

// The preview: it asks the pipeline for snapshot data of the current selection (a cache hit is
// answered at once, a miss is built on a worker and only the newest request is shown), keeps the
// delivered data, and draws the period chosen on the slider on both canvases, with the tick
// strip, the texts around them and the animation.
class PreviewController : public QObject {
    Q_OBJECT
public:
    // What the preview needs from the rest of the workbench: the loaded source and its key, the
    // column indexes shared with the filter (built once per source and column), and what runs at
    // the start of each refresh (the filter reloads the period exclusions there).
    struct Inputs {
        std::function<core::DataSourcePtr()> source;
        std::function<std::string()> source_key;
        std::shared_ptr<workbench::ColumnIndexCache> columns;
        std::function<void()> before_refresh;
    };
    PreviewController(ChartSurface& charts, SettingsController& settings, TaskRunner& tasks, ProgressStatus& status,
                      Inputs inputs, QObject* parent = nullptr);
    ~PreviewController() override;

    // --- the pipeline ---
    void refresh_charts();
    // The same; its complete preview leaves `done` on the status line instead of "Diagramm-Vorschau
    // bereit.", so that what caused the refresh stays readable.
    void refresh_charts_saying(const QString& done);
    // A remark about the source (the lines its load skipped) that the status line of the next
    // finished preview says behind its own text, once; an empty one drops a remark not yet said.
    void add_status_note(const QString& note);
    void clear_preview_cache();
    // A new source is current: cached results and running requests of the old one are worthless.
    void source_changed();
    void show_preview(const workbench::PreviewResult& result,
                      std::shared_ptr<const PreviewPresentation> presentation = nullptr);

    // --- the charts ---
    void clear_charts(const QString& message);
    void draw_charts(std::optional<int> index = std::nullopt, bool redraw_ticks = true);
    void draw_slider_ticks(std::optional<int> index = std::nullopt);
    void draw_pending_slider_message();
    void on_period_slider(int value);
    void step_preview_frame(int step);

    // --- the animation ---
    void start_animation(std::optional<int> start = std::nullopt);
    void stop_animation();
    // The animation button: stops a running animation, else starts one at the slider.
    void toggle_animation();
    bool animation_running() const { return animation_timer_.isActive(); }
    int animation_delay_ms() const;
    void on_animation_speed_changed(double speed);
    // The bar style changed: saved at once, then the charts are drawn again.
    void on_render_mode_changed();
    // Fonts changed: the painter resolves them again before the next drawing.
    void fonts_changed();

    // --- state, for the other parts and for tests ---
    uint64_t preview_request_id() const { return preview_request_id_; }
    const workbench::SharedSnapshots& preview_data() const { return data_; }
    const std::vector<std::string>& preview_periods() const;
    int preview_index() const { return preview_index_; }
    double preview_hist_max_value() const { return hist_max_; }
    const charts::ColorMap& preview_color_map() const { return colours_; }
    // The period currently shown, or nothing without a preview.
    std::optional<std::string> current_period() const;
    workbench::PreviewCache& cache() { return cache_; }
    workbench::ColumnIndexCache& columns() { return *columns_; }
    CategoryListModel& category_list() { return category_list_; }
    BarPictureSource& bar_pictures() { return pictures_; }
    // The labels of the bars drawn last.
    const std::vector<std::string>& shown_labels() const { return shown_labels_; }
    TextVar aggregation_label;

    // "Zusammenführung: …" label and the redraw hooks of other parts.
    static constexpr int ANIMATION_MAX_FRAMES = 180;
    static constexpr int ANIMATION_DELAY_MS = 150;

signals:
    void redraw_requested();
    // A delivered result was shown (partial or complete).
    void preview_shown(bool partial);
    // The charts show no preview any more (another source, no values, a refusal).
    void charts_cleared();

private:
    void animate_frames();
    void update_category_list(std::size_t period);
    void run_request(workbench::PreviewRequest request);
    std::function<void()> build_on_worker(workbench::PreviewRequest request, const TaskContext& context);
    void run_request_from_rows(uint64_t id, std::chrono::steady_clock::time_point started);
    std::shared_ptr<const PreviewPresentation> presentation_for(const workbench::SharedSnapshots& data);
    void keep_presentation(const workbench::SharedSnapshots& data, std::shared_ptr<const PreviewPresentation> made);
    std::shared_ptr<const video::DrawPainter> painter();
    void remember_selection();
    // Reads the pictures of the delivered data's categories from the chosen folder (when they are
    // not the ones held, or `again` when the folder was set anew).
    void want_bar_pictures(bool again = false);
    void bar_pictures_changed();
    // `done` with the status note behind it, which is then said.
    QString with_status_note(QString done);

    ChartSurface& charts_;
    SettingsController& settings_;
    TaskRunner& tasks_;
    ProgressStatus& status_;
    std::function<core::DataSourcePtr()> source_;
    std::function<std::string()> source_key_;
    std::function<void()> before_refresh_;

    workbench::PreviewCache cache_;
    std::shared_ptr<workbench::ColumnIndexCache> columns_;
    uint64_t load_generation_ = 0;
    uint64_t preview_request_id_ = 0;

    // The delivered data and what is computed once per delivery.
    workbench::SharedSnapshots data_;
    charts::ColorMap colours_;
    double hist_max_ = 1.0;
    // The chart spec of the current settings over the delivered data. It follows the settings at
    // every drawing; its fixed labels are computed again only when the data, the limit or the
    // manual order changed (a walk over all periods per animation step is too much).
    const workbench::ChartSpec& chart_spec(const workbench::Settings& settings);
    const core::SnapshotData* spec_data_ = nullptr;
    std::optional<workbench::ChartSpec> spec_;
    std::string source_text_;
    std::string url_text_;
    int preview_index_ = 0;
    QString done_status_;
    QString status_note_;

    CategoryListModel category_list_;
    // Presentations of recently delivered data sets, for cache hits.
    std::vector<std::pair<std::weak_ptr<const core::SnapshotData>, std::shared_ptr<const PreviewPresentation>>>
        presentations_;
    std::shared_ptr<const video::DrawPainter> painter_;
    BarPictureSource pictures_;
    std::vector<std::string> shown_labels_;

    QTimer animation_timer_;
    std::vector<int> animation_positions_;
    size_t animation_position_ = 0;
    bool animation_setting_slider_ = false;
};

// The positions an animation run visits: from `start` in steps of max(1, count / 180), with the
// last period always included.
std::vector<int> animation_positions(int count, int start);

}  // namespace brivano::gui
