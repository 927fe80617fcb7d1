#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace brivano::gui {

// Disables every input of some windows during a render and gives each back the state it had.
// Menus stay usable; windows opened meanwhile are not touched.
class InputStates {
public:
    void set_inputs_enabled(bool enabled, const QList<QWidget*>& targets);
    // Whether a widget is an input with an enabled state of its own (containers are not).
    static bool is_input(const QWidget* widget);

private:
    void visit(QWidget* widget, bool enabled);
    QHash<QWidget*, QPair<QPointer<QWidget>, bool>> cache_;
};

// The windows whose inputs a render disables: the main window and every secondary window that
// registered itself while it exists.
class InputLock {
public:
    explicit InputLock(QWidget* main_window) : main_window_(main_window) {}
    // A secondary window registers once; it leaves the list by being destroyed.
    void register_window(QWidget* window);
    void set_inputs_enabled(bool enabled);

private:
    QPointer<QWidget> main_window_;
    QList<QPointer<QWidget>> windows_;
    InputStates states_;
};

}  // namespace brivano::gui
