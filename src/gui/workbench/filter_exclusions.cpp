/*
 * Edits the exclusions by copy and write-back: an action takes a snapshot from state() or a list
 * from the settings, has a workbench function work out the new one, and stores the result. Then
 * after_category_change or after_period_change saves the exclusions, refills the open window and
 * asks for a redraw, so the settings must be written before either is called. The category path
 * stops early when its outcome reports no change; the period path has no such test. Window
 * contents are computed through list(), possibly on a worker, and therefore from copies.
 */
#include "gui/workbench/filter_controller.h"

#include "gui/common/messages.h"
#include "gui/qt_text.h"
#include "gui/settings/settings_controller.h"
#include "gui/settings/settings_model.h"
#include "gui/workbench/exclusion_window.h"
#include "gui/workbench/period_exclusion_window.h"
#include "gui/workbench/source_controller.h"
#include "workbench/active_rows.h"
#include "workbench/display_settings.h"

// The category and period exclusions of the filter controller: their windows, the aggregate
// entries of the Filter menu and the frames hidden from the keyboard.
namespace brivano::gui {

namespace wb = workbench;
namespace keys = workbench::keys;

namespace {

// show() alone does not bring forward a window that is already open behind others; raising and
// activating it does.
void show_window(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}
}  // namespace

// --- category exclusions and aggregates ---

std::vector<std::string> FilterController::detected_aggregates() {
    // Runs on the calling thread, unlike the window listings, so callers have the answer at once;
    // the shared column cache is passed in for the lookup.
    return wb::detected_aggregate_values(sources_.source(), state(), *cache_);
}

void FilterController::open_exclusion_window() {
    if (!sources_.source() || settings_.model().get(keys::category_field).empty()) {
        messages_.show(Messages::Kind::Information, qs(wb::NO_CATEGORY_MESSAGE));
        return;
    }
    // Only a visible window is reused. One that is hidden but not yet destroyed is left alone, and
    // exclusion_window_ moves on to the new one.
    if (exclusion_window_ && exclusion_window_->isVisible()) {
        show_window(exclusion_window_);
        return;
    }
    auto* window = new ExclusionWindow(window_parent_);
    exclusion_window_ = window;
    // The stored mode is set before mode_changed is connected, so restoring it cannot come back as
    // a change to be remembered.
    window->set_mode(wb::exclusion_mode_from_token(settings_.model().get(keys::exclusion_mode)));
    connect(window, &ExclusionWindow::mode_changed, this, [this](wb::ExclusionMode mode) {
        settings_.model().set(keys::exclusion_mode, std::string(wb::exclusion_mode_token(mode)));
        remember_later();
    });
    // Captures the window itself, not exclusion_window_: mode and selection then come from the
    // window that sent the signal, even if the member points to another by now.
    connect(window, &ExclusionWindow::apply_requested, this,
            [this, window] { apply_exclusion_action(window->mode(), window->selected_values()); });
    connect(window, &ExclusionWindow::clear_requested, this, &FilterController::clear_excluded_values);
    update_exclusion_window();
    show_window(window);
}

void FilterController::update_exclusion_window() {
    if (!exclusion_window_) return;
    // The loading state is for big sources only, whose lines arrive later from a worker.
    if (needs_worker()) exclusion_window_->show_loading();
    // The state is copied here and the cache shared by pointer, so the listing reads neither the
    // settings model nor this controller while it runs on a worker. The window is tested again on
    // arrival because it may have been destroyed in the meantime.
    const wb::FilterState st = state();
    list<std::vector<wb::ExclusionLine>>(
        "exclusion_lines",
        [st, cache = cache_](const core::DataSourcePtr& src) {
            return wb::exclusion_lines(wb::category_values_for_current_selection(src, st, *cache), st.excluded_values);
        },
        [this](std::vector<wb::ExclusionLine> lines) {
            if (exclusion_window_) exclusion_window_->set_lines(std::move(lines));
        });
}

// The workbench function edits st in place. Both settings it may change are written back before
// after_category_change, which refills the window from a fresh state().
void FilterController::apply_exclusion_action(wb::ExclusionMode mode, const std::vector<std::string>& selected) {
    wb::FilterState st = state();
    const std::vector<std::string> detected = detected_aggregates();
    const wb::ExclusionOutcome outcome = wb::apply_exclusion_action(st, mode, selected, detected);
    set_excluded_values(st.excluded_values);
    settings_.model().set(keys::exclude_aggregates, st.exclude_aggregates);
    after_category_change(outcome);
}

// Only the excluded values are written back; the exclude_aggregates setting is not written here.
void FilterController::clear_excluded_values() {
    wb::FilterState st = state();
    const wb::ExclusionOutcome outcome = wb::clear_excluded_values(st);
    set_excluded_values(st.excluded_values);
    after_category_change(outcome);
}

void FilterController::exclude_detected_aggregates() { apply_exclusion_action(wb::ExclusionMode::Aggregates, {}); }

// The check the user set is a request, not the result: after_category_change overwrites it with
// the outcome's menu_check.
void FilterController::on_detected_aggregates_menu(bool checked) {
    wb::FilterState st = state();
    const std::vector<std::string> detected = detected_aggregates();
    const wb::ExclusionOutcome outcome = wb::on_detected_aggregates_menu(st, checked, detected);
    set_excluded_values(st.excluded_values);
    settings_.model().set(keys::exclude_aggregates, st.exclude_aggregates);
    after_category_change(outcome);
}

// Expects exclude_aggregates to hold its new value already, since the menu check is derived from
// it.
void FilterController::on_hide_aggregates_toggled() {
    sync_detected_aggregates_menu_state();
    update_exclusion_window();
    emit refresh_requested();
}

// The check is a derived value kept in the model, so it has to be recomputed when the hide setting
// or the excluded values change by a path that does not end in after_category_change.
void FilterController::sync_detected_aggregates_menu_state() {
    SettingsModel& model = settings_.model();
    const bool hide = model.get(keys::exclude_aggregates);
    // With automatic hiding on the answer does not depend on the listing: spare computing it.
    const bool check =
        hide || wb::detected_aggregates_check(false, detected_aggregates(), model.get(keys::excluded_values));
    model.set(keys::detected_aggregates_excluded, check);
}

void FilterController::after_category_change(const wb::ExclusionOutcome& outcome) {
    settings_.model().set(keys::detected_aggregates_excluded, outcome.menu_check);
    if (outcome.status) set_status(*outcome.status);
    // The menu check and the status text are applied even without a change, so a request that had
    // no effect still gets its answer and the menu entry shows the real state. Saving and
    // redrawing are skipped.
    if (!outcome.changed) return;
    save_exclusions();
    remember_later();
    update_exclusion_window();
    emit refresh_requested();
}

// --- periods ---

void FilterController::open_period_exclusion_window() {
    if (!sources_.source() || settings_.model().get(keys::time_field).empty()) {
        messages_.show(Messages::Kind::Information, qs(wb::NO_TIME_FIELD_MESSAGE));
        return;
    }
    if (period_window_ && period_window_->isVisible()) {
        show_window(period_window_);
        return;
    }
    auto* window = new PeriodExclusionWindow(window_parent_);
    period_window_ = window;
    connect(window, &PeriodExclusionWindow::exclude_requested, this,
            [this, window] { exclude_periods(window->selected_periods()); });
    connect(window, &PeriodExclusionWindow::include_requested, this,
            [this, window] { include_periods(window->selected_periods()); });
    connect(window, &PeriodExclusionWindow::clear_requested, this, &FilterController::clear_excluded_periods);
    update_period_exclusion_window();
    show_window(window);
}

void FilterController::update_period_exclusion_window() {
    if (!period_window_) return;
    if (needs_worker()) period_window_->show_loading();
    const wb::FilterState st = state();
    // The sort setting is captured by value together with the state, for the same reason as in
    // update_exclusion_window: the worker must not read the model.
    list<std::vector<wb::PeriodLine>>(
        "period_lines",
        [st, cache = cache_, sort = settings_.model().get(keys::time_sort)](const core::DataSourcePtr& src) {
            return wb::period_lines(wb::period_values_for_current_selection(src, st, sort, *cache),
                                    st.excluded_periods);
        },
        [this](std::vector<wb::PeriodLine> lines) {
            if (period_window_) period_window_->set_lines(std::move(lines));
        });
}

// Extends the stored list, so periods hidden earlier stay hidden. The periods are not handed to
// deleted_, the record restore_deleted_period draws on.
void FilterController::exclude_periods(const std::vector<std::string>& periods) {
    set_excluded_periods(wb::with_texts(settings_.model().get(keys::excluded_periods), periods));
    after_period_change();
}

void FilterController::include_periods(const std::vector<std::string>& periods) {
    set_excluded_periods(wb::without_texts(settings_.model().get(keys::excluded_periods), periods));
    after_period_change();
}

void FilterController::clear_excluded_periods() {
    set_excluded_periods({});
    after_period_change();
}

// Runs after the new list is stored. It does not compare old and new, so clearing an empty list
// still saves and redraws, and it sets no status text; callers that want one set it themselves.
void FilterController::after_period_change() {
    save_period_exclusions();
    remember_later();
    update_period_exclusion_window();
    emit refresh_requested();
}

bool FilterController::delete_period(const std::string& period) {
    wb::FilterState st = state();
    // A refusal returns before anything is written, so settings, status text and charts stay as
    // they are.
    if (!deleted_.delete_period(st, period)) return false;
    set_excluded_periods(st.excluded_periods);
    set_status(wb::deleted_frame_status(wb::format_period_label(settings_.model().values(), period)));
    after_period_change();
    return true;
}

std::optional<std::string> FilterController::restore_deleted_period() {
    wb::FilterState st = state();
    // Gets the current state because a deleted period may have been included again by other means
    // since. With nothing to bring back, the settings stay untouched.
    std::optional<std::string> period = deleted_.restore(st);
    if (!period) return std::nullopt;
    set_excluded_periods(st.excluded_periods);
    set_status(wb::restored_frame_status(*period));
    after_period_change();
    return period;
}

void FilterController::delete_current_preview_frame() {
    // Two cases end without effect: no provider was set, or the provider reports that no frame is
    // shown.
    if (!current_period_) return;
    if (std::optional<std::string> period = current_period_()) delete_period(*period);
}

void FilterController::restore_deleted_preview_frame() { restore_deleted_period(); }

}  // namespace brivano::gui
