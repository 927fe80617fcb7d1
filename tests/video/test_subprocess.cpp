/*
 * Runs real small programs (shell, cat, sleep, echo) through Subprocess and checks how they end,
 * what they output and how they are stopped. A test builds options with quick(), starts the child
 * in the constructor, may write to it, and then takes a SubprocessResult from wait() or stop().
 * Polling helpers cover states that another process reaches in its own time. Tests that change
 * PATH, the working directory or the SIGPIPE action alter state of the whole test process, so
 * those changes last only as long as the test needs them. Zombie checks rely on Linux's /proc and
 * on waitpid().
 */
#include "support/temp_dir.h"
#include "video/external_programs.h"
#include "video/subprocess.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <csignal>
#include <fstream>
#include <functional>
#include <thread>

namespace fs = std::filesystem;
using namespace brivano::video;
using namespace std::chrono_literals;
using brivano::test::ScopedEnv;
using brivano::test::TempDir;
using brivano::test::write_file;

namespace {

using Args = std::vector<std::string>;

// Short stages so a stop takes milliseconds, not the production seconds.
SubprocessOptions quick(bool stdin_pipe = false, bool capture_stdout = false) {
    SubprocessOptions options;
    options.stdin_pipe = stdin_pipe;
    options.capture_stdout = capture_stdout;
    options.input_close_grace = 150ms;
    options.terminate_grace = 300ms;
    return options;
}

// Guards against a hang turning into a stuck test run.
SubprocessResult wait_bounded(Subprocess& process) {
    auto result = process.wait_for(30s);
    // An empty result means the 30 seconds ran out. The failure is non-fatal because a function
    // returning a value can't use ASSERT; stop() then ends the child and still gives the caller a
    // result to compare.
    if (!result) {
        ADD_FAILURE() << "process did not end";
        return process.stop();
    }
    return *result;
}

// Polls every 5 ms for up to 10 seconds, for states with no event to wait on. The condition may
// run many times, so it must be free of side effects.
template <class Condition>
bool eventually(Condition condition) {
    for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
        if (condition()) return true;
        std::this_thread::sleep_for(5ms);
    }
    // One last look, so a condition that came true during the final sleep still counts.
    return condition();
}

// Reads the state letter that follows the command name in parentheses: in "1234 (sleep) S 1" the
// search finds ") " and the letter two places on is S. A missing stat file means the process table
// entry is gone.
bool is_zombie_or_gone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return true;
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    auto state = text.find(") ");
    return state != std::string::npos && text[state + 2] == 'Z';
}

}  // namespace

// One row per way of ending. An exit code and a signal exclude each other, so each row leaves one
// of them empty, and the comparison also proves that the other was not filled in.
struct EndingCase {
    const char* name;
    Args argv;
    SubprocessEnding ending;
    std::optional<int> exit_code;
    std::optional<int> signal;
    std::string tail;
    std::string status_text;
};

// The tail drops the final line end and turns a carriage return into a line break, so progress
// output such as "frame=1\rframe=2\r" becomes two lines. In the killed case $$ is the shell's own
// process id, so the shell dies by the signal and has no exit code.
TEST(SubprocessEndings, ExitStatusSignalAndStderrTail) {
    const std::vector<EndingCase> cases = {
        {"true", {"/bin/true"}, SubprocessEnding::finished, 0, {}, "", "Das Programm wurde erfolgreich beendet."},
        {"false", {"/bin/false"}, SubprocessEnding::failed, 1, {}, "", "Das Programm endete mit Code 1."},
        {"exit 3 with stderr",
         {"/bin/sh", "-c", "echo 'erste Zeile' >&2; printf 'frame=1\\rframe=2\\r' >&2; echo 'Fehler' >&2; exit 3"},
         SubprocessEnding::failed,
         3,
         {},
         "erste Zeile\nframe=1\nframe=2\nFehler",
         "Das Programm endete mit Code 3."},
        {"killed",
         {"/bin/sh", "-c", "echo weg >&2; kill -KILL $$"},
         SubprocessEnding::failed,
         {},
         SIGKILL,
         "weg",
         "Das Programm wurde durch Signal 9 beendet."},
        // A zero exit after output on standard error is still a success.
        {"warning only",
         {"/bin/sh", "-c", "echo Warnung >&2"},
         SubprocessEnding::finished,
         0,
         {},
         "Warnung",
         "Das Programm wurde erfolgreich beendet."},
    };
    for (const EndingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The first entry is the program, the rest are its arguments; the program name is not
        // repeated among them.
        Subprocess process(c.argv.front(), Args(c.argv.begin() + 1, c.argv.end()), quick());
        SubprocessResult result = wait_bounded(process);
        EXPECT_EQ(result.ending, c.ending);
        EXPECT_EQ(result.exit_code, c.exit_code);
        EXPECT_EQ(result.signal, c.signal);
        EXPECT_EQ(result.stderr_tail, c.tail);
        EXPECT_EQ(result.status_text(), c.status_text);
        EXPECT_FALSE(process.running());
    }
}

TEST(SubprocessEndings, ChattyStderrNeverBlocksAndKeepsTheLastLines) {
    // About 1.5 MB on standard error, far beyond a pipe's buffer: without draining the child
    // would block for ever in its write.
    const std::string script =
        "i=0; while [ $i -lt 30000 ]; do echo \"Zeile $i: etwas Fuellung fuer die Laenge\"; i=$((i+1)); done >&2;"
        "echo 'Fehler: letzte Zeile' >&2; exit 2";
    Subprocess process("/bin/sh", {"-c", script}, quick());
    SubprocessResult result = wait_bounded(process);
    EXPECT_EQ(result.ending, SubprocessEnding::failed);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_LE(result.stderr_tail.size(), 64u * 1024u);
    // 39 line ends separate 40 lines: "Zeile 29961" to "Zeile 29999" are 39, and the error line is
    // the last. At some 44 bytes a line this is below 2 KB, so here the line limit decides and not
    // the byte limit.
    EXPECT_EQ(std::count(result.stderr_tail.begin(), result.stderr_tail.end(), '\n'), 39);
    EXPECT_EQ(result.stderr_tail.substr(0, result.stderr_tail.find('\n')),
              "Zeile 29961: etwas Fuellung fuer die Laenge");
    EXPECT_TRUE(result.stderr_tail.ends_with("Zeile 29999: etwas Fuellung fuer die Laenge\nFehler: letzte Zeile"));
}

// Each row sets one limit tight and leaves the other too wide to matter. With 6 bytes, the end of
// "aaaa\nbbbb\ncc\n" begins in the middle of "bbbb", so only "cc" is left. Without any line end
// there is no whole line to fall back on, and the last 100 bytes are kept as they are.
TEST(SubprocessEndings, TailLimitsAreBytesAndLines) {
    struct Case {
        const char* name;
        std::string script;
        std::size_t bytes, lines;
        std::string tail;
    };
    const std::vector<Case> cases = {
        {"lines", "printf 'a\\nb\\nc\\nd\\n' >&2", 1024, 2, "c\nd"},
        // The cut falls inside "bbbb": the fragment is dropped, whole lines stay.
        {"bytes cut a line", "printf 'aaaa\\nbbbb\\ncc\\n' >&2", 6, 40, "cc"},
        // One huge line without any line end (2 MB) stays within the byte limit.
        {"no line ends", "head -c 2000000 /dev/zero | tr '\\000' x >&2", 100, 40, std::string(100, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SubprocessOptions options = quick();
        options.stderr_tail_bytes = c.bytes;
        options.stderr_tail_lines = c.lines;
        Subprocess process("/bin/sh", {"-c", c.script}, options);
        EXPECT_EQ(wait_bounded(process).stderr_tail, c.tail);
    }
}

TEST(SubprocessInput, PipedInputAndCapturedOutputFlowAtTheSameTime) {
    // cat echoes while we still write: 4 MB through both pipes proves neither side waits on the other.
    Subprocess process("/bin/cat", {}, quick(true, true));
    std::string block(1 << 20, '\0');
    // A repeating alphabet instead of one letter, so that lost, doubled or shifted bytes show up
    // in the comparison below.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>('a' + i % 26);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(process.write(block));
    ASSERT_TRUE(process.write("Ende"));
    // cat ends only at the end of its input, and nothing here calls close_stdin(), so wait()
    // itself has to close the pipe.
    SubprocessResult result = process.wait();
    EXPECT_EQ(result.ending, SubprocessEnding::finished);
    ASSERT_EQ(result.output.size(), 4 * block.size() + 4);
    // Compares the fourth block, which starts after 3 MiB; together with the total size this shows
    // that the earlier data neither shrank nor grew.
    EXPECT_EQ(result.output.substr(3 * block.size(), block.size()), block);
    EXPECT_TRUE(result.output.ends_with("Ende"));
}

TEST(SubprocessInput, ThePipeTakesTheAskedSizeWithinWhatTheSystemAllows) {
    // Smaller than the default is always granted; far beyond pipe-max-size falls back to a size
    // the kernel grants, never to none.
    for (std::size_t asked : {std::size_t{128} << 10, std::size_t{256} << 20}) {
        SubprocessOptions options = quick(true, false);
        options.stdin_pipe_bytes = asked;
        Subprocess process("/bin/cat", {}, options);
        // 128 KiB is a power of two, so the kernel's rounding leaves it unchanged and an exact
        // match can be asked for. What 256 MiB turns into depends on the machine, so only a lower
        // bound of 64 KiB is checked.
        if (asked < (std::size_t{1} << 20))
            EXPECT_EQ(process.pipe_capacity(), asked);
        else
            EXPECT_GE(process.pipe_capacity(), std::size_t{64} << 10);
        ASSERT_TRUE(process.write("x"));
        EXPECT_EQ(process.wait().ending, SubprocessEnding::finished);
    }
}

TEST(SubprocessInput, ArgumentsReachTheProgramUnchangedWithoutAShell) {
    Subprocess process("/bin/echo", {"$HOME; echo boese", "*", "`id`"}, quick(false, true));
    SubprocessResult result = process.wait();
    // echo joins its arguments with single spaces. A shell would have expanded $HOME and the star,
    // run the second echo and replaced `id` by its output.
    EXPECT_EQ(result.output, "$HOME; echo boese * `id`\n");
}

TEST(SubprocessInput, WriteToAnEndedProcessFailsWithoutSigpipe) {
    // With the default action a SIGPIPE would end this test binary.
    auto old_handler = std::signal(SIGPIPE, SIG_DFL);
    Subprocess process("/bin/true", {}, quick(true));
    // The child must be gone before the write; while it lives, the pipe could still accept data
    // and the write might succeed.
    ASSERT_TRUE(eventually([&] { return !process.running(); }));
    std::string frame(256 * 1024, 'x');
    EXPECT_FALSE(process.write(frame));
    EXPECT_FALSE(process.write("noch einmal"));
    // A writer that merely blocks SIGPIPE would leave it pending, and it would strike once
    // unblocked. The check shows that nothing is pending after two failed writes.
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "no SIGPIPE left behind for this thread";
    EXPECT_EQ(process.wait().ending, SubprocessEnding::finished);
    std::signal(SIGPIPE, old_handler);
}

// Closing the input is an ordinary end for cat, not a cancel: the result stays finished, while the
// late write reports false.
TEST(SubprocessInput, WriteAfterCloseFails) {
    Subprocess process("/bin/cat", {}, quick(true));
    process.close_stdin();
    EXPECT_FALSE(process.write("zu spaet"));
    EXPECT_EQ(process.wait().ending, SubprocessEnding::finished);
}

// The expected exit code or signal tells which stage ended the child, since the ending itself is
// cancelled in all rows.
struct StopCase {
    const char* name;
    Args argv;
    bool stdin_pipe;
    std::optional<int> exit_code;
    std::optional<int> signal;
};

TEST(SubprocessStop, StagesCloseInputThenTerminateThenKill) {
    const std::vector<StopCase> cases = {
        // Reading its input to the end, cat leaves in the first stage by itself.
        {"ends on closed input", {"/bin/cat"}, true, 0, {}},
        {"ends on SIGTERM", {"/bin/sleep", "100"}, true, {}, SIGTERM},
        {"no input: straight to SIGTERM", {"/bin/sleep", "100"}, false, {}, SIGTERM},
        // An ignored signal stays ignored across exec, so sleep itself ignores SIGTERM.
        {"ignores SIGTERM", {"/bin/sh", "-c", "trap '' TERM; echo bereit >&2; exec sleep 100"}, true, {}, SIGKILL},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        Subprocess process(c.argv.front(), Args(c.argv.begin() + 1, c.argv.end()), quick(c.stdin_pipe));
        // The shell sets the trap before it prints "bereit", so seeing that word proves SIGTERM is
        // already ignored. Stopping earlier could hit the shell before its trap and end it with
        // SIGTERM instead of SIGKILL.
        if (c.signal == SIGKILL) {
            ASSERT_TRUE(eventually([&] { return process.stderr_tail() == "bereit"; }));
        }
        EXPECT_TRUE(process.running());
        auto started = std::chrono::steady_clock::now();
        SubprocessResult result = process.stop();
        // The bound is loose for slow machines, yet far below the 100 seconds of sleep, so a stop
        // that merely waited for the child would fail.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
        // Even cat, which leaves with code 0 once its input closes, counts as cancelled, because
        // stop() caused the end.
        EXPECT_EQ(result.ending, SubprocessEnding::cancelled);
        EXPECT_EQ(result.status_text(), "Das Programm wurde abgebrochen.");
        EXPECT_EQ(result.exit_code, c.exit_code);
        EXPECT_EQ(result.signal, c.signal);
        EXPECT_FALSE(process.running());
    }
}

TEST(SubprocessStop, CancelFromAnotherThreadFreesABlockedWriter) {
    // sleep never reads: the writer blocks once the pipe is full, until the cancel arrives.
    Subprocess process("/bin/sleep", {"100"}, quick(true));
    std::thread canceller([&] {
        std::this_thread::sleep_for(100ms);
        process.cancel();
    });
    std::string frame(1 << 20, 'x');
    bool write_failed = false;
    // The loop has an upper limit, so a write that wrongly keeps succeeding ends in a failed
    // expectation and not in an endless loop.
    for (int i = 0; i < 1000 && !write_failed; ++i) write_failed = !process.write(frame);
    // Join before any check that could leave the test: destroying a thread that is still joinable
    // terminates the program.
    canceller.join();
    EXPECT_TRUE(write_failed);
    SubprocessResult result = process.wait();
    EXPECT_EQ(result.ending, SubprocessEnding::cancelled);
    EXPECT_EQ(result.signal, SIGTERM);
}

TEST(SubprocessStop, StopAfterTheEndKeepsTheRealEnding) {
    Subprocess process("/bin/sh", {"-c", "exit 4"}, quick());
    // Without this wait, stop() could reach the shell before its exit and the result would be
    // cancelled.
    ASSERT_TRUE(eventually([&] { return !process.running(); }));
    SubprocessResult result = process.stop();
    EXPECT_EQ(result.ending, SubprocessEnding::failed);
    EXPECT_EQ(result.exit_code, 4);
}

TEST(SubprocessStop, DestroyingARunningHandleStopsIt) {
    pid_t pid;
    {
        Subprocess process("/bin/sleep", {"100"}, quick());
        pid = process.pid();
        // Makes sure the child was alive inside the block; otherwise the checks after it would
        // pass without the destructor having done anything.
        ASSERT_FALSE(is_zombie_or_gone(pid));
    }
    // There is no polling here, so the destructor must have finished the stop when it returns.
    // This check would accept a zombie too; the waitpid() below rules that out, as it fails only
    // when the child has been collected.
    EXPECT_TRUE(is_zombie_or_gone(pid));
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1) << "already reaped";
}

TEST(SubprocessDetached, PlayerRunsUntilStoppedLater) {
    TempDir dir;
    write_file(dir / "ffplay", "#!/bin/sh\nexec sleep 100\n");
    fs::permissions(dir / "ffplay", fs::perms::owner_all);
    // The folder comes first so that this script is found before an installed ffplay; the system
    // folders remain for finding sleep.
    ScopedEnv path("PATH", dir.path().string() + ":/usr/bin:/bin");
    std::unique_ptr<Subprocess> player = start_player(ffplay_preview_command("/m/lied.mp3", 0.5));
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(player->running());
    SubprocessResult result = player->stop();
    EXPECT_EQ(result.ending, SubprocessEnding::cancelled);
    EXPECT_EQ(result.signal, SIGTERM);
}

TEST(SubprocessDetached, AProcessEndingByItselfIsReapedWithoutAWait) {
    Subprocess process("/bin/true", {}, quick());
    const pid_t pid = process.pid();
    // Nobody waits, yet the process table entry goes away (no zombie).
    EXPECT_TRUE(eventually([&] { return !process.running(); }));
    // Checked at once after running() turns false: the child must already be reaped by then, not
    // some time later.
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid)));
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
}

TEST(SubprocessDetached, IndependentStartOutlivesTheCallAndIsNotOurChild) {
    TempDir dir;
    const fs::path marker = dir / "pid.txt";
    // With sh -c, the first argument after the script becomes $0, here the marker path. The id
    // goes to a temporary name first and is then renamed, so once the marker exists its content is
    // complete.
    start_detached({"sh", {"-c", "echo $$ > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"", marker.string()}});
    ASSERT_TRUE(eventually([&] { return fs::exists(marker); }));
    std::string text = brivano::test::read_file(marker);
    const pid_t pid = static_cast<pid_t>(std::stol(text));
    // waitpid() gives 0 and negative ids a different meaning (groups or any child), so the check
    // below needs a real id.
    ASSERT_GT(pid, 0);
    // Re-parented: waiting for it here is refused, so it can never linger as our zombie.
    errno = 0;
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(SubprocessStart, ProgramIsLookedUpOnThePath) {
    TempDir dir;
    write_file(dir / "werkzeug", "#!/bin/sh\necho \"gefunden $1\"\n");
    fs::permissions(dir / "werkzeug", fs::perms::owner_all);
    // A missing folder and an empty entry precede the right one; the search has to pass over both.
    ScopedEnv path("PATH", "/nicht/da::" + dir.path().string());
    EXPECT_EQ(find_on_path("werkzeug"), dir / "werkzeug");
    Subprocess process("werkzeug", {"ja"}, quick(false, true));
    EXPECT_EQ(process.wait().output, "gefunden ja\n");
}

TEST(SubprocessStart, EmptyPathEntryIsNotTheCurrentFolder) {
    TempDir dir;
    write_file(dir / "werkzeug", "#!/bin/sh\n");
    fs::permissions(dir / "werkzeug", fs::perms::owner_all);
    const fs::path before = fs::current_path();
    // The script lies in the current folder, so reading an empty entry as that folder, as shells
    // do, would find it. PATH here has such an entry at both its start and its end.
    fs::current_path(dir.path());
    {
        ScopedEnv path("PATH", ":/nicht/da:");
        EXPECT_FALSE(find_on_path("werkzeug"));
    }
    // Leave the folder before TempDir goes out of scope, and so that later tests start from the
    // usual place.
    fs::current_path(before);
}

TEST(SubprocessStart, ProgramsThatCannotStartFailWithAGermanMessage) {
    TempDir dir;
    write_file(dir / "kein_programm", "nur Text\n");
    // Readable and writable but without the execute bit, so the file exists and the failure is one
    // of permission, not of a missing program.
    fs::permissions(dir / "kein_programm", fs::perms::owner_read | fs::perms::owner_write);
    const std::string not_executable = (dir / "kein_programm").string();
    struct Case {
        // Wrapped in a function so that the start happens inside the try block below and not while
        // the table is built.
        std::function<void()> start;
        std::string message;
        brivano::core::ErrorKind kind;
    };
    const std::vector<Case> cases = {
        {[] { Subprocess("gibt-es-nicht-brivano", {}, {}); }, "Programm nicht gefunden: gibt-es-nicht-brivano",
         brivano::core::ErrorKind::NotFound},
        {[] { Subprocess("/nicht/da/ffmpeg", {}, quick(true)); }, "Programm nicht gefunden: /nicht/da/ffmpeg",
         brivano::core::ErrorKind::NotFound},
        {[&] { Subprocess(not_executable, {}, {}); }, "Programm darf nicht ausgeführt werden: " + not_executable,
         brivano::core::ErrorKind::Permission},
        {[] {
             start_detached({"gibt-es-nicht-brivano", {}});
         },
         "Programm nicht gefunden: gibt-es-nicht-brivano", brivano::core::ErrorKind::NotFound},
        {[] {
             start_player({"gibt-es-nicht-brivano", {}});
         },
         "Programm nicht gefunden: gibt-es-nicht-brivano", brivano::core::ErrorKind::NotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            // The error has to come out of the start call itself, for a plain Subprocess as well
            // as for start_detached and start_player. Another exception type is not caught here
            // and fails the test.
            c.start();
            ADD_FAILURE() << "started";
        } catch (const ProgramStartError& e) {
            EXPECT_EQ(e.what(), c.message);
            EXPECT_EQ(e.kind(), c.kind);
        }
    }
}
