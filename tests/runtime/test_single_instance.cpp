#include "runtime/single_instance.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace brivano::runtime;
using brivano::test::ScopedEnv;
using brivano::test::TempDir;

namespace {

// Whether a separate process would see a running instance (locks are per open file, so a
// child process is the honest observer).
bool other_process_sees_running(const std::string& name) {
    pid_t pid = ::fork();
    if (pid == 0) {
        SingleInstance probe(name);
        ::_exit(probe.already_running() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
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
    ScopedEnv runtime_b("XDG_RUNTIME_DIR", b.path().string());
    EXPECT_FALSE(other_process_sees_running(name));
}
