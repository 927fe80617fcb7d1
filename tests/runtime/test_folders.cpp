/*
 * Checks how the working folder is found: a marker file is read, candidates are collected from the
 * environment, and the first usable one is created if needed and returned. Further tests cover the
 * base folders derived from the environment. Where variables matter, ScopedEnv points them into a
 * TempDir, so the result does not depend on the folders of the user running the tests.
 */
#include "runtime/folders.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace brivano::runtime;
using brivano::test::ScopedEnv;
using brivano::test::TempDir;
using brivano::test::write_file;

TEST(ReadMarker, TrimsBlanksQuotesAndByteOrderMark) {
    TempDir dir;
    struct Case {
        std::string content;
        // Empty means the content must count as no marker at all.
        std::optional<std::string> expected;
    } cases[] = {
        {"  \"/srv/Daten/Arbeit\"  \n", "/srv/Daten/Arbeit"},
        {"\xEF\xBB\xBF/srv/Daten/Bom\r\n", "/srv/Daten/Bom"},
        {"\xEF\xBB\xBF \"/srv/Grüße\" \n", "/srv/Grüße"},
        {"   \n\t", std::nullopt},
        {"\"\"", std::nullopt},
        {"/srv/\xFF\xFE", std::nullopt},  // not UTF-8: unreadable
    };
    for (const auto& c : cases) {
        write_file(dir / HOME_FILE, c.content);
        auto marker = _read_marker(dir.path());
        if (c.expected) {
            ASSERT_TRUE(marker.has_value()) << c.content;
            EXPECT_EQ(marker->string(), *c.expected);
        } else {
            EXPECT_FALSE(marker.has_value()) << c.content;
        }
    }
    // A missing file gives the same result as a blank one, not an error.
    fs::remove(dir / HOME_FILE);
    EXPECT_FALSE(_read_marker(dir.path()).has_value());
}

TEST(ReadMarker, ExpandsTildeToHome) {
    TempDir dir;
    ScopedEnv home("HOME", (dir / "home").string());
    // The line end is trimmed and the tilde replaced by HOME, so "~/Daten" becomes home/Daten
    // below dir.
    write_file(dir / HOME_FILE, "~/Daten\n");
    auto marker = _read_marker(dir.path());
    ASSERT_TRUE(marker);
    EXPECT_EQ(*marker, dir / "home" / "Daten");
}

TEST(ResolveHome, EnvironmentVariableWithTildeIsCreated) {
    TempDir dir;
    ScopedEnv home("HOME", (dir / "home").string());
    ScopedEnv brivano_home(ENV_HOME, std::string("~/Daten"));
    auto candidates = home_candidates();
    ASSERT_FALSE(candidates.empty());
    // The variable takes precedence over the other candidates.
    EXPECT_EQ(candidates.front(), dir / "home" / "Daten");
    fs::path resolved = resolve_home();
    // Neither home nor Daten exists yet, so resolving has to create the parent folder too. Both
    // sides are canonical, which keeps a link in the temporary path from mattering.
    EXPECT_EQ(resolved, fs::weakly_canonical(dir / "home" / "Daten"));
    EXPECT_TRUE(fs::is_directory(resolved));
}

TEST(ResolveHome, EmptyEnvironmentVariableGivesNoCandidate) {
    TempDir dir;
    ScopedEnv home("HOME", (dir / "home").string());
    ScopedEnv documents("XDG_DOCUMENTS_DIR", (dir / "docs").string());
    // Set but empty has to act like not set; otherwise an empty path would become a candidate.
    ScopedEnv brivano_home(ENV_HOME, std::string(""));
    auto candidates = home_candidates();
    ASSERT_FALSE(candidates.empty());
    EXPECT_EQ(candidates.back(), dir / "docs" / "MorvekSoftware" / "Brivano Kavunde");
    for (const auto& c : candidates) EXPECT_NE(c, fs::path(""));
}

TEST(ResolveHome, UnusableCandidatesFallThroughInOrder) {
    TempDir dir;
    write_file(dir / "a-file", "x");
    // A folder below a regular file can never be created.
    std::vector<fs::path> candidates = {dir / "a-file" / "sub", dir / "second", dir / "third"};
    EXPECT_EQ(resolve_home(candidates), fs::weakly_canonical(dir / "second"));
    // The search ends at the first usable folder and must not create the ones after it.
    EXPECT_FALSE(fs::exists(dir / "third"));
}

TEST(ResolveHome, ExistingReadOnlyFolderCountsAsUsable) {
    TempDir dir;
    fs::create_directories(dir / "ro");
    // Without the write permission: a folder that already exists is accepted even so.
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(resolve_home({dir / "ro"}), fs::weakly_canonical(dir / "ro"));
}

TEST(ResolveHome, NoUsableCandidateRaisesTheGermanError) {
    TempDir dir;
    write_file(dir / "f", "x");
    try {
        // Both paths lie below the regular file f, so neither can be created and the list runs
        // out.
        resolve_home({dir / "f" / "a", dir / "f" / "b"});
        FAIL() << "no error";
    } catch (const NoWorkingFolder& e) {
        EXPECT_STREQ(e.what(), "Kein beschreibbarer Arbeitsordner für Brivano gefunden.");
    }
}

TEST(BaseFolders, LocalAppDataDrivesIdentityAndProgramFolders) {
    TempDir dir;
    ScopedEnv local("LOCALAPPDATA", dir.path().string());
    EXPECT_EQ(identity_root(), dir / "MorvekSoftware" / "Brivano Kavunde");
    EXPECT_EQ(program_root(), dir / "Programs" / "MorvekSoftware" / "Brivano Kavunde");
}

TEST(BaseFolders, DocumentsFromUserDirsFileOrHome) {
    TempDir dir;
    ScopedEnv home("HOME", (dir / "home").string());
    ScopedEnv direct("XDG_DOCUMENTS_DIR", std::nullopt);
    ScopedEnv profile("USERPROFILE", std::nullopt);
    ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
    // There is no user-dirs.dirs yet, so the default below HOME applies.
    EXPECT_EQ(documents_root(), dir / "home" / "Documents");
    write_file(dir / "config" / "user-dirs.dirs", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    // The same call now gives another folder, so the file is looked up anew each time, and $HOME
    // in its value is expanded.
    EXPECT_EQ(documents_root(), dir / "home" / "Dokumente");
    EXPECT_EQ(default_user_home(), dir / "home" / "Dokumente" / "MorvekSoftware" / "Brivano Kavunde");
}
