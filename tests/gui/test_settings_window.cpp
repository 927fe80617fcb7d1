// The settings window on the real workbench: sections, the deferral of saves, the close question,
// profiles and font profiles, with files written to a folder of the test's own.
#include "core/settings_file.h"
#include "gui/brivano_app.h"
#include "gui/common/messages.h"
#include "gui/common/progress_status.h"
#include "gui/settings/settings_controller.h"
#include "gui/settings/settings_model.h"
#include "gui/settings/window/settings_window.h"
#include "gui/workbench/main_window.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <fstream>

using namespace brivano;
using namespace brivano::gui;
namespace keys = workbench::keys;
using core::Json;
using Command = MainWindow::Command;

namespace {

// Drives the settings window inside a real BrivanoApp and checks what reaches the model, the
// window and the settings file. Each test builds a Bench, which replaces the message presenter,
// the three-way question and the file chooser with lambdas that record what they were asked and
// reply at once. A test therefore sets answer or chosen_file before it triggers the command that
// will ask. Menu commands open the window, widgets are found by object name, and results are read
// back from the model or by parsing the written file again.
struct Bench {
    test::TempDir dir;
    std::filesystem::path settings_path;
    // Members are destroyed in reverse order, so the app is gone before dir removes the folder it
    // writes to.
    std::unique_ptr<BrivanoApp> app;
    // The box title is dropped; kind and text are kept in the order the boxes appeared.
    std::vector<std::pair<Messages::Kind, QString>> shown;
    std::vector<QString> questions;
    // Stays in force for each three-way question until a test changes it. Cancel is the reply that
    // leaves the window open.
    Messages::Answer answer = Messages::Answer::Cancel;
    QString chosen_file;  // what the file chooser answers
    std::vector<QString> chooser_titles;

    // Without an argument the settings file lies in the bench's own folder; a test passes a path
    // to choose a place that cannot be written. The file itself is not created here.
    explicit Bench(std::optional<std::filesystem::path> settings = std::nullopt) {
        settings_path = settings.value_or(dir / "settings.json");
        app = std::make_unique<BrivanoApp>(settings_path);
        // The handlers capture this, so a Bench has to stay at the address where it was built.
        app->messages().set_presenter(
            [this](Messages::Kind kind, const QString&, const QString& text) { shown.emplace_back(kind, text); });
        // The reply runs before the asker returns, which lets the tests check the outcome directly
        // after the click that asked.
        app->messages().set_three_way_asker([this](const QString& text, std::function<void(Messages::Answer)> reply) {
            questions.push_back(text);
            reply(answer);
        });
        window().set_file_chooser([this](const QString& title, std::function<void(const QString&)> chosen) {
            chooser_titles.push_back(title);
            chosen(chosen_file);
        });
    }
    SettingsWindowController& window() { return app->settings_window(); }
    SettingsModel& model() { return app->settings().model(); }
    // The cast is unchecked and relies on app->window() being the MainWindow.
    MainWindow& main() { return *static_cast<MainWindow*>(app->window()); }
    void open(Command which) { main().command(which)->trigger(); }
    // Searches the whole widget tree below the window. The result is null when the window is
    // closed or when no child has both this type and this object name, so a pointer from an
    // earlier window must not be kept.
    template <class T>
    T* find(const char* name) {
        if (!window().window()) return nullptr;
        return window().window()->findChild<T*>(QLatin1String(name));
    }
    // Parses the file anew on each call, so a comparison sees what was written and not what the
    // model holds.
    Json saved() { return core::read_settings_file(settings_path).document; }
    bool file_written() { return std::filesystem::exists(settings_path); }
};

// Replaces the whole content of a field as a user would. The edit is dereferenced without a check,
// so the widget has to exist.
void type_and_leave(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    // Typing alone does not send editingFinished, which comes with Return or a loss of focus. It
    // is emitted by hand so the test does not depend on which window is active.
    emit edit->editingFinished();
}

}  // namespace

TEST(SettingsWindow, EveryMenuEntryOpensItsSectionAndTheReplaceRules) {
    Bench bench;
    const std::pair<Command, QString> entries[] = {{Command::SettingsData, "Daten"},
                                                   {Command::SettingsFields, "Felder und Filter"},
                                                   {Command::SettingsNumbers, "Zahlen"},
                                                   {Command::SettingsVideo, "Video"},
                                                   {Command::SettingsFont, "Schrift"}};
    // No change is pending here, so each new section may take the place of the one before it.
    for (const auto& [command, section] : entries) {
        EXPECT_TRUE(bench.main().command(command)->isEnabled());
        bench.open(command);
        // ASSERT stops the test here, because the next lines dereference the window.
        ASSERT_NE(bench.window().window(), nullptr) << section.toStdString();
        EXPECT_EQ(bench.window().window()->windowTitle(), QStringLiteral("Einstellungen - ") + section);
        EXPECT_EQ(bench.window().window()->size(), QSize(820, 640));
        // Gives the event loop a turn before the next section opens, so that posted work can run.
        QTest::qWait(1);
    }
    // The same section again only raises it.
    QWidget* fonts = bench.window().window();
    // The loop ended with the font section, so this asks for the section already open. An equal
    // pointer shows that the window was not built again.
    bench.open(Command::SettingsFont);
    EXPECT_EQ(bench.window().window(), fonts);
    // An unknown section opens "Daten".
    bench.window().open_settings_window(QStringLiteral("Gibt es nicht"));
    EXPECT_EQ(bench.window().section(), QStringLiteral("Daten"));

    // With unsaved changes another section is refused with the warning.
    bench.open(Command::SettingsVideo);
    QWidget* video = bench.window().window();
    // A change made directly in the model counts as unsaved too; no widget has to be touched.
    bench.model().set(keys::video_fps, std::string("30"));
    bench.open(Command::SettingsNumbers);
    // The refused request leaves the video section open as the same window object.
    EXPECT_EQ(bench.window().window(), video);
    ASSERT_EQ(bench.shown.size(), 1u);
    EXPECT_EQ(bench.shown[0].second,
              QStringLiteral("Bitte die offenen Einstellungen zuerst speichern, verwerfen oder schließen."));
}

// Traces one value through the window: 10 is on disk, 7 is typed, the file still says 10, Cancel
// keeps the 7 in the open window and No brings the model back to 10.
TEST(SettingsWindow, ChangesWaitForSaveAndNoBringsThemBack) {
    Bench bench;
    bench.model().set(keys::top_count, std::string("10"));
    // Writes 10 before the window opens. Without it there would be no known value on disk for the
    // later checks to compare with.
    bench.app->settings().remember_settings_now();
    ASSERT_EQ(bench.saved()["ui"]["top_count"], 10);

    bench.open(Command::SettingsNumbers);
    auto* top = bench.find<QLineEdit>("settings_top_count");
    ASSERT_NE(top, nullptr);
    type_and_leave(top, QStringLiteral("7"));
    // The model takes the new value at once; it is the write to disk that waits for the save.
    EXPECT_EQ(bench.model().get(keys::top_count), "7");
    EXPECT_EQ(bench.find<QPushButton>("settings_save")->text(), QStringLiteral("Speichern *"));
    QTest::qWait(400);  // longer than the deferred save
    EXPECT_EQ(bench.saved()["ui"]["top_count"], 10);

    bench.answer = Messages::Answer::Cancel;
    bench.find<QPushButton>("settings_close")->click();
    EXPECT_NE(bench.window().window(), nullptr);  // "Abbrechen" stays
    ASSERT_EQ(bench.questions.size(), 1u);
    EXPECT_EQ(bench.questions[0], QStringLiteral("Einstellungen wurden geändert, aber noch nicht gespeichert.\n\n"
                                                 "Ja = speichern und schließen\nNein = verwerfen\nAbbrechen = zurück"));
    bench.answer = Messages::Answer::No;
    // The window stayed open after Cancel, so the same button can ask a second time, now with No
    // as the reply.
    bench.find<QPushButton>("settings_close")->click();
    EXPECT_EQ(bench.window().window(), nullptr);
    EXPECT_EQ(bench.model().get(keys::top_count), "10");
    EXPECT_EQ(bench.saved()["ui"]["top_count"], 10);
    // The session has to end with the window, not just the widget disappear.
    EXPECT_FALSE(bench.app->settings().window_session().is_open());
}

// Covers both ways to write: the save button, which leaves the window open, and Yes in the close
// question, which saves and then closes.
TEST(SettingsWindow, SaveWritesAndYesClosesAfterSaving) {
    Bench bench;
    bench.open(Command::SettingsNumbers);
    type_and_leave(bench.find<QLineEdit>("settings_top_count"), QStringLiteral("7"));
    bench.find<QPushButton>("settings_save")->click();
    EXPECT_EQ(bench.saved()["ui"]["top_count"], 7);
    EXPECT_EQ(bench.find<QPushButton>("settings_save")->text(), QStringLiteral("Speichern"));
    EXPECT_EQ(bench.app->status().status_var.get(), QStringLiteral("Einstellungen gespeichert."));

    // Makes the window unsaved again after the save, so that the close click has something to ask
    // about.
    type_and_leave(bench.find<QLineEdit>("settings_top_count"), QStringLiteral("12"));
    bench.answer = Messages::Answer::Yes;
    bench.find<QPushButton>("settings_close")->click();
    EXPECT_EQ(bench.window().window(), nullptr);
    EXPECT_EQ(bench.saved()["ui"]["top_count"], 12);
}

TEST(SettingsWindow, FailedSaveKeepsTheWindowChanged) {
    test::TempDir dir;
    // A plain file takes the name of the parent folder, so nothing can be created below it. This
    // fails without relying on access rights, which a privileged user could bypass. The temporary
    // stream closes at the end of the statement, before the Bench starts.
    std::ofstream(dir / "blocker") << "a file where a folder should be";
    Bench bench(dir / "blocker" / "settings.json");
    bench.open(Command::SettingsNumbers);
    type_and_leave(bench.find<QLineEdit>("settings_top_count"), QStringLiteral("7"));
    bench.find<QPushButton>("settings_save")->click();
    ASSERT_EQ(bench.shown.size(), 1u);
    EXPECT_EQ(bench.shown[0].first, Messages::Kind::Error);
    // The start of the text is compared; the reason that follows the colon is left open.
    EXPECT_TRUE(bench.shown[0].second.startsWith(QStringLiteral("Die Einstellungen konnten nicht gespeichert werden:")))
        << bench.shown[0].second.toStdString();
    // The star has to remain, since the typed value has not reached the disk.
    EXPECT_EQ(bench.find<QPushButton>("settings_save")->text(), QStringLiteral("Speichern *"));
    EXPECT_TRUE(bench.app->settings().window_session().is_open());

    bench.answer = Messages::Answer::Yes;
    bench.find<QPushButton>("settings_close")->click();
    EXPECT_NE(bench.window().window(), nullptr);  // "Ja" with a failing save does not close
    // The failed save neither reverts nor loses the typed value, so the user can try again.
    EXPECT_EQ(bench.model().get(keys::top_count), "7");
}

TEST(SettingsWindow, ClosingTheMainWindowAsksAboutUnsavedChanges) {
    Bench bench;
    // The window has to be visible first, or the later check that it disappeared would prove
    // nothing.
    bench.main().show();
    bench.open(Command::SettingsVideo);
    bench.model().set(keys::video_fps, std::string("30"));
    bench.answer = Messages::Answer::Cancel;
    // close() returns false when the close event is refused, which is how Cancel shows up here.
    EXPECT_FALSE(bench.main().close());
    EXPECT_TRUE(bench.main().isVisible());
    EXPECT_EQ(bench.questions.size(), 1u);
    bench.answer = Messages::Answer::Yes;
    bench.main().close();
    // The result of close() is not checked above, and the window gets up to two seconds to
    // disappear, so closing may finish in a later turn of the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bench.main().isVisible(); }, 2000));
    EXPECT_EQ(bench.window().window(), nullptr);
    // This setting is stored as text, unlike top_count, which is stored as a number.
    EXPECT_EQ(bench.saved()["ui"]["video_fps"], "30");
}

TEST(SettingsProfiles, SavedProfileLoadsBackAndMarksTheWindowChanged) {
    Bench bench;
    bench.model().set(keys::top_count, std::string("7"));
    bench.model().set(keys::unit_label, std::string("Tonnen"));
    bench.model().set(keys::animation_speed, 3.0);
    bench.open(Command::SettingsData);
    bench.chosen_file = QString::fromStdString((bench.dir / "profil.json").string());
    bench.window().save_settings_profile();
    EXPECT_EQ(bench.chooser_titles.back(), QStringLiteral("Einstellungen speichern"));
    EXPECT_EQ(bench.app->status().status_var.get(),
              QStringLiteral("Einstellungsprofil gespeichert: ") + bench.chosen_file);
    Json profile = core::read_settings_file(bench.dir / "profil.json").document;
    // Pins the number of entries, so a setting added to or removed from the profile has to be
    // matched here.
    EXPECT_EQ(profile.size(), 51u);
    // A profile is flat and holds the model's text, whereas the settings file keeps the number 7
    // under "ui".
    EXPECT_EQ(profile["top_count"], "7");

    // All three values now differ from the saved ones, so the load has to change top_count from 15
    // to 7 and must leave animation_speed at 5.0, not 3.0.
    bench.model().set(keys::top_count, std::string("15"));
    bench.model().set(keys::unit_label, std::string("kg"));
    bench.model().set(keys::animation_speed, 5.0);
    // Declares the present values as saved. Otherwise the edits just above could make the window
    // dirty and the last check would say nothing about the load.
    bench.app->settings().window_session().mark_saved(bench.window().settings_dialog_state());
    bench.window().load_settings_profile();
    EXPECT_EQ(bench.chooser_titles.back(), QStringLiteral("Einstellungen laden"));
    EXPECT_EQ(bench.model().get(keys::top_count), "7");
    EXPECT_EQ(bench.model().get(keys::unit_label), "Tonnen");
    EXPECT_EQ(bench.model().get(keys::animation_speed), 5.0);  // not part of a profile
    EXPECT_TRUE(bench.window().dirty());
}

TEST(SettingsProfiles, BrokenProfilesSayWhyAndChangeNothing) {
    Bench bench;
    bench.open(Command::SettingsData);
    // Held by value, so it cannot follow later changes of the model.
    const workbench::Settings before = bench.model().values();
    // The three inputs fail in different ways: valid JSON with an array on top, text that breaks
    // off after a key, and a Latin-1 byte that is not valid UTF-8.
    struct Case {
        const char* name;
        std::string bytes;
        QString message_start;
    } cases[] = {
        {"liste.json", "[1, 2]", QStringLiteral("Das Einstellungsprofil ist keine JSON-Objektdatei.")},
        {"halb.json", "{\"top_count\": ", QStringLiteral("Einstellungen konnten nicht geladen werden:\n")},
        {"latin1.json", "{\"unit_label\": \"Gr\xFCn\"}",
         QStringLiteral("Einstellungen konnten nicht geladen werden:\n")},
    };
    for (const auto& c : cases) {
        // Binary mode keeps the bytes as given, and the stream is closed before the profile is
        // loaded.
        std::ofstream(bench.dir / c.name, std::ios::binary) << c.bytes;
        bench.chosen_file = QString::fromStdString((bench.dir / c.name).string());
        // Emptied for each case, so that the count of one box belongs to this file alone.
        bench.shown.clear();
        bench.window().load_settings_profile();
        ASSERT_EQ(bench.shown.size(), 1u) << c.name;
        EXPECT_TRUE(bench.shown[0].second.startsWith(c.message_start)) << bench.shown[0].second.toStdString();
    }
    EXPECT_EQ(bench.model().values(), before);
    EXPECT_FALSE(bench.window().dirty());

    // The settings file itself is refused as a profile target.
    bench.shown.clear();
    // Writing a profile here would replace the application's own settings document with a flat
    // profile.
    bench.chosen_file = QString::fromStdString(bench.settings_path.string());
    bench.window().save_settings_profile();
    ASSERT_EQ(bench.shown.size(), 1u);
    EXPECT_EQ(bench.shown[0].first, Messages::Kind::Error);
}

TEST(FontSection, FamiliesShareOneListAndFontProfilesRoundTrip) {
    Bench bench;
    bench.open(Command::SettingsFont);
    auto* title_family = bench.find<QComboBox>("font_family_title");
    auto* label_family = bench.find<QComboBox>("font_family_label");
    ASSERT_NE(title_family, nullptr);
    // The family boxes share one model object, so a family added once shows up in both.
    EXPECT_EQ(title_family->model(), label_family->model());
    auto* size = bench.find<QLineEdit>("font_size_title");
    type_and_leave(size, QStringLiteral("20"));
    // The sample label follows the size field as soon as editing ends, without a save.
    EXPECT_EQ(bench.find<QLabel>("font_sample_title")->font().pointSize(), 20);

    bench.chosen_file = QString::fromStdString((bench.dir / "schrift.json").string());
    bench.window().save_font_profile();
    Json profile = core::read_settings_file(bench.dir / "schrift.json").document;
    EXPECT_EQ(profile["fonts"]["title"]["size"], 20);

    // A profile naming a family that is not installed offers it from now on.
    std::ofstream(bench.dir / "fremd.json") << R"({"fonts": {"title": {"family": "Zzz Nicht Da", "size": 30}}})";
    bench.chosen_file = QString::fromStdString((bench.dir / "fremd.json").string());
    bench.window().load_font_profile();
    EXPECT_EQ(bench.model().get(keys::font("title", workbench::FontPart::family)), "Zzz Nicht Da");
    // The unknown name is kept in the setting and also joins the shared list, so the boxes can
    // offer it.
    EXPECT_TRUE(bench.window().font_families().stringList().contains(QStringLiteral("Zzz Nicht Da")));
    EXPECT_EQ(bench.find<QLabel>("font_sample_title")->font().pointSize(), 30);

    // A top level that is not an object changes nothing and says so.
    std::ofstream(bench.dir / "liste.json") << "[]";
    bench.chosen_file = QString::fromStdString((bench.dir / "liste.json").string());
    bench.window().load_font_profile();
    // back() needs at least one element. The number of boxes is not pinned, so the last one is
    // compared.
    ASSERT_FALSE(bench.shown.empty());
    EXPECT_EQ(bench.shown.back().second, QStringLiteral("Das Schriftprofil ist keine JSON-Objektdatei."));

    bench.window().reset_font_settings();
    // The size was 30 from the loaded profile, so 12 shows that the reset took effect.
    EXPECT_EQ(bench.model().get(keys::font("title", workbench::FontPart::size)), "12");
}

// The settings window is not opened in this test, so there is no save button to wait for and the
// change goes to disk by itself.
TEST(Background, ClearWithTheWindowClosedWritesAtOnce) {
    Bench bench;
    bench.chosen_file = QStringLiteral("/bilder/hintergrund.png");
    bench.open(Command::ChooseBackground);
    EXPECT_EQ(bench.model().get(keys::background_image), "/bilder/hintergrund.png");
    bench.open(Command::ClearBackground);
    EXPECT_EQ(bench.model().get(keys::background_image), "");
    // Read directly after the command with no wait in between, so a deferred write would be too
    // late.
    EXPECT_EQ(bench.saved()["ui"]["background_image"], "");
}
