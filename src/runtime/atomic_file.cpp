#include "runtime/atomic_file.h"

#include "runtime/identity.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace brivano::runtime {

namespace fs = std::filesystem;

std::string random_hex32() {
    std::string text = make_uuid4();
    std::string hex;
    hex.reserve(32);
    for (char c : text)
        if (c != '-') hex.push_back(c);
    return hex;
}

namespace {

[[noreturn]] void fail(const char* what, const fs::path& path, int err) {
    throw fs::filesystem_error(what, path, std::error_code(err, std::generic_category()));
}

}  // namespace

void write_file_atomically(const fs::path& target, std::string_view bytes, std::string_view temp_prefix) {
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    fs::path temp = folder / (std::string(temp_prefix) + std::to_string(::getpid()) + "-" + random_hex32() + ".tmp");

    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) fail("Datei kann nicht geschrieben werden", temp, errno);
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            fail("Datei kann nicht geschrieben werden", temp, err);
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        fail("Datei kann nicht geschrieben werden", temp, err);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        fail("Datei kann nicht ersetzt werden", target, err);
    }
}

}  // namespace brivano::runtime
