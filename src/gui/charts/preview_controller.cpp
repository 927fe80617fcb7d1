/*
 * Turns the current source and settings into a drawn preview. A refresh gives the request a new
 * number, looks in the cache and, on a miss, builds on a worker; results come back to
 * show_preview(), which ignores outdated numbers. That function stores the data, colours and
 * maximum as the state draw_charts() uses for any period. The slider, single steps and the
 * animation then just change preview_index_ and draw again. Fonts and pictures live in a shared
 * painter that is thrown away when either changes.
 */
#include "gui/charts/preview_controller.h"

#include "charts/chart_layout.h"
#include "charts/items.h"
#include "charts/number_format.h"
#include "charts/titles.h"
#include "core/unicode.h"
#include "gui/charts/chart_canvas.h"
#include "gui/charts/chart_surface.h"
#include "gui/common/progress_status.h"
#include "gui/qt_text.h"
#include "gui/settings/settings_controller.h"
#include "gui/settings/settings_model.h"
#include "gui/task_runner.h"
#include "gui/texts.h"
#include "video/draw_painter.h"
#include "workbench/active_rows.h"
#include "workbench/display_settings.h"
#include "workbench/filters.h"
#include "workbench/settings_records.h"

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace brivano::gui {

namespace wb = workbench;

namespace {

// Each preview run and cancel in this class uses this one name, so a cancel reaches the run no
// matter which of the two run functions started it.
constexpr const char* PREVIEW_TASK = "preview";

double seconds_since(std::chrono::steady_clock::time_point start) {
    // The steady clock is not affected when the system time is changed, so a measured duration
    // cannot become negative.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Slider values are whole positions; a half rounds to the even neighbour.
int rounded_index(double value, size_t count) {
    const double rounded = std::nearbyint(value);
    return static_cast<int>(charts::clamp_index(static_cast<std::int64_t>(rounded), count));
}

const std::vector<std::string>& no_periods() {
    // preview_periods() returns a reference, so the empty list needs a lifetime beyond the call; a
    // static gives it one.
    static const std::vector<std::string> none;
    return none;
}

}  // namespace

void CategoryListModel::show(wb::SharedSnapshots data, std::size_t period, charts::NumberStyle style) {
    // The whole model is reset because another period or number style can change the text of each
    // row. The members are swapped between the two reset calls, as views must not read rows
    // halfway through.
    beginResetModel();
    data_ = std::move(data);
    period_ = period;
    style_ = std::move(style);
    endResetModel();
}

void CategoryListModel::clear() {
    beginResetModel();
    data_.reset();
    endResetModel();
}

int CategoryListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a view asks for the children of a row; a flat list has none.
    return parent.isValid() || !data_ ? 0 : static_cast<int>(data_->categories().size());
}

QVariant CategoryListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !data_ || !index.isValid() || index.row() >= rowCount()) return {};
    const auto category = static_cast<std::size_t>(index.row());
    // A period index outside the data shows 0 for each category instead of reading past the end.
    const double value = period_ < data_->periods().size() ? data_->value(period_, category) : 0.0;
    return qs(data_->categories()[category]) + QStringLiteral(": ") + qs(charts::format_value(value, style_));
}

// Works from the snapshot data alone and touches no controller state, so it can run on a worker as
// well as on the main thread.
std::shared_ptr<const PreviewPresentation> make_presentation(const core::SnapshotData& data) {
    auto made = std::make_shared<PreviewPresentation>();
    made->colours = charts::color_map_for_video(data);
    made->hist_max = wb::snapshot_max_value(data);
    return made;
}

std::vector<int> animation_positions(int count, int start) {
    std::vector<int> positions;
    if (count <= 0) return positions;
    // Integer division rounds the step down, so there can be more frames than the constant says.
    // With a limit of 4 and 10 periods the step is 2, giving 0, 2, 4, 6, 8 and then 9, which the
    // last line adds so that the newest period is shown.
    const int step = std::max(1, count / PreviewController::ANIMATION_MAX_FRAMES);
    // After clamping, start is a valid index, so the loop adds at least one position and back()
    // below has an element to read.
    start = std::clamp(start, 0, count - 1);
    for (int index = start; index < count; index += step) positions.push_back(index);
    if (positions.back() != count - 1) positions.push_back(count - 1);
    return positions;
}

// The functions in inputs may be empty, so each call of source_, source_key_ and before_refresh_
// is guarded by a test. Without a given column cache the controller makes its own. The references
// are stored as they are, so the surface, settings, tasks and status must outlive this object.
PreviewController::PreviewController(ChartSurface& charts, SettingsController& settings, TaskRunner& tasks,
                                     ProgressStatus& status, Inputs inputs, QObject* parent)
    : QObject(parent),
      charts_(charts),
      settings_(settings),
      tasks_(tasks),
      status_(status),
      source_(std::move(inputs.source)),
      source_key_(std::move(inputs.source_key)),
      before_refresh_(std::move(inputs.before_refresh)),
      columns_(inputs.columns ? std::move(inputs.columns) : std::make_shared<wb::ColumnIndexCache>()),
      pictures_(tasks) {
    charts_.bind_settings(settings_.model());
    // Both canvases redraw on a resize because a drawing is laid out for one width and height. The
    // ticks have a canvas and a resize signal of their own, so they are left out here.
    for (ChartCanvas* canvas : {charts_.pie_canvas(), charts_.hist_canvas()})
        connect(canvas, &ChartCanvas::resized, this, [this] { draw_charts(std::nullopt, false); });
    connect(charts_.tick_canvas(), &TickCanvas::resized, this, [this] {
        if (data_ && !data_->empty()) draw_slider_ticks();
    });
    connect(&settings_.model(), &SettingsModel::setting_changed, this, [this](const QString& key) {
        if (key.startsWith(QLatin1String("fonts."))) fonts_changed();
        // QLatin1String reads the key name up to its terminating zero, so the names have to be
        // zero-terminated. The argument true makes the folder be read again even if path and
        // categories are those already held.
        if (key == QLatin1String(wb::keys::bar_images_folder.name.data())) want_bar_pictures(true);
        if (key == QLatin1String(wb::keys::bar_image_shape.name.data())) draw_charts(std::nullopt, false);
    });
    connect(&pictures_, &BarPictureSource::changed, this, &PreviewController::bar_pictures_changed);
    // Single shot, because animate_frames() starts the timer again after drawing each frame. Slow
    // drawing therefore lengthens the interval instead of piling up timeouts.
    animation_timer_.setSingleShot(true);
    animation_timer_.setTimerType(Qt::PreciseTimer);
    connect(&animation_timer_, &QTimer::timeout, this, &PreviewController::animate_frames);
}

PreviewController::~PreviewController() = default;

const std::vector<std::string>& PreviewController::preview_periods() const {
    return data_ ? data_->periods() : no_periods();
}

std::optional<std::string> PreviewController::current_period() const {
    const auto& periods = preview_periods();
    if (periods.empty()) return std::nullopt;
    // The index is clamped because it is kept apart from the data and need not fit the list by
    // itself.
    return periods[charts::clamp_index(preview_index_, periods.size())];
}

std::shared_ptr<const video::DrawPainter> PreviewController::painter() {
    // Built on first use from the current fonts and pictures. A canvas shares ownership of the
    // painter it was given, so resetting painter_ does not take it away from a drawing still on
    // screen.
    if (!painter_) {
        auto made = std::make_shared<video::DrawPainter>(video::chart_fonts_from_settings(settings_.model().values()));
        made->set_pictures(pictures_.pictures());
        painter_ = std::move(made);
    }
    return painter_;
}

void PreviewController::want_bar_pictures(bool again) {
    const std::string folder = core::unicode::trim(settings_.model().values().bar_images_folder);
    // Without data the folder is passed as empty, which makes want() drop the pictures. Trimming
    // lets a folder setting of mere spaces count as none.
    pictures_.want(data_ ? folder : std::string(), data_ ? data_->categories() : std::vector<std::string>{}, again);
}

void PreviewController::bar_pictures_changed() {
    // The painter holds the old pictures, so it has to go before the redraw. The redraw also
    // renews shown_labels_, which the count below is based on.
    painter_.reset();
    draw_charts(std::nullopt, false);
    if (!data_) return;
    // Without pictures the count said before would be wrong.
    if (const auto& pictures = pictures_.pictures())
        status_.status_var.set(bar_picture_status(*pictures, shown_labels_));
    else
        status_.status_var.set(QString::fromUtf8(texts::PREVIEW_READY));
}

void PreviewController::fonts_changed() {
    // New fonts change the measured text sizes, so charts and ticks are both laid out again with a
    // new painter.
    painter_.reset();
    draw_charts(std::nullopt, true);
}

// --- the pipeline ---

void PreviewController::clear_preview_cache() { cache_.clear(); }

void PreviewController::source_changed() {
    clear_preview_cache();
    // The generation is handed to each request along with the source key, so requests made before
    // and after this call carry different values even when the key is the same.
    ++load_generation_;
    // A preview of the previous source that is still being built must not appear under this one.
    ++preview_request_id_;
    tasks_.cancel(PREVIEW_TASK);
}

void PreviewController::remember_selection() {
    // Through the deferred save: a burst of refreshes (an animation of filter clicks) writes the
    // file once, and the event loop does not wait for the disk here. A failing write is said once
    // by the save machinery; the preview is computed anyway.
    settings_.persistence().remember_settings_later();
}

void PreviewController::refresh_charts() { refresh_charts_saying({}); }

void PreviewController::add_status_note(const QString& note) { status_note_ = note; }

QString PreviewController::with_status_note(QString done) {
    // std::exchange empties the note while reading it, so it is added to one final message and not
    // repeated at the next refresh.
    if (!status_note_.isEmpty()) done += QLatin1Char(' ') + std::exchange(status_note_, QString());
    return done;
}

void PreviewController::refresh_charts_saying(const QString& done) {
    // The steps are ordered: the animation stops first, a refusal ends the refresh before a
    // request exists, and only then is a number drawn and a path chosen. Those paths are the
    // worker for missing indexes, the cache for a hit and the worker again for a miss. The text in
    // done is kept in done_status_ until the complete result arrives.
    stop_animation();
    done_status_ = done;
    const core::DataSourcePtr source = source_ ? source_() : nullptr;
    const wb::Settings& settings = settings_.model().values();
    if (auto refusal = wb::preview_refusal(source, settings)) {
        clear_charts(qs(*refusal));
        // Set after clear_charts(), so that the caller's message is still said when no preview can
        // be made.
        if (!done.isEmpty()) status_.status_var.set(done);
        return;
    }
    const auto started = std::chrono::steady_clock::now();
    if (before_refresh_) before_refresh_();
    remember_selection();
    // From here on show_preview() ignores results of earlier requests, even those already on their
    // way.
    const uint64_t id = ++preview_request_id_;
    // With the columns indexed the rows are found in milliseconds here, and a cache hit is shown
    // at once; the first refresh of a source builds the indexes on the worker instead.
    const wb::FilterState filters = wb::filter_state(settings);
    // Only the columns this request needs are asked for. The category column always counts, the
    // filter column if a filter field is chosen, and the period column if periods are excluded.
    // One missing index is enough to send the work to the worker.
    const auto& table = source->rows;
    const bool indexed =
        columns_->has(table, settings.category_field, wb::ColumnKind::Label) &&
        (wb::no_filter_field(filters.filter_field) ||
         columns_->has(table, filters.filter_field, wb::ColumnKind::Label)) &&
        (settings.excluded_periods.empty() || columns_->has(table, settings.time_field, wb::ColumnKind::Period));
    if (!indexed) {
        run_request_from_rows(id, started);
        return;
    }
    std::optional<wb::PreviewRequest> request = wb::make_preview_request(
        id, source, source_key_ ? source_key_() : std::string(), load_generation_, settings, *columns_);
    if (!request) {
        clear_charts(qs(wb::NO_FIELDS_PREVIEW_MESSAGE));
        return;
    }
    if (auto hit = wb::preview_from_cache(*request, cache_, seconds_since(started))) {
        // A build for an earlier request may still be running. Its result would be ignored anyway,
        // so it is stopped before the hit is shown.
        tasks_.cancel(PREVIEW_TASK);
        show_preview(*hit);
        return;
    }
    run_request(std::move(*request));
}

// The build of one request on a worker: the partial result is posted as soon as it is there,
// the full one is returned; both carry the colours and maximum worked out here.
std::function<void()> PreviewController::build_on_worker(wb::PreviewRequest request, const TaskContext& context) {
    request.stop = context.stop_token();
    wb::PreviewCallbacks callbacks;
    callbacks.progress = context.progress_callback();
    // This callback runs during the build, so it posts the display instead of calling it. context
    // is captured by value so that it can still be used then.
    callbacks.partial = [this, context](wb::PreviewResult result) {
        auto presentation = result.data ? make_presentation(*result.data) : nullptr;
        context.post([this, result = std::move(result), presentation] { show_preview(result, presentation); });
    };
    std::optional<wb::PreviewResult> full;
    // full is a local captured by reference, so the callback has to be called before run_preview()
    // returns. The result is read right after that.
    callbacks.full = [&full](wb::PreviewResult result) { full = std::move(result); };
    wb::run_preview(std::move(request), cache_, callbacks);
    // Without a full result there is nothing to deliver, and an empty function is returned. A
    // partial result posted earlier is not taken back.
    if (!full) return {};
    // The presentation has to be made before the next line moves the result away.
    auto presentation = full->data ? make_presentation(*full->data) : nullptr;
    return [this, result = std::move(*full), presentation] { show_preview(result, presentation); };
}

void PreviewController::run_request(wb::PreviewRequest request) {
    status_.start_progress(qs(wb::PREVIEW_PROGRESS_ACTION));
    // mutable is needed because the captured request is moved out, so the function can do its work
    // only once.
    tasks_.run(PREVIEW_TASK, [this, request = std::move(request)](const TaskContext& context) mutable {
        return build_on_worker(std::move(request), context);
    });
}

// The whole request on the worker: the filter phase (building column indexes a source's first
// refresh needs), the cache look-up and, on a miss, the build.
void PreviewController::run_request_from_rows(uint64_t id, std::chrono::steady_clock::time_point started) {
    status_.start_progress(qs(wb::PREVIEW_PROGRESS_ACTION));
    core::DataSourcePtr source = source_ ? source_() : nullptr;
    std::string key = source_key_ ? source_key_() : std::string();
    // The settings, key, source and generation are copied here, so the worker computes for the
    // moment of the refresh even if the user changes something meanwhile. started comes along too,
    // so the time reported for a cache hit includes building the indexes.
    tasks_.run(PREVIEW_TASK,
               [this, id, started, source, key = std::move(key), generation = load_generation_,
                settings = settings_.model().values(),
                columns = columns_](const TaskContext& context) -> std::function<void()> {
                   std::optional<wb::PreviewRequest> request =
                       wb::make_preview_request(id, source, key, generation, settings, *columns);
                   if (!request) return {};
                   if (auto hit = wb::preview_from_cache(*request, cache_, seconds_since(started)))
                       return [this, result = std::move(*hit)] { show_preview(result); };
                   return build_on_worker(std::move(*request), context);
               });
}

std::shared_ptr<const PreviewPresentation> PreviewController::presentation_for(const wb::SharedSnapshots& data) {
    // Snapshots are compared by identity, not by content. An expired entry locks to null and so
    // cannot match the data asked for. Showing a cached snapshot again finds its colours and
    // maximum here without going through the data.
    for (const auto& [held, made] : presentations_)
        if (held.lock() == data) return made;
    auto made = make_presentation(*data);
    keep_presentation(data, made);
    return made;
}

void PreviewController::keep_presentation(const wb::SharedSnapshots& data,
                                          std::shared_ptr<const PreviewPresentation> made) {
    // The list holds weak references, so it does not keep old snapshots in memory; entries whose
    // data is gone are removed first. If the list is still over the limit, the oldest entry goes,
    // which costs no more than computing it again.
    std::erase_if(presentations_, [](const auto& entry) { return entry.first.expired(); });
    for (auto& entry : presentations_)
        if (entry.first.lock() == data) return;
    presentations_.emplace_back(data, std::move(made));
    if (presentations_.size() > wb::SNAPSHOT_CACHE_LIMIT + 1) presentations_.erase(presentations_.begin());
}

void PreviewController::show_preview(const wb::PreviewResult& result,
                                     std::shared_ptr<const PreviewPresentation> presentation) {
    // The one place where late results are turned away: a newer refresh, a change of source and
    // clear_charts() all raise the number.
    if (result.request_id != preview_request_id_) return;
    if (!result.timing_text.empty()) status_.phase_timing_var.set(qs(result.timing_text));
    if (!result.spread_message.empty()) status_.status_var.set(qs(result.spread_message));
    const wb::SharedSnapshots& data = result.data;
    const wb::Settings& settings = settings_.model().values();
    // Set before draw_charts() is called, because the summary written there includes this label.
    aggregation_label.set(
        QString::fromUtf8(texts::AGGREGATION_PREFIX) +
        qs(wb::aggregation_text(core::aggregation_token(data ? data->aggregation() : core::Aggregation::None))));
    if (!data || data->empty()) {
        // An empty partial result says nothing about the complete one, so the charts stay as they
        // are and just the progress text changes. An empty complete result clears them.
        if (result.partial) {
            status_.update_progress(QString::fromUtf8(texts::QUICK_PREVIEW_EMPTY), std::nullopt, std::nullopt);
            return;
        }
        clear_charts(QString::fromUtf8(texts::NO_DRAWABLE_VALUES));
        status_.finish_progress(with_status_note(QString::fromUtf8(texts::NO_PREVIEW_VALUES)));
        emit preview_shown(false);
        return;
    }
    // Computed once per delivery (on the worker when it built the data), not per drawn period.
    data_ = data;
    // chart_spec() recognises its data by address. A new snapshot can be placed where a freed one
    // was, so the old spec must be dropped here and not left to that comparison.
    spec_.reset();
    if (presentation)
        keep_presentation(data_, presentation);
    else
        presentation = presentation_for(data_);
    colours_ = presentation->colours;
    hist_max_ = presentation->hist_max;
    const core::DataSourcePtr source = source_ ? source_() : nullptr;
    source_text_ = charts::chart_source_text(source.get());
    url_text_ = charts::chart_url_text(source.get());
    // A partial result knows only some categories; the complete one follows soon.
    if (!result.partial) want_bar_pictures();

    const int last = static_cast<int>(data_->periods().size()) - 1;
    charts_.set_period_range(last);
    preview_index_ = last;
    {
        // The slider shows the newest period; the drawing below is the one for it.
        animation_setting_slider_ = true;
        charts_.move_period_slider(last);
        animation_setting_slider_ = false;
    }
    charts_.set_animation_enabled(true);
    // Drawn explicitly, because the slider reports nothing if it already stood at the last
    // position. For a partial result the ticks are left out, as the pending message takes their
    // place.
    draw_charts(last, !result.partial);

    if (result.partial) {
        draw_pending_slider_message();
        charts_.set_summary(result.partial_message.empty() ? QString::fromUtf8(texts::NEWEST_VISIBLE_SUMMARY)
                                                           : qs(result.partial_message));
        status_.start_analysis_blink();
        status_.update_progress(QString::fromUtf8(texts::NEWEST_VISIBLE_PROGRESS), std::nullopt, std::nullopt);
        status_.row_count_var.set(QString::fromUtf8(texts::NEWEST_VISIBLE_ROWS));
        // With a single period there is nothing to play yet; the complete result starts the
        // animation again from the beginning.
        if (settings.auto_play && last > 0) start_animation(0);
        emit preview_shown(true);
        return;
    }
    draw_slider_ticks();
    status_.stop_analysis_blink(true);
    if (source)
        status_.row_count_var.set(
            QString::fromUtf8(texts::ROWS_ANALYSED).arg(static_cast<qulonglong>(source->row_count())));
    QString done = done_status_.isEmpty() ? QString::fromUtf8(texts::PREVIEW_READY) : done_status_;
    // shown_labels_ was filled by draw_charts() above, so the count refers to the period now on
    // screen.
    if (const auto& pictures = pictures_.pictures(); pictures && !pictures_.folder().empty())
        done += QLatin1Char(' ') + bar_picture_status(*pictures, shown_labels_);
    // Rows that "Einzelwerte" dropped, sums left out and values filled in are said, not kept silent.
    if (const std::string notice =
            wb::data_notices(result.overwritten_rows, result.sum_categories, result.interpolation);
        !notice.empty())
        done += QLatin1Char(' ') + qs(notice);
    status_.finish_progress(with_status_note(done));
    // Cleared here and not in the partial branch, so the caller's text survives until the complete
    // result has said it.
    done_status_.clear();
    if (settings.auto_play) start_animation(0);
    emit preview_shown(false);
}

// --- the charts ---

void PreviewController::clear_charts(const QString& message) {
    stop_animation();
    // Whatever is still being built was asked for before this and must not appear after it.
    ++preview_request_id_;
    tasks_.cancel(PREVIEW_TASK);
    // Without data draw_charts() returns at once, so a later resize leaves the message set below
    // on the canvases.
    data_.reset();
    colours_.clear();
    spec_.reset();
    hist_max_ = 1.0;
    preview_index_ = 0;
    category_list_.clear();
    charts_.set_animation_enabled(false);
    charts_.clear(message);
    emit charts_cleared();
}

void PreviewController::draw_charts(std::optional<int> index, bool redraw_ticks) {
    const auto& periods = preview_periods();
    if (periods.empty()) return;
    // Without an index the current period is drawn again. The clamped value is used for the
    // drawing and is not written back to preview_index_; callers that change the period set it
    // themselves.
    const int shown = static_cast<int>(charts::clamp_index(index.value_or(preview_index_), periods.size()));
    const std::string& period = periods[static_cast<size_t>(shown)];
    const wb::Settings& settings = settings_.model().values();
    const std::vector<std::pair<std::string, double>> values = data_->snapshot_items(period);
    // A reference into spec_, valid until the spec is next rebuilt or reset, which does not happen
    // during this drawing.
    const wb::ChartSpec& spec = chart_spec(settings);
    std::vector<charts::ChartItem> items = spec.items(values);
    shown_labels_.clear();
    for (const charts::ChartItem& item : items) shown_labels_.push_back(item.label);

    update_category_list(static_cast<std::size_t>(shown));
    charts_.set_period_text(QString::fromUtf8(texts::PERIOD_LINE)
                                .arg(qs(wb::format_period_label(settings, period)))
                                .arg(shown + 1)
                                .arg(periods.size()));
    // With no items the charts are still laid out below with empty lists, so the previous period
    // does not stay on the canvases.
    if (items.empty()) {
        charts_.set_summary(QString::fromUtf8(texts::NO_POSITIVE_VALUES_HERE));
    } else {
        const core::DataSourcePtr source = source_ ? source_() : nullptr;
        const std::string filters = wb::filter_summary(source, wb::filter_state(settings), *columns_);
        charts_.set_summary(QString::fromUtf8(texts::PREVIEW_SUMMARY)
                                .arg(data_->categories().size())
                                .arg(items.size())
                                .arg(aggregation_label.get())
                                .arg(qs(filters)));
    }

    charts::ChartTexts texts;
    texts.title_with_period = wb::chart_title_with_period(settings, period);
    texts.plain_title = wb::chart_title_text(settings);
    texts.selection = wb::selection_column_text(settings);
    texts.source = source_text_;
    texts.url = url_text_;
    std::optional<charts::FrameNumber> frame;
    // Counted from 1 for the viewer: index 0 of 12 periods becomes frame 1 of 12.
    if (settings.show_frame_number) frame = charts::FrameNumber{static_cast<size_t>(shown) + 1, periods.size()};

    // The same painter measures the texts during layout and paints them later, so both use the
    // same fonts. The local pointer also keeps the picture names alive, to which picture_style
    // merely points.
    std::shared_ptr<const video::DrawPainter> paint = painter();
    const charts::PictureStyle picture_style{paint->pictures() ? &paint->pictures()->names() : nullptr,
                                             settings.bar_image_shape == "Kreis"};
    ChartCanvas* pie = charts_.pie_canvas();
    const std::vector<charts::ChartItem> slices = charts::pie_items(values, items, spec.limit);
    charts::PieInput pie_input{.items = slices,
                               .colours = &spec.colours,
                               .limit = spec.limit,
                               .texts = texts,
                               .frame = frame,
                               .width = static_cast<double>(pie->width()),
                               .height = static_cast<double>(pie->height()),
                               .measure = paint.get(),
                               .bottom_reserve = static_cast<double>(pie->bottom_reserve()),
                               .pictures = picture_style};
    pie->show_drawing(charts::layout_pie(pie_input), paint);

    ChartCanvas* hist = charts_.hist_canvas();
    // The maximum comes from the whole snapshot and not from this period, so all periods are drawn
    // against the same value and bars can be compared while the animation runs.
    charts::HistInput hist_input{.items = items,
                                 .colours = &spec.colours,
                                 .limit = spec.limit,
                                 .overall_maximum = hist_max_,
                                 .scale = spec.scale_label(),
                                 .text_align = settings.hist_text_align,
                                 .text_margin_percent = wb::hist_text_margin_percent(settings),
                                 .bar_start_percent = wb::hist_bar_start_percent(settings),
                                 .bar_gap_percent = wb::hist_bar_gap_percent(settings),
                                 .three_d = spec.three_d,
                                 .number_style = wb::number_style(settings),
                                 .texts = texts,
                                 .frame = frame,
                                 .width = static_cast<double>(hist->width()),
                                 .height = static_cast<double>(hist->height()),
                                 .measure = paint.get(),
                                 .bottom_reserve = static_cast<double>(hist->bottom_reserve()),
                                 .pictures = picture_style};
    hist->show_drawing(charts::layout_hist(hist_input), paint);
    if (redraw_ticks) draw_slider_ticks(shown);
}

// The spec is kept between drawings and rebuilt when the data, the number of top entries or the
// manual order changes. A setting that affects its items and is not compared here would go
// unnoticed until the next preview.
const wb::ChartSpec& PreviewController::chart_spec(const wb::Settings& settings) {
    // Compared in place: a stored manual order can hold every label of a large table.
    if (!spec_ || spec_data_ != data_.get() || spec_->limit != static_cast<std::size_t>(wb::top_count(settings)) ||
        spec_->manual_order != settings.manual_order_labels) {
        spec_ = wb::chart_spec(settings, *data_, {}, &colours_);
        spec_data_ = data_.get();
    }
    // Scale and 3D are not part of the comparison, so they are written on each call; changing them
    // takes effect without a rebuild.
    spec_->scale = wb::chart_scale(settings);
    spec_->three_d = wb::chart_three_d(settings);
    return *spec_;
}

void PreviewController::draw_slider_ticks(std::optional<int> index) {
    TickCanvas* ticks = charts_.tick_canvas();
    const auto& periods = preview_periods();
    // The selected mark is the given index or else preview_index_, which lets a resize draw the
    // ticks without knowing the period.
    charts::TickInput input{
        .periods = periods,
        .selected = index ? std::optional<std::int64_t>(*index) : std::optional<std::int64_t>(preview_index_),
        .grouping = wb::number_grouping(settings_.model().values()),
        .width = static_cast<double>(ticks->width()),
        .height = static_cast<double>(ticks->height())};
    std::shared_ptr<const video::DrawPainter> paint = painter();
    input.measure = paint.get();
    ticks->show_drawing(charts::layout_ticks(input), paint);
}

void PreviewController::draw_pending_slider_message() {
    TickCanvas* ticks = charts_.tick_canvas();
    // Stands in for the ticks while just a partial result is there; show_preview() draws the real
    // ones when the complete result arrives.
    ticks->show_drawing(charts::layout_slider_pending(ticks->width(), ticks->height()), painter());
}

void PreviewController::update_category_list(std::size_t period) {
    category_list_.show(data_, period, wb::number_style(settings_.model().values()));
}

void PreviewController::on_period_slider(int value) {
    const auto& periods = preview_periods();
    if (periods.empty()) return;
    const int index = rounded_index(value, periods.size());
    preview_index_ = index;
    draw_charts(index);
    // A move by the user during the animation restarts it from the chosen period. Moves made by
    // the animation itself set the flag, as each frame would otherwise start a new run.
    if (animation_running() && !animation_setting_slider_) start_animation(index);
}

void PreviewController::step_preview_frame(int step) {
    const auto& periods = preview_periods();
    if (periods.empty()) return;
    // Clamping keeps a step beyond either end on the first or last period; there is no wrapping
    // round.
    const int index = static_cast<int>(charts::clamp_index(preview_index_ + step, periods.size()));
    preview_index_ = index;
    animation_setting_slider_ = true;
    charts_.move_period_slider(index);
    animation_setting_slider_ = false;
    // At either end the slider does not change and so reports nothing, which is why the drawing is
    // started here.
    draw_charts(index);
}

// --- the animation ---

void PreviewController::start_animation(std::optional<int> start) {
    const auto& periods = preview_periods();
    if (periods.empty()) return;
    // Stops a running timer before the positions are replaced, so that a timeout of the old run
    // does not advance the new one. The first frame is drawn at once, without waiting. With 5
    // periods, a step of 1 and start 3, the run shows 3 and 4.
    stop_animation();
    animation_positions_ = animation_positions(static_cast<int>(periods.size()), start.value_or(preview_index_));
    animation_position_ = 0;
    animate_frames();
}

void PreviewController::animate_frames() {
    const auto& periods = preview_periods();
    // The timer is also started after the last frame, so the end is noticed one delay later. Until
    // then the button keeps its pause text.
    if (animation_position_ >= animation_positions_.size() || periods.empty()) {
        animation_timer_.stop();
        charts_.show_animation_running(false);
        return;
    }
    const int index = static_cast<int>(charts::clamp_index(animation_positions_[animation_position_], periods.size()));
    preview_index_ = index;
    animation_setting_slider_ = true;
    charts_.move_period_slider(index);
    animation_setting_slider_ = false;
    draw_charts(index);
    ++animation_position_;
    // Started after the drawing, with the delay worked out anew, so a changed speed applies from
    // the next frame on.
    animation_timer_.start(animation_delay_ms());
    charts_.show_animation_running(true);
}

void PreviewController::stop_animation() {
    // The positions stay as they are, because start_animation() makes a new list each time.
    animation_timer_.stop();
    charts_.show_animation_running(false);
}

void PreviewController::toggle_animation() {
    if (animation_running())
        stop_animation();
    else
        start_animation();
}

int PreviewController::animation_delay_ms() const {
    const double speed = std::clamp(settings_.model().get(wb::keys::animation_speed), 0.25, 10.0);
    // Speed 0.25 makes the base delay four times as long, and speed 10 cuts it to a tenth. The
    // clamp also prevents a division by zero, and the lower bound of 20 ms allows at most 50
    // frames a second.
    return std::max(20, static_cast<int>(ANIMATION_DELAY_MS / speed));
}

void PreviewController::on_animation_speed_changed(double speed) {
    const auto& key = wb::keys::animation_speed;
    // Just the setting is written; the surface observes it and updates its slider and label
    // through set_speed(), which sends no signal back.
    settings_.model().set(key, std::clamp(speed, key.range.low, key.range.high));
}

void PreviewController::on_render_mode_changed() {
    // The choice is saved at once instead of through the deferred save a refresh uses. The data
    // stays valid, so a redraw is enough, and chart_spec() picks up the new mode without a
    // rebuild. The ticks do not depend on it.
    settings_.remember_settings_now();
    draw_charts(std::nullopt, false);
    emit redraw_requested();
}

}  // namespace brivano::gui
