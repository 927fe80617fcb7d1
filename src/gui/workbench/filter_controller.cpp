#include "gui/workbench/filter_controller.h"

#include "gui/settings/setting_binding.h"
#include "gui/settings/settings_controller.h"
#include "gui/settings/settings_model.h"
#include "gui/task_runner.h"
#include "gui/workbench/exclusion_window.h"
#include "gui/workbench/filter_value_window.h"
#include "gui/workbench/messages.h"
#include "gui/workbench/period_exclusion_window.h"
#include "gui/workbench/progress_status.h"
#include "gui/workbench/source_controller.h"
#include "workbench/active_rows.h"
#include "workbench/display_settings.h"
#include "workbench/exclusion_store.h"

#include <QLineEdit>

namespace brivano::gui {

namespace wb = workbench;
namespace keys = workbench::keys;

namespace {
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

void show_window(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}
}  // namespace

FilterController::FilterController(SettingsController& settings, SourceController& sources, ProgressStatus& status,
                                   TaskRunner& tasks, Messages& messages, QWidget* window_parent, QObject* parent)
    : QObject(parent),
      settings_(settings),
      sources_(sources),
      status_(status),
      tasks_(tasks),
      messages_(messages),
      window_parent_(window_parent),
      cache_(std::make_shared<wb::ColumnIndexCache>()) {
    connect(&sources_, &SourceController::source_changed, this, &FilterController::on_source_changed);
    connect(&sources_, &SourceController::exclusions_reload_requested, this, &FilterController::on_exclusions_reload);
    SettingsModel& model = settings_.model();
    observe(model, keys::filter_field, this, [this] { on_filter_field_changed(); });
    // Another category field has exclusions of its own; a field without a record starts with none.
    observe(model, keys::category_field, this, [this] {
        load_exclusions_for_current_source();
        update_exclusion_window();
    });
    observe(model, keys::time_field, this, [this] { update_period_exclusion_window(); });
    // Until a source is set nothing is chosen from; the stored choice waits for its source.
    filter_fields_.setStringList({qs(wb::NO_FILTER_LABEL)});
    filter_value_entries_.setStringList({qs(wb::ALL_VALUES_LABEL)});
}

FilterController::~FilterController() {
    // The windows belong to the main window; they must not outlive the object they report to.
    for (QWidget* window : {static_cast<QWidget*>(value_window_), static_cast<QWidget*>(exclusion_window_),
                            static_cast<QWidget*>(period_window_)})
        delete window;
}

FilterValueWindow* FilterController::value_window() const { return value_window_; }
ExclusionWindow* FilterController::exclusion_window() const { return exclusion_window_; }
PeriodExclusionWindow* FilterController::period_window() const { return period_window_; }

wb::FilterState FilterController::state() const { return wb::filter_state(settings_.model().values()); }

// --- the selection column and its values ---

void FilterController::on_source_changed() {
    // The value window lists another source's values: applying them now would be wrong.
    if (value_window_) value_window_->close();
    options_known_ = false;
    update_filter_fields();
    update_exclusion_window();
    update_period_exclusion_window();
}

void FilterController::on_exclusions_reload(const std::vector<std::string>& category_fallback,
                                            const std::vector<std::string>& period_fallback) {
    load_exclusions_for_current_source(category_fallback);
    load_period_exclusions_for_current_source(period_fallback);
    // A restored selection may bring its own filter values.
    update_filter_values();
    update_exclusion_window();
    update_period_exclusion_window();
}

void FilterController::update_filter_fields() {
    SettingsModel& model = settings_.model();
    wb::FilterFieldChoice choice = wb::update_filter_fields(sources_.field_names(), model.get(keys::filter_field));
    QStringList entries;
    for (const std::string& entry : choice.entries) entries << QString::fromStdString(entry);
    filter_fields_.setStringList(entries);
    if (choice.field != model.get(keys::filter_field)) model.set(keys::filter_field, choice.field);  // updates values
    else update_filter_values();
}

void FilterController::choose_filter_field(const std::string& field) { settings_.model().set(keys::filter_field, field); }

void FilterController::on_filter_field_changed() {
    if (value_window_ && value_window_->field() != settings_.model().get(keys::filter_field)) value_window_->close();
    update_filter_values();
}

void FilterController::update_filter_values() {
    const core::DataSourcePtr source = sources_.source();
    const std::string& field = settings_.model().get(keys::filter_field);
    const bool current = options_known_ && options_source_.lock() == source && options_field_ == field;
    if (current) apply_filter_values();
    else request_options();
}

void FilterController::request_options() {
    const core::DataSourcePtr source = sources_.source();
    const wb::FilterState st = state();
    options_pending_ = true;
    list<std::vector<std::string>>(
        "filter_values",
        [st, cache = cache_](const core::DataSourcePtr& src) { return wb::filter_value_options(src, st, *cache); },
        [this, source, field = st.filter_field](std::vector<std::string> options) {
            if (field != settings_.model().get(keys::filter_field)) return;  // a newer field is being listed
            options_pending_ = false;
            options_ = std::move(options);
            options_source_ = source;
            options_field_ = field;
            options_known_ = true;
            apply_filter_values();
            if (!value_window_ || !value_window_->loading() || value_window_->field() != field) return;
            if (options_.empty()) {
                value_window_->close();
                messages_.show(Messages::Kind::Information, qs(wb::NO_FILTER_VALUES_MESSAGE));
                return;
            }
            value_window_->set_values(options_, selected_filter_values());
        });
}

void FilterController::apply_filter_values() {
    SettingsModel& model = settings_.model();
    wb::FilterValueList list = wb::update_filter_values(model.get(keys::filter_value), model.get(keys::filter_values),
                                                        options_);
    if (list.chosen != model.get(keys::filter_values)) model.set(keys::filter_values, list.chosen);
    if (list.shown_text() != model.get(keys::filter_value)) model.set(keys::filter_value, list.shown_text());
    entries_ = std::move(list.entries);
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(entries_.size()));
    for (const wb::FilterEntry& entry : entries_) texts << QString::fromStdString(entry.text);
    filter_value_entries_.setStringList(texts);
}

void FilterController::set_filter_values(const std::vector<std::string>& values, bool refresh, bool remember) {
    SettingsModel& model = settings_.model();
    // Values of a field still being listed are kept as given; the listing drops the unknown ones.
    const bool known = options_known_ && options_source_.lock() == sources_.source() &&
                       options_field_ == model.get(keys::filter_field);
    std::vector<std::string> chosen = wb::chosen_filter_values(values, known ? options_ : std::vector<std::string>{});
    model.set(keys::filter_value, wb::filter_value_display(chosen));
    model.set(keys::filter_values, std::move(chosen));
    update_filter_values();
    if (remember) remember_later();
    if (refresh) emit refresh_requested();
}

std::vector<std::string> FilterController::selected_filter_values() const { return wb::selected_filter_values(state()); }

void FilterController::on_filter_value_selected(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= entries_.size()) return;
    const wb::FilterEntry entry = entries_[static_cast<std::size_t>(row)];
    switch (wb::on_filter_value_selected(entry)) {
    case wb::FilterPickAction::ChooseAll: set_filter_values({}); break;
    case wb::FilterPickAction::OpenValueWindow: open_filter_value_window(); break;
    case wb::FilterPickAction::ChooseOne: set_filter_values({entry.text}); break;
    }
}

std::string FilterController::filter_summary() { return wb::filter_summary(sources_.source(), state(), *cache_); }

void FilterController::open_filter_value_window() {
    const std::string field = settings_.model().get(keys::filter_field);
    const core::DataSourcePtr source = sources_.source();
    const bool known = options_known_ && options_source_.lock() == source && options_field_ == field;
    // Whether the field has values at all is only known once it was listed.
    if (auto refusal = wb::filter_value_window_refusal(source != nullptr, field, known ? options_.size() : 1)) {
        messages_.show(Messages::Kind::Information, qs(*refusal));
        return;
    }
    // A window closed by its own button waits for its deletion: it is gone already.
    if (value_window_ && value_window_->isVisible()) {
        if (value_window_->field() == field) {
            show_window(value_window_);
            return;
        }
        value_window_->close();
    }
    auto* window = new FilterValueWindow(field, window_parent_);
    value_window_ = window;
    connect(window, &FilterValueWindow::applied, this,
            [this, origin = std::weak_ptr<const core::DataSource>(source)](const std::string& for_field,
                                                                          const std::vector<std::string>& values) {
                // Only the values of the field and source the window was filled for.
                if (origin.lock() != sources_.source() || for_field != settings_.model().get(keys::filter_field)) return;
                set_filter_values(values);
            });
    if (known) {
        window->set_values(options_, selected_filter_values());
    } else {
        window->show_loading();
        if (!options_pending_) request_options();
    }
    show_window(window);
    window->search_field()->setFocus();
}

// --- category exclusions and aggregates ---

std::vector<std::string> FilterController::detected_aggregates() {
    return wb::detected_aggregate_values(sources_.source(), state(), *cache_);
}

void FilterController::open_exclusion_window() {
    if (!sources_.source() || settings_.model().get(keys::category_field).empty()) {
        messages_.show(Messages::Kind::Information, qs(wb::NO_CATEGORY_MESSAGE));
        return;
    }
    if (exclusion_window_ && exclusion_window_->isVisible()) {
        show_window(exclusion_window_);
        return;
    }
    auto* window = new ExclusionWindow(window_parent_);
    exclusion_window_ = window;
    window->set_mode(wb::exclusion_mode_from_token(settings_.model().get(keys::exclusion_mode)));
    connect(window, &ExclusionWindow::mode_changed, this, [this](wb::ExclusionMode mode) {
        settings_.model().set(keys::exclusion_mode, std::string(wb::exclusion_mode_token(mode)));
        remember_later();
    });
    connect(window, &ExclusionWindow::apply_requested, this,
            [this, window] { apply_exclusion_action(window->mode(), window->selected_values()); });
    connect(window, &ExclusionWindow::clear_requested, this, &FilterController::clear_excluded_values);
    update_exclusion_window();
    show_window(window);
}

void FilterController::update_exclusion_window() {
    if (!exclusion_window_) return;
    if (needs_worker()) exclusion_window_->show_loading();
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

void FilterController::apply_exclusion_action(wb::ExclusionMode mode, const std::vector<std::string>& selected) {
    wb::FilterState st = state();
    const std::vector<std::string> detected = detected_aggregates();
    const wb::ExclusionOutcome outcome = wb::apply_exclusion_action(st, mode, selected, detected);
    set_excluded_values(st.excluded_values);
    settings_.model().set(keys::exclude_aggregates, st.exclude_aggregates);
    after_category_change(outcome);
}

void FilterController::clear_excluded_values() {
    wb::FilterState st = state();
    const wb::ExclusionOutcome outcome = wb::clear_excluded_values(st);
    set_excluded_values(st.excluded_values);
    after_category_change(outcome);
}

void FilterController::exclude_detected_aggregates() {
    apply_exclusion_action(wb::ExclusionMode::Aggregates, {});
}

void FilterController::on_detected_aggregates_menu(bool checked) {
    wb::FilterState st = state();
    const std::vector<std::string> detected = detected_aggregates();
    const wb::ExclusionOutcome outcome = wb::on_detected_aggregates_menu(st, checked, detected);
    set_excluded_values(st.excluded_values);
    settings_.model().set(keys::exclude_aggregates, st.exclude_aggregates);
    after_category_change(outcome);
}

void FilterController::on_hide_aggregates_toggled() {
    sync_detected_aggregates_menu_state();
    update_exclusion_window();
    emit refresh_requested();
}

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

void FilterController::after_period_change() {
    save_period_exclusions();
    remember_later();
    update_period_exclusion_window();
    emit refresh_requested();
}

bool FilterController::delete_period(const std::string& period) {
    wb::FilterState st = state();
    if (!deleted_.delete_period(st, period)) return false;
    set_excluded_periods(st.excluded_periods);
    set_status(wb::deleted_frame_status(wb::format_period_label(settings_.model().values(), period)));
    after_period_change();
    return true;
}

std::optional<std::string> FilterController::restore_deleted_period() {
    wb::FilterState st = state();
    std::optional<std::string> period = deleted_.restore(st);
    if (!period) return std::nullopt;
    set_excluded_periods(st.excluded_periods);
    set_status(wb::restored_frame_status(*period));
    after_period_change();
    return period;
}

void FilterController::delete_current_preview_frame() {
    if (!current_period_) return;
    if (std::optional<std::string> period = current_period_()) delete_period(*period);
}

void FilterController::restore_deleted_preview_frame() { restore_deleted_period(); }

// --- resets and per-source memory ---

void FilterController::reset_filters() {
    SettingsModel& model = settings_.model();
    wb::Settings next = model.values();
    wb::reset_filters(next);
    model.replace(next, model.font_families());
    save_exclusions();
    save_period_exclusions();
    remember_later();
    update_filter_values();
    update_exclusion_window();
    update_period_exclusion_window();
    emit refresh_requested();
}

void FilterController::load_exclusions_for_current_source(std::optional<std::vector<std::string>> fallback) {
    auto key = wb::exclusion_key(sources_.source_key(), settings_.model().get(keys::category_field));
    if (!key) return;
    std::optional<std::span<const std::string>> given;
    if (fallback) given = std::span<const std::string>(*fallback);
    wb::LoadedExclusions loaded = wb::load_exclusions(settings_.document(), *key, given);
    set_excluded_values(std::move(loaded.values));
    if (loaded.save_now) save_exclusions();
    sync_detected_aggregates_menu_state();
}

void FilterController::load_period_exclusions_for_current_source(std::optional<std::vector<std::string>> fallback) {
    auto key = wb::period_exclusion_key(sources_.source_key(), settings_.model().get(keys::time_field));
    if (!key) return;
    std::optional<std::span<const std::string>> given;
    if (fallback) given = std::span<const std::string>(*fallback);
    wb::LoadedExclusions loaded = wb::load_period_exclusions(settings_.document(), *key, given);
    set_excluded_periods(std::move(loaded.values));
    if (loaded.save_now) save_period_exclusions();
}

void FilterController::set_excluded_values(std::vector<std::string> values) {
    settings_.model().set(keys::excluded_values, std::move(values));
}

void FilterController::set_excluded_periods(std::vector<std::string> periods) {
    settings_.model().set(keys::excluded_periods, std::move(periods));
}

void FilterController::save_exclusions() {
    if (auto key = wb::exclusion_key(sources_.source_key(), settings_.model().get(keys::category_field)))
        wb::save_exclusions(settings_.document(), *key, settings_.model().get(keys::excluded_values));
}

void FilterController::save_period_exclusions() {
    if (auto key = wb::period_exclusion_key(sources_.source_key(), settings_.model().get(keys::time_field)))
        wb::save_period_exclusions(settings_.document(), *key, settings_.model().get(keys::excluded_periods));
}

void FilterController::remember_later() { settings_.persistence().remember_settings_later(); }

void FilterController::set_status(std::string_view text) { status_.status_var.set(qs(text)); }

// --- listing on a worker ---

bool FilterController::needs_worker() const {
    const core::DataSourcePtr source = sources_.source();
    return source && source->row_count() > worker_threshold_rows_;
}

template <class T>
void FilterController::list(const char* kind, std::function<T(const core::DataSourcePtr&)> work,
                            std::function<void(T)> apply) {
    const core::DataSourcePtr source = sources_.source();
    if (!needs_worker()) {
        apply(work(source));
        return;
    }
    // The first listing of a column of a big source normalises every cell once; the window says
    // "Liste wird geladen..." meanwhile and the event loop stays free.
    QPointer<FilterController> self(this);
    tasks_.run(kind, [self, source, work = std::move(work), apply = std::move(apply)](
                         const TaskContext&) -> std::function<void()> {
        auto result = std::make_shared<T>(work(source));
        return [self, source, apply, result] {
            if (!self || source != self->sources_.source()) return;
            apply(std::move(*result));
        };
    });
}

}  // namespace brivano::gui
