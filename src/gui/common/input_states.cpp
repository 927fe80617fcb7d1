/*
 * Locks and restores the inputs below a set of windows. InputLock gathers the windows that still
 * exist and hands them to InputStates, which walks each widget tree, notes an input's enabled
 * state in cache_ before disabling it, and gives that state back on the enabling pass. The cache
 * lives from the first disabling pass to the next enabling one.
 */
#include "gui/common/input_states.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>

namespace brivano::gui {

bool InputStates::is_input(const QWidget* w) {
    // Scroll bars are QAbstractSliders, so this test has to come before the slider test below,
    // which would otherwise lock scrolling too.
    if (qobject_cast<const QMenuBar*>(w) || qobject_cast<const QMenu*>(w) || qobject_cast<const QScrollBar*>(w))
        return false;
    if (w->property("brivano_input").toBool()) return true;  // chart and tick canvases
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QLabel*>(w);
}

void InputStates::visit(QWidget* widget, bool enabled) {
    // Parents before children; an input's own parts (a combo box's line edit) go with it.
    if (is_input(widget)) {
        if (!enabled) {
            // A second disabling pass must not overwrite the entry: a button saved as enabled is
            // disabled by now, would be stored as false and would stay disabled after the render.
            if (!cache_.contains(widget))
                cache_.insert(widget, {QPointer<QWidget>(widget), !widget->testAttribute(Qt::WA_Disabled)});
            widget->setEnabled(false);
        } else {
            // An input without an entry, such as one created since the disabling pass, keeps its
            // state.
            auto it = cache_.find(widget);
            if (it != cache_.end()) {
                if (it->first) widget->setEnabled(it->second);
                cache_.erase(it);
            }
        }
        return;
    }
    for (QObject* child : widget->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w) continue;
        if (w->isWindow()) continue;  // secondary windows are targets of their own
        visit(w, enabled);
    }
}

void InputStates::set_inputs_enabled(bool enabled, const QList<QWidget*>& targets) {
    for (QWidget* target : targets)
        if (target) visit(target, enabled);
    // Drops the entries of inputs this walk did not reach, so the next lock records fresh states.
    if (enabled) cache_.clear();
}

void InputLock::register_window(QWidget* window) {
    // Destroyed windows have turned into null pointers, which equal a default QPointer.
    windows_.removeAll(QPointer<QWidget>());
    if (window && !windows_.contains(window)) windows_.append(window);
}

void InputLock::set_inputs_enabled(bool enabled) {
    QList<QWidget*> targets;
    if (main_window_) targets.append(main_window_.data());
    for (const QPointer<QWidget>& window : windows_)
        if (window) targets.append(window.data());
    states_.set_inputs_enabled(enabled, targets);
}

}  // namespace brivano::gui
