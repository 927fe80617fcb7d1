/*
 * Holds the window's German texts as constants that every including file shares. They are narrow
 * strings with umlauts and typographic quotes, to be read as UTF-8, as the task runner does with
 * QString::fromUtf8. Some are complete sentences, some are beginnings that end in a blank or a
 * line break for a value to follow, and some are templates with marks such as %1 for QString::arg.
 * Changing a text from one form to another therefore also means changing the code that uses it.
 * Only the texts about opening videos and music depend on the platform.
 */
#pragma once

// The workbench window's own texts: messages, status lines, labels and hover hints. Texts of the
// data core and the command line live in their layers.
namespace brivano::gui::texts {

inline constexpr const char* READY = "Bereit.";
inline constexpr const char* FAILED_STATUS = "Fehler.";
// The task runner reports this for a thrown object that is not a std::exception and so has no
// message to show.
inline constexpr const char* UNKNOWN_ERROR = "Unbekannter Fehler.";
inline constexpr const char* VIDEO_CANCELLED_PROGRESS = "Video abgebrochen.";
inline constexpr const char* VIDEO_CANCELLED_STATUS = "Videoerzeugung abgebrochen.";

// The video controller.
inline constexpr const char* ENGINE_FFMPEG = "FFmpeg";
// An engine name stands inside the parentheses of VIDEO_RUNNING, so it has to read well there:
// "Video wird erzeugt (Fallback ohne FFmpeg); ...".
inline constexpr const char* ENGINE_FALLBACK = "Fallback ohne FFmpeg";
inline constexpr const char* MAKE_PREVIEW_FIRST = "Bitte zuerst eine Vorschau berechnen.";
// The line break at the end puts whatever is appended on a line of its own.
inline constexpr const char* FFMPEG_INSTALL_FAILED = "FFmpeg-Installation konnte nicht gestartet werden:\n";
// "Video wird erzeugt ({engine}); Restzeit {estimate} / Gesamtzeit ca. {estimate}."
inline constexpr const char* VIDEO_RUNNING = "Video wird erzeugt (%1); Restzeit %2 / Gesamtzeit ca. %2.";
// One mark only: with "FFmpeg" it becomes "Erzeuge Video (FFmpeg)...".
inline constexpr const char* VIDEO_PROGRESS = "Erzeuge Video (%1)...";
// The blank belongs to the text: followed by "20 s" it gives "ca. 20 s".
inline constexpr const char* ABOUT = "ca. ";
inline constexpr const char* VIDEO_DONE_PROGRESS = "Video fertig.";
// Ends in a blank, so the appended text stays on the same line; VIDEO_DONE_BOX has the same words
// but breaks the line.
inline constexpr const char* VIDEO_DONE_STATUS = "Video erzeugt: ";
inline constexpr const char* VIDEO_DONE_BOX = "Video erzeugt:\n";
inline constexpr const char* VIDEO_CANCELLING = "Videoerzeugung wird abgebrochen...";
inline constexpr const char* NO_VIDEO_YET = "Für dieses Diagramm wurde noch kein Video erzeugt.";
inline constexpr const char* VIDEO_NOT_OPENED = "Video konnte nicht geöffnet werden:\n";

// The preview.
inline constexpr const char* AGGREGATION_PREFIX = "Zusammenführung: ";
inline constexpr const char* QUICK_PREVIEW_EMPTY =
    "Schnelle Vorschau hatte noch keine Werte, vollständige Vorschau läuft...";
inline constexpr const char* NO_DRAWABLE_VALUES = "Die aktuelle Auswahl enthält keine darstellbaren Werte.";
inline constexpr const char* NO_PREVIEW_VALUES = "Keine Vorschauwerte gefunden.";
inline constexpr const char* NEWEST_VISIBLE_PROGRESS = "Neuester Zeitpunkt sichtbar, vollständiger Slider folgt...";
inline constexpr const char* NEWEST_VISIBLE_SUMMARY =
    "Neuester Zeitpunkt sichtbar. Die vollständige Vorschau und der Slider werden weiter berechnet.";
// The compiler joins the two pieces without adding anything, so the blank after "können" is needed
// to keep the words apart.
inline constexpr const char* NEWEST_VISIBLE_ROWS =
    "Neuester Zeitpunkt ist sichtbar. Die restlichen Zeitpunkte werden rückwärts berechnet; Sie können "
    "weiterarbeiten.";
// With 1200 for %1 this reads "1200 Zeilen analysiert. Vollständiger Slider bereit."
inline constexpr const char* ROWS_ANALYSED = "%1 Zeilen analysiert. Vollständiger Slider bereit.";
inline constexpr const char* PREVIEW_READY = "Diagramm-Vorschau bereit.";
// {1} of the {2} categories the charts show have a picture.
inline constexpr const char* BAR_PICTURES_COUNT = "Bilder: %1 von %2 Kategorien.";
// The marks are the period, its position and the number of periods, for example "Zeitpunkt: 2020
// (3 von 12)". The position is meant for reading, so it counts from 1.
inline constexpr const char* PERIOD_LINE = "Zeitpunkt: %1 (%2 von %3)";
// Speaks of one point in time only; NO_DRAWABLE_VALUES is about the whole selection.
inline constexpr const char* NO_POSITIVE_VALUES_HERE = "Keine positiven Werte für diesen Zeitpunkt.";
// The four marks are filled by number, not by place. With chained arg() calls, a value that itself
// contains something like "%4" would be taken for a mark by the next call; one arg() call with all
// the strings replaces them in a single pass.
inline constexpr const char* PREVIEW_SUMMARY = "%1 Einzelkategorien, Diagramm zeigt %2 Werte. %3. Filter: %4.";
// Names the menu 'Einstellungen' in plain text, so it has to change together with the menu's
// label.
inline constexpr const char* INITIAL_CHART_MESSAGE =
    "Noch keine Feldkombination ausgewählt. Menü 'Einstellungen' öffnet Datenquelle, Felder und Filter.";
inline constexpr const char* HELP_PDF_MISSING = "Die Hilfe-PDF wurde noch nicht erzeugt:\n";
inline constexpr const char* HELP_PDF_FAILED = "Hilfe-PDF konnte nicht geöffnet werden:\n";
inline constexpr const char* SETTINGS_SAVE_FAILED = "Die Einstellungen konnten nicht gespeichert werden:\n";

// Chart surface.
inline constexpr const char* NO_PREVIEW = "Keine Vorschau";
inline constexpr const char* PREVIEW_SUMMARY_START = "Die Grafiken erscheinen nach der Feldauswahl.";
inline constexpr const char* VIDEO_PIE = "Video Torte";
inline constexpr const char* VIDEO_HIST = "Video Histogramm";
inline constexpr const char* VIEW_VIDEO = "Video ansehen";
inline constexpr const char* PLAY_ANIMATION = "Animation abspielen";
inline constexpr const char* PAUSE_ANIMATION = "Animation anhalten";
inline constexpr const char* CANCEL_VIDEO = "Video abbrechen";
inline constexpr const char* SPEED = "Tempo:";
inline constexpr const char* DURATION = "Dauer s:";
inline constexpr const char* SCALE = "Skala:";

// Ends in a blank because the target folder follows; shown alone, the hint would break off after
// "Zielordner:". HINT_VIDEO_HIST is built the same way.
inline constexpr const char* HINT_VIDEO_PIE =
    "Video aus der berechneten Tortendiagramm-Zeitreihe erzeugen. Zielordner: ";
inline constexpr const char* HINT_VIDEO_HIST = "Video aus der berechneten Histogramm-Zeitreihe erzeugen. Zielordner: ";
// A complete sentence, unlike the two hints above: nothing is appended to it.
inline constexpr const char* HINT_VIDEO_NO_PREVIEW =
    "Noch keine Vorschau: zuerst eine Datei laden (Menü „Datei“); das Video entsteht aus der Vorschau.";
inline constexpr const char* HINT_PIE_CANVAS =
    "Tortendiagramm der aktuellen Einzelkategorien am gewählten Slider-Zeitpunkt.";
inline constexpr const char* HINT_HIST_CANVAS =
    "Histogramm der aktuellen Einzelkategorien am gewählten Slider-Zeitpunkt.";
#ifdef _WIN32
// Both branches have to define the same three names. A name added to only one of them breaks the
// build on the other platform as soon as shared code uses it.
inline constexpr const char* HINT_VIEW_PIE =
    "Zuletzt erzeugtes Tortendiagramm-Video in der zugeordneten Windows-App öffnen.";
inline constexpr const char* HINT_VIEW_HIST =
    "Zuletzt erzeugtes Histogramm-Video in der zugeordneten Windows-App öffnen.";
inline constexpr const char* OPENING_MUSIC = "Öffne Musik in Windows-App: ";
#else
// Elsewhere the desktop's standard program opens it.
inline constexpr const char* OPENING_MUSIC = "Öffne Musik in Standard-App: ";
// Differs from the Windows text only in naming the "Standard-App", so a change in wording belongs
// in both branches.
inline constexpr const char* HINT_VIEW_PIE =
    "Zuletzt erzeugtes Tortendiagramm-Video in der zugeordneten Standard-App öffnen.";
inline constexpr const char* HINT_VIEW_HIST =
    "Zuletzt erzeugtes Histogramm-Video in der zugeordneten Standard-App öffnen.";
#endif
inline constexpr const char* HINT_SLIDER =
    "Zeitpunkt auswählen: der markierte Bereich darunter zeigt echte Perioden, keine Zwischenwerte.";
inline constexpr const char* HINT_ANIMATE =
    "Tortendiagramm und Histogramm über die berechneten Slider-Zeitpunkte abspielen.";
inline constexpr const char* HINT_CANCEL_VIDEO = "Laufende Videoerzeugung abbrechen und FFmpeg/GIF-Rendering stoppen.";
// The 30 is part of the text and not taken from a setting, so a changed default has to be changed
// here as well.
inline constexpr const char* HINT_DURATION = "Länge des erzeugten Videos in Sekunden. Standard: 30.";
inline constexpr const char* HINT_MODE_2D = "Video-Histogramm im 2D-Balkenstil erzeugen.";
inline constexpr const char* HINT_MODE_3D = "Video-Histogramm im 3D-Balkenstil erzeugen.";
// The two quoted names have to match the labels of the choices. As an example of the difference:
// if the largest value is 10 in one period and 50 in another, the 10 gets a full-length bar with
// „Frame-Maximum“, but only a fifth of that length with „Gesamtmaximum“.
inline constexpr const char* HINT_SCALE =
    "Skalierung der Balken (wie in den Einstellungen): „Gesamtmaximum“ hält feste Balkenreihen mit einem Maximum "
    "für alle Zeitpunkte; mit „Frame-Maximum“ zeigt jeder Zeitpunkt seine größten Werte, und die Balken wechseln "
    "bei jedem Zeitpunkt die Plätze – ein Balkenrennen.";
inline constexpr const char* HINT_TICKS = "Markierungen der echten Zeitpunkte aus der Datenquelle.";

// Music on the workbench.
inline constexpr const char* VIDEO_WITHOUT_MUSIC_STATUS = "Video wird ohne Musik erzeugt.";
inline constexpr const char* MUSIC_PREFIX = "Musik: ";
// Nearly the same wording as NO_MUSIC_TRACK further down, but a separate constant: editing one
// leaves the other as it is.
inline constexpr const char* NO_MATCHING_MUSIC =
    "Keine passende Musikdatenbank oder kein passender lokaler Track gefunden.";
inline constexpr const char* SUGGESTION_PREFIX = "Vorschlag: ";
// For a library that was picked; MUSIC_LIBRARY_FOUND words the case of one that was found. Both
// end in a blank for the text that follows.
inline constexpr const char* MUSIC_LIBRARY_CHOSEN = "Musikdatenbank gewählt: ";
inline constexpr const char* NO_MUSIC_LIBRARY = "Keine Music-Library-Datenbank gefunden.";
inline constexpr const char* MUSIC_LIBRARY_FOUND = "Musikdatenbank gefunden: ";
inline constexpr const char* NO_MUSIC_TRACK = "Keine passende Musikdatenbank oder kein lokaler Track gefunden.";
// Breaks the line before the appended text, as MUSIC_NOT_OPENED does, whereas PLAYING_PREVIEW
// continues on the same line.
inline constexpr const char* AUDIO_NOT_FOUND = "Audiodatei nicht gefunden:\n";
inline constexpr const char* PLAYING_PREVIEW = "Spiele Vorschau: ";
inline constexpr const char* MUSIC_NOT_OPENED = "Musik konnte nicht geöffnet werden:\n";

// Opening sources.
inline constexpr const char* NO_FILE_SAVED = "Es ist noch keine Datei gespeichert.";
// Announces loading and analysis together; ANALYSING_NOTICE names the analysis alone.
inline constexpr const char* LOADING_NOTICE = "Datei wird geladen und danach analysiert";
inline constexpr const char* LOADING_PROGRESS = "Lade Datenquelle...";
inline constexpr const char* LOADING_CHARTS = "Datenquelle wird geladen.";
inline constexpr const char* NO_FILE_LOADED = "Keine Datei geladen";
inline constexpr const char* SOURCE_LOADED = "Datenquelle geladen.";
inline constexpr const char* ANALYSING_NOTICE = "Datei wird analysiert";
inline constexpr const char* ANALYSING_PROGRESS = "Untersuche Felder...";
inline constexpr const char* NO_FIELD_COMBINATION = "Keine geeignete Feldkombination gefunden.";

// The settings window.
inline constexpr const char* SAVE_OPEN_SETTINGS_FIRST =
    "Bitte die offenen Einstellungen zuerst speichern, verwerfen oder schließen.";
inline constexpr const char* SETTINGS_SAVED = "Einstellungen gespeichert.";
// The blank after the colon separates the text that follows; FONT_PROFILE_SAVED has the same form.
inline constexpr const char* SETTINGS_PROFILE_SAVED = "Einstellungsprofil gespeichert: ";
inline constexpr const char* FONT_PROFILE_SAVED = "Schriftprofil gespeichert: ";

// Start and end of the program.
inline constexpr const char* FIRST_INSTANCE_DOES_NOT_ANSWER =
    "Brivano Kavunde läuft bereits, antwortet aber nicht. Bitte das laufende Programm beenden "
    "(notfalls über die Systemüberwachung) und dann neu starten.";
// Fits the case where TaskRunner::shutdown() returns more than 0: those threads were detached at
// the deadline instead of joined, so the program can end without them.
inline constexpr const char* WORKERS_LEFT_AT_EXIT =
    "Hinweis: Eine Hintergrundarbeit hat beim Beenden nicht rechtzeitig aufgehört; das Programm endet "
    "trotzdem.";

}  // namespace brivano::gui::texts
