#include "gui/settings/setting_binding.h"

#include "gui/settings/settings_model.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

namespace brivano::gui {

namespace wb = workbench;

namespace {

QString qtext(const std::string& text) { return QString::fromStdString(text); }

// The text bindings serve record settings and font holders alike; the key is copied into the
// connections, which end with the control.
template <class K>
void bind_text_edit(SettingsModel& model, const K& key, QLineEdit* edit) {
    auto show = [&model, key, edit] {
        QString value = qtext(model.get(key));
        if (edit->text() != value) edit->setText(value);
    };
    show();
    observe(model, key, edit, show);
    // textEdited is the user's typing only; setText above does not emit it.
    QObject::connect(edit, &QLineEdit::textEdited, &model,
                     [&model, key](const QString& text) { model.set(key, text.toStdString()); });
}

template <class K>
void bind_text_combo(SettingsModel& model, const K& key, QComboBox* combo) {
    auto show = [&model, key, combo] {
        QString value = qtext(model.get(key));
        int index = combo->findText(value, Qt::MatchExactly);
        if (combo->currentIndex() != index) combo->setCurrentIndex(index);
        if (combo->isEditable() && combo->currentText() != value) combo->setEditText(value);
    };
    show();
    observe(model, key, combo, show);
    QObject::connect(combo, &QComboBox::textActivated, &model,
                     [&model, key](const QString& text) { model.set(key, text.toStdString()); });
    if (combo->isEditable() && combo->lineEdit())
        QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, &model,
                         [&model, key](const QString& text) { model.set(key, text.toStdString()); });
}

}  // namespace

QMetaObject::Connection observe(SettingsModel& model, std::string_view key, QObject* context,
                                std::function<void()> callback) {
    return QObject::connect(model.holder(key), &SettingHolder::changed, context, std::move(callback));
}

void bind_line_edit(SettingsModel& model, const wb::Key<std::string>& key, QLineEdit* edit) {
    bind_text_edit(model, key, edit);
}
void bind_line_edit(SettingsModel& model, const wb::FontKey& key, QLineEdit* edit) { bind_text_edit(model, key, edit); }
void bind_combo_box(SettingsModel& model, const wb::Key<std::string>& key, QComboBox* combo) {
    bind_text_combo(model, key, combo);
}
void bind_combo_box(SettingsModel& model, const wb::FontKey& key, QComboBox* combo) {
    bind_text_combo(model, key, combo);
}

void bind_check_box(SettingsModel& model, const wb::Key<bool>& key, QAbstractButton* box) {
    box->setCheckable(true);
    auto show = [&model, key, box] {
        bool value = model.get(key);
        if (box->isChecked() != value) box->setChecked(value);
    };
    show();
    observe(model, key, box, show);
    // clicked is the user's action only (mouse or keyboard), unlike toggled.
    QObject::connect(box, &QAbstractButton::clicked, &model, [&model, key](bool checked) { model.set(key, checked); });
}

void bind_radio_button(SettingsModel& model, const wb::Key<std::string>& key, QAbstractButton* button,
                       const QString& value) {
    button->setCheckable(true);
    // Radio buttons of one parent are exclusive by default, which would keep one of them checked
    // when the setting holds none of their values; the binding decides instead.
    button->setAutoExclusive(false);
    auto show = [&model, key, button, value] {
        bool on = qtext(model.get(key)) == value;
        if (button->isChecked() != on) button->setChecked(on);
    };
    show();
    observe(model, key, button, show);
    // A click on the checked button unchecks it for a moment; the write shows it checked again,
    // as with exclusive radio buttons.
    QObject::connect(button, &QAbstractButton::clicked, &model,
                     [&model, key, value](bool) { model.set(key, value.toStdString()); });
}

}  // namespace brivano::gui
