#pragma once

#include "workbench/column_index.h"
#include "workbench/table_view.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QLabel;
class QTableView;

namespace brivano::gui {

class Messages;
class ProgressStatus;
class SettingsController;
class SourceController;
class TaskRunner;

// The shown rows of the shared table, by number, in the current sort order. A cell becomes text
// only when the view asks for it, so a table of millions of rows opens at once.
class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TableModel(workbench::ActiveRows rows, workbench::TableCellFormat format, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const workbench::ActiveRows& rows() const { return rows_; }
    const workbench::TableCellFormat& format() const { return format_; }
    // Positions into rows() in the order shown; empty while the rows are in table order.
    const std::vector<std::uint32_t>& order() const { return order_; }
    void set_order(std::vector<std::uint32_t> order);

private:
    workbench::ActiveRows rows_;
    workbench::TableCellFormat format_;
    std::vector<bool> value_column_;
    std::vector<std::uint32_t> order_;  // empty: table order, so a large table opens without one
};

// One table window: the line with the count, the table and its buttons. A click on a column head
// sorts by that column, ascending first and then each time the other way; the keys of a column
// are computed once, and for large tables on a worker.
class TableWindow : public QWidget {
    Q_OBJECT
public:
    TableWindow(const QString& title, workbench::ActiveRows rows, workbench::TableCellFormat format, TaskRunner& tasks,
                ProgressStatus& status, QWidget* parent);

    TableModel& model() { return *model_; }
    QTableView* view() const { return view_; }
    // Sorts by a column as a click on its head does.
    void sort_treeview_column(int column);
    // Whether the column's next sort runs descending.
    bool descending_next(int column) const;
    // Above this many rows, a column's keys are computed off the event loop.
    static constexpr std::size_t BACKGROUND_SORT_ROWS = 1'000'000;

signals:
    void open_external_requested(TableModel* model);
    void sorted(int column, bool descending);

private:
    void apply_sort(int column, bool descending);

    TaskRunner& tasks_;
    ProgressStatus& status_;
    TableModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    std::map<int, std::shared_ptr<const std::vector<std::uint32_t>>> ranks_;
    std::map<int, bool> descending_;
    bool sorting_ = false;
};

// The data table actions of the workbench: the table windows and the table written as a file and
// opened with the desktop's program.
class TableController : public QObject {
    Q_OBJECT
public:
    // Opens a written file; returns an empty text on success, else the reason.
    using Opener = std::function<QString(const QString& path)>;

    TableController(SettingsController& settings, SourceController& sources, ProgressStatus& status, TaskRunner& tasks,
                    Messages& messages, std::shared_ptr<workbench::ColumnIndexCache> columns, QWidget* parent_window,
                    QObject* parent = nullptr);

    void open_table_window(bool filtered = true);
    void open_table_external(bool filtered = true);
    void open_filtered_table_external() { open_table_external(true); }
    // Writes the rows of a source in the given order (empty: table order) and opens the file.
    void write_and_open(const core::DataSource& source, const workbench::ActiveRows& rows,
                        const workbench::TableCellFormat& format, const std::vector<std::uint32_t>& order,
                        bool filtered);
    void set_opener(Opener opener) { opener_ = std::move(opener); }
    // The windows opened so far and still open.
    std::vector<TableWindow*> windows() const;

signals:
    void window_opened(QWidget* window);
    void table_written(const QString& path);

private:
    SettingsController& settings_;
    SourceController& sources_;
    ProgressStatus& status_;
    TaskRunner& tasks_;
    Messages& messages_;
    std::shared_ptr<workbench::ColumnIndexCache> columns_;
    QPointer<QWidget> parent_window_;
    Opener opener_;
    std::vector<QPointer<TableWindow>> windows_;
};

}  // namespace brivano::gui
