/*
 * Keeps the German wording of the video job apart from the code that decides when to say it. Fixed
 * sentences are constants; texts with a path, a size or a number are built by small functions.
 * Callers pass the text on as an error message, a note in the job's result or the name of a
 * progress action. Some constants end in a colon and are only the head of a sentence, which join
 * completes.
 */
#pragma once

#include <string>
#include <string_view>

// The German texts the video pipeline shows (notes, failures, progress actions), in one place.
// Texts drawn into the frames belong to the frame layout, not here.
namespace brivano::video::messages {

// Copies both parts into a string of its own, so the views need to last only for the call. The
// copy of head comes first because two string_views cannot be added with +.
inline std::string join(std::string_view head, std::string_view tail) {
    std::string text(head);
    text += tail;
    return text;
}

// {shown} and {asked} are playthrough counts, {limit} the frame limit with dot grouping.
inline constexpr std::string_view FRAME_LIMIT =
    "Das Video wäre zu lang: statt {asked} Durchläufen werden {shown} erzeugt (höchstens {limit} Frames).";

// Progress actions.
inline constexpr std::string_view DRAW_VIDEO_FRAMES = "Video-Frames zeichnen";
inline constexpr std::string_view DRAW_GIF_FRAMES = "GIF-Frames zeichnen";
// run_video_job reports this with the full frame count as done, because all frames are drawn
// before the mix starts.
inline constexpr std::string_view MIX_MUSIC = "Musik und Lizenz einbauen";

// The encoder.
inline constexpr std::string_view ENCODER_FAILED = "FFmpeg konnte das Video nicht erzeugen.";
// For an encoder that ended without an error but whose part file fails looks_like_mp4; an encoder
// that reports failure gets ENCODER_FAILED or encoder_no_space instead.
inline constexpr std::string_view ENCODER_NO_MP4 =
    "FFmpeg konnte das Video nicht erzeugen.\n\nDie Datei ist leer oder "
    "kein MP4-Video.";
// Said for the file the user asked for; ffmpeg's last lines (naming the part file) follow as
// detail with the target's name in place of the part file's.
inline std::string encoder_no_space(std::string_view target) {
    return join("Kein Platz mehr auf dem Datenträger: ", target);
}
// run_video_job uses this sentence for a missing folder too; only the error kind, NotFound or
// Permission, tells the two cases apart.
inline std::string folder_not_writable(std::string_view folder) {
    return "Ordner " + std::string(folder) + " ist nicht beschreibbar.";
}
inline std::string unknown_video_extension(std::string_view extension) {
    return "Unbekannte Dateiendung „" + std::string(extension) +
           "“ für ein Video: bitte .mp4 (oder .mov, .mkv, .m4v) wählen; ein GIF endet auf .gif.";
}
inline constexpr std::string_view NO_VIDEO_DATA = "Keine Daten für das Video.";
inline std::string not_published(std::string_view target) {
    return join("Das Video konnte nicht unter seinem Namen abgelegt werden:\n", target);
}
// H.264's largest frame (level 6.2: 139,264 macroblocks of 16×16 pixels).
inline constexpr long long H264_MAX_FRAME_PIXELS = 35'651'584;
// prepare calls this when width times height exceeds H264_MAX_FRAME_PIXELS: 8192×4352 is exactly
// at the limit and passes, 8192×4353 does not. The sentence repeats the limit as plain text, so it
// must change together with the constant.
inline std::string mp4_too_large(int width, int height) {
    return "Ein MP4-Video kann höchstens 35.651.584 Bildpunkte je Bild haben (etwa 8192×4352); " +
           std::to_string(width) + "×" + std::to_string(height) +
           " ist zu groß. Bitte eine kleinere Ausgabegröße wählen oder ein GIF erzeugen.";
}
inline constexpr std::string_view SCALER_FAILED = "Der Bildskalierer konnte nicht angelegt werden.";

// The background video.
inline constexpr std::string_view BACKGROUND_VIDEO_UNREADABLE =
    "Hintergrundvideo konnte nicht gelesen werden; das Video wird auf Weiß gezeichnet.";
inline constexpr std::string_view BACKGROUND_VIDEO_ENDED =
    "Hintergrundvideo endete vorzeitig; der Rest des Videos wird auf Weiß gezeichnet.";
// The decoder divides its limit in milliseconds by 1000 as integers, so 10000 gives 10 and 2500
// gives 2.
inline std::string background_video_idle(long long seconds) {
    return "Hintergrundvideo lieferte " + std::to_string(seconds) +
           " Sekunden lang kein Bild; der Rest des Videos wird auf Weiß gezeichnet.";
}

// The background picture: why it could not be used (the video is drawn on white).
inline std::string background_missing(std::string_view path) {
    return join("Das Hintergrundbild fehlt; das Video wird auf Weiß gezeichnet: ", path);
}
inline std::string background_no_file(std::string_view path) {
    return join("Das Hintergrundbild ist keine Datei; das Video wird auf Weiß gezeichnet: ", path);
}
inline std::string background_unreadable(std::string_view path) {
    return join("Das Hintergrundbild ist kein lesbares Bild (oder unvollständig); das Video wird auf Weiß gezeichnet: ",
                path);
}
// Names two separate limits: 10000×6000 breaks the one on area with 60 million pixels, 31000×100
// the one on the side with only 3.1 million. Nothing is checked here; the size is only printed.
inline std::string background_too_large(std::string_view path, int width, int height) {
    return "Das Hintergrundbild ist mit " + std::to_string(width) + "×" + std::to_string(height) +
           " Bildpunkten zu groß (höchstens 50 Millionen, keine Seite über 30000); das Video wird auf Weiß "
           "gezeichnet: " +
           std::string(path);
}

// Music: the note of a video that was made without its music, followed by the reason.
inline constexpr std::string_view VIDEO_WITHOUT_MUSIC = "Das Video wurde ohne Musik erzeugt: ";
// The reason given when a track is chosen but there is no ffmpeg. It follows VIDEO_WITHOUT_MUSIC,
// so it has to read well after a colon.
inline constexpr std::string_view GIF_HAS_NO_SOUND = "Ein GIF hat keine Tonspur.";
inline constexpr std::string_view MUSIC_FILE_NOT_PUBLISHED = "Die Datei mit Musik konnte nicht abgelegt werden.";
inline std::string music_file_missing(std::string_view audio) { return join("Musikdatei nicht gefunden:\n", audio); }
inline std::string music_file_without_sound(std::string_view audio) {
    return join("Die Musikdatei enthält keinen lesbaren Ton:\n", audio);
}
inline std::string music_file_without_length(std::string_view audio) {
    return join("Die Länge der Musikdatei ist unbekannt:\n", audio);
}
// Added to the note when the mix failed after the frames showed the credit.
inline constexpr std::string_view CREDIT_WITHOUT_MUSIC = " Der Lizenzhinweis steht trotzdem im Bild.";
inline std::string music_metadata_not_written(std::string_view file) {
    return join("Die Datei mit dem Lizenzhinweis konnte nicht geschrieben werden: ", file);
}
inline constexpr std::string_view MIX_FAILED = "FFmpeg konnte Musik und Video nicht zusammenführen.";
inline std::string mix_took_too_long(long long seconds) {
    return "FFmpeg brauchte länger als " + std::to_string(seconds) + " Sekunden und wurde beendet.";
}
// In this group "Datei mit Musik" means the finished video with its sound track, while
// "Musikdatei" above means the audio file the music comes from.
inline constexpr std::string_view MIX_EMPTY = "Die Datei mit Musik fehlt oder ist leer.";
inline constexpr std::string_view MIX_UNREADABLE = "Die Datei mit Musik lässt sich nicht lesen.";
inline constexpr std::string_view MIX_NO_VIDEO = "Die Datei mit Musik hat keine Videospur.";
inline constexpr std::string_view MIX_NO_AUDIO = "Die Datei mit Musik hat keine Tonspur.";
inline constexpr std::string_view MIX_LENGTH_UNKNOWN = "Die Länge der Datei mit Musik ist unbekannt.";
// The lengths are already written as texts (three decimals).
inline std::string mix_wrong_length(std::string_view length, std::string_view wanted) {
    // The measured length goes first and the wanted one second; both have the same type, so
    // swapped arguments still compile. 12.340 and 15.000 give "ist 12.340 s lang statt 15.000 s".
    return "Die Datei mit Musik ist " + std::string(length) + " s lang statt " + std::string(wanted) + " s.";
}

// The GIF writer: failures start with GIF_WRITE_FAILED.
inline constexpr std::string_view GIF_WRITE_FAILED = "GIF konnte nicht geschrieben werden: ";
inline std::string gif_library_error(int error, std::string_view path) {
    // The tail is a temporary string that lives until the whole return expression is done, and
    // join has copied it by then. Error 3 for a.gif ends in "Fehler 3 der GIF-Bibliothek: a.gif".
    return join(GIF_WRITE_FAILED, "Fehler " + std::to_string(error) + " der GIF-Bibliothek: " + std::string(path));
}
inline std::string gif_bad_size() { return join(GIF_WRITE_FAILED, "ungültige Bildgröße"); }
inline std::string gif_bad_call(std::string_view path) {
    return join(GIF_WRITE_FAILED, join("ungültiger Aufruf: ", path));
}

// Other programs.
inline std::string no_app_opened(std::string_view file) {
    return join("Keine Anwendung konnte die Datei öffnen: ", file);
}
inline std::string program_not_found(std::string_view program) { return join("Programm nicht gefunden: ", program); }
inline std::string program_not_allowed(std::string_view program) {
    return join("Programm darf nicht ausgeführt werden: ", program);
}
inline std::string program_not_executable(std::string_view program) {
    return join("Programm ist keine ausführbare Datei: ", program);
}
inline std::string program_without_resources(std::string_view program) {
    return join("Programm konnte mangels Systemressourcen nicht gestartet werden: ", program);
}
inline std::string program_not_started(std::string_view program, int error) {
    return join("Programm konnte nicht gestartet werden: ", program) + " (Fehler " + std::to_string(error) + ")";
}
inline constexpr std::string_view PROGRAM_FINISHED = "Das Programm wurde erfolgreich beendet.";
inline constexpr std::string_view PROGRAM_CANCELLED = "Das Programm wurde abgebrochen.";
inline constexpr std::string_view PROGRAM_UNKNOWN_END = "Das Programm endete auf unbekannte Weise.";
inline std::string program_exit_code(int code) { return "Das Programm endete mit Code " + std::to_string(code) + "."; }
// A process ended by a signal has no normal exit code, so it needs a sentence apart from
// program_exit_code.
inline std::string program_signal(int signal) {
    return "Das Programm wurde durch Signal " + std::to_string(signal) + " beendet.";
}

// The music library.
inline std::string music_library_unreadable(std::string_view reason) {
    return join("Musikdatenbank nicht lesbar: ", reason);
}
inline std::string music_library_without_tracks(std::string_view database) {
    return join("Die Musikdatenbank hat keine Tabelle \"tracks\": ", database);
}
// A recursive view can yield rows forever, which is why the text speaks of stopping at a count and
// not of a total.
inline std::string music_library_too_many_rows(std::size_t limit) {
    return "Die Musikdatenbank hat mehr als " + std::to_string(limit) +
           " Einträge in \"tracks\" (oder einen View ohne Ende); sie wird nicht weiter gelesen.";
}
inline constexpr std::string_view MUSIC_NO_LOCAL_TRACK = "Musikdatenbank gefunden, aber keine lokale Audiodatei passt.";

}  // namespace brivano::video::messages
