// Every action of the application's table, started as the user starts it on the real workbench with
// a real file: each must change something the user could notice (a setting, the settings file, a
// window, a text, a box, a file handed to another program). The next unconnected control fails here
// by name.
#include "gui/common/progress_status.h"
#include "gui/settings/settings_persistence.h"
#include "gui/task_runner.h"
#include "gui/video/music_controller.h"
#include "gui/video/video_controller.h"
#include "gui/workbench/help_actions.h"
#include "gui/workbench/table_window.h"
#include "support/workbench_bench.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace brivano;
using namespace brivano::gui;
namespace keys = workbench::keys;
namespace fs = std::filesystem;
using test::WorkbenchBench;

namespace {

const fs::path EXAMPLES = fs::path(BRIVANO_TEST_DATA) / ".." / ".." / "examples";

// What the user could notice, as one comparable text.
struct Observer {
    WorkbenchBench& bench;
    int writes = 0;
    int handed_out = 0;  // files given to other programs
    int choosers = 0;    // file choosers asked

    std::string snapshot() const {
        std::ostringstream out;
        SettingsModel& model = bench.model();
        for (std::string_view key : workbench::setting_keys()) {
            const workbench::SettingValue value = model.value(key);
            out << key << '=';
            if (const auto* text = std::get_if<std::string>(&value))
                out << *text;
            else if (const auto* flag = std::get_if<bool>(&value))
                out << *flag;
            else if (const auto* number = std::get_if<double>(&value))
                out << *number;
            else
                for (const std::string& item : std::get<std::vector<std::string>>(value)) out << item << ';';
            out << '\n';
        }
        out << "writes " << writes << " handed " << handed_out << " choosers " << choosers << '\n';
        out << "boxes " << bench.shown.size() << " questions " << bench.questions.size() << '\n';
        ProgressStatus& status = bench.app->status();
        for (const TextVar* text :
             {&status.status_var, &status.summary_var, &status.row_count_var, &bench.app->music().music_status()})
            out << text->get().toStdString() << '\n';
        PreviewController& preview = bench.preview();
        out << "request " << preview.preview_request_id() << " index " << preview.preview_index() << " playing "
            << preview.animation_running() << " video " << bench.app->video().running() << '\n';
        out << bench.charts().summary().toStdString() << bench.charts().period_text().toStdString() << '\n';
        for (const auto* canvas : {bench.charts().pie_canvas(), bench.charts().hist_canvas()})
            for (auto role : {charts::FontRole::title, charts::FontRole::label, charts::FontRole::value})
                for (const std::string& text : WorkbenchBench::texts_of(canvas, role)) out << text << '|';
        out << '\n';
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible()) out << "window " << top->windowTitle().toStdString() << '\n';
        return out.str();
    }
};

}  // namespace

TEST(ActionTable, EveryActionIsConnectedAndDoesSomething) {
    WorkbenchBench bench;
    Observer seen{bench};
    BrivanoApp& app = *bench.app;
    // Tiny videos, no music question.
    SettingsModel& model = bench.model();
    model.set(keys::video_size_preset, std::string("VGA (640x480)"));
    model.set(keys::video_width, std::string("640"));
    model.set(keys::video_height, std::string("480"));
    model.set(keys::video_fps, std::string("8"));
    model.set(keys::video_duration_seconds, std::string("1"));
    model.set(keys::video_end_pause_seconds, std::string("0"));
    model.set(keys::music_auto_suggest, false);
    app.video().set_video_folder(bench.dir / "videos");
    // The outside world, recorded.
    QObject::connect(&app.settings().persistence(), &SettingsPersistence::settings_written, [&seen] { ++seen.writes; });
    auto hand_out = [&seen](const QString&) {
        ++seen.handed_out;
        return QString();
    };
    app.help().set_opener(hand_out);
    app.tables().set_opener(hand_out);
    app.video().set_opener([&seen](const fs::path&) { ++seen.handed_out; });
    app.music().set_opener([&seen](const fs::path&) { ++seen.handed_out; });
    app.music().set_player_starter([&seen](const video::CommandLine&) {
        ++seen.handed_out;
        return std::function<void()>([] {});
    });
    app.music().set_file_chooser(
        [&seen](const QString&, const QString&, std::function<void(const QString&)>) { ++seen.choosers; });
    const QString windparks = QString::fromStdString((EXAMPLES / "windparks.csv").string());
    app.sources().set_file_chooser([&seen, windparks](std::function<void(const QString&)> chosen) {
        ++seen.choosers;
        chosen(windparks);
    });
    bench.chosen_file = QString::fromStdString((fs::path(BRIVANO_TEST_DATA) / "video" / "golden_hist_3d.png").string());
    ASSERT_TRUE(bench.load(EXAMPLES / "windparks.csv"));

    // Where the effect needs a state first, the state is made here (by the user's means).
    const std::map<std::string, std::function<void()>> before = {
        // Only drawn again: visible once the drawing depends on something changed.
        {"Einstellungen: Neu zeichnen", [&] { model.set(keys::number_format, std::string("Punkte")); }},
        {"Einstellungen: Ausgabegröße:", [&] { model.set(keys::video_width, std::string("999")); }},
        // Cancelling needs a render that runs.
        {"Hauptfenster: Video abbrechen",
         [&] {
             bench.window->findChild<QPushButton*>(QStringLiteral("hist_video_button"))->click();
             ASSERT_TRUE(app.video().running());
         }},
    };
    std::set<std::string> names;
    const WiredAction* quit = nullptr;
    for (const WiredAction& action : app.actions()) {
        const std::string name = action.name.toStdString();
        EXPECT_TRUE(names.insert(name).second) << "twice in the table: " << name;
        if (name == "Menü: Beenden") {
            quit = &action;  // last, the window goes
            continue;
        }
        // Nothing of the previous action may still arrive and pass for this one's effect.
        auto settled = [&] { return app.tasks().running() == 0 && !app.video().running(); };
        ASSERT_TRUE(QTest::qWaitFor(settled, 60000)) << name;
        if (auto setup = before.find(name); setup != before.end()) setup->second();
        const std::string was = seen.snapshot();
        action.trigger();
        // What runs on workers (loads, previews, exports, renders) is given time to show.
        QTest::qWait(20);
        ASSERT_TRUE(QTest::qWaitFor(settled, 60000)) << name;
        QTest::qWait(1);
        EXPECT_TRUE(seen.snapshot() != was) << "no effect: " << name;
        // Windows the action opened are closed again, so that the next one can open its own.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != bench.window && top->isVisible() && top != app.settings_window().window()) top->close();
        app.settings_window().close_settings_window();
        QTest::qWait(1);
    }
    for (const auto& [name, setup] : before) EXPECT_TRUE(names.count(name)) << "not in the table: " << name;
    // Every menu entry is in the table, and the settings window's actions are all set (else the
    // application would not have been built at all).
    for (QAction* entry : bench.window->findChildren<QAction*>()) {
        if (entry->text().isEmpty() || entry->menu() || entry->isSeparator()) continue;
        EXPECT_TRUE(names.count("Menü: " + entry->text().toStdString())) << entry->text().toStdString();
    }
    EXPECT_TRUE(app.settings_window().actions().missing().empty());

    ASSERT_NE(quit, nullptr);
    bench.three_way = Messages::Answer::No;
    quit->trigger();
    EXPECT_FALSE(bench.window->isVisible());
}
