#include "runtime/single_instance.h"

#include "runtime/folders.h"
#include "runtime/messages.h"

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
#include <sys/stat.h>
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

// A lock folder is ours only when it is a real folder (no link), owned by us and writable by
// nobody else: otherwise another user could hold the lock or swap the lock file.
bool private_folder(const fs::path& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Makes `folder` (0700) unless it exists; true when it is then private.
bool make_private_folder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder.parent_path(), ec);
    ::mkdir(folder.c_str(), 0700);
    return private_folder(folder);
}

}  // namespace

fs::path instance_lock_folder() {
    const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
    if (runtime_dir && *runtime_dir) return fs::path(runtime_dir);
    // Without a session runtime folder, a per-user folder keeps other users' locks apart. The
    // shared temp folder is tried first; a name there that someone else took first is not used.
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (!ec) {
        fs::path shared = temp / ("brivano-" + std::to_string(::getuid()));
        if (make_private_folder(shared)) return shared;
    }
    fs::path own = user_home() / ".cache" / "brivano-kavunde";
    if (make_private_folder(own)) return own;
    throw std::runtime_error(no_lock_folder_message(own));
}

fs::path instance_lock_path(const std::string& name) {
    std::string file;
    for (char c : name) file.push_back((c == '\\' || c == '/') ? '_' : c);
    file += ".lock";
    return instance_lock_folder() / file;
}

SingleInstance::SingleInstance(const std::string& name) {
    fs::path path = instance_lock_path(name);
    handle_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (handle_ < 0) throw std::runtime_error(lock_failure_message(path, errno));
    if (::flock(handle_, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        ::close(handle_);
        handle_ = -1;
        if (err != EWOULDBLOCK) throw std::runtime_error(lock_failure_message(path, err));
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
