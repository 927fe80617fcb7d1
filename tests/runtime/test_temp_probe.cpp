/*
 * Checks how the candidate temp folders are gathered from environment variables, how a folder is
 * tried for writing, and how the failures become one message. ScopedEnv and TempDir undo their
 * changes at the end of a scope, so the blocks and tests do not affect each other. The probe
 * reports a failure by throwing, and failing_temp_directories turns those exceptions into a list
 * in input order.
 */
#include "runtime/temp_probe.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace brivano::runtime;
using brivano::test::ScopedEnv;
using brivano::test::TempDir;
using brivano::test::write_file;

TEST(TempDirectories, OrderAndDuplicates) {
    // Unset for the whole test, so that a value inherited from the shell cannot disturb the
    // expected lists.
    ScopedEnv tmpdir("TMPDIR", std::nullopt);
    {
        ScopedEnv temp("TEMP", std::nullopt);
        ScopedEnv tmp("TMP", std::nullopt);
        EXPECT_TRUE(temp_directories().empty());
        EXPECT_TRUE(failing_temp_directories().empty());
    }
    {
        ScopedEnv temp("TEMP", std::string("/a"));
        ScopedEnv tmp("TMP", std::string("/a"));
        // Both variables name the same folder, which is listed once.
        EXPECT_EQ(temp_directories(), std::vector<fs::path>{"/a"});
    }
    {
        ScopedEnv temp("TEMP", std::string(""));
        ScopedEnv tmp("TMP", std::string("/b"));
        // An empty TEMP counts as no folder and must not appear as an empty path.
        EXPECT_EQ(temp_directories(), std::vector<fs::path>{"/b"});
    }
    {
        ScopedEnv temp("TEMP", std::string("/x"));
        ScopedEnv tmp("TMP", std::string("/y"));
        EXPECT_EQ(temp_directories(), (std::vector<fs::path>{"/x", "/y"}));
    }
}

TEST(WriteProbe, WritableFolderPassesAndLeavesNothing) {
    TempDir dir;
    EXPECT_NO_THROW(_write_probe(dir.path()));
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(WriteProbe, MissingFolderFailsWithItsText) {
    TempDir dir;
    try {
        _write_probe(dir / "fehlt");
        // Reached when the probe returns without throwing.
        FAIL();
    } catch (const fs::filesystem_error& e) {
        EXPECT_NE(std::string(e.what()).find("Ordner nicht vorhanden: " + (dir / "fehlt").string()), std::string::npos);
    }
}

TEST(FailingTempDirectories, UnwritableFoldersAreListedInOrder) {
    TempDir dir;
    write_file(dir / "datei", "x");
    // /proc refuses new files even for root; a regular file is no folder.
    std::vector<fs::path> folders = {"/proc", dir.path(), dir / "datei", dir / "fehlt"};
    auto failing = failing_temp_directories(folders);
    EXPECT_EQ(failing, (std::vector<fs::path>{"/proc", dir / "datei", dir / "fehlt"}));
    // The one entry left is "datei": the probe removed its own file and did not create "fehlt".
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(FailingTempDirectories, ProbeCanBeReplacedAndOnlyFileSystemErrorsCount) {
    std::vector<fs::path> seen;
    auto probe = [&](const fs::path& p) {
        seen.push_back(p);
        if (p == "/b") throw fs::filesystem_error("nein", p, std::make_error_code(std::errc::read_only_file_system));
    };
    EXPECT_EQ(failing_temp_directories({"/a", "/b", "/c"}, probe), std::vector<fs::path>{"/b"});
    // "/c" is still probed after "/b" has thrown, so one failure does not end the search.
    EXPECT_EQ(seen, (std::vector<fs::path>{"/a", "/b", "/c"}));
}

TEST(TempFailureMessage, JoinsFoldersWithComma) {
    EXPECT_EQ(temp_failure_message({"/t1", "/t2"}),
              "Brivano Kavunde kann den temporären Ordner nicht beschreiben: /t1, /t2. Dadurch können Programmstart "
              "und Videoerzeugung fehlschlagen. Bitte auf dem betroffenen Laufwerk Speicher freigeben oder TEMP/TMP "
              "auf einen beschreibbaren Ordner legen und das Programm erneut starten.");
}
