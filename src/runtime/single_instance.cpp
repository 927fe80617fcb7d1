#include "runtime/single_instance.h"

#include "runtime/folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace brivano::runtime {

namespace fs = std::filesystem;

#ifdef _WIN32

SingleInstance::SingleInstance(const std::string& name) {
    std::wstring wide(name.begin(), name.end());
    SetLastError(0);
    handle_ = CreateMutexW(nullptr, FALSE, wide.c_str());
    if (!handle_) throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
    already_running_ = GetLastError() == ERROR_ALREADY_EXISTS_CODE;
}

bool SingleInstance::holds() const { return handle_ != nullptr; }

void SingleInstance::close() {
    if (handle_) {
        CloseHandle(handle_);
        handle_ = nullptr;
    }
}

#else

namespace {

fs::path lock_path(const std::string& name) {
    std::string file;
    for (char c : name) file.push_back((c == '\\' || c == '/') ? '_' : c);
    file += ".lock";
    const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
    if (runtime_dir && *runtime_dir) return fs::path(runtime_dir) / file;
    // Without a session runtime folder, a per-user folder keeps other users' locks apart.
    fs::path folder = fs::temp_directory_path() / ("brivano-" + std::to_string(::getuid()));
    std::error_code ec;
    fs::create_directories(folder, ec);
    fs::permissions(folder, fs::perms::owner_all, ec);
    return folder / file;
}

}  // namespace

SingleInstance::SingleInstance(const std::string& name) {
    fs::path path = lock_path(name);
    handle_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (handle_ < 0)
        throw std::system_error(errno, std::generic_category(), "Sperrdatei " + path.string());
    if (::flock(handle_, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        ::close(handle_);
        handle_ = -1;
        if (err != EWOULDBLOCK) throw std::system_error(err, std::generic_category(), "Sperrdatei " + path.string());
        already_running_ = true;
    }
}

bool SingleInstance::holds() const { return handle_ >= 0; }

void SingleInstance::close() {
    if (handle_ >= 0) {
        ::close(handle_);
        handle_ = -1;
    }
}

#endif

SingleInstance::~SingleInstance() { close(); }

}  // namespace brivano::runtime
