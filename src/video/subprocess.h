#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace brivano::video {

// A child process started from an argument list (no shell), optionally with a pipe to its
// standard input; its standard output and error go to the null device. Safe to terminate from
// another thread while one thread writes (the cancel path of a render).
class Subprocess {
public:
    Subprocess(const std::filesystem::path& program, const std::vector<std::string>& args, bool stdin_pipe);
    ~Subprocess();
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;

    // Writes all bytes to the child's standard input; false when the child closed it (e.g. it died).
    bool write(std::string_view bytes);
    void close_stdin();
    // Waits for the end; returns the exit code, or -signal when it was killed.
    int wait();
    void terminate();

private:
    pid_t pid_ = -1;
    int stdin_fd_ = -1;
    int status_ = 0;
    bool reaped_ = false;
};

}  // namespace brivano::video
