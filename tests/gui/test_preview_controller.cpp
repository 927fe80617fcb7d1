// The live preview on the real workbench: a real file loaded, the pipeline on worker threads,
// both canvases drawn, the slider, the request ids and the animation.
#include "charts/chart_layout.h"
#include "gui/brivano_app.h"
#include "gui/charts/chart_canvas.h"
#include "gui/charts/chart_surface.h"
#include "gui/charts/preview_controller.h"
#include "gui/common/messages.h"
#include "gui/common/progress_status.h"
#include "gui/settings/settings_controller.h"
#include "gui/settings/settings_model.h"
#include "gui/workbench/main_window.h"
#include "gui/workbench/source_controller.h"
#include "support/temp_dir.h"
#include "support/workbench_bench.h"
#include "video/draw_painter.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <fstream>

using namespace brivano;
using namespace brivano::gui;
namespace keys = workbench::keys;

namespace {

// The expected numbers in the tests below come from this file: 300 rows are 50 periods of 6
// categories. A change to its rows changes the counts, dates and last index they check.
const std::filesystem::path POLL = std::filesystem::path(BRIVANO_TEST_DATA) / "cli" / "umfrage.csv";

// Runs the real application on its own settings file in a temporary directory. `dir` is declared
// before `app`, so the application is destroyed first, while the directory object still exists.
// The accessors go through `app` and are valid only as long as it lives.
struct Bench {
    test::TempDir dir;
    std::unique_ptr<BrivanoApp> app;
    // Not owned here: it is taken from `app` in the constructor and must not be used once `app` is
    // reset.
    MainWindow* window = nullptr;

    Bench() {
        app = std::make_unique<BrivanoApp>(dir / "settings.json");
        window = static_cast<MainWindow*>(app->window());
        // A message box fails the test but does not stop it, because ADD_FAILURE is non-fatal.
        // Nothing opens on screen, so no test hangs waiting for a click.
        app->messages().set_presenter([](Messages::Kind, const QString&, const QString& text) {
            ADD_FAILURE() << "unexpected box: " << text.toStdString();
        });
        // Each question is answered with no at once, within the call that asks it, so no dialog is
        // left open.
        app->messages().set_asker(
            [](const QString&, const QString&, std::function<void(bool)> answer) { answer(false); });
        // The size is fixed because the pixel counts and the text layout checked below depend on
        // how much room the canvases get.
        window->resize(1080, 640);
        window->show();
        // EXPECT rather than ASSERT: a fatal assertion returns from the function, which GoogleTest
        // does not allow in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        // Switched off before a file is loaded, because the tests expect the slider to rest on the
        // last period after loading.
        model().set(keys::auto_play, false);
    }
    PreviewController& preview() { return app->preview(); }
    SettingsModel& model() { return app->settings().model(); }
    ChartSurface& charts() { return static_cast<MainWindow*>(app->window())->charts(); }
    QString period_text() { return window->findChild<QLabel*>(QStringLiteral("period_label"))->text(); }
    // Loads and waits for the complete preview.
    bool load(const std::filesystem::path& path) { return test::load_and_wait_for_preview(*app, path); }
};

// How many pixels of the canvas have exactly this colour.
int pixels_of(QWidget* canvas, const std::string& colour) {
    // grab() paints the widget into a pixmap together with its child widgets, so the count is
    // taken from what is really drawn, not from the list of drawing operations.
    const QImage image = canvas->grab().toImage();
    const QColor wanted(QString::fromStdString(colour));
    int count = 0;
    // The comparison is exact: blended pixels at smoothed edges do not count. Callers therefore
    // ask for a minimum number of pixels, not for an exact area.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == wanted.rgb()) ++count;
    return count;
}

}  // namespace

TEST(Preview, OpeningARealFileDrawsTheNewestPeriodOnBothCanvases) {
    Bench bench;
    ASSERT_TRUE(bench.load(POLL));
    PreviewController& preview = bench.preview();
    // Fatal, since the index, the slider range and the label checked next all follow from these 50
    // periods.
    ASSERT_EQ(preview.preview_periods().size(), 50u);
    // The index counts from zero, so the newest of 50 periods is 49, while the label counts from
    // one and says "50 von 50".
    EXPECT_EQ(preview.preview_index(), 49);
    auto* slider = bench.window->findChild<QSlider*>(QStringLiteral("period_scale"));
    EXPECT_EQ(slider->maximum(), 49);
    EXPECT_EQ(slider->value(), 49);
    EXPECT_EQ(bench.period_text(), QStringLiteral("Zeitpunkt: 2024-12-11 (50 von 50)"));
    EXPECT_EQ(bench.app->status().status_var.get(), QStringLiteral("Diagramm-Vorschau bereit."));
    EXPECT_EQ(bench.app->status().row_count_var.get(),
              QStringLiteral("300 Zeilen analysiert. Vollständiger Slider bereit."));
    EXPECT_EQ(preview.category_list().rowCount(), 6);

    ChartCanvas* pie = bench.charts().pie_canvas();
    ChartCanvas* hist = bench.charts().hist_canvas();
    // Fatal checks, so that a canvas without a drawing ends the test here and not in a long list
    // of missing colours.
    ASSERT_NE(pie->drawing(), nullptr);
    ASSERT_NE(hist->drawing(), nullptr);
    ASSERT_NE(bench.charts().tick_canvas()->drawing(), nullptr);
    EXPECT_EQ(bench.charts().tick_canvas()->height(), TickCanvas::HEIGHT);
    // Every party's colour is on both canvases (a slice, a bar), the same on both.
    for (const auto& [label, colour] : preview.preview_color_map()) {
        // More than 50 pixels of the exact colour means a filled area; a few stray pixels of the
        // same colour would not pass.
        EXPECT_GT(pixels_of(pie, colour), 50) << label;
        EXPECT_GT(pixels_of(hist, colour), 50) << label;
    }

    // The slider moves through the periods.
    slider->setValue(0);
    // Read without waiting: setValue emits valueChanged directly, so index and label must have
    // followed by the time it returns.
    EXPECT_EQ(preview.preview_index(), 0);
    EXPECT_EQ(bench.period_text(), QStringLiteral("Zeitpunkt: 2024-01-03 (1 von 50)"));
}

// Covers two ways a result can arrive: one with an outdated request id, which must be dropped, and
// one for settings already built, which must come from the cache.
TEST(Preview, StaleResultsChangeNothingAndTogglingBackIsACacheHit) {
    Bench bench;
    ASSERT_TRUE(bench.load(POLL));
    PreviewController& preview = bench.preview();
    const QString period = bench.period_text();
    const QString timing = bench.app->status().phase_timing_var.get();

    workbench::PreviewResult stale;
    // One below the current id is what a worker would deliver if a newer request had been made
    // while it was still running.
    stale.request_id = preview.preview_request_id() - 1;
    stale.timing_text = "veraltet";
    preview.show_preview(stale);
    // Period and timing text were noted before the call. "veraltet" would show up in the timing
    // text if the id were not compared before the labels are written.
    EXPECT_EQ(bench.period_text(), period);
    EXPECT_EQ(bench.app->status().phase_timing_var.get(), timing);

    QSignalSpy shown(&preview, &PreviewController::preview_shown);
    // This setting has not been built yet in this test, so the result comes later and the event
    // loop has to run. Setting it back to true then asks again for what the load already built.
    bench.model().set(keys::interpolate_missing_values, false);
    preview.refresh_charts();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 20000));
    bench.model().set(keys::interpolate_missing_values, true);
    // Emptied so that the count below covers only the second refresh.
    shown.clear();
    preview.refresh_charts();
    // No event loop runs between the refresh and this check, so a result handed over from a worker
    // could not have been counted yet.
    ASSERT_EQ(shown.count(), 1);  // answered at once, without a worker
    EXPECT_TRUE(bench.app->status().phase_timing_var.get().contains(QStringLiteral("Cache:")))
        << bench.app->status().phase_timing_var.get().toStdString();
}

TEST(Preview, ClearingDuringABuildKeepsItsResultAway) {
    Bench bench;
    ASSERT_TRUE(bench.load(POLL));
    PreviewController& preview = bench.preview();
    QSignalSpy shown(&preview, &PreviewController::preview_shown);
    bench.model().set(keys::accumulate, true);  // not cached yet: built on a worker
    preview.refresh_charts();
    // Called straight after the refresh, with no event loop in between, so the build is still
    // outstanding from the window's point of view when the charts are cleared.
    preview.clear_charts(QStringLiteral("Datenquelle wird geladen."));
    // qWait keeps handling events, which gives the finished build a chance to be delivered.
    // Without it the count would be zero whatever the controller does.
    QTest::qWait(500);
    EXPECT_EQ(shown.count(), 0);
    // The periods of the earlier load must go as well, and the canvas keeps the message given to
    // clear_charts.
    EXPECT_TRUE(preview.preview_periods().empty());
    EXPECT_EQ(bench.charts().pie_canvas()->message(), QStringLiteral("Datenquelle wird geladen."));
}

// Two refusals in order: without a source the canvas asks for one, and with a source but an empty
// value field it asks for the fields. Both messages are there as soon as refresh_charts returns.
TEST(Preview, RefusalsNameWhatIsMissing) {
    Bench bench;
    bench.preview().refresh_charts();
    EXPECT_EQ(bench.charts().pie_canvas()->message(), QStringLiteral("Bitte zuerst eine Datenquelle laden."));
    ASSERT_TRUE(bench.load(POLL));
    bench.model().set(keys::value_field, std::string());
    bench.preview().refresh_charts();
    EXPECT_EQ(bench.charts().pie_canvas()->message(), QStringLiteral("Bitte Zeitfeld, Kategorie und Wert auswählen."));
}

TEST(Animation, PositionsThinLongRunsAndKeepTheLast) {
    // Each case gives the count, the start, the expected ends of the list and its size. 400 from 0
    // goes in steps of two: 0 to 398 are 200 positions, and 399 is added as the last, making 201.
    // 180 from 170 leaves only ten, which are not thinned.
    struct Case {
        int count, start;
        std::vector<int> first, last;
        size_t size;
    } cases[] = {
        {400, 0, {0, 2, 4}, {396, 398, 399}, 201}, {1, 0, {0}, {0}, 1}, {50, 49, {49}, {49}, 1},
        {180, 170, {170, 171}, {178, 179}, 10},    {0, 0, {}, {}, 0},
    };
    for (const auto& c : cases) {
        std::vector<int> positions = animation_positions(c.count, c.start);
        // Fatal, because the iterator arithmetic below would run outside a list that is shorter
        // than the expected ends.
        ASSERT_EQ(positions.size(), c.size) << c.count;
        if (!c.size) continue;
        EXPECT_EQ(std::vector<int>(positions.begin(), positions.begin() + c.first.size()), c.first);
        EXPECT_EQ(std::vector<int>(positions.end() - c.last.size(), positions.end()), c.last);
    }
}

// Checks the delay for two speeds, then a run from the first period, a slider move in the middle
// of it and the stop at the last period.
TEST(Animation, PlaysToTheEndAndAUserMoveRestartsIt) {
    Bench bench;
    ASSERT_TRUE(bench.load(POLL));
    PreviewController& preview = bench.preview();
    bench.model().set(keys::animation_speed, 10.0);
    // The delay is not purely inverse to the speed: 600 ms at 0.25 would scale to 15 ms at 10, but
    // 20 ms is expected.
    EXPECT_EQ(preview.animation_delay_ms(), 20);
    bench.model().set(keys::animation_speed, 0.25);
    EXPECT_EQ(preview.animation_delay_ms(), 600);
    // Back to the fast speed, so that the run ends well within the waits below.
    bench.model().set(keys::animation_speed, 10.0);

    preview.start_animation(0);
    EXPECT_TRUE(preview.animation_running());
    EXPECT_EQ(preview.preview_index(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview.preview_index() > 0; }, 5000));
    // A user's move restarts the run from there.
    auto* slider = bench.window->findChild<QSlider*>(QStringLiteral("period_scale"));
    // A value set from outside the run counts as the user's move. The run goes on from 45, so only
    // four steps of 20 ms are left before it stops at 49.
    slider->setValue(45);
    EXPECT_TRUE(preview.animation_running());
    EXPECT_EQ(preview.preview_index(), 45);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preview.animation_running(); }, 5000));
    EXPECT_EQ(preview.preview_index(), 49);
    EXPECT_EQ(slider->value(), 49);
}

TEST(Animation, TheButtonPlaysAndPauses) {
    Bench bench;
    ASSERT_TRUE(bench.load(POLL));
    PreviewController& preview = bench.preview();
    // At 600 ms a step the running state, the button text and the layout can be checked before the
    // run gets far.
    bench.model().set(keys::animation_speed, 0.25);
    auto* button = bench.window->findChild<QPushButton*>(QStringLiteral("animate_button"));
    auto* slider = bench.window->findChild<QSlider*>(QStringLiteral("period_scale"));
    // Loading leaves the slider on the last period; moved to the first, there is something to
    // play.
    slider->setValue(0);
    EXPECT_EQ(button->text(), QStringLiteral("Animation abspielen"));
    auto* cancel = bench.window->findChild<QPushButton*>(QStringLiteral("video_cancel_button"));
    // Measured in window coordinates before the text changes, to be compared once the longer text
    // has been laid out.
    const QPoint cancel_at = cancel->mapTo(bench.window, QPoint(0, 0));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(preview.animation_running());
    EXPECT_EQ(button->text(), QStringLiteral("Animation anhalten"));
    // The longer text does not push the button beside it.
    QApplication::processEvents();
    // A changed text only requests a new layout, which is why the events are processed before the
    // position is read again.
    EXPECT_EQ(cancel->mapTo(bench.window, QPoint(0, 0)), cancel_at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview.preview_index() > 0; }, 5000));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(preview.animation_running());
    EXPECT_EQ(button->text(), QStringLiteral("Animation abspielen"));
    const int paused = preview.preview_index();
    // Three full steps, 1800 ms at this speed. A timer still running after the pause would move
    // the index in that time.
    QTest::qWait(3 * preview.animation_delay_ms());
    EXPECT_EQ(preview.preview_index(), paused);
    // Played on from the pause, and the text goes back once the run reaches its end.
    bench.model().set(keys::animation_speed, 10.0);
    QTest::mouseClick(button, Qt::LeftButton);
    // Playing again must keep the paused index. A run that began at the first period would show 0
    // here.
    EXPECT_EQ(preview.preview_index(), paused);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preview.animation_running(); }, 10000));
    EXPECT_EQ(preview.preview_index(), 49);
    EXPECT_EQ(button->text(), QStringLiteral("Animation abspielen"));
}

TEST(PreviewFrames, DeleteHidesTheShownPeriodAndCtrlZBringsItBack) {
    Bench bench;
    ASSERT_TRUE(bench.load(POLL));
    PreviewController& preview = bench.preview();
    QSignalSpy shown(&preview, &PreviewController::preview_shown);
    // The window's signal is emitted directly, without a key press. After loading, the shown
    // period is the newest one, so that is the period to be hidden.
    emit bench.window->delete_current_preview_frame_requested();
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview.preview_periods().size() == 49; }, 20000));
    // Hiding is stored as an excluded period in the settings, not as a change to the data.
    // Restoring takes the entry out again, and the count returns from 49 to 50.
    EXPECT_EQ(bench.model().get(keys::excluded_periods), std::vector<std::string>{"2024-12-11"});
    emit bench.window->restore_deleted_preview_frame_requested();
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview.preview_periods().size() == 50; }, 20000));
    EXPECT_TRUE(bench.model().get(keys::excluded_periods).empty());
}

TEST(Preview, ThePieSharesAreOfTheWholePeriod) {
    // Twelve categories, ten shown: nine slices and "Sonstige" with the three smallest (3 + 2 + 1 of 78).
    Bench bench;
    std::string text = "Jahr,Sorte,Menge\n";
    const char* names[] = {"Apfel", "Birne",  "Kirsche", "Pflaume", "Quitte", "Traube",
                           "Feige", "Dattel", "Mango",   "Banane",  "Kiwi",   "Melone"};
    // Both years get the same values, 12 down to 1, which add up to 78. The expected shares
    // therefore hold whichever year is shown.
    for (int year : {2020, 2021})
        for (int i = 0; i < 12; ++i)
            text += std::to_string(year) + "," + names[i] + "," + std::to_string(12 - i) + "\n";
    test::write_file(bench.dir / "sorten.csv", text);
    ASSERT_TRUE(bench.load(bench.dir / "sorten.csv"));
    const std::vector<std::string> legend =
        test::WorkbenchBench::texts_of(bench.charts().pie_canvas(), charts::FontRole::label);
    std::vector<std::string> lines;
    // The percent sign separates the legend lines from other texts drawn in the label font.
    for (const std::string& line : legend)
        if (line.find("%") != std::string::npos) lines.push_back(line);
    // Fatal, because front() and back() of an empty list are undefined.
    ASSERT_EQ(lines.size(), 10u);
    // The largest share comes first and the collected rest comes last.
    EXPECT_EQ(lines.front().substr(0, lines.front().find(':')), "Apfel");
    EXPECT_EQ(lines.back().substr(0, lines.back().find(':')), "Sonstige");
    // 12 of 78, not 12 of the shown ten's 72.
    EXPECT_NE(lines.front().find("15.4%"), std::string::npos) << lines.front();
    // The three smallest are 3 + 2 + 1 = 6, and 6 of 78 is 7.69, shown as 7.7%.
    EXPECT_NE(lines.back().find("7.7%"), std::string::npos) << lines.back();
}

TEST(Preview, NothingIsCutOffOrDrawnOverAtTheDefaultSize) {
    // 23 long category names, values in the hundred thousands and 60 years of marks.
    Bench bench;
    std::string text = "Jahr,Branche,Beschäftigte\n";
    const char* names[] = {"service_providing_industries", "goods_producing_industries", "Küstenwindpark Nordsee Ost",
                           "Binnenwindpark Hochsauerland", "professional_and_business_services"};
    // Only five names are repeated, so the letter A to W added to each keeps the 23 categories
    // distinct. The values run from 204624 to 419709, six digits throughout.
    for (int year = 1950; year < 2010; ++year)
        for (int i = 0; i < 23; ++i)
            text += std::to_string(year) + "," + names[i % 5] + " " + std::string(1, static_cast<char>('A' + i)) + "," +
                    std::to_string(204624 + 9731 * i + 17 * (year - 1950)) + "\n";
    test::write_file(bench.dir / "lang.csv", text);
    ASSERT_TRUE(bench.load(bench.dir / "lang.csv"));
    ASSERT_EQ(bench.preview().preview_periods().size(), 60u);
    // The frame number is one more text that has to find room. draw_charts draws the existing
    // preview again with it.
    bench.model().set(keys::show_frame_number, true);
    bench.preview().draw_charts();

    // Measures with the fonts from the same settings as the preview; with other fonts the boxes
    // would not match the drawn texts.
    const video::DrawPainter measure(video::chart_fonts_from_settings(bench.model().values()));
    // Adds each drawn text to `texts` and its box to `boxes` at the same index, so `texts` has to
    // be empty when passed in. A fatal assertion in here leaves only the lambda, and the test goes
    // on after it.
    auto check = [&](QWidget* canvas, const charts::DrawList* drawing, const char* name,
                     std::vector<std::string>& texts) {
        ASSERT_NE(drawing, nullptr) << name;
        std::vector<charts::TextBox> boxes;
        for (const charts::DrawOp& op : drawing->ops)
            if (const auto* t = std::get_if<charts::TextOp>(&op)) {
                boxes.push_back(charts::text_box(*t, measure));
                texts.push_back(t->text);
            }
        // Without a minimum number of texts an almost empty drawing would pass the checks below
        // with nothing to compare.
        ASSERT_GT(boxes.size(), 3u) << name;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const charts::TextBox& box = boxes[i];
            EXPECT_GE(box.x0, 0.0) << name << ": " << texts[i];
            EXPECT_LE(box.x1, canvas->width()) << name << ": " << texts[i];
            EXPECT_GE(box.y0, 0.0) << name << ": " << texts[i];
            EXPECT_LE(box.y1, canvas->height()) << name << ": " << texts[i];
            // Comparing only with earlier boxes covers each pair once and never a box with itself.
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(box.overlaps(boxes[j])) << name << ": " << texts[i] << " on " << texts[j];
            // Nothing lies under the canvas's buttons.
            for (QPushButton* button : canvas->findChildren<QPushButton*>()) {
                const QRect b = button->geometry();
                // QRect::right() and bottom() name the last pixel inside the button, so one is
                // added to get the outer edge that the text boxes use.
                const charts::TextBox button_box{double(b.left()), double(b.top()), double(b.right() + 1),
                                                 double(b.bottom() + 1)};
                EXPECT_FALSE(box.overlaps(button_box))
                    << name << ": " << texts[i] << " under " << button->text().toStdString();
            }
        }
    };
    ChartCanvas* pie = bench.charts().pie_canvas();
    ChartCanvas* hist = bench.charts().hist_canvas();
    TickCanvas* ticks = bench.charts().tick_canvas();
    std::vector<std::string> pie_texts, hist_texts, marks;
    check(pie, pie->drawing(), "pie", pie_texts);
    check(hist, hist->drawing(), "hist", hist_texts);
    // The loop below passes on an empty list too, so it is first made sure that the histogram has
    // texts at all.
    ASSERT_FALSE(hist_texts.empty());
    // Bar values are never cut.
    for (const std::string& value : test::WorkbenchBench::texts_of(hist, charts::FontRole::value))
        EXPECT_EQ(value.find("…"), std::string::npos) << value;
    check(ticks, ticks->drawing(), "ticks", marks);
    // With two marks at least, the first and the last are different ones. They must name both ends
    // of the 60 years, however many between them are left out.
    ASSERT_GE(marks.size(), 2u);
    EXPECT_EQ(marks.front(), "1950");
    EXPECT_EQ(marks.back(), "2009");
    // The legend's shares stay readable when a label is shortened.
    for (const std::string& line : test::WorkbenchBench::texts_of(pie, charts::FontRole::label))
        if (line.find("…:") != std::string::npos) {
            // A shortened label has its "…" right before the colon. The line still has to end with
            // the percent sign, so only the name was cut and not the share.
            EXPECT_EQ(line.back(), '%') << line;
        }
}

// 2023 and Nord occur twice among the five rows. With "Einzelwerte" the 2 replaces the 1, so the
// status line speaks of one row.
TEST(Preview, RowsThatEinzelwerteDropsAreSaidOnTheStatusLine) {
    Bench bench;
    test::write_file(bench.dir / "quartale.csv",
                     "Jahr,Region,Wert\n2023,Nord,1\n2023,Nord,2\n2023,Süd,3\n2024,Nord,4\n2024,Süd,5\n");
    ASSERT_TRUE(bench.load(bench.dir / "quartale.csv"));
    // Makes sure the loaded file really uses "Einzelwerte", since the hint is expected only for
    // that aggregation.
    ASSERT_EQ(bench.model().get(keys::aggregation), "Einzelwerte");
    EXPECT_EQ(bench.app->status().status_var.get(),
              QStringLiteral("Diagramm-Vorschau bereit. Hinweis: 1 Zeile mit gleichem Zeitpunkt und gleicher "
                             "Kategorie – es zählt nur die letzte. Aggregation „Summieren“ oder „Mittelwert bilden“ "
                             "wählen?"));
    // Summed, nothing is dropped and nothing is said.
    QSignalSpy complete(&bench.preview(), &PreviewController::preview_shown);
    bench.model().set(keys::aggregation, std::string("Summieren"));
    bench.preview().refresh_charts();
    ASSERT_TRUE(test::wait_for_complete_preview(complete));
    EXPECT_EQ(bench.app->status().status_var.get(), QStringLiteral("Diagramm-Vorschau bereit."));
}

// --- the workbench's export against the command line on the same remembered selection ---

#include "core/paths.h"
#include "core/settings_file.h"
#include "gui/workbench/export_action.h"

#include <QProcess>

namespace {
// Opened in binary mode, so line endings are not translated and a difference in them is found too.
// A file that cannot be opened gives an empty string.
std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

// Exports the same selection twice, first in the workbench and then with the command line in a
// process of its own, and compares the files byte by byte. The selection passes between them only
// through the settings file, and BRIVANO_HOME must be set for the test.
TEST(Export, WorkbenchExportEqualsTheCommandLineFromSettings) {
    // The workbench reads and writes the settings file of the working folder the command line uses.
    const std::filesystem::path home = std::getenv("BRIVANO_HOME");
    const std::filesystem::path settings_file = core::paths().SETTINGS_PATH;
    // Removed before the application is created, so that no selection from an earlier run is read
    // in.
    std::filesystem::remove(settings_file);
    auto app = std::make_unique<BrivanoApp>(settings_file);
    std::vector<QString> boxes;
    // Boxes are collected here, not treated as failures as in Bench, because a successful export
    // announces its file in one.
    app->messages().set_presenter(
        [&boxes](Messages::Kind, const QString&, const QString& text) { boxes.push_back(text); });
    app->messages().set_asker([](const QString&, const QString&, std::function<void(bool)> answer) { answer(false); });
    SettingsModel& model = app->settings().model();
    model.set(keys::auto_play, false);
    // The spy exists before the load starts, so the signal cannot be missed. The selection is set
    // only after the suggestions are shown, so they cannot overwrite it.
    QSignalSpy shown(&app->sources(), &SourceController::suggestions_shown);
    app->sources().load_file(QString::fromStdString(POLL.string()));
    ASSERT_TRUE(shown.wait(20000));
    // A selection with a factor, an excluded party and an excluded period.
    model.set(keys::value_factor, std::string("10"));
    model.set(keys::excluded_values, std::vector<std::string>{"FDP"});
    model.set(keys::excluded_periods, std::vector<std::string>{"2024-01-03"});
    model.set(keys::interpolate_missing_values, true);

    QSignalSpy exported(&app->exporter(), &ExportAction::exported);
    app->exporter().export_current();
    // If no export arrives, the last box goes into the failure output, since it may tell the
    // reason.
    ASSERT_TRUE(exported.wait(20000)) << (boxes.empty() ? std::string() : boxes.back().toStdString());
    // The signal's first argument is the path of the written file; it also supplies the file name
    // expected from the command line.
    const std::filesystem::path workbench_csv = exported.front().front().toString().toStdString();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), QStringLiteral("CSV erstellt:\n") + QString::fromStdString(workbench_csv.string()));
    EXPECT_EQ(app->settings().document()["last_export"], workbench_csv.string());
    // The application ends before the command line reads the settings file, so the two never use
    // it at once. `model` refers into the application and must not be used from here on.
    app.reset();

    test::TempDir out;
    QProcess cli;
    // A copy of the whole environment with BRIVANO_HOME set, so the child process finds the same
    // settings file. Its output goes to a directory of its own and cannot replace the workbench's
    // file.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BRIVANO_HOME"), QString::fromStdString(home.string()));
    cli.setProcessEnvironment(env);
    cli.start(QStringLiteral(BRIVANO_EXPORT_EXE),
              {QStringLiteral("csv"), QStringLiteral("--from-settings"), QStringLiteral("--out"),
               QString::fromStdString(out.path().string())});
    // Also false if the program could not be started, so the exit code is read only after a real
    // run.
    ASSERT_TRUE(cli.waitForFinished(60000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    const std::filesystem::path cli_csv = out / workbench_csv.filename().string();
    // The file is looked for under the workbench's file name, so both exports must also agree on
    // the name.
    ASSERT_TRUE(std::filesystem::exists(cli_csv));
    const std::string bytes = file_bytes(workbench_csv);
    EXPECT_EQ(file_bytes(cli_csv), bytes);
    // Equal files alone would also result if both sides ignored the exclusions. These two checks
    // make sure that the excluded party and period are really gone.
    EXPECT_EQ(bytes.find("FDP"), std::string::npos);
    EXPECT_EQ(bytes.find("2024-01-03"), std::string::npos);
}
