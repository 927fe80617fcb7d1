#include "video/subprocess.h"
#include "video/plain/video_messages.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <utility>

extern char** environ;

namespace brivano::video {

namespace fs = std::filesystem;

namespace {

std::string start_error_message(const std::string& program, int error_number) {
    switch (error_number) {
        case ENOENT:
        case ENOTDIR: return messages::program_not_found(program);
        case EACCES:
        case EPERM: return messages::program_not_allowed(program);
        case ENOEXEC: return messages::program_not_executable(program);
        case ENOMEM:
        case EAGAIN:
        case EMFILE:
        case ENFILE: return messages::program_without_resources(program);
        default: return messages::program_not_started(program, error_number);
    }
}

core::ErrorKind start_error_kind(int error_number) {
    switch (error_number) {
        case ENOENT:
        case ENOTDIR: return core::ErrorKind::NotFound;
        case EACCES:
        case EPERM: return core::ErrorKind::Permission;
        default: return core::ErrorKind::Io;
    }
}

// Owns a descriptor until it is handed over; keeps the constructor's error paths leak-free.
struct Fd {
    int fd = -1;
    Fd() = default;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    int release() { return std::exchange(fd, -1); }
};

void make_pipe(Fd& read_end, Fd& write_end) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw ProgramStartError("Pipe", errno);
    read_end.fd = fds[0];
    write_end.fd = fds[1];
}

void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

#ifdef F_SETPIPE_SZ
// The largest pipe an unprivileged process may ask for; 0 when unknown.
std::size_t pipe_max_size() {
    std::ifstream limit("/proc/sys/fs/pipe-max-size");
    unsigned long long bytes = 0;
    if (!(limit >> bytes)) return 0;
    return static_cast<std::size_t>(bytes);
}

// `bytes`, else the system's largest pipe, else 1 MiB: whatever the kernel grants first.
void set_pipe_size(int fd, std::size_t bytes) {
    constexpr std::size_t CEILING = std::size_t{1} << 30;
    const std::size_t max = pipe_max_size();
    for (std::size_t size : {std::min(bytes, CEILING), std::min(max, bytes), std::size_t{1} << 20}) {
        if (size > 0 && ::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(size)) >= 0) return;
    }
}
#endif

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    long fd = ::syscall(SYS_pidfd_open, pid, 0);
    return fd < 0 ? -1 : static_cast<int>(fd);
#else
    return -1;
#endif
}

// SIGPIPE for a write to a pipe goes to the writing thread: blocking it there for the write and
// swallowing the one it raised leaves the rest of the program (and its signal handlers) alone.
class SigpipeBlock {
public:
    SigpipeBlock() {
        sigemptyset(&pipe_only_);
        sigaddset(&pipe_only_, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        if (::sigpending(&pending) == 0) was_pending_ = sigismember(&pending, SIGPIPE) == 1;
        ::pthread_sigmask(SIG_BLOCK, &pipe_only_, &old_);
    }
    ~SigpipeBlock() {
        if (raised_ && !was_pending_) {
            timespec zero{};
            while (::sigtimedwait(&pipe_only_, nullptr, &zero) < 0 && errno == EINTR) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    void raised() { raised_ = true; }

private:
    sigset_t pipe_only_;
    sigset_t old_;
    bool was_pending_ = false;
    bool raised_ = false;
};

// The last `lines` non-empty lines within the last `bytes` bytes. ffmpeg redraws its progress
// line with a bare carriage return, so that counts as a line end too; otherwise one long run of
// progress would hide the error lines.
std::string tail_text(const std::string& raw, bool cut_before, std::size_t bytes, std::size_t lines) {
    std::string_view text(raw);
    if (text.size() > bytes) {
        text.remove_prefix(text.size() - bytes);
        cut_before = true;
    }
    if (cut_before) {
        // The first line is a fragment; drop it when a whole line follows.
        auto first_end = text.find_first_of("\r\n");
        if (first_end != std::string_view::npos) text.remove_prefix(first_end + 1);
    }
    std::vector<std::string_view> kept;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) kept.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::size_t from = kept.size() > lines ? kept.size() - lines : 0;
    std::string out;
    for (std::size_t i = from; i < kept.size(); ++i) {
        if (!out.empty()) out.push_back('\n');
        out.append(kept[i]);
    }
    return out;
}

}  // namespace

ProgramStartError::ProgramStartError(const std::string& program, int error_number)
    : core::Error(start_error_kind(error_number), start_error_message(program, error_number)),
      error_number_(error_number) {}

std::string SubprocessResult::status_text() const {
    switch (ending) {
        case SubprocessEnding::finished: return std::string(messages::PROGRAM_FINISHED);
        case SubprocessEnding::cancelled: return std::string(messages::PROGRAM_CANCELLED);
        case SubprocessEnding::failed: break;
    }
    if (exit_code) return messages::program_exit_code(*exit_code);
    if (signal) return messages::program_signal(*signal);
    return std::string(messages::PROGRAM_UNKNOWN_END);
}

std::optional<fs::path> find_on_path(const std::string& name) {
    auto usable = [](const fs::path& candidate) {
        struct stat info;
        return ::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0;
    };
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string::npos) {
        if (usable(name)) return fs::path(name);
        return std::nullopt;
    }
    const char* path_variable = std::getenv("PATH");
    std::string_view folders = path_variable ? path_variable : "/usr/bin:/bin";
    while (!folders.empty()) {
        auto colon = folders.find(':');
        std::string_view folder = folders.substr(0, colon);
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        // An empty entry would mean the current folder: a file dropped there must not pass for ffmpeg.
        if (folder.empty()) continue;
        fs::path candidate = fs::path(folder) / name;
        if (usable(candidate)) return candidate;
    }
    return std::nullopt;
}

Subprocess::Subprocess(const fs::path& program, const std::vector<std::string>& args, SubprocessOptions options)
    : options_(options) {
    const std::string program_text = program.string();
    fs::path executable = program;
    if (program_text.find('/') == std::string::npos) {
        auto found = find_on_path(program_text);
        if (!found) throw ProgramStartError(program_text, ENOENT);
        executable = *found;
    }

    Fd wake_read, wake_write, in_read, in_write, err_read, err_write, out_read, out_write;
    make_pipe(wake_read, wake_write);
    set_nonblocking(wake_read.fd);
    set_nonblocking(wake_write.fd);
    if (options_.stdin_pipe) {
        make_pipe(in_read, in_write);
        set_nonblocking(in_write.fd);
#ifdef F_SETPIPE_SZ
        // Frames are megabytes: a bigger pipe means fewer wake-ups of both sides (best effort).
        set_pipe_size(in_write.fd, options_.stdin_pipe_bytes);
#endif
    }
    make_pipe(err_read, err_write);
    set_nonblocking(err_read.fd);
    if (options_.capture_stdout || options_.stdout_stream) {
        make_pipe(out_read, out_write);
        set_nonblocking(out_read.fd);
#ifdef F_SETPIPE_SZ
        if (options_.stdout_stream) ::fcntl(out_read.fd, F_SETPIPE_SZ, 1 << 20);
#endif
    }

    std::vector<std::string> argv_text;
    argv_text.reserve(args.size() + 1);
    argv_text.push_back(program_text);
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The child starts with no blocked signals and default actions, whatever this thread or
    // program set (a writer blocks SIGPIPE; a host may ignore it), and dies with this process: an
    // encoder left running after the program was killed would hold gigabytes for nothing. Only
    // async-signal-safe calls run between fork and exec; a failed exec reports its errno through a
    // pipe that the exec closes.
    Fd report_read, report_write;
    make_pipe(report_read, report_write);
    const int report = report_write.fd;
    const int child_in = options_.stdin_pipe ? in_read.fd : -1;
    const int child_out = options_.capture_stdout || options_.stdout_stream ? out_write.fd : -1;
    const int child_err = err_write.fd;
    const pid_t parent = ::getpid();
    sigset_t none;
    sigemptyset(&none);
    pid_ = ::fork();
    if (pid_ < 0) {
        pid_ = -1;
        throw ProgramStartError(program_text, errno);
    }
    if (pid_ == 0) {
#ifdef __linux__
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have ended before the request was made.
        if (::getppid() != parent) ::_exit(127);
#endif
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        for (int signal_number : {SIGPIPE, SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGCHLD})
            ::sigaction(signal_number, &plain, nullptr);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const int in = child_in >= 0 ? child_in : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int out = child_out >= 0 ? child_out : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        bool ready = in >= 0 && out >= 0 && ::dup2(in, STDIN_FILENO) >= 0 && ::dup2(out, STDOUT_FILENO) >= 0 &&
                     ::dup2(child_err, STDERR_FILENO) >= 0;
        // dup2 onto the same number keeps close-on-exec; the three must survive the exec.
        for (int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            ready = ready && ::fcntl(standard, F_SETFD, 0) == 0;
        if (ready) ::execve(executable.c_str(), argv.data(), environ);
        const int error = errno;
        (void)!::write(report, &error, sizeof error);
        ::_exit(127);
    }
    ::close(report_write.release());
    int exec_error = 0;
    ssize_t got;
    while ((got = ::read(report_read.fd, &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
    }
    if (got == static_cast<ssize_t>(sizeof exec_error)) {
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        throw ProgramStartError(program_text, exec_error);
    }

    // A zombie keeps its id until we reap it, and only the monitor reaps: the pidfd always
    // refers to our child even if it already ended.
    pidfd_ = open_pidfd(pid_);
    wake_read_ = wake_read.release();
    wake_write_ = wake_write.release();
    stdin_fd_ = in_write.release();
    stderr_fd_ = err_read.release();
    if (options_.stdout_stream)
        stream_fd_ = out_read.release();
    else
        stdout_fd_ = out_read.release();
    try {
        monitor_ = std::thread([this] { _monitor(); });
    } catch (...) {
        ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        for (int* fd : {&pidfd_, &wake_read_, &wake_write_, &stdin_fd_, &stderr_fd_, &stdout_fd_, &stream_fd_}) {
            close_fd(*fd);
        }
        throw;
    }
}

Subprocess::~Subprocess() {
    bool ended;
    {
        std::lock_guard lock(mutex_);
        ended = reaped_;
    }
    if (!ended) stop();
    if (monitor_.joinable()) monitor_.join();
    for (int* fd : {&pidfd_, &wake_read_, &wake_write_, &stdin_fd_, &stderr_fd_, &stdout_fd_, &stream_fd_}) {
        close_fd(*fd);
    }
}

void Subprocess::_monitor() {
    for (;;) {
        pollfd fds[3];
        nfds_t count = 0;
        if (pidfd_ >= 0) fds[count++] = {pidfd_, POLLIN, 0};
        if (stderr_fd_ >= 0) fds[count++] = {stderr_fd_, POLLIN, 0};
        if (stdout_fd_ >= 0) fds[count++] = {stdout_fd_, POLLIN, 0};
        // Without a pidfd the end is only noticed by asking, a few times per second.
        ::poll(fds, count, pidfd_ >= 0 ? -1 : 20);
        if (stderr_fd_ >= 0) _drain(stderr_fd_, false);
        if (stdout_fd_ >= 0) _drain(stdout_fd_, true);
        if (_try_reap()) break;
    }
    // All the child wrote is in the pipes now; a grandchild may hold them open, so take what is
    // there and do not wait for the end of file.
    if (stderr_fd_ >= 0) _drain(stderr_fd_, false);
    if (stdout_fd_ >= 0) _drain(stdout_fd_, true);
    close_fd(stderr_fd_);
    close_fd(stdout_fd_);
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    changed_.notify_all();
}

void Subprocess::_drain(int& fd, bool to_output) {
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0 || errno != EAGAIN) close_fd(fd);
            return;
        }
        std::lock_guard lock(mutex_);
        if (to_output) {
            output_.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        tail_.append(buffer, static_cast<std::size_t>(n));
        // Keep at most twice the limit so trimming is rare; the result takes the last part.
        if (tail_.size() > 2 * options_.stderr_tail_bytes + sizeof buffer) {
            tail_.erase(0, tail_.size() - options_.stderr_tail_bytes);
            tail_cut_ = true;
        }
    }
}

bool Subprocess::_try_reap() {
    std::lock_guard lock(mutex_);
    int status = 0;
    pid_t r;
    do r = ::waitpid(pid_, &status, WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == 0) return false;
    // ECHILD: someone reaped it behind our back (a host ignoring SIGCHLD); its status is lost.
    if (r < 0)
        status_known_ = false;
    else
        status_ = status;
    reaped_ = true;
    stopped_before_end_ = stop_requested_;
    return true;
}

void Subprocess::_signal(int signal_number) {
    std::lock_guard lock(mutex_);
    if (reaped_) return;
#ifdef SYS_pidfd_send_signal
    if (pidfd_ >= 0 && ::syscall(SYS_pidfd_send_signal, pidfd_, signal_number, nullptr, 0) == 0) return;
#endif
    // Still safe: the lock keeps the monitor from reaping, so the id cannot have been reused.
    ::kill(pid_, signal_number);
}

bool Subprocess::write(std::string_view bytes) { return _write(bytes, false); }

bool Subprocess::write_pages(std::string_view bytes) { return _write(bytes, true); }

std::size_t Subprocess::pipe_capacity() const {
    std::lock_guard lock(stdin_mutex_);
#ifdef F_GETPIPE_SZ
    if (stdin_fd_ >= 0) {
        int size = ::fcntl(stdin_fd_, F_GETPIPE_SZ);
        if (size > 0) return static_cast<std::size_t>(size);
    }
#endif
    return 1 << 20;
}

bool Subprocess::_write(std::string_view bytes, bool pages) {
    std::lock_guard lock(stdin_mutex_);
    if (stdin_fd_ < 0) return false;
    SigpipeBlock sigpipe;
    while (!bytes.empty()) {
        if (stop_flag_.load()) return false;
        ssize_t n;
        if (pages && splice_pages_) {
            iovec piece{const_cast<char*>(bytes.data()), bytes.size()};
            n = ::vmsplice(stdin_fd_, &piece, 1, SPLICE_F_NONBLOCK);
            // Not a pipe or not allowed here: copy from now on.
            if (n < 0 && (errno == EINVAL || errno == ENOSYS || errno == EBADF)) {
                splice_pages_ = false;
                continue;
            }
        } else {
            n = ::write(stdin_fd_, bytes.data(), bytes.size());
        }
        if (n >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN) {
            if (errno == EPIPE) sigpipe.raised();
            return false;
        }
        // The child is busy: wait until it reads, or until somebody asks us to stop.
        pollfd fds[2] = {{stdin_fd_, POLLOUT, 0}, {wake_read_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return false;
        if (fds[1].revents != 0) return false;
    }
    return true;
}

std::string last_lines(std::string_view text, std::size_t count) {
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
    std::size_t start = end;
    std::size_t lines = 0;
    while (start > 0) {
        if (text[start - 1] == '\n' && ++lines == count) break;
        --start;
    }
    return std::string(text.substr(start, end - start));
}

Subprocess::ReadResult Subprocess::read_stdout(char* buffer, std::size_t size, std::chrono::milliseconds idle) {
    if (stream_fd_ < 0) return ReadResult::end;
    while (stream_filled_ < size) {
        if (stop_flag_.load()) return ReadResult::stopped;
        ssize_t n = ::read(stream_fd_, buffer + stream_filled_, size - stream_filled_);
        if (n > 0) {
            stream_filled_ += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            stream_filled_ = 0;
            return ReadResult::end;
        }
        if (errno == EINTR) continue;
        pollfd fds[2] = {{stream_fd_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
        int ready = ::poll(fds, 2, static_cast<int>(std::min<long long>(idle.count(), 1LL << 30)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return ReadResult::timeout;
        if (fds[1].revents != 0) return ReadResult::stopped;
    }
    stream_filled_ = 0;
    return ReadResult::complete;
}

void Subprocess::close_stdin() {
    std::lock_guard lock(stdin_mutex_);
    close_fd(stdin_fd_);
}

void Subprocess::cancel() {
    {
        std::lock_guard lock(mutex_);
        if (stop_requested_) return;
        stop_requested_ = true;
    }
    stop_flag_.store(true);
    char byte = 1;
    // One byte, never read: the wake end stays readable for every later poll.
    [[maybe_unused]] ssize_t ignored = ::write(wake_write_, &byte, 1);
    changed_.notify_all();
}

bool Subprocess::_wait_done_for(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return done_; });
}

SubprocessResult Subprocess::stop() {
    cancel();
    close_stdin();
    // Without an input there is nothing the child could finish by itself: straight to SIGTERM.
    if (options_.stdin_pipe && _wait_done_for(options_.input_close_grace)) return _result();
    _signal(SIGTERM);
    if (_wait_done_for(options_.terminate_grace)) return _result();
    _signal(SIGKILL);
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return done_; });
    }
    return _result();
}

SubprocessResult Subprocess::wait() {
    // A child that reads its input to the end would otherwise wait for us forever.
    close_stdin();
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return done_ || stop_requested_; });
        if (!done_) {
            lock.unlock();
            return stop();
        }
    }
    return _result();
}

std::optional<SubprocessResult> Subprocess::wait_for(std::chrono::milliseconds timeout) {
    if (!_wait_done_for(timeout)) return std::nullopt;
    return _result();
}

bool Subprocess::running() const {
    std::lock_guard lock(mutex_);
    return !reaped_;
}

std::string Subprocess::stderr_tail() const {
    std::lock_guard lock(mutex_);
    return tail_text(tail_, tail_cut_, options_.stderr_tail_bytes, options_.stderr_tail_lines);
}

SubprocessResult Subprocess::_result() const {
    std::lock_guard lock(mutex_);
    SubprocessResult result;
    result.stderr_tail = tail_text(tail_, tail_cut_, options_.stderr_tail_bytes, options_.stderr_tail_lines);
    result.output = output_;
    if (status_known_ && WIFEXITED(status_)) result.exit_code = WEXITSTATUS(status_);
    if (status_known_ && WIFSIGNALED(status_)) result.signal = WTERMSIG(status_);
    if (stopped_before_end_)
        result.ending = SubprocessEnding::cancelled;
    else if (result.exit_code == 0)
        result.ending = SubprocessEnding::finished;
    else
        result.ending = SubprocessEnding::failed;
    return result;
}

void spawn_independent(const fs::path& program, const std::vector<std::string>& args) {
    const std::string program_text = program.string();
    auto executable = find_on_path(program_text);
    if (!executable) throw ProgramStartError(program_text, ENOENT);

    // Everything the children need is prepared here: after fork() in a threaded program only
    // async-signal-safe calls are allowed.
    const std::string path_text = executable->string();
    std::vector<std::string> argv_text;
    argv_text.push_back(program_text);
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    Fd report_read, report_write;
    make_pipe(report_read, report_write);
    pid_t middle = ::fork();
    if (middle < 0) throw ProgramStartError(program_text, errno);
    if (middle == 0) {
        // The middle child leaves at once, so the program is re-parented and reaped by the system.
        ::close(report_read.fd);
        ::setsid();
        pid_t child = ::fork();
        if (child != 0) {
            if (child < 0) {
                int error = errno;
                [[maybe_unused]] ssize_t ignored = ::write(report_write.fd, &error, sizeof error);
            }
            ::_exit(0);
        }
        int null_fd = ::open("/dev/null", O_RDWR);
        if (null_fd >= 0) {
            ::dup2(null_fd, STDIN_FILENO);
            ::dup2(null_fd, STDOUT_FILENO);
            ::dup2(null_fd, STDERR_FILENO);
            if (null_fd > STDERR_FILENO) ::close(null_fd);
        }
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction default_action {};
        default_action.sa_handler = SIG_DFL;
        for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGCHLD}) ::sigaction(s, &default_action, nullptr);
        ::execve(path_text.c_str(), argv.data(), environ);
        // Only reached when exec failed; the report pipe closes on a successful exec.
        int error = errno;
        [[maybe_unused]] ssize_t ignored = ::write(report_write.fd, &error, sizeof error);
        ::_exit(127);
    }
    close_fd(report_write.fd);
    while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t n;
    do n = ::read(report_read.fd, &error, sizeof error);
    while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(sizeof error)) throw ProgramStartError(program_text, error);
}

}  // namespace brivano::video
