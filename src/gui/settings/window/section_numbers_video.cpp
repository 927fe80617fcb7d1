// The sections "Zahlen" and "Video".
#include "gui/settings/setting_binding.h"
#include "gui/settings/window/sections.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace brivano::gui {

namespace keys = workbench::keys;

// The callback given to each setting tells how far an edit reaches. Number format, decimals, unit
// and number of values ask for a redraw, the factor asks for a preview refresh, and the formula
// goes to an action of its own. A new setting has to be given the one that fits its effect.
void build_numbers_section(SectionContext& c) {
    SettingsForm& f = c.form;
    add_settings_combo(f, QStringLiteral("Zahlenformat:"), keys::number_format, 0, 0, c.redraw,
                       QStringLiteral("Tausendertrennzeichen für Werte und lange Periodenlabels."));
    add_settings_combo(f, QStringLiteral("Nachkommastellen:"), keys::decimal_places, 0, 2, c.redraw,
                       QStringLiteral("Anzahl der sichtbaren Nachkommastellen in Vorschau, Tabelle und Video."));
    add_settings_entry(
        f, QStringLiteral("Formel:"), keys::conversion_formula, 1, 0, c.actions.apply_conversion_formula,
        QStringLiteral("Einfache Umrechnung: = Zahl/1000 GWh oder = Zahl*0,001 MWh. Erlaubt sind Zahl, * "
                       "und /; danach steht die neue Einheit."));
    add_settings_entry(f, QStringLiteral("Einheit:"), keys::unit_label, 1, 2, c.redraw,
                       QStringLiteral("Einheit hinter Zahlen, falls keine Formel gesetzt ist."));
    // Uses the preview refresh and not the plain redraw of its neighbours, because the factor
    // applies to the raw values and not merely to the way they are written.
    add_settings_entry(f, QStringLiteral("Umrechnungsfaktor:"), keys::value_factor, 2, 0, c.refresh_preview,
                       QStringLiteral("Multiplikator für Rohwerte, falls keine Formel gesetzt ist."));
    // The hint states the limits as plain text. If the accepted range changes, this sentence has
    // to be changed with it.
    add_settings_entry(
        f, QStringLiteral("Anzahl Werte:"), keys::top_count, 2, 2, c.redraw,
        QStringLiteral("Wie viele Kategorien in Vorschau und Video gezeigt werden. Erlaubt sind 3 bis 20."))
        ->setObjectName(QStringLiteral("settings_top_count"));

    // The picture folder; its two buttons share the last column.
    const QString folder_hint = QStringLiteral(
        "Ordner mit Bildern zu den Kategorien (PNG, JPEG, WebP, SVG). Der Dateiname ohne Endung ist der "
        "Kategoriename, etwa kuestenwind_ost.png für Küstenwind Ost.");
    add_settings_path_entry(f, QStringLiteral("Bilder-Ordner:"), keys::bar_images_folder, 3, folder_hint)
        ->setObjectName(QStringLiteral("settings_bar_images_folder"));
    // A row layout of its own lets both buttons share one grid cell. Its row number below has to
    // stay the same as the one given to the path entry, or the buttons slip away from their field.
    auto* folder_buttons = new QHBoxLayout;
    folder_buttons->setSpacing(6);
    // The capture binds a reference to the window itself and not to the context. The button can
    // therefore be pressed long after the context is gone, as long as the window controller
    // exists.
    folder_buttons->addWidget(make_settings_button(
        f, QStringLiteral("Wählen..."), [&w = c.window] { w.choose_bar_images_folder(); },
        QStringLiteral("Ordner mit Bildern zu den Kategorien auswählen.")));
    folder_buttons->addWidget(make_settings_button(
        f, QStringLiteral("Entfernen"), [&w = c.window] { w.clear_bar_images_folder(); },
        QStringLiteral("Bilder-Ordner entfernen: Balken ohne Bilder.")));
    f.grid->addLayout(folder_buttons, 3, 3);
    // The shape gets no callback, so choosing one starts no redraw from this box.
    add_settings_combo(f, QStringLiteral("Bildform:"), keys::bar_image_shape, 4, 0, {},
                       QStringLiteral("Bilder an den Balken quadratisch oder als Kreis zeigen."))
        ->setObjectName(QStringLiteral("settings_bar_image_shape"));
    f.grid->setRowStretch(5, 1);
}

// Lays out rows 0 to 18, mostly two settings to a row at columns 0 and 2. Settings with an empty
// callback ask for no preview when edited; those that pass the redraw callback, such as the
// histogram scale and the title, do. Row numbers are written out by hand, so inserting a row means
// renumbering everything below it, including the buttons and gaps placed separately.
void build_video_section(SectionContext& c) {
    SettingsForm& f = c.form;
    const SettingsWindowActions& a = c.actions;
    add_settings_entry(f, QStringLiteral("Videolänge Sekunden:"), keys::video_duration_seconds, 0, 0, {},
                       QStringLiteral("Länge der Bewegung im Video, ohne optionale Endpause."));
    add_settings_entry(f, QStringLiteral("Endpause Histogramm:"), keys::video_end_pause_seconds, 0, 2, {},
                       QStringLiteral("Zusätzliche Pause am Ende eines Histogramm-Videos in Sekunden. Standard: 5."));
    add_settings_entry(f, QStringLiteral("Webseite/Watermark:"), keys::watermark_site, 1, 0, {},
                       QStringLiteral("Text/Website in der langsam bewegten Watermark."));
    add_settings_entry(f, QStringLiteral("Abspielen:"), keys::video_repeat_count, 1, 2, {},
                       QStringLiteral("0 (Dauerschleife in der Vorschau); positive Werte erzeugen zusätzliche "
                                      "Video-Durchläufe."));
    add_settings_combo(
        f, QStringLiteral("Histogramm-Skalierung:"), keys::histogram_scale, 2, 0, c.redraw,
        QStringLiteral("Gesamtmaximum kalibriert alle Frames gleich. Frame-Maximum nutzt den höchsten Wert "
                       "des jeweiligen Zeitpunkts ohne Zwischenbild-Pumpen."));
    // Choosing a preset runs its own action, whereas the width and height fields below have none.
    add_settings_combo(f, QStringLiteral("Ausgabegröße:"), keys::video_size_preset, 3, 0,
                       a.on_video_size_preset_changed,
                       QStringLiteral("Standard-Auflösungen für das erzeugte Video; Custom erlaubt eigene Werte."));
    // The limits for width and height appear here as hint text, so they have to be kept in step
    // with the range that is accepted.
    add_settings_entry(f, QStringLiteral("Breite:"), keys::video_width, 3, 2, {},
                       QStringLiteral("Custom-Breite: mindestens 640, maximal 10000."));
    add_settings_entry(f, QStringLiteral("Höhe:"), keys::video_height, 4, 0, {},
                       QStringLiteral("Custom-Höhe: mindestens 480, maximal 10000."));
    add_settings_combo(f, QStringLiteral("FPS:"), keys::video_fps, 4, 2, {},
                       QStringLiteral("Bildrate des erzeugten Videos."));
    add_settings_combo(f, QStringLiteral("Komprimierung:"), keys::video_compression, 5, 0, {},
                       QStringLiteral("FFmpeg-CRF: kleinere Dateien oder bessere Qualität."));

    // Background file; the choose button sits at the right end.
    const QString background_hint = QStringLiteral(
        "Bild oder Video als Hintergrund. Videos benötigen FFmpeg; ohne FFmpeg wird der Fallback ohne "
        "Videohintergrund genutzt.");
    // The field is kept in a variable because its object name and the height of its row are set
    // from it further down.
    QLineEdit* background =
        add_settings_path_entry(f, QStringLiteral("Hintergrunddatei:"), keys::background_image, 6, background_hint);
    background->setObjectName(QStringLiteral("settings_background"));
    f.grid->addWidget(make_settings_button(
                          f, QStringLiteral("Wählen..."), [&w = c.window] { w.choose_background_image(); },
                          QStringLiteral("Hintergrundbild oder Hintergrundvideo auswählen.")),
                      6, 3, Qt::AlignRight);
    // Reserves the field's preferred height plus 8 pixels, so a field that wants 24 pixels gets a
    // row of at least 32. The value is read from the field itself and therefore follows the font
    // and style in use.
    f.grid->setRowMinimumHeight(6, background->sizeHint().height() + 8);

    add_settings_combo(f, QStringLiteral("Hintergrundmodus:"), keys::background_mode, 7, 0, {},
                       QStringLiteral("Einpassen füllt das Video; Inset zeigt den Hintergrund als kleines Video in der "
                                      "angegebenen Gegend."));
    // The helper puts label and field into the grid as for any other setting. The returned field
    // is then taken out again; removeWidget neither deletes it nor changes its parent, so its
    // binding and hint stay in place.
    auto* inset = add_settings_entry(f, QStringLiteral("Inset x,y,b,h:"), keys::background_inset, 7, 2, {},
                                     QStringLiteral("Inset-Position und Größe: x,y,Breite,Höhe in Pixeln."));
    // "Entfernen" shares the inset's last column, to the right of the field, under "Wählen...".
    f.grid->removeWidget(inset);
    auto* inset_row = new QHBoxLayout;
    inset_row->setSpacing(6);
    // The stretch factor of 1 gives the field all the spare width, while the button beside it
    // keeps its natural size.
    inset_row->addWidget(inset, 1);
    inset_row->addWidget(make_settings_button(
        f, QStringLiteral("Entfernen"), [&w = c.window] { w.clear_background_image(); },
        QStringLiteral("Hintergrunddatei entfernen.")));
    // Goes into the cell the field has just left. The removal has to come first, since a widget
    // can be managed by one layout at a time.
    f.grid->addLayout(inset_row, 7, 3);
    add_settings_entry(
        f, QStringLiteral("Hintergrundstärke %:"), keys::background_strength_percent, 8, 0, {},
        QStringLiteral("Wie stark das Hintergrundbild/-video sichtbar bleibt. Standard 22 entspricht der "
                       "bisherigen Abschwächung."));

    f.grid->addWidget(new QLabel(QStringLiteral("Balkenstil:"), f.page), 9, 0);
    auto* flat = new QRadioButton(QStringLiteral("2D"), f.page);
    auto* bevel = new QRadioButton(QStringLiteral("3D"), f.page);
    // The group makes the two buttons exclude each other and keeps that apart from any further
    // radio buttons on the page. It is not a widget and stands in no layout; the page as its
    // parent deletes it.
    auto* group = new QButtonGroup(f.page);
    group->addButton(flat);
    group->addButton(bevel);
    // Both buttons are bound to the same key, each with the value it stands for. That value is
    // separate from the caption although both read the same, so a caption can be reworded without
    // touching stored settings.
    bind_radio_button(*f.model, keys::render_mode, flat, QStringLiteral("2D"));
    bind_radio_button(*f.model, keys::render_mode, bevel, QStringLiteral("3D"));
    add_hint(flat, QStringLiteral("Flache 2D-Balken."), f.status);
    add_hint(bevel, QStringLiteral("Bevel-3D-Balken im RUD-Namen-Stil."), f.status);
    // Uses clicked and not toggled. Switching from 2D to 3D toggles both buttons and would run the
    // action twice, and a value set by code would run it as well. The flag sent with the signal is
    // dropped because the action takes no argument.
    if (a.on_render_mode_changed)
        for (QRadioButton* radio : {flat, bevel})
            QObject::connect(radio, &QRadioButton::clicked, radio,
                             [action = a.on_render_mode_changed](bool) { action(); });
    f.grid->addWidget(flat, 9, 1);
    f.grid->addWidget(bevel, 9, 2);

    // The root folder is passed with its length, so it needs no terminating zero. The cast is
    // there because Qt counts in a signed type while size() is unsigned.
    const QString music_hint = QStringLiteral(
                                   "SQLite-Musikdatenbank der Sonavel. Wenn leer, sucht die App typische "
                                   "Speicherorte wie ") +
                               QString::fromUtf8(workbench::MUSIC_DEVELOPMENT_ROOT.data(),
                                                 static_cast<qsizetype>(workbench::MUSIC_DEVELOPMENT_ROOT.size())) +
                               QStringLiteral(".");
    add_settings_entry(f, QStringLiteral("Musikdatenbank:"), keys::music_library_path, 10, 0, {}, music_hint);
    // Columns 2 and 3 of row 10 are free because the path entry takes the first two. The four
    // buttons share them in one layout, with a left margin of 8 pixels to set them off from the
    // field.
    auto* music_buttons = new QHBoxLayout;
    music_buttons->setContentsMargins(8, 0, 0, 0);
    music_buttons->setSpacing(6);
    music_buttons->addWidget(make_settings_button(
        f, QStringLiteral("Finden"), a.autodetect_music_library_path,
        QStringLiteral("Typische Orte nach music_library.sqlite durchsuchen und den gefundenen Pfad eintragen.")));
    music_buttons->addWidget(make_settings_button(f, QStringLiteral("Wählen..."), a.choose_music_library_path,
                                                  QStringLiteral("Musikdatenbank manuell auswählen.")));
    music_buttons->addWidget(
        make_settings_button(f, QStringLiteral("Vorschlag/Lizenz"), a.show_music_suggestion,
                             QStringLiteral("Aktuellen Musikvorschlag samt Lizenztext anzeigen.")));
    music_buttons->addWidget(make_settings_button(
        f, QStringLiteral("Player..."), a.open_music_player_window,
        QStringLiteral("Musikvorschläge mit Vor/Zurück und Play öffnen; Pfeiltasten wechseln den Titel.")));
    music_buttons->addStretch(1);
    f.grid->addLayout(music_buttons, 10, 2, 1, 2);
    add_settings_check(f, QStringLiteral("Musik bei Videoerzeugung vorschlagen"), keys::music_auto_suggest, 11, 0, {},
                       QStringLiteral("Vor der MP4-Erzeugung passende freie Musik aus der Datenbank vorschlagen."));
    add_settings_check(f, QStringLiteral("Lizenzhinweis ins Video einbauen"), keys::music_include_license, 11, 2, {},
                       QStringLiteral("Attribution/Lizenz sichtbar im Video einblenden, wenn Musik eingebaut wird."));
    add_settings_combo(f, QStringLiteral("Musikhinweis:"), keys::music_credit_mode, 12, 0, {},
                       QStringLiteral("Lizenzhinweis nicht sichtbar, unten als schmale Zeile oder als Abspann "
                                      "einblenden."));
    add_settings_entry(f, QStringLiteral("Musiklautstärke %:"), keys::music_volume, 12, 2, {},
                       QStringLiteral("Lautstärke der zugemischten Musik. Vor dem Rendern mit Vorschlag/Lizenz "
                                      "anhörbar."));
    add_settings_entry(f, QStringLiteral("Musik-Abspann s:"), keys::music_credit_seconds, 13, 0, {},
                       QStringLiteral("Sekunden für den Musik-Lizenzabspann, wenn Musikhinweis auf Abspann steht."));
    // The status line is optional. Without it row 14 stays empty, and as the rows below have fixed
    // numbers, nothing else has to be moved. The variable is passed by reference and not copied.
    if (a.music_status) {
        QLabel* status = add_settings_text(f, *a.music_status, 14, 0, 4, "#166534");
        add_hint(status, QStringLiteral("Status des zuletzt erkannten Musikdatenbank-Pfads oder Musikvorschlags."),
                 f.status);
    }
    // From here on the settings concern the title and the frame number. They appear in the preview
    // too and therefore pass the redraw callback again.
    add_settings_entry(f, QStringLiteral("Überschrift:"), keys::chart_title_override, 15, 0, c.redraw,
                       QStringLiteral("Eigener Diagrammtitel. Leer bedeutet: Wertspalte als Überschrift verwenden."));
    add_settings_check(f, QStringLiteral("X-/Zeitvariable im Titel zeigen"), keys::show_x_variable, 16, 0, c.redraw,
                       QStringLiteral("Zeitwert/Framevariable unter oder neben der Überschrift anzeigen."));
    add_settings_check(f, QStringLiteral("Framenummer oben rechts einblenden"), keys::show_frame_number, 16, 2,
                       c.redraw, QStringLiteral("Bei Videos und Vorschau Frame x/y oben rechts anzeigen."));
    // Row 17 holds no widget and serves as a small gap between the settings and the table buttons.
    f.grid->setRowMinimumHeight(17, 4);
    f.grid->addWidget(make_settings_button(f, QStringLiteral("Ausgewählte Tabelle ansehen"), a.open_filtered_table), 18,
                      0);
    f.grid->addWidget(make_settings_button(f, QStringLiteral("Ganze Tabelle ansehen"), a.open_full_table), 18, 1,
                      Qt::AlignLeft);
    f.grid->addWidget(
        make_settings_button(f, QStringLiteral("Ausgewählte Tabelle extern"), a.open_filtered_table_external), 18, 2);
    // Takes the spare height below the last buttons. A row added at the end has to go before it,
    // and this number has to move along.
    f.grid->setRowStretch(19, 1);
}

}  // namespace brivano::gui
