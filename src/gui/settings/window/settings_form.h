#pragma once

#include "workbench/settings.h"

#include <QString>
#include <QStringList>

#include <functional>

class QAbstractItemModel;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace brivano::gui {

class SettingsModel;
class TextVar;

// One section's grid and what its fields need: the settings they bind to and the status line
// their hints write to. Fields come in pairs (label, control); columns 1 and 3 stretch.
struct SettingsForm {
    QWidget* page = nullptr;
    QGridLayout* grid = nullptr;
    SettingsModel* model = nullptr;
    TextVar* status = nullptr;
};
SettingsForm make_settings_form(QWidget* page, SettingsModel& model, TextVar& status);

// An action of a field or button; an empty one leaves a button disabled (its operation is not
// part of this workbench yet) and a field without a follow-up.
using SettingsAction = std::function<void()>;

// The hint on a control and its label: status line at once, pop-up after a moment.
void add_hint(QWidget* widget, const QString& hint, TextVar* status);

// The choices a key offers, in its order: its options, or the labels of its tokens.
QStringList key_options(const workbench::Key<std::string>& key);

// A label and a read-only choice box 18 characters wide with the key's own choices; choosing runs
// the action. The box carries the key's name in its "setting" property.
QComboBox* add_settings_combo(SettingsForm& form, const QString& label, const workbench::Key<std::string>& key, int row,
                              int column, SettingsAction action, const QString& hint = {});
// The same with choices of its own (the font style of a group).
QComboBox* add_settings_combo(SettingsForm& form, const QString& label, const workbench::Key<std::string>& key,
                              const QStringList& options, int row, int column, SettingsAction action,
                              const QString& hint = {});
// The same over a list that other windows show too.
QComboBox* add_settings_combo(SettingsForm& form, const QString& label, const workbench::Key<std::string>& key,
                              QAbstractItemModel* options, int row, int column, SettingsAction action,
                              const QString& hint = {});
// A label and an entry field 18 characters wide; the action runs when it loses the focus and on Return.
QLineEdit* add_settings_entry(SettingsForm& form, const QString& label, const workbench::Key<std::string>& key, int row,
                              int column, SettingsAction action, const QString& hint = {});
// A label in column 0 and an entry over columns 1 and 2 for a path (a file or a folder), whose
// buttons go into column 3.
QLineEdit* add_settings_path_entry(SettingsForm& form, const QString& label, const workbench::Key<std::string>& key,
                                   int row, const QString& hint);
// A check box starting in `column`; clicking runs the action.
QCheckBox* add_settings_check(SettingsForm& form, const QString& text, const workbench::Key<bool>& key, int row,
                              int column, SettingsAction action, const QString& hint = {});
// A button (not placed); disabled without an action.
QPushButton* make_settings_button(SettingsForm& form, const QString& text, SettingsAction action,
                                  const QString& hint = {});
// A label bound to a display text, spanning columns.
QLabel* add_settings_text(SettingsForm& form, TextVar& text, int row, int column, int span,
                          const char* colour = nullptr);

}  // namespace brivano::gui
