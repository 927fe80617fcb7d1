// Replacing files: all of a group or nothing, links and modes kept, leftovers of killed runs removed.
#include "runtime/atomic_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

namespace fs = std::filesystem;
using namespace brivano::runtime;
using brivano::test::read_file;
using brivano::test::TempDir;
using brivano::test::write_file;

namespace {

// Counts the direct entries of a folder. Names with a leading dot are included, so a forgotten
// temporary file raises the number.
size_t entries(const fs::path& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// The descriptor the listing itself opens is counted too. It is there in each call, so two results
// can be compared, but a single one is not exact.
size_t open_descriptors() { return entries("/proc/self/fd"); }

// Files may grow to `bytes` at most while it lives; a larger write fails with EFBIG instead of a signal.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // The signal's default action ends the process, so it is ignored before the limit takes
        // effect.
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limited = old_;
        // Only the soft limit is lowered; the untouched hard limit lets the destructor raise it
        // again without special rights.
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Undone in reverse order: the limit is lifted before the old signal handling returns.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

}  // namespace

// One target exists and the other does not, so a single call has to replace and create.
TEST(ReplaceFiles, GroupIsReplacedTogether) {
    TempDir dir;
    write_file(dir / "a.csv", "alt a");
    const std::string b_text = "neu b";
    const FileReplacement group[] = {{dir / "a.csv", "neu a"}, {dir / "b.json", b_text}};
    replace_files_atomically(group, ".brivano-export-");
    EXPECT_EQ(read_file(dir / "a.csv"), "neu a");
    EXPECT_EQ(read_file(dir / "b.json"), "neu b");
    EXPECT_EQ(entries(dir.path()), 2u);
}

TEST(ReplaceFiles, FailedSecondWriteReplacesNothingAndLeavesNoTemporary) {
    TempDir dir;
    write_file(dir / "a.csv", "alt a");
    write_file(dir / "b.json", "alt b");
    // 64 KiB against a limit of 16 KiB, while "neu a" has 5 bytes: the first file fits and the
    // failure comes with the second.
    const std::string big(64 * 1024, 'x');
    const FileReplacement group[] = {{dir / "a.csv", "neu a"}, {dir / "b.json", big}};
    size_t descriptors = open_descriptors();
    // The limit lives inside the try block, so unwinding has lifted it before the handler runs and
    // the checks below can write freely.
    try {
        FileSizeLimit limit(16 * 1024);  // the disk is "full" after the first, small file
        replace_files_atomically(group, ".brivano-export-");
        FAIL() << "no error";
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(e.code().value(), EFBIG);
        EXPECT_EQ(e.path1(), dir / "b.json");  // the target, never the temporary file
    }
    EXPECT_EQ(read_file(dir / "a.csv"), "alt a");
    EXPECT_EQ(read_file(dir / "b.json"), "alt b");
    EXPECT_EQ(entries(dir.path()), 2u);
    // The failed write must also close what it opened.
    EXPECT_EQ(open_descriptors(), descriptors);
}

TEST(ReplaceFiles, FailedSecondRenamePutsTheFirstBack) {
    TempDir dir;
    write_file(dir / "a.csv", "alt a");
    // A file cannot be renamed onto a folder, which gives EISDIR at the second of three targets,
    // with one before it to restore and one after it to leave alone.
    fs::create_directories(dir / "b.json" / "inhalt");
    const FileReplacement group[] = {{dir / "a.csv", "neu a"}, {dir / "b.json", "neu b"}, {dir / "c.txt", "neu c"}};
    try {
        replace_files_atomically(group, ".brivano-export-");
        FAIL() << "no error";
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(e.code().value(), EISDIR);
        EXPECT_EQ(e.path1(), dir / "b.json");
    }
    EXPECT_EQ(read_file(dir / "a.csv"), "alt a");
    EXPECT_FALSE(fs::exists(dir / "c.txt"));
    // Just a.csv and the folder b.json, so neither a temporary file nor a backup is left.
    EXPECT_EQ(entries(dir.path()), 2u);

    // A first file that did not exist before does not exist afterwards.
    fs::remove(dir / "a.csv");
    // Now a.csv has no old content, so undoing its replacement means removing the new file.
    EXPECT_THROW(replace_files_atomically(group, ".brivano-export-"), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(dir / "a.csv"));
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(ReplaceFiles, LinksStayLinksAndModesAreKept) {
    TempDir dir;
    fs::create_directories(dir / "echt");
    write_file(dir / "echt" / "ziel.txt", "alt");
    // Readable and writable by the owner only, so a replacement that simply took default
    // permissions would usually be noticed.
    fs::permissions(dir / "echt" / "ziel.txt", fs::perms::owner_read | fs::perms::owner_write);
    // A chain of two links, one relative and one absolute.
    fs::create_symlink(dir / "echt" / "ziel.txt", dir / "echt" / "zwischen");
    // A relative target counts from the folder of the link, not from the working directory. The
    // chain is verweis.txt, echt/zwischen, echt/ziel.txt, and only the last one may get new
    // content.
    fs::create_symlink("echt/zwischen", dir / "verweis.txt");
    write_file_atomically(dir / "verweis.txt", "neu");
    EXPECT_TRUE(fs::is_symlink(dir / "verweis.txt"));
    EXPECT_TRUE(fs::is_symlink(dir / "echt" / "zwischen"));
    EXPECT_EQ(read_file(dir / "echt" / "ziel.txt"), "neu");
    EXPECT_EQ(fs::status(dir / "echt" / "ziel.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // A dangling link gets its file.
    fs::create_symlink("fehlt.txt", dir / "lose");
    write_file_atomically(dir / "lose", "da");
    EXPECT_TRUE(fs::is_symlink(dir / "lose"));
    EXPECT_EQ(read_file(dir / "fehlt.txt"), "da");
}

TEST(TempFiles, OnlyOurPatternIsRecognised) {
    struct Case {
        const char* name;
        // Empty when the name must not be recognised.
        std::optional<long> pid;
    };
    const Case cases[] = {
        {".brivano-export-4711-0123456789abcdef0123456789abcdef.tmp", 4711},
        {".brivano_settings-12-0123456789abcdef0123456789abcdef.tmp", 12},
        {".installation-id-9-0123456789abcdef0123456789abcdef.tmp", 9},
        {".brivano-export-4711-0123456789ABCDEF0123456789abcdef.tmp", std::nullopt},  // upper case: not ours
        {".brivano-export--0123456789abcdef0123456789abcdef.tmp", std::nullopt},      // no pid
        {".brivano-export-4711-0123456789abcdef0123456789abcde.tmp", std::nullopt},   // 31 digits
        {".brivano-export-4711-0123456789abcdef0123456789abcdef.csv", std::nullopt},
        {".andere-4711-0123456789abcdef0123456789abcdef.tmp", std::nullopt},
        {"brivano-export-4711-0123456789abcdef0123456789abcdef.tmp", std::nullopt},
        {"export.tmp", std::nullopt},
    };
    // A recognised name has a known prefix, a decimal pid, exactly 32 lower case hex digits and
    // the ending .tmp; each rejected name breaks one of these or has none of them.
    for (const Case& c : cases) EXPECT_EQ(own_temp_file_pid(c.name), c.pid) << c.name;
}

// A leftover is removed only if its name is recognised, its process has ended and it is old
// enough. Each kept file in the table misses one of these.
TEST(TempFiles, LeftoversOfEndedProcessesAreRemovedOnTheNextWrite) {
    TempDir dir;
    const std::string hex = "0123456789abcdef0123456789abcdef";
    // A pid far above pid_max belongs to no process.
    const std::string dead = "999999999";
    // The parent is a process other than this one that is expected to live as long as the test.
    const std::string alive = std::to_string(::getppid());
    const auto hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
    struct Case {
        std::string name;
        bool old;
        bool removed;
    };
    const Case cases[] = {
        {".brivano-export-" + dead + "-" + hex + ".tmp", true, true},
        {".brivano_settings-" + dead + "-" + hex + ".tmp", true, true},
        {".brivano-export-" + dead + "-" + std::string(32, 'f') + ".tmp", false, false},  // younger than us
        {".brivano-export-" + alive + "-" + hex + ".tmp", true, false},                   // still being written
        {"notizen.tmp", true, false},
        {".brivano-export-" + dead + "-" + hex + ".csv", true, false},
    };
    for (const Case& c : cases) {
        write_file(dir / c.name, "x");
        // Set after writing, because the write itself would make the file young again.
        if (c.old) fs::last_write_time(dir / c.name, hour_ago);
    }
    // The cleanup is a side effect of this write. The settings leftover has to go as well,
    // although the prefix given here is the one for exports.
    write_file_atomically(dir / "export.csv", "neu", ".brivano-export-");
    for (const Case& c : cases) EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.name;
    EXPECT_EQ(read_file(dir / "export.csv"), "neu");
}
