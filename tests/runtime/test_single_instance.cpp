/*
 * Checks the guard that lets one instance run per session by means of a lock file. The lock is
 * looked at from a forked child, which inherits the environment and so searches the same folder as
 * the parent would at that moment. The last test covers the choice of folder when XDG_RUNTIME_DIR
 * is missing.
 */
#include "runtime/single_instance.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace brivano::runtime;
using brivano::test::ScopedEnv;
using brivano::test::TempDir;

namespace {

// Whether a separate process would see a running instance (locks are per open file, so a
// child process is the honest observer).
bool other_process_sees_running(const std::string& name) {
    // The child answers through its exit code, 1 for a running instance. It leaves with _exit, so
    // it does not go on with the tests or run the parent's exit handlers.
    pid_t pid = ::fork();
    if (pid == 0) {
        SingleInstance probe(name);
        ::_exit(probe.already_running() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that was ended by a signal counts as "not running".
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

}  // namespace

TEST(SingleInstance, SecondGuardSeesTheFirstUntilClosed) {
    TempDir dir;
    ScopedEnv runtime_dir("XDG_RUNTIME_DIR", dir.path().string());
    const std::string name = "Local\\Test.Guard";
    EXPECT_FALSE(other_process_sees_running(name));
    SingleInstance first(name);
    EXPECT_FALSE(first.already_running());
    EXPECT_TRUE(first.holds());
    EXPECT_TRUE(other_process_sees_running(name));
    // Gives the lock back while the object still lives, so the next child must find it free.
    first.close();
    first.close();  // a second close does nothing
    EXPECT_FALSE(first.holds());
    EXPECT_FALSE(other_process_sees_running(name));
}

TEST(SingleInstance, SessionsWithDifferentRuntimeFoldersDoNotMeet) {
    TempDir a, b;
    const std::string name = "Local\\Test.Sessions";
    ScopedEnv runtime_a("XDG_RUNTIME_DIR", a.path().string());
    SingleInstance first(name);
    // first keeps its lock in folder a, but the child started from here on looks in b and finds
    // nothing.
    ScopedEnv runtime_b("XDG_RUNTIME_DIR", b.path().string());
    EXPECT_FALSE(other_process_sees_running(name));
}

// Plants something in the place of the shared folder below TMPDIR. Only an untouched place may be
// used; in the other cases the lock has to move to the cache folder below HOME.
TEST(SingleInstance, FallbackFolderMustBeOursAlone) {
    enum class Planted { Nothing, GroupWritable, OtherOwner, Link };
    struct Case {
        Planted planted;
        bool shared_used;
    };
    const Case cases[] = {
        {Planted::Nothing, true},
        {Planted::GroupWritable, false},
        {Planted::OtherOwner, false},
        {Planted::Link, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ScopedEnv no_runtime_dir("XDG_RUNTIME_DIR", std::nullopt);
        ScopedEnv temp("TMPDIR", (dir / "tmp").string());
        ScopedEnv home("HOME", (dir / "home").string());
        fs::create_directories(dir / "tmp");
        const fs::path shared = dir / "tmp" / ("brivano-" + std::to_string(::getuid()));
        switch (c.planted) {
            case Planted::Nothing: break;
            case Planted::GroupWritable:
                fs::create_directories(shared);
                fs::permissions(shared, fs::perms::owner_all | fs::perms::group_all);
                break;
            case Planted::OtherOwner:
                // continue skips the whole case, not just the switch, so nothing is checked
                // without root.
                if (!brivano::test::running_as_root()) continue;  // only root can give a folder away
                fs::create_directories(shared);
                fs::permissions(shared, fs::perms::owner_all);
                ASSERT_EQ(::chown(shared.c_str(), 65534, 65534), 0);
                break;
            case Planted::Link:
                fs::create_directories(dir / "fremd");
                // Owner and mode of the link's target are right, so being a link is the only
                // reason to reject it.
                fs::permissions(dir / "fremd", fs::perms::owner_all);
                fs::create_symlink(dir / "fremd", shared);
                break;
        }
        const fs::path expected = c.shared_used ? shared : dir / "home" / ".cache" / "brivano-kavunde";
        EXPECT_EQ(instance_lock_folder(), expected) << static_cast<int>(c.planted);
        // symlink_status does not follow links, so the folder itself must have exactly the owner's
        // permissions, whichever of the two was chosen.
        EXPECT_EQ(fs::symlink_status(expected).permissions() & fs::perms::all, fs::perms::owner_all);
        SingleInstance guard("Local\\Test.Fallback");
        EXPECT_TRUE(guard.holds());
        // The backslash of the name becomes an underscore, so the lock is a plain file directly in
        // the folder.
        EXPECT_TRUE(fs::exists(expected / "Local_Test.Fallback.lock"));
    }
}
