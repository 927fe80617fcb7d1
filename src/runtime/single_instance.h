#pragma once

#include <filesystem>
#include <string>

namespace brivano::runtime {

inline constexpr const char* MUTEX_NAME = "Local\\MorvekSoftware.BrivanoKavunde";
inline constexpr unsigned long ERROR_ALREADY_EXISTS_CODE = 183;

// One workbench per login session. On Windows a named mutex; elsewhere an exclusive lock on a
// file in the session's runtime folder, held for the lifetime of the guard (the kernel drops it
// when the process dies, so a crash never leaves a stale lock).
#ifndef _WIN32
// The folder of the lock file: $XDG_RUNTIME_DIR, else a private per-user folder (the shared temp
// folder's "brivano-{uid}" when it is ours alone, else ~/.cache/brivano-kavunde). Throws
// std::runtime_error with a German message when neither is usable.
std::filesystem::path instance_lock_folder();
std::filesystem::path instance_lock_path(const std::string& name);
#endif

// Failures to take the guard come as std::runtime_error with a German message.
class SingleInstance {
public:
    explicit SingleInstance(const std::string& name = MUTEX_NAME);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    bool already_running() const { return already_running_; }
    bool holds() const;
    void close();

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int handle_ = -1;
#endif
    bool already_running_ = false;
};

}  // namespace brivano::runtime
