#pragma once

#include "workbench/column_index.h"

#include <QObject>

#include <memory>

namespace brivano::gui {

class Messages;
class ProgressStatus;
class SettingsController;
class SourceController;
class TaskRunner;

// "Brivano-CSV exportieren": writes exactly what the preview shows on a worker, then remembers
// the source and its selection with the export's path and tells the user where the file is.
class ExportAction : public QObject {
    Q_OBJECT
public:
    ExportAction(SettingsController& settings, SourceController& sources, ProgressStatus& status, TaskRunner& tasks,
                 Messages& messages, std::shared_ptr<workbench::ColumnIndexCache> columns, QObject* parent = nullptr);

    void export_current();

signals:
    void exported(const QString& csv_path);

private:
    SettingsController& settings_;
    SourceController& sources_;
    ProgressStatus& status_;
    TaskRunner& tasks_;
    Messages& messages_;
    std::shared_ptr<workbench::ColumnIndexCache> columns_;
};

}  // namespace brivano::gui
