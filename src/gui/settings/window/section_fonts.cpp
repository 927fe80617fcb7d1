// The section "Schrift": histogram text placement, the five font groups with live samples, and

#include "gui/qt_text.h"
// the font profile buttons.
#include "gui/settings/setting_binding.h"
#include "gui/settings/settings_model.h"
#include "gui/settings/window/sections.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace brivano::gui {

namespace keys = workbench::keys;
namespace wb = workbench;

namespace {}  // namespace

// Builds the section and returns the sample labels in the order of FONT_GROUPS, so a caller can
// match them to the groups by index. The labels belong to the page. A QPointer turns null when its
// label is deleted, so it has to be checked before use once the page may be gone. No font is set
// on the samples here; that is left to the window's preview update.
std::vector<QPointer<QWidget>> build_font_settings_tab(SectionContext& c) {
    SettingsForm& f = c.form;
    SettingsWindowController& window = c.window;
    // Used by the family, style and size fields: the samples are brought up to date first, then
    // the chart is redrawn if a redraw callback was given. The callback is copied and the window
    // is held by reference, so neither depends on the context after this call.
    auto redraw_fonts = [&window, redraw = c.redraw] {
        window.update_font_previews();
        if (redraw) redraw();
    };
    // The four placement settings use the plain redraw callback. They change where text and bars
    // stand but not the fonts, so the samples need no update.
    add_settings_combo(f, QStringLiteral("Histogrammtext:"), keys::hist_text_align, 0, 0, c.redraw,
                       QStringLiteral("Ausrichtung der Kategorienamen links neben dem Histogramm: linksbündig, mittig "
                                      "oder rechtsbündig zum Balkenanfang."));
    add_settings_entry(f, QStringLiteral("Randabstand %:"), keys::hist_text_margin_percent, 0, 2, c.redraw,
                       QStringLiteral("Abstand der Histogramm-Kategorienamen vom linken Bildrand in Prozent der "
                                      "Bildbreite."));
    add_settings_entry(
        f, QStringLiteral("Balkenstart %:"), keys::hist_bar_start_percent, 1, 0, c.redraw,
        QStringLiteral("Gewünschter Start der Histogrammbalken in Prozent der Bildbreite. Wenn der längste "
                       "Text mehr Platz braucht, wird dieser Wert ignoriert."));
    add_settings_entry(f, QStringLiteral("Balkenabstand %:"), keys::hist_bar_gap_percent, 1, 2, c.redraw,
                       QStringLiteral("Abstand zwischen Balken in Prozent der Diagrammhöhe; im Ruhezustand maximal 10 "
                                      "Prozent."));
    auto* line = new QFrame(f.page);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    f.grid->addWidget(line, 2, 0, 1, 5);

    // The groups get a grid of their own: five columns, family and sample taking the spare width.
    auto* groups = new QGridLayout;
    groups->setHorizontalSpacing(8);
    groups->setVerticalSpacing(6);
    groups->setColumnStretch(1, 1);
    groups->setColumnStretch(4, 1);
    int column = 0;
    // The headings go into row 0, and column runs from 0 to 4 along the way. The conversion from
    // UTF-8 is needed for letters outside ASCII, as in "Größe".
    for (const char* head : {"Schriftsorte", "Font", "Stil", "Größe", "Probe"})
        groups->addWidget(new QLabel(QString::fromUtf8(head), f.page), 0, column++);

    QStringList styles;
    for (std::string_view style : wb::FONT_STYLE_OPTIONS) styles << qs(style);
    std::vector<QPointer<QWidget>> samples;
    // Row 0 holds the headings, so the first group stands in row 1, the second in row 2 and so on.
    int row = 1;
    // Each pass adds one row and appends one sample, which keeps the returned order equal to the
    // group order. The group's key goes into the setting keys and the object names, so it has to
    // be unique among the groups.
    for (const wb::FontGroup& group : wb::FONT_GROUPS) {
        const QString label = qs(group.label);
        const QString hint = QStringLiteral("Schrift für %1 in Vorschau und Video.").arg(label);
        groups->addWidget(new QLabel(label + QStringLiteral(":"), f.page), row, 0);

        auto* family = new QComboBox(f.page);
        family->setObjectName(QStringLiteral("font_family_") + qs(group.key));
        // One list of families for all five boxes: thousands of installed families are not
        // copied five times.
        family->setModel(&window.font_families());
        // Sized by a fixed number of characters: measuring every family name would make the
        // section wider than the window and slow to open.
        family->setMinimumContentsLength(18);
        family->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        bind_combo_box(*f.model, keys::font(group.key, wb::FontPart::family), family);
        // The textActivated signal comes from a choice by the user. A family set by code, for
        // example when the stored value is shown, does not start a redraw from here. The text
        // itself is dropped because redraw_fonts takes no argument.
        QObject::connect(family, &QComboBox::textActivated, family, [redraw_fonts](const QString&) { redraw_fonts(); });
        add_hint(family, hint, f.status);
        groups->addWidget(family, row, 1);

        auto* style = new QComboBox(f.page);
        style->addItems(styles);
        bind_combo_box(*f.model, keys::font(group.key, wb::FontPart::style), style);
        QObject::connect(style, &QComboBox::textActivated, style, [redraw_fonts](const QString&) { redraw_fonts(); });
        add_hint(style, hint, f.status);
        groups->addWidget(style, row, 2);

        auto* size = new QLineEdit(f.page);
        size->setObjectName(QStringLiteral("font_size_") + qs(group.key));
        // Room for six digits plus 16 pixels for frame and margins. With a digit 7 pixels wide the
        // field is at most 6 * 7 + 16 = 58 pixels wide, so the spare width goes to family and
        // sample.
        size->setMaximumWidth(size->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 6 + 16);
        bind_line_edit(*f.model, keys::font(group.key, wb::FontPart::size), size);
        // Waits for Enter or the loss of focus instead of following each key. While "12" is being
        // typed, the chart is not redrawn with the size 1 in between.
        QObject::connect(size, &QLineEdit::editingFinished, size, redraw_fonts);
        add_hint(size, hint, f.status);
        groups->addWidget(size, row, 3);

        auto* sample = new QLabel(QStringLiteral("The quick brown fox jumps over 12345."), f.page);
        sample->setObjectName(QStringLiteral("font_sample_") + qs(group.key));
        // The horizontal size hint is ignored, so a large or wide font cuts the sample off at its
        // column instead of widening the window. The height still follows the font.
        sample->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        groups->addWidget(sample, row, 4);
        samples.emplace_back(sample);
        ++row;
    }
    // The inner grid fills one row of the outer one across all five columns. Its column widths are
    // therefore independent of the placement settings above.
    f.grid->addLayout(groups, 3, 0, 1, 5);
    f.grid->setRowMinimumHeight(4, 6);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addWidget(make_settings_button(
        f, QStringLiteral("Schrift zurücksetzen"), [&window] { window.reset_font_settings(); },
        QStringLiteral("Alle Grafik-Schriften auf Segoe UI und die Standardgrößen "
                       "zurücksetzen.")));
    buttons->addWidget(make_settings_button(
        f, QStringLiteral("Schriftprofil speichern..."), [&window] { window.save_font_profile(); },
        QStringLiteral("Nur die Schrift- und Textpositionswerte als Profil "
                       "speichern.")));
    buttons->addWidget(make_settings_button(
        f, QStringLiteral("Schriftprofil laden..."), [&window] { window.load_font_profile(); },
        QStringLiteral("Gespeichertes Schriftprofil laden und in Vorschau/Video "
                       "verwenden.")));
    buttons->addStretch(1);
    f.grid->addLayout(buttons, 5, 0, 1, 5);
    // Empty row that takes the spare height and keeps the content at the top.
    f.grid->setRowStretch(6, 1);
    return samples;
}

}  // namespace brivano::gui
