// One redraw of both preview canvases (900×600, 20 items, bevelled bars): layout and painting onto
// images kept between redraws. The reference draws the same picture the naive way: the run's
// colour map handed out again for every redraw and every text's font looked up from the settings
// and the font database again.
#include "charts/chart_layout.h"
#include "video/draw_painter.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <string>
#include <vector>

using namespace brivano;

namespace {

// Times laying out a pie and a bar chart and painting both onto images, next to a slower reference
// and to layout alone. All benchmarks share one fixed scene: layout_both turns its items and a
// colour map into two draw lists, which a DrawPainter then paints. The fast way receives its
// painter and colour map from outside the timed loop, while the naive way makes them within each
// redraw. A last benchmark runs both ways and counts the pictures that differ.
constexpr int WIDTH = 900;
constexpr int HEIGHT = 600;

struct Scene {
    std::vector<charts::ChartItem> items;
    std::vector<std::string> labels;
    charts::ChartTexts texts{"Einwohner: 2021", "Einwohner", "Auswahlspalte: Land", "bevoelkerung.csv",
                             "https://example.org/daten"};
    workbench::Settings settings;
};

const Scene& scene() {
    static const Scene s = [] {
        Scene result;
        for (int i = 0; i < 20; ++i) {
            std::string label = "Kategorie " + std::to_string(i + 1);
            // Values fall evenly from 21000 at i = 0 to 2712.5 at i = 19, so the items arrive
            // sorted and stay below the overall_maximum of 25000 that layout_both sets.
            result.items.push_back({label, 1000.0 * (21 - i) + 37.5 * i});
            result.labels.push_back(label);
        }
        return result;
    }();
    return s;
}

void layout_both(const Scene& s, const charts::ColorMap& colours, charts::DrawList& pie, charts::DrawList& hist) {
    // Layout gets the colour map as a pointer, so the map has to outlive the call.
    pie = charts::layout_pie({s.items, &colours, 20, s.texts, charts::FrameNumber{7, 40}, WIDTH, HEIGHT});
    charts::HistInput input;
    input.items = s.items;
    input.colours = &colours;
    input.limit = 20;
    input.overall_maximum = 25000;
    input.three_d = true;
    input.texts = s.texts;
    input.frame = charts::FrameNumber{7, 40};
    input.width = WIDTH;
    input.height = HEIGHT;
    hist = charts::layout_hist(input);
}

void draw_fast(const video::DrawPainter& painter, const charts::ColorMap& colours, QImage& pie_image,
               QImage& hist_image) {
    charts::DrawList pie, hist;
    layout_both(scene(), colours, pie, hist);
    QPainter on_pie(&pie_image);
    painter.paint(on_pie, pie);
    on_pie.end();
    QPainter on_hist(&hist_image);
    painter.paint(on_hist, hist);
}

void paint_naive(QImage& image, const charts::DrawList& list) {
    // Built on the first call and kept, so the timed cost is that of the new DrawPainter for each
    // operation, not of reading the settings.
    static const video::ChartFontSource fonts = video::chart_fonts_from_settings(scene().settings);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const charts::DrawOp& op : list.ops) {
        // A painter per operation: nothing of the font lookup survives from one text to the next.
        const video::DrawPainter fresh(fonts);
        fresh.paint(painter, op);
    }
}

void draw_naive(QImage& pie_image, QImage& hist_image) {
    const charts::ColorMap colours = charts::color_map_for_labels(scene().labels);
    charts::DrawList pie, hist;
    layout_both(scene(), colours, pie, hist);
    paint_naive(pie_image, pie);
    paint_naive(hist_image, hist);
}

// QImage leaves new pixels uninitialised, so a drawing must cover the whole canvas before two
// images can compare equal.
QImage canvas() { return QImage(WIDTH, HEIGHT, QImage::Format_RGB32); }

void BM_chart_draw(benchmark::State& state) {
    const video::DrawPainter painter(video::chart_fonts_from_settings(scene().settings));
    const charts::ColorMap colours = charts::color_map_for_labels(scene().labels);
    QImage pie = canvas(), hist = canvas();
    for (auto _ : state) {
        draw_fast(painter, colours, pie, hist);
        // Makes the compiler treat the painted pixels as read, so the writes stay in the
        // measurement.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_chart_draw)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_chart_draw_naive(benchmark::State& state) {
    QImage pie = canvas(), hist = canvas();
    for (auto _ : state) {
        draw_naive(pie, hist);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_chart_draw_naive)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_chart_layout_only(benchmark::State& state) {
    const charts::ColorMap colours = charts::color_map_for_labels(scene().labels);
    for (auto _ : state) {
        // Fresh lists in each iteration keep their allocation in the layout time.
        charts::DrawList pie, hist;
        layout_both(scene(), colours, pie, hist);
        benchmark::DoNotOptimize(pie.ops.data());
        benchmark::DoNotOptimize(hist.ops.data());
    }
}
BENCHMARK(BM_chart_layout_only)->Unit(benchmark::kMicrosecond);

// Both ways must draw the same picture, or the ratio compares different work.
void BM_same_pictures(benchmark::State& state) {
    const video::DrawPainter painter(video::chart_fonts_from_settings(scene().settings));
    const charts::ColorMap colours = charts::color_map_for_labels(scene().labels);
    QImage fast_pie = canvas(), fast_hist = canvas(), naive_pie = canvas(), naive_hist = canvas();
    for (auto _ : state) {
        draw_fast(painter, colours, fast_pie, fast_hist);
        draw_naive(naive_pie, naive_hist);
    }
    // 0 means both pictures match, 1 that one of them differs, 2 that both do. The counter is only
    // reported and does not stop the run.
    state.counters["differences"] = (fast_pie == naive_pie ? 0 : 1) + (fast_hist == naive_hist ? 0 : 1);
}
BENCHMARK(BM_same_pictures)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The platform variable has to be set before this constructor, which picks the platform
    // plugin; the 0 passed to setenv keeps a value the caller already set. Qt also takes its own
    // arguments out of argv here, before the benchmark library parses the rest.
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
