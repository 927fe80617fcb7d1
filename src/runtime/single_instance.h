#pragma once

#include <string>

namespace brivano::runtime {

inline constexpr const char* MUTEX_NAME = "Local\\MorvekSoftware.BrivanoKavunde";
inline constexpr unsigned long ERROR_ALREADY_EXISTS_CODE = 183;

// One workbench per login session. On Windows a named mutex; elsewhere an exclusive lock on a
// file in the session's runtime folder, held for the lifetime of the guard (the kernel drops it
// when the process dies, so a crash never leaves a stale lock).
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
