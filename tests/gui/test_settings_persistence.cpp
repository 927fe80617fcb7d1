#include "core/error.h"
#include "core/settings_file.h"
#include "gui/settings/font_database.h"
#include "gui/settings/settings_controller.h"
#include "gui/workbench/messages.h"
#include "gui/workbench/text_var.h"
#include "gui/settings/settings_model.h"
#include "gui/settings/settings_persistence.h"
#include "support/temp_dir.h"
#include "workbench/settings.h"
#include "workbench/settings_records.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace brivano::gui;
namespace fs = std::filesystem;
namespace wb = brivano::workbench;
using brivano::core::dump_json;
using brivano::core::Json;
using brivano::test::read_file;
using brivano::test::TempDir;
using brivano::test::write_file;

namespace {

// A document, a model and the save machinery on a settings file in a temp folder.
struct Saver {
    TempDir dir;
    fs::path file = dir / "cache" / "brivano_settings.json";
    Json document = Json::object();
    SettingsModel model;
    SettingsPersistence persistence{document, model, file};
    std::optional<SourceRef> source;
    QString status;

    Saver() {
        persistence.set_source_provider([this]() -> const SourceRef* { return source ? &*source : nullptr; });
        persistence.set_status_sink([this](const QString& text) { status = text; });
        persistence.install_settings_traces();
    }
    Json written() const { return Json::parse(read_file(file)); }
};

}  // namespace

TEST(DeferredSave, ThreeChangesGiveOneWriteAQuarterSecondAfterTheLast) {
    Saver s;
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> writes;
    QObject::connect(&s.persistence, &SettingsPersistence::settings_written, [&] { writes.push_back(clock.elapsed()); });

    std::vector<qint64> changes;
    for (const char* value : {"7", "8", "9"}) {
        if (!changes.empty()) QTest::qWait(100);
        s.model.set_text("top_count", value);
        changes.push_back(clock.elapsed());
    }
    // A loaded machine may stretch a 100 ms pause past the delay; then that pause ends a burst.
    std::size_t bursts = 1;
    for (std::size_t i = 1; i < changes.size(); ++i)
        if (changes[i] - changes[i - 1] >= SETTINGS_SAVE_DELAY_MS) ++bursts;

    EXPECT_TRUE(QTest::qWaitFor([&] { return writes.size() >= bursts; }, 3000));
    QTest::qWait(SETTINGS_SAVE_DELAY_MS + 100);
    ASSERT_EQ(writes.size(), bursts);
    EXPECT_GE(writes.back() - changes.back(), SETTINGS_SAVE_DELAY_MS);
    EXPECT_EQ(s.written()["ui"]["top_count"], 9);
}

TEST(DeferredSave, WatchedHoldersScheduleASaveAndTheOthersDoNot) {
    Saver s;
    for (auto key : wb::setting_keys()) {
        auto watched = wb::watched_setting_keys();
        bool is_watched = std::find(watched.begin(), watched.end(), key) != watched.end();
        s.model.set(key, wb::get_setting(s.model.values(), key));
        EXPECT_EQ(static_cast<bool>(s.persistence._settings_save_after_id), is_watched) << key;
        if (s.persistence._settings_save_after_id) s.persistence._settings_save_after_id->stop();
        s.persistence._settings_save_after_id = nullptr;
    }
    QTest::qWait(50);
    EXPECT_FALSE(fs::exists(s.file));
}

TEST(DeferredSave, ImmediateSaveWritesAndADeferredOneStillFollows) {
    Saver s;
    QSignalSpy spy(&s.persistence, &SettingsPersistence::settings_written);
    s.model.set_text("unit_label", "GWh");
    s.persistence.remember_settings_now();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(s.written()["ui"]["unit_label"], "GWh");
    EXPECT_FALSE(s.persistence._settings_save_after_id);
    // The pending timer was forgotten, not cancelled.
    EXPECT_TRUE(spy.wait(1000));
    EXPECT_EQ(spy.count(), 2);
}

TEST(SettingsWindowOpen, ChangesAndSavesOnlyMarkTheWindow) {
    Saver s;
    s.persistence._settings_save_deferred = true;
    auto* button = new QPushButton("Speichern");
    s.persistence.settings_save_button = button;

    s.model.set_text("top_count", "7");
    EXPECT_TRUE(s.persistence._settings_dialog_dirty);
    EXPECT_EQ(button->text(), "Speichern *");
    EXPECT_EQ(s.status, "Einstellungen geändert, noch nicht gespeichert.");
    EXPECT_FALSE(s.persistence._settings_save_after_id);

    s.persistence._settings_dialog_dirty = false;
    button->setText("Speichern");
    s.persistence.remember_settings_now();  // "Einstellungen sofort speichern"
    EXPECT_TRUE(s.persistence._settings_dialog_dirty);
    EXPECT_EQ(button->text(), "Speichern *");
    s.persistence.remember_settings_later();
    s.persistence._remember_current_source();
    QTest::qWait(SETTINGS_SAVE_DELAY_MS + 100);
    EXPECT_FALSE(fs::exists(s.file));

    delete button;  // the window is gone; marking must still work
    s.status.clear();
    s.persistence.mark_settings_dialog_dirty();
    EXPECT_EQ(s.status, "Einstellungen geändert, noch nicht gespeichert.");

    // Lifting the deferral for one save, as the window's "Speichern" does.
    s.persistence._settings_save_deferred = false;
    s.persistence._remember_current_source();
    s.persistence._settings_save_deferred = true;
    EXPECT_EQ(s.written()["ui"]["top_count"], 7);
}

TEST(SettingsWindowOpen, WritingBackARememberedStateIsIgnored) {
    Saver s;
    s.persistence._settings_save_deferred = true;
    s.persistence._settings_dialog_restoring = true;
    s.model.set_text("top_count", "7");
    EXPECT_FALSE(s.persistence._settings_dialog_dirty);
    s.persistence._settings_save_deferred = false;
    s.model.set_text("top_count", "8");
    EXPECT_FALSE(s.persistence._settings_save_after_id);
    s.persistence._settings_dialog_restoring = false;
    s.model.set_text("top_count", "9");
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
    Json expected = s.document;
    s.model.set_text("watermark_site", "  ");
    s.persistence.remember_settings_now();
    expected["ui"] = wb::ui_settings(s.model.values());
    EXPECT_EQ(read_file(s.file), dump_json(expected));
    EXPECT_EQ(s.written()["ui"]["watermark_site"], "www.brivano-kavunde.de");
}

TEST(SaveStep, WithSourceReplacesLastSourceAndItsOwnEntry) {
    Saver s;
    s.document = Json::parse(R"({
        "last_source": {"path": "/d/alt.csv", "dataset": "alt.csv", "selection": {}, "last_export": "/x.csv"},
        "settings_by_source": {"/d/alt.csv|alt.csv": {"top_count": 5}, "/d/neu.csv|neu.csv": {"alt": true}},
        "video_benchmarks": {"k": 1.5}
    })");
    s.source = SourceRef{"daten/neu.csv", "neu.csv", "/d/neu.csv|neu.csv"};
    s.model.set_text("time_field", "Jahr");
    s.model.set_list("excluded_values", {"Welt", "EU"});
    s.persistence.remember_settings_now();

    const Json selection = wb::selection_record(s.model.values());
    const Json doc = s.written();
    Json last = Json::object();
    last["path"] = "daten/neu.csv";
    last["dataset"] = "neu.csv";
    last["selection"] = selection;
    EXPECT_EQ(dump_json(doc["last_source"]), dump_json(last));  // in this order; last_export is gone
    EXPECT_EQ(doc["settings_by_source"]["/d/neu.csv|neu.csv"], selection);
    EXPECT_EQ(doc["settings_by_source"]["/d/alt.csv|alt.csv"], Json::parse(R"({"top_count": 5})"));
    EXPECT_EQ(doc["video_benchmarks"]["k"], 1.5);
    EXPECT_EQ(doc["last_source"]["selection"]["excluded_values"], Json::parse(R"(["EU", "Welt"])"));
    std::vector<std::string> order;
    for (const auto& [key, value] : doc.items()) order.push_back(key);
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
        s.document = Json::parse(R"({"settings_by_source": ["kaputt"]})");
        s.source = SourceRef{"/d/a.csv", "a.csv", "/d/a.csv|a.csv"};
        s.persistence.remember_settings_now();
        EXPECT_EQ(s.written()["settings_by_source"], Json::parse(R"(["kaputt"])"));
        EXPECT_EQ(s.written()["last_source"]["path"], "/d/a.csv");
    }
    {
        Saver s;
        s.source = SourceRef{"/d/a.csv", "a.csv", ""};  // no source key
        s.persistence.remember_settings_now();
        EXPECT_FALSE(s.written().contains("settings_by_source"));
        EXPECT_EQ(s.written()["last_source"]["dataset"], "a.csv");
    }
}

TEST(SaveStep, FailingWriteRisesAndADeferredOneIsReported) {
    Saver s;
    // A file where the settings folder should be: no folder can be made there, not even by root.
    write_file(s.dir / "cache", "kein Ordner");
    try {
        s.persistence.remember_settings_now();
        ADD_FAILURE() << "no error";
    } catch (const brivano::core::Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Die Einstellungen konnten nicht gespeichert werden:\n", 0), 0u)
            << e.what();
    }
    QSignalSpy failed(&s.persistence, &SettingsPersistence::deferred_save_failed);
    s.model.set_text("top_count", "7");
    ASSERT_TRUE(failed.wait(2000));
    EXPECT_TRUE(failed.at(0).at(0).toString().startsWith("Die Einstellungen konnten nicht gespeichert werden:"));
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
    SettingsController app(file, detect_font_families(), status, messages);
    app.install_settings_traces();
    SettingsModel& model = app.model();
    EXPECT_EQ(model.text("top_count"), "7");
    EXPECT_EQ(model.text("time_sort"), "Wert");
    EXPECT_EQ(model.text("number_format"), "Punkte");
    EXPECT_EQ(model.text("video_end_pause_seconds"), "5");
    EXPECT_EQ(model.text("fonts.title.family"), "Nirgendwo Sans");
    const auto& families = model.font_families();
    EXPECT_NE(std::find(families.begin(), families.end(), "Nirgendwo Sans"), families.end());
    EXPECT_EQ(status.get(), "Bereit.");

    QTest::qWait(SETTINGS_SAVE_DELAY_MS + 100);
    EXPECT_EQ(read_file(file), stored);

    QSignalSpy written(&app.persistence(), &SettingsPersistence::settings_written);
    model.set_text("unit_label", "GWh");
    ASSERT_TRUE(written.wait(2000));
    const Json doc = Json::parse(read_file(file));
    EXPECT_EQ(doc["zz_unbekannt"], Json::parse(R"([1, {"x": "ä"}])"));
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

TEST(SettingsControllerStart, BrokenUiStartsFromDefaultsAndAFailedDeferredSaveShowsABoxOnly) {
    TempDir dir;
    write_file(dir / "cache" / "brivano_settings.json", R"({"ui": ["kaputt"]})");
    TextVar status(QStringLiteral("Bereit."));
    Messages messages(nullptr);
    std::vector<QString> errors;
    messages.set_presenter([&](Messages::Kind, const QString&, const QString& text) { errors.push_back(text); });
    {
        SettingsController app(dir / "cache" / "brivano_settings.json", {}, status, messages);
        EXPECT_EQ(app.model().values(), wb::Settings{});
    }
    write_file(dir / "blockiert", "kein Ordner");
    SettingsController app(dir / "blockiert" / "brivano_settings.json", {}, status, messages);
    app.install_settings_traces();
    app.model().set_text("top_count", "7");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.empty(); }, 2000));
    // A failed save is not a failed task: the status line and the inputs are left alone.
    EXPECT_NE(status.get(), "Fehler.");
    EXPECT_EQ(app.model().text("top_count"), "7");
    EXPECT_TRUE(errors[0].startsWith("Die Einstellungen konnten nicht gespeichert werden:")) << errors[0].toStdString();
}
