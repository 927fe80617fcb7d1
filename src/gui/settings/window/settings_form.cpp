/*
 * Builds the fields of a settings page and ties them to keys of the settings model. A form made
 * first carries the page, its grid, the model and the status text, so each later call needs little
 * more than a text, a key and a place. A field that takes an action is bound before that action is
 * connected, so that the action can read the new value. The three ways to add a choice box meet in
 * one helper and differ in where the choices come from.
 */
#include "gui/settings/window/settings_form.h"

#include "gui/common/hover_hint.h"
#include "gui/common/text_var.h"
#include "gui/settings/setting_binding.h"
#include "gui/settings/settings_model.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace brivano::gui {

namespace {

// Fields ask for 18 characters but may give up a few when a row holds many buttons, so that every
// section fits the window's 820 pixels.
constexpr int FIELD_CHARS = 18;
constexpr int FIELD_MIN_CHARS = 12;

// Pixel width of so many average characters in the widget's current font, plus a fixed 16: at 7
// pixels on average, 12 characters give 7 * 12 + 16 = 100. A font set later does not change it.
int chars_wide(const QWidget* widget, int chars) {
    return QFontMetrics(widget->font()).averageCharWidth() * chars + 16;
}

QLabel* add_label(SettingsForm& form, const QString& text, int row, int column, const QString& hint) {
    auto* label = new QLabel(text, form.page);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form.grid->addWidget(label, row, column);
    if (!hint.isEmpty()) add_hint(label, hint, form.status);
    return label;
}

// Expects a box whose choices are already in place, since it is bound here. The label goes into
// the given column and the box into the next, so column 2 puts the box into column 3, which
// stretches.
QComboBox* place_combo(SettingsForm& form, QComboBox* combo, const QString& label,
                       const workbench::Key<std::string>& key, int row, int column, SettingsAction action,
                       const QString& hint) {
    // The label names its field (for keyboard users and for finding the field by its label).
    add_label(form, label, row, column, hint)->setBuddy(combo);
    combo->setProperty("setting", QString::fromUtf8(key.name.data(), static_cast<qsizetype>(key.name.size())));
    combo->setEditable(false);
    // An explicit minimum overrides the box's own minimum size hint, which would otherwise stay at
    // 18 characters and keep a crowded row from shrinking it to 12.
    combo->setMinimumWidth(chars_wide(combo, FIELD_MIN_CHARS));
    combo->setMinimumContentsLength(FIELD_CHARS);
    // With this policy the width follows the 18 characters and not the longest choice, so a long
    // entry cannot widen the column.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    form.grid->addWidget(combo, row, column + 1);
    bind_combo_box(*form.model, key, combo);
    // Only the user's choice runs the follow-up; a value written by the program does not. The
    // binding takes the choice on `textActivated`, which comes after `activated`: the follow-up
    // must see the new value.
    if (action) QObject::connect(combo, &QComboBox::textActivated, combo, [action](const QString&) { action(); });
    if (!hint.isEmpty()) add_hint(combo, hint, form.status);
    return combo;
}

}  // namespace

// The grid is installed on the page by its constructor and belongs to it. The form keeps plain
// pointers to the model and the status text, so both must outlive its use.
SettingsForm make_settings_form(QWidget* page, SettingsModel& model, TextVar& status) {
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setVerticalSpacing(6);
    grid->setHorizontalSpacing(8);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return SettingsForm{page, grid, &model, &status};
}

void add_hint(QWidget* widget, const QString& hint, TextVar* status) { new ToolTip(widget, hint, status); }

QStringList key_options(const workbench::Key<std::string>& key) {
    QStringList options;
    auto text = [](std::string_view view) {
        return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
    };
    for (std::string_view option : key.options) options << text(option);
    // A key that has both would show its options first and the token labels after them.
    for (const workbench::LabelToken& token : key.tokens) options << text(token.label);
    return options;
}

QComboBox* add_settings_combo(SettingsForm& form, const QString& label, const workbench::Key<std::string>& key, int row,
                              int column, SettingsAction action, const QString& hint) {
    return add_settings_combo(form, label, key, key_options(key), row, column, std::move(action), hint);
}

QComboBox* add_settings_combo(SettingsForm& form, const QString& label, const workbench::Key<std::string>& key,
                              const QStringList& options, int row, int column, SettingsAction action,
                              const QString& hint) {
    auto* combo = new QComboBox(form.page);
    combo->addItems(options);
    return place_combo(form, combo, label, key, row, column, std::move(action), hint);
}

QComboBox* add_settings_combo(SettingsForm& form, const QString& label, const workbench::Key<std::string>& key,
                              QAbstractItemModel* options, int row, int column, SettingsAction action,
                              const QString& hint) {
    auto* combo = new QComboBox(form.page);
    // A null list still gives a placed and bound box, but a disabled one. A given list is neither
    // copied nor owned: later changes to it show in this box too.
    if (options)
        combo->setModel(options);
    else
        combo->setEnabled(false);
    return place_combo(form, combo, label, key, row, column, std::move(action), hint);
}

QLineEdit* add_settings_entry(SettingsForm& form, const QString& label, const workbench::Key<std::string>& key, int row,
                              int column, SettingsAction action, const QString& hint) {
    QLabel* name = add_label(form, label, row, column, hint);
    auto* edit = new QLineEdit(form.page);
    name->setBuddy(edit);
    edit->setMinimumWidth(chars_wide(edit, FIELD_MIN_CHARS));
    form.grid->addWidget(edit, row, column + 1);
    bind_line_edit(*form.model, key, edit);
    // This signal comes when the user has finished, so the action does not run for each typed
    // character.
    if (action) QObject::connect(edit, &QLineEdit::editingFinished, edit, [action] { action(); });
    if (!hint.isEmpty()) add_hint(edit, hint, form.status);
    return edit;
}

QLineEdit* add_settings_path_entry(SettingsForm& form, const QString& label, const workbench::Key<std::string>& key,
                                   int row, const QString& hint) {
    auto* name = new QLabel(label, form.page);
    add_hint(name, hint, form.status);
    form.grid->addWidget(name, row, 0);
    auto* edit = new QLineEdit(form.page);
    name->setBuddy(edit);
    bind_line_edit(*form.model, key, edit);
    add_hint(edit, hint, form.status);
    // Spans column 2 as well, so nothing else may go there in this row.
    form.grid->addWidget(edit, row, 1, 1, 2);
    return edit;
}

QCheckBox* add_settings_check(SettingsForm& form, const QString& text, const workbench::Key<bool>& key, int row,
                              int column, SettingsAction action, const QString& hint) {
    auto* box = new QCheckBox(text, form.page);
    form.grid->addWidget(box, row, column, 1, 2);
    bind_check_box(*form.model, key, box);
    // The signal is clicked and not toggled: a value the program writes into the box does not run
    // the action.
    if (action) QObject::connect(box, &QCheckBox::clicked, box, [action](bool) { action(); });
    if (!hint.isEmpty()) add_hint(box, hint, form.status);
    return box;
}

// The page is the parent from the start, so the button has an owner even before the caller puts it
// into a layout.
QPushButton* make_settings_button(SettingsForm& form, const QString& text, SettingsAction action, const QString& hint) {
    auto* button = new QPushButton(text, form.page);
    if (action)
        QObject::connect(button, &QPushButton::clicked, button, [action](bool) { action(); });
    else
        button->setEnabled(false);
    if (!hint.isEmpty()) add_hint(button, hint, form.status);
    return button;
}

QLabel* add_settings_text(SettingsForm& form, TextVar& text, int row, int column, int span, const char* colour) {
    auto* label = new QLabel(form.page);
    label->setWordWrap(true);
    // A long path in the text is one unbreakable word: it must not widen the window beyond its size.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The colour goes into the style sheet as given: "red" makes "color: red;". Null keeps the
    // inherited text colour.
    if (colour) label->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(colour)));
    text.bind(label);
    form.grid->addWidget(label, row, column, 1, span);
    return label;
}

}  // namespace brivano::gui
