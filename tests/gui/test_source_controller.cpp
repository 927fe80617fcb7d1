// Opening sources in the real workbench: loads and detections on real worker threads, the
// remembered selections in a real settings file.
#include "core/readers/load_source.h"
#include "core/settings_file.h"
#include "gui/brivano_app.h"
#include "gui/common/messages.h"
#include "gui/common/progress_status.h"
#include "gui/settings/settings_controller.h"
#include "gui/settings/settings_model.h"
#include "gui/task_runner.h"
#include "gui/workbench/main_window.h"
#include "gui/workbench/source_controller.h"
#include "support/temp_dir.h"
#include "workbench/source_selection.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QSignalSpy>
#include <QTest>

#include <fstream>
#include <functional>
#include <optional>

using namespace brivano;
using namespace brivano::gui;
namespace keys = workbench::keys;
using core::Json;

namespace {

// Opens data files in a real BrivanoApp and checks which fields, suggestion and remembered
// settings end up current. A test may first prepare a settings document, then builds a Bench on
// it, starts a load through SourceController or a menu command and waits for signals, because
// loading and detection run on worker threads. The end of a successful detection is seen as
// suggestions_shown, a failed load as a message box. Questions are captured and answered No at
// once unless a test holds them. Results are read from the model, the controller's variables and
// the settings file.
const std::filesystem::path READERS = std::filesystem::path(BRIVANO_TEST_DATA) / "readers";

// Binary mode keeps the line ends as written. The stream closes on return, so the file is complete
// before anything loads it.
void write_text(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Four fields where the best triple is Jahr/Partei/Stimmen and Notiz/Partei/Stimmen comes second.
const char* VOTES_CSV =
    "Jahr;Partei;Stimmen;Notiz\n2019;A;10;x\n2019;B;20;y\n2020;A;15;x\n2020;B;12;y\n2021;A;18;z\n2021;B;30;z\n";

// Builds a remembered record from the three field names plus further settings. With {"top_count":
// 7} as extra it has four entries.
Json selection(const std::string& time, const std::string& category, const std::string& value,
               Json extra = Json::object()) {
    Json s = Json::object();
    s["time_field"] = time;
    s["category_field"] = category;
    s["value_field"] = value;
    // Runs after the three names are set, so an entry of the same name in extra would replace one
    // of them.
    for (auto it = extra.begin(); it != extra.end(); ++it) s[it.key()] = it.value();
    return s;
}

// A captured yes/no question together with the callback that continues the work waiting for it.
struct Question {
    QString text;
    // Can be called long after the question came up, which is how the tests produce late answers.
    std::function<void(bool)> answer;
};

// The workbench on a settings file of its own, boxes and questions captured.
struct Bench {
    // Has to come first: settings_path is initialised from it, and destruction in reverse order
    // keeps the folder until the app is gone.
    test::TempDir dir;
    std::filesystem::path settings_path = dir / "settings.json";
    std::unique_ptr<BrivanoApp> app;
    std::vector<std::pair<Messages::Kind, QString>> shown;
    std::vector<Question> questions;
    // Questions are answered "Nein" at once unless a test holds them to answer itself.
    bool hold_questions = false;

    // With a document the app starts on an existing settings file, without one on an empty folder.
    explicit Bench(const std::optional<Json>& document = std::nullopt) {
        // Has to be written before the app is constructed, because the app takes its remembered
        // sources from this file at start-up.
        if (document) write_text(settings_path, core::dump_json(*document));
        app = std::make_unique<BrivanoApp>(settings_path);
        app->messages().set_presenter(
            [this](Messages::Kind kind, const QString&, const QString& text) { shown.emplace_back(kind, text); });
        app->messages().set_asker([this](const QString&, const QString& text, std::function<void(bool)> answer) {
            // Stored before any reply, so the text is on record even when No follows immediately.
            questions.push_back({text, answer});
            if (!hold_questions) answer(false);
        });
    }
    SourceController& sources() { return app->sources(); }
    SettingsModel& model() { return app->settings().model(); }
    ProgressStatus& status() { return app->status(); }

    // Puts a file in the bench's folder. Tests that need the path inside the settings document use
    // a separate folder, since this one does not exist until the Bench does.
    std::filesystem::path file(const std::string& name, const std::string& text) {
        auto path = dir / name;
        write_text(path, text);
        return path;
    }
    // Loads and waits until the detection of that file was shown (or a failure was reported).
    bool load_and_wait(const std::filesystem::path& path, std::optional<QString> dataset = std::nullopt) {
        // The spy is connected before the load starts, so the signal cannot be missed.
        QSignalSpy shown_spy(&sources(), &SourceController::suggestions_shown);
        // Boxes from earlier steps are counted first, so that an old one does not end the wait.
        size_t failures = shown.size();
        sources().load_file(QString::fromStdString(path.string()), dataset);
        // Returns true for a shown detection and also for a new box of any kind; false means that
        // 20 seconds passed. Callers therefore still have to look at shown to tell success from
        // failure.
        return QTest::qWaitFor([&] { return shown_spy.count() > 0 || shown.size() > failures; }, 20000);
    }
    QStringList fields() { return sources().fields().stringList(); }
    // The order is time, category, value, the same as in triple_of, so the two results can be
    // compared directly.
    std::vector<std::string> triple() {
        return {model().get(keys::time_field), model().get(keys::category_field), model().get(keys::value_field)};
    }
    Json saved() { return core::read_settings_file(settings_path).document; }
};

std::vector<std::string> triple_of(const core::FieldSuggestion& s) {
    return {s.time_field, s.category_field, s.value_field};
}

}  // namespace

// --- opening each kind of file ---

struct OpenCase {
    // Becomes part of the test's name, so it may hold just letters, digits and underscores.
    const char* name;
    // Called inside the test with its Bench, because a generated file has to go into a folder that
    // exists by then.
    std::function<std::filesystem::path(Bench&)> make;
    QStringList fields;
    // For the CSV and XLSX cases this is the file name, for SQLite the name of a table or view.
    std::string dataset;
};

class OpenSource : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenSource, FieldsSuggestionAppliedAndRemembered) {
    Bench bench;
    const OpenCase& c = GetParam();
    auto path = c.make(bench);
    ASSERT_TRUE(bench.load_and_wait(path));
    // The text after << is evaluated when the check fails, and then shown has an element, so
    // front() is valid there.
    ASSERT_TRUE(bench.shown.empty()) << bench.shown.front().second.toStdString();

    SourceController& sources = bench.sources();
    ASSERT_NE(sources.source(), nullptr);
    EXPECT_EQ(bench.fields(), c.fields);
    EXPECT_EQ(sources.dataset_var.get().toStdString(), c.dataset);
    EXPECT_EQ(sources.file_var.get().toStdString(), path.string());
    QStringList preview;
    // The preview has one line per field in file order, for example "Feld: Jahr".
    for (const QString& f : c.fields) preview << QStringLiteral("Feld: ") + f;
    EXPECT_EQ(sources.preview_lines().stringList(), preview);

    // The best suggestion is applied and its row selected.
    ASSERT_FALSE(sources.suggestion_list().empty());
    // The list is ordered from best to worst, so its front is what must have been applied without
    // any user action.
    EXPECT_EQ(bench.triple(), triple_of(sources.suggestion_list().front()));
    // Rows and suggestions match one to one, which is what lets a row number serve as an index
    // into the list.
    EXPECT_EQ(sources.suggestions().rowCount(), static_cast<int>(sources.suggestion_list().size()));
    ASSERT_TRUE(sources.suggestion_selection().currentIndex().isValid());
    EXPECT_EQ(sources.suggestion_selection().currentIndex().row(), 0);

    EXPECT_EQ(bench.status().summary_var.get().toStdString(), "Geladen: " + path.string() + " / " + c.dataset + ".");
    EXPECT_EQ(bench.status().row_count_var.get(),
              QStringLiteral("%1 Zeilen wurden analysiert.").arg(sources.source()->row_count()));

    // Installing wrote last_source and the source's own record.
    Json saved = bench.saved();
    ASSERT_TRUE(saved.contains("last_source"));
    EXPECT_EQ(saved["last_source"]["path"], path.string());
    EXPECT_EQ(saved["last_source"]["dataset"], c.dataset);
    // The record is filed under a key made from path and data set, so two tables of one database
    // do not share their settings.
    EXPECT_TRUE(saved["settings_by_source"].contains(sources.source_key()));
}

// The CSV is written for the test, while the other two are read from the shared test data and must
// stay unchanged. No data set is named for the database, so v_poll_values is the controller's own
// choice among its tables and views.
INSTANTIATE_TEST_SUITE_P(Kinds, OpenSource,
                         ::testing::Values(OpenCase{"csv",
                                                    [](Bench& b) { return b.file("stimmen.csv", VOTES_CSV); },
                                                    {"Jahr", "Partei", "Stimmen", "Notiz"},
                                                    "stimmen.csv"},
                                           OpenCase{"xlsx",
                                                    [](Bench&) { return READERS / "openpyxl.xlsx"; },
                                                    {"Datum", "Partei", "Prozent", "Notiz"},
                                                    "openpyxl.xlsx"},
                                           OpenCase{"sqlite",
                                                    [](Bench&) { return READERS / "polls.sqlite"; },
                                                    {"datum", "partei", "prozent"},
                                                    "v_poll_values"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- wide tables ---

// Parties in rows, election days in columns.
const char* ELECTIONS_CSV = "Partei;2021-09-26;2025-02-23\nA;25,7;16,4\nB;24,1;28,5\nC;;4\n";

TEST(WideTable, AppliedWideSuggestionMakesItsLongReadingCurrent) {
    Bench bench;
    // Parties in rows, election days in columns: the wide reading beats the long one (which takes
    // an election day for the time).
    auto path = bench.file("wahlen.csv", ELECTIONS_CSV);
    ASSERT_TRUE(bench.load_and_wait(path));
    ASSERT_TRUE(bench.shown.empty()) << bench.shown.front().second.toStdString();
    SourceController& sources = bench.sources();
    // A copy, because the later detection fills the controller's list again while the rows used
    // below refer to this one.
    const std::vector<core::FieldSuggestion> list = sources.suggestion_list();
    // At least two are needed: the front is used as the wide suggestion and the back as the long
    // one.
    ASSERT_GE(list.size(), 2u);
    ASSERT_TRUE(list.front().is_wide());
    ASSERT_FALSE(list.back().is_wide());
    EXPECT_TRUE(
        sources.suggestions().stringList().front().contains(QStringLiteral("breite Tabelle: Zeiträume in Spalten")));

    // The best suggestion was applied: its long reading is the source, with exactly its fields.
    const QStringList file_fields{"Partei", "2021-09-26", "2025-02-23"};
    const QStringList long_fields{"Zeitraum", "Partei", "Wert"};
    EXPECT_EQ(bench.triple(), (std::vector<std::string>{"Zeitraum", "Partei", "Wert"}));
    EXPECT_EQ(bench.fields(), long_fields);
    EXPECT_EQ(sources.preview_lines().stringList().front(), QStringLiteral("Feld: Zeitraum"));
    // The reading is an object of its own; the table as loaded stays available beside it.
    ASSERT_NE(sources.source(), sources.loaded_source());
    // Three parties times two election days give six cells. The cell of party C for 2021-09-26 is
    // empty and yields no row, which leaves five.
    EXPECT_EQ(sources.source()->row_count(), 5u);
    // The reading keeps the path of the file it was made from.
    EXPECT_EQ(sources.source()->path, path.string());
    EXPECT_EQ(sources.loaded_source()->fields(), (std::vector<std::string>{"Partei", "2021-09-26", "2025-02-23"}));

    // A long suggestion brings the loaded table back, the wide one its reading again; applying
    // the same reading twice keeps it.
    QSignalSpy cleared(&sources, &SourceController::preview_cache_clear_requested);
    // Selects a row as a click in the list would and then applies it. The selection has to come
    // first, since apply_selected_suggestion takes no row of its own.
    auto apply_row = [&](size_t row) {
        sources.suggestion_selection().setCurrentIndex(sources.suggestions().index(static_cast<int>(row)),
                                                       QItemSelectionModel::ClearAndSelect);
        sources.apply_selected_suggestion();
    };
    // The last row is a long suggestion, so this switches from the reading back to the table and
    // requests the first cache clearing.
    apply_row(list.size() - 1);
    EXPECT_EQ(sources.source(), sources.loaded_source());
    EXPECT_EQ(bench.fields(), file_fields);
    EXPECT_EQ(bench.triple(), triple_of(list.back()));
    // Returns to the wide suggestion, which changes the source again and requests the second
    // clearing.
    apply_row(0);
    // Kept so that the next call can be shown to leave the same object in place instead of
    // building an equal one.
    const core::DataSourcePtr reading = sources.source();
    EXPECT_NE(reading, sources.loaded_source());
    EXPECT_EQ(bench.fields(), long_fields);
    EXPECT_EQ(bench.triple(), triple_of(list.front()));
    apply_row(0);
    EXPECT_EQ(sources.source(), reading);
    // Three rows were applied but the source changed twice; the repeated row must not clear the
    // cache.
    EXPECT_EQ(cleared.count(), 2);

    // Detecting again inspects the file, not its reading.
    QSignalSpy shown(&sources, &SourceController::suggestions_shown);
    sources.inspect_current();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.count() > 0; }, 20000));
    ASSERT_FALSE(sources.suggestion_list().empty());
    // The current reading has no election days as columns any more. Finding a wide suggestion
    // again therefore shows that the loaded table was inspected.
    EXPECT_TRUE(sources.suggestion_list().front().is_wide());
    // The new detection does not push the user back to the columns of the file.
    EXPECT_EQ(bench.fields(), long_fields);
}

TEST(WideTable, RememberedWideSelectionIsRestoredOnceTheDetectionFoundIt) {
    // The key of the record contains the path of the file, so the file's folder has to exist
    // before the Bench and its settings document.
    test::TempDir files;
    auto path = files / "wahlen.csv";
    write_text(path, ELECTIONS_CSV);
    std::string key = workbench::source_key(path.string(), "wahlen.csv");
    Json doc = Json::object();
    doc["settings_by_source"] = Json::object();
    // Zeitraum and Wert are not columns of the file; they come into being with the long reading.
    // The record can therefore not be matched right after loading.
    doc["settings_by_source"][key] = selection("Zeitraum", "Partei", "Wert", Json{{"top_count", 7}});
    Bench bench(doc);
    ASSERT_TRUE(bench.load_and_wait(path));
    EXPECT_EQ(bench.triple(), (std::vector<std::string>{"Zeitraum", "Partei", "Wert"}));
    // The setting kept in the record comes back with the fields; the number 7 from the file is the
    // text "7" in the model.
    EXPECT_EQ(bench.model().get(keys::top_count), "7");
    // Restoring the names alone would not do: the reading that contains them has to be current as
    // well.
    EXPECT_NE(bench.sources().source(), bench.sources().loaded_source());
    EXPECT_TRUE(bench.questions.empty());
}

// --- newest load wins, failures keep the current source ---

TEST(SourceLoading, QuickSwitchingInstallsOnlyTheNewest) {
    Bench bench;
    // A large first file, so that its load is still running when the second is chosen.
    std::string big = "Jahr;Partei;Stimmen\n";
    // 300,000 rows with years 1900 to 1999 and parties P0 to P49; i = 123, for example, gives
    // "1923;P23;1".
    for (int i = 0; i < 300000; ++i) big += std::to_string(1900 + i % 100) + ";P" + std::to_string(i % 50) + ";1\n";
    auto slow = bench.file("gross.csv", big);
    auto quick = bench.file("stimmen.csv", VOTES_CSV);
    QSignalSpy installed(&bench.sources(), &SourceController::source_changed);
    // Started without waiting, so that the next load overtakes it.
    bench.sources().load_file(QString::fromStdString(slow.string()));
    ASSERT_TRUE(bench.load_and_wait(quick));
    // Let anything the first load might still deliver arrive.
    QTest::qWait(300);
    // Reaches zero once the worker of the overtaken load has finished too. Checking earlier could
    // pass simply because the old result was not there yet.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bench.app->tasks().running() == 0; }, 20000));
    // A worker's last result may still be queued for the GUI thread when the count reaches zero;
    // this lets it be delivered.
    QTest::qWait(50);
    // Two loads ran and one was installed; a 2 would mean that the outdated result got through.
    EXPECT_EQ(installed.count(), 1);
    EXPECT_EQ(bench.sources().source()->path, quick.string());
    EXPECT_EQ(bench.fields(), (QStringList{"Jahr", "Partei", "Stimmen", "Notiz"}));
    EXPECT_TRUE(bench.shown.empty());
}

TEST(SourceLoading, FailedLoadKeepsTheCurrentSourceAndItsFileLine) {
    Bench bench;
    auto good = bench.file("stimmen.csv", VOTES_CSV);
    ASSERT_TRUE(bench.load_and_wait(good));
    // The extension selects a reader for XLSX, which is a ZIP container, and the plain text then
    // makes it fail.
    auto broken = bench.file("kaputt.xlsx", "not a zip");
    // Connected after the good load, so that the count belongs to the failed one.
    QSignalSpy refresh(&bench.sources(), &SourceController::refresh_requested);
    // True here comes from the new message box, not from a finished detection.
    ASSERT_TRUE(bench.load_and_wait(broken));
    ASSERT_EQ(bench.shown.size(), 1u);
    EXPECT_EQ(bench.shown[0].first, Messages::Kind::Error);
    EXPECT_EQ(bench.sources().source()->path, good.string());
    // The line must name the source still in use, not the file that failed.
    EXPECT_EQ(bench.sources().file_var.get().toStdString(), good.string());
    EXPECT_EQ(refresh.count(), 1);  // the current source is drawn again
    EXPECT_EQ(bench.status().status_var.get(), QStringLiteral("Fehler."));
}

// An input that gives nothing to draw. It either fails to load with a box and no source, or it
// loads and the detection finds no usable combination.
struct BadInput {
    const char* name;
    std::function<std::filesystem::path(Bench&)> make;
    bool error_box;       // a box, or the detection reports that nothing fits
    const char* message;  // the box's exact text, when it is fixed
};

class BadSource : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadSource, SaysWhatIsWrongInGerman) {
    Bench bench;
    const BadInput& c = GetParam();
    // Connected before the load, although the request is checked at the very end.
    QSignalSpy settings_window(&bench.sources(), &SourceController::settings_window_requested);
    ASSERT_TRUE(bench.load_and_wait(c.make(bench)));
    if (c.error_box) {
        ASSERT_EQ(bench.shown.size(), 1u);
        EXPECT_EQ(bench.shown[0].first, Messages::Kind::Error);
        // A null message means that the wording is not pinned; the box then just has to say
        // something.
        if (c.message)
            EXPECT_EQ(bench.shown[0].second.toStdString(), c.message);
        else
            EXPECT_FALSE(bench.shown[0].second.isEmpty());
        // Nothing was loaded before in this bench, so a failure leaves no source at all, and the
        // file line keeps its initial text.
        EXPECT_EQ(bench.sources().source(), nullptr);
        EXPECT_EQ(bench.sources().file_var.get(), QStringLiteral("Keine Datei geladen"));
    } else {
        EXPECT_TRUE(bench.shown.empty());
        EXPECT_EQ(bench.status().status_var.get(), QStringLiteral("Keine geeignete Feldkombination gefunden."));
        // The CSV has a header but no rows, and its column names are not offered as fields.
        EXPECT_TRUE(bench.fields().isEmpty());
        // wait() counts signals that arrive during the call, not earlier ones. The request for the
        // settings window therefore has to come after the detection was shown.
        ASSERT_TRUE(settings_window.wait(2000));
        // The first argument of the first signal is the section to open.
        EXPECT_EQ(settings_window.front().front().toString(), QStringLiteral("Daten"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, BadSource,
    ::testing::Values(BadInput{"header_only", [](Bench& b) { return b.file("kopf.csv", "Jahr;Partei;Stimmen\n"); },
                               false, nullptr},
                      BadInput{"sqlite_without_tables", [](Bench&) { return READERS / "empty.sqlite"; }, true,
                               core::SQLITE_WITHOUT_DATASETS},
                      BadInput{"missing_file", [](Bench& b) { return b.dir / "fehlt.csv"; }, true, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// --- remembered selections ---

TEST(RememberedSelection, OwnRecordRestoresFieldsAndSettings) {
    test::TempDir files;
    auto path = files / "stimmen.csv";
    write_text(path, VOTES_CSV);
    // The data set of a CSV is its file name, which is why the name appears both in the path and
    // as the second part.
    std::string key = workbench::source_key(path.string(), "stimmen.csv");
    Json doc = Json::object();
    doc["settings_by_source"] = Json::object();
    // The second suggestion, remembered with a setting of its own.
    doc["settings_by_source"][key] = selection("Notiz", "Partei", "Stimmen", Json{{"top_count", 7}});
    Bench bench(doc);
    ASSERT_TRUE(bench.load_and_wait(path));
    // The best suggestion for this file would be Jahr/Partei/Stimmen, so Notiz as the time field
    // can come only from the record.
    EXPECT_EQ(bench.triple(), (std::vector<std::string>{"Notiz", "Partei", "Stimmen"}));
    EXPECT_EQ(bench.model().get(keys::top_count), "7");
    // Rows count from zero: the remembered triple is the second suggestion, and the list marks
    // that row instead of the best one.
    EXPECT_EQ(bench.sources().suggestion_selection().currentIndex().row(), 1);
    EXPECT_FALSE(bench.sources().selection_from_settings());
    // A source with a record of its own must not lead to the question about defaults.
    EXPECT_TRUE(bench.questions.empty());
}

TEST(RememberedSelection, VanishedFieldLetsTheBestSuggestionApplyAndLeavesOtherRecords) {
    test::TempDir files;
    auto path = files / "stimmen.csv";
    write_text(path, VOTES_CSV);
    std::string key = workbench::source_key(path.string(), "stimmen.csv");
    Json doc = Json::object();
    doc["settings_by_source"] = Json::object();
    // "Gone" is not a column of the file. One missing name is enough to reject the record as a
    // whole, including the two names that exist and the top_count.
    doc["settings_by_source"][key] = selection("Jahr", "Partei", "Gone", Json{{"top_count", 7}});
    // Here top_count is the text "3", not a number, so that a rewrite which tidied up foreign
    // records would be noticed.
    Json foreign = selection("a", "b", "c", Json{{"top_count", "3"}});
    doc["settings_by_source"]["/anderswo/x.csv|x.csv"] = foreign;
    Bench bench(doc);
    ASSERT_TRUE(bench.load_and_wait(path));
    EXPECT_EQ(bench.triple(), (std::vector<std::string>{"Jahr", "Partei", "Stimmen"}));
    EXPECT_NE(bench.model().get(keys::top_count), "7");  // nothing of the record was used
    // Compares the entire record, after the load has written the file again for its own source.
    EXPECT_EQ(bench.saved()["settings_by_source"]["/anderswo/x.csv|x.csv"], foreign);
}

TEST(RememberedSelection, LeftoverNamesOfThePreviousFileDoNotStick) {
    Bench bench;
    auto first = bench.file("stimmen.csv", VOTES_CSV);
    ASSERT_TRUE(bench.load_and_wait(first));
    // The user's own triple, not among the suggestions, survives "Datei untersuchen".
    bench.model().set(keys::time_field, std::string("Partei"));
    // The names swap the roles of the suggested columns. Each is still a column of the first file,
    // so the selection remains valid.
    bench.model().set(keys::category_field, std::string("Jahr"));
    bench.model().set(keys::value_field, std::string("Notiz"));
    QSignalSpy shown(&bench.sources(), &SourceController::suggestions_shown);
    QSignalSpy refresh(&bench.sources(), &SourceController::refresh_requested);
    // Goes through the menu entry, so the link from the command to the controller is tested as
    // well.
    static_cast<MainWindow*>(bench.app->window())->command(MainWindow::Command::Inspect)->trigger();
    ASSERT_TRUE(shown.wait(20000));
    EXPECT_EQ(bench.triple(), (std::vector<std::string>{"Partei", "Jahr", "Notiz"}));
    // The new detection asks for one redraw even though the selection did not change.
    EXPECT_EQ(refresh.count(), 1);

    // A second file without those names: its best suggestion applies.
    auto second = bench.file("andere.csv", "Datum;Land;Wert\n2020;X;1\n2020;Y;2\n2021;X;3\n2021;Y;4\n");
    ASSERT_TRUE(bench.load_and_wait(second));
    // The bench answers this question No at once, so the load continues without help. The first
    // load asked nothing, as there were no records then.
    EXPECT_EQ(bench.questions.size(), 1u);  // the first file has a record now, the second none
    EXPECT_EQ(bench.triple(), triple_of(bench.sources().suggestion_list().front()));
}

TEST(RememberedSelection, QuestionAboutDefaultsContinuesInItsAnswer) {
    Json doc = Json::object();
    doc["settings_by_source"] = Json::object();
    // A record for some other source has to exist, because the question comes up when others have
    // settings and this one does not.
    doc["settings_by_source"]["/anderswo/x.csv|x.csv"] = selection("a", "b", "c");
    // Differs from the default on purpose; otherwise the reset after Yes could not be seen.
    doc["ui"] = Json{{"histogram_scale", "Frame-Maximum"}};
    Bench bench(doc);
    // Set before the load, or the asker would answer No by itself and nothing would be left
    // waiting.
    bench.hold_questions = true;
    auto path = bench.file("stimmen.csv", VOTES_CSV);
    QSignalSpy shown(&bench.sources(), &SourceController::suggestions_shown);
    bench.sources().load_file(QString::fromStdString(path.string()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bench.questions.empty(); }, 20000));
    EXPECT_EQ(bench.questions[0].text,
              QStringLiteral("Für diese Datenquelle sind noch keine Einstellungen gespeichert.\n\n"
                             "Sollen die Einstellungen für diesen Datensatz auf Standardwerte zurückgestellt werden?"));
    // Nothing goes on while the question is open.
    QTest::qWait(100);
    EXPECT_TRUE(bench.sources().awaiting_answer());
    EXPECT_EQ(shown.count(), 0);
    // The new source is not remembered while its question is still open.
    EXPECT_FALSE(bench.saved().contains("last_source"));

    // Calling the stored callback resumes the load at the point where it stopped; detection and
    // saving follow from here.
    bench.questions[0].answer(true);
    ASSERT_TRUE(shown.wait(20000));
    // Yes puts the setting back from "Frame-Maximum" to its default.
    EXPECT_EQ(bench.model().get(keys::histogram_scale), "Gesamtmaximum");
    EXPECT_EQ(bench.saved()["last_source"]["path"], path.string());
    EXPECT_EQ(bench.triple(), (std::vector<std::string>{"Jahr", "Partei", "Stimmen"}));
}

TEST(RememberedSelection, AnswerForASourceNoLongerCurrentIsDropped) {
    Json doc = Json::object();
    doc["settings_by_source"] = Json::object();
    doc["settings_by_source"]["/anderswo/x.csv|x.csv"] = selection("a", "b", "c");
    doc["ui"] = Json{{"histogram_scale", "Frame-Maximum"}};
    Bench bench(doc);
    bench.hold_questions = true;
    auto first = bench.file("eins.csv", VOTES_CSV);
    // Same content under another name, so the second file has a different key and also needs a
    // question.
    auto second = bench.file("zwei.csv", VOTES_CSV);
    bench.sources().load_file(QString::fromStdString(first.string()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench.questions.size() == 1; }, 20000));
    // Started while the first question is still open, which leaves two questions waiting and makes
    // the first outdated.
    bench.sources().load_file(QString::fromStdString(second.string()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench.questions.size() == 2; }, 20000));
    // Yes would reset the scale to "Gesamtmaximum" if it counted; that the value stays shows the
    // answer was ignored.
    bench.questions[0].answer(true);  // late answer about the first file
    QTest::qWait(50);
    EXPECT_EQ(bench.model().get(keys::histogram_scale), "Frame-Maximum");
    // The late answer must not be taken as the reply to the second question either.
    EXPECT_TRUE(bench.sources().awaiting_answer());
    // No ends the wait and keeps the settings as they are.
    bench.questions[1].answer(false);
    EXPECT_FALSE(bench.sources().awaiting_answer());
    EXPECT_EQ(bench.model().get(keys::histogram_scale), "Frame-Maximum");
    EXPECT_EQ(bench.saved()["last_source"]["path"], second.string());
}

// --- start-up, last file, data sets ---

TEST(StartUp, ReopensTheLastSourceWithItsPendingSelection) {
    test::TempDir files;
    auto path = files / "stimmen.csv";
    write_text(path, VOTES_CSV);
    Json doc = Json::object();
    doc["last_source"] = Json{
        {"path", path.string()}, {"dataset", "stimmen.csv"}, {"selection", selection("Notiz", "Partei", "Stimmen")}};
    Bench bench(doc);
    EXPECT_EQ(bench.status().summary_var.get().toStdString(), "Gespeichert ist: " + path.string() +
                                                                  ". Tabelle/View: stimmen.csv. Auswahl: Zeit=Notiz, "
                                                                  "Kategorie=Partei, Wert=Stimmen.");
    // The remembered triple is held back until the detection has run and is then used up, as the
    // last check shows.
    EXPECT_TRUE(bench.sources().has_pending_selection());
    // Connecting after construction is early enough, because the event loop has not run since
    // then.
    QSignalSpy shown(&bench.sources(), &SourceController::suggestions_shown);
    ASSERT_TRUE(shown.wait(20000));
    // Jahr would be the best time field, so Notiz shows that the remembered selection won.
    EXPECT_EQ(bench.triple(), (std::vector<std::string>{"Notiz", "Partei", "Stimmen"}));
    EXPECT_FALSE(bench.sources().has_pending_selection());
}

TEST(StartUp, MissingOrNoRememberedFile) {
    {
        Bench bench;
        EXPECT_EQ(bench.status().summary_var.get().toStdString(), workbench::NO_SOURCE_SUMMARY);
        // Asking for the last file without one gives a plain information box, not an error.
        bench.sources().load_last_file();
        ASSERT_EQ(bench.shown.size(), 1u);
        EXPECT_EQ(bench.shown[0].first, Messages::Kind::Information);
        EXPECT_EQ(bench.shown[0].second, QStringLiteral("Es ist noch keine Datei gespeichert."));
    }
    {
        Json doc = Json::object();
        doc["last_source"] = Json{{"path", "/nirgends/weg.csv"}, {"dataset", "weg.csv"}};
        Bench bench(doc);
        EXPECT_EQ(bench.status().summary_var.get(),
                  QStringLiteral("Gespeicherte Datenquelle nicht gefunden: /nirgends/weg.csv"));
        // The remembered path stays visible although the file is missing, so the user can see what
        // was looked for.
        EXPECT_EQ(bench.sources().file_var.get(), QStringLiteral("/nirgends/weg.csv"));
        QTest::qWait(400);
        // latest() gives 0 for a kind of task that was never started, so a load that began and
        // failed would be noticed too.
        EXPECT_EQ(bench.app->tasks().latest("load"), 0u);  // nothing was loaded
    }
}

TEST(DataSets, RememberedDatasetGoneFallsBackAndAnotherTableReloads) {
    Bench bench;
    auto db = READERS / "polls.sqlite";
    // The name does not exist in the database. The load still succeeds and takes the data set that
    // would be chosen without a name.
    ASSERT_TRUE(bench.load_and_wait(db, QStringLiteral("gibt_es_nicht")));
    EXPECT_EQ(bench.sources().dataset_var.get(), QStringLiteral("v_poll_values"));
    // The list holds tables and views together in alphabetical order, and "leer" is offered as
    // well.
    EXPECT_EQ(bench.sources().datasets().stringList(), (QStringList{"a_raw", "leer", "poll_values", "v_poll_values"}));

    // Connected after the first load, so that the wait below refers to the reload.
    QSignalSpy shown(&bench.sources(), &SourceController::suggestions_shown);
    // Choosing another table loads it anew in the background, hence the wait before the checks.
    bench.sources().choose_dataset(QStringLiteral("poll_values"));
    ASSERT_TRUE(shown.wait(20000));
    EXPECT_EQ(bench.sources().source()->dataset, "poll_values");
    EXPECT_EQ(bench.sources().dataset_var.get(), QStringLiteral("poll_values"));
}

// The first load leaves the path and "poll_values" in the settings, and load_last_file has to use
// both.
TEST(LastFile, LoadsTheRememberedFileAndDataset) {
    Bench bench;
    auto db = READERS / "polls.sqlite";
    ASSERT_TRUE(bench.load_and_wait(db, QStringLiteral("poll_values")));
    QSignalSpy installed(&bench.sources(), &SourceController::source_changed);
    QSignalSpy shown(&bench.sources(), &SourceController::suggestions_shown);
    bench.sources().load_last_file();
    ASSERT_TRUE(shown.wait(20000));
    // The same file and table are read and installed again, although they were already current.
    EXPECT_EQ(installed.count(), 1);
    EXPECT_EQ(bench.sources().source()->path, db.string());
    // With the data set forgotten, the result would have been v_poll_values.
    EXPECT_EQ(bench.sources().source()->dataset, "poll_values");  // not the best data set
}

TEST(Chooser, ChosenFileLoadsAndCancelDoesNothing) {
    Bench bench;
    auto path = bench.file("stimmen.csv", VOTES_CSV);
    QString answer;
    // The lambda refers to answer itself, so assigning a new value below changes what the next
    // call returns without setting the chooser again.
    bench.sources().set_file_chooser([&answer](std::function<void(const QString&)> chosen) { chosen(answer); });
    static_cast<MainWindow*>(bench.app->window())->command(MainWindow::Command::LoadFile)->trigger();
    // The menu command returns before a load could report anything, so a wrongly started one gets
    // a moment to appear.
    QTest::qWait(50);
    // The chooser gave an empty name, which stands for a cancelled dialog, and no load task was
    // started.
    EXPECT_EQ(bench.app->tasks().latest("load"), 0u);

    answer = QString::fromStdString(path.string());
    // Created after the cancelled attempt, so the signal it waits for belongs to the second one.
    QSignalSpy shown(&bench.sources(), &SourceController::suggestions_shown);
    static_cast<MainWindow*>(bench.app->window())->command(MainWindow::Command::LoadFile)->trigger();
    ASSERT_TRUE(shown.wait(20000));
    EXPECT_EQ(bench.sources().source()->path, path.string());
}
