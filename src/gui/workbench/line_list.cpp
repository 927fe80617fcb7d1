/*
 * Feeds list views from a row count and a callback that makes each text on demand, and converts a
 * view's selection to and from one flag per row. Reading expands the selection's ranges into
 * flags, from which the row numbers are collected; writing merges neighbouring flagged rows back
 * into ranges. The other helpers set up a view, find a button and set a window icon.
 */
#include "gui/workbench/line_list.h"

#include "gui/resources.h"

#include <QFileInfo>
#include <QIcon>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QListView>
#include <QPushButton>

#include <algorithm>

namespace brivano::gui {

// A negative count gives an empty list. The model reset also clears the selection of an attached
// view, so a caller that wants to keep it must read the flags before and select them again
// afterwards.
void LinesModel::reset(int count, Text text) {
    beginResetModel();
    count_ = std::max(count, 0);
    text_ = std::move(text);
    endResetModel();
}

void LinesModel::refresh_texts() {
    // Selection and scroll position survive this, unlike a reset. Without rows the last index
    // would be row -1, so nothing is emitted.
    if (count_ > 0) emit dataChanged(index(0), index(count_ - 1), {Qt::DisplayRole});
}

int LinesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

QVariant LinesModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= count_ || !text_) return {};
    return text_(index.row());
}

QListView* make_line_list(LinesModel* model, QWidget* parent) {
    auto* view = new QListView(parent);
    view->setModel(model);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setUniformItemSizes(true);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return view;
}

void show_lines(QListView* view, int lines) {
    const int frame = 2 * view->frameWidth();
    // With a line spacing of 16, a frame of 1 and 5 lines this is 80 + 2 + 4 = 86 px. It is a
    // minimum, so a layout may still make the list taller.
    view->setMinimumHeight(view->fontMetrics().lineSpacing() * lines + frame + 4);
}

QPushButton* find_button(const QWidget* window, const QString& text) {
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

void set_app_icon(QWidget* window) {
    const QString icon = app_icon_path();
    if (QFileInfo::exists(icon)) window->setWindowIcon(QIcon(icon));
}

std::vector<std::size_t> selected_rows(const QListView* view) {
    std::vector<std::size_t> rows;
    std::vector<std::uint8_t> flags = selection_flags(view);
    for (std::size_t row = 0; row < flags.size(); ++row)
        if (flags[row] != 0) rows.push_back(row);
    return rows;
}

std::vector<std::uint8_t> selection_flags(const QListView* view) {
    const int count = view->model() ? view->model()->rowCount() : 0;
    std::vector<std::uint8_t> flags(static_cast<std::size_t>(std::max(count, 0)), 0);
    if (!view->selectionModel()) return flags;
    for (const QItemSelectionRange& range : view->selectionModel()->selection()) {
        const int top = std::max(range.top(), 0);
        // Both ends are clamped to the counted rows, so that no range writes outside the flags.
        const int bottom = std::min(range.bottom(), count - 1);
        for (int row = top; row <= bottom; ++row) flags[static_cast<std::size_t>(row)] = 1;
    }
    return flags;
}

void select_flags(QListView* view, std::span<const std::uint8_t> flags) {
    QAbstractItemModel* model = view->model();
    QItemSelectionModel* selection_model = view->selectionModel();
    if (!model || !selection_model) return;
    // Surplus flags are ignored, and rows beyond the last flag end up unselected.
    const int count = std::min(model->rowCount(), static_cast<int>(flags.size()));
    QItemSelection selection;
    int row = 0;
    while (row < count) {
        if (flags[static_cast<std::size_t>(row)] == 0) {
            ++row;
            continue;
        }
        const int first = row;
        while (row < count && flags[static_cast<std::size_t>(row)] != 0) ++row;
        // The row already stands one past the run, hence the - 1: flags 0 1 1 0 1 give the ranges
        // 1 to 2 and 4 to 4.
        selection.select(model->index(first, 0), model->index(row - 1, 0));
    }
    selection_model->select(selection, QItemSelectionModel::ClearAndSelect);
}

}  // namespace brivano::gui
