// The pictures beside the bars: read once per job from the user's folder, in the shapes and sizes
// they are drawn at, and on the frames.
#include "charts/colors.h"
#include "support/temp_dir.h"
#include "video/bar_pictures.h"
#include "video/draw_painter.h"
#include "video/frame_renderer.h"
#include "video/render_job.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace brivano::video {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The same two colours as #dc143c and #1e3cc8 in the SVG text below; change them together.
const QColor MIDDLE(220, 20, 60);
const QColor SIDES(30, 60, 200);

// 300×100: the middle third in one colour, the sides in another, so that a centre crop shows
// only the middle.
QImage banded() {
    QImage image(300, 100, QImage::Format_RGB32);
    image.fill(SIDES);
    QPainter painter(&image);
    painter.fillRect(100, 0, 100, 100, MIDDLE);
    return image;
}

QString qpath(const fs::path& file) { return QString::fromStdString(file.string()); }

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before the next line reads it.
void write(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// The colour a pixel shows within a few levels (JPEG and WebP are lossy).
void expect_near(QColor seen, QColor expected, int tolerance, const std::string& what) {
    // Compared channel by channel, so that a large error in one channel cannot hide behind two
    // good ones.
    EXPECT_LE(std::abs(seen.red() - expected.red()), tolerance) << what;
    EXPECT_LE(std::abs(seen.green() - expected.green()), tolerance) << what;
    EXPECT_LE(std::abs(seen.blue() - expected.blue()), tolerance) << what;
}

TEST(ReadPicture, EveryFormatIsKeptAsTheCentreSquare) {
    TempDir dir;
    const QImage source = banded();
    ASSERT_TRUE(source.save(qpath(dir / "a.png")));
    ASSERT_TRUE(source.save(qpath(dir / "b.jpg"), "JPEG", 95));
    // Checked before saving, so that a missing plugin is reported as such and not as a failed
    // save.
    ASSERT_TRUE(QImageWriter::supportedImageFormats().contains("webp")) << "WebP plugin missing";
    ASSERT_TRUE(source.save(qpath(dir / "c.webp"), "WEBP", 100));
    write(dir / "d.svg",
          R"(<svg xmlns="http://www.w3.org/2000/svg" width="300" height="100"><rect width="300" height="100" )"
          R"(fill="#1e3cc8"/><rect x="100" width="100" height="100" fill="#dc143c"/></svg>)");
    for (const char* name : {"a.png", "b.jpg", "c.webp", "d.svg"}) {
        const PictureRead read = read_picture(dir / name);
        ASSERT_FALSE(read.image.isNull()) << name << ": " << read.note;
        EXPECT_TRUE(read.note.empty()) << name;
        EXPECT_EQ(read.image.size(), QSize(100, 100)) << name;
        // Two points near opposite corners and one near the centre. The crop takes x 100 to 199 of
        // the source. Had the whole width been squeezed into the square instead, x 3 would come
        // from about x 10 of the source and show SIDES.
        for (const QPoint at : {QPoint(3, 3), QPoint(50, 50), QPoint(96, 96)})
            expect_near(read.image.pixelColor(at), MIDDLE, 12, std::string(name));
    }
    // A large picture is kept at the kept side, still the middle.
    ASSERT_TRUE(source.scaled(3000, 1000).save(qpath(dir / "gross.png")));
    // The centre square of 3000×1000 measures 1000 pixels, and the result must have the kept side
    // instead. PNG is lossless, so a tolerance of 2 is enough here.
    const PictureRead large = read_picture(dir / "gross.png");
    EXPECT_EQ(large.image.size(), QSize(PICTURE_KEPT_SIDE, PICTURE_KEPT_SIDE));
    expect_near(large.image.pixelColor(5, 5), MIDDLE, 2, "gross.png");
}

TEST(ReadPicture, BrokenFilesAreNamedAndHugeOnesRefusedUndecoded) {
    TempDir dir;
    write(dir / "text.png", "kein Bild");
    write(dir / "leer.jpg", "");
    ASSERT_TRUE(banded().save(qpath(dir / "ganz.png")));
    std::ifstream in(dir / "ganz.png", std::ios::binary);
    const std::string png(std::istreambuf_iterator<char>(in), {});
    // The first half still holds the PNG header with the picture's size, but the pixel data breaks
    // off, so the damage shows up during decoding.
    write(dir / "halb.png", png.substr(0, png.size() / 2));
    // 7100×7100 claims 50.4 million pixels in a file of a few kilobytes; decoding it would be
    // "nicht lesbar" at best.
    QImage huge(7100, 7100, QImage::Format_Mono);
    // QImage leaves new pixels uninitialised, and uniform ones compress well. At one bit per pixel
    // the picture takes about 6.3 MB in memory.
    huge.fill(0);
    ASSERT_TRUE(huge.save(qpath(dir / "riesig.png")));
    // Covers a wrong content, an empty file, a truncated one, a missing one ("fehlt.png" is never
    // written) and one above the size limit. The last has a note of its own, which tells a refusal
    // by size from a failed decode.
    struct Case {
        const char* file;
        std::string note;
    } cases[] = {
        {"text.png", "Bild übersprungen, nicht lesbar: text.png"},
        {"leer.jpg", "Bild übersprungen, nicht lesbar: leer.jpg"},
        {"halb.png", "Bild übersprungen, nicht lesbar: halb.png"},
        {"fehlt.png", "Bild übersprungen, nicht lesbar: fehlt.png"},
        {"riesig.png", "Bild übersprungen, größer als 50 Megapixel: riesig.png"},
    };
    for (const Case& c : cases) {
        const PictureRead read = read_picture(dir / c.file);
        EXPECT_TRUE(read.image.isNull()) << c.file;
        EXPECT_EQ(read.note, c.note);
    }
}

TEST(BarPicturesLoad, ReadsTheCategoriesPicturesAndNamesWhatItSkips) {
    TempDir dir;
    // The file name is the label in lower case with "ü" written as "ue" and the space as an
    // underscore.
    ASSERT_TRUE(banded().save(qpath(dir / "kuestenwind_ost.png")));
    ASSERT_TRUE(banded().save(qpath(dir / "sandtal.png")));
    write(dir / "nordheide.png", "kaputt");
    ASSERT_TRUE(banded().save(qpath(dir / "unbekannt.png")));
    // Two labels have a good picture, "Nordheide" has a broken one and "Weserbogen" has none. A
    // missing picture is normal and yields no note, so the notes below hold a single entry.
    const std::vector<std::string> labels = {"Küstenwind Ost", "Nordheide", "Sandtal", "Weserbogen"};
    const auto pictures = BarPictures::load(dir.path(), labels);
    EXPECT_EQ(pictures->size(), 2u);
    EXPECT_NE(pictures->find("Küstenwind Ost"), nullptr);
    // The lookup ignores case.
    EXPECT_NE(pictures->find("SANDTAL"), nullptr);
    EXPECT_EQ(pictures->find("Nordheide"), nullptr);
    EXPECT_EQ(pictures->find("unbekannt"), nullptr);  // not a category of the job: never read
    EXPECT_EQ(pictures->notes(), std::vector<std::string>{"Bild übersprungen, nicht lesbar: nordheide.png"});
    EXPECT_EQ(pictures->count_of(labels), 2u);
    EXPECT_TRUE(pictures->names().has("Sandtal"));

    // Asked to stop before the first file: nothing is read, nothing fails.
    std::stop_source stop;
    // Requested before load is called, so the result does not depend on timing.
    stop.request_stop();
    EXPECT_EQ(BarPictures::load(dir.path(), labels, stop.get_token())->size(), 0u);
}

TEST(PictureSizes, SquaresAreOpaqueAndCirclesLeaveTheCornersOut) {
    const auto pictures = BarPictures::from_images({{"Alpha", banded()}});
    PictureSizes sizes;
    // The pointer is used again after further calls to at(), so an image handed out earlier must
    // stay where it is when others are added.
    const QImage* square = sizes.at(*pictures, "alpha", 40, false);
    const QImage* circle = sizes.at(*pictures, "Alpha", 40, true);
    ASSERT_NE(square, nullptr);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(square->size(), QSize(40, 40));
    EXPECT_EQ(circle->size(), QSize(40, 40));
    // The source is the 300×100 banded picture, so MIDDLE in the corner shows that images passed
    // in directly are cropped too.
    EXPECT_EQ(square->pixelColor(0, 0), MIDDLE);
    // The circle has a radius of 20 around the centre, while the corner lies about 28 pixels away
    // from it and stays transparent.
    EXPECT_EQ(circle->pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(circle->pixelColor(20, 20), MIDDLE);
    // Made once per size: the same image comes back.
    EXPECT_EQ(sizes.at(*pictures, "ALPHA", 40, false), square);
    EXPECT_EQ(sizes.at(*pictures, "Beta", 40, false), nullptr);
}

// ---------------------------------------------------------------- frames

std::shared_ptr<const core::SnapshotData> two_parks() {
    std::vector<core::Snapshot> list(1);
    // The first argument is the position in the label list below: 60 belongs to "Küstenwind Ost"
    // and 20 to "Sandtal".
    list[0].set(0, 60);
    list[0].set(1, 20);
    return std::make_shared<const core::SnapshotData>(std::vector<std::string>{"2021"}, std::move(list),
                                                      std::vector<std::string>{"Küstenwind Ost", "Sandtal"},
                                                      core::Aggregation::None);
}

VideoJob picture_job(const fs::path& folder, bool circle) {
    VideoJob job;
    job.kind = ChartKind::hist;
    job.snapshots = two_parks();
    job.periods = job.snapshots->periods();
    job.source_label = "windparks.csv";
    job.format.title = "Erzeugung";
    job.format.duration_seconds = 1;
    // Ten frames per second for one second and no end pause make ten frames; the tests look at
    // frame 5.
    job.format.fps = 10;
    job.format.end_pause_seconds = 0;
    // The largest bar of the frame fills the bars' area, which fixes the pixel positions used
    // below: 60 reaches the right edge and 20 a third of the way.
    job.format.histogram_scale = "Frame-Maximum";
    job.format.hist_bar_gap_percent = 0;
    job.format.size = {1280, 720};
    job.format.bar_images_folder = folder.string();
    job.format.bar_image_circle = circle;
    // A fixed seed and a single thread keep two renderings comparable pixel for pixel.
    job.seed = 42;
    job.render_threads = 1;
    return job;
}

TEST(BarPicturesOnFrames, ThePictureSitsAtTheBarsEndAndOtherBarsStayAsTheyWere) {
    TempDir dir;
    ASSERT_TRUE(banded().save(qpath(dir / "kuestenwind_ost.png")));
    // The three jobs differ in the picture folder and the shape alone, so a difference between the
    // frames comes from the pictures.
    const QImage plain = render_video_frame_image(picture_job({}, false), 5);
    const QImage square = render_video_frame_image(picture_job(dir.path(), false), 5);
    const QImage circle = render_video_frame_image(picture_job(dir.path(), true), 5);
    // Küstenwind Ost (60) spans the bars' area 448…1168 in the first of two 212-pixel rows; its box
    // runs from y 180 to 332, so its picture covers x 1016…1168.
    const charts::Rgb bar =
        charts::color_to_rgb(charts::color_for_label(charts::color_map_for_video(*two_parks()), "Küstenwind Ost"));
    // Taken from the colour map for videos instead of written out, so that a change of palette
    // does not break the test.
    const QColor bar_colour(bar.red, bar.green, bar.blue);
    // Close to the middle of the picture's box. The plain frame shows the bar here, so MIDDLE in
    // the next check can come from the picture alone.
    EXPECT_EQ(plain.pixelColor(1090, 256), bar_colour);
    EXPECT_EQ(square.pixelColor(1090, 256), MIDDLE);
    EXPECT_EQ(square.pixelColor(1019, 183), MIDDLE);  // a square reaches its corners
    EXPECT_EQ(circle.pixelColor(1090, 256), MIDDLE);
    // Three pixels in from the corner of the 152-pixel box. That is about 103 pixels from its
    // centre, beyond the circle's radius of 76.
    EXPECT_EQ(circle.pixelColor(1019, 183), bar_colour);  // a circle shows the bar there
    EXPECT_EQ(square.pixelColor(1000, 256), bar_colour);  // the bar before the picture
    // Sandtal has no picture: its row is the same pixel for pixel.
    EXPECT_EQ(square.copy(0, 362, 1280, 212), plain.copy(0, 362, 1280, 212));
}

TEST(BarPicturesOnFrames, WithoutAMatchingPictureTheFrameIsUnchanged) {
    TempDir dir;
    // A readable picture, but "Weserbogen" is not among the labels of two_parks().
    ASSERT_TRUE(banded().save(qpath(dir / "weserbogen.png")));
    EXPECT_EQ(render_video_frame_image(picture_job(dir.path(), false), 5),
              render_video_frame_image(picture_job({}, false), 5));
}

TEST(BarPicturesOnFrames, PicturesReadAtTheStartOutliveTheirFolder) {
    TempDir dir;
    const fs::path folder = dir / "bilder";
    fs::create_directory(folder);
    ASSERT_TRUE(banded().save(qpath(folder / "kuestenwind_ost.png")));
    const VideoJob job = picture_job(folder, false);
    const auto layers = prepare_job_layers(ChartKind::hist, std::make_shared<const VideoFormat>(job.format),
                                           charts::color_map_for_video(*job.snapshots), {}, "windparks.csv");
    // Removed after the layers are prepared and before the renderer exists. A renderer that went
    // back to the files would find nothing and draw the plain bar.
    fs::remove_all(folder);
    FrameRenderer renderer(layers);
    const FrameScene scene =
        video_frame_scene(ChartKind::hist, job.format, job.periods, *job.snapshots, 5, 10, 5, 10, nullptr, 0);
    const QImage& frame = renderer.draw(scene, {}, nullptr);
    EXPECT_EQ(frame.pixelColor(1090, 256), MIDDLE);
}

TEST(BarPicturesOnFrames, TheJobSaysWhichFilesItSkipped) {
    TempDir dir;
    // Named after a category of the job, so the job tries to read it and fails.
    write(dir / "sandtal.jpg", "kaputt");
    VideoJob job = picture_job(dir.path(), false);
    job.output = dir / "video.gif";
    VideoJobControl control;
    const VideoJobResult result = run_video_job(job, control);
    EXPECT_EQ(result.notes, std::vector<std::string>{"Bild übersprungen, nicht lesbar: sandtal.jpg"});
    // An unreadable picture costs a note, not the video.
    EXPECT_TRUE(fs::exists(job.output));
}

}  // namespace
}  // namespace brivano::video
