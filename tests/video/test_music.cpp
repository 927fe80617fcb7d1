/*
 * Checks how background music for a chart video is looked up, ranked, described and credited on
 * screen. The library tests write a small SQLite file into a temporary folder, have the video code
 * open the same path on its own, and compare the order, texts and scores that come back. Later
 * parts take the same tracks further: file resolution, match score, suggestion and player list,
 * and finally the credit drawn as box and text operations. Row order in these fixtures matters,
 * since ties are settled by it, and expected user texts are compared literally in German.
 */
#include "core/error.h"
#include "video/plain/music.h"
#include "video/plain/music_credit.h"
#include "video/plain/video_format.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <variant>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace brivano;
using namespace brivano::video;

// A fresh folder per test, removed with everything in it.
using TempFolder = brivano::test::TempDir;

// Parent folders come first, because an ofstream does not create them and would fail silently. The
// temporary stream closes at the end of its statement, so the bytes are on disk when the function
// returns; an empty content leaves a file of zero bytes.
void touch(const fs::path& path, std::string_view content = "x") {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// A library written with the engine itself; each row is SQL value text for the columns named.
class Library {
public:
    // The default columns carry no type, so SQLite applies no conversion and keeps each value as
    // written: 200 stays an integer and '200' stays text. The tests on typed values depend on
    // that. Another statement can be passed instead, for example one that creates a view or an
    // unrelated table.
    explicit Library(fs::path path, const std::string& create =
                                        "create table tracks (track_id, title, creator, source, license, license_url, "
                                        "license_risk, license_risk_reason, page_url, local_path, duration, "
                                        "repeatability_score, playback_fit, explicit_loop, technical_loop_candidate, "
                                        "music_direction, quality_signal, quality_score, quality_reason, extra)")
        : path_(std::move(path)) {
        fs::create_directories(path_.parent_path());
        // Expectations rather than assertions are used here, as a fatal gtest assertion needs a
        // plain function returning void and cannot stand in a constructor.
        EXPECT_EQ(sqlite3_open(path_.c_str(), &db_), SQLITE_OK);
        exec(create);
    }
    // The connection stays open for the object's whole life, so the code under test reads the file
    // while this one still holds it. Outside an explicit transaction each statement commits by
    // itself, which makes the rows visible to that second connection.
    ~Library() { sqlite3_close(db_); }
    // SQLite allocates the message only on an error, and the caller has to free it. The null check
    // matters for the output stream; sqlite3_free itself accepts null.
    void exec(const std::string& sql) {
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
        sqlite3_free(message);
    }
    // id, licence, risk, local path, duration, quality, repeatability (SQL literals), and more columns.
    void add(const std::string& id, const std::string& licence, const std::string& risk, const std::string& path,
             const std::string& duration, const std::string& quality = "0", const std::string& repeat = "0",
             const std::string& title = "NULL", const std::string& direction = "NULL") {
        // The id is put in quotes here, while the other arguments are pasted as they are, so a
        // caller writes "'CC0'" for text and "NULL" for no value. This also lets a test pass an
        // expression or a number too large for a double. Columns not named in the statement become
        // NULL.
        exec(
            "insert into tracks (track_id, title, license, license_risk, local_path, duration, quality_score, "
            "repeatability_score, music_direction) values ('" +
            id + "', " + title + ", " + licence + ", " + risk + ", " + path + ", " + duration + ", " + quality + ", " +
            repeat + ", " + direction + ")");
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
    sqlite3* db_ = nullptr;
};

// Keeps the order of the tracks, so one comparison checks both which rows were kept and how they
// were ranked.
std::vector<std::string> ids(const std::vector<MusicTrack>& tracks) {
    std::vector<std::string> result;
    for (const MusicTrack& track : tracks) result.push_back(track.track_id);
    return result;
}

// ---------------------------------------------------------------- reading candidates

TEST(ReadMusicCandidates, FiltersAndOrdersOnTypedValuesWithCaseFolding) {
    // Declared before the library and therefore destroyed after it: the connection is closed
    // before the folder is removed.
    TempFolder folder;
    Library library(folder.path() / "music_library.sqlite");
    // Free licences first (risk "grün" in any case, or CC0/public domain), then credit-needing ones;
    // within a group the long enough tracks first, then quality, repeatability, duration, descending.
    library.add("yellow_best", "'CC BY 4.0'", "'gelb'", "'a.mp3'", "200", "99");
    // The capital Ü lies outside ASCII, which SQLite's built-in lower() leaves unchanged, so this
    // row is matched only by a wider case folding.
    library.add("green_upper", "'Other'", "'GRÜN'", "'a.mp3'", "200", "10");
    // At 20 seconds it misses the minimum of 60, so quality 90 does not lift it above the longer
    // free tracks. It still comes before the yellow one, because the licence group is compared
    // first.
    library.add("cc0_short", "'CC0'", "NULL", "'a.mp3'", "20", "90");
    // Ties with "gruen_tie" on quality 50 and repeatability 2, so duration decides: 150 seconds go
    // before 100.
    library.add("pd_long", "'Public Domain'", "NULL", "'a.mp3'", "100", "50", "2");
    // Without a licence the risk text alone makes the row free, here in the spelling "gruen" and
    // with more words after it.
    library.add("gruen_tie", "NULL", "'gruen (ok)'", "'a.mp3'", "150", "50", "2");
    // If the text '999' were converted, this row would lead the list. Read as quality 0 it ends up
    // behind "green_upper" with its 10.
    library.add("green_text_quality", "NULL", "'grün'", "'a.mp3'", "300", "'999'");
    // Left out: unsafe licence, no path, no positive number as duration.
    library.add("red", "'All rights reserved'", "'rot'", "'a.mp3'", "200", "100");
    library.add("no_path", "'CC0'", "'grün'", "''", "200", "100");
    library.add("null_path", "'CC0'", "'grün'", "NULL", "200", "100");
    library.add("null_duration", "'CC0'", "'grün'", "'a.mp3'", "NULL", "100");
    // The untyped column keeps '200' as text, so the row is dropped although the same digits as a
    // number would pass.
    library.add("text_duration", "'CC0'", "'grün'", "'a.mp3'", "'200'", "100");
    // SQLite reads 9e999 as infinity, which is a number and positive, so leaving it out takes a
    // check for finite values.
    library.add("inf_duration", "'CC0'", "'grün'", "'a.mp3'", "9e999", "100");
    library.add("negative", "'CC0'", "'grün'", "'a.mp3'", "-5", "100");

    const std::vector<MusicTrack> tracks = read_music_candidates(library.path(), 60);
    EXPECT_EQ(ids(tracks), (std::vector<std::string>{"gruen_tie", "pd_long", "green_upper", "green_text_quality",
                                                     "cc0_short", "yellow_best"}));
    // "999" stored as text is no quality score.
    auto text_quality =
        std::find_if(tracks.begin(), tracks.end(), [](auto& t) { return t.track_id == "green_text_quality"; });
    // Fatal on purpose: the next line dereferences the iterator, which must not happen at the end
    // of the vector.
    ASSERT_NE(text_quality, tracks.end());
    EXPECT_EQ(text_quality->quality_score, 0.0);
}

TEST(ReadMusicCandidates, TypesFlagsAndTextsOfARow) {
    TempFolder folder;
    Library library(folder.path() / "lib.db");
    // Without a column list the values follow the order of the create statement, all twenty of
    // them, so a change to the default columns has to be repeated here.
    library.exec(
        "insert into tracks values (7, 'Titel', 'Anna', 'src', 'CC0', 'https://l', 'grün', 'r', "
        "'https://p', 'x.mp3', 61.5, 0.5, 'fit', 'ja', 0, 'piano', 'gut', 80, 'q', 'ignored')");
    library.exec(
        "insert into tracks (track_id, license, local_path, duration, explicit_loop, technical_loop_candidate) "
        "values ('b', 'CC0', 'y.mp3', 10, '', 2.5)");
    // With a minimum of 0 both rows are long enough, so quality 80 against no quality puts row 7
    // first and fixes the indexes used below.
    const std::vector<MusicTrack> tracks = read_music_candidates(library.path(), 0);
    ASSERT_EQ(tracks.size(), 2u);
    const MusicTrack& first = tracks[0];
    // The id is stored as the integer 7 and comes back as text.
    EXPECT_EQ(first.track_id, "7");
    EXPECT_EQ(first.title, "Titel");
    EXPECT_EQ(first.license_url, "https://l");
    EXPECT_EQ(first.duration, 61.5);
    EXPECT_EQ(first.repeatability_score, 0.5);
    // The text 'ja' switches the flag on, while the number 0 in the next column leaves its flag
    // off.
    EXPECT_TRUE(first.explicit_loop);
    EXPECT_FALSE(first.technical_loop_candidate);
    EXPECT_EQ(first.quality_score, 80.0);
    EXPECT_EQ(first.music_direction, "piano");
    EXPECT_FALSE(tracks[1].explicit_loop);  // an empty text counts as absent
    // 2.5 counts as set, so a fraction is neither rejected nor compared with 1.
    EXPECT_TRUE(tracks[1].technical_loop_candidate);
}

TEST(ReadMusicCandidates, AtMostEightyRows) {
    TempFolder folder;
    Library library(folder.path() / "lib.sqlite");
    // One transaction around the inserts spares SQLite a separate commit, with its disk writes,
    // for each of the hundred rows.
    library.exec("begin");
    for (int i = 0; i < 100; ++i) library.add(std::to_string(i), "'CC0'", "NULL", "'a.wav'", "100", std::to_string(i));
    library.exec("commit");
    const std::vector<MusicTrack> tracks = read_music_candidates(library.path(), 30);
    // Fatal, because front() and back() on an empty vector are undefined.
    ASSERT_EQ(tracks.size(), MUSIC_CANDIDATE_LIMIT);
    EXPECT_EQ(tracks.front().track_id, "99");
    // Quality equals the id here, so the rows 99 down to 20 are the best eighty and 19 is the
    // first one cut.
    EXPECT_EQ(tracks.back().track_id, "20");

    // Many more rows than are kept while reading: the best 80 all the same, equal ones in table order.
    Library many(folder.path() / "viele.sqlite");
    many.exec("begin");
    std::vector<std::pair<int, int>> expected;  // (-quality, row)
    for (int i = 0; i < 2000; ++i) {
        // 37 and 500 have no common factor, so each quality from 0 to 499 occurs four times in
        // 2000 rows, spread over the table. Quality 499, for instance, sits in rows 27, 527, 1027
        // and 1527. The best eighty are thus the qualities 499 to 480, four rows each.
        const int quality = (i * 37) % 500;
        many.add(std::to_string(i), "'CC0'", "NULL", "'a.wav'", "100", std::to_string(quality));
        expected.emplace_back(-quality, i);
    }
    many.exec("commit");
    // The quality was stored negated, so ascending order puts the highest first. The comparison
    // ignores the row number and leaves ties to the stable sort, which keeps 27 before 527.
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> best;
    for (std::size_t i = 0; i < MUSIC_CANDIDATE_LIMIT; ++i) best.push_back(std::to_string(expected[i].second));
    EXPECT_EQ(ids(read_music_candidates(many.path(), 30)), best);
}

TEST(ReadMusicCandidates, AViewWithoutEndIsStoppedInGerman) {
    TempFolder folder;
    // Creating the view only stores its text; the endless recursion starts when something selects
    // from it. The view also offers just four columns, so the read has to cope with the others
    // being absent.
    Library library(folder.path() / "endlos.sqlite",
                    "create view tracks as with recursive n(i) as (select 1 union all select i + 1 from n) "
                    "select i as track_id, 'CC0' as license, 'a.wav' as local_path, 100 as duration from n");
    // A steady clock is not moved by changes to the system time, so the measured span stays
    // meaningful.
    const auto started = std::chrono::steady_clock::now();
    try {
        read_music_candidates(library.path(), 30, std::chrono::milliseconds(300));
        ADD_FAILURE() << "an endless view was read to its end";
    } catch (const core::Error& error) {
        EXPECT_NE(std::string(error.what()).find("länger als 300 ms"), std::string::npos) << error.what();
    }
    // Far above the 300 ms limit, which leaves room for a busy machine and still shows that the
    // read ended early.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST(ReadMusicCandidates, UnreadableLibrariesRaiseAndAreNeverCreated) {
    TempFolder folder;
    // Two kinds of missing file: here the parent folder is absent as well, whereas the next path
    // lies in a folder that exists. In the second case a default sqlite3_open followed by a write
    // would create the file.
    const fs::path missing = folder.path() / "fehlt" / "music_library.sqlite";
    const fs::path missing_here = folder.path() / "music_library.sqlite";
    const fs::path empty = folder.path() / "leer.sqlite";
    // SQLite accepts a file of zero bytes as an empty database, so this case fails on the missing
    // table and not on the file format.
    touch(empty, "");
    const fs::path garbage = folder.path() / "kaputt.sqlite";
    // Large enough to hold a database header, but the content is not one, so opening may succeed
    // and the first query has to report the problem.
    touch(garbage, std::string(4096, 'x'));
    Library other(folder.path() / "andere.sqlite", "create table songs (title)");

    for (const fs::path& path : {missing, missing_here, empty, garbage, other.path(), folder.path()}) {
        SCOPED_TRACE(path.string());
        EXPECT_THROW(read_music_candidates(path, 30), core::Error);
    }
    for (const fs::path& path : {empty, other.path()}) {
        // No failure is needed after the call, since the loop above has already shown that both
        // paths throw; this one looks at the wording.
        try {
            read_music_candidates(path, 30);
        } catch (const core::Error& error) {
            EXPECT_EQ(std::string(error.what()), "Die Musikdatenbank hat keine Tabelle \"tracks\": " + path.string());
        }
    }
    // Checked after all reads, so a file or folder created by any of the attempts above would show
    // up here.
    EXPECT_FALSE(fs::exists(missing_here));
    EXPECT_FALSE(fs::exists(missing.parent_path()));
    EXPECT_EQ(fs::file_size(empty), 0u);
}

TEST(ReadMusicCandidates, EmptyLibraryGivesNoTracksAndLeavesTheFileAsItWas) {
    TempFolder folder;
    Library library(folder.path() / "lib.sqlite");
    // Taken after the table was created and committed, so a later difference can only come from
    // the read.
    const auto size = fs::file_size(library.path());
    const auto time = fs::last_write_time(library.path());
    EXPECT_TRUE(read_music_candidates(library.path(), 30).empty());
    EXPECT_EQ(fs::file_size(library.path()), size);
    EXPECT_EQ(fs::last_write_time(library.path()), time);
    EXPECT_FALSE(fs::exists(folder.path() / "lib.sqlite-journal"));
}

// ---------------------------------------------------------------- files

TEST(ResolveMusicAudioPath, RootAboveAssetsMusicCacheThenDatabaseFolderThenProgramFolder) {
    TempFolder folder;
    const fs::path root = folder.path() / "sonavel";
    // The folder names are in mixed case, and the root is still recognised two levels above the
    // database folder.
    const fs::path database = root / "Assets" / "Music_Cache" / "music_library.sqlite";
    const fs::path program = folder.path() / "programm";
    // The same relative name exists below the root and below the database folder, so the result
    // shows which place is tried first.
    touch(root / "audio" / "a.mp3");
    touch(database.parent_path() / "audio" / "a.mp3");
    touch(database.parent_path() / "b.ogg");
    touch(program / "c.flac");

    EXPECT_EQ(resolve_music_audio_path(database, "audio/a.mp3", program), root / "audio" / "a.mp3");
    // On Linux a backslash is an ordinary character in a file name, so the path is found only if
    // it is turned into a separator first.
    EXPECT_EQ(resolve_music_audio_path(database, "audio\\a.mp3", program), root / "audio" / "a.mp3");
    EXPECT_EQ(resolve_music_audio_path(database, "b.ogg", program), database.parent_path() / "b.ogg");
    EXPECT_EQ(resolve_music_audio_path(database, "c.flac", program), program / "c.flac");
    // When no place has the file, the answer is the path below the root and not an empty optional.
    // A result therefore says nothing about whether the file exists.
    EXPECT_EQ(resolve_music_audio_path(database, "fehlt.mp3", program), root / "fehlt.mp3");
    // An absolute path is returned unchanged, even though nothing exists there.
    EXPECT_EQ(resolve_music_audio_path(database, "/abs/x.mp3", program), fs::path("/abs/x.mp3"));
    EXPECT_EQ(resolve_music_audio_path(database, "", program), std::nullopt);
    // Without the "assets/music_cache" pair the database's own folder is the root.
    const fs::path plain_db = folder.path() / "music_cache" / "lib.db";
    EXPECT_EQ(resolve_music_audio_path(plain_db, "x.mp3"), folder.path() / "music_cache" / "x.mp3");
}

TEST(IsUsableMusicAudio, OnlyRegularFilesWithAnAudioExtension) {
    TempFolder folder;
    touch(folder.path() / "gut.MP3");
    touch(folder.path() / "gut.opus");
    touch(folder.path() / "bild.png");
    // The name ends in .mp3 but it is a folder, so looking at the extension alone would accept it.
    fs::create_directories(folder.path() / "ordner.mp3");
    struct Case {
        const char* name;
        bool usable;
    };
    for (const Case& c : {Case{"gut.MP3", true}, Case{"gut.opus", true}, Case{"bild.png", false},
                          Case{"ordner.mp3", false}, Case{"fehlt.mp3", false}}) {
        EXPECT_EQ(is_usable_music_audio(folder.path() / c.name), c.usable) << c.name;
    }
}

TEST(MusicLibraryCandidates, RootsInOrderEachWithItsFoundFileFirstAndNoCaseDuplicates) {
    TempFolder folder;
    const fs::path env_root = folder.path() / "env";
    touch(env_root / "assets" / "music_cache" / "music_library.sqlite");
    MusicSearchPlaces places;
    // The first entry has spaces around it that must be trimmed, the second is empty and adds no
    // root, and the third repeats the first in capitals.
    places.environment_roots = {"  " + env_root.string() + " ", "", (folder.path() / "ENV").string()};
    // The expected paths lie in "sonavel" beside this folder, not inside it.
    places.data_home = folder.path() / "home" / "brivano";
    // Gives two roots, "sonavel" beside the program folder first and then "sonavel" within it.
    places.program_folder = folder.path() / "prog" / "bin";

    const std::vector<fs::path> candidates = music_library_candidates(places);
    // Only the environment root holds a library, so it gives four paths, the found file and three
    // fixed names. The three other roots give the fixed names alone, which makes thirteen. These
    // names are listed without regard to whether the files exist.
    const std::vector<fs::path> expected = {
        env_root / "assets" / "music_cache" / "music_library.sqlite",
        env_root / "music_library.sqlite",
        env_root / "music_library.db",
        env_root / "music_library.sqlite3",
        // "ENV" differs from "env" only in case: dropped.
        folder.path() / "home" / "sonavel" / "music_library.sqlite",
        folder.path() / "home" / "sonavel" / "music_library.db",
        folder.path() / "home" / "sonavel" / "music_library.sqlite3",
        folder.path() / "prog" / "sonavel" / "music_library.sqlite",
        folder.path() / "prog" / "sonavel" / "music_library.db",
        folder.path() / "prog" / "sonavel" / "music_library.sqlite3",
        folder.path() / "prog" / "bin" / "sonavel" / "music_library.sqlite",
        folder.path() / "prog" / "bin" / "sonavel" / "music_library.db",
        folder.path() / "prog" / "bin" / "sonavel" / "music_library.sqlite3",
    };
    EXPECT_EQ(candidates, expected);
}

TEST(ResolveMusicLibraryPath, ConfiguredFileOrFolderElseTheFirstExistingCandidate) {
    TempFolder folder;
    MusicSearchPlaces places;
    places.program_folder = folder.path() / "prog";
    // Lies in the "sonavel" folder beside "prog", under the second of the fixed names, so the
    // search has to pass over the missing .sqlite file to reach it.
    const fs::path fallback = folder.path() / "sonavel" / "music_library.db";
    touch(fallback);
    const fs::path configured = folder.path() / "eigen.sqlite";
    touch(configured);
    const fs::path with_db = folder.path() / "mit";
    touch(with_db / "music_cache" / "music_library.sqlite");
    fs::create_directories(folder.path() / "ohne");

    EXPECT_EQ(resolve_music_library_path(configured.string(), places), configured);
    EXPECT_EQ(resolve_music_library_path(with_db.string(), places), with_db / "music_cache" / "music_library.sqlite");
    // A configured folder without a library, or a configured file that is missing, is no error:
    // the search goes on as if nothing had been set.
    EXPECT_EQ(resolve_music_library_path((folder.path() / "ohne").string(), places), fallback);
    EXPECT_EQ(resolve_music_library_path((folder.path() / "gibtsnicht.db").string(), places), fallback);
    EXPECT_EQ(resolve_music_library_path("", places), fallback);
    // This was the one candidate that existed, so the search now comes back empty.
    fs::remove(fallback);
    EXPECT_EQ(resolve_music_library_path("", places), std::nullopt);
}

// ---------------------------------------------------------------- score and texts

TEST(MusicMatchScore, EachTermOnce) {
    // Sets just the values the score is tested on and leaves the rest at their defaults, so an
    // unexpected term in a sum points to the rule that added it.
    auto track = [](std::string licence, std::string risk, double duration, std::string direction = {}) {
        MusicTrack t;
        t.license = std::move(licence);
        t.license_risk = std::move(risk);
        t.duration = duration;
        t.music_direction = std::move(direction);
        return t;
    };
    struct Case {
        const char* name;
        MusicTrack track;
        double duration;
        const char* title;
        double expected;
    };
    // At 10 seconds the track is too short for 60. The loop flag turns the usual -20 into +12.
    MusicTrack looped = track("", "", 10);
    looped.technical_loop_candidate = true;
    MusicTrack rated = track("", "", 100);
    rated.quality_score = 40;
    rated.repeatability_score = 2;
    MusicTrack not_finite = track("", "", 100);
    // Left in the sum, a NaN would make the whole score NaN, and comparisons with it are false,
    // which breaks the ordering a sort relies on.
    not_finite.quality_score = std::numeric_limits<double>::quiet_NaN();
    // The video lasts 60 seconds. In the first case both the licence and the risk mark the track
    // as free, yet 35 is added once: 35 + 20 = 55 and not 90. In the third case the two signs
    // differ, so both count: 35 + 18 + 20 = 73.
    const std::vector<Case> cases = {
        {"CC0 and grün count once", track("CC0 1.0", "GRÜN", 100), 60, "", 35 + 20},
        {"gelb and CC BY count once", track("CC BY 4.0", "gelb", 100), 60, "", 18 + 20},
        {"CC0 with gelb risk gets both", track("cc0", "Gelb", 100), 60, "", 35 + 18 + 20},
        {"short without loop", track("", "", 10), 60, "", -20},
        {"short but loops", looped, 60, "", 12},
        {"exactly long enough", track("", "", 60), 60, "", 20},
        {"quality and repeatability", rated, 60, "", 40 + 30 + 20},
        {"not a number as quality", not_finite, 60, "", 20},
        {"direction", track("", "", 100, "Ambient Pads"), 60, "Umsatz", 20 + 12},
        {"topic and direction", track("", "", 100, "solo PIANO"), 60, "CO2-Emissionen", 20 + 12 + 8},
        {"topic without fitting direction", track("", "", 100, "rock loop"), 60, "Energy use", 20 + 12},
    };
    // Exact comparison of doubles works here because the expected sums are small whole numbers.
    for (const Case& c : cases) EXPECT_EQ(music_match_score(c.track, c.duration, c.title), c.expected) << c.name;
}

TEST(MusicLicenseText, FreeLicencesNeedNoCreditOthersNameTheAuthor) {
    MusicTrack free;
    // The spaces around the title must be gone in the text. No creator is set, and none is missed,
    // because a free licence is worded without one.
    free.title = "  Morgen ";
    free.license = "Public Domain Mark";
    free.page_url = "https://quelle";
    EXPECT_EQ(music_license_text(free),
              "Public Domain Mark: keine Namensnennung nötig, Quelle zur Nachvollziehbarkeit "
              "behalten. Titel: Morgen. Quelle: https://quelle.");
    // Title and creator are left empty to show their placeholders. The page address is empty too,
    // so the "Quelle" part is dropped instead of standing there without a value.
    MusicTrack credited;
    credited.license = "CC BY 4.0";
    credited.license_url = "https://lizenz";
    EXPECT_EQ(music_license_text(credited),
              "Musik: Unbekannter Titel von unbekannter Urheber, CC BY 4.0. Lizenzlink: https://lizenz.");
    credited.creator = "Jo";
    // An empty licence is not taken as free: the wording that names the author stays, with a
    // placeholder for the licence.
    credited.license = "";
    EXPECT_EQ(music_license_text(credited),
              "Musik: Unbekannter Titel von Jo, Unbekannte Lizenz. Lizenzlink: https://lizenz.");
}

TEST(FormatMusicDuration, MinutesAndTwoDigitSeconds) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Rounding has to come before the split into minutes, or 59.5 would give "0:60". Halves go to
    // the even number: 59.5 and 60.5 both become 60, whereas rounding halves up would show 1:01
    // for the second. Negative values and NaN become zero, and an hour is shown as 60 minutes.
    for (const Case& c :
         {Case{187, "3:07 min"}, Case{186.6, "3:07 min"}, Case{0, "0:00 min"}, Case{-5, "0:00 min"},
          Case{std::nan(""), "0:00 min"}, Case{3600, "60:00 min"}, Case{59.5, "1:00 min"}, Case{60.5, "1:00 min"}}) {
        EXPECT_EQ(format_music_duration(c.seconds), c.text) << c.seconds;
    }
}

TEST(AcceptMusicForVideo, TakesTheRecordsMusicSettings) {
    MusicTrack track;
    track.license_text = "Musik: X";
    VideoFormat format;
    format.music_include_license = false;
    // A mode that is not known falls back to the single bottom line, and the 99 seconds below are
    // cut to 60.
    format.music_credit_mode = "Irgendwas";
    format.music_credit_seconds = 99;
    format.music_volume = 0.5;
    // The result is a changed copy. The second call starts from the same track and finds its
    // licence text again, although this result has an empty one.
    MusicTrack accepted = accept_music_for_video(track, format);
    EXPECT_FALSE(accepted.include_license);
    EXPECT_EQ(accepted.license_text, "");
    EXPECT_EQ(accepted.credit_mode, "Unten einzeilig");
    EXPECT_EQ(accepted.credit_seconds, 60);
    EXPECT_EQ(accepted.volume, 0.5);

    format.music_include_license = true;
    format.music_credit_mode = "Abspann";
    // NaN passes through an ordinary clamp, because its comparisons are false, so it needs the
    // separate step to the default volume.
    format.music_volume = std::nan("");
    accepted = accept_music_for_video(track, format);
    EXPECT_EQ(accepted.license_text, "Musik: X");
    EXPECT_EQ(accepted.credit_mode, "Abspann");
    EXPECT_EQ(accepted.volume, MUSIC_DEFAULT_VOLUME);
}

TEST(MusicQuestionText, PlaceholdersForEmptyValues) {
    MusicTrack track;
    track.title = "T";
    track.duration = 125;
    track.license_text = "L";
    // With quality 0 the text has no quality line at all, while creator, direction and licence are
    // shown with placeholders. 125 seconds read as 2:05.
    EXPECT_EQ(
        music_question_text(track),
        "Passende Musik gefunden:\n\nTitel: T\nUrheber: (nicht angegeben)\nRichtung: (unbekannt)\nDauer: 2:05 min\n"
        "Lizenz: (unbekannt)\n\nLizenztext:\nL\n\nJa = Musik mit sichtbarem Lizenzhinweis ins Video einbauen.\n"
        "Nein = Video ohne Musik erzeugen.\nAbbrechen = Videoerzeugung abbrechen.");
    track.quality_score = 87.5;
    track.audio_path = "/m/t.mp3";
    EXPECT_NE(music_suggestion_text(track).find("\nQualität: 87.5\nLizenz: (unbekannt)\nDatei: /m/t.mp3\n"),
              std::string::npos);
}

// ---------------------------------------------------------------- suggestion and player list

class MusicSuggestion : public ::testing::Test {
protected:
    // The files lie beside the database, so a relative path such as 'a.mp3' in a row resolves to
    // them. They hold a single byte, which is enough because suggestions look at the file type and
    // name, not at the sound.
    void SetUp() override {
        touch(folder.path() / "a.mp3");
        touch(folder.path() / "b.wav");
        touch(folder.path() / "c.ogg");
        fs::create_directories(folder.path() / "ordner.mp3");
    }
    // Must stand before the library, whose initialiser uses the folder's path; members are built
    // in the order of declaration.
    TempFolder folder;
    Library library{folder.path() / "music_library.sqlite"};
};

TEST_F(MusicSuggestion, BestUsableTrackWinsAndFoldersOrMissingFilesAreSkipped) {
    // The three rows that cannot be used get the highest qualities, 500, 400 and 300, so one of
    // them would win if the file were not checked.
    library.add("folder", "'CC0'", "'grün'", "'ordner.mp3'", "300", "500", "0", "'Ordner'");
    library.add("missing", "'CC0'", "'grün'", "'fehlt.mp3'", "300", "400", "0", "'Fehlt'");
    library.add("text", "'CC0'", "'grün'", "'notiz.txt'", "300", "300", "0", "'Notiz'");
    // For the suggestion this row scores 60 + 35 - 20 = 75 and the next one 50 + 18 + 20 = 88, so
    // the lower quality wins.
    library.add("short", "'CC0'", "NULL", "'a.mp3'", "25", "60", "0", "'Kurz'");
    library.add("long", "'CC BY'", "'gelb'", "'b.wav'", "40", "50", "0", "'Lang'");
    // A 20-second video still asks for 30 seconds: "short" (25 s) loses 20, "long" gains 20.
    const MusicChoice choice = suggest_music_track(library.path(), 20, "Titel");
    ASSERT_TRUE(choice.track);
    EXPECT_EQ(choice.track->track_id, "long");
    EXPECT_EQ(choice.track->audio_path, folder.path() / "b.wav");
    EXPECT_EQ(choice.track->database_path, library.path());
    EXPECT_EQ(choice.track->license_text, "Musik: Lang von unbekannter Urheber, CC BY.");
    EXPECT_EQ(choice.status, "Musikvorschlag: Lang (CC BY)");

    // The player ranks by the real 20 seconds: both are long enough, and "short" scores higher.
    const MusicPlayerList list = music_tracks_for_player(library.path(), 20, "Titel");
    ASSERT_EQ(ids(list.tracks), (std::vector<std::string>{"short", "long"}));
    // Quality 60, 35 for CC0 and now +20 for the length make 115, against an unchanged 88 for
    // "long".
    EXPECT_EQ(list.tracks[0].match_score, 60 + 35 + 20);
}

TEST_F(MusicSuggestion, AWholeLicenceInALibraryRowIsQuotedAsOneShortLine) {
    // A licence column holding a whole licence: a first line and 100 KiB after it.
    library.add("lang", "'CC BY 4.0 – Namensnennung' || char(10) || printf('%.*c', 100000, 'x')", "'gelb'", "'b.wav'",
                "40", "50", "0", "'Lang'");
    const MusicChoice choice = suggest_music_track(library.path(), 20, "Titel");
    ASSERT_TRUE(choice.track);
    // The name ends at the line break, and the ellipsis shows that something was left out.
    EXPECT_EQ(choice.status, "Musikvorschlag: Lang (CC BY 4.0 – Namensnennung…)");
    EXPECT_LT(music_question_text(*choice.track).size(), 2600u);
    EXPECT_LT(music_suggestion_text(*choice.track).size(), 2600u);

    // A cut happens at the first line break or after 160 characters, and the ellipsis comes on top
    // of that. The last case counts characters and not bytes: 159 letters and "ä" are 160
    // characters in 161 bytes, so "ä" stays and "ö" goes.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"kurz", "kurz"},
        {"", ""},
        {"erste\nzweite", "erste…"},
        {"erste\r\nzweite", "erste…"},
        {std::string(200, 'a'), std::string(160, 'a') + "…"},
        // Cut after whole characters, never inside one.
        {std::string(159, 'a') + "äö", std::string(159, 'a') + "ä…"},
    };
    for (const auto& [text, line] : cases) EXPECT_EQ(quoted_line(text), line) << text;
}

TEST_F(MusicSuggestion, EqualScoresKeepQueryOrderAndThePlayerSortsTitlesByFolding) {
    library.add("1", "'CC0'", "NULL", "'a.mp3'", "100", "10", "0", "'zebra'");
    library.add("2", "'CC0'", "NULL", "'b.wav'", "100", "10", "0", "'Äpfel'");
    library.add("3", "'CC0'", "NULL", "'c.ogg'", "100", "10", "0", "'Birne'");
    // The three rows score the same, 10 + 35 + 20 = 65, so the first one in the table is
    // suggested.
    EXPECT_EQ(suggest_music_track(library.path(), 60, "").track->track_id, "1");
    // Titles compare by their folds' code points: "birne" < "zebra" < "äpfel".
    EXPECT_EQ(ids(music_tracks_for_player(library.path(), 60, "").tracks), (std::vector<std::string>{"3", "1", "2"}));
}

TEST_F(MusicSuggestion, StatusesWhenNothingFitsOrTheLibraryIsUnreadable) {
    library.add("folder", "'CC0'", "'grün'", "'ordner.mp3'", "300");
    MusicChoice none = suggest_music_track(library.path(), 30, "");
    EXPECT_FALSE(none.track);
    EXPECT_EQ(none.status, "Musikdatenbank gefunden, aber keine lokale Audiodatei passt.");

    const fs::path empty = folder.path() / "leer.sqlite";
    touch(empty, "");
    // Reading this file directly throws, as tested above. Here the error arrives as a status text,
    // so a caller gets an answer without a track instead of an exception.
    MusicChoice broken = suggest_music_track(empty, 30, "");
    EXPECT_FALSE(broken.track);
    EXPECT_TRUE(broken.status.starts_with("Musikdatenbank nicht lesbar: ")) << broken.status;
    EXPECT_TRUE(music_tracks_for_player(empty, 30, "").status.starts_with("Musikdatenbank nicht lesbar: "));

    // Having no library is not reported as a problem: the status stays empty, unlike in the two
    // cases before.
    MusicChoice no_library = suggest_music_track(std::nullopt, 30, "");
    EXPECT_FALSE(no_library.track);
    EXPECT_EQ(no_library.status, "");
}

// ---------------------------------------------------------------- the credit

class FixedMeasure : public charts::TextMeasure {
public:
    // Ten units for each byte, so the layout does not depend on installed fonts and the
    // coordinates below can be compared exactly.
    double text_width(std::string_view text, charts::FontRef) const override {
        return 10.0 * static_cast<double>(text.size());
    }
    double line_height(charts::FontRef) const override { return 14; }
};

// An empty mode is stored in the track as it is, which lets a test check the fallback to the mode
// of the video format.
VideoFormat format_with_credit(std::string mode, std::string text) {
    VideoFormat format;
    // The credit tests convert seconds to frames with this rate, so their frame numbers have to
    // change along with it.
    format.fps = 24;
    MusicTrack track;
    track.credit_mode = std::move(mode);
    track.license_text = std::move(text);
    format.music_track = track;
    return format;
}

// Keeps the drawing order and skips other operations such as the background box, so index 0 is the
// first text drawn.
std::vector<charts::TextOp> texts(const charts::DrawList& list) {
    std::vector<charts::TextOp> result;
    for (const auto& op : list.ops)
        if (auto* text = std::get_if<charts::TextOp>(&op)) result.push_back(*text);
    return result;
}

TEST(WrapCreditText, GreedyAtWhiteSpaceLongWordsWholeHyphensKept) {
    // "eins zwei" is exactly 9 characters, so the limit itself still fits. Double spaces and the
    // line break act as one gap.
    EXPECT_EQ(wrap_credit_text("eins zwei  drei\nvier", 9), (std::vector<std::string>{"eins zwei", "drei vier"}));
    // The address is longer than the limit of 10 but is not split; it gets a line of its own.
    EXPECT_EQ(wrap_credit_text("ab https://sehr-lange-adresse x", 10),
              (std::vector<std::string>{"ab", "https://sehr-lange-adresse", "x"}));
    // 9 characters but 11 bytes in UTF-8, so the width must be counted in characters for this to
    // stay on one line.
    EXPECT_EQ(wrap_credit_text("Grün über", 9), (std::vector<std::string>{"Grün über"}));
    EXPECT_TRUE(wrap_credit_text("   ", 10).empty());
}

TEST(LayoutMusicCredit, ClosingCreditOnlyInTheLastSecondsWithAtMostFiveLines) {
    std::string text;
    // Gives 120 words of six characters with their space, 720 in total. At no more than 92 per
    // line that needs at least eight lines, so the limit of five takes effect.
    for (int i = 0; i < 120; ++i) text += "wort" + std::to_string(i % 10) + " ";
    VideoFormat format = format_with_credit("Abspann", text);
    format.music_track->credit_seconds = 0;  // unset: the record's 4 seconds
    format.music_credit_seconds = 4;
    const FixedMeasure measure;
    // 4 seconds at 24 frames per second are 96 frames, so the credit starts at frame 1000 - 96 =
    // 904 and frame 903 is still empty.
    EXPECT_TRUE(layout_music_credit(format, 903, 1000, measure).ops.empty());
    const charts::DrawList list = layout_music_credit(format, 904, 1000, measure);
    ASSERT_FALSE(list.ops.empty());
    const auto* box = std::get_if<charts::RectOp>(&list.ops.front());
    // get_if gives a null pointer for another kind of operation, so this has to stop the test
    // before the box is used.
    ASSERT_TRUE(box);
    EXPECT_EQ((std::array<double, 4>{box->x0, box->y0, box->x1, box->y1}), (std::array<double, 4>{96, 444, 1184, 688}));
    EXPECT_EQ(box->outline, charts::color_to_rgb("#d1d5db"));
    const auto lines = texts(list);
    // One heading and five lines of credit; the rest of the text is dropped.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].text, "Musik und Lizenz");
    EXPECT_EQ(lines[0].font.role, charts::FontRole::watermark);
    EXPECT_EQ(lines[0].colour, charts::color_to_rgb("#374151"));
    // Line height max(16, 14 + 7) = 21.
    for (std::size_t k = 0; k < lines.size(); ++k) {
        // The text is set in by 26 from the corner of the box: 96 + 26 = 122 and 444 + 26 = 470.
        // The sixth line starts at 470 + 5 * 21 = 575, well above the lower edge at 688.
        EXPECT_EQ(lines[k].x, 122);
        EXPECT_EQ(lines[k].y, 470 + 21.0 * static_cast<double>(k));
    }
    EXPECT_LE(lines[1].text.size(), 92u);

    // The track's own seconds win over the record's.
    format.music_track->credit_seconds = 10;
    // 10 seconds are 240 frames, so the first frame with a credit moves to 760.
    EXPECT_FALSE(layout_music_credit(format, 760, 1000, measure).ops.empty());
    EXPECT_TRUE(layout_music_credit(format, 759, 1000, measure).ops.empty());
}

TEST(LayoutMusicCredit, BottomLineOnEveryFrameWithTheFirstWrappedLine) {
    // Both words with their space are 141 characters, too many for one line. The second word is
    // left out, as this mode has no second line.
    const std::string text = std::string(100, 'a') + " " + std::string(40, 'b');
    VideoFormat format = format_with_credit("", text);
    // The track has no mode of its own, so this setting of the video format decides.
    format.music_credit_mode = "Unten einzeilig";
    const FixedMeasure measure;
    // The first, a middle and the last frame: unlike the closing credit, this one does not depend
    // on the time.
    for (std::int64_t frame : {0, 500, 999}) {
        const charts::DrawList list = layout_music_credit(format, frame, 1000, measure);
        ASSERT_EQ(list.ops.size(), 2u);
        const auto& box = std::get<charts::RectOp>(list.ops[0]);
        EXPECT_EQ((std::array<double, 4>{box.x0, box.y0, box.x1, box.y1}), (std::array<double, 4>{32, 696, 1248, 719}));
        const auto& line = std::get<charts::TextOp>(list.ops[1]);
        EXPECT_EQ(line.text, std::string(100, 'a'));
        EXPECT_EQ(line.x, 42);
        EXPECT_EQ(line.y, 700);
        EXPECT_EQ(line.anchor, charts::Anchor::top_left);
    }
}

TEST(LayoutMusicCredit, NothingWithoutTrackTextOrVisibleMode) {
    const FixedMeasure measure;
    // A format without a track must give an empty list and must not fail on the unset optional.
    VideoFormat silent;
    EXPECT_TRUE(layout_music_credit(silent, 0, 10, measure).ops.empty());
    EXPECT_TRUE(layout_music_credit(format_with_credit("Unten einzeilig", ""), 0, 10, measure).ops.empty());
    EXPECT_TRUE(layout_music_credit(format_with_credit("Kein sichtbarer Hinweis", "Text"), 9, 10, measure).ops.empty());
    VideoFormat from_record = format_with_credit("", "Text");
    // Hiding the credit also works through the video format when the track leaves its mode empty.
    from_record.music_credit_mode = "Kein sichtbarer Hinweis";
    EXPECT_TRUE(layout_music_credit(from_record, 9, 10, measure).ops.empty());
}

}  // namespace
