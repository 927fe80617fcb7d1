/*
 * Checks when and what the settings machinery writes to its JSON file. A change in the model
 * schedules a deferred save on a replaceable scheduler; here that is a clock moved by hand, so
 * delays are exact and no test waits. A save first brings the document in memory up to date and
 * then writes it whole, which is why keys it does not know survive. While the settings window is
 * open, changes mark the window instead of writing. The last tests run the same path through the
 * controller, from reading a stored file to reporting a failed save.
 */
#include "core/error.h"
#include "core/settings_file.h"
#include "gui/common/messages.h"
#include "gui/common/text_var.h"
#include "gui/settings/settings_controller.h"
#include "gui/settings/settings_model.h"
#include "gui/settings/settings_persistence.h"
#include "gui/settings/settings_session.h"
#include "support/temp_dir.h"
#include "video/fonts.h"
#include "workbench/settings.h"
#include "workbench/settings_records.h"

#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace brivano::gui;
namespace fs = std::filesystem;
namespace wb = brivano::workbench;
using brivano::core::dump_json;
using brivano::core::Json;
using brivano::test::read_file;
using brivano::test::TempDir;
using brivano::test::write_file;

namespace {

// Time moved by hand: calls fire in the order they fall due when the test advances the clock.
class ManualScheduler : public CallScheduler {
public:
    // Stores the absolute due time. Tickets only count up and are not reused, so they also record
    // the order of scheduling.
    Ticket call_after(int ms, std::function<void()> call) override {
        pending_.push_back({next_, now_ + ms, std::move(call)});
        return next_++;
    }
    // A ticket that has already fired or was cancelled before matches nothing, and the call has no
    // effect.
    void cancel(Ticket ticket) override {
        std::erase_if(pending_, [&](const Pending& p) { return p.ticket == ticket; });
    }
    // Fires everything due up to and including the new time. Calls scheduled by a fired call are
    // picked up in the same run if they fall due in time: at 0, advance(500) fires a call due at
    // 250, and one it schedules 100 ms later fires at 350.
    void advance(int ms) {
        const int until = now_ + ms;
        for (;;) {
            auto next = std::min_element(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) {
                // With equal due times the one scheduled first wins.
                return a.due != b.due ? a.due < b.due : a.ticket < b.ticket;
            });
            if (next == pending_.end() || next->due > until) break;
            // Taken out of the list before it runs: the call may schedule or cancel others, which
            // changes pending_ and would invalidate the iterator.
            Pending fire = std::move(*next);
            pending_.erase(next);
            // The clock stands at the due time during the call, not at the end of the advance, so
            // now() and new delays count from the right moment.
            now_ = fire.due;
            fire.call();
        }
        now_ = until;
    }
    int now() const { return now_; }
    std::size_t pending() const { return pending_.size(); }

private:
    struct Pending {
        Ticket ticket;
        int due;
        std::function<void()> call;
    };
    std::vector<Pending> pending_;
    Ticket next_ = 1;
    int now_ = 0;
};

// Hands the scheduler over and keeps a reference to it, which stays valid only as long as the
// persistence object holds that scheduler. Call it before the first change, so that the deferred
// save lands on the manual clock.
ManualScheduler& manual_time(SettingsPersistence& persistence) {
    auto scheduler = std::make_unique<ManualScheduler>();
    ManualScheduler& clock = *scheduler;
    persistence.set_scheduler(std::move(scheduler));
    return clock;
}

// A document, a model and the save machinery on a settings file in a temp folder, on manual time.
struct Saver {
    TempDir dir;
    fs::path file = dir / "cache" / "brivano_settings.json";
    Json document = Json::object();
    SettingsModel model;
    SettingsWindowSession window;
    // Built from the members above, so they must stay declared before it. It works on this
    // document itself: tests replace or read s.document after construction and the saves follow.
    SettingsPersistence persistence{document, model, file, window};
    // Must follow persistence, since its initializer already uses that object.
    ManualScheduler& clock = manual_time(persistence);
    std::optional<SourceRef> source;
    QString status;
    std::vector<int> writes;  // the clock at each write

    Saver() {
        // Null stands for no source loaded. The callbacks here capture this, so a Saver must not
        // be copied or moved.
        persistence.set_source_provider([this]() -> const SourceRef* { return source ? &*source : nullptr; });
        persistence.set_status_sink([this](const QString& text) { status = text; });
        QObject::connect(&persistence, &SettingsPersistence::settings_written,
                         [this] { writes.push_back(clock.now()); });
        // From here on, changes to the model lead to saves.
        persistence.install_settings_traces();
    }
    // Reads the file afresh, so checks see what reached the disk and not the document in memory.
    Json written() const { return Json::parse(read_file(file)); }
};

}  // namespace

TEST(DeferredSave, ThreeChangesGiveOneWriteAQuarterSecondAfterTheLast) {
    Saver s;
    s.model.set(wb::keys::top_count, "7");
    s.clock.advance(100);
    s.model.set(wb::keys::top_count, "8");
    s.clock.advance(100);
    s.model.set(wb::keys::top_count, "9");
    // The last change was at 200, so this stops one millisecond short of the save. The calls of
    // the first two changes would have been due by now; that nothing was written shows that each
    // new change replaces the pending one.
    s.clock.advance(SETTINGS_SAVE_DELAY_MS - 1);
    EXPECT_TRUE(s.writes.empty());
    s.clock.advance(1000);
    EXPECT_EQ(s.writes, std::vector<int>{200 + SETTINGS_SAVE_DELAY_MS});
    EXPECT_EQ(s.written()["ui"]["top_count"], 9);
    EXPECT_EQ(s.clock.pending(), 0u);
}

TEST(DeferredSave, WatchedHoldersScheduleASaveAndTheOthersDoNot) {
    // Their owners save explicitly; every other holder is watched.
    const std::set<std::string_view> explicitly_saved = {
        "filter_values", "excluded_values", "excluded_periods", "manual_order_labels", "detected_aggregates_excluded",
        "exclusion_mode"};
    Saver s;
    for (auto key : wb::setting_keys()) {
        // Writes the value the setting already has: the write itself counts, not a difference.
        s.model.set(key, wb::get_setting(s.model.values(), key));
        EXPECT_EQ(s.clock.pending(), explicitly_saved.count(key) ? 0u : 1u) << key;
        EXPECT_EQ(s.persistence._settings_save_after_id.has_value(), !explicitly_saved.count(key)) << key;
        // Lets the pending save fire, so the next key starts with an empty schedule and its count
        // is 0 or 1 on its own account.
        s.clock.advance(SETTINGS_SAVE_DELAY_MS);
    }
    EXPECT_EQ(s.writes.size(), wb::setting_keys().size() - explicitly_saved.size());
}

TEST(DeferredSave, ImmediateSaveWritesAndADeferredOneStillFollows) {
    Saver s;
    s.model.set(wb::keys::unit_label, "GWh");
    s.persistence.remember_settings_now();
    // Written at time 0, without the clock moving.
    EXPECT_EQ(s.writes, std::vector<int>{0});
    EXPECT_EQ(s.written()["ui"]["unit_label"], "GWh");
    EXPECT_FALSE(s.persistence._settings_save_after_id);
    // The pending call was forgotten, not cancelled.
    s.clock.advance(SETTINGS_SAVE_DELAY_MS);
    EXPECT_EQ(s.writes, (std::vector<int>{0, SETTINGS_SAVE_DELAY_MS}));
}

TEST(SettingsWindowOpen, ChangesAndSavesOnlyMarkTheWindow) {
    Saver s;
    // From here on changes belong to the open window: they set its mark and the status text, and
    // no save is scheduled.
    s.window.open(Json::object());
    auto* button = new QPushButton("Speichern");
    s.window.set_save_button(button);

    s.model.set(wb::keys::top_count, "7");
    EXPECT_TRUE(s.window.changed());
    EXPECT_EQ(button->text(), "Speichern *");
    EXPECT_EQ(s.status, "Einstellungen geändert, noch nicht gespeichert.");
    EXPECT_FALSE(s.persistence._settings_save_after_id);

    s.window.mark_saved(Json::object());
    EXPECT_EQ(button->text(), "Speichern");
    s.persistence.remember_settings_now();  // "Einstellungen sofort speichern"
    EXPECT_TRUE(s.window.changed());
    EXPECT_EQ(button->text(), "Speichern *");
    // Neither the deferred save nor remembering the source gets past the open window; even after
    // the delay there is no file.
    s.persistence.remember_settings_later();
    s.persistence._remember_current_source();
    s.clock.advance(SETTINGS_SAVE_DELAY_MS);
    EXPECT_FALSE(fs::exists(s.file));

    delete button;  // the window is gone; marking must still work
    s.status.clear();
    s.persistence.mark_settings_dialog_dirty();
    EXPECT_EQ(s.status, "Einstellungen geändert, noch nicht gespeichert.");

    // Lifting the deferral for one save, as the window's "Speichern" does.
    s.persistence.remember_current_source_now();
    EXPECT_TRUE(s.window.is_open());
    // The forced save also carries the change made while the window was open.
    EXPECT_EQ(s.written()["ui"]["top_count"], 7);
}

TEST(SettingsWindowOpen, WritingBackARememberedStateIsIgnored) {
    Saver s;
    s.window.open(Json::object());
    {
        // Bound to a name so that it lasts to the end of the block; a temporary would end the
        // restoring state at once.
        const auto restoring = s.window.restoring_scope();
        s.model.set(wb::keys::top_count, "7");
        EXPECT_FALSE(s.window.changed());
        // Closed inside the scope to check the other path too: with no window open, a change would
        // normally schedule a save, and the scope must hold that back as well.
        s.window.close();
        s.model.set(wb::keys::top_count, "8");
        EXPECT_FALSE(s.persistence._settings_save_after_id);
    }
    // The scope has ended and the window is closed, so a change schedules a save again.
    s.model.set(wb::keys::top_count, "9");
    EXPECT_TRUE(s.persistence._settings_save_after_id);
}

TEST(SaveStep, WithoutSourceOnlyUiIsReplacedAndEverythingElseKept) {
    Saver s;
    s.document = Json::parse(R"({
        "zz_unbekannt": {"b": 1, "a": [true, null, 2.5]},
        "ui": [1, 2],
        "last_source": {"path": "/d/alt.csv", "dataset": "alt.csv", "selection": {}, "last_export": "/x.csv"},
        "settings_by_source": {"/d/alt.csv|alt.csv": {"top_count": 5}},
        "exclusions_by_source": {"/d/alt.csv|alt.csv|Land": ["Welt"]},
        "ffmpeg_prompt_date": "2026-12-15"
    })");
    // Copied before the save, because the save changes the document itself. The stored "ui" is an
    // array and must be replaced, not merged.
    Json expected = s.document;
    s.model.set(wb::keys::watermark_site, "  ");
    s.persistence.remember_settings_now();
    expected["ui"] = wb::ui_settings(s.model.values());
    // Compares the whole text, so the order of the keys and the layout count as well.
    EXPECT_EQ(read_file(s.file), dump_json(expected));
    // A site made only of blanks is not saved as blanks but replaced by a fixed one.
    EXPECT_EQ(s.written()["ui"]["watermark_site"], "www.brivano-kavunde.de");
}

TEST(SaveStep, WithSourceReplacesLastSourceAndItsOwnEntry) {
    Saver s;
    s.document = Json::parse(R"({
        "last_source": {"path": "/d/alt.csv", "dataset": "alt.csv", "selection": {}, "last_export": "/x.csv"},
        "settings_by_source": {"/d/alt.csv|alt.csv": {"top_count": 5}, "/d/neu.csv|neu.csv": {"alt": true}},
        "video_benchmarks": {"k": 1.5}
    })");
    // Path, data set name and the key under which this source's settings are filed. The path may
    // be relative while the key holds the full one.
    s.source = SourceRef{"daten/neu.csv", "neu.csv", "/d/neu.csv|neu.csv"};
    s.model.set(wb::keys::time_field, "Jahr");
    s.model.set(wb::keys::excluded_values, {"Welt", "EU"});
    s.persistence.remember_settings_now();

    const Json selection = wb::selection_record(s.model.values());
    const Json doc = s.written();
    Json last = Json::object();
    last["path"] = "daten/neu.csv";
    last["dataset"] = "neu.csv";
    last["selection"] = selection;
    EXPECT_EQ(dump_json(doc["last_source"]), dump_json(last));  // in this order; last_export is gone
    // The old entry {"alt": true} is replaced as a whole, not merged.
    EXPECT_EQ(doc["settings_by_source"]["/d/neu.csv|neu.csv"], selection);
    EXPECT_EQ(doc["settings_by_source"]["/d/alt.csv|alt.csv"], Json::parse(R"({"top_count": 5})"));
    EXPECT_EQ(doc["video_benchmarks"]["k"], 1.5);
    // Set as "Welt", "EU" but saved sorted, so the order of selection does not show in the file.
    EXPECT_EQ(doc["last_source"]["selection"]["excluded_values"], Json::parse(R"(["EU", "Welt"])"));
    std::vector<std::string> order;
    for (const auto& [key, value] : doc.items()) order.push_back(key);
    // Keys that were there keep their places; "ui" is new and goes to the end.
    EXPECT_EQ(order, (std::vector<std::string>{"last_source", "settings_by_source", "video_benchmarks", "ui"}));
}

TEST(SaveStep, SourceMapIsCreatedWhenMissingAndLeftAloneWhenNoObject) {
    {
        Saver s;
        s.source = SourceRef{"/d/a.csv", "a.csv", "/d/a.csv|a.csv"};
        s.persistence.remember_settings_now();
        EXPECT_TRUE(s.written()["settings_by_source"].contains("/d/a.csv|a.csv"));
    }
    {
        Saver s;
        // The map is an array here and cannot take an entry by key. It stays as it is, and the
        // source is still remembered in last_source.
        s.document = Json::parse(R"({"settings_by_source": ["kaputt"]})");
        s.source = SourceRef{"/d/a.csv", "a.csv", "/d/a.csv|a.csv"};
        s.persistence.remember_settings_now();
        EXPECT_EQ(s.written()["settings_by_source"], Json::parse(R"(["kaputt"])"));
        EXPECT_EQ(s.written()["last_source"]["path"], "/d/a.csv");
    }
    {
        Saver s;
        // An empty key files nothing and does not create the map, but last_source is written all
        // the same.
        s.source = SourceRef{"/d/a.csv", "a.csv", ""};  // no source key
        s.persistence.remember_settings_now();
        EXPECT_FALSE(s.written().contains("settings_by_source"));
        EXPECT_EQ(s.written()["last_source"]["dataset"], "a.csv");
    }
}

TEST(SaveStep, FailingWriteRisesToTheCallerOfAnImmediateSave) {
    Saver s;
    // A file where the settings folder should be: no folder can be made there, not even by root.
    write_file(s.dir / "cache", "kein Ordner");
    // Caught by hand because the text matters too: rfind with position 0 returns 0 only if the
    // message starts with this line. What follows it is left open.
    try {
        s.persistence.remember_settings_now();
        ADD_FAILURE() << "no error";
    } catch (const brivano::core::Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Die Einstellungen konnten nicht gespeichert werden:\n", 0), 0u)
            << e.what();
    }
}

TEST(SaveStep, DeferredFailuresAreToldOncePerRunAndRetriedOnTheNextChange) {
    Saver s;
    QSignalSpy failed(&s.persistence, &SettingsPersistence::save_failed);
    write_file(s.dir / "cache", "kein Ordner");
    s.model.set(wb::keys::top_count, "7");
    s.clock.advance(SETTINGS_SAVE_DELAY_MS);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.at(0).at(0).toString().startsWith("Die Einstellungen konnten nicht gespeichert werden:"));
    // The change is kept in memory, and every later change tries again without a new message.
    EXPECT_EQ(s.model.get(wb::keys::top_count), "7");
    // The document takes the change before the write is tried, so a failed write loses nothing in
    // memory.
    EXPECT_EQ(s.document["ui"]["top_count"], 7);
    s.model.set(wb::keys::top_count, "8");
    EXPECT_TRUE(s.persistence._settings_save_after_id);
    s.clock.advance(SETTINGS_SAVE_DELAY_MS);
    EXPECT_EQ(s.document["ui"]["top_count"], 8);
    EXPECT_EQ(failed.count(), 1);

    // Once the folder can be made, the next change writes what memory holds.
    fs::remove(s.dir / "cache");
    // Changes another setting on purpose: the file must then also hold the 8 whose own save
    // failed.
    s.model.set(wb::keys::unit_label, "GWh");
    s.clock.advance(SETTINGS_SAVE_DELAY_MS);
    ASSERT_EQ(s.writes.size(), 1u);
    EXPECT_EQ(s.written()["ui"]["top_count"], 8);

    // A new failure after a success is told again.
    fs::remove_all(s.dir / "cache");
    write_file(s.dir / "cache", "kein Ordner");
    s.model.set(wb::keys::top_count, "9");
    s.clock.advance(SETTINGS_SAVE_DELAY_MS);
    EXPECT_EQ(failed.count(), 2);
}

TEST(SettingsControllerStart, ReadsAtStartWritesNothingUntilAChangeAndKeepsUnknownKeys) {
    TempDir dir;
    const fs::path file = dir / "cache" / "brivano_settings.json";
    const std::string stored = R"({
  "zz_unbekannt": [1, {"x": "ä"}],
  "ui": {"top_count": 7, "time_sort": "Datum", "number_format": "dot", "video_end_pause_seconds": 0,
         "fonts": {"title": {"family": "Nirgendwo Sans", "style": "Fett"}}}
})";
    write_file(file, stored);
    TextVar status(QStringLiteral("Bereit."));
    Messages messages(nullptr);
    SettingsController app(file, brivano::video::detect_font_families(), status, messages);
    app.install_settings_traces();
    // The traces are already installed, but nothing has changed yet, so no save is waiting on the
    // scheduler replaced here.
    ManualScheduler& clock = manual_time(app.persistence());
    SettingsModel& model = app.model();
    EXPECT_EQ(model.get(wb::keys::top_count), "7");
    // Stored values that do not fit are mended while reading: the sort order "Datum" falls back to
    // "Wert", "dot" becomes "Punkte" and a pause of 0 becomes 5. Unknown font families are kept
    // and added to the list.
    EXPECT_EQ(model.get(wb::keys::time_sort), "Wert");
    EXPECT_EQ(model.get(wb::keys::number_format), "Punkte");
    EXPECT_EQ(model.get(wb::keys::video_end_pause_seconds), "5");
    EXPECT_EQ(model.get(wb::keys::font("title", wb::FontPart::family)), "Nirgendwo Sans");
    const auto& families = model.font_families();
    EXPECT_NE(std::find(families.begin(), families.end(), "Nirgendwo Sans"), families.end());
    EXPECT_EQ(status.get(), "Bereit.");

    clock.advance(10 * SETTINGS_SAVE_DELAY_MS);
    // Still the same text byte for byte: the mended values alone do not cause a write.
    EXPECT_EQ(read_file(file), stored);

    model.set(wb::keys::unit_label, "GWh");
    clock.advance(SETTINGS_SAVE_DELAY_MS);
    const Json doc = Json::parse(read_file(file));
    EXPECT_EQ(doc["zz_unbekannt"], Json::parse(R"([1, {"x": "ä"}])"));
    // The whole "ui" block is now the model's, so the mended values reach the file with the first
    // real change.
    EXPECT_EQ(doc["ui"], model.ui_settings());
    EXPECT_EQ(doc["ui"]["unit_label"], "GWh");
    EXPECT_EQ(doc["ui"]["time_sort"], "Wert");
    EXPECT_FALSE(doc.contains("last_source"));

    // With a source loaded the same save also remembers it.
    const SourceRef source{"/d/a.csv", "a.csv", "/d/a.csv|a.csv"};
    app.set_source_provider([&] { return &source; });
    app.remember_settings_now();
    EXPECT_EQ(Json::parse(read_file(file))["last_source"]["selection"]["unit_label"], "GWh");
}

TEST(SettingsControllerStart, BrokenUiStartsFromDefaultsAndAFailedDeferredSaveShowsOneBoxOnly) {
    TempDir dir;
    write_file(dir / "cache" / "brivano_settings.json", R"({"ui": ["kaputt"]})");
    TextVar status(QStringLiteral("Bereit."));
    Messages messages(nullptr);
    std::vector<QString> errors;
    // Takes the place of the message box, so the test does not block and can count the messages.
    messages.set_presenter([&](Messages::Kind kind, const QString&, const QString& text) {
        EXPECT_EQ(kind, Messages::Kind::Error);
        errors.push_back(text);
    });
    {
        // The block ends this controller before the one under test is made. A "ui" that is no
        // object is ignored and every setting keeps its default.
        SettingsController app(dir / "cache" / "brivano_settings.json", {}, status, messages);
        EXPECT_EQ(app.model().values(), wb::Settings{});
    }
    // A file with the name of the settings folder, so the folder cannot be made and the write must
    // fail.
    write_file(dir / "blockiert", "kein Ordner");
    SettingsController app(dir / "blockiert" / "brivano_settings.json", {}, status, messages);
    app.install_settings_traces();
    ManualScheduler& clock = manual_time(app.persistence());
    app.model().set(wb::keys::top_count, "7");
    clock.advance(SETTINGS_SAVE_DELAY_MS);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].startsWith("Die Einstellungen konnten nicht gespeichert werden:")) << errors[0].toStdString();
    // Not the workers' error path: the status line stays, the settings in memory too.
    EXPECT_EQ(status.get(), "Bereit.");
    EXPECT_EQ(app.model().get(wb::keys::top_count), "7");
    // The same burst of failures is told once.
    app.model().set(wb::keys::top_count, "8");
    clock.advance(SETTINGS_SAVE_DELAY_MS);
    EXPECT_EQ(errors.size(), 1u);
}
