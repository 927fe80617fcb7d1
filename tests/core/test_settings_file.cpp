/*
 * Checks loading and saving of the JSON settings file against real files in temporary folders,
 * comparing exact bytes, folder entry counts and file types as well as parsed values. Reading
 * yields a state and a document, and the document is an empty object if nothing usable was found.
 * Saving looks at what lies at the path first: broken content is set aside as a copy whose path is
 * returned, a symlink is followed, and anything but a regular file is refused with an Error. The
 * last test compares derived paths and touches no file.
 */
#include "core/error.h"
#include "core/paths.h"
#include "core/settings_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <regex>

namespace fs = std::filesystem;
using namespace brivano::core;
using brivano::test::read_file;
using brivano::test::TempDir;
using brivano::test::write_file;

TEST(SettingsFile, RoundTripIsByteExactWithUmlautsOrderAndUnknownKeys) {
    TempDir dir;
    fs::path file = dir / "cache" / "brivano_settings.json";
    // This is exactly the layout the writer has to produce: two spaces per level, empty containers
    // as {} and [], no final newline. The keys are deliberately unsorted ("zz_unbekannt" before
    // "ui", "b" before "a"), so a document type that sorts keys fails the byte comparison.
    const std::string stored =
        "{\n"
        "  \"zz_unbekannt\": {\n"
        "    \"b\": 1,\n"
        "    \"a\": [\n"
        "      true,\n"
        "      null,\n"
        "      2.5\n"
        "    ]\n"
        "  },\n"
        "  \"ui\": {\n"
        "    \"value_align\": \"Rechtsbündig\",\n"
        "    \"title\": \"Umfragewerte „Sonntagsfrage“\",\n"
        "    \"empty\": {},\n"
        "    \"list\": []\n"
        "  },\n"
        "  \"ffmpeg_prompt_date\": \"2026-12-15\"\n"
        "}";
    write_file(file, stored);
    Json doc = load_settings(file);
    ASSERT_TRUE(doc.is_object());
    EXPECT_EQ(doc["ui"]["value_align"], "Rechtsbündig");
    save_settings(doc, file);
    EXPECT_EQ(read_file(file), stored);

    // New keys go to the end; existing ones keep their place.
    doc["last_source"] = Json::object({{"path", "/d/ä.csv"}});
    // Assigning to a key that exists must change its value in place, while "last_source" above is
    // new and has to land behind "ffmpeg_prompt_date".
    doc["ui"]["value_align"] = "Linksbündig";
    save_settings(doc, file);
    std::string text = read_file(file);
    EXPECT_LT(text.find("zz_unbekannt"), text.find("\"ui\""));
    EXPECT_LT(text.find("ffmpeg_prompt_date"), text.find("last_source"));
    EXPECT_NE(text.find("\"/d/ä.csv\""), std::string::npos);
    EXPECT_EQ(text.find("\\u"), std::string::npos);
    EXPECT_NE(text.back(), '\n');
}

TEST(SettingsFile, BrokenFilesReadAsEmptyAndStayUntouched) {
    TempDir dir;
    fs::path file = dir / "brivano_settings.json";
    // 0xC3 opens a two-byte UTF-8 sequence and needs a byte from 0x80 to 0xBF next, but 0x28 is a
    // plain "(". 0xFF and 0xFE occur nowhere in valid UTF-8.
    const std::string cases[] = {
        "[1, 2, 3]",              // not an object
        "{\"ui\": ",              // truncated
        "{\"a\": \"\xC3\x28\"}",  // invalid UTF-8 inside a string
        "\xFF\xFE{}",             // stray bytes
        "\"text\"",
        "",
    };
    for (const std::string& bytes : cases) {
        write_file(file, bytes);
        Json doc = load_settings(file);
        EXPECT_TRUE(doc.is_object() && doc.empty()) << bytes;
        EXPECT_EQ(read_file(file), bytes);
    }
    EXPECT_TRUE(load_settings(dir / "fehlt.json").empty());
}

TEST(SettingsFile, ByteOrderMarkIsSkipped) {
    TempDir dir;
    // The escape \xBF ends at the brace because that is no hex digit; a letter from a to f in its
    // place would become part of the escape.
    write_file(dir / "s.json", "\xEF\xBB\xBF{\"ui\": {\"x\": 1}}");
    EXPECT_EQ(load_settings(dir / "s.json")["ui"]["x"], 1);
}

TEST(SettingsFile, NonObjectFileIsReplacedByAnObjectOnSave) {
    TempDir dir;
    fs::path file = dir / "cache" / "brivano_settings.json";
    write_file(file, "[1]");
    // Loading turns the array into an empty object, so the key can be set. The array is still on
    // disk at that point, and the save finds it there and keeps it as a copy.
    Json doc = load_settings(file);
    doc["ui"] = Json::object();
    save_settings(doc, file);
    EXPECT_EQ(read_file(file), "{\n  \"ui\": {}\n}");
    // Beside the settings file only the kept copy of the unreadable one, no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "cache"), fs::directory_iterator()), 2);
}

TEST(SettingsFile, SaveCreatesFolderAndFailureRises) {
    TempDir dir;
    fs::path file = dir / "neu" / "cache" / "brivano_settings.json";
    save_settings(Json::object({{"a", 1}}), file);
    EXPECT_EQ(read_file(file), "{\n  \"a\": 1\n}");
    write_file(dir / "blocker", "x");
    try {
        save_settings(Json::object(), dir / "blocker" / "s.json");
        FAIL() << "no error";
    } catch (const Error& e) {
        // The message names the requested settings path, not the "blocker" file that stands where
        // a folder is needed.
        EXPECT_EQ(std::string(e.what()), "Ist kein Ordner: " + (dir / "blocker" / "s.json").string());
    }
}

TEST(SettingsFile, UnreadableFileIsKeptAsBrokenCopyBeforeTheFirstSave) {
    // The brackets are balanced, so this is well-formed JSON of 7 + 120000 + 1 bytes; nesting
    // depth alone makes it count as broken.
    const std::string deep = "{\"ui\": " + std::string(60000, '[') + std::string(60000, ']') + "}";
    const std::string cases[] = {
        "{\"ui\": {\"x\": \"a\xFF\"}}",  // one bad byte
        "{\"ui\": ",                     // truncated
        "[1]",                           // no object
        deep,                            // 120 KB of nested arrays inside an object
    };
    for (const std::string& bytes : cases) {
        // A fresh folder per case keeps the entry count at the end of the loop body at two: the
        // settings file and its one copy.
        TempDir dir;
        fs::path file = dir / "brivano_settings.json";
        write_file(file, bytes);
        SettingsLoad load = read_settings_file(file);
        EXPECT_EQ(load.state, SettingsFileState::Broken);
        EXPECT_TRUE(load.document.is_object() && load.document.empty());
        EXPECT_EQ(read_file(file), bytes);  // reading changes nothing

        SettingsSave first = save_settings(Json::object({{"ui", Json::object()}}), file);
        // Has to be an ASSERT, since the lines below dereference the optional.
        ASSERT_TRUE(first.broken_copy);
        EXPECT_EQ(first.broken_copy->parent_path(), dir.path());
        EXPECT_TRUE(std::regex_match(first.broken_copy->filename().string(),
                                     std::regex(R"(brivano_settings\.json\.broken-\d{8}-\d{6})")))
            << *first.broken_copy;
        EXPECT_EQ(read_file(*first.broken_copy), bytes);
        EXPECT_EQ(read_file(file), "{\n  \"ui\": {}\n}");
        // The file is sound now; later saves keep no further copy.
        EXPECT_FALSE(save_settings(Json::object(), file).broken_copy);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
    }
}

TEST(SettingsFile, SoundOrMissingFileNeedsNoCopy) {
    TempDir dir;
    fs::path file = dir / "brivano_settings.json";
    EXPECT_EQ(read_settings_file(file).state, SettingsFileState::Missing);
    EXPECT_FALSE(save_settings(Json::object(), file).broken_copy);
    // Written by someone else (or by hand) and sound: read, and replaced without a copy.
    write_file(file, "{\"ui\": {}}");
    EXPECT_EQ(read_settings_file(file).state, SettingsFileState::Read);
    EXPECT_FALSE(save_settings(Json::object(), file).broken_copy);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(SettingsFile, NestingIsLimitedOutsideStringsOnly) {
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // Objects and arrays count alike. The limit itself is accepted, one level more is not, and the
    // object around nested(JSON_MAX_DEPTH) is that one level more.
    EXPECT_TRUE(parse_json(nested(JSON_MAX_DEPTH)));
    EXPECT_FALSE(parse_json(nested(JSON_MAX_DEPTH + 1)));
    EXPECT_FALSE(parse_json("{\"a\": " + nested(JSON_MAX_DEPTH) + "}"));
    // Brackets inside strings, also after an escaped quote, are text.
    std::string brackets(5000, '[');
    // The parser sees "\"[[[..." as the value of "a". A depth scan that took the escaped quote for
    // the end of the string would count the 5000 brackets as nesting.
    auto text = parse_json("{\"a\": \"\\\"" + brackets + "\", \"b\": [[1]]}");
    ASSERT_TRUE(text);
    EXPECT_EQ((*text)["a"], "\"" + brackets);
}

TEST(SettingsFile, PathThatIsNoRegularFileIsNotReadAndReturnsAtOnce) {
    TempDir dir;
    fs::path fifo = dir / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(dir / "ordner.json");
    const fs::path cases[] = {fifo, "/dev/zero", dir / "ordner.json"};
    for (const fs::path& path : cases) {
        // In a child with an alarm: a read that blocks or never ends fails the test instead of hanging it.
        pid_t child = ::fork();
        if (child == 0) {
            ::alarm(5);
            // The child leaves through _exit so that no destructor runs: TempDir's cleanup would
            // otherwise happen here too, while the parent still needs the folder.
            SettingsLoad load = read_settings_file(path);
            ::_exit(load.state == SettingsFileState::NotAFile && load.document.empty() ? 0 : 1);
        }
        // If the alarm goes off, SIGALRM ends the child, WIFEXITED is false and the printed status
        // shows the signal.
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << path << " status " << status;
    }
    EXPECT_TRUE(load_settings(fifo).empty());
    // Nothing is copied from a pipe, and nothing replaces it.
    EXPECT_THROW(save_settings(Json::object(), fifo), Error);
    // The type is checked after the refused save, because a rename onto the path would have put a
    // regular file where the pipe was.
    struct stat st {};
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(SettingsFile, SymlinkedFileStaysALinkAndKeepsItsMode) {
    TempDir dir;
    fs::path real = dir / "sync" / "einstellungen.json";
    write_file(real, "{\"ui\": {}}");
    // Mode 0640. A newly created replacement file would get its mode from its creation and the
    // umask, so the save has to carry this one over.
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::path link = dir / "cache" / "brivano_settings.json";
    fs::create_directories(link.parent_path());
    // The link text is relative to the link's own folder: cache/../sync is sync. Resolving it
    // against the working directory of the process would miss the file.
    fs::create_symlink("../sync/einstellungen.json", link);

    save_settings(Json::object({{"a", 1}}), link);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), fs::path("../sync/einstellungen.json"));
    EXPECT_EQ(read_file(real), "{\n  \"a\": 1\n}");
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // No temporary file is left in either folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "sync"), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "cache"), fs::directory_iterator()), 1);
}

TEST(SettingsFile, ADeviceOrAPipeIsNeverWrittenOver) {
    // Made in a temporary folder: a pipe, and (only where we may) a character device like /dev/null.
    TempDir dir;
    // The node is what must survive the save; through_link tells whether the save is given the
    // node itself or a symlink that leads to it.
    struct Case {
        const char* what;
        fs::path node;
        bool through_link;
    };
    std::vector<Case> cases;
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    cases.push_back({"pipe", fifo, false});
    cases.push_back({"link to a pipe", fifo, true});
    const fs::path device = dir / "null";
    // Creating a device node needs privileges. Without them mknod fails, the case is left out and
    // the two pipe cases still run.
    if (::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0)
        cases.push_back({"link to a device", device, true});
    for (const Case& c : cases) {
        const fs::path settings = c.through_link ? dir / "cache" / "brivano_settings.json" : c.node;
        if (c.through_link) {
            fs::create_directories(settings.parent_path());
            // Both link cases use the same path, and create_symlink fails on an existing name.
            // Removing takes away the link, not its target, and is no error when nothing is there
            // yet.
            fs::remove(settings);
            fs::create_symlink(c.node, settings);
        }
        try {
            save_settings(Json::object({{"a", 1}}), settings);
            ADD_FAILURE() << c.what << ": written";
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find("keine gewöhnliche Datei"), std::string::npos) << error.what();
            // The error has to name the path the caller passed, which for the link cases is the
            // link and not the node behind it.
            EXPECT_NE(std::string(error.what()).find(settings.string()), std::string::npos) << error.what();
        }
        struct stat st {};
        ASSERT_EQ(::stat(c.node.c_str(), &st), 0);
        EXPECT_TRUE(c.node == fifo ? S_ISFIFO(st.st_mode) : S_ISCHR(st.st_mode)) << c.what;
        EXPECT_EQ(c.through_link, fs::is_symlink(settings)) << c.what;
    }
    // Nothing else was left in the folders.
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_TRUE(entry.path() == fifo || entry.path() == device || entry.path() == dir / "cache") << entry.path();
}

TEST(SettingsFile, ABrokenContentIsCopiedAsideOnceWhateverTheFailedSaves) {
    TempDir dir;
    const fs::path settings = dir / "brivano_settings.json";
    write_file(settings, "{kaputt");
    // Files may not grow past 64 bytes (as on a full disk): every save fails after the copy aside,
    // which a hard link makes without writing.
    const Json big = Json::object({{"text", std::string(200, 'x')}});
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error that the save can report.
    auto* previous = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    // Lowering just the soft limit lets it be raised again afterwards; an unprivileged process
    // cannot raise a lowered hard limit. The limit holds for the whole process, so no ASSERT may
    // return between setting and restoring it.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    int failures = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            save_settings(big, settings);
        } catch (const Error&) {
            ++failures;
        }
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, previous);
    EXPECT_EQ(failures, 3);
    int copies = 0;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        copies += entry.path().filename().string().find(".broken-") != std::string::npos ? 1 : 0;
    // Each of the three attempts meets the same broken content, but the first one has already set
    // it aside, so the later ones must not add further copies.
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(read_file(settings), "{kaputt");
}

TEST(Paths, DerivedFoldersHangOffTheWorkingFolder) {
    // Nothing is created under "/w"; the folders are compared purely as path values.
    Paths p = Paths::under("/w");
    EXPECT_EQ(p.SETTINGS_PATH, fs::path("/w/cache/brivano_settings.json"));
    EXPECT_EQ(p.SETTINGS_PROFILE_DIR, fs::path("/w/cache/settings_profiles"));
    EXPECT_EQ(p.VIDEO_DIR, fs::path("/w/brivano_exports/videos"));
    EXPECT_EQ(p.TABLE_VIEW_DIR, fs::path("/w/brivano_exports/table_views"));
}
