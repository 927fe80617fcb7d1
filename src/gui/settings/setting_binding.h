#pragma once

#include "workbench/settings.h"

#include <QMetaObject>
#include <QString>

#include <functional>
#include <string_view>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QObject;

namespace brivano::gui {

class SettingsModel;

// Two-way bindings of controls to a setting by its typed key: a control binds only to a setting
// of its kind (a check box to a flag, an entry field to a text), so a wrong binding does not
// compile. The control shows the setting now and after every write; what the user does in the
// control is written to the setting. Writes coming from the program into the control are not
// written back, so nothing loops. Each binding ends with the control.

// A text setting in an entry field: every keystroke writes the text.
void bind_line_edit(SettingsModel& model, const workbench::Key<std::string>& key, QLineEdit* edit);
void bind_line_edit(SettingsModel& model, const workbench::FontKey& key, QLineEdit* edit);

// A flag setting in a check box (or any checkable button).
void bind_check_box(SettingsModel& model, const workbench::Key<bool>& key, QAbstractButton* box);

// A text setting in a choice box: choosing an entry writes its text. A value that is not among
// the entries shows no selection in a read-only box and the text itself in an editable one.
void bind_combo_box(SettingsModel& model, const workbench::Key<std::string>& key, QComboBox* combo);
void bind_combo_box(SettingsModel& model, const workbench::FontKey& key, QComboBox* combo);

// One value of a text setting on a radio button: checked while the setting holds `value`;
// choosing the button writes it. With a value outside the buttons, none is checked.
void bind_radio_button(SettingsModel& model, const workbench::Key<std::string>& key, QAbstractButton* button,
                       const QString& value);

// Calls `callback` after every write of the setting, while `context` lives.
QMetaObject::Connection observe(SettingsModel& model, std::string_view key, QObject* context,
                                std::function<void()> callback);
template <class T>
QMetaObject::Connection observe(SettingsModel& model, const workbench::Key<T>& key, QObject* context,
                                std::function<void()> callback) {
    return observe(model, key.name, context, std::move(callback));
}
inline QMetaObject::Connection observe(SettingsModel& model, const workbench::FontKey& key, QObject* context,
                                       std::function<void()> callback) {
    return observe(model, key.name(), context, std::move(callback));
}

}  // namespace brivano::gui
