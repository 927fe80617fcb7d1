// The preview on the event loop with a loaded source of 5 million rows (2,000 categories, 1,000
// periods): how long refresh_charts holds the event loop on a cache miss (the first one after
// loading, which also builds the column ids, and a later one) and on a hit, and how soon the newest
// period is shown; then show_preview with 10,000 categories x 1,000 periods, one redraw of both
// canvases, and the mean animation step at speed 10. The reference, measured in the same run, is
// the same preview built on the event loop itself (the pipeline's full build, synchronously).
// Prints one "key value" line per figure for bench_preview_gui.sh.
#include "core/snapshot_data.h"
#include "gui/brivano_app.h"
#include "gui/charts/preview_controller.h"
#include "gui/common/messages.h"
#include "gui/common/progress_status.h"
#include "gui/settings/settings_controller.h"
#include "gui/settings/settings_model.h"
#include "gui/task_runner.h"
#include "gui/workbench/main_window.h"
#include "gui/workbench/source_controller.h"
#include "workbench/preview_pipeline.h"

#include "bench_workbench.h"
#include "preview_source.h"

#include <QApplication>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include <unistd.h>

using namespace brivano;
using Clock = std::chrono::steady_clock;
namespace keys = workbench::keys;

namespace {

using bench::next_random;
using bench::number;
constexpr std::size_t ROWS = bench::PREVIEW_ROWS;
constexpr std::size_t CATEGORIES = bench::PREVIEW_CATEGORIES;
constexpr std::size_t PERIODS = bench::PREVIEW_PERIODS;

double ms_since(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// 10,000 categories in each of 1,000 periods.
workbench::SharedSnapshots wide_snapshots() {
    constexpr std::uint32_t wide = 10'000;
    std::vector<std::string> periods, categories;
    for (std::size_t p = 0; p < PERIODS; ++p) periods.push_back(number(static_cast<double>(1000 + p)));
    for (std::uint32_t c = 0; c < wide; ++c) categories.push_back("Kategorie " + number(c));
    std::vector<core::Snapshot> snapshots(PERIODS);
    std::uint64_t state = 17;
    for (auto& snapshot : snapshots) {
        snapshot.reserve(wide);
        for (std::uint32_t c = 0; c < wide; ++c)
            snapshot.set(c, static_cast<double>(next_random(state) % 100000) / 10.0);
    }
    return std::make_shared<const core::SnapshotData>(core::SnapshotData::Unchecked{}, std::move(periods),
                                                      std::move(snapshots), std::move(categories),
                                                      core::Aggregation::None);
}

struct Waiter {
    gui::PreviewController& preview;
    QSignalSpy spy{&preview, &gui::PreviewController::preview_shown};
    // Milliseconds from `from` to the first delivery with the given partial flag.
    double until(bool partial, Clock::time_point from) {
        while (true) {
            for (const auto& args : spy)
                if (args.front().toBool() == partial) return ms_since(from);
            if (!spy.wait(60000)) return -1;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    bench::prepare_workbench_environment();
    QApplication application(argc, argv);
    bench::BenchWorkbench workbench;
    gui::BrivanoApp* app = &workbench.app();
    app->messages().set_presenter([](gui::Messages::Kind, const QString&, const QString& text) {
        std::cerr << "Meldung: " << text.toStdString() << "\n";
    });
    app->window()->resize(1080, 640);
    app->window()->show();
    gui::SettingsModel& model = app->settings().model();
    model.set(keys::auto_play, false);
    gui::PreviewController& preview = app->preview();

    // Install the first source with its fields chosen (the detection samples the first rows, which
    // here all hold one period) and let its preview finish.
    core::DataSourcePtr first = bench::make_preview_source("eins.csv");
    app->sources()._set_source(first, {});
    app->tasks().cancel("inspect");
    model.set(keys::time_field, std::string("Datum"));
    model.set(keys::category_field, std::string("Land"));
    model.set(keys::value_field, std::string("Wert"));
    model.set(keys::interpolate_missing_values, true);
    {
        Waiter wait{preview};
        preview.refresh_charts();
        if (wait.until(false, Clock::now()) < 0) {
            std::cerr << "Die erste Vorschau kam nicht: " << app->status().status_var.get().toStdString() << "\n";
            return 1;
        }
    }

    // A second source of the same shape: its column ids are built by its first refresh.
    core::DataSourcePtr second = bench::make_preview_source("zwei.csv");
    app->sources()._set_source(second, {});
    app->tasks().cancel("inspect");
    double first_miss_ms = 0, newest_ms = 0;
    {
        Waiter wait{preview};
        const auto start = Clock::now();
        preview.refresh_charts();
        first_miss_ms = ms_since(start);
        newest_ms = wait.until(true, start);
        wait.until(false, start);
    }
    // A later miss (another switch) and a hit (the switch back).
    double miss_ms = 0, hit_ms = 0;
    {
        Waiter wait{preview};
        model.set(keys::interpolate_missing_values, false);
        const auto start = Clock::now();
        preview.refresh_charts();
        miss_ms = ms_since(start);
        wait.until(false, start);
    }
    {
        model.set(keys::interpolate_missing_values, true);
        const auto start = Clock::now();
        preview.refresh_charts();
        hit_ms = ms_since(start);
    }
    // The reference: the same preview built on the event loop.
    double reference_ms = 0;
    {
        auto request = workbench::make_preview_request(1, second, "x", 99, model.values(), preview.columns());
        workbench::PreviewCache cache;
        const auto start = Clock::now();
        workbench::run_preview(*request, cache, {nullptr, nullptr, [](workbench::PreviewResult) {}});
        reference_ms = ms_since(start);
    }

    // show_preview and a redraw with 10,000 categories x 1,000 periods.
    workbench::PreviewResult wide;
    wide.data = wide_snapshots();
    wide.request_id = preview.preview_request_id();
    // The worker that built the data worked out its colours and maximum too.
    auto presentation = gui::make_presentation(*wide.data);
    auto start = Clock::now();
    preview.show_preview(wide, presentation);
    const double show_ms = ms_since(start);
    model.set(keys::render_mode, std::string("3D"));
    model.set(keys::top_count, std::string("20"));
    QCoreApplication::processEvents();
    double redraw_ms = 1e9;
    auto* pie = static_cast<gui::MainWindow*>(app->window())->findChild<QWidget*>(QStringLiteral("pie_canvas"));
    auto* hist = static_cast<gui::MainWindow*>(app->window())->findChild<QWidget*>(QStringLiteral("hist_canvas"));
    for (int round = 0; round < 5; ++round) {
        start = Clock::now();
        preview.draw_charts(static_cast<int>(round * 100), false);
        pie->repaint();
        hist->repaint();
        redraw_ms = std::min(redraw_ms, ms_since(start));
    }

    // The animation at speed 10 over the 1,000 periods: 200 positions.
    model.set(keys::animation_speed, 10.0);
    start = Clock::now();
    preview.start_animation(0);
    QTest::qWaitFor([&] { return !preview.animation_running(); }, 60000);
    const double step_ms = ms_since(start) / static_cast<double>(gui::animation_positions(PERIODS, 0).size());

    std::cout << "first_miss_ms " << number(first_miss_ms) << "\n"
              << "miss_ms " << number(miss_ms) << "\n"
              << "hit_ms " << number(hit_ms) << "\n"
              << "newest_ms " << number(newest_ms) << "\n"
              << "reference_ms " << number(reference_ms) << "\n"
              << "show_ms " << number(show_ms) << "\n"
              << "redraw_ms " << number(redraw_ms) << "\n"
              << "step_ms " << number(step_ms) << "\n";
    return 0;
}
