#include "core/readers/file_io.h"

#include <cerrno>
#include <cstdio>
#include <algorithm>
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
    throw Error("Die Datei kann nicht gelesen werden: " + path + " (" + std::strerror(error) + ")");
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

}  // namespace brivano::core
