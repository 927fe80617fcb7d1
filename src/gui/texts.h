#pragma once

// The workbench window's own texts: messages, status lines, labels and hover hints. Texts of the
// data core and the command line live in their layers.
namespace brivano::gui::texts {

inline constexpr const char* READY = "Bereit.";
inline constexpr const char* FAILED_STATUS = "Fehler.";
inline constexpr const char* UNKNOWN_ERROR = "Unbekannter Fehler.";
inline constexpr const char* VIDEO_CANCELLED_PROGRESS = "Video abgebrochen.";
inline constexpr const char* VIDEO_CANCELLED_STATUS = "Videoerzeugung abgebrochen.";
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

inline constexpr const char* HINT_VIDEO_PIE =
    "Video aus der berechneten Tortendiagramm-Zeitreihe erzeugen. Zielordner: ";
inline constexpr const char* HINT_VIDEO_HIST = "Video aus der berechneten Histogramm-Zeitreihe erzeugen. Zielordner: ";
inline constexpr const char* HINT_VIDEO_NO_PREVIEW =
    "Noch keine Vorschau: zuerst eine Datei laden (Menü „Datei“); das Video entsteht aus der Vorschau.";
inline constexpr const char* HINT_PIE_CANVAS =
    "Tortendiagramm der aktuellen Einzelkategorien am gewählten Slider-Zeitpunkt.";
inline constexpr const char* HINT_HIST_CANVAS =
    "Histogramm der aktuellen Einzelkategorien am gewählten Slider-Zeitpunkt.";
inline constexpr const char* HINT_VIEW_PIE =
    "Zuletzt erzeugtes Tortendiagramm-Video in der zugeordneten Windows-App öffnen.";
inline constexpr const char* HINT_VIEW_HIST =
    "Zuletzt erzeugtes Histogramm-Video in der zugeordneten Windows-App öffnen.";
inline constexpr const char* HINT_SLIDER =
    "Zeitpunkt auswählen: der markierte Bereich darunter zeigt echte Perioden, keine Zwischenwerte.";
inline constexpr const char* HINT_ANIMATE =
    "Tortendiagramm und Histogramm über die berechneten Slider-Zeitpunkte abspielen.";
inline constexpr const char* HINT_CANCEL_VIDEO = "Laufende Videoerzeugung abbrechen und FFmpeg/GIF-Rendering stoppen.";
inline constexpr const char* HINT_DURATION = "Länge des erzeugten Videos in Sekunden. Standard: 30.";
inline constexpr const char* HINT_MODE_2D = "Video-Histogramm im 2D-Balkenstil erzeugen.";
inline constexpr const char* HINT_MODE_3D = "Video-Histogramm im 3D-Balkenstil erzeugen.";
inline constexpr const char* HINT_SCALE =
    "Skalierung der Balken (wie in den Einstellungen): „Gesamtmaximum“ hält feste Balkenreihen mit einem Maximum "
    "für alle Zeitpunkte; mit „Frame-Maximum“ zeigt jeder Zeitpunkt seine größten Werte, und die Balken wechseln "
    "bei jedem Zeitpunkt die Plätze – ein Balkenrennen.";
inline constexpr const char* HINT_TICKS = "Markierungen der echten Zeitpunkte aus der Datenquelle.";

}  // namespace brivano::gui::texts
