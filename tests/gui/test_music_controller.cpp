// Music on the real workbench: a generated library with sine tracks made by ffmpeg, the question
// before a render with each answer (and what ends up in the video), the suggestion, finding and
// choosing the library, and the player window with a recording preview starter.
#include "gui/brivano_app.h"
#include "gui/charts/preview_controller.h"
#include "gui/common/messages.h"
#include "gui/common/progress_status.h"
#include "gui/settings/settings_controller.h"
#include "gui/settings/settings_model.h"
#include "gui/settings/window/settings_window.h"
#include "gui/video/music_controller.h"
#include "gui/video/video_controller.h"
#include "gui/workbench/main_window.h"
#include "gui/workbench/source_controller.h"
#include "support/temp_dir.h"
#include "support/workbench_bench.h"
#include "video/external_programs.h"
#include "video/subprocess.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>

#include <signal.h>

using namespace brivano;
using namespace brivano::gui;
namespace fs = std::filesystem;
namespace keys = workbench::keys;

namespace {

const fs::path POLL = fs::path(BRIVANO_TEST_DATA) / "cli" / "umfrage.csv";

// Blocks until the program exits, so it is meant for short helper calls. Only stdout is requested
// here; on failure callers look at stderr_tail for the reason.
video::SubprocessResult run(const fs::path& program, const std::vector<std::string>& args) {
    video::SubprocessOptions options;
    options.capture_stdout = true;
    video::Subprocess process(program, args, options);
    return process.wait();
}

// Both programs are needed: ffmpeg makes the tones and ffprobe reads finished videos. The tests
// check this first, because make_sine and probe dereference the result of find_program without
// looking.
bool has_ffmpeg() { return video::find_program("ffmpeg") && video::find_program("ffprobe"); }

// Two seconds of a tone; the library claims longer tracks, and mixing loops them anyway.
void make_sine(const fs::path& file, int frequency) {
    // ffmpeg does not create missing folders for its output. The folder made here is also the one
    // write_library later relies on.
    fs::create_directories(file.parent_path());
    const video::SubprocessResult made = run(
        *video::find_program("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                         "sine=frequency=" + std::to_string(frequency) + ":duration=2", file.string()});
    // ASSERT_TRUE returns from this function only, so a caller goes on to its next track after a
    // failure; the test is still marked as failed.
    ASSERT_TRUE(made.finished()) << made.stderr_tail;
}

// One track of the generated library. It stays an aggregate so that tests can name just the fields
// they care about, in declaration order. The defaults are visible in expected texts: duration 40
// is shown as "0:40 min", and an empty direction as "(unbekannt)". local_path is relative to the
// folder of the database.
struct Row {
    std::string title, creator, license, risk, local_path, direction;
    int duration = 40;
    int quality = 70;
};

// Collects the table and its rows in one SQL string and runs it in a single call. The table is
// created without "if not exists", so the function works once per database file, and the folder
// must already be there because SQLite creates the file but not its folder.
void write_library(const fs::path& database, const std::vector<Row>& rows) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    std::string sql =
        "create table tracks (track_id, title, creator, source, license, license_url, license_risk, "
        "license_risk_reason, page_url, local_path, duration, repeatability_score, playback_fit, "
        "explicit_loop, technical_loop_candidate, music_direction, quality_signal, quality_score, "
        "quality_reason);";
    int id = 0;
    for (const Row& row : rows) {
        // The insert names no columns, so its 19 values must keep the order of the 19 names in the
        // create statement above. For SINE it starts with '1', 'Sinus', 'Ton', '', 'CC BY 4.0'. A
        // column added in one place has to be added in the other at the same position.
        sql += "insert into tracks values ('" + std::to_string(++id) + "', '" + row.title + "', '" + row.creator +
               "', '', '" + row.license + "', '', '" + row.risk + "', '', '', '" + row.local_path + "', " +
               std::to_string(row.duration) + ", 0, '', 0, 0, '" + row.direction + "', '', " +
               std::to_string(row.quality) + ", '');";
    }
    // sqlite3_exec fills this only on an error. It stays null on success, which the failure text
    // checks for and which sqlite3_free accepts.
    char* message = nullptr;
    // EXPECT instead of ASSERT, so that the message is freed and the database closed after a
    // failed statement too.
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// The codecs of a file's streams as ffprobe reports them ("video:h264", "audio:aac") and its comment.
struct Probe {
    // In stream order, so a comparison with a list also fixes that video comes before audio.
    std::vector<std::string> codecs;
    std::string comment;
};
// Asks ffprobe for JSON and picks out two things. Output that cannot be read gives an empty Probe,
// which then fails the comparison in the test instead of throwing out of it.
Probe probe(const fs::path& file) {
    const video::SubprocessResult result =
        run(*video::find_program("ffprobe"),
            {"-v", "error", "-show_entries", "stream=codec_type,codec_name:format_tags=comment", "-of", "json",
             file.string()});
    Probe probe;
    // With false as the last argument, parse does not throw; it returns a discarded value, which
    // the is_object check on the next line turns away.
    const nlohmann::json report = nlohmann::json::parse(result.output, nullptr, false);
    if (!report.is_object()) return probe;
    for (const auto& stream : report.value("streams", nlohmann::json::array()))
        probe.codecs.push_back(stream.value("codec_type", "") + ":" + stream.value("codec_name", ""));
    // Each level falls back to an empty object, so a file without a format block, tags or comment
    // gives "". That is the value expected for a video made without music.
    probe.comment =
        report.value("format", nlohmann::json::object()).value("tags", nlohmann::json::object()).value("comment", "");
    return probe;
}

struct Bench {
    // Declared before app and therefore destroyed after it: the settings file and the videos of
    // the running application lie in this folder.
    test::TempDir dir;
    std::unique_ptr<BrivanoApp> app;
    MainWindow* window = nullptr;
    std::vector<QString> boxes;
    std::vector<QString> questions;
    // Read at the moment a question arrives, so a test must set it before the click that leads to
    // the question.
    Messages::Answer answer = Messages::Answer::No;
    fs::path library;

    // Builds the real application on its own settings file and puts recorders in the place of
    // message boxes and questions, so that no test waits for a person. The window is exposed
    // before any test sends it mouse or key events.
    Bench() {
        app = std::make_unique<BrivanoApp>(dir / "settings.json");
        window = static_cast<MainWindow*>(app->window());
        app->messages().set_presenter(
            [this](Messages::Kind, const QString&, const QString& text) { boxes.push_back(text); });
        // The reply is given inside the call. When a simulated click returns, the question has
        // been recorded and its answer has already taken effect, which lets tests check both
        // without waiting.
        app->messages().set_three_way_asker([this](const QString& text, std::function<void(Messages::Answer)> reply) {
            questions.push_back(text);
            reply(answer);
        });
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        model().set(keys::auto_play, false);
        // Only the path is set here. The cancel case relies on this folder not existing until a
        // job has run.
        test::use_tiny_videos(model(), app->video(), dir / "videos");
        model().set(keys::music_auto_suggest, true);
        model().set(keys::music_include_license, true);
        // Just a path at this point; the file appears when make_library writes it.
        library = dir / "lib" / "music_library.sqlite";
    }
    SettingsModel& model() { return app->settings().model(); }
    MusicController& music() { return app->music(); }
    // A library of the given rows whose audio files exist, configured in the settings.
    void make_library(const std::vector<Row>& rows) {
        // Raised by 110 before each use, so three tracks get 440, 550 and 660 Hz. The audio files
        // come first because make_sine creates the "lib" folder in which write_library then opens
        // its database.
        int frequency = 330;
        for (const Row& row : rows) make_sine(dir / "lib" / row.local_path, frequency += 110);
        write_library(library, rows);
        // Overwrites the library setting with the database file. A test that wants a folder or
        // another path there has to set it after this call.
        model().set(keys::music_library_path, library.string());
    }
    QPushButton* button(QWidget* parent, const char* text) { return test::button(parent, QString::fromUtf8(text)); }
    bool load(const fs::path& path) { return test::load_and_wait_for_preview(*app, path); }
};

// Duration, quality and direction are left at their defaults, which is where "0:40 min",
// "Qualität: 70" and "(unbekannt)" in the expected texts come from.
const Row SINE{
    .title = "Sinus", .creator = "Ton", .license = "CC BY 4.0", .risk = "gelb", .local_path = "audio/sinus.ogg"};

}  // namespace

// Runs the same click once per answer, each time on a fresh Bench so that settings, recorded
// questions and videos of one case cannot reach the next. Checks come in two stages: question and
// status right after the click, streams and comment after the render.
TEST(MusicQuestion, EachAnswerDecidesTheJobAndTheSoundtrack) {
    if (!has_ffmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe missing";
    // Compared in full, so a change of wording or line breaks in the question has to be made here
    // too. The licence line inside it is the same text that the "Ja" case expects as the comment
    // of the video.
    const QString question = QStringLiteral(
        "Passende Musik gefunden:\n\nTitel: Sinus\nUrheber: Ton\nRichtung: (unbekannt)\nDauer: 0:40 min\nLizenz: "
        "CC BY 4.0\n\nLizenztext:\nMusik: Sinus von Ton, CC BY 4.0.\n\nJa = Musik mit sichtbarem Lizenzhinweis ins "
        "Video einbauen.\nNein = Video ohne Musik erzeugen.\nAbbrechen = Videoerzeugung abbrechen.");
    struct Case {
        const char* name;
        Messages::Answer answer;
        bool renders;
        std::vector<std::string> codecs;
        std::string comment;
        // The status directly after the answer, while a render may still be running. Cancelling
        // leaves the text of the suggestion standing; the other two answers replace it.
        const char* music_status;
    };
    const Case cases[] = {
        {"Abbrechen", Messages::Answer::Cancel, false, {}, "", "Musikvorschlag: Sinus (CC BY 4.0)"},
        {"Nein", Messages::Answer::No, true, {"video:h264"}, "", "Video wird ohne Musik erzeugt."},
        {"Ja",
         Messages::Answer::Yes,
         true,
         {"video:h264", "audio:aac"},
         "Musik: Sinus von Ton, CC BY 4.0.",
         "Musik: Sinus (CC BY 4.0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench;
        bench.make_library({SINE});
        ASSERT_TRUE(bench.load(POLL));
        bench.answer = c.answer;
        // Set up before the click so that a signal sent early in the job is counted as well.
        QSignalSpy done(&bench.app->video(), &VideoController::video_done);
        QTest::mouseClick(bench.button(bench.window, "Video Histogramm"), Qt::LeftButton);
        ASSERT_EQ(bench.questions.size(), 1u);
        EXPECT_EQ(bench.questions.front(), question);
        EXPECT_EQ(bench.music().music_status().get(), QString::fromUtf8(c.music_status));
        if (!c.renders) {
            // Stopped before anything of the job happened: no job, inputs and buttons as they were.
            EXPECT_FALSE(bench.app->video().running());
            EXPECT_TRUE(bench.button(bench.window, "Video Histogramm")->isEnabled());
            // Runs the event loop for a moment, so that a job that was merely queued would have
            // time to show itself before the next two checks.
            QTest::qWait(200);
            EXPECT_EQ(done.count(), 0);
            EXPECT_FALSE(fs::exists(bench.dir / "videos"));
            continue;
        }
        ASSERT_TRUE(bench.app->video().running());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !bench.app->video().running(); }, 60000));
        // If the job ended without a video, the text of the last message box is printed as the
        // likely reason.
        ASSERT_EQ(done.count(), 1) << (bench.boxes.empty() ? std::string() : bench.boxes.back().toStdString());
        const auto video = bench.app->video().last_video(video::ChartKind::hist);
        ASSERT_TRUE(video.has_value());
        const Probe streams = probe(*video);
        // "Nein" must give a single h264 stream, "Ja" an additional aac stream; a silent audio
        // track without music would fail here.
        EXPECT_EQ(streams.codecs, c.codecs);
        EXPECT_EQ(streams.comment, c.comment);
    }
}

// Two separate reasons for not asking, tested against a library that does hold a matching track:
// first the switched-off setting through a real render, then the missing ffmpeg through a direct
// call.
TEST(MusicQuestion, NotAskedWhenSwitchedOffOrWithoutLibrary) {
    if (!has_ffmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe missing";
    Bench bench;
    bench.make_library({SINE});
    bench.model().set(keys::music_auto_suggest, false);
    ASSERT_TRUE(bench.load(POLL));
    QTest::mouseClick(bench.button(bench.window, "Video Histogramm"), Qt::LeftButton);
    EXPECT_TRUE(bench.app->video().running());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bench.app->video().running(); }, 60000));
    EXPECT_TRUE(bench.questions.empty());

    // Without ffmpeg no music is proposed, whatever the library holds.
    bench.model().set(keys::music_auto_suggest, true);
    // Codes each reply as a number: 2 for cancelled, 1 for a chosen track, 0 for going on without
    // music. Comparing with the list {0} also proves that the callback came once, and before the
    // call returned.
    std::vector<int> answers;
    bench.music().confirm_music_for_video(1, video::VideoFormat{}, false, [&](MusicController::Answer answer) {
        answers.push_back(answer.cancel ? 2 : answer.track ? 1 : 0);
    });
    EXPECT_EQ(answers, std::vector<int>{0});
    EXPECT_TRUE(bench.questions.empty());
}

// Follows one bench through the states of the library setting: a missing file, a valid database, a
// folder to search and a path from the chooser. The box counts build on each other, so the order
// of the sections matters.
TEST(MusicLibrary, SuggestionFindingAndChoosing) {
    if (!has_ffmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe missing";
    Bench bench;
    bench.model().set(keys::music_library_path, (bench.dir / "nirgends.sqlite").string());
    bench.music().show_music_suggestion();
    ASSERT_EQ(bench.boxes.size(), 1u);
    EXPECT_EQ(bench.boxes.back(),
              QStringLiteral("Keine passende Musikdatenbank oder kein passender lokaler Track gefunden."));
    // Without a library the player reports a message of its own, slightly different from the one
    // above, and creates no window.
    bench.music().open_music_player_window();
    EXPECT_EQ(bench.boxes.back(), QStringLiteral("Keine passende Musikdatenbank oder kein lokaler Track gefunden."));
    EXPECT_EQ(bench.music().player_window(), nullptr);

    bench.make_library({SINE});
    bench.music().show_music_suggestion();
    // The two failed attempts above account for the first two boxes; this is the third.
    ASSERT_EQ(bench.boxes.size(), 3u);
    const QString audio = QString::fromStdString((bench.dir / "lib" / "audio" / "sinus.ogg").string());
    EXPECT_EQ(bench.boxes.back(),
              QStringLiteral("Musikvorschlag:\n\nTitel: Sinus\nUrheber: Ton\nRichtung: "
                             "(unbekannt)\nDauer: 0:40 min\nQualität: 70\nLizenz: CC BY 4.0\nDatei: ") +
                  audio + QStringLiteral("\n\nLizenztext:\nMusik: Sinus von Ton, CC BY 4.0."));
    EXPECT_EQ(bench.app->status().status_var.get(), QStringLiteral("Vorschlag: Sinus (CC BY 4.0)"));

    // A configured folder is searched; the database found in it becomes the setting.
    bench.model().set(keys::music_library_path, (bench.dir / "lib").string());
    const auto found = bench.music().autodetect_music_library_path();
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, bench.library);
    EXPECT_EQ(bench.model().get(keys::music_library_path), bench.library.string());
    EXPECT_EQ(bench.music().music_status().get(),
              QStringLiteral("Musikdatenbank gefunden: ") + QString::fromStdString(bench.library.string()));

    // The chooser does not block; its answer becomes the setting.
    QString title;
    QString filters;
    // Keeps the callback instead of calling it, like a dialog that is still open. That makes the
    // time between asking and answering testable: the setting must still hold the old path there.
    std::function<void(const QString&)> answer;
    bench.music().set_file_chooser([&](const QString& t, const QString& f, std::function<void(const QString&)> chosen) {
        title = t;
        filters = f;
        answer = std::move(chosen);
    });
    bench.music().choose_music_library_path();
    EXPECT_EQ(title, QStringLiteral("Musikdatenbank auswählen"));
    EXPECT_EQ(filters, QStringLiteral("SQLite-Musikdatenbank (*.sqlite *.sqlite3 *.db);;Alle Dateien (*.*)"));
    EXPECT_EQ(bench.model().get(keys::music_library_path), bench.library.string());
    ASSERT_TRUE(answer);
    // This path does not exist. The setting and the status take it over as given, without looking
    // for the file.
    answer(QStringLiteral("/anderswo/music_library.db"));
    EXPECT_EQ(bench.model().get(keys::music_library_path), std::string("/anderswo/music_library.db"));
    EXPECT_EQ(bench.music().music_status().get(), QStringLiteral("Musikdatenbank gewählt: /anderswo/music_library.db"));
}

namespace {

// A player window on three tracks with a preview starter that records starts and stops.
struct PlayerBench : Bench {
    // The starter below appends here, so a reference to an element may become invalid with the
    // next start.
    std::vector<video::CommandLine> started;
    int stopped = 0;
    std::vector<fs::path> opened;
    // Looked up on each search for the player, so a test can make it vanish and return while the
    // window is open.
    bool ffplay = true;

    PlayerBench() {
        // Insertion order and falling quality both give Alpha, Beta, Gamma, and the tests count on
        // those positions. Beta has no creator on purpose, to bring out "unbekannt" in the list.
        make_library({{.title = "Alpha",
                       .creator = "A",
                       .license = "CC0",
                       .risk = "grün",
                       .local_path = "audio/alpha.ogg",
                       .quality = 90},
                      {.title = "Beta",
                       .creator = "",
                       .license = "CC BY 4.0",
                       .risk = "gelb",
                       .local_path = "audio/beta.ogg",
                       .quality = 80},
                      {.title = "Gamma",
                       .creator = "C",
                       .license = "CC BY 4.0",
                       .risk = "gelb",
                       .local_path = "audio/gamma.ogg",
                       .quality = 10}});
        // Stored as text in percent. It appears as "50%" in the detail line and as 0.5 in the
        // preview command.
        model().set(keys::music_volume, std::string("50"));
        // The path is never run, because the starter set next only records the command.
        music().set_ffplay_finder([this]() -> std::optional<fs::path> {
            if (!ffplay) return std::nullopt;
            return fs::path("/opt/player/ffplay");
        });
        // A starter returns the function that ends its preview. Here that function just counts, so
        // started.size() minus stopped is the number of previews still playing.
        music().set_player_starter([this](const video::CommandLine& command) -> std::function<void()> {
            started.push_back(command);
            return [this] { ++stopped; };
        });
        music().set_opener([this](const fs::path& path) { opened.push_back(path); });
    }
    // Needs an open player window; player_window() is null before opening and after closing.
    QListWidget* list() { return music().player_window()->findChild<QListWidget*>(); }
    QString audio(const char* name) { return QString::fromStdString((dir / "lib" / "audio" / name).string()); }
};

}  // namespace

TEST(MusicPlayer, WindowListsTracksAndKeysMoveTheSelection) {
    if (!has_ffmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe missing";
    PlayerBench bench;
    bench.music().open_music_player_window();
    QDialog* window = bench.music().player_window();
    ASSERT_NE(window, nullptr);
    // Focus is given to a window only once it is shown, so the focus check further down depends on
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Musikvorschläge"));
    EXPECT_EQ(window->size(), QSize(760, 480));
    QListWidget* list = bench.list();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Alpha - A [CC0]"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Beta - unbekannt [CC BY 4.0]"));
    EXPECT_TRUE(list->hasFocus());
    EXPECT_EQ(list->selectedItems(), QList<QListWidgetItem*>{list->item(0)});
    EXPECT_EQ(bench.music().detail_text(),
              QStringLiteral("Alpha | 0:40 min | Lautstärke Video: 50% | Datei: ") + bench.audio("alpha.ogg"));

    // One input and the row expected to be selected after it.
    struct Step {
        const char* what;
        std::function<void()> act;
        int index;
    };
    // The steps build on each other, starting from row 0: 1, 2, 2, 1, 0, 0, 1. Both ends are
    // tried, and the selection stops there instead of wrapping round. Keys and the "<" and ">"
    // buttons are mixed because they must move the same selection.
    const std::vector<Step> steps = {
        {"Right", [&] { QTest::keyClick(list, Qt::Key_Right); }, 1},
        {"Right again", [&] { QTest::keyClick(list, Qt::Key_Right); }, 2},
        {"Right at the end", [&] { QTest::keyClick(list, Qt::Key_Right); }, 2},
        {"<", [&] { QTest::mouseClick(bench.button(window, "<"), Qt::LeftButton); }, 1},
        {"Left", [&] { QTest::keyClick(list, Qt::Key_Left); }, 0},
        {"Left at the start", [&] { QTest::keyClick(list, Qt::Key_Left); }, 0},
        {">", [&] { QTest::mouseClick(bench.button(window, ">"), Qt::LeftButton); }, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(bench.music().selected_index(), step.index);
        // The controller's index and the highlighted row are compared separately, as either could
        // change without the other.
        EXPECT_EQ(list->selectedItems(), QList<QListWidgetItem*>{list->item(step.index)});
    }
    EXPECT_TRUE(bench.music().detail_text().startsWith(QStringLiteral("Beta | ")));
    // Moving through the list must not start a preview by itself.
    EXPECT_TRUE(bench.started.empty());
}

// Counts starts and stops through all the ways a preview can begin or end: button, Space, Return,
// closing the window and ending the application. After each start, stopped must be exactly one
// behind started.
TEST(MusicPlayer, OnePreviewAtATimeAndNoneAfterTheWindow) {
    if (!has_ffmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe missing";
    PlayerBench bench;
    bench.music().open_music_player_window();
    QDialog* window = bench.music().player_window();
    ASSERT_NE(window, nullptr);
    QListWidget* list = bench.list();

    QTest::mouseClick(bench.button(window, "Play"), Qt::LeftButton);
    ASSERT_EQ(bench.started.size(), 1u);
    // Refers into the vector, so it is used only until the next preview is started.
    const video::CommandLine& first = bench.started.front();
    EXPECT_EQ(first.program, "/opt/player/ffplay");
    // 50 percent becomes 0.5 and is written with three decimals. This check pins the text itself,
    // while the next one compares with whatever ffplay_preview_command produces.
    EXPECT_NE(std::find(first.args.begin(), first.args.end(), "volume=0.500"), first.args.end());
    EXPECT_EQ(first.args, (video::ffplay_preview_command(bench.dir / "lib" / "audio" / "alpha.ogg", 0.5).args));
    EXPECT_EQ(bench.stopped, 0);
    EXPECT_EQ(bench.app->status().status_var.get(), QStringLiteral("Spiele Vorschau: Alpha"));

    // The next track by key, played by key: the first preview is stopped before the second starts.
    QTest::keyClick(list, Qt::Key_Right);
    QTest::keyClick(list, Qt::Key_Space);
    ASSERT_EQ(bench.started.size(), 2u);
    EXPECT_EQ(bench.stopped, 1);
    EXPECT_EQ(bench.started.back().args,
              (video::ffplay_preview_command(bench.dir / "lib" / "audio" / "beta.ogg", 0.5).args));
    // Plays the selected track, Beta, again. The same track is restarted as well: the running
    // preview is stopped and a third one begins.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(bench.started.size(), 3u);
    EXPECT_EQ(bench.stopped, 2);
    EXPECT_TRUE(bench.music().preview_running());

    QTest::mouseClick(bench.button(window, "Schließen"), Qt::LeftButton);
    EXPECT_EQ(bench.stopped, 3);
    EXPECT_FALSE(bench.music().preview_running());
    // The preview ends at once with the click, but the window pointer may be cleared only after
    // further events, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bench.music().player_window() == nullptr; }, 2000));

    // The program's end stops a preview whose window is still open.
    bench.music().open_music_player_window();
    QTest::keyClick(bench.list(), Qt::Key_Return);
    EXPECT_EQ(bench.started.size(), 4u);
    // Destroys the application while the bench and its counter still exist, so the stop can be
    // counted. Nothing that goes through app may be used after this.
    bench.app.reset();
    EXPECT_EQ(bench.stopped, 4);
}

// Goes down the chain of fallbacks one step at a time: no player found, player fails to start,
// desktop fails too, file gone. The replaced functions stay in place for the later steps.
TEST(MusicPlayer, WithoutAPlayerTheDesktopOpensTheFile) {
    if (!has_ffmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe missing";
    PlayerBench bench;
    bench.music().open_music_player_window();
    ASSERT_NE(bench.music().player_window(), nullptr);

    // With no player found the starter is not called at all; the file goes straight to the opener.
    bench.ffplay = false;
    bench.music().play_selected_track();
    EXPECT_TRUE(bench.started.empty());
    ASSERT_EQ(bench.opened.size(), 1u);
    EXPECT_EQ(bench.opened.back(), bench.dir / "lib" / "audio" / "alpha.ogg");
    EXPECT_EQ(bench.app->status().status_var.get(), QStringLiteral("Öffne Musik in Standard-App: Alpha"));

    // A player that cannot start falls back the same way.
    bench.ffplay = true;
    bench.music().set_player_starter(
        [](const video::CommandLine&) -> std::function<void()> { throw video::ProgramStartError("ffplay", ENOENT); });
    bench.music().play_selected_track();
    EXPECT_EQ(bench.opened.size(), 2u);
    // The starter threw and so handed back no stop function, which must not leave a preview marked
    // as running.
    EXPECT_FALSE(bench.music().preview_running());

    // When the desktop refuses too, the user is told why.
    bench.music().set_opener([](const fs::path&) { throw std::runtime_error("kein Programm"); });
    bench.music().play_selected_track();
    ASSERT_FALSE(bench.boxes.empty());
    EXPECT_TRUE(bench.boxes.back().startsWith(QStringLiteral("Musik konnte nicht geöffnet werden:\n")));

    // A file that went away meanwhile is reported, and nothing is started.
    fs::remove(bench.dir / "lib" / "audio" / "alpha.ogg");
    bench.music().play_selected_track();
    // The message is "nicht gefunden" and not "nicht geöffnet", although the opener still throws.
    // This shows that the file is checked before anything tries to play it.
    EXPECT_EQ(bench.boxes.back(), QStringLiteral("Audiodatei nicht gefunden:\n") + bench.audio("alpha.ogg"));
    EXPECT_EQ(bench.opened.size(), 2u);
}

// Uses real processes where the other player tests only count calls, and checks that a stopped
// preview is really gone from the system.
TEST(MusicPlayer, ThePreviewProcessIsStoppedForTheNextAndWithTheWindow) {
    if (!has_ffmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe missing";
    PlayerBench bench;
    // A stand-in player that tells its process id and plays for a long time.
    const fs::path pids = bench.dir / "pids.txt";
    const fs::path player = bench.dir / "ffplay";
    {
        std::ofstream script(player);
        // exec replaces the shell with sleep under the same process id, so the id written to the
        // file belongs to the process that has to be stopped. The line is appended, giving one
        // line per start. The inner block closes the file before it is run.
        script << "#!/bin/sh\necho $$ >> '" << pids.string() << "'\nexec sleep 30\n";
    }
    fs::permissions(player, fs::perms::owner_all);
    bench.music().set_ffplay_finder([&]() -> std::optional<fs::path> { return player; });
    // An empty function takes out the recorder set by PlayerBench, so that the controller starts
    // the program itself.
    bench.music().set_player_starter(MusicController::PlayerStarter{});
    // Reads the whole file anew on each call, because the script writes its id some time after the
    // start. A missing file gives an empty list, and lines without a number are skipped.
    auto started_pids = [&] {
        std::vector<pid_t> result;
        std::ifstream in(pids);
        long pid = 0;
        std::string line;
        while (std::getline(in, line)) {
            if (std::from_chars(line.data(), line.data() + line.size(), pid).ec == std::errc{})
                result.push_back(static_cast<pid_t>(pid));
        }
        return result;
    };
    // Signal 0 delivers nothing and only tests whether the process exists. A process that has
    // ended but has not been waited for still counts as existing, so "not alive" also means that
    // it was collected.
    auto alive = [](pid_t pid) { return ::kill(pid, 0) == 0; };

    bench.music().open_music_player_window();
    ASSERT_NE(bench.music().player_window(), nullptr);
    bench.music().play_selected_track();
    ASSERT_TRUE(QTest::qWaitFor([&] { return started_pids().size() == 1; }, 5000));
    const pid_t first = started_pids()[0];
    EXPECT_TRUE(alive(first));

    bench.music().play_selected_track();
    ASSERT_TRUE(QTest::qWaitFor([&] { return started_pids().size() == 2; }, 5000));
    const pid_t second = started_pids()[1];
    // The waits are far shorter than the 30 seconds of sleep, so a process that disappears here
    // was stopped and did not simply run out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alive(first); }, 3000));
    EXPECT_TRUE(alive(second));

    bench.music().player_window()->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alive(second); }, 3000));
    EXPECT_FALSE(bench.music().preview_running());
}

// Clicks the buttons on the settings page instead of calling the controller, to show that they are
// wired to it.
TEST(MusicLibrary, TheSettingsPageButtonsReachTheMusic) {
    if (!has_ffmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe missing";
    Bench bench;
    bench.make_library({SINE});
    // Set to the folder after make_library so that "Finden" has something to find.
    bench.model().set(keys::music_library_path, (bench.dir / "lib").string());
    bench.app->settings_window().open_settings_window(QStringLiteral("Video"));
    // Searches all top-level widgets, since the settings page need not lie in the main window. The
    // visibility test passes over buttons with the same text on pages that are not shown.
    auto find_button = [](const char* text) -> QPushButton* {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QPushButton* b : top->findChildren<QPushButton*>())
                if (b->text() == QString::fromUtf8(text) && b->isVisible()) return b;
        return nullptr;
    };
    for (const char* text : {"Finden", "Wählen...", "Vorschlag/Lizenz", "Player..."}) {
        SCOPED_TRACE(text);
        QPushButton* b = find_button(text);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->isEnabled());
    }
    QTest::mouseClick(find_button("Finden"), Qt::LeftButton);
    const QString status = QStringLiteral("Musikdatenbank gefunden: ") + QString::fromStdString(bench.library.string());
    // It is enough that some label carries the status text; which window holds it is left open.
    bool shown = false;
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QLabel* label : top->findChildren<QLabel*>()) shown = shown || label->text() == status;
    EXPECT_TRUE(shown);

    QTest::mouseClick(find_button("Player..."), Qt::LeftButton);
    ASSERT_NE(bench.music().player_window(), nullptr);
    // The one track is SINE, so the player reads the library that "Finden" has just put into the
    // setting.
    EXPECT_EQ(bench.music().player_tracks().size(), 1u);
}
