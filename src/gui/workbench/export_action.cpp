/*
 * Exports the current selection as CSV in three stages. The request is built from the source and
 * settings, a task writes the file and computes the summary, and the function returned by the task
 * records the path, updates the status and informs the user. The task itself works on captured
 * copies and the shared column cache, not on the live settings.
 */
#include "gui/workbench/export_action.h"

#include "gui/common/messages.h"
#include "gui/common/progress_status.h"
#include "gui/qt_text.h"
#include "gui/settings/settings_controller.h"
#include "gui/settings/settings_model.h"
#include "gui/task_runner.h"
#include "gui/workbench/source_controller.h"
#include "workbench/active_rows.h"
#include "workbench/export_csv.h"

namespace brivano::gui {

namespace wb = workbench;

ExportAction::ExportAction(SettingsController& settings, SourceController& sources, ProgressStatus& status,
                           TaskRunner& tasks, Messages& messages, std::shared_ptr<wb::ColumnIndexCache> columns,
                           QObject* parent)
    : QObject(parent),
      settings_(settings),
      sources_(sources),
      status_(status),
      tasks_(tasks),
      messages_(messages),
      columns_(std::move(columns)) {}

void ExportAction::export_current() {
    const core::DataSourcePtr source = sources_.source();
    if (!source) {
        messages_.show(Messages::Kind::Information, qs(wb::EXPORT_NO_SOURCE_MESSAGE));
        return;
    }
    status_.start_progress(qs(wb::EXPORT_PROGRESS_ACTION));
    // Fields, options and exclusions as they are now, whatever the user changes meanwhile.
    wb::ExportRequest request = wb::export_request(source, settings_.model().values());
    // Copied before the request is moved into the task, so the summary describes the same filters
    // as the file.
    const wb::FilterState filters = request.filters;
    tasks_.run("export",
               [this, request = std::move(request), filters,
                source](const TaskContext& context) mutable -> std::function<void()> {
                   // The token exists only once the task runs, so the captured request is
                   // completed here; this is why the lambda is mutable.
                   request.stop = context.stop_token();
                   // If this throws, the returned step is never created and last_export keeps its
                   // former value.
                   core::ExportResult result = wb::export_current(request, *columns_, context.progress_callback());
                   std::string summary = wb::filter_summary(source, filters, *columns_);
                   return [this, result = std::move(result), summary = std::move(summary)] {
                       // The file names the export, also while the settings window holds back other saves.
                       SettingsPersistence& persistence = settings_.persistence();
                       settings_.document()["last_export"] = result.csv_path.string();
                       try {
                           persistence.remember_current_source_now();
                       } catch (const std::exception& e) {
                           // The CSV file already exists at this point, so a failed save is
                           // reported and the summary, the final status and the exported signal
                           // still follow.
                           messages_.show(Messages::Kind::Error, QString::fromUtf8(e.what()));
                       }
                       status_.summary_var.set(qs(wb::export_summary(result, summary)));
                       status_.finish_progress(qs(wb::EXPORT_FINISHED));
                       messages_.show(Messages::Kind::Information, qs(wb::export_done_text(result)));
                       emit exported(QString::fromStdString(result.csv_path.string()));
                   };
               });
}

}  // namespace brivano::gui
