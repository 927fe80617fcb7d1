#include "core/readers/file_io.h"

#include "runtime/messages.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/error.h"
#include "core/memory_advice.h"

namespace brivano::core {

std::filesystem::path path_from_utf8(const std::string& path) {
#ifdef _WIN32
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

[[noreturn]] void fail(const std::string& path, int error) {
    throw Error("Die Datei kann nicht gelesen werden: " + path + " (" + runtime::os_reason(error) + ")",
                error == ENOENT                     ? ErrorKind::NotFound
                : error == EACCES || error == EPERM ? ErrorKind::Permission
                                                    : ErrorKind::Io);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::string read_file_bytes(const std::string& path) {
    std::error_code ec;
    auto fs_path = path_from_utf8(path);
    if (std::filesystem::is_directory(fs_path, ec)) fail(path, EISDIR);
#ifdef _WIN32
    std::unique_ptr<std::FILE, FileCloser> file(_wfopen(fs_path.c_str(), L"rb"));
#else
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fs_path.c_str(), "rb"));
#endif
    if (!file) fail(path, errno);
    std::string bytes;
    // The size is only a hint (the file may change or be a pipe): read until the end either way.
    auto hint = std::filesystem::file_size(fs_path, ec);
    if (!ec && hint > 0) {
        bytes.reserve(static_cast<size_t>(hint));
        advise_huge_pages(bytes.data(), static_cast<size_t>(hint));
        bytes.resize(static_cast<size_t>(hint));
    }
    size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            // At the expected end: probe with a small read before growing the big buffer.
            char probe[4096];
            size_t got = std::fread(probe, 1, sizeof probe, file.get());
            if (got == 0) {
                if (std::ferror(file.get())) fail(path, errno ? errno : EIO);
                break;
            }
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
#ifdef _WIN32
    std::unique_ptr<std::FILE, FileCloser> file(_wfopen(fs_path.c_str(), L"rb"));
    bool placed = file && _fseeki64(file.get(), static_cast<long long>(offset), SEEK_SET) == 0;
#else
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fs_path.c_str(), "rb"));
    bool placed = file && fseeko(file.get(), static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
    if (!placed) fail(path, errno);
    size_t got = 0;
    while (got < size) {
        size_t n = std::fread(out + got, 1, size - got, file.get());
        if (n == 0) {
            if (std::ferror(file.get())) fail(path, errno ? errno : EIO);
            throw Error("Die Datei kann nicht gelesen werden: " + path + " (sie wurde beim Lesen verändert)");
        }
        got += n;
    }
}

}  // namespace brivano::core
