#pragma once

#include "gui/workbench/line_list.h"
#include "workbench/filter_lists.h"

#include <QWidget>

#include <string>
#include <vector>

class QLabel;
class QListView;
class QPushButton;
class QRadioButton;

namespace brivano::gui {

// "Einzelwerte ausschließen": the category values of the current selection, each marked "[x]" or
// "[ ]" and " [Summe]" for an aggregate. The window only shows lines and reports the buttons;
// every action is applied by the filter controller at once, which then shows the new lines.
class ExclusionWindow : public QWidget {
    Q_OBJECT
public:
    explicit ExclusionWindow(QWidget* parent);

    // An empty, disabled list reading "Liste wird geladen..." while the values are listed.
    void show_loading();
    // New lines; the values selected before stay selected where they are still listed.
    void set_lines(std::vector<workbench::ExclusionLine> lines);
    const std::vector<workbench::ExclusionLine>& lines() const { return lines_; }
    std::vector<std::string> selected_values() const;

    workbench::ExclusionMode mode() const;
    void set_mode(workbench::ExclusionMode mode);

    // For tests.
    QListView* list() const { return list_; }
    QLabel* state_label() const { return state_; }
    QPushButton* button(const QString& text) const;
    QRadioButton* mode_button(workbench::ExclusionMode mode) const;

signals:
    void apply_requested();
    void clear_requested();
    void mode_changed(workbench::ExclusionMode mode);

private:
    std::vector<workbench::ExclusionLine> lines_;
    LinesModel model_;
    QListView* list_ = nullptr;
    QLabel* state_ = nullptr;
    QRadioButton* modes_[3] = {};
};

}  // namespace brivano::gui
