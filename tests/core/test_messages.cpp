// System failures as the user reads them: German reason, the file asked for, never a temporary name.
#include "core/messages.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <functional>
#include <new>

namespace fs = std::filesystem;
using namespace brivano::core;

namespace {

fs::filesystem_error failure_at_temp(int errnum) {
    // The error carries the name of a temporary file, as an export that writes there first would
    // raise it. The tests pass the target separately and expect to read that name alone.
    return fs::filesystem_error("write", fs::path("/daten/.brivano-export-4711-0123456789abcdef0123456789abcdef.tmp"),
                                std::error_code(errnum, std::generic_category()));
}

}  // namespace

TEST(Messages, SystemFailuresReadInGermanAndNameTheTarget) {
    struct Case {
        int errnum;
        const char* message;
        ErrorKind kind;
    };
    const Case cases[] = {
        {ENOSPC, "Kein Platz auf dem Datenträger: /daten/export.csv", ErrorKind::NoSpace},
        {EDQUOT, "Speicherkontingent auf dem Datenträger erschöpft: /daten/export.csv", ErrorKind::NoSpace},
        {EACCES, "Zugriff verweigert: /daten/export.csv", ErrorKind::Permission},
        {EPERM, "Zugriff verweigert: /daten/export.csv", ErrorKind::Permission},
        {EROFS, "Schreibgeschützt: /daten/export.csv", ErrorKind::Permission},
        {ENOENT, "Datei oder Ordner nicht gefunden: /daten/export.csv", ErrorKind::NotFound},
        {ENOTDIR, "Ist kein Ordner: /daten/export.csv", ErrorKind::Io},
        {EISDIR, "Ist ein Ordner: /daten/export.csv", ErrorKind::Io},
        {EFBIG, "Datei zu groß: /daten/export.csv", ErrorKind::Io},
        {EIO, "Ein-/Ausgabefehler des Datenträgers: /daten/export.csv", ErrorKind::Io},
        {EBUSY, "Datei oder Gerät wird gerade verwendet: /daten/export.csv", ErrorKind::Io},
        {ENAMETOOLONG, "Name zu lang: /daten/export.csv", ErrorKind::Io},
        {EMFILE, "Zu viele offene Dateien: /daten/export.csv", ErrorKind::Io},
        {ENOMEM, "Nicht genug Arbeitsspeicher: /daten/export.csv", ErrorKind::Io},
        {EHOSTDOWN, "Betriebssystemfehler Nr. 112: /daten/export.csv", ErrorKind::Io},
    };
    // Each number is checked through both functions: the plain text first, then the Error, which
    // must carry the same text and in addition the kind. Several numbers may share a kind, as
    // ENOSPC and EDQUOT do, or even a whole message, as EACCES and EPERM do. EHOSTDOWN, 112 on
    // Linux, stands for numbers without a wording of their own.
    for (const Case& c : cases) {
        fs::filesystem_error failure = failure_at_temp(c.errnum);
        EXPECT_EQ(describe_failure(failure, "/daten/export.csv"), c.message) << c.errnum;
        Error error = failure_error(failure, "/daten/export.csv");
        EXPECT_EQ(std::string(error.what()), c.message);
        EXPECT_EQ(error.kind(), c.kind) << c.errnum;
    }
}

TEST(Messages, AnyExceptionBecomesGermanText) {
    struct Case {
        // Each case throws by itself, so that the exception arrives with its real type. An
        // exception stored as std::exception would be sliced and lose it.
        std::function<void()> raise;
        std::string text;
    };
    const Case cases[] = {
        {[] { throw Error(ErrorKind::Input, "Die Datei ist leer."); }, "Die Datei ist leer."},
        {[] { throw std::bad_alloc(); }, "Nicht genug Arbeitsspeicher."},
        {[] {
             // No target is given in this case, so the path in the message comes from the
             // exception itself.
             throw fs::filesystem_error("x", fs::path("/w/brivano_exports"),
                                        std::make_error_code(std::errc::not_a_directory));
         },
         "Ist kein Ordner: /w/brivano_exports"},
        {[] { throw std::system_error(std::make_error_code(std::errc::permission_denied), "open"); },
         "Zugriff verweigert."},
        {[] { (void)nlohmann::json::parse("{"); }, "Unerwarteter interner Fehler."},
        {[] { throw std::logic_error("vector::_M_range_check"); }, "Unerwarteter interner Fehler."},
        {[] { throw std::runtime_error("Kein beschreibbarer Arbeitsordner für Brivano gefunden."); },
         "Kein beschreibbarer Arbeitsordner für Brivano gefunden."},
    };
    // The cases differ in whose text is shown. Error and std::runtime_error keep their own, system
    // errors get a German reason, and the JSON and std::logic_error texts are replaced by a
    // general sentence.
    for (const Case& c : cases) {
        try {
            c.raise();
            // Reached when nothing was thrown. Without it such a case would pass silently, since
            // the check stands in the handler.
            ADD_FAILURE() << "nothing raised";
        } catch (const std::exception& e) {
            // Catching by reference keeps the dynamic type, by which describe_exception can tell
            // the cases apart.
            EXPECT_EQ(describe_exception(e), c.text);
        }
    }
}
