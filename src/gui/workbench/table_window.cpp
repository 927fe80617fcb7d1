/*
 * Shows the rows of a loaded table in windows of their own, sorts them by column and writes them
 * as CSV for the desktop's program. TableController takes rows from the current source and
 * settings, then hands them to a new TableWindow or writes them at once. Sorting never moves the
 * rows: a window computes ranks for a column, keeps them, and gives its TableModel a new order of
 * positions. The window's button signals back to the controller, which writes the rows as shown.
 * Windows delete themselves on close, so the controller and a running sort hold them through
 * QPointer.
 */
#include "gui/workbench/table_window.h"

#include "core/error.h"
#include "core/messages.h"
#include "core/paths.h"
#include "gui/common/messages.h"
#include "gui/common/progress_status.h"
#include "gui/qt_text.h"
#include "gui/resources.h"
#include "gui/settings/settings_controller.h"
#include "gui/settings/settings_model.h"
#include "gui/task_runner.h"
#include "gui/workbench/source_controller.h"
#include "workbench/filters.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace brivano::gui {

namespace wb = workbench;

namespace {

constexpr const char* OPEN_FAILED_REASON = "Das zugehörige Programm konnte nicht gestartet werden.";

// The opener a controller starts with, until set_opener replaces it.
QString open_with_desktop(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path)) ? QString() : QString::fromUtf8(OPEN_FAILED_REASON);
}
}  // namespace

// --- model ---

TableModel::TableModel(wb::ActiveRows rows, wb::TableCellFormat format, QObject* parent)
    : QAbstractTableModel(parent), rows_(std::move(rows)), format_(std::move(format)) {
    // Without a table value_column_ stays empty; columnCount() is then 0, so a view has no cell to
    // ask data() for.
    if (rows_.table) {
        const auto& fields = rows_.table->fields();
        value_column_.resize(fields.size());
        // The field names are compared once here, so that data() needs only a flag per cell and no
        // string comparison.
        for (size_t c = 0; c < fields.size(); ++c) value_column_[c] = fields[c] == format_.value_field;
    }
}

int TableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent would be a cell, and the cells of a flat table have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TableModel::columnCount(const QModelIndex& parent) const {
    // With no rows there are no columns either.
    if (parent.isValid() || !rows_.table || rows_.empty()) return 0;
    return static_cast<int>(rows_.table->width());
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    const auto shown = static_cast<size_t>(index.row());
    // Two steps lead to a cell: shown position to position in rows_.rows, then to the row number
    // in the table. With rows {4, 7, 9} and order {2, 0, 1}, the first shown row is rows[2], table
    // row 9; with an empty order it is table row 4.
    const std::uint32_t row = rows_.rows[order_.empty() ? shown : order_[shown]];
    const auto column = static_cast<size_t>(index.column());
    const std::string text = wb::format_table_cell(format_, rows_.table->cell(row, column), value_column_[column]);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Row numbers count shown positions from 1, so they stay in place when a sort moves the rows.
    if (orientation == Qt::Vertical) return section + 1;
    if (!rows_.table || section < 0 || static_cast<size_t>(section) >= rows_.table->width()) return {};
    return QString::fromStdString(rows_.table->fields()[static_cast<size_t>(section)]);
}

// The order must be empty or hold one valid position for every row, because data() indexes with it
// unchecked. The pair of signals around the change makes attached views fetch their cells again
// without a reset.
void TableModel::set_order(std::vector<std::uint32_t> order) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    order_ = std::move(order);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// --- window ---

namespace {
// Only this many leading rows decide the column widths, which keeps opening independent of the
// table's size; a longer text further down is cut.
constexpr int TABLE_MEASURED_ROWS = 50;
constexpr int TABLE_COLUMN_MIN_WIDTH = 60;
constexpr int TABLE_COLUMN_MAX_WIDTH = 360;
}  // namespace

TableWindow::TableWindow(const QString& title, wb::ActiveRows rows, wb::TableCellFormat format, TaskRunner& tasks,
                         ProgressStatus& status, QWidget* parent)
    : QWidget(parent, Qt::Window), tasks_(tasks), status_(status) {
    // Closing deletes the window with its children, the model among them, so whatever outlives it
    // must check a QPointer first.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    resize(980, 560);
    const QString icon = app_icon_path();
    if (QFileInfo::exists(icon)) setWindowIcon(QIcon(icon));

    // Taken before the rows are moved into the model on the next line, as the header line below
    // still needs the count.
    const size_t count = rows.size();
    model_ = new TableModel(std::move(rows), std::move(format), this);
    auto* layout = new QVBoxLayout(this);
    auto* line = new QLabel(qs(wb::table_header_line(title.toStdString(), count)), this);
    line->setObjectName(QStringLiteral("table_line"));
    line->setStyleSheet(QStringLiteral("color: #166534;"));
    layout->addWidget(line);

    view_ = new QTableView(this);
    // Rows of one height need no measuring: millions of rows open as fast as ten. Set before the
    // model arrives, so the header never lays out its rows the other way.
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    view_->verticalHeader()->hide();
    view_->setWordWrap(false);
    view_->setModel(model_);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QHeaderView* header = view_->horizontalHeader();
    header->setSectionsClickable(true);
    header->setStretchLastSection(true);
    // Each column as wide as its header and its first rows need (within bounds), so that nothing is
    // cut; a wide table scrolls sideways.
    const QFontMetrics text = view_->fontMetrics();
    const QFontMetrics head = header->fontMetrics();
    const int measured_rows = std::min(model_->rowCount(), TABLE_MEASURED_ROWS);
    // Runs zero times for a table without rows, since columnCount() reports no columns then.
    for (int c = 0; c < model_->columnCount(); ++c) {
        // Room for the sort arrow beside the name.
        int width = head.horizontalAdvance(model_->headerData(c, Qt::Horizontal).toString()) + 28;
        for (int r = 0; r < measured_rows; ++r)
            width = std::max(width, text.horizontalAdvance(model_->data(model_->index(r, c)).toString()) + 14);
        // A measured width of 48 is raised to 60 and one of 414 is cut to 360. The last column may
        // still grow past the maximum, because it stretches to fill the window.
        header->resizeSection(c, std::clamp(width, TABLE_COLUMN_MIN_WIDTH, TABLE_COLUMN_MAX_WIDTH));
    }
    connect(header, &QHeaderView::sectionClicked, this, &TableWindow::sort_treeview_column);
    layout->addWidget(view_, 1);

    auto* buttons = new QHBoxLayout();
    auto* external = new QPushButton(qs(wb::TABLE_OPEN_EXTERNAL), this);
    auto* close_button = new QPushButton(qs(wb::TABLE_CLOSE), this);
    buttons->addWidget(external);
    buttons->addStretch(1);
    buttons->addWidget(close_button);
    layout->addLayout(buttons);
    // The window knows no source and writes nothing itself; the controller connects this signal to
    // write_and_open().
    connect(external, &QPushButton::clicked, this, [this] { emit open_external_requested(model_); });
    connect(close_button, &QPushButton::clicked, this, &QWidget::close);
}

// Each column remembers its own last direction. One never sorted gives false, so ascending comes
// first; after an ascending sort the result is true, after a descending one false again, whatever
// other columns were sorted in between.
bool TableWindow::descending_next(int column) const {
    const auto found = descending_.find(column);
    return found != descending_.end() && !found->second;
}

void TableWindow::sort_treeview_column(int column) {
    // While a worker computes ranks, further clicks are dropped, so only one background sort runs
    // per window.
    if (sorting_ || column < 0 || column >= model_->columnCount()) return;
    const bool descending = descending_next(column);
    // Ranks kept from an earlier sort stay valid because the model's rows and format do not change
    // after construction; only the order does.
    if (ranks_.count(column)) {
        apply_sort(column, descending);
        return;
    }
    const wb::ActiveRows& rows = model_->rows();
    // Captures the table, row numbers, column and format by value and not the model, so a worker
    // can go on after the window has closed.
    auto compute = [table = rows.table, row_numbers = rows.rows, column, format = model_->format()](
                       std::stop_token stop, std::function<void(size_t)> progress) {
        return std::make_shared<const std::vector<std::uint32_t>>(wb::table_column_ranks(
            *table, row_numbers, static_cast<size_t>(column), format, std::move(stop), progress));
    };
    // Exactly 1,000,000 rows are still ranked right here, with a stop token that never fires and
    // no progress; one row more goes to the task runner.
    if (rows.size() <= BACKGROUND_SORT_ROWS) {
        ranks_[column] = compute({}, nullptr);
        apply_sort(column, descending);
        return;
    }
    sorting_ = true;
    status_.start_progress(qs(wb::TABLE_SORT_PROGRESS));
    // Turns null when the window is deleted, which the callbacks below test before they touch it.
    // The status is held as a plain pointer and therefore has to outlive the task.
    QPointer<TableWindow> self(this);
    const int64_t total = static_cast<int64_t>(rows.size());
    TaskRunner::Options options;
    options.supersede = false;
    ProgressStatus* status = &status_;
    options.on_cancelled = [self, status] {
        status->finish_progress();
        // Without this reset the guard at the top would ignore every later click. The direction is
        // not recorded yet, so the next click asks for the same sort again.
        if (self) self->sorting_ = false;
    };
    options.on_failed = [self] {
        if (self) self->sorting_ = false;
    };
    // The task body only computes ranks and reports progress; everything that touches the window
    // or its maps sits in the function it returns.
    tasks_.run(
        "table_sort",
        [compute, column, descending, self, status, total](const TaskContext& context) -> std::function<void()> {
            auto report = context.progress_callback();
            auto ranks = compute(context.stop_token(), [&](size_t done) {
                if (report) report(std::string(wb::TABLE_SORT_PROGRESS), static_cast<int64_t>(done), total);
            });
            return [self, status, ranks = std::move(ranks), column, descending] {
                // The status line is the workbench's: it ends its progress also when the window is gone.
                status->finish_progress();
                // The window was closed during the computation, so the ranks are dropped.
                if (!self) return;
                self->sorting_ = false;
                self->ranks_[column] = ranks;
                self->apply_sort(column, descending);
            };
        },
        options);
}

// Needs the column's ranks in ranks_, since at() throws without them. Both the direct and the
// background path end here.
void TableWindow::apply_sort(int column, bool descending) {
    std::vector<std::uint32_t> order = model_->order();
    // An empty order stands for table order and is spelled out as 0, 1, 2 and so on before
    // sorting. Otherwise the sort starts from the order now on screen.
    if (order.empty()) {
        order.resize(model_->rows().size());
        std::iota(order.begin(), order.end(), std::uint32_t{0});
    }
    wb::sort_table_order(order, *ranks_.at(column), descending);
    model_->set_order(std::move(order));
    // Recorded only once the new order is in place, so a cancelled or failed computation does not
    // flip the next direction.
    descending_[column] = descending;
    view_->horizontalHeader()->setSortIndicatorShown(true);
    // Only draws the arrow: the view's own sorting is not switched on, so this starts no second
    // sort.
    view_->horizontalHeader()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    emit sorted(column, descending);
}

// --- controller ---

TableController::TableController(SettingsController& settings, SourceController& sources, ProgressStatus& status,
                                 TaskRunner& tasks, Messages& messages, std::shared_ptr<wb::ColumnIndexCache> columns,
                                 QWidget* parent_window, QObject* parent)
    : QObject(parent),
      settings_(settings),
      sources_(sources),
      status_(status),
      tasks_(tasks),
      messages_(messages),
      columns_(std::move(columns)),
      parent_window_(parent_window),
      opener_(open_with_desktop) {}

std::vector<TableWindow*> TableController::windows() const {
    std::vector<TableWindow*> open;
    // Closed windows leave null pointers in the list until the next window is opened; they are
    // skipped here.
    for (const auto& window : windows_)
        if (window) open.push_back(window);
    return open;
}

void TableController::open_table_window(bool filtered) {
    const core::DataSourcePtr source = sources_.source();
    if (!source) {
        messages_.show(Messages::Kind::Information, qs(wb::TABLE_NO_SOURCE));
        return;
    }
    const wb::Settings& values = settings_.model().values();
    wb::ActiveRows rows = wb::table_rows(source, filtered, wb::filter_state(values), *columns_);
    const QString title = qs(filtered ? wb::TABLE_TITLE_FILTERED : wb::TABLE_TITLE_ALL);
    auto* window =
        new TableWindow(title, std::move(rows), wb::TableCellFormat::from(values), tasks_, status_, parent_window_);
    // The window's rows belong to the source it was opened for, whatever is loaded later.
    connect(window, &TableWindow::open_external_requested, this, [this, source, filtered](TableModel* model) {
        // Order and format are read from the model at the click, so the file matches the window's
        // current sort and the settings it was opened with.
        write_and_open(*source, model->rows(), model->format(), model->order(), filtered);
    });
    // Drops the entries of closed windows before adding one, so the list does not grow with every
    // window ever opened.
    std::erase_if(windows_, [](const QPointer<TableWindow>& w) { return w.isNull(); });
    windows_.emplace_back(window);
    window->show();
    emit window_opened(window);
}

void TableController::open_table_external(bool filtered) {
    const core::DataSourcePtr source = sources_.source();
    if (!source) {
        messages_.show(Messages::Kind::Information, qs(wb::TABLE_NO_SOURCE));
        return;
    }
    const wb::Settings& values = settings_.model().values();
    const wb::ActiveRows rows = wb::table_rows(source, filtered, wb::filter_state(values), *columns_);
    // The empty order writes the rows in table order; sorts made in open windows have no effect
    // here.
    write_and_open(*source, rows, wb::TableCellFormat::from(values), {}, filtered);
}

// Runs strictly in sequence: check the rows, create the folder, write the file, announce it, open
// it. A failure before the announcement shows a message and ends the method.
void TableController::write_and_open(const core::DataSource& source, const wb::ActiveRows& rows,
                                     const wb::TableCellFormat& format, const std::vector<std::uint32_t>& order,
                                     bool filtered) {
    if (rows.empty() || !rows.table) {
        messages_.show(Messages::Kind::Information, qs(wb::TABLE_NO_ROWS));
        return;
    }
    std::filesystem::path path;
    try {
        const std::filesystem::path folder = core::paths().TABLE_VIEW_DIR;
        std::error_code made;
        std::filesystem::create_directories(folder, made);
        // An existing folder sets no error, so the code is tested rather than the return value.
        // Throwing sends a folder failure through the same message box as a failed write.
        if (made) throw core::failure_error(std::filesystem::filesystem_error("mkdir", folder, made), folder);
        path = wb::unused_table_view_path(folder, wb::table_view_file_name(source, filtered, wb::table_view_time()));
        wb::write_table_csv(path, *rows.table, rows.rows, format, order);
    } catch (const std::exception& failure) {
        // The status line keeps its text; the box says why nothing was written.
        messages_.show(Messages::Kind::Error, QString::fromUtf8(core::describe_exception(failure).c_str()));
        return;
    }
    const QString written = QString::fromStdString(path.string());
    status_.status_var.set(qs(wb::TABLE_WRITTEN_STATUS) + written);
    // Emitted before the opener runs: the file counts as written even if no program can show it,
    // and the message below then names its path.
    emit table_written(written);
    const QString reason = opener_(written);
    if (!reason.isEmpty())
        messages_.show(Messages::Kind::Error,
                       qs(wb::TABLE_OPEN_FAILED) + QStringLiteral("\n") + written + QStringLiteral("\n\n") + reason);
}

}  // namespace brivano::gui
