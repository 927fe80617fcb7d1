#pragma once

#include "gui/workbench/line_list.h"
#include "workbench/filter_lists.h"

#include <QWidget>

#include <string>
#include <vector>

class QLabel;
class QListView;
class QPushButton;

namespace brivano::gui {

// "Zeitpunkte ausschließen": the periods of the current selection as stored, each marked "[x]" or
// "[ ]". Like the category window it shows lines and reports buttons; the controller acts.
class PeriodExclusionWindow : public QWidget {
    Q_OBJECT
public:
    explicit PeriodExclusionWindow(QWidget* parent);

    void show_loading();
    // New lines; the periods selected before stay selected where they are still listed.
    void set_lines(std::vector<workbench::PeriodLine> lines);
    const std::vector<workbench::PeriodLine>& lines() const { return lines_; }
    std::vector<std::string> selected_periods() const;

    // For tests.
    QListView* list() const { return list_; }
    QLabel* state_label() const { return state_; }
    QPushButton* button(const QString& text) const;

signals:
    void exclude_requested();
    void include_requested();
    void clear_requested();

private:
    std::vector<workbench::PeriodLine> lines_;
    LinesModel model_;
    QListView* list_ = nullptr;
    QLabel* state_ = nullptr;
};

}  // namespace brivano::gui
