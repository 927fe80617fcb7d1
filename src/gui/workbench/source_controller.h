#pragma once

#include "core/detection.h"
#include "core/settings_file.h"
#include "core/table.h"
#include "gui/common/text_var.h"
#include "gui/settings/settings_persistence.h"
#include "workbench/source_selection.h"

#include <QItemSelectionModel>
#include <QObject>
#include <QPointer>
#include <QStringListModel>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace brivano::gui {

class Messages;
class ProgressStatus;
class SettingsController;
class TaskRunner;

// The current source and everything that follows it: its data sets, its fields, the ranked field
// suggestions and the selection remembered for it. Loading and field detection run on workers; the
// source, the lists and the selections change only here, on the event loop. Every window that
// offers a choice among the lists shows these models, not copies.
class SourceController : public QObject {
    Q_OBJECT
public:
    SourceController(SettingsController& settings, ProgressStatus& status, TaskRunner& tasks, Messages& messages,
                     QWidget* dialog_parent, QObject* parent = nullptr);

    // --- what the user does ---
    // The file chooser; a chosen file is loaded without a data set.
    void choose_file();
    // Loads `last_source` again, or says that none is remembered.
    void load_last_file();
    // Loads a file on a worker; a newer load stops this one and only the newest installs.
    void load_file(const QString& path, const std::optional<QString>& dataset = std::nullopt);
    // Detects the fields of the current source on a worker (or reloads another SQLite data set).
    void inspect_current();
    // A data set chosen in a data set selector: that table is loaded and analysed.
    void choose_dataset(const QString& name);
    // Applies the selected row of the suggestion list (nothing without one).
    void apply_selected_suggestion();
    // Start-up: names the remembered source and re-opens it shortly after.
    void _restore_last_source_notice();
    // Installs a loaded source with its data set list (the load worker's result, on the event
    // loop); the detection follows on a worker.
    void _set_source(core::DataSourcePtr source, std::vector<std::string> datasets);

    // --- state ---
    // The source the fields are read from: the loaded one, or its long reading when a wide
    // suggestion is applied. Preview, filters and export work on it alike.
    core::DataSourcePtr source() const { return source_; }
    // The source as loaded, which the detection inspects.
    core::DataSourcePtr loaded_source() const { return loaded_; }
    // The loaded source as the save step sees it; null while nothing is loaded.
    const SourceRef* current_source() const { return source_ ? &current_ref_ : nullptr; }
    std::string source_key() const { return source_ ? current_ref_.key : std::string(); }
    // The field names of the current source (the keys of its first row; empty without rows).
    const std::vector<std::string>& field_names() const { return field_names_; }
    const std::vector<core::FieldSuggestion>& suggestion_list() const { return suggestions_; }
    bool selection_from_settings() const { return selection_from_settings_; }
    bool has_pending_selection() const { return pending_.has_value(); }
    // Whether an installed source waits for the answer to the default-settings question.
    bool awaiting_answer() const { return awaiting_answer_; }

    TextVar file_var{QStringLiteral("Keine Datei geladen")};
    TextVar dataset_var;

    QStringListModel& fields() { return fields_; }
    QStringListModel& datasets() { return datasets_; }
    QStringListModel& suggestions() { return suggestion_rows_; }
    QItemSelectionModel& suggestion_selection() { return suggestion_selection_; }
    // The field and category list: "Feld: …" lines until the first chart drawing replaces them.
    QStringListModel& preview_lines() { return preview_lines_; }

    // For tests: answer the chooser without a dialog (an empty text is a cancel).
    using FileChooser = std::function<void(std::function<void(const QString& path)> chosen)>;
    void set_file_chooser(FileChooser chooser) { file_chooser_ = std::move(chooser); }

    static constexpr int RESTORE_DELAY_MS = 250;
    static constexpr int OPEN_SETTINGS_DELAY_MS = 50;

signals:
    // A new source is current (before its selection is restored): its fields are offered.
    void source_changed();
    // The remembered exclusions of the current fields should be loaded; the sets to take when the
    // source has no record for them (the restored ones after an install, none after a suggestion
    // was applied).
    void exclusions_reload_requested(const std::vector<std::string>& category_fallback,
                                     const std::vector<std::string>& period_fallback);
    // The preview results of the previous source are worthless now.
    void preview_cache_clear_requested();
    // The charts should be computed again for the current fields.
    void refresh_requested();
    void clear_charts_requested(const QString& message);
    // Nothing fits: the settings window should open on this section.
    void settings_window_requested(const QString& section);
    // A detection result was shown (after the suggestion, if any, was applied).
    void suggestions_shown();
    // A remark about the load (lines it skipped around the table) for the status line of the
    // preview that follows the detection; empty when there is none (after "Datei untersuchen").
    void preview_note_requested(const QString& note);

private:
    void finish_set_source(std::optional<core::Json> selection);
    void _show_suggestions(const std::vector<core::FieldSuggestion>& suggestions);
    void select_suggestion_row(std::optional<size_t> row);
    std::optional<size_t> selected_suggestion_row() const;
    // A load or detection that failed leaves nothing saying that it still runs.
    void after_failed_load();
    void after_failed_inspect();
    // Makes `reading` (the loaded source or a long reading of it) the source the fields are read
    // from; the lists follow, and what was computed for the other one is dropped.
    void use_reading(core::DataSourcePtr reading);
    // A remembered selection may name the fields of a wide reading, which exist only once the
    // detection has found it: restores it then, if it fits.
    void restore_with_wide_fields(const core::Json& selection);

    SettingsController& settings_;
    ProgressStatus& status_;
    TaskRunner& tasks_;
    Messages& messages_;
    QPointer<QWidget> dialog_parent_;
    FileChooser file_chooser_;

    core::DataSourcePtr loaded_;
    core::DataSourcePtr source_;
    // The wide reading `source_` was made by, while it is not the loaded source.
    core::WideReading applied_wide_;
    SourceRef current_ref_;
    std::vector<std::string> field_names_;
    std::vector<core::FieldSuggestion> suggestions_;
    std::optional<workbench::PendingSelection> pending_;
    // The remembered selection that did not fit the loaded fields, until the detection is shown.
    std::optional<core::Json> deferred_selection_;
    bool selection_from_settings_ = false;
    bool awaiting_answer_ = false;
    // Counts installs, so that an answer given for a source that is no longer current is dropped.
    uint64_t install_generation_ = 0;
    // What the installed load skipped, until the detection's outcome says it once more.
    QString load_note_;

    QStringListModel fields_;
    QStringListModel datasets_;
    QStringListModel suggestion_rows_;
    QItemSelectionModel suggestion_selection_{&suggestion_rows_};
    QStringListModel preview_lines_;
};

}  // namespace brivano::gui
