#include "core/readers/zip_archive.h"

#include <zip.h>

#include "core/error.h"

namespace brivano::core {

void ZipDiscard::operator()(zip* archive) const { zip_discard(archive); }

ZipArchive open_zip(const std::string& path, const std::string& what) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);  // libzip takes UTF-8 names on every platform
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw Error("Die " + what + " lässt sich nicht öffnen: " + path + " (" + reason + ").");
    }
    return ZipArchive(archive);
}

std::optional<long long> zip_member(zip* archive, const std::string& name) {
    zip_int64_t index = zip_name_locate(archive, name.c_str(), 0);
    if (index < 0) return std::nullopt;
    return static_cast<long long>(index);
}

}  // namespace brivano::core
