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

}  // namespace brivano::gui
