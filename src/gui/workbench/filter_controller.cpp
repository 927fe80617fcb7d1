/*
 * Keeps the filter column, its values and the exclusions in step with the source and the settings
 * model. The model holds the choice; changes reach it from source signals, observed settings and
 * the windows, and the visible lists are rebuilt from it. Listed options are remembered with their
 * source and field and reused only while both match. Otherwise a new listing is requested, and its
 * result goes through the same apply step. Small sources are listed at once, big ones on a worker,
 * and results for a replaced source or field are dropped.
 */
#include "gui/workbench/filter_controller.h"

#include "gui/common/messages.h"
#include "gui/common/progress_status.h"
#include "gui/qt_text.h"
#include "gui/settings/setting_binding.h"
#include "gui/settings/settings_controller.h"
#include "gui/settings/settings_model.h"
#include "gui/task_runner.h"
#include "gui/workbench/exclusion_window.h"
#include "gui/workbench/filter_value_window.h"
#include "gui/workbench/period_exclusion_window.h"
#include "gui/workbench/source_controller.h"
#include "workbench/active_rows.h"
#include "workbench/exclusion_store.h"

#include <QLineEdit>

namespace brivano::gui {

namespace wb = workbench;
namespace keys = workbench::keys;

namespace {

// Showing alone does nothing for a window that is already visible behind another one, so it is
// also raised and given the focus.
void show_window(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}
}  // namespace

FilterController::FilterController(SettingsController& settings, SourceController& sources, ProgressStatus& status,
                                   TaskRunner& tasks, Messages& messages, PeriodProvider current_period,
                                   QWidget* window_parent, QObject* parent)
    : QObject(parent),
      settings_(settings),
      sources_(sources),
      status_(status),
      tasks_(tasks),
      messages_(messages),
      window_parent_(window_parent),
      cache_(std::make_shared<wb::ColumnIndexCache>()),
      current_period_(std::move(current_period)) {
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
    // Both lists start with just their neutral entry, so the controls are not empty before the
    // first source.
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
    // Has to be cleared before the fields are updated, since that call leads on to
    // update_filter_values. If the signal came for the same source object and field, the
    // comparison there would accept the old options.
    options_known_ = false;
    update_filter_fields();
    update_exclusion_window();
    update_period_exclusion_window();
}

// Both fallbacks are passed on to the loaders, and the model holds the restored exclusions before
// the two windows are updated.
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
    // Setting a changed field notifies on_filter_field_changed, which updates the values itself.
    // An unchanged field is not set, so the update is called directly; doing both would do the
    // work twice.
    if (choice.field != model.get(keys::filter_field))
        model.set(keys::filter_field, choice.field);  // updates values
    else
        update_filter_values();
}

void FilterController::choose_filter_field(const std::string& field) {
    settings_.model().set(keys::filter_field, field);
}

void FilterController::on_filter_field_changed() {
    // The window lists the values of one field, so it stays open only while that field is still
    // the chosen one.
    if (value_window_ && value_window_->field() != settings_.model().get(keys::filter_field)) value_window_->close();
    update_filter_values();
}

void FilterController::update_filter_values() {
    const core::DataSourcePtr source = sources_.source();
    const std::string& field = settings_.model().get(keys::filter_field);
    // The source is remembered weakly, so the options do not keep a replaced source in memory. All
    // three conditions are needed: a listing took place, for this source and for this field.
    const bool current = options_known_ && options_source_.lock() == source && options_field_ == field;
    if (current)
        apply_filter_values();
    else
        request_options();
}

void FilterController::request_options() {
    const core::DataSourcePtr source = sources_.source();
    // A copy of the state goes into the listing, so a worker never reads the model while the user
    // changes it.
    const wb::FilterState st = state();
    // Set before the listing starts, because a small source delivers its result within this call
    // and clears the flag there. Set afterwards, it would stay true and open_filter_value_window
    // would not request a listing.
    options_pending_ = true;
    list<std::vector<std::string>>(
        "filter_values",
        [st, cache = cache_](const core::DataSourcePtr& src) { return wb::filter_value_options(src, st, *cache); },
        [this, source, field = st.filter_field](std::vector<std::string> options) {
            // The pending flag stays set on this path; the listing of the newer field clears it.
            if (field != settings_.model().get(keys::filter_field)) return;  // a newer field is being listed
            options_pending_ = false;
            options_ = std::move(options);
            options_source_ = source;
            options_field_ = field;
            options_known_ = true;
            apply_filter_values();
            // Only a window still waiting for this field is filled. One that already shows values
            // is left alone, so a selection the user is making there is not overwritten.
            if (!value_window_ || !value_window_->loading() || value_window_->field() != field) return;
            if (options_.empty()) {
                value_window_->close();
                messages_.show(Messages::Kind::Information, qs(wb::NO_FILTER_VALUES_MESSAGE));
                return;
            }
            value_window_->set_values(options_, selected_filter_values());
        });
}

// Reconciles the stored choice with the current options and rebuilds the entries. The model is
// written only where something differs, which spares its observers needless notifications. The
// texts are built from entries_ in the same order, so a row picked in the control is also the
// index into entries_.
void FilterController::apply_filter_values() {
    SettingsModel& model = settings_.model();
    wb::FilterValueList list =
        wb::update_filter_values(model.get(keys::filter_value), model.get(keys::filter_values), options_);
    if (list.chosen != model.get(keys::filter_values)) model.set(keys::filter_values, list.chosen);
    if (list.shown_text() != model.get(keys::filter_value)) model.set(keys::filter_value, list.shown_text());
    entries_ = std::move(list.entries);
    shown_entry_ = static_cast<int>(list.shown);
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(entries_.size()));
    for (const wb::FilterEntry& entry : entries_) texts << QString::fromStdString(entry.text);
    filter_value_entries_.setStringList(texts);
    emit filter_values_changed();
}

// Stores a new choice and rebuilds the entries from it; an empty list stands for all values. The
// settings are remembered and a refresh requested only if the caller asks for it.
void FilterController::set_filter_values(const std::vector<std::string>& values, bool refresh, bool remember) {
    SettingsModel& model = settings_.model();
    // Values of a field still being listed are kept as given; the listing drops the unknown ones.
    const bool known = options_known_ && options_source_.lock() == sources_.source() &&
                       options_field_ == model.get(keys::filter_field);
    std::vector<std::string> chosen = wb::chosen_filter_values(values, known ? options_ : std::vector<std::string>{});
    // The display text is made first, because the next line moves the chosen values away.
    model.set(keys::filter_value, wb::filter_value_display(chosen));
    model.set(keys::filter_values, std::move(chosen));
    update_filter_values();
    if (remember) remember_later();
    if (refresh) emit refresh_requested();
}

std::vector<std::string> FilterController::selected_filter_values() const {
    return wb::selected_filter_values(state());
}

void FilterController::on_filter_value_selected(int row) {
    // Also covers -1, which Qt controls report when nothing is selected.
    if (row < 0 || static_cast<std::size_t>(row) >= entries_.size()) return;
    // A copy, not a reference: set_filter_values ends in apply_filter_values, which replaces
    // entries_ while the text is still in use.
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
        // A window already open for this field is just brought to the front, keeping what the user
        // selected in it; one for another field is closed and replaced.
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
                if (origin.lock() != sources_.source() || for_field != settings_.model().get(keys::filter_field))
                    return;
                set_filter_values(values);
            });
    if (known) {
        window->set_values(options_, selected_filter_values());
    } else {
        // The loading state must come before the request, because the result fills only a window
        // that reports loading, and for a small source it arrives inside request_options. If a
        // listing is already under way, no second one is started.
        window->show_loading();
        if (!options_pending_) request_options();
    }
    show_window(window);
    window->search_field()->setFocus();
}

// --- resets and per-source memory ---

void FilterController::reset_filters() {
    SettingsModel& model = settings_.model();
    // The reset works on a copy that is handed over as a whole, while the font families are passed
    // back unchanged.
    wb::Settings next = model.values();
    wb::reset_filters(next);
    model.replace(next, model.font_families());
    // Both saves read the exclusions from the model, so they have to follow the replacement;
    // earlier they would store the old ones again.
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
    // Without a key there is no record to look up, and the exclusions in the model stay as they
    // are.
    if (!key) return;
    std::optional<std::span<const std::string>> given;
    // The span only refers to the parameter, which lives until the method returns. An empty vector
    // still counts as given, unlike no fallback at all.
    if (fallback) given = std::span<const std::string>(*fallback);
    wb::LoadedExclusions loaded = wb::load_exclusions(settings_.document(), *key, given);
    set_excluded_values(std::move(loaded.values));
    // Comes after the values are set, because save_exclusions takes them from the model and not
    // from the loaded record.
    if (loaded.save_now) save_exclusions();
    sync_detected_aggregates_menu_state();
}

// Works like the loader above, but the record belongs to the source and its time field instead of
// the category field.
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

// Stores the model's exclusions under the current source and category field; without a key nothing
// is written.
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
    // A source with exactly the threshold number of rows is still listed directly, and so is the
    // case without any source.
    return source && source->row_count() > worker_threshold_rows_;
}

// The work has two stages: called with the source it computes the list, and the function it
// returns applies the result to the controller. Only the first stage is meant for a worker.
void FilterController::run_listing(const char* kind, Listing work) {
    const core::DataSourcePtr source = sources_.source();
    if (!needs_worker()) {
        // Runs both stages back to back, so the result is applied before this method returns.
        work(source)();
        return;
    }
    // The first listing of a column of a big source normalises every cell once; the window says
    // "Liste wird geladen..." meanwhile and the event loop stays free.
    QPointer<FilterController> self(this);
    // The captured source pointer keeps the data alive for the worker even if another source is
    // loaded meanwhile.
    tasks_.run(kind, [self, source, work = std::move(work)](const TaskContext&) -> std::function<void()> {
        std::function<void()> step = work(source);
        return [self, source, step = std::move(step)] {
            // The controller may have been deleted in the meantime, so it is checked before its
            // sources are read. A result for a replaced source is dropped.
            if (!self || source != self->sources_.source()) return;
            step();
        };
    });
}

}  // namespace brivano::gui
