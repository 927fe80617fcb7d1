// Installing a loaded source of 5 million rows and 20 fields on the event loop: the fields, the
// lists, the remembered selection and the save of the settings file, but nothing per row. The
// reference is one plain pass over the table's cells, the least an install that looked at the rows
// would cost.
#include "core/table.h"
#include "gui/brivano_app.h"
#include "gui/common/messages.h"
#include "gui/task_runner.h"
#include "gui/workbench/source_controller.h"

#include "bench_workbench.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

using namespace brivano;

namespace {

constexpr size_t ROWS = 5'000'000;
constexpr size_t FIELDS = 20;

core::DataSourcePtr big_source() {
    static core::DataSourcePtr source = [] {
        std::vector<std::string> fields;
        for (size_t f = 0; f < FIELDS; ++f) fields.push_back("Feld " + std::to_string(f));
        fields[0] = "Jahr";
        fields[1] = "Partei";
        fields[2] = "Stimmen";
        auto table = std::make_shared<core::Table>(fields);
        std::string_view parties[] = {table->store("A"), table->store("B"), table->store("C"), table->store("D")};
        table->reserve_rows(ROWS);
        std::span<core::Cell> cells = table->append_rows_for_overwrite(ROWS);
        for (size_t r = 0; r < ROWS; ++r) {
            core::Cell* row = cells.data() + r * FIELDS;
            row[0] = core::Cell::from_integer(static_cast<int64_t>(1900 + r % 120));
            row[1] = core::Cell::from_text(parties[r % 4]);
            for (size_t f = 2; f < FIELDS; ++f) row[f] = core::Cell::from_integer(static_cast<int64_t>(r % 997 + f));
        }
        auto made = std::make_shared<core::DataSource>();
        made->kind = core::SourceKind::CSV;
        made->path = "/tmp/gross.csv";
        made->dataset = "gross.csv";
        made->rows = std::move(table);
        return core::DataSourcePtr(std::move(made));
    }();
    return source;
}

// Made in main, between the QApplication and its end.
gui::BrivanoApp* the_app = nullptr;
gui::BrivanoApp& app() { return *the_app; }

void wait_for_workers(gui::BrivanoApp& workbench) {
    if (!QTest::qWaitFor([&] { return workbench.tasks().running() == 0; }, 60000)) std::abort();
    QCoreApplication::processEvents();
}

void BM_set_source(benchmark::State& state) {
    gui::BrivanoApp& workbench = app();
    core::DataSourcePtr source = big_source();
    for (auto _ : state) {
        workbench.sources()._set_source(source, {});
        state.PauseTiming();
        wait_for_workers(workbench);  // the detection runs on a worker, outside the measured time
        state.ResumeTiming();
    }
    if (workbench.sources().field_names().size() != FIELDS) state.SkipWithError("fields not installed");
}
BENCHMARK(BM_set_source)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_set_source_naive(benchmark::State& state) {
    core::DataSourcePtr source = big_source();
    const core::Table& table = *source->rows;
    for (auto _ : state) {
        int64_t sum = 0;
        for (size_t r = 0; r < table.row_count(); ++r)
            for (const core::Cell& cell : table.cells_of(r)) sum += static_cast<int64_t>(cell.type) + cell.size;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_set_source_naive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    bench::prepare_workbench_environment();
    QApplication application(argc, argv);
    bench::BenchWorkbench workbench;
    the_app = &workbench.app();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
