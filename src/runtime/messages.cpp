/*
 * Builds the German sentences shown when temp folders, files or the single-instance lock fail.
 * os_reason turns an error number into a short phrase, os_failure_text adds the path, and
 * lock_failure_message wraps that in a full sentence. The functions only return text; showing or
 * throwing it is left to the caller.
 */
#include "runtime/messages.h"

#include <cerrno>
#include <charconv>

namespace brivano::runtime {

// The list is not checked for being empty: with no folders the sentence would name none, so call
// it only when a probe has failed.
std::string temp_failure_message(const std::vector<std::filesystem::path>& folders) {
    std::string affected;
    for (size_t i = 0; i < folders.size(); ++i) {
        if (i) affected += ", ";
        affected += folders[i].string();
    }
    return "Brivano Kavunde kann den temporären Ordner nicht beschreiben: " + affected +
           ". Dadurch können Programmstart und Videoerzeugung fehlschlagen. Bitte auf dem betroffenen Laufwerk "
           "Speicher freigeben oder TEMP/TMP auf einen beschreibbaren Ordner legen und das Programm erneut starten.";
}

// Case labels must differ in value on every platform built for. EWOULDBLOCK, for example, equals
// EAGAIN on Linux, so adding it as its own case would not compile there.
std::string os_reason(int errnum) {
    // strerror would answer in English (or in whatever the C locale says); the user reads German.
    switch (errnum) {
        case ENOSPC: return "Kein Platz auf dem Datenträger";
#ifdef EDQUOT
        // Not every platform defines this number, hence the guard.
        case EDQUOT: return "Speicherkontingent auf dem Datenträger erschöpft";
#endif
        case EACCES:
        case EPERM: return "Zugriff verweigert";
        case EROFS: return "Schreibgeschützt";
        case ENOENT: return "Datei oder Ordner nicht gefunden";
        case ENOTDIR: return "Ist kein Ordner";
        case EISDIR: return "Ist ein Ordner";
        case EEXIST: return "Datei oder Ordner existiert bereits";
        case ENOTEMPTY: return "Ordner ist nicht leer";
        case ENAMETOOLONG: return "Name zu lang";
        case EFBIG: return "Datei zu groß";
        case EMFILE:
        case ENFILE: return "Zu viele offene Dateien";
        case EIO: return "Ein-/Ausgabefehler des Datenträgers";
        case EBUSY:
        case ETXTBSY: return "Datei oder Gerät wird gerade verwendet";
        case ELOOP: return "Zu viele Verknüpfungsebenen";
        case EXDEV: return "Ziel liegt auf einem anderen Datenträger";
        case ENOMEM: return "Nicht genug Arbeitsspeicher";
        case EAGAIN: return "Vorübergehend nicht verfügbar";
        case ENXIO:
        case ENODEV: return "Gerät nicht vorhanden";
        case EINVAL: return "Ungültiger Aufruf des Betriebssystems";
        case NOT_A_REGULAR_FILE: return "Ist keine gewöhnliche Datei (etwa ein Gerät oder eine Pipe)";
        default: break;
    }
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, errnum);
    // An unlisted number still reaches the user, for example "Betriebssystemfehler Nr. 9999".
    return "Betriebssystemfehler Nr. " + std::string(digits, ec == std::errc() ? end : digits);
}

std::string os_failure_text(int errnum, const std::filesystem::path& path) {
    return os_reason(errnum) + ": " + path.string();
}

// The reason stands in brackets inside the sentence, which is why os_reason ends without a full
// stop: "(Zugriff verweigert: /run/x.lock)."
std::string lock_failure_message(const std::filesystem::path& lock_file, int errnum) {
    return "Die Sperrdatei für den Einzelstart kann nicht angelegt werden (" + os_failure_text(errnum, lock_file) +
           ").";
}

std::string no_lock_folder_message(const std::filesystem::path& folder) {
    return "Kein privater Ordner für die Sperrdatei des Einzelstarts verfügbar: " + folder.string();
}

}  // namespace brivano::runtime
