#pragma once

#include <QAbstractListModel>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class QListView;
class QPushButton;
class QWidget;

namespace brivano::gui {

// A list of lines whose texts are made only for the rows a view shows: a window listing 100,000
// values keeps them once, in its own structure, and never as 100,000 items.
class LinesModel : public QAbstractListModel {
    Q_OBJECT
public:
    using Text = std::function<QString(int row)>;
    explicit LinesModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // Replaces every line at once.
    void reset(int count, Text text);
    // The texts changed, the rows did not.
    void refresh_texts();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    int count_ = 0;
    Text text_;
};

// A list view for many lines: extended selection (Ctrl and Shift), both scroll bars as needed,
// rows of one height so that the view never measures every line.
QListView* make_line_list(LinesModel* model, QWidget* parent);

// A list as high as the given number of lines.
void show_lines(QListView* view, int lines);
// The push button of a window with this text (tests press the buttons by their texts).
QPushButton* find_button(const QWidget* window, const QString& text);
// The application icon on a secondary window, when there is one.
void set_app_icon(QWidget* window);

// The selected rows of a view, ascending.
std::vector<std::size_t> selected_rows(const QListView* view);
// One flag per row of the model (1: selected), read from the selection's ranges.
std::vector<std::uint8_t> selection_flags(const QListView* view);
// Selects exactly the flagged rows, in one change of the selection (runs of rows as ranges).
void select_flags(QListView* view, std::span<const std::uint8_t> flags);

}  // namespace brivano::gui
