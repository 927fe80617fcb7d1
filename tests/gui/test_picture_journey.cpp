// Pictures on the bars, as a user sets them up: a folder chosen in the settings window, the shape
// chosen, the preview and the video drawn with them, the folder remembered and removed again.
#include "gui/common/progress_status.h"
#include "gui/settings/window/settings_window.h"
#include "gui/video/video_controller.h"
#include "support/workbench_bench.h"
#include "video/render_job.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace brivano;
using namespace brivano::gui;
namespace keys = workbench::keys;
namespace fs = std::filesystem;
using Command = MainWindow::Command;
using test::WorkbenchBench;

namespace {

const fs::path EXAMPLES = fs::path(BRIVANO_TEST_DATA) / ".." / ".." / "examples";

std::vector<charts::PictureOp> pictures_on(const ChartCanvas* canvas) {
    std::vector<charts::PictureOp> found;
    if (!canvas || !canvas->drawing()) return found;
    for (const charts::DrawOp& op : canvas->drawing()->ops)
        if (const auto* picture = std::get_if<charts::PictureOp>(&op)) found.push_back(*picture);
    return found;
}

}  // namespace

TEST(PictureJourney, AFolderChosenInTheSettingsPutsPicturesOnTheBars) {
    WorkbenchBench bench;
    ASSERT_TRUE(bench.load(EXAMPLES / "windparks.csv"));
    ChartCanvas* hist = bench.charts().hist_canvas();
    ChartCanvas* pie = bench.charts().pie_canvas();
    const std::size_t plain_ops = hist->drawing()->ops.size();
    EXPECT_TRUE(pictures_on(hist).empty());

    // "Zahlen" → "Wählen..." beside "Bilder-Ordner:".
    bench.trigger(Command::SettingsNumbers);
    const fs::path folder = EXAMPLES / "windparks-bilder";
    bench.chosen_file = QString::fromStdString(folder.string());
    QPushButton* choose = test::button(bench.settings_window(), QStringLiteral("Wählen..."));
    ASSERT_NE(choose, nullptr);
    QTest::mouseClick(choose, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pictures_on(hist).empty(); }, 10000));
    QLineEdit* folder_entry = bench.field<QLineEdit>(QStringLiteral("Bilder-Ordner:"));
    ASSERT_NE(folder_entry, nullptr);
    EXPECT_EQ(folder_entry->text(), bench.chosen_file);

    // Eight of the ten parks have a picture; every bar of them shows it, square.
    const auto bars = pictures_on(hist);
    EXPECT_EQ(bars.size(), 8u);
    std::set<std::string> pictured;
    for (const auto& picture : bars) {
        pictured.insert(picture.label);
        EXPECT_FALSE(picture.circle);
    }
    EXPECT_FALSE(pictured.contains("Sandtal"));
    EXPECT_FALSE(pictured.contains("Weserbogen"));
    EXPECT_TRUE(pictured.contains("Küstenwind Ost"));
    EXPECT_FALSE(pictures_on(pie).empty());
    EXPECT_EQ(bench.app->status().status_var.get(), QStringLiteral("Bilder: 8 von 10 Kategorien."));

    // What the canvas shows there is the picture: Küstenwind Ost's emblem has a blue sky at its
    // top-left, where the bar would be the park's colour.
    const QImage shown = hist->grab().toImage();
    for (const auto& picture : bars) {
        if (picture.label != "Küstenwind Ost") continue;
        const QColor sky = shown.pixelColor(static_cast<int>(picture.x0) + 3, static_cast<int>(picture.y0) + 3);
        EXPECT_GT(sky.blue(), 150) << sky.name().toStdString();
        EXPECT_LT(sky.red(), 90) << sky.name().toStdString();
    }

    // "Bildform:" → "Kreis": the same pictures, round.
    QComboBox* shape = bench.field<QComboBox>(QStringLiteral("Bildform:"));
    ASSERT_NE(shape, nullptr);
    shape->setFocus();
    QTest::keyClick(shape, Qt::Key_Down);
    EXPECT_EQ(shape->currentText(), QStringLiteral("Kreis"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pictures_on(hist).empty() && pictures_on(hist)[0].circle; }, 5000));
    EXPECT_EQ(pictures_on(hist).size(), 8u);

    // Saved, the folder is remembered with this source.
    QPushButton* save = bench.settings_window()->findChild<QPushButton*>(QStringLiteral("settings_save"));
    ASSERT_NE(save, nullptr);
    QTest::mouseClick(save, Qt::LeftButton);
    bool remembered = false;
    const core::Json saved = bench.saved();
    for (const auto& [source, record] : saved["settings_by_source"].items())
        remembered =
            remembered || (record.contains("bar_images_folder") && record["bar_images_folder"] == folder.string() &&
                           record["bar_image_shape"] == "Kreis");
    EXPECT_TRUE(remembered) << saved.dump();

    // A video made now carries them.
    test::use_tiny_videos(bench.model(), bench.app->video(), bench.dir / "videos");
    bench.model().set(keys::music_auto_suggest, false);
    ASSERT_TRUE(bench.make_bar_video());
    const auto job = bench.app->video().last_job();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->format.bar_images_folder, folder.string());
    EXPECT_TRUE(job->format.bar_image_circle);
    video::VideoJob without = *job;
    without.format.bar_images_folder.clear();
    EXPECT_NE(video::render_video_frame_image(*job, 7), video::render_video_frame_image(without, 7));

    // "Entfernen": the bars are as they were.
    QPushButton* remove = test::button(bench.settings_window(), QStringLiteral("Entfernen"));
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(remove, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pictures_on(hist).empty(); }, 5000));
    EXPECT_EQ(hist->drawing()->ops.size(), plain_ops);
    EXPECT_TRUE(pictures_on(pie).empty());
    EXPECT_EQ(folder_entry->text(), QString());
}

TEST(PictureJourney, SkippedFilesAreNamedOnTheStatusLine) {
    WorkbenchBench bench;
    for (const char* name : {"kuestenwind_ost.png", "nordheide.png"})
        fs::copy_file(EXAMPLES / "windparks-bilder" / name, bench.dir / name);
    std::ofstream(bench.dir / "sandtal.png") << "kein Bild";
    bench.model().set(keys::bar_images_folder, bench.dir.path().string());
    ASSERT_TRUE(bench.load(EXAMPLES / "windparks.csv"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pictures_on(bench.charts().hist_canvas()).size() == 2; }, 10000));
    EXPECT_EQ(bench.app->status().status_var.get(),
              QStringLiteral("Bilder: 2 von 10 Kategorien. Bild übersprungen, nicht lesbar: sandtal.png"));
    // Chosen again after a picture was added, the folder is read again.
    fs::copy_file(EXAMPLES / "windparks-bilder" / "hochmoor.svg", bench.dir / "hochmoor.svg");
    bench.model().set(keys::bar_images_folder, bench.dir.path().string());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pictures_on(bench.charts().hist_canvas()).size() == 3; }, 10000));
    EXPECT_EQ(bench.app->status().status_var.get(),
              QStringLiteral("Bilder: 3 von 10 Kategorien. Bild übersprungen, nicht lesbar: sandtal.png"));
    // Without the folder (a profile loaded, another source) the count said before would be wrong.
    bench.model().set(keys::bar_images_folder, std::string());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pictures_on(bench.charts().hist_canvas()).empty(); }, 5000));
    EXPECT_EQ(bench.app->status().status_var.get(), QStringLiteral("Diagramm-Vorschau bereit."));
}
