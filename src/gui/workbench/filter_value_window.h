#pragma once

#include "gui/workbench/line_list.h"
#include "workbench/filter_lists.h"

#include <QTimer>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace brivano::gui {

// "Auswahlwerte: {field}": the values of the filter field to choose from, with a search. The
// window keeps its own working set; only "Übernehmen" (or a double click) hands it over, and it
// always belongs to the field and source the window was opened for: the controller closes it when
// either changes.
class FilterValueWindow : public QWidget {
    Q_OBJECT
public:
    // Typing refills the list after this pause, not at every key.
    static constexpr int SEARCH_DELAY_MS = 150;

    FilterValueWindow(const std::string& field, QWidget* parent);

    const std::string& field() const { return field_; }
    // The list while the values are being listed: empty, disabled, "Liste wird geladen...".
    void show_loading();
    bool loading() const { return !picker_.has_value(); }
    // The field's values (sorted as offered) and the chosen ones; the list shows them.
    void set_values(std::vector<std::string> values, const std::vector<std::string>& selected);

    // Refills the list now for the current search text (what the pause after typing leads to).
    void refill();
    void select_all();
    void unselect_all();
    void invert();
    // "Übernehmen": emits `applied` with the working set, then closes.
    void apply();

    // For tests and the benchmark.
    QLineEdit* search_field() const { return search_; }
    QListView* list() const { return list_; }
    QLabel* state_label() const { return state_; }
    const workbench::FilterValuePicker* picker() const { return picker_ ? &*picker_ : nullptr; }
    QPushButton* button(const QString& text) const;
    bool search_pending() const { return search_timer_.isActive(); }

signals:
    // The chosen values, sorted case-insensitively, for the field the window was opened for.
    void applied(const std::string& field, const std::vector<std::string>& values);

private:
    void sync();
    void show_visible();

    std::string field_;
    std::optional<workbench::FilterValuePicker> picker_;
    LinesModel model_;
    QLineEdit* search_ = nullptr;
    QListView* list_ = nullptr;
    QLabel* state_ = nullptr;
    QTimer search_timer_;
};

}  // namespace brivano::gui
