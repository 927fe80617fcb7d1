/*
 * Opens ZIP archives through libzip, looks up their members and words libzip's errors in German.
 * The index from zip_member is what parse_zip_member takes to unpack a part, and zip_reason serves
 * failures of opening here as well as of unpacking there.
 */
#include "core/readers/zip_archive.h"

#include "runtime/messages.h"

#include <zip.h>

#include "core/error.h"

namespace brivano::core {

// Closes without writing anything back and, unlike zip_close, returns no failure that a deleter
// could not report.
void ZipDiscard::operator()(zip* archive) const { zip_discard(archive); }

std::string zip_reason(zip_error* error) {
    // libzip's own texts are English; the user reads German, and the system part goes through the
    // one formatter of system reasons.
    switch (zip_error_code_zip(error)) {
        case ZIP_ER_NOZIP: return "keine ZIP-Datei";
        case ZIP_ER_INCONS: return "ZIP-Archiv ist inkonsistent";
        case ZIP_ER_CRC: return "Prüfsummenfehler";
        case ZIP_ER_COMPNOTSUPP: return "Kompressionsverfahren wird nicht unterstützt";
        case ZIP_ER_ENCRNOTSUPP:
        case ZIP_ER_NOPASSWD:
        case ZIP_ER_WRONGPASSWD: return "verschlüsselte Datei";
        case ZIP_ER_EOF: return "Datei endet vorzeitig";
        case ZIP_ER_MEMORY: return "nicht genug Arbeitsspeicher";
        case ZIP_ER_NOENT: return "Datei nicht gefunden";
        case ZIP_ER_OPEN:
        case ZIP_ER_READ:
        case ZIP_ER_SEEK:
            // The system code is an errno value only for this error type.
            if (zip_error_system_type(error) == ZIP_ET_SYS) return runtime::os_reason(zip_error_code_system(error));
            return "Lesefehler";
        default: return "ZIP-Fehler Nr. " + std::to_string(zip_error_code_zip(error));
    }
}

ZipArchive open_zip(const std::string& path, const std::string& what) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);  // libzip takes UTF-8 names on every platform
    if (!archive) {
        // zip_open leaves just a number. The init call also picks up errno for system errors, so
        // nothing that changes errno may come between the two.
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string reason = zip_reason(&error);
        zip_error_fini(&error);
        throw Error("Die " + what + " lässt sich nicht öffnen: " + path + " (" + reason + ").");
    }
    return ZipArchive(archive);
}

std::optional<long long> zip_member(zip* archive, const std::string& name) {
    zip_int64_t index = zip_name_locate(archive, name.c_str(), 0);
    // Index 0 is a valid member; only a negative result means not found.
    if (index < 0) return std::nullopt;
    return static_cast<long long>(index);
}

}  // namespace brivano::core
