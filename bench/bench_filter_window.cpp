// Refilling the filter value window with 100,000 values, as after a pause in typing a search that
// keeps every value: the working set takes the list's selection, the search runs, the list model
// is reset and the selection (every tenth value) is shown again. The reference fills a
// QListWidget with the same 100,000 texts, one item each, which a window of widget items would pay
// at every refill.
#include "gui/workbench/filter_value_window.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>

#include <charconv>
#include <string>
#include <vector>

using namespace brivano;

namespace {

constexpr size_t VALUES = 100'000;

const std::vector<std::string>& values() {
    static const std::vector<std::string> made = [] {
        std::vector<std::string> out;
        out.reserve(VALUES);
        for (size_t i = 0; i < VALUES; ++i) {
            char digits[16];
            auto end = std::to_chars(digits, digits + sizeof digits, i + 1'000'000).ptr;
            out.push_back("Wert " + std::string(digits + 1, end));  // six digits, leading zeros kept
        }
        return out;
    }();
    return made;
}

void BM_filter_window_refill(benchmark::State& state) {
    std::vector<std::string> chosen;
    for (size_t i = 0; i < VALUES; i += 10) chosen.push_back(values()[i]);
    gui::FilterValueWindow window("Wert", nullptr);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    window.set_values(values(), chosen);
    QCoreApplication::processEvents();
    // Both texts keep every value visible: each refill lists all 100,000.
    const QString searches[] = {QStringLiteral("wert"), QString()};
    size_t turn = 0;
    for (auto _ : state) {
        window.search_field()->setText(searches[turn++ % 2]);
        window.refill();
        QCoreApplication::processEvents();
    }
    if (window.list()->model()->rowCount() != static_cast<int>(VALUES)) state.SkipWithError("not every value listed");
    if (window.list()->selectionModel()->selectedRows().size() != static_cast<qsizetype>(chosen.size()))
        state.SkipWithError("selection lost");
}
BENCHMARK(BM_filter_window_refill)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_filter_window_refill_widget_items(benchmark::State& state) {
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(VALUES));
    for (const std::string& value : values()) texts << QString::fromStdString(value);
    QListWidget list;
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    list.show();
    for (auto _ : state) {
        list.clear();
        list.addItems(texts);
        QCoreApplication::processEvents();
    }
    if (list.count() != static_cast<int>(VALUES)) state.SkipWithError("not every item added");
}
BENCHMARK(BM_filter_window_refill_widget_items)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
