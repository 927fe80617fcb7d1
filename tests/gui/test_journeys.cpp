// What a user does, through the real window: menus triggered, fields typed into, choices made
// with the keyboard, buttons clicked; checked by what the window then shows or writes.
#include "gui/common/progress_status.h"
#include "gui/settings/window/settings_form.h"
#include "gui/settings/window/settings_window.h"
#include "gui/video/video_controller.h"
#include "gui/workbench/filter_controller.h"
#include "gui/workbench/order_editor_window.h"
#include "support/workbench_bench.h"
#include "video/external_programs.h"
#include "video/render_job.h"
#include "video/subprocess.h"
#include "workbench/settings_records.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <set>

using namespace brivano;
using namespace brivano::gui;
namespace keys = workbench::keys;
namespace fs = std::filesystem;
using Command = MainWindow::Command;
using test::WorkbenchBench;

namespace {

const fs::path EXAMPLES = fs::path(BRIVANO_TEST_DATA) / ".." / ".." / "examples";

// Types into a field as a user does and presses Return.
void type_and_return(QLineEdit* edit, const QString& text) {
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Moves a closed choice box to an entry with the arrow keys, as a user does; each step is a choice.
void choose(QComboBox* combo, const QString& text) {
    ASSERT_NE(combo, nullptr);
    const int target = combo->findText(text);
    ASSERT_GE(target, 0) << text.toStdString();
    combo->setFocus();
    while (combo->currentIndex() != target) {
        const int before = combo->currentIndex();
        QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_NE(combo->currentIndex(), before) << "the choice box does not move";
    }
}

// Frame `n` of a video, decoded by ffmpeg through a picture file beside it (null when that fails).
QImage decoded_frame(const fs::path& ffmpeg, const fs::path& video, std::int64_t n) {
    const fs::path still = video.parent_path() / ("frame_" + std::to_string(n) + ".png");
    video::Subprocess grab(ffmpeg, {"-v", "error", "-y", "-i", video.string(), "-vf",
                                    "select=eq(n\\," + std::to_string(n) + ")", "-vframes", "1", still.string()});
    if (!grab.wait().finished()) return {};
    return QImage(QString::fromStdString(still.string())).convertToFormat(QImage::Format_RGB32);
}

QPushButton* button_in(QWidget* window, const QString& text) {
    if (!window) return nullptr;
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// "1.234,5 GWh" → 1234.5 (grouping dots dropped, the decimal comma read).
double german_number(std::string text, std::string_view unit = {}) {
    if (!unit.empty() && text.size() >= unit.size() && text.ends_with(unit)) text.resize(text.size() - unit.size());
    std::string plain;
    for (char c : text) {
        if (c == '.' || c == ' ') continue;
        plain += c == ',' ? '.' : c;
    }
    double value = std::nan("");
    std::from_chars(plain.data(), plain.data() + plain.size(), value);
    return value;
}

std::vector<std::string> bar_labels(WorkbenchBench& bench) {
    return WorkbenchBench::texts_of(bench.charts().hist_canvas(), charts::FontRole::label);
}
std::vector<std::string> bar_values(WorkbenchBench& bench) {
    return WorkbenchBench::texts_of(bench.charts().hist_canvas(), charts::FontRole::value);
}

// A table of 20 teams ("Team A" … "Team T") over three years whose ranking turns around: the
// newest year's top ten are not the ten with the largest values overall.
fs::path write_league(const fs::path& folder) {
    const fs::path file = folder / "liga.csv";
    std::ofstream out(file);
    out << "Jahr,Team,Punkte\n";
    for (int year = 2020; year <= 2022; ++year)
        for (int team = 1; team <= 20; ++team) {
            const int points = year == 2022 ? 10 + team * 3 : 200 - team * 5;
            out << year << ",Team " << static_cast<char>('A' + team - 1) << ',' << points << '\n';
        }
    return file;
}

std::string team(int number) { return std::string("Team ") + static_cast<char>('A' + number - 1); }

}  // namespace

// The README's first steps: the suggestion, then "= Zahl/1000 GWh" into "Formel:".
TEST(Journey, WindparksFormulaConvertsWhatTheBarsShow) {
    WorkbenchBench bench;
    ASSERT_TRUE(bench.load(EXAMPLES / "windparks.csv"));
    EXPECT_EQ(bench.model().get(keys::time_field), "Jahr");
    EXPECT_EQ(bench.model().get(keys::category_field), "Windpark");
    EXPECT_EQ(bench.model().get(keys::value_field), "Erzeugung MWh");
    // 2024 as the file has it: the largest park makes 204.624,9 MWh.
    std::vector<std::string> values = bar_values(bench);
    ASSERT_EQ(values.size(), 10u);
    double largest = 0;
    for (const std::string& text : values) largest = std::max(largest, german_number(text));
    EXPECT_NEAR(largest, 204624.9, 0.06);

    bench.trigger(Command::SettingsNumbers);
    ASSERT_NE(bench.settings_window(), nullptr);
    QSignalSpy shown(&bench.preview(), &PreviewController::preview_shown);
    type_and_return(bench.field<QLineEdit>(QStringLiteral("Formel:")), QStringLiteral("= Zahl/1000 GWh"));
    EXPECT_EQ(bench.field<QLineEdit>(QStringLiteral("Umrechnungsfaktor:"))->text(), QStringLiteral("0.001"));
    EXPECT_EQ(bench.field<QLineEdit>(QStringLiteral("Einheit:"))->text(), QStringLiteral("GWh"));
    ASSERT_TRUE(WorkbenchBench::wait_for_complete_preview(shown));
    EXPECT_EQ(bench.app->status().status_var.get(), QStringLiteral("Umrechnung aktiv: Faktor 0.001, Einheit GWh"));

    values = bar_values(bench);
    ASSERT_EQ(values.size(), 10u);
    largest = 0;
    for (const std::string& text : values) {
        EXPECT_TRUE(text.ends_with(" GWh")) << text;
        largest = std::max(largest, german_number(text, " GWh"));
    }
    EXPECT_NEAR(largest, 204.6249, 0.006);

    // The settings window holds its changes until "Speichern"; then the file has factor and unit.
    EXPECT_EQ(button_in(bench.settings_window(), QStringLiteral("Speichern *"))->objectName(),
              QStringLiteral("settings_save"));
    QTest::mouseClick(bench.settings_window()->findChild<QPushButton*>(QStringLiteral("settings_save")),
                      Qt::LeftButton);
    const core::Json saved = bench.saved()["last_source"]["selection"];
    EXPECT_EQ(saved["value_factor"], "0.001");
    EXPECT_EQ(saved["unit_label"], "GWh");
    EXPECT_EQ(saved["conversion_formula"], "= Zahl/1000 GWh");

    // A division by zero is said and changes nothing.
    ASSERT_TRUE(bench.shown.empty());
    type_and_return(bench.field<QLineEdit>(QStringLiteral("Formel:")), QStringLiteral("= Zahl/0 X"));
    ASSERT_EQ(bench.shown.size(), 1u);
    EXPECT_EQ(bench.shown[0].first, Messages::Kind::Warning);
    EXPECT_EQ(bench.shown[0].second, QStringLiteral("Division durch 0 ist nicht erlaubt."));
    EXPECT_EQ(bench.app->status().status_var.get(), QStringLiteral("Division durch 0 ist nicht erlaubt."));
    EXPECT_EQ(bench.model().get(keys::value_factor), "0.001");
    EXPECT_EQ(bench.model().get(keys::unit_label), "GWh");
    // The next drawing still shows the last applied conversion.
    bench.charts().move_period_slider(0);
    for (const std::string& text : bar_values(bench)) EXPECT_TRUE(text.ends_with(" GWh")) << text;
}

// bibliothek.sqlite: one row per month, genre and district; each of the 48 months is a period of
// its own, and "Summieren" adds up the districts of a month: the sums SQLite gives per month.
TEST(Journey, BibliothekSumsAreThoseOfEachMonth) {
    WorkbenchBench bench;
    const fs::path file = EXAMPLES / "bibliothek.sqlite";
    ASSERT_TRUE(bench.load(file, QStringLiteral("ausleihen")));
    bench.trigger(Command::SettingsFields);
    QSignalSpy shown(&bench.preview(), &PreviewController::preview_shown);
    choose(bench.field<QComboBox>(QStringLiteral("Aggregation:")), QStringLiteral("Summieren"));
    ASSERT_TRUE(WorkbenchBench::wait_for_complete_preview(shown));
    EXPECT_EQ(bench.model().get(keys::aggregation), "Summieren");

    ASSERT_EQ(bench.model().get(keys::time_field), "monat");
    ASSERT_EQ(bench.model().get(keys::category_field), "genre");
    ASSERT_EQ(bench.model().get(keys::value_field), "anzahl");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const std::string sql = "SELECT monat, genre, SUM(anzahl) FROM ausleihen GROUP BY monat, genre";
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
    std::map<std::pair<std::string, std::string>, double> expected;
    while (sqlite3_step(statement) == SQLITE_ROW)
        expected[{reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                  reinterpret_cast<const char*>(sqlite3_column_text(statement, 1))}] =
            sqlite3_column_double(statement, 2);
    sqlite3_finalize(statement);
    sqlite3_close(db);

    const auto& data = bench.preview().preview_data();
    ASSERT_TRUE(data);
    ASSERT_EQ(data->periods().size(), 48u);
    EXPECT_EQ(data->periods().front(), "2021-01");
    EXPECT_EQ(data->periods()[12], "2022-01");
    EXPECT_EQ(data->periods().back(), "2024-12");
    std::size_t compared = 0;
    for (std::size_t p = 0; p < data->periods().size(); ++p)
        for (std::size_t c = 0; c < data->categories().size(); ++c) {
            auto found = expected.find({data->periods()[p], data->categories()[c]});
            ASSERT_NE(found, expected.end()) << data->periods()[p] << " " << data->categories()[c];
            EXPECT_DOUBLE_EQ(data->value(p, c), found->second) << data->periods()[p] << " " << data->categories()[c];
            ++compared;
        }
    EXPECT_EQ(compared, expected.size());
    // And the bars of the newest period show them.
    double largest = 0;
    for (const auto& [key, sum] : expected)
        if (key.first == data->periods().back()) largest = std::max(largest, sum);
    double drawn = 0;
    for (const std::string& text : bar_values(bench)) drawn = std::max(drawn, german_number(text));
    EXPECT_EQ(drawn, largest);
}

// Scale, count and order changes reach the next drawing, without a new preview.
TEST(Journey, ScaleCountAndOrderFollowAtTheNextRedraw) {
    WorkbenchBench bench;
    ASSERT_TRUE(bench.load(write_league(bench.dir.path())));
    ASSERT_EQ(bench.model().get(keys::histogram_scale), "Gesamtmaximum");
    // Fixed rows: the ten teams with the largest values over all years, in the order of the newest
    // year (where "Team J" leads them).
    std::vector<std::string> fixed_ten;
    for (int number = 10; number >= 1; --number) fixed_ten.push_back(team(number));
    EXPECT_EQ(bar_labels(bench), fixed_ten);
    const uint64_t requests = bench.preview().preview_request_id();

    // "Frame-Maximum": the newest year's own top ten, the other way round.
    bench.trigger(Command::SettingsVideo);
    choose(bench.field<QComboBox>(QStringLiteral("Histogramm-Skalierung:")), QStringLiteral("Frame-Maximum"));
    std::vector<std::string> labels = bar_labels(bench);
    ASSERT_EQ(labels.size(), 10u);
    EXPECT_EQ(labels.front(), team(20));
    EXPECT_EQ(labels.back(), team(11));
    // And back: the fixed rows again, not an empty chart.
    choose(bench.field<QComboBox>(QStringLiteral("Histogramm-Skalierung:")), QStringLiteral("Gesamtmaximum"));
    EXPECT_EQ(bar_labels(bench), fixed_ten);
    EXPECT_NE(bench.charts().summary(), QStringLiteral("Keine positiven Werte für diesen Zeitpunkt."));

    // "Anzahl Werte:" up and down.
    QTest::mouseClick(bench.settings_window()->findChild<QPushButton*>(QStringLiteral("settings_save")),
                      Qt::LeftButton);
    bench.app->settings_window().close_settings_window();
    bench.trigger(Command::SettingsNumbers);
    type_and_return(bench.field<QLineEdit>(QStringLiteral("Anzahl Werte:")), QStringLiteral("15"));
    labels = bar_labels(bench);
    ASSERT_EQ(labels.size(), 15u);
    EXPECT_EQ(labels.front(), team(15));
    EXPECT_EQ(labels.back(), team(1));
    type_and_return(bench.field<QLineEdit>(QStringLiteral("Anzahl Werte:")), QStringLiteral("5"));
    EXPECT_EQ(bar_labels(bench), (std::vector<std::string>{team(5), team(4), team(3), team(2), team(1)}));
    type_and_return(bench.field<QLineEdit>(QStringLiteral("Anzahl Werte:")), QStringLiteral("10"));
    QTest::mouseClick(bench.settings_window()->findChild<QPushButton*>(QStringLiteral("settings_save")),
                      Qt::LeftButton);
    bench.app->settings_window().close_settings_window();
    // The two saves refreshed the preview; the choices and the count only drew again.
    EXPECT_EQ(bench.preview().preview_request_id(), requests + 2);

    // The order editor: a saved manual order is drawn; "Standard" drops it at the next drawing.
    bench.trigger(Command::OrderEditor);
    OrderEditorWindow* editor = bench.app->order_editor().window();
    ASSERT_NE(editor, nullptr);
    // The last team up to the top, with the keys.
    int row = 0;
    while (row < editor->list()->count() && editor->labels()[static_cast<size_t>(row)] != team(20)) ++row;
    ASSERT_LT(row, editor->list()->count());
    editor->list()->setCurrentRow(row);
    QSignalSpy shown(&bench.preview(), &PreviewController::preview_shown);
    for (int i = 0; i < row; ++i) QTest::keyClick(editor->list(), Qt::Key_Up, Qt::ControlModifier);
    ASSERT_EQ(editor->labels().front(), team(20));
    QTest::mouseClick(button_in(editor, QStringLiteral("Speichern")), Qt::LeftButton);
    ASSERT_TRUE(WorkbenchBench::wait_for_complete_preview(shown));
    labels = bar_labels(bench);
    ASSERT_EQ(labels.size(), 10u);
    EXPECT_EQ(labels.front(), team(20));
    QTest::mouseClick(button_in(editor, QStringLiteral("Standard")), Qt::LeftButton);
    bench.charts().move_period_slider(1);
    EXPECT_EQ(bar_labels(bench), fixed_ten);
    // Asking again raises the one editor instead of opening a second.
    bench.trigger(Command::OrderEditor);
    EXPECT_EQ(bench.app->order_editor().window(), editor);
    int editors = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<OrderEditorWindow*>(top) && top->isVisible()) ++editors;
    EXPECT_EQ(editors, 1);
}

TEST(Journey, TheRaceIsOneClickAwayInTheMainWindow) {
    WorkbenchBench bench;
    ASSERT_TRUE(bench.load(write_league(bench.dir.path())));
    auto* scale = bench.window->findChild<QComboBox*>(QStringLiteral("scale_combo"));
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->currentText(), QStringLiteral("Gesamtmaximum"));
    std::vector<std::string> options;
    for (int i = 0; i < scale->count(); ++i) options.push_back(scale->itemText(i).toStdString());
    EXPECT_EQ(options, (std::vector<std::string>{"Gesamtmaximum", "Frame-Maximum"}));

    choose(scale, QStringLiteral("Frame-Maximum"));
    EXPECT_EQ(bench.model().get(keys::histogram_scale), "Frame-Maximum");
    const std::vector<std::string> labels = bar_labels(bench);
    ASSERT_EQ(labels.size(), 10u);
    EXPECT_EQ(labels.front(), team(20));
    // The settings window shows the same choice; changed there, the main window follows.
    bench.trigger(Command::SettingsVideo);
    auto* in_settings = bench.field<QComboBox>(QStringLiteral("Histogramm-Skalierung:"));
    ASSERT_NE(in_settings, nullptr);
    EXPECT_EQ(in_settings->currentText(), QStringLiteral("Frame-Maximum"));
    choose(in_settings, QStringLiteral("Gesamtmaximum"));
    EXPECT_EQ(scale->currentText(), QStringLiteral("Gesamtmaximum"));
}

TEST(Journey, SizePresetsFillWidthAndHeightAndCustomKeepsThem) {
    WorkbenchBench bench;
    bench.trigger(Command::SettingsVideo);
    QLineEdit* width = bench.field<QLineEdit>(QStringLiteral("Breite:"));
    QLineEdit* height = bench.field<QLineEdit>(QStringLiteral("Höhe:"));
    ASSERT_NE(width, nullptr);
    ASSERT_NE(height, nullptr);
    QComboBox* preset = bench.field<QComboBox>(QStringLiteral("Ausgabegröße:"));
    const std::pair<QString, std::pair<QString, QString>> presets[] = {
        {QStringLiteral("Full HD (1920x1080)"), {QStringLiteral("1920"), QStringLiteral("1080")}},
        {QStringLiteral("VGA (640x480)"), {QStringLiteral("640"), QStringLiteral("480")}},
        {QStringLiteral("2K (2560x1440)"), {QStringLiteral("2560"), QStringLiteral("1440")}},
        {QStringLiteral("4K (3840x2160)"), {QStringLiteral("3840"), QStringLiteral("2160")}},
    };
    for (const auto& [name, size] : presets) {
        choose(preset, name);
        EXPECT_EQ(width->text(), size.first) << name.toStdString();
        EXPECT_EQ(height->text(), size.second) << name.toStdString();
    }
    // "Custom" starts from the last preset's size and takes what the user types.
    choose(preset, QStringLiteral("Custom"));
    EXPECT_EQ(width->text(), QStringLiteral("3840"));
    EXPECT_EQ(height->text(), QStringLiteral("2160"));
    EXPECT_TRUE(width->isEnabled());
    type_and_return(width, QStringLiteral("1000"));
    EXPECT_EQ(workbench::video_output_size(bench.model().values()), (workbench::VideoSize{1000, 2160}));
}

// A one-second video made from the window after the formula: its frames show the converted values.
TEST(Journey, VideoAfterTheFormulaShowsConvertedValues) {
    const auto ffmpeg = video::find_program("ffmpeg");
    if (!ffmpeg) GTEST_SKIP() << "ffmpeg missing";
    WorkbenchBench bench;
    bench.app->video().set_video_folder(bench.dir / "videos");
    // Tiny videos: 640×480, 12 frames per second, one second, no end pause, no music question.
    SettingsModel& model = bench.model();
    model.set(keys::video_size_preset, std::string("VGA (640x480)"));
    model.set(keys::video_fps, std::string("12"));
    model.set(keys::video_end_pause_seconds, std::string("0"));
    model.set(keys::music_auto_suggest, false);
    ASSERT_TRUE(bench.load(EXAMPLES / "windparks.csv"));
    QLineEdit* duration = bench.window->findChild<QLineEdit*>(QStringLiteral("duration_entry"));
    type_and_return(duration, QStringLiteral("1"));
    bench.trigger(Command::SettingsNumbers);
    QSignalSpy shown(&bench.preview(), &PreviewController::preview_shown);
    type_and_return(bench.field<QLineEdit>(QStringLiteral("Formel:")), QStringLiteral("= Zahl/1000 GWh"));
    ASSERT_TRUE(WorkbenchBench::wait_for_complete_preview(shown, 5000));
    // The settings window stays open; the video is made from what the window shows.
    const auto output = bench.make_bar_video();
    ASSERT_TRUE(output);
    const auto job = bench.app->video().last_job();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->format.size, (workbench::VideoSize{640, 480}));
    // The frozen data is the converted one.
    const auto& data = *job->snapshots;
    double largest = 0;
    for (std::size_t c = 0; c < data.categories().size(); ++c)
        largest = std::max(largest, data.value(data.periods().size() - 1, c));
    EXPECT_NEAR(largest, 204.6249, 1e-6);

    // The last encoded frame is the frame drawn from that record.
    const std::int64_t last = 11;  // one second at 12 frames per second
    const QImage decoded = decoded_frame(*ffmpeg, *output, last);
    const QImage drawn = video::render_video_frame_image(*job, last).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(decoded.size(), drawn.size());
    double error = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb a = drawn.pixel(x, y), b = decoded.pixel(x, y);
            error += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    EXPECT_LT(error / (drawn.width() * drawn.height()), 6.0);
}

// A background clip chosen in the settings window and shown in an inset: the video made through
// the button has the clip over the whole inset (the clip is smaller, so the render workers scale it
// up) and white around it.
TEST(Journey, ABackgroundClipChosenInTheSettingsFillsItsInsetInTheVideo) {
    const auto ffmpeg = video::find_program("ffmpeg");
    if (!ffmpeg) GTEST_SKIP() << "ffmpeg missing";
    WorkbenchBench bench;
    const fs::path clip = bench.dir / "rot.mp4";
    video::Subprocess make(*ffmpeg, {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:size=160x90:rate=10", "-t",
                                     "1", clip.string()});
    ASSERT_TRUE(make.wait().finished());
    ASSERT_TRUE(bench.load(EXAMPLES / "windparks.csv"));
    test::use_tiny_videos(bench.model(), bench.app->video(), bench.dir / "videos");
    bench.model().set(keys::music_auto_suggest, false);

    // "Wählen..." in the row of "Hintergrunddatei:" (of the buttons so named on the open page).
    bench.trigger(Command::SettingsVideo);
    QLineEdit* file_entry = bench.field<QLineEdit>(QStringLiteral("Hintergrunddatei:"));
    ASSERT_NE(file_entry, nullptr);
    QWidget* settings = bench.settings_window();
    const int row = file_entry->mapTo(settings, file_entry->rect().center()).y();
    QPushButton* choose_file = nullptr;
    for (QPushButton* candidate : settings->findChildren<QPushButton*>()) {
        if (candidate->text() != QStringLiteral("Wählen...") || !candidate->isVisible()) continue;
        const int at = candidate->mapTo(settings, candidate->rect().center()).y();
        if (!choose_file ||
            std::abs(at - row) < std::abs(choose_file->mapTo(settings, choose_file->rect().center()).y() - row))
            choose_file = candidate;
    }
    ASSERT_NE(choose_file, nullptr);
    bench.chosen_file = QString::fromStdString(clip.string());
    QTest::mouseClick(choose_file, Qt::LeftButton);
    EXPECT_EQ(file_entry->text(), bench.chosen_file);
    choose(bench.field<QComboBox>(QStringLiteral("Hintergrundmodus:")), QStringLiteral("Inset"));
    type_and_return(bench.field<QLineEdit>(QStringLiteral("Inset x,y,b,h:")), QStringLiteral("40,200,200,112"));

    const auto output = bench.make_bar_video();
    ASSERT_TRUE(output);
    const auto job = bench.app->video().last_job();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->format.background_path, clip.string());
    EXPECT_EQ(job->format.background_mode, "Inset");

    const QImage frame = decoded_frame(*ffmpeg, *output, 4);
    ASSERT_EQ(frame.size(), QSize(640, 480));
    // Points of the 1280×720 surface 8 pixels inside and outside the inset's corners, on the
    // 640×480 frame.
    auto at = [&](int x, int y) { return QColor(frame.pixel(x * 640 / 1280, y * 480 / 720)); };
    for (const QPoint inside : {QPoint(48, 208), QPoint(232, 208), QPoint(48, 304), QPoint(232, 304)}) {
        const QColor c = at(inside.x(), inside.y());
        EXPECT_GT(c.red(), 200) << inside.x() << "," << inside.y();
        EXPECT_LT(c.green(), 60) << inside.x() << "," << inside.y();
    }
    for (const QPoint outside : {QPoint(32, 192), QPoint(248, 192), QPoint(32, 320), QPoint(248, 320)}) {
        const QColor c = at(outside.x(), outside.y());
        EXPECT_GT(c.green(), 235) << outside.x() << "," << outside.y();
        EXPECT_GT(c.blue(), 235) << outside.x() << "," << outside.y();
    }
}

// --- mends found on the way ---

// A change scheduled for saving just before the settings window opens is written, and the window
// opens unchanged: only the user's edits in it count.
TEST(Journey, ASaveScheduledBeforeTheSettingsWindowIsNotTheWindowsChange) {
    WorkbenchBench bench;
    bench.model().set(keys::top_count, std::string("7"));  // schedules the deferred save
    bench.trigger(Command::SettingsNumbers);
    QTest::qWait(400);  // longer than the deferred save
    EXPECT_FALSE(bench.app->settings_window().dirty());
    EXPECT_EQ(bench.settings_window()->findChild<QPushButton*>(QStringLiteral("settings_save"))->text(),
              QStringLiteral("Speichern"));
    EXPECT_EQ(bench.saved()["ui"]["top_count"], 7);
    bench.app->settings_window().close_settings_window();
    EXPECT_TRUE(bench.questions.empty());
    EXPECT_EQ(bench.settings_window(), nullptr);
}

// A profile's filter values go through the filter: normalised, unknown ones dropped, and all of
// them mean no filtering; the value choice shows what holds.
TEST(Journey, ProfileFilterValuesAreTheFiltersOwn) {
    WorkbenchBench bench;
    ASSERT_TRUE(bench.load(EXAMPLES / "bibliothek.sqlite", QStringLiteral("ausleihen")));
    struct Case {
        const char* name;
        std::vector<std::string> given;
        std::vector<std::string> held;
        QString shown;
    };
    const std::vector<Case> cases = {
        {"two known, one unknown",
         {"  Südhafen ", "Altstadt", "Gibt es nicht"},
         {"Altstadt", "Südhafen"},
         QStringLiteral("(2 Werte)")},
        {"every value", {"Altstadt", "Nordviertel", "Südhafen"}, {}, QStringLiteral("(alle)")},
    };
    for (const Case& c : cases) {
        core::Json profile = {{"filter_field", "stadtteil"}, {"filter_values", c.given}};
        const fs::path file = bench.dir / "profil.json";
        std::ofstream(file) << profile.dump();
        bench.chosen_file = QString::fromStdString(file.string());
        bench.trigger(Command::SettingsFields);
        bench.app->settings_window().load_settings_profile();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !bench.app->filters().filter_values_loading(); }, 10000));
        QTest::qWait(20);
        EXPECT_EQ(bench.model().get(keys::filter_field), "stadtteil") << c.name;
        EXPECT_EQ(bench.model().get(keys::filter_values), c.held) << c.name;
        QComboBox* values = bench.settings_window()->findChild<QComboBox*>(QStringLiteral("settings_filter_value"));
        ASSERT_NE(values, nullptr);
        EXPECT_TRUE(values->currentText().contains(c.shown)) << c.name << ": " << values->currentText().toStdString();
        bench.three_way = Messages::Answer::No;
        bench.app->settings_window().close_settings_window();
    }
}

// Moving in the settings window's suggestion list with the keys applies what it moves to.
TEST(Journey, SuggestionsFollowTheArrowKeys) {
    WorkbenchBench bench;
    ASSERT_TRUE(bench.load(EXAMPLES / "bibliothek.sqlite", QStringLiteral("ausleihen")));
    ASSERT_EQ(bench.model().get(keys::category_field), "genre");
    bench.trigger(Command::SettingsFields);
    auto* list = bench.settings_window()->findChild<QAbstractItemView*>(QStringLiteral("settings_suggestions"));
    ASSERT_NE(list, nullptr);
    list->setFocus();
    QSignalSpy shown(&bench.preview(), &PreviewController::preview_shown);
    QTest::keyClick(list, Qt::Key_Down);
    // The second suggestion: "Zeit: monat, Kategorie: stadtteil, Wert: anzahl".
    EXPECT_EQ(list->currentIndex().row(), 1);
    EXPECT_EQ(bench.model().get(keys::category_field), "stadtteil");
    ASSERT_TRUE(WorkbenchBench::wait_for_complete_preview(shown));
    EXPECT_EQ(bar_labels(bench).size(), 3u);  // the three districts
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(bench.model().get(keys::category_field), "genre");
}

// A remembered source without a dataset name (as older files and other writers leave it) still
// gets its remembered selection at start-up.
TEST(Journey, StartUpRestoresASelectionRememberedWithoutDatasetName) {
    test::TempDir dir;
    const fs::path settings = dir / "settings.json";
    core::Json selection = {
        {"time_field", "Jahr"}, {"category_field", "Windpark"}, {"value_field", "Erzeugung MWh"}, {"top_count", 4}};
    core::Json document = {
        {"last_source", {{"path", (EXAMPLES / "windparks.csv").string()}, {"dataset", ""}, {"selection", selection}}}};
    std::ofstream(settings) << document.dump();
    WorkbenchBench bench(settings);
    QSignalSpy shown(&bench.preview(), &PreviewController::preview_shown);
    ASSERT_TRUE(WorkbenchBench::wait_for_complete_preview(shown));
    EXPECT_EQ(bench.model().get(keys::top_count), "4");
    EXPECT_EQ(bar_labels(bench).size(), 4u);
}

// The remembered file moved: opened from its new place, it gets the remembered fields and
// settings, without the question about default settings.
TEST(Journey, RememberedSelectionFollowsAMovedFile) {
    test::TempDir dir;
    const fs::path settings = dir / "settings.json";
    const fs::path moved = dir / "neu" / "windparks.csv";
    fs::create_directories(moved.parent_path());
    fs::copy_file(EXAMPLES / "windparks.csv", moved);
    core::Json selection = {
        {"time_field", "Jahr"}, {"category_field", "Windpark"}, {"value_field", "Erzeugung MWh"}, {"top_count", 4}};
    core::Json document = {
        {"last_source",
         {{"path", (dir / "alt" / "windparks.csv").string()}, {"dataset", "windparks.csv"}, {"selection", selection}}},
        {"settings_by_source", {{"/anderswo/tabelle.csv|tabelle.csv", {{"top_count", 7}}}}}};
    std::ofstream(settings) << document.dump();
    WorkbenchBench bench(settings);
    QSignalSpy shown(&bench.preview(), &PreviewController::preview_shown);
    ASSERT_TRUE(bench.load(moved));
    ASSERT_TRUE(WorkbenchBench::wait_for_complete_preview(shown));
    EXPECT_TRUE(bench.questions.empty()) << bench.questions.front().toStdString();
    EXPECT_EQ(bench.model().get(keys::top_count), "4");
    EXPECT_EQ(bar_labels(bench).size(), 4u);
}

// Deaths per disaster type with the total as a category and an epidemic known only in the first
// and the last year: the total goes as the sum of the others, the gap is filled and said, and
// "Summen/Aggregate automatisch ausblenden" brings the total back.
TEST(Journey, SumsAndFilledGapsAreSaidInTheStatusLine) {
    WorkbenchBench bench;
    const fs::path file = bench.dir / "katastrophen.csv";
    {
        std::ofstream out(file);
        out << "Entity,Year,Deaths\n";
        for (int year = 1990; year < 2010; ++year) {
            const int drought = 10 + year % 7, flood = 50 + year % 5, storm = 30 + year % 3;
            int total = drought + flood + storm;
            out << "Drought," << year << ',' << drought << "\nFlood," << year << ',' << flood << "\nStorm," << year
                << ',' << storm << '\n';
            if (year == 1990 || year == 2009) {
                total += 1000;
                out << "Epidemic," << year << ",1000\n";
            }
            out << "All natural disasters," << year << ',' << total << '\n';
        }
    }
    ASSERT_TRUE(bench.load(file));
    ASSERT_EQ(bench.model().get(keys::category_field), "Entity");
    const auto& data = bench.preview().preview_data();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->categories(), (std::vector<std::string>{"Drought", "Epidemic", "Flood", "Storm"}));
    EXPECT_EQ(data->value("1995", "Epidemic"), 1000.0);
    const QString status = bench.app->status().status_var.get();
    EXPECT_TRUE(status.contains(
        QStringLiteral("„All natural disasters“ ist die Summe der übrigen Kategorien und wird ausgeschlossen.")))
        << status.toStdString();
    EXPECT_TRUE(
        status.contains(QStringLiteral("Hinweis: 18 fehlende Werte interpoliert, längste Lücke 18 Zeitpunkte "
                                       "(Epidemic). „Fehlende Zeitwerte interpolieren“ abschalten?")))
        << status.toStdString();

    QAction* hide = bench.window->command(Command::HideAggregates);
    ASSERT_TRUE(hide->isChecked());
    QSignalSpy shown(&bench.preview(), &PreviewController::preview_shown);
    hide->trigger();
    ASSERT_TRUE(WorkbenchBench::wait_for_complete_preview(shown));
    const auto& all = bench.preview().preview_data();
    ASSERT_TRUE(all);
    EXPECT_EQ(all->categories().front(), "All natural disasters");
    EXPECT_FALSE(bench.app->status().status_var.get().contains(QStringLiteral("Summe der übrigen")));
}

// Every section opens at 820×640, also when a long path stands in its texts.
TEST(Journey, SettingsWindowKeepsItsSizeWithLongPaths) {
    WorkbenchBench bench;
    fs::path folder = bench.dir.path();
    for (int i = 0; i < 6; ++i) folder /= "ein_ziemlich_langer_ordnername_" + std::to_string(i);
    fs::create_directories(folder);
    fs::copy_file(EXAMPLES / "windparks.csv", folder / "windparks_mit_einem_langen_dateinamen.csv");
    ASSERT_TRUE(bench.load(folder / "windparks_mit_einem_langen_dateinamen.csv"));
    for (Command section : {Command::SettingsData, Command::SettingsFields, Command::SettingsNumbers,
                            Command::SettingsVideo, Command::SettingsFont}) {
        bench.app->settings_window().close_settings_window();
        bench.trigger(section);
        QWidget* window = bench.settings_window();
        ASSERT_NE(window, nullptr);
        QTest::qWait(1);
        EXPECT_EQ(window->size(), QSize(820, 640)) << window->windowTitle().toStdString();
        EXPECT_LE(window->minimumSizeHint().width(), 820) << window->windowTitle().toStdString();
    }
}

// Every choice box of the settings window offers exactly its setting's own choices.
TEST(Journey, SettingsChoicesAreThoseOfTheirKeys) {
    WorkbenchBench bench;
    std::set<std::string> seen;
    for (Command section : {Command::SettingsData, Command::SettingsFields, Command::SettingsNumbers,
                            Command::SettingsVideo, Command::SettingsFont}) {
        bench.app->settings_window().close_settings_window();
        bench.trigger(section);
        for (QComboBox* combo : bench.settings_window()->findChildren<QComboBox*>()) {
            const std::string name = combo->property("setting").toString().toStdString();
            if (name.empty()) continue;
            const workbench::Key<std::string>* key = nullptr;
            for (const workbench::AnyKey& any : workbench::SETTING_TABLE)
                if (auto text = std::get_if<const workbench::Key<std::string>*>(&any); text && (*text)->name == name)
                    key = *text;
            ASSERT_NE(key, nullptr) << name;
            QStringList items;
            for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
            // The field choices list the source's columns; every other box its key's options.
            if (key->options.empty() && key->tokens.empty()) continue;
            EXPECT_EQ(items, key_options(*key)) << name;
            EXPECT_FALSE(items.isEmpty()) << name;
            seen.insert(name);
        }
    }
    EXPECT_EQ(seen, (std::set<std::string>{"number_format", "decimal_places", "histogram_scale", "video_size_preset",
                                           "video_fps", "video_compression", "background_mode", "music_credit_mode",
                                           "aggregation", "time_sort", "hist_text_align", "bar_image_shape"}));
}
