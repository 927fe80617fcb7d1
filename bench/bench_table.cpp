// The data table on 5 million rows: opening a table window, the first sort of a column, writing
// the table as CSV, and a move in the order editor with 10,000 labels. Each is measured next to
// the straightforward way in the same run: widget items for the window (on fewer rows, as many
// as such a model can hold in reasonable time), keys kept as full records and a comparison sort for
// the first sort, a string per cell written through a stream for the file, and filling the editor
// list again after each move.
#include "core/brivano_csv.h"
#include "gui/common/progress_status.h"
#include "gui/task_runner.h"
#include "gui/workbench/order_editor_window.h"
#include "gui/workbench/table_window.h"
#include "workbench/table_view.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QListWidget>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

using namespace brivano;
namespace wb = workbench;

namespace {

// Row positions are kept as 32-bit numbers in the sorts below, so this must stay under 2^32.
constexpr size_t ROWS = 5'000'000;
// One fiftieth of ROWS, so the widget-item time has to be read against the smaller table and not
// as a time for the same work.
constexpr size_t WIDGET_ROWS = 100'000;
constexpr size_t LABELS = 10'000;

// A 64-bit number has at most 20 digits, so to_chars cannot run out of room here. It writes no
// terminator; the returned end pointer gives the string its length.
std::string number_text(size_t n) {
    char digits[24];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

// Year, country (500 labels), value, a running id and a short unique text.
std::shared_ptr<const core::Table> big_table() {
    // The static is filled on the first call and then shared by all benchmarks of the process.
    // Whoever calls first pays for the 5 million rows, so the benchmarks fetch the table before
    // their timed loops.
    static const std::shared_ptr<const core::Table> made = [] {
        auto table = std::make_shared<core::Table>(std::vector<std::string>{"Jahr", "Land", "Wert", "id", "Code"});
        table->reserve_rows(ROWS);
        std::vector<std::string_view> countries;
        // 7919 shares no factor with 500, so the 500 labels are all different but come in
        // scrambled order: 0, 419, 338 and so on.
        for (size_t i = 0; i < 500; ++i) countries.push_back(table->store("Land " + number_text(i * 7919 % 500)));
        uint64_t seed = 12345;
        for (size_t r = 0; r < ROWS; ++r) {
            // The multiplication wraps modulo 2^64, which unsigned arithmetic defines. The start
            // value is fixed, so each run gets the same table. The cells below take shifted-down
            // bits because the lowest bits of such a generator repeat after short cycles.
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            auto cells = table->append_row();
            // Multiplying before the integer division spreads 35 years evenly in rising order: row
            // 0 gives 1990, the last row 1990 + 34 = 2024.
            cells[0] = core::Cell::from_integer(static_cast<int64_t>(1990 + r * 35 / ROWS));
            cells[1] = core::Cell::from_text(countries[(seed >> 33) % countries.size()]);
            // Whole hundredths from 0.00 to 99999.99.
            cells[2] = core::Cell::from_real(static_cast<double>((seed >> 20) % 10'000'000) / 100.0);
            cells[3] = core::Cell::from_integer(static_cast<int64_t>(r));
            // Unlike the countries, which share 500 stored texts, each row stores a text of its
            // own here, so this column is made of mostly different values.
            cells[4] = core::Cell::from_text(table->store("C" + number_text((seed >> 24) % 100'000'000)));
        }
        return std::shared_ptr<const core::Table>(std::move(table));
    }();
    return made;
}

// The identity selection: position i stands for table row i. The table is shared between calls,
// but the list of 5 million positions is built anew each time.
wb::ActiveRows all_rows() {
    wb::ActiveRows rows;
    rows.table = big_table();
    rows.rows.resize(ROWS);
    std::iota(rows.rows.begin(), rows.rows.end(), 0u);
    return rows;
}

// The value field must match the column name given in big_table; the benchmarks compare field
// names with it to decide which cells are formatted as values.
wb::TableCellFormat cell_format() {
    wb::Settings s;
    s.number_format = "Punkte";
    s.value_field = "Wert";
    s.unit_label = "GWh";
    return wb::TableCellFormat::from(s);
}

// The table is made before the loop and stays off the clock. The row list from all_rows is built
// inside the loop, so its cost is part of the time for opening.
void BM_table_window_open(benchmark::State& state) {
    gui::TaskRunner tasks;
    gui::ProgressStatus status;
    big_table();
    for (auto _ : state) {
        auto* window =
            new gui::TableWindow(QStringLiteral("Ganze Tabelle"), all_rows(), cell_format(), tasks, status, nullptr);
        window->show();
        // Showing a window only queues its painting; without running the events the first drawing
        // would not be measured.
        QCoreApplication::processEvents();
        // Taking the window down is not part of opening it, so the clock stands still during the
        // delete. It has to happen in the loop, while the tasks and the status the window was
        // given still exist.
        state.PauseTiming();
        delete window;
        state.ResumeTiming();
    }
}
// Wall time is used because the default, the CPU time of the main thread, would miss work done on
// other threads.
BENCHMARK(BM_table_window_open)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_table_window_open_widget_items(benchmark::State& state) {
    const auto table = big_table();
    const wb::TableCellFormat format = cell_format();
    for (auto _ : state) {
        // 100,000 rows of 5 columns make 500,000 items, which the model owns and frees. That
        // happens at the end of the loop body, so here the teardown is on the clock.
        QStandardItemModel model(static_cast<int>(WIDGET_ROWS), static_cast<int>(table->width()));
        for (size_t r = 0; r < WIDGET_ROWS; ++r)
            for (size_t c = 0; c < table->width(); ++c)
                model.setItem(static_cast<int>(r), static_cast<int>(c),
                              new QStandardItem(QString::fromStdString(wb::format_table_cell(
                                  format, table->cell(r, c), table->fields()[c] == format.value_field))));
        // Declared after the model, so that the view is destroyed first and never outlives what it
        // shows.
        QTableView view;
        view.setModel(&model);
        view.show();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_table_window_open_widget_items)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// The first sort of a column: its keys, their ranks, and the order.
void first_sort(benchmark::State& state, size_t column) {
    const wb::ActiveRows rows = all_rows();
    const wb::TableCellFormat format = cell_format();
    for (auto _ : state) {
        // The ranks are worked out again in each iteration; keeping them would turn the second one
        // into a later sort of a column already ranked.
        const std::vector<std::uint32_t> ranks = wb::table_column_ranks(*rows.table, rows.rows, column, format);
        std::vector<std::uint32_t> order(rows.size());
        // The order starts as positions 0, 1, 2 and so on, which are indices into both the row
        // list and the ranks.
        std::iota(order.begin(), order.end(), 0u);
        wb::sort_table_order(order, ranks, false);
        // Keeps the optimizer from dropping a sort whose result nobody reads.
        benchmark::DoNotOptimize(order.data());
    }
}
void naive_first_sort(benchmark::State& state, size_t column) {
    const wb::ActiveRows rows = all_rows();
    const wb::TableCellFormat format = cell_format();
    const bool value_column = rows.table->fields()[column] == format.value_field;
    for (auto _ : state) {
        std::vector<std::pair<wb::TableSortKey, std::uint32_t>> keyed;
        keyed.reserve(rows.size());
        for (std::uint32_t position = 0; position < rows.size(); ++position)
            keyed.emplace_back(wb::table_sort_key(wb::format_table_cell(
                                   format, rows.table->cell(rows.rows[position], column), value_column)),
                               position);
        // The comparison looks at the key alone; stability is what leaves rows with equal keys in
        // table order.
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        benchmark::DoNotOptimize(keyed.data());
    }
}
// Columns are given by their place in big_table: 2 is "Wert", formatted as a value, and 4 is
// "Code", plain text.
void BM_table_first_sort_values(benchmark::State& state) { first_sort(state, 2); }
void BM_table_first_sort_values_naive(benchmark::State& state) { naive_first_sort(state, 2); }
void BM_table_first_sort_codes(benchmark::State& state) { first_sort(state, 4); }
void BM_table_first_sort_codes_naive(benchmark::State& state) { naive_first_sort(state, 4); }
// A fixed count replaces the library's own search for a number of iterations, which would repeat
// these long sorts further.
BENCHMARK(BM_table_first_sort_values)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_table_first_sort_values_naive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_table_first_sort_codes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_table_first_sort_codes_naive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Both write benchmarks use this one path, and each removes the file after its loop.
std::filesystem::path bench_file() { return std::filesystem::temp_directory_path() / "brivano_bench_table.csv"; }

void BM_table_write(benchmark::State& state) {
    const wb::ActiveRows rows = all_rows();
    const wb::TableCellFormat format = cell_format();
    for (auto _ : state) wb::write_table_csv(bench_file(), *rows.table, rows.rows, format);
    std::filesystem::remove(bench_file());
    // The rate divides all rows written by the elapsed wall time: two iterations are 10 million
    // rows, so 4 seconds would show 2.5 million per second.
    state.counters["rows_per_s"] =
        benchmark::Counter(static_cast<double>(ROWS * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_table_write)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_table_write_stream(benchmark::State& state) {
    const wb::ActiveRows rows = all_rows();
    const wb::TableCellFormat format = cell_format();
    const auto& fields = rows.table->fields();
    for (auto _ : state) {
        // Binary mode keeps the "\r\n" written below as it is on platforms that translate line
        // ends. The stream is closed at the end of the loop body, so its last flush is timed too.
        std::ofstream out(bench_file(), std::ios::binary);
        // The UTF-8 byte order mark.
        out << "\xEF\xBB\xBF";
        for (size_t c = 0; c < fields.size(); ++c) out << (c ? "," : "") << core::csv_cell(fields[c]);
        out << "\r\n";
        for (std::uint32_t row : rows.rows) {
            for (size_t c = 0; c < fields.size(); ++c)
                out << (c ? "," : "")
                    << core::csv_cell(
                           wb::format_table_cell(format, rows.table->cell(row, c), fields[c] == format.value_field));
            out << "\r\n";
        }
    }
    std::filesystem::remove(bench_file());
    state.counters["rows_per_s"] =
        benchmark::Counter(static_cast<double>(ROWS * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_table_write_stream)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

std::vector<std::string> labels() {
    std::vector<std::string> out;
    for (size_t i = 0; i < LABELS; ++i) out.push_back("Kategorie " + number_text(i));
    return out;
}

void BM_order_move(benchmark::State& state) {
    gui::OrderEditorWindow window(nullptr);
    // The window lives on the stack; Qt deleting it on close would free memory that was never
    // allocated with new.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    // "Kategorie " has 10 characters, so a size under 12 picks the ten labels with a single digit,
    // 0 to 9.
    window.fill(labels(), [](const std::string& label) { return label.size() < 12; });
    window.show();
    window.list()->setCurrentRow(static_cast<int>(LABELS / 2));
    QCoreApplication::processEvents();
    int step = 1;
    for (auto _ : state) {
        window.move_selected(step);
        // Turning the direction each time moves the label back and forth between two places, so
        // that the iterations do not carry it towards the end of the list.
        step = -step;
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_order_move)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// The move as a refill of the whole list from the moved order.
void BM_order_move_refill(benchmark::State& state) {
    gui::OrderEditorWindow window(nullptr);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    std::vector<std::string> order = labels();
    auto top = [](const std::string& label) { return label.size() < 12; };
    window.fill(order, top);
    window.show();
    QCoreApplication::processEvents();
    // Follows the moved label, which alternates between 5000 and 5001.
    size_t at = LABELS / 2;
    int step = 1;
    for (auto _ : state) {
        std::vector<std::string> current = window.labels();
        // The index is unsigned, so adding a step of -1 wraps around to one less: 5001 becomes
        // 5000.
        std::swap(current[at], current[at + step]);
        at += step;
        step = -step;
        window.fill(current, top);
        // The refill starts from a new list, so the row is selected and scrolled to again as part
        // of the move.
        window.list()->setCurrentRow(static_cast<int>(at));
        window.list()->scrollToItem(window.list()->currentItem());
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_order_move_refill)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

// The platform is chosen when the QApplication is constructed, so the variable is set before it.
// The 0 leaves a value from outside in place, which lets a run use a real display.
int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Widgets need the application object first. It takes Qt's own arguments out of argv before
    // the benchmark library reads the rest.
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
