/*
 * Finds out which temp folders named by the environment cannot really be written to. The folders
 * are collected without duplicates, then each gets a small file that is written, synced and
 * removed. A file-system error marks the folder as failing and the search goes on with the next.
 * The probe is passed in as a function, so another check can take its place.
 */
#include "runtime/temp_probe.h"

#include "runtime/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace brivano::runtime {

namespace fs = std::filesystem;

namespace {

// Windows folder names ignore letter case; Linux folders that differ in case are different.
bool same_folder(const fs::path& a, const fs::path& b) {
#ifdef _WIN32
    std::wstring x = a.wstring(), y = b.wstring();
    return CompareStringOrdinal(x.c_str(), -1, y.c_str(), -1, TRUE) == CSTR_EQUAL;
#else
    // Compares the spelling only: "/tmp" and "/tmp/" count as two folders, and links are not
    // resolved.
    return a.native() == b.native();
#endif
}

// The number must be an errno value, since the generic category gives it its meaning.
[[noreturn]] void fail(const std::string& what, const fs::path& path, int err) {
    throw fs::filesystem_error(what, path, std::error_code(err, std::generic_category()));
}

}  // namespace

std::vector<fs::path> temp_directories() {
    std::vector<fs::path> folders;
#ifdef _WIN32
    const char* names[] = {"TEMP", "TMP"};
#else
    const char* names[] = {"TEMP", "TMP", "TMPDIR"};
#endif
    for (const char* name : names) {
        const char* value = std::getenv(name);
        // A variable set to nothing is treated like one that is not set.
        if (!value || !*value) continue;
        fs::path folder(value);
        bool seen =
            std::any_of(folders.begin(), folders.end(), [&](const fs::path& f) { return same_folder(f, folder); });
        if (!seen) folders.push_back(folder);
    }
    return folders;
}

void _write_probe(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        throw fs::filesystem_error("Ordner nicht vorhanden: " + folder.string(), folder,
                                   std::make_error_code(std::errc::no_such_file_or_directory));
    fs::path probe = folder / (".brivano-temp-" + std::to_string(::getpid()) + "-" + random_hex32() + ".tmp");
    int write_error = 0;
    // O_EXCL makes the open fail if the name already exists, so no existing file is overwritten.
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        write_error = errno;
    } else {
        static const char content[] = "Brivano";
        ssize_t n = ::write(fd, content, 7);
        // A short write sets no errno, so it is reported as a full disk.
        if (n != 7) write_error = n < 0 ? errno : ENOSPC;
        // A full disk or quota may show up only when data is flushed or the file closed, so both
        // results count. The first error is the one kept.
        if (!write_error && ::fsync(fd) != 0) write_error = errno;
        if (::close(fd) != 0 && !write_error) write_error = errno;
    }
    // The probe file must not stay behind, whatever happened above.
    int remove_error = 0;
    if (::unlink(probe.c_str()) != 0 && errno != ENOENT) remove_error = errno;
    // The write error goes first, because it tells more than a failed removal.
    if (write_error) fail("Probedatei kann nicht geschrieben werden", probe, write_error);
    if (remove_error) fail("Probedatei kann nicht entfernt werden", probe, remove_error);
}

std::vector<fs::path> failing_temp_directories(const std::vector<fs::path>& folders, const ProbeOperation& probe) {
    std::vector<fs::path> failing;
    for (const fs::path& folder : folders) {
        try {
            // Only file-system errors mark a folder as failing; other exceptions leave the loop
            // and reach the caller.
            probe(folder);
        } catch (const fs::filesystem_error&) {
            failing.push_back(folder);
        }
    }
    return failing;
}

std::vector<fs::path> failing_temp_directories() { return failing_temp_directories(temp_directories()); }

}  // namespace brivano::runtime
