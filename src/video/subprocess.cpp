#include "video/subprocess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace brivano::video {

namespace {

pid_t spawn(const std::filesystem::path& program, const std::vector<std::string>& args, int stdin_read_end,
            int close_in_child) {
    std::vector<char*> argv;
    std::string program_text = program.string();
    argv.push_back(program_text.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdin_read_end >= 0) posix_spawn_file_actions_adddup2(&actions, stdin_read_end, STDIN_FILENO);
    else posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (close_in_child >= 0) posix_spawn_file_actions_addclose(&actions, close_in_child);

    pid_t pid = -1;
    int rc = posix_spawn(&pid, program_text.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::system_error(rc, std::generic_category(), program_text);
    return pid;
}

}  // namespace

Subprocess::Subprocess(const std::filesystem::path& program, const std::vector<std::string>& args, bool stdin_pipe) {
    int fds[2] = {-1, -1};
    if (stdin_pipe && ::pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    try {
        pid_ = spawn(program, args, fds[0], fds[1]);
    } catch (...) {
        if (stdin_pipe) {
            ::close(fds[0]);
            ::close(fds[1]);
        }
        throw;
    }
    if (stdin_pipe) {
        ::close(fds[0]);
        stdin_fd_ = fds[1];
    }
}

Subprocess::~Subprocess() {
    close_stdin();
    if (!reaped_ && pid_ > 0) {
        terminate();
        wait();
    }
}

bool Subprocess::write(std::string_view bytes) {
    // A child that died must not take this process down with SIGPIPE.
    static const bool ignored = [] { std::signal(SIGPIPE, SIG_IGN); return true; }();
    (void)ignored;
    while (!bytes.empty()) {
        if (stdin_fd_ < 0) return false;
        ssize_t n = ::write(stdin_fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

void Subprocess::close_stdin() {
    if (stdin_fd_ >= 0) {
        ::close(stdin_fd_);
        stdin_fd_ = -1;
    }
}

int Subprocess::wait() {
    if (!reaped_ && pid_ > 0) {
        close_stdin();
        while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
    }
    if (WIFEXITED(status_)) return WEXITSTATUS(status_);
    if (WIFSIGNALED(status_)) return -WTERMSIG(status_);
    return -1;
}

void Subprocess::terminate() {
    if (!reaped_ && pid_ > 0) ::kill(pid_, SIGTERM);
}

}  // namespace brivano::video
