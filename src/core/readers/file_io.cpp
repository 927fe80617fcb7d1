/*
 * Turns UTF-8 path texts into file system paths and reads files, whole or by byte range, reporting
 * failures as Error with a German message. Both readers go through open_regular, which on POSIX
 * systems accepts nothing but regular files, and both loop over fread because one call may deliver
 * less than asked. No state is shared between calls: each read opens its own handle, which the
 * smart pointer closes on every way out, exceptions included.
 */
#include "core/readers/file_io.h"

#include "runtime/messages.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/error.h"
#include "core/memory_advice.h"
#include "core/messages.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace brivano::core {

std::filesystem::path path_from_utf8(const std::string& path) {
#ifdef _WIN32
    // The char8_t string marks the bytes as UTF-8; a plain std::string would be read in the
    // system's narrow code page on Windows.
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
#else
    return std::filesystem::path(path);
#endif
}

std::string file_name_utf8(const std::string& path) {
    auto name = path_from_utf8(path).filename().u8string();
    return std::string(name.begin(), name.end());
}

namespace {

// Takes the error number as an argument so that callers can save errno before a cleanup call such
// as close overwrites it.
[[noreturn]] void fail(const std::string& path, int error) {
    throw Error("Die Datei kann nicht gelesen werden: " + path + " (" + runtime::os_reason(error) + ")",
                error == ENOENT                     ? ErrorKind::NotFound
                : error == EACCES || error == EPERM ? ErrorKind::Permission
                                                    : ErrorKind::Io);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Opens a regular file for reading and nothing else: a pipe or a device would block the open or
// never end. Opened without blocking, checked on the open handle, then read as usual.
std::unique_ptr<std::FILE, FileCloser> open_regular(const std::string& path, const std::filesystem::path& fs_path) {
#ifdef _WIN32
    return std::unique_ptr<std::FILE, FileCloser>(_wfopen(fs_path.c_str(), L"rb"));
#else
    const int fd = ::open(fs_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) fail(path, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = errno;
        ::close(fd);
        // st starts zeroed, so a mode still 0 means that fstat itself failed and errno holds the
        // reason. With a mode present the file merely has the wrong type, and errno may be a
        // leftover.
        if (error != 0 && st.st_mode == 0) fail(path, error);
        const auto type = S_ISDIR(st.st_mode)                          ? std::filesystem::file_type::directory
                          : S_ISFIFO(st.st_mode)                       ? std::filesystem::file_type::fifo
                          : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? std::filesystem::file_type::character
                          : S_ISSOCK(st.st_mode)                       ? std::filesystem::file_type::socket
                                                                       : std::filesystem::file_type::unknown;
        throw Error(not_a_file_message(path, type));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        const int error = errno;
        ::close(fd);
        fail(path, error);
    }
    // From fdopen on the stream owns the descriptor, so fclose closes both and fd must not be
    // closed separately.
    return std::unique_ptr<std::FILE, FileCloser>(file);
#endif
}

}  // namespace

std::string read_file_bytes(const std::string& path) {
    std::error_code ec;
    auto fs_path = path_from_utf8(path);
    // A folder is answered here with the system's reason for EISDIR, before open_regular could
    // report it with its own message.
    if (std::filesystem::is_directory(fs_path, ec)) fail(path, EISDIR);
    std::unique_ptr<std::FILE, FileCloser> file = open_regular(path, fs_path);
    // Only the Windows branch can hand back null; the other one throws by itself.
    if (!file) fail(path, errno);
    std::string bytes;
    // The size is only a hint (the file may change or be a pipe): read until the end either way.
    auto hint = std::filesystem::file_size(fs_path, ec);
    if (!ec && hint > 0) {
        bytes.reserve(static_cast<size_t>(hint));
        // Comes between reserve and resize because resize writes zeros into the buffer and so
        // touches its pages.
        advise_huge_pages(bytes.data(), static_cast<size_t>(hint));
        bytes.resize(static_cast<size_t>(hint));
    }
    size_t used = 0;
    for (;;) {
        // For a 100-byte file the first fread fills the buffer, used equals 100, and the probe
        // then gets 0 bytes and ends the loop without growing anything.
        if (used == bytes.size()) {
            // At the expected end: probe with a small read before growing the big buffer.
            char probe[4096];
            size_t got = std::fread(probe, 1, sizeof probe, file.get());
            if (got == 0) {
                if (std::ferror(file.get())) fail(path, errno ? errno : EIO);
                break;
            }
            // At least 64 KiB, so the probe's 4096 bytes fit even when the buffer was empty or
            // small: 0 or 100 bytes grow to 65536, 1 MiB to 2 MiB.
            bytes.resize(std::max<size_t>(bytes.size() * 2, 64 * 1024));
            std::memcpy(bytes.data() + used, probe, got);
            used += got;
            continue;
        }
        size_t got = std::fread(bytes.data() + used, 1, bytes.size() - used, file.get());
        used += got;
        if (got == 0) {
            if (std::ferror(file.get())) fail(path, errno ? errno : EIO);
            break;
        }
    }
    // Cuts off the zero-filled rest when the file was shorter than the hint or the buffer had been
    // doubled.
    bytes.resize(used);
    return bytes;
}

std::optional<uint64_t> regular_file_size(const std::string& path) {
    std::error_code ec;
    auto fs_path = path_from_utf8(path);
    if (!std::filesystem::is_regular_file(fs_path, ec)) return std::nullopt;
    auto size = std::filesystem::file_size(fs_path, ec);
    if (ec) return std::nullopt;
    return static_cast<uint64_t>(size);
}

void read_file_range(const std::string& path, char* out, uint64_t offset, size_t size) {
    auto fs_path = path_from_utf8(path);
    std::unique_ptr<std::FILE, FileCloser> file = open_regular(path, fs_path);
#ifdef _WIN32
    bool placed = file && _fseeki64(file.get(), static_cast<long long>(offset), SEEK_SET) == 0;
#else
    bool placed = file && fseeko(file.get(), static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
    if (!placed) fail(path, errno);
    size_t got = 0;
    while (got < size) {
        size_t n = std::fread(out + got, 1, size - got, file.get());
        if (n == 0) {
            if (std::ferror(file.get())) fail(path, errno ? errno : EIO);
            // Seeking beyond the end succeeds, so a file that is too short is noticed only here,
            // when fread delivers nothing without a stream error. Bytes read before that are
            // already in out.
            throw Error("Die Datei kann nicht gelesen werden: " + path + " (sie wurde beim Lesen verändert)");
        }
        got += n;
    }
}

}  // namespace brivano::core
