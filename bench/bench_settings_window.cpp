// Opening each settings section with 3,000 font families and 50,000 filter values: the sections
// show the shared lists, so opening costs the same with big lists as with small ones. The
// reference fills choice boxes with copies of the same lists, as a window that copies would.
#include "gui/brivano_app.h"
#include "gui/common/messages.h"
#include "gui/settings/settings_controller.h"
#include "gui/settings/settings_model.h"
#include "gui/settings/window/settings_window.h"

#include "bench_workbench.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QComboBox>
#include <QStringListModel>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

using namespace brivano;

namespace {

constexpr int FAMILIES = 3000;
constexpr int FILTER_VALUES = 50000;

// Both pointers are set in main before the benchmarks run and own nothing; the objects behind them
// are locals of main, so a benchmark may use them only while main is still running.
gui::BrivanoApp* the_app = nullptr;
QStringListModel* filter_values = nullptr;

QStringList filter_texts() {
    QStringList values;
    for (int i = 0; i < FILTER_VALUES; ++i) values << QStringLiteral("Wert %1").arg(i);
    return values;
}

// Times opening one section plus one pass of the event loop, so events already queued by the
// opening count towards the result. Closing happens with the timer paused, and its events are
// processed there too, so they don't leak into the next iteration's time.
void BM_open_section(benchmark::State& state, const char* section) {
    gui::SettingsWindowController& window = the_app->settings_window();
    for (auto _ : state) {
        window.open_settings_window(QString::fromUtf8(section));
        QCoreApplication::processEvents();
        state.PauseTiming();
        window.close_settings_window();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    // With an empty family list the times would say nothing about big lists, so the run is
    // reported as an error instead.
    if (!window.font_families().rowCount()) state.SkipWithError("no families");
}
BENCHMARK_CAPTURE(BM_open_section, daten, "Daten")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_CAPTURE(BM_open_section, felder, "Felder und Filter")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_open_section, zahlen, "Zahlen")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_CAPTURE(BM_open_section, video, "Video")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_CAPTURE(BM_open_section, schrift, "Schrift")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// Five family boxes and one value box filled with copies, shown once.
void BM_open_section_naive(benchmark::State& state) {
    // Fetched once outside the timed loop; what the loop measures is addItems filling each box's
    // own model.
    QStringList families = the_app->settings_window().font_families().stringList();
    QStringList values = filter_values->stringList();
    for (auto _ : state) {
        auto window = std::make_unique<QWidget>();
        // Each iteration inserts 5 * 3,000 families and then 50,000 values, 65,000 items in all.
        for (int g = 0; g < 5; ++g) {
            auto* box = new QComboBox(window.get());
            box->addItems(families);
        }
        auto* box = new QComboBox(window.get());
        box->addItems(values);
        window->show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        // Deletes the boxes along with their parent window, outside the measured time.
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_open_section_naive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    bench::prepare_workbench_environment();
    QApplication application(argc, argv);
    // Declared after the QApplication, so it is destroyed before it.
    bench::BenchWorkbench bench_workbench;
    gui::BrivanoApp* workbench = &bench_workbench.app();
    gui::SettingsModel& model = workbench->settings().model();
    for (int i = 0; i < FAMILIES; ++i) model.add_font_family("Schrift " + std::to_string(i));
    // This one model serves as both the filter values and the filter fields, so each of the two
    // lists has 50,000 rows. The unique_ptr keeps ownership until main returns, after the last
    // benchmark.
    auto values = std::make_unique<QStringListModel>(filter_texts());
    filter_values = values.get();
    workbench->settings_window().actions().filter_values = values.get();
    workbench->settings_window().actions().filter_fields = values.get();
    the_app = workbench;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
