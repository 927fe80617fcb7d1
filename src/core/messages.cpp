/*
 * Turns failures and load results into German user texts. File-system failures are reduced to an
 * error number, which selects both the wording and the ErrorKind, so the library's own what() text
 * is not used for them. describe_exception sorts a caught exception by its dynamic type and sends
 * file-system failures down that same path; the remaining functions build their sentences from
 * plain arguments.
 */
#include "core/messages.h"

#include <cerrno>
#include <new>
#include <system_error>

namespace brivano::core {

namespace {

// The error number behind a std::error_code when it is one (POSIX numbers in both categories).
int errno_of(const std::error_code& code) {
    // Numbers from another category have their own meaning, so they become EIO, which
    // error_kind_for maps to ErrorKind::Io.
    if (code.category() == std::generic_category() || code.category() == std::system_category()) return code.value();
    return EIO;
}

}  // namespace

ErrorKind error_kind_for(int errnum) {
    switch (errnum) {
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return ErrorKind::NoSpace;
        case EACCES:
        case EPERM:
        case EROFS: return ErrorKind::Permission;
        case ENOENT: return ErrorKind::NotFound;
        default: return ErrorKind::Io;
    }
}

std::string describe_failure(const std::filesystem::filesystem_error& failure, const std::filesystem::path& target) {
    return runtime::os_failure_text(errno_of(failure.code()), target);
}

Error failure_error(const std::filesystem::filesystem_error& failure, const std::filesystem::path& target) {
    return Error(error_kind_for(errno_of(failure.code())), describe_failure(failure, target));
}

std::string not_a_file_message(const std::string& path, std::filesystem::file_type type) {
    using std::filesystem::file_type;
    // Regular, missing and unknown types also reach the default, so the caller must already know
    // that the path is no regular file.
    switch (type) {
        case file_type::directory: return path + " ist ein Ordner, keine Datei.";
        case file_type::fifo: return path + " ist eine Pipe (FIFO), keine Datei.";
        case file_type::character:
        case file_type::block: return path + " ist ein Gerät, keine Datei.";
        case file_type::socket: return path + " ist ein Socket, keine Datei.";
        default: return path + " ist keine gewöhnliche Datei.";
    }
}

std::string describe_exception(const std::exception& failure) {
    // The order matters: filesystem_error derives from system_error, and that from runtime_error.
    // Testing a base first would catch the derived failure too and lose its more specific text.
    if (dynamic_cast<const Error*>(&failure)) return failure.what();
    // No requested target is known here, so the first path stored in the exception stands in for
    // it.
    if (auto* fs_failure = dynamic_cast<const std::filesystem::filesystem_error*>(&failure))
        return describe_failure(*fs_failure, fs_failure->path1());
    if (dynamic_cast<const std::bad_alloc*>(&failure)) return OUT_OF_MEMORY_MESSAGE;
    if (auto* system = dynamic_cast<const std::system_error*>(&failure))
        return os_reason(errno_of(system->code())) + ".";
    // Plain runtime errors are the runtime layer's own German failures (working folder, lock);
    // anything else (a library's logic or JSON exception) may speak English.
    if (dynamic_cast<const std::runtime_error*>(&failure)) return failure.what();
    return UNEXPECTED_FAILURE_MESSAGE;
}

std::string broken_settings_found_notice(const std::filesystem::path& settings_file) {
    return "Die Einstellungsdatei ist beschädigt und wurde nicht gelesen: " + settings_file.string() +
           ". Sie wird vor dem nächsten Speichern gesichert.";
}

std::string broken_settings_saved_notice(const std::filesystem::path& copy) {
    return "Einstellungsdatei war beschädigt und wurde gesichert als " + copy.string();
}

std::string sqlite_too_many_rows_message(const std::string& dataset, int64_t rows) {
    std::string digits = std::to_string(rows);
    // Working from the right keeps the positions still to come valid: 1234567 becomes 1234.567,
    // then 1.234.567. Stopping at 0 avoids a leading dot for 123, and the signed index may go
    // negative for shorter numbers.
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ".");
    return "Die SQLite-Tabelle bzw. der View \"" + dataset + "\" hat mehr als " + digits +
           " Zeilen; mehr liest das Programm nicht.";
}

std::string skipped_lines_notice(int64_t above, int64_t below) {
    auto lines = [](int64_t n) { return std::to_string(n) + (n == 1 ? " Zeile" : " Zeilen"); };
    // The noun appears once and agrees with the first count: 1 and 3 give "1 Zeile über der
    // Tabelle und 3 darunter übersprungen."
    if (above > 0 && below > 0)
        return lines(above) + " über der Tabelle und " + std::to_string(below) + " darunter übersprungen.";
    if (above > 0) return lines(above) + " über der Tabelle übersprungen.";
    if (below > 0) return lines(below) + " unter der Tabelle übersprungen.";
    return {};
}

}  // namespace brivano::core
