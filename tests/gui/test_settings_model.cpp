/*
 * Checks that the settings model and the controls bound to it stay in step. The first tests write
 * through typed keys or plain names and read back the signals, the stored text and the values
 * derived from it. The font family test compares the detected list with what Qt itself reports.
 * Compile-time checks pin which kinds of key the bind functions accept, and the binding tests then
 * drive real widgets with simulated keys and clicks: input must arrive in the model, and a write
 * to the model must show in the control.
 */
#include "gui/settings/setting_binding.h"
#include "gui/settings/settings_model.h"
#include "video/fonts.h"

#include "workbench/text_rules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

using namespace brivano::gui;
namespace wb = brivano::workbench;
using brivano::core::Json;

TEST(SettingsModel, EveryWriteNotifiesItsHolderAndTheModelOnce) {
    SettingsModel model;
    QSignalSpy holder(model.holder("top_count"), &SettingHolder::changed);
    QSignalSpy other(model.holder("unit_label"), &SettingHolder::changed);
    QSignalSpy any(&model, &SettingsModel::setting_changed);
    model.set(wb::keys::top_count, "12");
    model.set(wb::keys::top_count, "12");  // the same text again is still a write
    EXPECT_EQ(holder.count(), 2);
    EXPECT_EQ(other.count(), 0);
    ASSERT_EQ(any.count(), 2);
    EXPECT_EQ(any.at(0).at(0).toString(), "top_count");
    EXPECT_EQ(model.values().top_count, "12");
    // Settings keep the text as typed; the record made for saving turns "12" into the number 12.
    EXPECT_EQ(model.ui_settings()["top_count"], 12);

    model.set(wb::keys::accumulate, true);
    model.set(wb::keys::animation_speed, 2.0);
    model.set(wb::keys::excluded_values, {"Welt"});
    model.set(wb::keys::font("title", wb::FontPart::style), "Fett");
    // Two writes from above plus these four, one signal each whatever the value's type.
    EXPECT_EQ(any.count(), 6);
    EXPECT_TRUE(model.get(wb::keys::accumulate));
    EXPECT_EQ(model.get(wb::keys::animation_speed), 2.0);
    EXPECT_EQ(model.get(wb::keys::excluded_values), std::vector<std::string>{"Welt"});
    EXPECT_EQ(model.get(wb::keys::font("title", wb::FontPart::style)), "Fett");
    EXPECT_EQ(model.font_style_parts("title"), std::vector<std::string>{"bold"});

    // The generic path by name still refuses what the typed keys cannot express.
    EXPECT_THROW(model.set("no_such_setting", std::string("x")), std::out_of_range);
    // The name exists here but holds a bool, so the error differs from that of an unknown name.
    // The count below stays at 6: a refused write sends no signal.
    EXPECT_THROW(model.set("accumulate", std::string("x")), std::invalid_argument);
    EXPECT_EQ(any.count(), 6);
}

TEST(SettingsModel, FontProfileRestoreNotifiesEachWrittenHolder) {
    SettingsModel model({}, {"Arial", "Segoe UI"});
    QSignalSpy any(&model, &SettingsModel::setting_changed);
    QSignalSpy families(&model, &SettingsModel::font_families_changed);
    // Only the parts named in the profile are written, which gives the four signals checked below,
    // in the order family, style, size, then the bar start.
    model.restore_font_profile_state(Json::parse(
        R"({"fonts": {"value": {"family": "Nirgendwo Sans", "style": "Fett kursiv", "size": 20}},
            "hist_bar_start_percent": "50"})"));
    QStringList keys;
    for (const auto& call : any) keys << call.at(0).toString();
    EXPECT_EQ(keys,
              (QStringList{"fonts.value.family", "fonts.value.style", "fonts.value.size", "hist_bar_start_percent"}));
    EXPECT_EQ(families.count(), 1);
    // A family that is not in the list is added at its sorted place, so a stored font stays
    // selectable even if it is not installed.
    EXPECT_EQ(model.font_families(), (std::vector<std::string>{"Arial", "Nirgendwo Sans", "Segoe UI"}));

    QFont font = model.chart_font("value", 1);
    EXPECT_EQ(font.family(), "Nirgendwo Sans");
    // The second argument of chart_font is added to the stored size: 20 + 1 = 21.
    EXPECT_EQ(font.pointSize(), 21);
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.italic());
    EXPECT_EQ(model.hist_bar_start_percent(), 50.0);

    // Drops the four signals of the restore, so that the 19 below are those of the reset alone.
    any.clear();
    model.reset_font_settings();
    EXPECT_EQ(any.count(), 19);
    EXPECT_EQ(model.values().fonts, wb::Settings::default_fonts());
    EXPECT_EQ(model.values().hist_bar_start_percent, "35");
    EXPECT_FALSE(model.chart_font("value").bold());
}

TEST(FontDatabase, InstalledFamiliesSortedWithMissingDefaultsFirst) {
    auto families = brivano::video::detect_font_families();
    ASSERT_GE(families.size(), 5u);
    // The test machine has DejaVu installed and none of the Windows families but perhaps Arial's
    // metric clones under other names; whatever is missing of the five comes first, in order.
    const std::vector<std::string> preferred = {"Segoe UI", "Arial", "Calibri", "Tahoma", "Verdana"};
    // The expected split into installed and missing families is worked out from Qt's own list, so
    // the test does not depend on which of the five a machine has.
    std::vector<std::string> installed;
    for (const QString& f : QFontDatabase::families()) installed.push_back(f.toStdString());
    std::vector<std::string> missing;
    for (const auto& p : preferred)
        if (std::find(installed.begin(), installed.end(), p) == installed.end()) missing.push_back(p);
    // Reads missing.size() entries from families without checking its end. That holds because at
    // most five can be missing and the assertion above guarantees five entries.
    EXPECT_TRUE(std::equal(missing.begin(), missing.end(), families.begin()));
    EXPECT_NE(std::find(families.begin(), families.end(), "DejaVu Sans"), families.end());
    // Skips the missing defaults, which keep their order of preference and would break the sorting
    // check. With all five missing, rest starts at index 5.
    std::vector<std::string> rest(families.begin() + static_cast<long>(missing.size()), families.end());
    std::vector<std::string> sorted = rest;
    wb::sort_case_insensitive(sorted);
    EXPECT_EQ(rest, sorted);
}

// A control binds only to a setting of its kind; the wrong pairing must not compile.
template <class K>
concept EntryBindable = requires(SettingsModel& m, K k, QLineEdit* e) {
    // A call that does not fit makes the concept false instead of stopping the build. This sees
    // only the declaration of the bind function, so its limits on the key type must stand there
    // and not in its body.
    bind_line_edit(m, k, e);
};
template <class K>
concept CheckBindable = requires(SettingsModel& m, K k, QCheckBox* b) {
    bind_check_box(m, k, b);
};
template <class K>
concept ComboBindable = requires(SettingsModel& m, K k, QComboBox* c) {
    bind_combo_box(m, k, c);
};
static_assert(EntryBindable<wb::Key<std::string>> && EntryBindable<wb::FontKey>);
// A plain name is refused as well: it does not carry the type of its setting.
static_assert(!EntryBindable<wb::Key<bool>> && !EntryBindable<wb::Key<double>> && !EntryBindable<std::string_view>);
static_assert(CheckBindable<wb::Key<bool>> && !CheckBindable<wb::Key<std::string>>);
static_assert(ComboBindable<wb::FontKey> && !ComboBindable<wb::Key<std::vector<std::string>>>);

TEST(SettingBinding, FontHoldersBindByTheirTypedKey) {
    SettingsModel model;
    QLineEdit size;
    const auto key = wb::keys::font("footer", wb::FontPart::size);
    bind_line_edit(model, key, &size);
    EXPECT_EQ(size.text(), "8");
    // Empties the one-digit field, so that the typed digits give 14 and not 814.
    QTest::keyClick(&size, Qt::Key_Backspace);
    QTest::keyClicks(&size, "14");
    // The footer is the fourth entry in the font list; its size is held there as text, while
    // font_size returns a number.
    EXPECT_EQ(model.values().fonts[3].size, "14");
    EXPECT_EQ(model.font_size("footer"), 14);
}

TEST(SettingBinding, EntryFieldAndModelFollowEachOther) {
    SettingsModel model;
    QLineEdit edit;
    bind_line_edit(model, wb::keys::unit_label, &edit);
    QSignalSpy any(&model, &SettingsModel::setting_changed);
    QTest::keyClicks(&edit, "GWh");
    EXPECT_EQ(model.get(wb::keys::unit_label), "GWh");
    EXPECT_EQ(any.count(), 3);  // one write per keystroke

    any.clear();
    model.set(wb::keys::unit_label, "Mio. €");
    EXPECT_EQ(edit.text(), "Mio. €");
    EXPECT_EQ(any.count(), 1);  // showing the value does not write it back
}

TEST(SettingBinding, CheckBoxComboBoxAndRadioButtons) {
    SettingsModel model;
    // Declared after the model, so the window and the controls it owns are destroyed while the
    // model still exists.
    QWidget window;
    auto* box = new QCheckBox("Werte über Zeit akkumulieren", &window);
    auto* combo = new QComboBox(&window);
    combo->addItems({"Wert", "Text"});
    auto* two = new QRadioButton("2D", &window);
    auto* three = new QRadioButton("3D", &window);
    bind_check_box(model, wb::keys::accumulate, box);
    bind_combo_box(model, wb::keys::time_sort, combo);
    bind_radio_button(model, wb::keys::render_mode, two, "2D");
    bind_radio_button(model, wb::keys::render_mode, three, "3D");
    auto* layout = new QVBoxLayout(&window);
    for (QWidget* w : std::initializer_list<QWidget*>{box, combo, two, three}) layout->addWidget(w);
    window.show();
    // The clicks below need laid-out widgets: without the layout and a shown window, the sizes and
    // positions they use would not be settled.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(combo->currentText(), "Wert");
    EXPECT_TRUE(two->isChecked());
    EXPECT_FALSE(three->isChecked());

    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(model.get(wb::keys::accumulate));
    model.set(wb::keys::accumulate, false);
    EXPECT_FALSE(box->isChecked());

    // Moves from the first entry to the second, from "Wert" to "Text".
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(model.get(wb::keys::time_sort), "Text");
    model.set(wb::keys::time_sort, "Datum");  // not offered: nothing selected
    EXPECT_EQ(combo->currentIndex(), -1);
    // The combo box lost its selection, but that empty state must not flow back and overwrite the
    // model's value.
    EXPECT_EQ(model.get(wb::keys::time_sort), "Datum");

    // A radio button reacts on its indicator and label only, not on the whole stretched width.
    const QPoint indicator(6, three->height() / 2);
    QTest::mouseClick(three, Qt::LeftButton, {}, indicator);
    EXPECT_EQ(model.get(wb::keys::render_mode), "3D");
    EXPECT_TRUE(three->isChecked());
    EXPECT_FALSE(two->isChecked());
    QTest::mouseClick(three, Qt::LeftButton, {}, indicator);  // clicking the chosen one keeps it
    EXPECT_TRUE(three->isChecked());
    // No button stands for this value, so both must go off. Qt ignores a plain setChecked(false)
    // on the checked button of an auto-exclusive group, so the binding has to do more than that.
    model.set(wb::keys::render_mode, "4D");
    EXPECT_FALSE(two->isChecked());
    EXPECT_FALSE(three->isChecked());
}

TEST(SettingBinding, BindingEndsWithTheControl) {
    SettingsModel model;
    // On the heap, so that the control can be destroyed while the model lives on.
    auto* edit = new QLineEdit;
    bind_line_edit(model, wb::keys::unit_label, edit);
    delete edit;
    model.set(wb::keys::unit_label, "kg");  // must not reach the deleted field
    EXPECT_EQ(model.get(wb::keys::unit_label), "kg");
}
