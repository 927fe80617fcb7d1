#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QListWidget;

namespace brivano::gui {

class Messages;
class PreviewController;
class ProgressStatus;
class SettingsController;

// The "Wertreihenfolge" window: one line per label, the labels of the current top set marked with
// " *". Each line keeps its label as item data, so a label that itself ends in " *" reads back
// unchanged; a move takes one line out and puts it back, the other lines stay as they are.
class OrderEditorWindow : public QWidget {
    Q_OBJECT
public:
    explicit OrderEditorWindow(QWidget* parent);

    // One line per label, marked when in the top set; the first line is selected.
    void fill(const std::vector<std::string>& labels, const std::function<bool(const std::string&)>& in_top_set);
    // The labels of all lines in their order.
    std::vector<std::string> labels() const;
    // Moves the selected line one step up (-1) or down (+1); false when it stays.
    bool move_selected(int step);
    QListWidget* list() const { return list_; }

signals:
    void standard_requested();
    void save_requested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidget* list_ = nullptr;
};

// Opens the editor for the current preview (one window; asking again raises it) and stores the
// order it holds. The editor remembers the source it was opened for: a save after the source
// changed is refused.
class OrderEditorController : public QObject {
    Q_OBJECT
public:
    OrderEditorController(SettingsController& settings, PreviewController& preview, ProgressStatus& status,
                          Messages& messages, std::function<std::string()> source_key, QWidget* parent_window,
                          QObject* parent = nullptr);

    std::vector<std::string> order_editor_labels() const;
    void open_order_editor();
    OrderEditorWindow* window() const { return window_; }

signals:
    void window_opened(QWidget* window);

private:
    void fill(OrderEditorWindow& window);
    void standard();
    void save();

    SettingsController& settings_;
    PreviewController& preview_;
    ProgressStatus& status_;
    Messages& messages_;
    std::function<std::string()> source_key_;
    QPointer<QWidget> parent_window_;
    QPointer<OrderEditorWindow> window_;
    std::string opened_for_;
};

}  // namespace brivano::gui
