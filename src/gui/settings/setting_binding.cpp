#include "gui/settings/setting_binding.h"

#include "gui/settings/settings_model.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>


namespace brivano::gui {

namespace {

QString qtext(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

QMetaObject::Connection observe(SettingsModel& model, std::string_view key, QObject* context,
                                std::function<void()> callback) {
    return QObject::connect(model.holder(key), &SettingHolder::changed, context, std::move(callback));
}

void bind_line_edit(SettingsModel& model, std::string_view key, QLineEdit* edit) {
    const std::string k(key);
    auto show = [&model, k, edit] {
        QString value = qtext(model.text(k));
        if (edit->text() != value) edit->setText(value);
    };
    show();
    observe(model, k, edit, show);
    // textEdited is the user's typing only; setText above does not emit it.
    QObject::connect(edit, &QLineEdit::textEdited, &model,
                     [&model, k](const QString& text) { model.set_text(k, text.toStdString()); });
}

void bind_check_box(SettingsModel& model, std::string_view key, QAbstractButton* box) {
    const std::string k(key);
    box->setCheckable(true);
    auto show = [&model, k, box] {
        bool value = model.flag(k);
        if (box->isChecked() != value) box->setChecked(value);
    };
    show();
    observe(model, k, box, show);
    // clicked is the user's action only (mouse or keyboard), unlike toggled.
    QObject::connect(box, &QAbstractButton::clicked, &model, [&model, k](bool checked) { model.set_flag(k, checked); });
}

void bind_combo_box(SettingsModel& model, std::string_view key, QComboBox* combo) {
    const std::string k(key);
    auto show = [&model, k, combo] {
        QString value = qtext(model.text(k));
        int index = combo->findText(value, Qt::MatchExactly);
        if (combo->currentIndex() != index) combo->setCurrentIndex(index);
        if (combo->isEditable() && combo->currentText() != value) combo->setEditText(value);
    };
    show();
    observe(model, k, combo, show);
    QObject::connect(combo, &QComboBox::textActivated, &model,
                     [&model, k](const QString& text) { model.set_text(k, text.toStdString()); });
    if (combo->isEditable() && combo->lineEdit())
        QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, &model,
                         [&model, k](const QString& text) { model.set_text(k, text.toStdString()); });
}

void bind_radio_button(SettingsModel& model, std::string_view key, QAbstractButton* button, const QString& value) {
    const std::string k(key);
    button->setCheckable(true);
    // Radio buttons of one parent are exclusive by default, which would keep one of them checked
    // when the setting holds none of their values; the binding decides instead.
    button->setAutoExclusive(false);
    auto show = [&model, k, button, value] {
        bool on = qtext(model.text(k)) == value;
        if (button->isChecked() != on) button->setChecked(on);
    };
    show();
    observe(model, k, button, show);
    // A click on the checked button unchecks it for a moment; the write shows it checked again,
    // as with exclusive radio buttons.
    QObject::connect(button, &QAbstractButton::clicked, &model,
                     [&model, k, value](bool) { model.set_text(k, value.toStdString()); });
}

}  // namespace brivano::gui
