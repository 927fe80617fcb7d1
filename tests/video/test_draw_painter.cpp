/*
 * Checks the way from a chart layout to pixels: a layout function makes a DrawList, DrawPainter
 * paints it into a QImage, and the tests read single pixels or search for ink. The expected
 * positions are derived from the layout's own numbers, so a change of margins there needs new
 * numbers here. Fonts come from a callback given to the painter. Qt needs an application object
 * before fonts are used, so main creates one before it runs the tests.
 */
#include "charts/chart_layout.h"
#include "video/draw_painter.h"
#include "video/fonts.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <clocale>
#include <cmath>
#include <limits>
#include <numbers>

namespace brivano::video {
namespace {

using charts::Anchor;
using charts::ChartItem;
using charts::ColorMap;
using charts::FontRole;

DrawPainter default_painter() {
    return DrawPainter([](FontRole role, int offset) {
        workbench::ChartFont font;
        font.family = "DejaVu Sans";
        // Title text gets 12 and other roles 9, plus the offset: a footer with offset 1 is set at
        // 10.
        font.size = (role == FontRole::title ? 12 : 9) + offset;
        return font;
    });
}

QImage render(const charts::DrawList& list, const DrawPainter& painter) {
    // The size comes from the list, not from what the test asked for, because a layout may enlarge
    // a chart that is too small.
    QImage image(static_cast<int>(list.width), static_cast<int>(list.height), QImage::Format_RGB32);
    image.fill(Qt::black);  // anything the list does not cover stays visibly black
    QPainter qpainter(&image);
    painter.paint(qpainter, list);
    // Painting must be finished before the image is handed out and read.
    qpainter.end();
    return image;
}

QRgb pixel(const QImage& image, double x, double y) {
    // The mask drops the alpha byte, so that 0xFFFFFFFF compares equal to WHITE.
    return image.pixel(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))) & 0xFFFFFF;
}

constexpr QRgb WHITE = 0xFFFFFF;

charts::ChartTexts texts() { return {"Titel: 2020", "Titel", "Auswahlspalte: Land", "daten.csv", ""}; }

TEST(ArcSixteenths, StartAndEndAreRoundedSoSlicesMeet) {
    struct Case {
        double start;
        double extent;
        std::pair<int, int> expected;
    };
    // Angles are degrees and results sixteenths, so 90 becomes 1440. For 0.03 and 0.03 the start
    // 0.48 rounds to 0 and the end 0.96 to 1, which gives an extent of 1; rounding the extent
    // alone would give 0 and leave a gap. A start of -400 loses a full turn and becomes -40, or
    // -640. An extent of 720 is limited to one turn, 5760. NaN, infinity and 1e300 give an empty
    // arc.
    for (const Case& c : {Case{90, -90, {1440, -1440}}, Case{90, -360, {1440, -5760}}, Case{0.03, 0.03, {0, 1}},
                          Case{std::numeric_limits<double>::quiet_NaN(), 10, {0, 0}},
                          Case{0, std::numeric_limits<double>::infinity(), {0, 0}}, Case{-400, -10, {-640, -160}},
                          Case{0, 720, {0, 5760}}, Case{1e300, 1, {0, 0}}}) {
        EXPECT_EQ(arc_sixteenths(c.start, c.extent), c.expected) << c.start << " " << c.extent;
    }
    // Three thirds of a turn add up to the whole turn exactly.
    const double third = -120.0;
    int sum = 0;
    // The slices start at 90, -30 and -150 degrees, and each contributes -1920.
    for (int i = 0; i < 3; ++i) sum += arc_sixteenths(90 + i * third, third).second;
    EXPECT_EQ(sum, -5760);
}

TEST(DrawPainterPixels, PieSlicesHaveTheirColoursInsideTheirAngles) {
    const ColorMap colours{{"Rot", "#ff0000"}, {"Blau", "#0000ff"}};
    const std::vector<ChartItem> items = {{"Rot", 75}, {"Blau", 25}};
    const charts::DrawList list = charts::layout_pie({items, &colours, 10, texts(), std::nullopt, 900, 600});
    const QImage image = render(list, default_painter());
    // The first slice, "Rot". std::get throws if the layout puts another kind of operation at this
    // index. Centre and radius are read from the slice's box, so the test follows the layout.
    const auto slice = std::get<charts::SliceOp>(list.ops[2]);
    const double cx = (slice.x0 + slice.x1) / 2;
    const double cy = (slice.y0 + slice.y1) / 2;
    const double r = (slice.x1 - slice.x0) / 2;
    // Angles grow counter-clockwise while image rows grow downwards, hence the minus for y. At 0.6
    // of the radius the point is well inside the pie.
    auto at_angle = [&](double degrees) {
        const double rad = degrees * std::numbers::pi / 180;
        return pixel(image, cx + 0.6 * r * std::cos(rad), cy - 0.6 * r * std::sin(rad));
    };
    // Red runs clockwise from 12 o'clock to 9 o'clock, blue fills the upper-left quarter.
    EXPECT_EQ(at_angle(0), 0xFF0000u);
    EXPECT_EQ(at_angle(-90), 0xFF0000u);
    // Red covers 270 degrees clockwise from 90 and ends at 180, so 200 is still red, 20 degrees
    // before the border.
    EXPECT_EQ(at_angle(200), 0xFF0000u);
    EXPECT_EQ(at_angle(135), 0x0000FFu);
    // Background outside the circle, between pie and legend, and at the bottom right.
    EXPECT_EQ(pixel(image, cx + 0.75 * r, cy - 0.75 * r), WHITE);
    EXPECT_EQ(pixel(image, list.width - 3, list.height - 3), WHITE);
}

TEST(DrawPainterPixels, FlatAndBevelledBarsInTheirRows) {
    const std::vector<ChartItem> items = {{"A", 10}, {"B", 5}};
    const ColorMap colours{{"A", "#6496c8"}, {"B", "#00ff00"}};
    for (bool three_d : {false, true}) {
        charts::HistInput input;
        input.items = items;
        input.colours = &colours;
        input.texts = texts();
        // The largest value fills the bars' area: A reaches 846, and B with half the value ends
        // near 580.
        input.scale = "Frame-Maximum";
        input.three_d = three_d;
        input.width = 900;
        input.height = 600;
        const charts::DrawList list = charts::layout_hist(input);
        const QImage image = render(list, default_painter());
        // Bars 315..846; rows of 508 / 2.04 px.
        const double row = 508 / 2.04;
        // Two rows and a gap of 0.04 row share 508 pixels, so a row is about 249 high. The first
        // middle lies near y 158, the second near 417, and the gap runs from about 283 to 293.
        const double first_middle = 34 + row / 2;
        const double second_middle = 34 + row * 1.04 + row / 2;
        EXPECT_EQ(pixel(image, 330, first_middle), 0x6496C8u) << three_d;
        EXPECT_EQ(pixel(image, 330, second_middle), 0x00FF00u) << three_d;
        // B's bar ends half way: white beyond its value text.
        EXPECT_EQ(pixel(image, 800, second_middle), WHITE) << three_d;
        // Between the rows, the gap stays white.
        EXPECT_EQ(pixel(image, 330, 34 + row + row * 0.02), WHITE) << three_d;
        if (three_d) {
            // Bevel 9 on such high bars: the lighter top face and the darker right face.
            EXPECT_EQ(pixel(image, 560, 34 + 2 + 4), 0x7CBAF8u);
            // Measured against the front colour (100, 150, 200), the top face is 1.24 times as
            // bright (124, 186, 248) and the right face 0.68 times (68, 102, 136).
            EXPECT_EQ(pixel(image, 846 - 4, first_middle), 0x446688u);
        } else {
            // The same point as on the bevelled bar's top face, here in the plain colour.
            EXPECT_EQ(pixel(image, 560, 34 + 2 + 4), 0x6496C8u);
        }
    }
}

TEST(DrawPainterPixels, TextIsPlacedByItsAnchor) {
    const DrawPainter painter = default_painter();
    for (Anchor anchor : {Anchor::west, Anchor::east, Anchor::center}) {
        charts::DrawList list{200, 40, {}};
        // render() starts from black, which the search below would take for ink, so the list needs
        // a white ground.
        list.ops.push_back(charts::RectOp{0, 0, 200, 40, {255, 255, 255}, std::nullopt});
        list.ops.push_back(charts::TextOp{100, 20, "MMMM", anchor, {0, 0, 0}, {FontRole::label, 0}});
        const QImage image = render(list, painter);
        // The limits start inverted, so the first dark pixel sets all four. Without any ink max_x
        // stays -1 and the assertion after the loop stops the test.
        int min_x = 200, max_x = -1, min_y = 40, max_y = -1;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 200; ++x) {
                if (qGray(image.pixel(x, y)) < 128) {
                    min_x = std::min(min_x, x);
                    max_x = std::max(max_x, x);
                    min_y = std::min(min_y, y);
                    max_y = std::max(max_y, y);
                }
            }
        }
        ASSERT_GE(max_x, 0);
        const double width = painter.text_width("MMMM", {FontRole::label, 0});
        if (anchor == Anchor::west) {
            EXPECT_NEAR(min_x, 100, 2);
        } else if (anchor == Anchor::east) {
            EXPECT_NEAR(max_x, 100, 2);
        } else {
            EXPECT_NEAR((min_x + max_x) / 2.0, 100, 2);
        }
        // The ink is narrower than the advance by the side bearings of the first and last glyph.
        EXPECT_NEAR(max_x - min_x, width, 5);
        // Capitals sit on the middle of the line: above the middle and below by about the same.
        EXPECT_LT(min_y, 20);
        EXPECT_GT(max_y, 20);
    }
}

TEST(DrawPainterFonts, MissingFamilyFallsBackAndStillDraws) {
    // Stands in for settings that name a font the system does not have.
    const DrawPainter painter([](FontRole, int offset) {
        workbench::ChartFont font;
        font.family = "Keine Solche Schrift 4711";
        font.size = 10 + offset;
        font.styles = {"bold"};
        return font;
    });
    const QFont& font = painter.font({FontRole::footer, 0});
    // Compared with the resolver's answer and not with a fixed name, since the fallback depends on
    // the installed fonts.
    EXPECT_EQ(font.family().toStdString(), resolve_font_family("Keine Solche Schrift 4711"));
    EXPECT_TRUE(font.bold());
    EXPECT_GT(painter.text_width("Quelle", {FontRole::footer, 0}), 0);
    EXPECT_GT(painter.line_height({FontRole::footer, 0}), 0);
    // The painter also measures the text for the layout, so lines are broken with the same fonts
    // that draw them.
    const charts::DrawList list =
        charts::layout_message("Die aktuelle Auswahl enthält keine darstellbaren Werte.", 300, 200, painter);
    const QImage image = render(list, painter);
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 200 ? 1 : 0;
    }
    EXPECT_GT(dark, 20);
}

TEST(DrawPainterFonts, SettingsFontsAreResolvedOncePerGroupAndOffset) {
    workbench::Settings settings;
    const DrawPainter painter(chart_fonts_from_settings(settings));
    const QFont& title = painter.font({FontRole::title, 0});
    // Compares addresses, not values: the second request must return the stored font, and the
    // first reference must still be valid.
    EXPECT_EQ(&title, &painter.font({FontRole::title, 0}));
    EXPECT_EQ(title.pointSize(), workbench::chart_tk_font(settings, "title").size);
    // The offset is part of what identifies a font, so offset 1 has to give its own size.
    EXPECT_EQ(painter.font({FontRole::footer, 1}).pointSize(), workbench::chart_tk_font(settings, "footer", 1).size);
}

TEST(DrawPainterPixels, BadInputPaintsWithoutCrashing) {
    const DrawPainter painter = default_painter();
    const std::string emoji_label =
        "\xF0\x9F\x98\x80\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB " + std::string(400, 'w');
    // A label far wider than the chart, a value that is not a number and a zero: a single item is
    // left that can have a bar.
    const std::vector<ChartItem> items = {{emoji_label, 3}, {"N", std::numeric_limits<double>::quiet_NaN()}, {"Z", 0}};
    for (double size : {0.0, 1.0}) {
        charts::HistInput hist;
        hist.items = items;
        hist.three_d = true;
        hist.width = size;
        hist.height = size;
        const QImage pie = render(charts::layout_pie({items, nullptr, 10, texts(), std::nullopt, size, size}), painter);
        const QImage bars = render(charts::layout_hist(hist), painter);
        // Sizes 0 and 1 both end up at the layouts' smallest size, which is 260×180 for the pie
        // and 280×180 for the bars.
        EXPECT_EQ(pie.size(), QSize(260, 180));
        EXPECT_EQ(bars.size(), QSize(280, 180));
        // The only bar is drawn in the colour handed out for its label.
        const QColor expected(QString::fromStdString(
            charts::color_map_for_labels(std::vector<std::string>{emoji_label, "N", "Z"}).at(emoji_label)));
        // No colour map was passed in, so the layout picks the colours itself. The expected one is
        // worked out from the same labels in the same order.
        EXPECT_EQ(pixel(bars, 130, 50), expected.rgb() & 0xFFFFFF);
    }
}

}  // namespace
}  // namespace brivano::video

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    // Has to be set before the application object is made, which reads it. A platform chosen by
    // the caller is kept; offscreen is the default and needs no display.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Runs while `app` is still in scope, since the tests use fonts.
    return RUN_ALL_TESTS();
}
