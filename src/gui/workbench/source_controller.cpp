/*
 * Takes a data file from the user's choice to fields that can be charted. load_file reads on a
 * worker, _set_source installs the result, and finish_set_source restores the remembered selection
 * and calls inspect_current, whose worker result ends in _show_suggestions. That picks a
 * suggestion row where one fits, and apply_selected_suggestion writes its fields into the settings
 * model. loaded_ stays the source as read, while source_ may be swapped for a wide reading of it.
 * Worker results reach the members only through the closures the tasks return, and signals tell
 * listeners when to reload or redraw.
 */
#include "gui/workbench/source_controller.h"

#include "core/error.h"
#include "core/messages.h"
#include "core/readers/load_source.h"
#include "core/readers/sqlite_reader.h"
#include "core/wide_tables.h"
#include "gui/common/messages.h"
#include "gui/common/progress_status.h"
#include "gui/qt_text.h"
#include "gui/settings/settings_controller.h"
#include "gui/settings/settings_model.h"
#include "gui/task_runner.h"
#include "gui/texts.h"
#include "workbench/filters.h"
#include "workbench/progress_texts.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>

#include <utility>

namespace brivano::gui {

namespace wb = workbench;

namespace {

constexpr const char* LOAD_TASK = "load";
constexpr const char* INSPECT_TASK = "inspect";

QStringList to_qt(const std::vector<std::string>& items) {
    QStringList out;
    out.reserve(static_cast<qsizetype>(items.size()));
    for (const auto& item : items) out << qs(item);
    return out;
}

// Only the extension decides, the file is not opened; load_file lists the tables just for these
// paths.
bool is_sqlite_path(const std::string& path) {
    const std::string ext = core::source_extension(path);
    return ext == ".db" || ext == ".sqlite" || ext == ".sqlite3";
}

// Linux file choosers take "*.*" literally, which hides files without an extension.
#ifdef _WIN32
constexpr const char* ALL_FILES_PATTERN = "*.*";
#else
constexpr const char* ALL_FILES_PATTERN = "*";
#endif

// Used while the detection is still to come or has failed; rows_analysed takes its place once a
// result is shown.
QString rows_considered(const core::DataSource& source) {
    return QStringLiteral("%1 Zeilen werden für die Analyse betrachtet.")
        .arg(static_cast<qulonglong>(source.row_count()));
}

QString rows_analysed(const core::DataSource& source) {
    return QStringLiteral("%1 Zeilen wurden analysiert.").arg(static_cast<qulonglong>(source.row_count()));
}

// The lines a delimited source left out around its table, as a sentence; empty when none.
QString skipped_lines_note(const core::DataSource& source) {
    // A source may come without a row store, and then there is nothing to ask for skipped lines.
    if (!source.rows) return {};
    const core::SkippedLines& skipped = source.rows->skipped_lines();
    return qs(core::skipped_lines_notice(skipped.above, skipped.below));
}

// A status text with the load's note behind it.
QString with_note(const QString& text, const QString& note) {
    return note.isEmpty() ? text : text + QLatin1Char(' ') + note;
}

QString chooser_filters() {
    // Qt splits the filter text at ";;", so each entry becomes one choice in the dialog.
    return QStringList{
        QStringLiteral("Unterstützte Daten (*.sqlite *.sqlite3 *.db *.csv *.tsv *.txt *.xlsx *.ods)"),
        QStringLiteral("SQLite (*.sqlite *.sqlite3 *.db)"),
        QStringLiteral("CSV/Text (*.csv *.tsv *.txt)"),
        QStringLiteral("Excel/ODS (*.xlsx *.ods)"),
        QStringLiteral("Alle Dateien (%1)").arg(QLatin1String(ALL_FILES_PATTERN)),
    }
        .join(QStringLiteral(";;"));
}

}  // namespace

SourceController::SourceController(SettingsController& settings, ProgressStatus& status, TaskRunner& tasks,
                                   Messages& messages, QWidget* dialog_parent, QObject* parent)
    : QObject(parent),
      settings_(settings),
      status_(status),
      tasks_(tasks),
      messages_(messages),
      dialog_parent_(dialog_parent) {}

void SourceController::choose_file() {
    // Shared by the injected chooser and the real dialog. An empty path counts as a cancel and
    // leaves the current source alone.
    auto chosen = [this](const QString& path) {
        if (!path.isEmpty()) load_file(path);
    };
    if (file_chooser_) {
        file_chooser_(chosen);
        return;
    }
    // Not the static chooser: its nested event loop would let a worker's result install a source
    // while the dialog is open and the caller is still halfway.
    auto* dialog = new QFileDialog(dialog_parent_, QStringLiteral("Datenquelle laden"), QString(), chooser_filters());
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // open() returns at once, so the dialog outlives this call and has to delete itself when it
    // closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, chosen);
    dialog->open();
}

void SourceController::load_last_file() {
    auto file = wb::last_file_to_load(settings_.document());
    if (!file) {
        messages_.show(Messages::Kind::Information, QString::fromUtf8(texts::NO_FILE_SAVED));
        return;
    }
    load_file(qs(file->path), file->dataset ? std::optional<QString>(qs(*file->dataset)) : std::nullopt);
}

// The displayed name changes at once, but source_ and current_ref_ stay as they are until
// _set_source runs. A failed load can therefore return to the earlier source from these members.
void SourceController::load_file(const QString& path, const std::optional<QString>& dataset) {
    file_var.set(path);
    load_note_.clear();
    status_.start_analysis_notice(QString::fromUtf8(texts::LOADING_NOTICE),
                                  wb::load_estimate_seconds(path.toStdString()));
    status_.start_progress(QString::fromUtf8(texts::LOADING_PROGRESS));
    emit clear_charts_requested(QString::fromUtf8(texts::LOADING_CHARTS));

    // Plain copies for the worker, which must not read the text variables or other members while
    // the event loop changes them.
    std::string file = path.toStdString();
    std::optional<std::string> name;
    if (dataset) name = dataset->toStdString();
    TaskRunner::Options options;
    options.on_failed = [this] { after_failed_load(); };
    tasks_.run(
        LOAD_TASK,
        [this, file, name](const TaskContext& context) -> std::function<void()> {
            // Stays empty for other file kinds, which leaves the data set list empty after the
            // install.
            std::vector<std::string> datasets;
            if (is_sqlite_path(file)) datasets = core::list_sqlite_datasets(file);
            core::ReadRequest request{.path = file,
                                      .dataset = name,
                                      .limit = std::nullopt,
                                      .progress = context.progress_callback(),
                                      .stop = context.stop_token()};
            auto source = std::make_shared<const core::DataSource>(core::load_source(request));
            // The worker only hands this closure back; members are touched when it runs on the
            // event loop. It is mutable so that the captured source and list can be moved on.
            return [this, source, datasets = std::move(datasets)]() mutable {
                _set_source(std::move(source), std::move(datasets));
            };
        },
        std::move(options));
}

void SourceController::after_failed_load() {
    // The source that stays current is shown again as it was; without one, the window is back
    // where it was before the first load.
    file_var.set(source_ ? qs(current_ref_.path) : QString::fromUtf8(texts::NO_FILE_LOADED));
    if (source_) {
        // choose_dataset may already have shown the name of the table that then failed to load, so
        // the name is set back too.
        dataset_var.set(qs(current_ref_.dataset));
        status_.row_count_var.set(rows_analysed(*source_));
        // load_file asked for the charts to be cleared, so they have to be computed again for the
        // source that remains.
        emit refresh_requested();
    } else {
        status_.row_count_var.set(QString());
        emit clear_charts_requested(QString::fromUtf8(texts::INITIAL_CHART_MESSAGE));
    }
}

// The source itself is still valid after a failed detection, so only the row text goes back to the
// wording used before an analysis.
void SourceController::after_failed_inspect() {
    if (loaded_) status_.row_count_var.set(rows_considered(*loaded_));
}

void SourceController::_set_source(core::DataSourcePtr source, std::vector<std::string> datasets) {
    // Raised before anything else, so that an answer to an earlier source's question is recognised
    // as outdated.
    ++install_generation_;
    awaiting_answer_ = false;
    // 1. current, and nothing computed for the previous source is reused.
    loaded_ = std::move(source);
    // Both pointers are equal after an install; they part only when a wide suggestion is applied.
    source_ = loaded_;
    current_ref_ = SourceRef{source_->path, source_->dataset, wb::source_key(source_->path, source_->dataset)};
    emit preview_cache_clear_requested();
    // The previous source's detection must not be applied to this one.
    suggestions_.clear();
    suggestion_rows_.setStringList({});
    selection_from_settings_ = false;

    // 2.–4. texts and lists.
    file_var.set(qs(source_->path));
    dataset_var.set(qs(source_->dataset));
    datasets_.setStringList(to_qt(datasets));
    // Without rows no field is offered, even if the source could name some.
    field_names_ = source_->row_count() > 0 ? source_->fields() : std::vector<std::string>{};
    fields_.setStringList(to_qt(field_names_));
    preview_lines_.setStringList(to_qt(wb::field_preview_lines(field_names_)));
    emit source_changed();

    // 5. which remembered selection applies; the question continues in its answer.
    wb::SelectionChoice choice = wb::choose_selection(settings_.document(), pending_, current_ref_.key);
    if (choice.ask_reset_to_defaults) {
        awaiting_answer_ = true;
        // Suppose the question is asked at generation 1 and another source is installed before the
        // answer. The counter is then 2, 1 differs from 2, and the answer changes neither settings
        // nor source.
        const uint64_t generation = install_generation_;
        messages_.ask(QString::fromUtf8(wb::RESET_TO_DEFAULTS_QUESTION.data(),
                                        static_cast<qsizetype>(wb::RESET_TO_DEFAULTS_QUESTION.size())),
                      [this, generation](bool yes) {
                          if (generation != install_generation_) return;  // another source came meanwhile
                          awaiting_answer_ = false;
                          if (yes) {
                              wb::Settings next = settings_.model().values();
                              wb::reset_dataset_settings_to_defaults(next);
                              settings_.model().replace(next, settings_.model().font_families());
                          }
                          // Reached for yes and no alike: the answer decides only about the
                          // defaults, and in both cases no remembered selection is restored.
                          finish_set_source(std::nullopt);
                      });
        // The install is only half done here. Progress display, summary and detection wait until
        // the answer calls finish_set_source.
        return;
    }
    finish_set_source(std::move(choice.selection));
}

void SourceController::finish_set_source(std::optional<core::Json> selection) {
    SettingsModel& model = settings_.model();
    // 6.–7. restore on a copy, then hand it to the model in one step.
    selection_from_settings_ = false;
    std::vector<std::string> category_fallback;
    std::vector<std::string> period_fallback;
    // A selection left over from an earlier install must not be tried against this source's
    // suggestions.
    deferred_selection_.reset();
    if (selection) {
        // Working on copies means that a selection that does not fit leaves the model untouched.
        wb::Settings next = model.values();
        std::vector<std::string> families = model.font_families();
        wb::RestoredSelection restored = wb::restore_selection(next, *selection, field_names_, families);
        if (restored.restored) {
            // Filled only after a successful restore; otherwise both fallbacks stay empty and no
            // exclusions of another selection are carried in.
            category_fallback = next.excluded_values;
            period_fallback = next.excluded_periods;
            model.replace(next, families);
            selection_from_settings_ = true;
        } else {
            // Not given up yet: its fields may belong to a wide reading, so _show_suggestions
            // tries once more when the detection is done.
            deferred_selection_ = std::move(*selection);
        }
    }
    // 8.–10.
    emit exclusions_reload_requested(category_fallback, period_fallback);
    // The selection remembered at start-up has served choose_selection by now and must not
    // influence the next file.
    pending_.reset();
    settings_.remember_current_source();

    // 11.–13.
    status_.summary_var.set(qs(wb::loaded_summary(current_ref_.path, current_ref_.dataset)));
    status_.row_count_var.set(rows_considered(*source_));
    load_note_ = skipped_lines_note(*loaded_);
    status_.finish_progress(with_note(QString::fromUtf8(texts::SOURCE_LOADED), load_note_));
    inspect_current();
}

void SourceController::inspect_current() {
    if (!loaded_) return;
    const QString chosen = dataset_var.get();
    // Only SQLite sources hold several tables to switch between. With table "a" loaded and "b"
    // chosen, the file is loaded again for "b" and this call ends. The install then sets
    // dataset_var to the loaded table, so the inspection that follows does not reload again.
    if (!chosen.isEmpty() && chosen.toStdString() != loaded_->dataset && loaded_->kind == core::SourceKind::SQLite) {
        load_file(qs(loaded_->path), chosen);
        return;
    }
    status_.start_analysis_notice(QString::fromUtf8(texts::ANALYSING_NOTICE),
                                  wb::inspect_estimate_seconds(static_cast<int64_t>(loaded_->row_count())));
    status_.start_progress(QString::fromUtf8(texts::ANALYSING_PROGRESS));
    // The shared pointer keeps the rows alive for the worker even if another source is installed
    // meanwhile, and serves as the identity compared when the result arrives.
    core::DataSourcePtr source = loaded_;
    TaskRunner::Options options;
    options.on_failed = [this] { after_failed_inspect(); };
    tasks_.run(
        INSPECT_TASK,
        [this, source](const TaskContext& context) -> std::function<void()> {
            auto found = core::inspect_source(*source, context.progress_callback());
            return [this, source, found = std::move(found)] {
                // A result for a source that is no longer current would put its fields on another file.
                if (source != loaded_) return;
                _show_suggestions(found);
            };
        },
        std::move(options));
}

void SourceController::choose_dataset(const QString& name) {
    // inspect_current compares this text with the loaded data set, so it has to be set first.
    dataset_var.set(name);
    inspect_current();
}

void SourceController::_show_suggestions(const std::vector<core::FieldSuggestion>& suggestions) {
    suggestions_ = suggestions;
    // Taken out of the member, so it is tried only once. It must run before a suggestion is chosen
    // below, because it can change the fields in the model and selection_from_settings_.
    if (std::optional<core::Json> deferred = std::exchange(deferred_selection_, std::nullopt))
        restore_with_wide_fields(*deferred);
    // Resetting the list also drops the selected row, which would otherwise refer to the earlier
    // suggestions.
    suggestion_rows_.setStringList({});
    status_.stop_analysis_blink(true);
    if (source_) status_.row_count_var.set(rows_analysed(*source_));
    // The load's note stays readable behind what the detection leads to.
    const QString note = std::exchange(load_note_, QString());

    if (suggestions_.empty()) {
        const QString none = QString::fromUtf8(texts::NO_FIELD_COMBINATION);
        status_.finish_progress(with_note(none, note));
        emit clear_charts_requested(none);
        selection_from_settings_ = false;
        // The controller is the timer's context, so nothing is emitted if it is destroyed within
        // the delay.
        QTimer::singleShot(OPEN_SETTINGS_DELAY_MS, this,
                           [this] { emit settings_window_requested(QStringLiteral("Daten")); });
        emit suggestions_shown();
        return;
    }

    QStringList rows;
    rows.reserve(static_cast<qsizetype>(suggestions_.size()));
    for (const auto& suggestion : suggestions_) rows << qs(wb::suggestion_row_text(suggestion));
    suggestion_rows_.setStringList(rows);
    emit preview_note_requested(note);

    const SettingsModel& model = settings_.model();
    // Read only now, after a deferred selection may have replaced these values.
    wb::FieldTriple chosen{model.get(wb::keys::time_field), model.get(wb::keys::category_field),
                           model.get(wb::keys::value_field)};
    std::optional<size_t> index =
        wb::choose_suggestion_index(suggestions_, chosen, field_names_, selection_from_settings_);
    // Holds for one detection only: a later inspection of the same source no longer treats the
    // fields as freshly restored.
    selection_from_settings_ = false;
    if (index) {
        // The row has to be selected first, since apply_selected_suggestion takes its row from the
        // selection and not as an argument.
        select_suggestion_row(index);
        apply_selected_suggestion();
    } else {
        // No row is to be applied, so the fields in the model stay and only the charts are
        // requested for them.
        emit refresh_requested();
    }
    emit suggestions_shown();
}

void SourceController::select_suggestion_row(std::optional<size_t> row) {
    if (!row) {
        suggestion_selection_.clearSelection();
        return;
    }
    QModelIndex index = suggestion_rows_.index(static_cast<int>(*row));
    suggestion_selection_.setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

std::optional<size_t> SourceController::selected_suggestion_row() const {
    const QModelIndexList rows = suggestion_selection_.selectedIndexes();
    if (rows.isEmpty()) return std::nullopt;
    const int row = rows.front().row();
    // The selection belongs to the row list and not to suggestions_, so the index is checked
    // before it is used there.
    if (row < 0 || static_cast<size_t>(row) >= suggestions_.size()) return std::nullopt;
    return static_cast<size_t>(row);
}

void SourceController::apply_selected_suggestion() {
    auto row = selected_suggestion_row();
    if (!row) return;
    const core::FieldSuggestion& chosen = suggestions_[*row];
    // Starting from the loaded source means that an ordinary suggestion chosen after a wide one
    // leads back to it.
    core::DataSourcePtr reading = loaded_;
    // applied_wide_ says something about source_ only while that differs from loaded_, hence both
    // conditions. A match saves converting the table again.
    if (chosen.is_wide() && source_ != loaded_ && chosen.wide == applied_wide_) {
        reading = source_;  // already read that way
    } else if (chosen.is_wide()) {
        try {
            reading = core::source_for_suggestion(loaded_, chosen);
        } catch (const core::Error& e) {
            messages_.show(Messages::Kind::Error, QString::fromUtf8(e.what()));
            // Nothing has been changed yet, so source, lists and chosen fields stay as they were.
            return;
        }
    }
    // The fields must be offered before they are chosen.
    if (reading != source_) {
        applied_wide_ = chosen.wide;
        use_reading(std::move(reading));
    }
    SettingsModel& model = settings_.model();
    model.set(wb::keys::time_field, chosen.time_field);
    model.set(wb::keys::category_field, chosen.category_field);
    model.set(wb::keys::value_field, chosen.value_field);
    // Comes after the three fields are set, because the exclusions are looked up for the current
    // fields. No earlier sets are passed as a fallback.
    emit exclusions_reload_requested({}, {});
    emit refresh_requested();
}

// Tries the selection against the loaded fields plus those of the wide suggestions. With 4 loaded
// fields and one wide suggestion the list has 7 names; field_names_ itself changes only when a
// suggestion is applied.
void SourceController::restore_with_wide_fields(const core::Json& selection) {
    std::vector<std::string> fields = field_names_;
    for (const core::FieldSuggestion& s : suggestions_)
        if (s.is_wide()) fields.insert(fields.end(), {s.time_field, s.category_field, s.value_field});
    // No wide suggestion was found, so the list is the same one the selection already failed
    // against.
    if (fields.size() == field_names_.size()) return;
    SettingsModel& model = settings_.model();
    wb::Settings next = model.values();
    std::vector<std::string> families = model.font_families();
    if (!wb::restore_selection(next, selection, fields, families).restored) return;
    model.replace(next, families);
    // Tells the choice of a suggestion in _show_suggestions that the fields in the model come from
    // a remembered selection.
    selection_from_settings_ = true;
    emit exclusions_reload_requested(next.excluded_values, next.excluded_periods);
}

// Leaves loaded_, current_ref_ and the suggestions alone: it is the same file read differently, so
// its key and its detection result still hold.
void SourceController::use_reading(core::DataSourcePtr reading) {
    source_ = std::move(reading);
    emit preview_cache_clear_requested();
    field_names_ = source_->row_count() > 0 ? source_->fields() : std::vector<std::string>{};
    fields_.setStringList(to_qt(field_names_));
    preview_lines_.setStringList(to_qt(wb::field_preview_lines(field_names_)));
    emit source_changed();
}

void SourceController::_restore_last_source_notice() {
    auto last = wb::last_source(settings_.document());
    if (!last) {
        status_.summary_var.set(qs(std::string(wb::NO_SOURCE_SUMMARY)));
        status_.row_count_var.set(QString());
        return;
    }
    // Kept until the install that follows, where choose_selection receives it and
    // finish_set_source clears it.
    pending_ = last->pending;
    status_.summary_var.set(qs(last->summary));
    file_var.set(qs(last->path));
    dataset_var.set(qs(last->dataset));
    // The names stay on display for a missing file, but no load is started.
    if (!QFileInfo::exists(qs(last->path))) {
        status_.summary_var.set(qs(wb::missing_source_summary(last->path)));
        status_.row_count_var.set(QString());
        return;
    }
    std::optional<QString> dataset;
    // An empty name means that none was remembered, which load_file expects as no value rather
    // than as an empty text.
    if (!last->dataset.empty()) dataset = qs(last->dataset);
    QTimer::singleShot(RESTORE_DELAY_MS, this, [this, path = qs(last->path), dataset] { load_file(path, dataset); });
}

}  // namespace brivano::gui
