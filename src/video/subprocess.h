#pragma once

#include "core/error.h"

#include <sys/types.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace brivano::video {

// A program could not be started (not found, not executable, no resources). The message is German
// and names the program; the operating system's error number is kept for callers that fall back.
class ProgramStartError : public core::Error {
public:
    ProgramStartError(const std::string& program, int error_number);
    int error_number() const noexcept { return error_number_; }

private:
    int error_number_;
};

struct SubprocessOptions {
    // A pipe the caller writes to (raw frames); otherwise standard input reads the null device.
    bool stdin_pipe = false;
    // The size asked for that pipe: the system's largest pipe (/proc/sys/fs/pipe-max-size) when
    // this is more and the process may not pass it, 1 MiB when even that is refused.
    std::size_t stdin_pipe_bytes = std::size_t{1} << 20;
    // Keep standard output for the caller; otherwise it goes to the null device.
    bool capture_stdout = false;
    // Standard output as a stream the caller reads piece by piece (read_stdout), for a decoder
    // whose frames are consumed as they come; excludes capture_stdout.
    bool stdout_stream = false;
    // Standard error is always drained so a chatty child never blocks on a full pipe; only its end
    // is kept, which is where ffmpeg says why it failed.
    std::size_t stderr_tail_bytes = 64 * 1024;
    std::size_t stderr_tail_lines = 40;
    // Stopping: close the input and give the child this long to finish by itself (an encoder
    // closes its file properly), then SIGTERM and this long, then SIGKILL.
    std::chrono::milliseconds input_close_grace{2000};
    std::chrono::milliseconds terminate_grace{2000};
};

enum class SubprocessEnding {
    finished,   // exit code 0 and nobody asked it to stop
    cancelled,  // we asked it to stop before it ended
    failed,     // a non-zero exit code or a signal we did not ask for
};

struct SubprocessResult {
    SubprocessEnding ending = SubprocessEnding::failed;
    std::optional<int> exit_code;  // when it ended through exit
    std::optional<int> signal;     // when a signal ended it
    std::string stderr_tail;       // the last lines of standard error
    std::string output;            // standard output, when it was captured

    bool finished() const { return ending == SubprocessEnding::finished; }
    // How it ended, in German ("Das Programm endete mit Code 1.").
    std::string status_text() const;
};

// The last `count` lines of a program's message, without trailing line breaks (what the user is
// shown of ffmpeg's standard error).
std::string last_lines(std::string_view text, std::size_t count);

// The full path of an executable regular file called `name` on PATH right now; a name with a
// slash is taken as a path. Nothing when there is none.
std::optional<std::filesystem::path> find_on_path(const std::string& name);

// A child process started from an argument list (never through a shell); a bare program name is
// looked up on PATH. A monitor thread drains standard error (and captured standard output) and
// reaps the child as soon as it ends, so no zombie is left even when nobody waits; signals are
// sent only while the child is known not to be reaped, so a reused process id is never hit.
//
// Threads: one owner writes, closes and waits; any other thread may call cancel(), stop(),
// running() and pid(). The destructor stops a child that still runs, in stages.
class Subprocess {
public:
    // Throws ProgramStartError when the program cannot be started.
    Subprocess(const std::filesystem::path& program, const std::vector<std::string>& args,
               SubprocessOptions options = {});
    ~Subprocess();
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;

    // Writes all bytes to standard input. False when the child closed its end (it died or
    // stopped reading), when the input is closed, or after cancel(); never raises SIGPIPE.
    bool write(std::string_view bytes);
    // The same, but the pipe refers to the caller's pages instead of copying them (where the
    // system allows; else it copies): frames of megabytes then cost no copy on their way in. The
    // caller must leave the bytes unchanged until the child has read them, which is certain once
    // pipe_capacity() more bytes have been written after them (or the child has ended).
    bool write_pages(std::string_view bytes);
    std::size_t pipe_capacity() const;
    // End of input; the child sees end of file.
    void close_stdin();

    enum class ReadResult { complete, end, timeout, stopped };
    // Fills `size` bytes from the streamed standard output. `end` when the child closed it first
    // (the bytes read so far are lost), `timeout` when no byte came for `idle` (the bytes read so
    // far are kept and the next call continues after them), `stopped` after cancel().
    ReadResult read_stdout(char* buffer, std::size_t size, std::chrono::milliseconds idle);

    // Waits for the end. A cancel() that arrives meanwhile turns the wait into stop().
    SubprocessResult wait();
    // The result when the child ended within the timeout.
    std::optional<SubprocessResult> wait_for(std::chrono::milliseconds timeout);

    // Asks for a stop without blocking: a pending or later write() fails at once, and the
    // owner's wait() carries out the stages.
    void cancel();
    // Stops in stages (close input, wait, SIGTERM, wait, SIGKILL) and returns the ending, which
    // is `cancelled` unless the child had ended before.
    SubprocessResult stop();

    bool running() const;
    pid_t pid() const { return pid_; }
    // What standard error said last, also while the child runs.
    std::string stderr_tail() const;

private:
    bool _write(std::string_view bytes, bool pages);
    void _monitor();
    bool _try_reap();
    void _drain(int& fd, bool to_output);
    void _signal(int signal_number);
    bool _wait_done_for(std::chrono::milliseconds timeout);
    SubprocessResult _result() const;

    SubprocessOptions options_;
    pid_t pid_ = -1;
    int pidfd_ = -1;
    int stdin_fd_ = -1;
    int stderr_fd_ = -1;
    int stdout_fd_ = -1;
    int stream_fd_ = -1;             // the streamed standard output, read by the owner
    std::size_t stream_filled_ = 0;  // bytes of an unfinished read_stdout
    int wake_read_ = -1;             // readable once a stop was requested: wakes a blocked writer
    int wake_write_ = -1;

    mutable std::mutex stdin_mutex_;  // the writer holds it for a whole write()
    bool splice_pages_ = true;        // under stdin_mutex_
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool reaped_ = false;
    bool done_ = false;  // reaped and the pipes drained
    bool stop_requested_ = false;
    std::atomic<bool> stop_flag_{false};  // stop_requested_ for the writer, without the lock
    bool stopped_before_end_ = false;
    int status_ = 0;
    bool status_known_ = true;
    std::string tail_;
    bool tail_cut_ = false;
    std::string output_;
    std::thread monitor_;
};

// Starts a program that outlives this handle-less call: it is re-parented so the system reaps it,
// with input and output on the null device. Throws ProgramStartError when it cannot be started.
void spawn_independent(const std::filesystem::path& program, const std::vector<std::string>& args);

}  // namespace brivano::video
