#pragma once

#include "core/table.h"
#include "workbench/column_index.h"
#include "workbench/filter_lists.h"
#include "workbench/filters.h"

#include <QObject>
#include <QPointer>
#include <QStringListModel>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace brivano::gui {

class ExclusionWindow;
class FilterValueWindow;
class Messages;
class PeriodExclusionWindow;
class ProgressStatus;
class SettingsController;
class SourceController;
class TaskRunner;

// The filter on the selection column, the excluded categories and periods and the hidden
// aggregates of the current source. The state itself lives in the settings model (its keys
// `filter_field`, `excluded_values`, ...); this object keeps it consistent with the source, stores
// the exclusions per source in the settings document, runs the three windows and tells the
// preview to redraw through `refresh_requested`.
class FilterController : public QObject {
    Q_OBJECT
public:
    // The period of the frame the preview shows; empty while there is none.
    using PeriodProvider = std::function<std::optional<std::string>()>;
    FilterController(SettingsController& settings, SourceController& sources, ProgressStatus& status, TaskRunner& tasks,
                     Messages& messages, PeriodProvider current_period, QWidget* window_parent,
                     QObject* parent = nullptr);
    ~FilterController() override;

    // --- the selection column and its values ---
    // "(keine)" and the fields of the source, for the filter field drop-down.
    QStringListModel& filter_fields() { return filter_fields_; }
    // "(alle)", the first 500 values and the entry for the chosen values, for the value drop-down.
    QStringListModel& filter_value_entries() { return filter_value_entries_; }
    const std::vector<workbench::FilterEntry>& filter_entries() const { return entries_; }
    // The row of the value drop-down standing for the chosen values.
    int shown_filter_entry() const { return shown_entry_; }
    // Whether the values of the filter field are still being listed on a worker.
    bool filter_values_loading() const { return options_pending_; }

    void choose_filter_field(const std::string& field);
    // A row of the value drop-down picked.
    void on_filter_value_selected(int row);
    void set_filter_values(const std::vector<std::string>& values, bool refresh = true, bool remember = true);
    std::vector<std::string> selected_filter_values() const;
    void update_filter_fields();
    void update_filter_values();
    std::string filter_summary();

    // --- windows ---
    void open_filter_value_window();
    void open_exclusion_window();
    void open_period_exclusion_window();
    FilterValueWindow* value_window() const;
    ExclusionWindow* exclusion_window() const;
    PeriodExclusionWindow* period_window() const;

    // --- category exclusions and aggregates ---
    void apply_exclusion_action(workbench::ExclusionMode mode, const std::vector<std::string>& selected);
    void clear_excluded_values();
    void exclude_detected_aggregates();
    // The Filter menu entries, after their check toggled.
    void on_detected_aggregates_menu(bool checked);
    void on_hide_aggregates_toggled();
    void sync_detected_aggregates_menu_state();

    // --- periods ---
    void exclude_periods(const std::vector<std::string>& periods);
    void include_periods(const std::vector<std::string>& periods);
    void clear_excluded_periods();
    // Delete on a preview frame: hides its period (false when it was hidden already).
    bool delete_period(const std::string& period);
    // Ctrl-Z: brings the most recently deleted period back, if any is still hidden.
    std::optional<std::string> restore_deleted_period();
    // Tests show a period of their own.
    void set_current_period_provider(PeriodProvider provider) { current_period_ = std::move(provider); }
    void delete_current_preview_frame();
    void restore_deleted_preview_frame();

    // --- resets and per-source memory ---
    void reset_filters();
    // The remembered exclusions of the current fields, or the fallbacks when the source has no
    // record for them; no fallback leaves a field without a record with no exclusions.
    void load_exclusions_for_current_source(std::optional<std::vector<std::string>> fallback = std::nullopt);
    void load_period_exclusions_for_current_source(std::optional<std::vector<std::string>> fallback = std::nullopt);

    workbench::FilterState state() const;
    const std::shared_ptr<workbench::ColumnIndexCache>& column_cache() const { return cache_; }
    // Sources with more rows list their values on a worker (tests lower it to reach that path).
    void set_worker_threshold_rows(std::size_t rows) { worker_threshold_rows_ = rows; }
    static constexpr std::size_t WORKER_THRESHOLD_ROWS = 200'000;

signals:
    // The charts should be computed again: the rows they take part with changed.
    void refresh_requested();
    // The value drop-down's entries or its shown row changed.
    void filter_values_changed();

private:
    void on_source_changed();
    void on_exclusions_reload(const std::vector<std::string>& category_fallback,
                              const std::vector<std::string>& period_fallback);
    void on_filter_field_changed();
    // Runs `work` on a worker when the source is big, else at once; the step it returns runs on the
    // event loop, unless the source changed meanwhile.
    using Listing = std::function<std::function<void()>(const core::DataSourcePtr&)>;
    void run_listing(const char* kind, Listing work);
    template <class T>
    void list(const char* kind, std::function<T(const core::DataSourcePtr&)> work, std::function<void(T)> apply) {
        run_listing(kind, [work = std::move(work), apply = std::move(apply)](const core::DataSourcePtr& source) {
            auto result = std::make_shared<T>(work(source));
            return std::function<void()>([apply, result] { apply(std::move(*result)); });
        });
    }
    bool needs_worker() const;

    void request_options();
    void apply_filter_values();
    void update_exclusion_window();
    void update_period_exclusion_window();
    std::vector<std::string> detected_aggregates();
    void set_excluded_values(std::vector<std::string> values);
    void set_excluded_periods(std::vector<std::string> periods);
    void save_exclusions();
    void save_period_exclusions();
    void after_category_change(const workbench::ExclusionOutcome& outcome);
    void after_period_change();
    void remember_later();
    void set_status(std::string_view text);

    SettingsController& settings_;
    SourceController& sources_;
    ProgressStatus& status_;
    TaskRunner& tasks_;
    Messages& messages_;
    QPointer<QWidget> window_parent_;
    std::shared_ptr<workbench::ColumnIndexCache> cache_;
    std::size_t worker_threshold_rows_ = WORKER_THRESHOLD_ROWS;

    QStringListModel filter_fields_;
    QStringListModel filter_value_entries_;
    std::vector<workbench::FilterEntry> entries_;
    int shown_entry_ = 0;
    // The sorted values of the filter field, for the source and field they were listed for.
    std::vector<std::string> options_;
    std::weak_ptr<const core::DataSource> options_source_;
    std::string options_field_;
    bool options_known_ = false;
    bool options_pending_ = false;
    // What the value window asks for once the listing arrives.
    bool open_value_window_when_listed_ = false;

    workbench::DeletedPeriods deleted_;
    PeriodProvider current_period_;
    QPointer<FilterValueWindow> value_window_;
    QPointer<ExclusionWindow> exclusion_window_;
    QPointer<PeriodExclusionWindow> period_window_;
};

}  // namespace brivano::gui
