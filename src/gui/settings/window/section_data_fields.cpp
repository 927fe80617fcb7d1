// The sections "Daten" and "Felder und Filter".
#include "gui/settings/window/sections.h"

#include "gui/common/progress_status.h"
#include "gui/settings/setting_binding.h"
#include "gui/workbench/source_controller.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>

namespace brivano::gui {

namespace keys = workbench::keys;

namespace {

// The suggestion list applies what the user moves to with the keys as a click would; the shared
// selection moved from elsewhere (the workbench choosing the best suggestion) applies nothing.
class SuggestionList : public QListView {
public:
    using QListView::QListView;
    // Called without arguments after a key press has moved the current row, so the receiver has to
    // find out the row by itself. It may stay empty; the keys then only move the selection and
    // nothing is applied.
    std::function<void()> moved_by_key;

protected:
    // Compares the current index before and after the base class has handled the key. A key that
    // leaves the row where it is, such as Up on the first row, reports nothing, and neither does a
    // key after which there is no current row. Moving from row 2 to row 3 reports once, after the
    // view already stands on row 3, so the callback sees the new selection and not the old one.
    void keyPressEvent(QKeyEvent* event) override {
        const QModelIndex before = currentIndex();
        QListView::keyPressEvent(event);
        if (currentIndex() != before && currentIndex().isValid() && moved_by_key) moved_by_key();
    }
};

}  // namespace

// Fills rows 0 to 5 of the grid from top to bottom. The lambdas capture the source controller by
// reference and not the context, so the context may go away after this call while the controller
// has to outlive the page. Each direct connection here names the widget as its context object and
// therefore ends with that widget.
void build_data_section(SectionContext& c) {
    SettingsForm& f = c.form;
    SourceController& sources = c.sources;
    // Column 2 alone takes the spare width. The table box in row 2 spans columns 1 and 2 and so
    // grows with the window, while its label in column 0 keeps its natural width.
    f.grid->setColumnStretch(1, 0);
    f.grid->setColumnStretch(2, 1);
    f.grid->setColumnStretch(3, 0);

    auto* file_line = new QLabel(f.page);
    file_line->setObjectName(QStringLiteral("settings_file_line"));
    file_line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The whole path stays selectable and in the hint; a long one is cut at the window's edge
    // instead of widening it.
    file_line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The signal reports later changes only, so the hint is also set once by hand below. Without
    // that second step a file already loaded when the window opens would have no hint until the
    // next one is loaded.
    QObject::connect(&sources.file_var, &TextVar::changed, file_line,
                     [file_line, &sources] { file_line->setToolTip(sources.file_var.get()); });
    file_line->setToolTip(sources.file_var.get());
    sources.file_var.bind(file_line);
    f.grid->addWidget(file_line, 0, 0, 1, 3);

    // Created without a parent because addLayout below hands it to the grid. The stretch after the
    // last button takes the remaining width, which keeps the three buttons at their natural size
    // on the left.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addWidget(
        make_settings_button(f, QStringLiteral("Datei laden..."), [&sources] { sources.choose_file(); }));
    buttons->addWidget(
        make_settings_button(f, QStringLiteral("Letzte Datei laden"), [&sources] { sources.load_last_file(); }));
    buttons->addWidget(
        make_settings_button(f, QStringLiteral("Datei untersuchen"), [&sources] { sources.inspect_current(); }));
    buttons->addStretch(1);
    f.grid->addLayout(buttons, 1, 0, 1, 3);

    auto* dataset_label = new QLabel(QStringLiteral("Tabelle/View:"), f.page);
    f.grid->addWidget(dataset_label, 2, 0);
    auto* datasets = new QComboBox(f.page);
    datasets->setObjectName(QStringLiteral("settings_dataset"));
    // The box shows the controller's own model instead of a copy, so changes to the list appear
    // here without any further step. The box does not own the model.
    datasets->setModel(&sources.datasets());
    // Looks up the row by its text. A name that is not in the list gives -1 from findText, and
    // setCurrentIndex(-1) leaves the box with nothing selected instead of showing a wrong table.
    auto show_dataset = [datasets, &sources] {
        datasets->setCurrentIndex(datasets->findText(sources.dataset_var.get()));
    };
    // Has to come after setModel, because findText searches the rows of the model. The connection
    // below then repeats the lookup whenever the variable changes.
    show_dataset();
    QObject::connect(&sources.dataset_var, &TextVar::changed, datasets, show_dataset);
    // The activated signal comes from a choice by the user and not from setCurrentIndex. The
    // update in show_dataset therefore does not come back as a new choice, and the two connections
    // cannot call each other in a circle.
    QObject::connect(datasets, &QComboBox::activated, datasets,
                     [datasets, &sources](int) { sources.choose_dataset(datasets->currentText()); });
    f.grid->addWidget(datasets, 2, 1, 1, 2);
    f.grid->setRowMinimumHeight(3, 4);

    add_settings_text(f, c.status.summary_var, 4, 0, 3)->setObjectName(QStringLiteral("settings_summary"));
    add_settings_text(f, c.status.row_count_var, 5, 0, 3, ProgressStatus::NOTICE_REST)
        ->setObjectName(QStringLiteral("settings_row_count"));
    // Row 6 holds no widget. It takes the spare height so that the rows above stay together at the
    // top.
    f.grid->setRowStretch(6, 1);
}

// Settings stand in pairs: one begins at column 0 and the other at column 2, each with its label
// left of its field, and column 4 is left for the button beside the filter value. The callback
// passed with a setting decides what an edit sets off. Most settings here ask for a new preview,
// while the category and filter columns have callbacks of their own.
void build_fields_section(SectionContext& c) {
    SettingsForm& f = c.form;
    const SettingsWindowActions& a = c.actions;
    SourceController& sources = c.sources;

    auto* suggestions = new SuggestionList(f.page);
    suggestions->setObjectName(QStringLiteral("settings_suggestions"));
    // The model has to be set before the selection model. QAbstractItemView::setModel installs a
    // fresh selection model, which would replace the shared one, and setSelectionModel refuses a
    // selection model that belongs to a different model.
    suggestions->setModel(&sources.suggestions());
    // The window's list selects in the workbench's own list: one selection, two views.
    suggestions->setSelectionModel(&sources.suggestion_selection());
    suggestions->setSelectionMode(QAbstractItemView::SingleSelection);
    suggestions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Keeps at least about seven lines of text visible, whatever the font size: with a line height
    // of 16 pixels the minimum is 112.
    suggestions->setMinimumHeight(7 * suggestions->fontMetrics().height());
    // The index is dropped because the window's call takes no row. Clicks, activation and key
    // moves all end in this same call, so what applying a suggestion means is decided in one
    // place.
    auto apply = [&window = c.window](const QModelIndex&) { window.apply_settings_suggestion(); };
    QObject::connect(suggestions, &QListView::clicked, suggestions, apply);
    QObject::connect(suggestions, &QListView::activated, suggestions, apply);
    suggestions->moved_by_key = [&window = c.window] { window.apply_settings_suggestion(); };
    f.grid->addWidget(suggestions, 0, 0, 1, 4);
    // The list is the one row that grows with the window; the settings below keep their natural
    // height, so no empty stretch row is needed at the end.
    f.grid->setRowStretch(0, 1);

    // The time, category and value boxes all show the same list of columns from the controller.
    // They differ in the key they are bound to and in the callback.
    add_settings_combo(f, QStringLiteral("Zeitfeld:"), keys::time_field, &sources.fields(), 1, 0, c.refresh_preview,
                       QStringLiteral("Spalte mit Zeitpunkten oder Perioden für den Slider."));
    add_settings_combo(
        f, QStringLiteral("Kategorie:"), keys::category_field, &sources.fields(), 1, 2, a.on_category_field_changed,
        QStringLiteral("Spalte mit den einzelnen Balken- oder Tortenwerten, z.B. Land, Partei oder Name."));
    add_settings_combo(f, QStringLiteral("Wert:"), keys::value_field, &sources.fields(), 2, 0, c.refresh_preview,
                       QStringLiteral("Numerische Spalte, deren Werte gezeichnet und exportiert werden."));
    add_settings_combo(f, QStringLiteral("Aggregation:"), keys::aggregation, 2, 2, c.refresh_preview,
                       QStringLiteral("Nur optional: mehrere Zeilen gleicher Kategorie/Zeit zusammenführen."));
    add_settings_combo(f, QStringLiteral("Auswahlspalte:"), keys::filter_field, a.filter_fields, 3, 0,
                       a.on_filter_field_changed,
                       QStringLiteral("Optionale Spalte, mit der die Daten vor der Grafik eingeschränkt werden."));
    {
        // This box is built by hand because it is not bound to a single key. The row to show is
        // asked from a callback, and a pick is passed on as a row number rather than as text.
        const QString hint = QStringLiteral("Schnelle Einzelauswahl. Mehrfachauswahl über den Knopf daneben.");
        auto* label = new QLabel(QStringLiteral("Auswahlwert:"), f.page);
        add_hint(label, hint, f.status);
        f.grid->addWidget(label, 3, 2);
        auto* values = new QComboBox(f.page);
        values->setObjectName(QStringLiteral("settings_filter_value"));
        // Sizes the box for 18 characters plus an icon instead of for its longest entry, so a
        // column with very long values does not widen the section.
        values->setMinimumContentsLength(18);
        values->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        add_hint(values, hint, f.status);
        if (a.filter_values) {
            values->setModel(a.filter_values);
            // Holds its own copy of the callback, so it does not depend on the actions object
            // later on. Without a callback the box keeps the row it has.
            auto show_row = [values, shown = a.shown_filter_value_row] {
                if (shown) values->setCurrentIndex(shown());
            };
            show_row();
            // The row to show can depend on the filter column, the single value and the multiple
            // choice, so a change of any of these three settings asks for it again.
            for (const auto* key : {&keys::filter_value, &keys::filter_field})
                observe(*f.model, *key, values, show_row);
            observe(*f.model, keys::filter_values, values, show_row);
            // A model reset invalidates the box's current index, so the row has to be asked for
            // again. Slots run in the order of connection; as this one is connected after
            // setModel, the box has dealt with the reset before the row is set.
            QObject::connect(a.filter_values, &QAbstractItemModel::modelReset, values, show_row);
            // Again activated and not currentIndexChanged: a row set by show_row must not count as
            // a pick, or showing a value would change the filter. Picking the fifth entry passes
            // 4, as rows count from zero.
            if (a.on_filter_value_row)
                QObject::connect(values, &QComboBox::activated, values,
                                 [row_picked = a.on_filter_value_row](int row) { row_picked(row); });
        } else {
            values->setEnabled(false);
        }
        f.grid->addWidget(values, 3, 3);
    }
    f.grid->addWidget(make_settings_button(f, QStringLiteral("Werte..."), a.open_filter_value_window,
                                           QStringLiteral("Werte der Auswahlspalte einzeln oder mehrfach mit "
                                                          "Strg/Shift auswählen.")),
                      3, 4);
    add_settings_combo(
        f, QStringLiteral("Zeit-Sortierung:"), keys::time_sort, 4, 0, c.refresh_preview,
        QStringLiteral("Wert sortiert numerisch bzw. nach Datum. Text sortiert alphabetisch/lexikografisch."));

    add_settings_check(
        f, QStringLiteral("Werte über Zeit akkumulieren"), keys::accumulate, 5, 0, c.refresh_preview,
        QStringLiteral("Werte laufen über die Zeit kumuliert auf, statt pro Zeitpunkt separat zu gelten."));
    add_settings_check(f, QStringLiteral("Summen/Aggregate automatisch ausblenden"), keys::exclude_aggregates, 5, 2,
                       c.refresh_preview,
                       QStringLiteral("Erkannte Summen wie World, Total oder Gesamt ausblenden, damit sie Einzelwerte "
                                      "nicht verfälschen."));
    add_settings_check(
        f, QStringLiteral("Fehlende Zeitwerte interpolieren"), keys::interpolate_missing_values, 6, 0,
        c.refresh_preview,
        QStringLiteral("Wenn ein Eintrag an einem Zeitpunkt fehlt, aber davor und danach Werte hat, wird "
                       "der Zwischenwert berechnet."));
    add_settings_check(f, QStringLiteral("Mehrfach-Zeitpunkte spreizen"), keys::spread_duplicate_times, 6, 2,
                       c.refresh_preview,
                       QStringLiteral("Mehrere Datensätze am selben Tag intern als Tag + i/n anordnen. Sichtbar bleibt "
                                      "der Original-Zeitwert ohne Bruchteil."));
    add_settings_check(f, QStringLiteral("Sofortvorschau zuerst"), keys::quick_preview_only, 7, 0, c.refresh_preview,
                       QStringLiteral("Zeigt zuerst den neuesten Zeitraum korrekt aus allen Zeilen; die restlichen "
                                      "Zeitpunkte folgen im Hintergrund."));
    // The empty callback means that toggling this box asks for no new preview, unlike the check
    // boxes above it.
    add_settings_check(f, QStringLiteral("Auto-Animation"), keys::auto_play, 7, 2, {},
                       QStringLiteral("Nach fertiger Vorschau automatisch die Slider-Animation abspielen."));

    f.grid->addWidget(make_settings_button(f, QStringLiteral("Ausschlüsse..."), a.open_exclusion_window,
                                           QStringLiteral("Einzelne Kategorie-Werte für diese Datenbank/Diese Tabelle "
                                                          "ausschließen.")),
                      8, 0);
    // The left alignment keeps the button at its natural width; without it the button would be
    // stretched across the column that the combo boxes above need.
    f.grid->addWidget(make_settings_button(f, QStringLiteral("Zeit-Ausschlüsse..."), a.open_period_exclusion_window,
                                           QStringLiteral("Einzelne Zeitpunkte/Perioden ausschließen, damit Ausreißer "
                                                          "das Video nicht verfälschen.")),
                      8, 1, Qt::AlignLeft);
    f.grid->addWidget(make_settings_button(f, QStringLiteral("Brivano-CSV exportieren"), a.export_current,
                                           QStringLiteral("Aktuelle Auswahl als Brivano-kompatible CSV schreiben.")),
                      8, 2);
}

}  // namespace brivano::gui
