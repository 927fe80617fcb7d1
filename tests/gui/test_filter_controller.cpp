// The filter and exclusion windows in the real workbench: a real CSV loaded through the source
// controller, the windows driven by their buttons and keys, and what ends up per source in the
// settings document and file.
#include "core/settings_file.h"
#include "gui/brivano_app.h"
#include "gui/common/messages.h"
#include "gui/common/progress_status.h"
#include "gui/settings/settings_controller.h"
#include "gui/settings/settings_model.h"
#include "gui/workbench/exclusion_window.h"
#include "gui/workbench/filter_controller.h"
#include "gui/workbench/filter_value_window.h"
#include "gui/workbench/main_window.h"
#include "gui/workbench/period_exclusion_window.h"
#include "gui/workbench/source_controller.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <fstream>
#include <optional>

using namespace brivano;
using namespace brivano::gui;
namespace keys = workbench::keys;
using core::Json;
using workbench::ExclusionMode;
using Command = MainWindow::Command;

namespace {

using Texts = std::vector<std::string>;

// Jahr/Land/Wert is the best triple; Region is a column to filter by, "Welt" an aggregate.
const char* STATES_CSV =
    "Jahr;Land;Wert;Region\n"
    "2019;Berlin;10;Nord\n2019;Bayern;20;Süd\n2019;Welt;30;West\n"
    "2020;Berlin;11;Nord\n2020;Bayern;21;Süd\n2020;Welt;32;West\n"
    "2021;Berlin;12;Nord\n2021;Bayern;22;Süd\n2021;Welt;34;West\n";
// Shares the header with STATES_CSV but has only "Nord" as Region, other places, no "Welt" and no
// 2021. A choice such as "Süd" or "Berlin" made on the first source therefore has no match here,
// which the tests that switch sources rely on.
const char* CITIES_CSV =
    "Jahr;Land;Wert;Region\n"
    "2019;Hamburg;5;Nord\n2019;Bremen;6;Nord\n2020;Hamburg;7;Nord\n2020;Bremen;8;Nord\n";

// Binary mode keeps the line ends as written on every platform. The stream closes when the
// function returns, so the text is in the file before a caller loads it.
void write_text(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Reads the display text from the model, not from the screen, so rows scrolled out of sight count
// too. Marks such as "[x] " and " [Summe]" are part of the text and have to appear in the expected
// lists.
QStringList rows(const QListView* view) {
    QStringList out;
    for (int row = 0; row < view->model()->rowCount(); ++row) out << view->model()->index(row, 0).data().toString();
    return out;
}

// The result follows the order of the rows, not the order in which they were selected, so expected
// lists are written in list order.
QStringList selected(const QListView* view) {
    QStringList out;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        if (view->selectionModel()->isRowSelected(row, {})) out << view->model()->index(row, 0).data().toString();
    return out;
}

// Selects the rows with these texts (replacing the selection), as Ctrl-clicks would.
void select(QListView* view, const QStringList& texts) {
    // The Select flag below only adds rows, so the old selection has to go first. Texts without a
    // matching row are passed over silently; the checks after the call have to notice that.
    view->selectionModel()->clearSelection();
    for (int row = 0; row < view->model()->rowCount(); ++row)
        if (texts.contains(view->model()->index(row, 0).data().toString()))
            view->selectionModel()->select(view->model()->index(row, 0), QItemSelectionModel::Select);
}

// A failed ASSERT leaves only this helper, not the test that called it. It keeps a missing button
// from being dereferenced here, while the caller runs on with the failure recorded.
void click(QPushButton* button) {
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Returns the marker "<no list>" for anything that is not an array, so that a missing or wrongly
// typed entry cannot pass for an empty list in a comparison with Texts{}.
Texts texts_of(const Json& list) {
    Texts out;
    if (!list.is_array()) return {"<no list>"};
    for (const Json& item : list) out.push_back(item.get<std::string>());
    return out;
}

// The workbench on a settings file of its own with a loaded source, boxes captured.
struct Bench {
    // Has to stay the first member: settings_path is built from it, and members are destroyed in
    // reverse order, so the directory outlives the app that works on the settings file inside it.
    test::TempDir dir;
    std::filesystem::path settings_path = dir / "settings.json";
    std::unique_ptr<BrivanoApp> app;
    MainWindow* window = nullptr;
    std::vector<QString> shown;
    // The period that counts as the one shown in the preview. Empty means that there is no frame,
    // and Delete then has nothing to hide.
    std::optional<std::string> preview_period;

    Bench() {
        app = std::make_unique<BrivanoApp>(settings_path);
        window = static_cast<MainWindow*>(app->window());
        app->messages().set_presenter(
            [this](Messages::Kind, const QString&, const QString& text) { shown.push_back(text); });
        // Every question is answered with no at once, so a test never waits for a user.
        app->messages().set_asker(
            [](const QString&, const QString&, std::function<void(bool)> answer) { answer(false); });
        // The provider reads the member at the time of each call, so a test moves to another frame
        // just by assigning preview_period.
        filters().set_current_period_provider([this] { return preview_period; });
        QObject::connect(&app->status().status_var, &TextVar::changed, app.get(),
                         [this](const QString& text) { status_history.push_back(text); });
    }
    FilterController& filters() { return app->filters(); }
    SettingsModel& model() { return app->settings().model(); }
    const Json& document() { return app->settings().document(); }

    std::filesystem::path file(const std::string& name, const std::string& text) {
        auto path = dir / name;
        write_text(path, text);
        return path;
    }
    // Loads, waits for the detection, and makes Jahr/Land/Wert the chosen fields.
    void load(const std::filesystem::path& path) {
        // The spy has to exist before load_file, or a signal sent during that call would be missed
        // and the wait would run into its 20 seconds.
        QSignalSpy done(&app->sources(), &SourceController::suggestions_shown);
        app->sources().load_file(QString::fromStdString(path.string()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() > 0; }, 20000));
        // Set only after the suggestions have arrived, so the tests work on these three fields
        // whatever the detection proposed.
        model().set(keys::time_field, std::string("Jahr"));
        model().set(keys::category_field, std::string("Land"));
        model().set(keys::value_field, std::string("Wert"));
    }
    std::string key() { return app->sources().source_key(); }
    Texts stored(std::string_view record, const std::string& field) {
        auto it = document().find(std::string(record));
        if (it == document().end() || !it->is_object() || !it->contains(key() + "|" + field)) return {"<none>"};
        return texts_of(it->at(key() + "|" + field));
    }
    // Forces the write and then reads the file back from disk, so the result shows what was really
    // saved and not just what the model holds in memory.
    Json saved_selection() {
        app->settings().remember_settings_now();
        return core::read_settings_file(settings_path).document["settings_by_source"][key()];
    }
    // A key inside the main window, with a control that takes no text in focus.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        auto* radio = window->findChild<QRadioButton*>(QStringLiteral("mode_2d_radio"));
        // Activation and focus may arrive later through the event loop, and focusWidget() reports
        // only a widget of the active window. Hence the wait below before the key is sent.
        window->activateWindow();
        radio->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == radio; }, 2000));
        QTest::keyClick(radio, key, modifiers);
    }
    QString status() { return app->status().status_var.get(); }
    // The newest status text about a preview frame: the refresh that follows a Delete or Ctrl-Z
    // writes its own progress texts over it at once.
    QString frame_status() {
        // Searches from the newest text backwards. The space at the end of the prefix keeps out
        // texts that begin with "Zeitpunkte". Without any match the result is an empty string.
        for (auto it = status_history.rbegin(); it != status_history.rend(); ++it)
            if (it->startsWith(QStringLiteral("Zeitpunkt "))) return *it;
        return {};
    }
    std::vector<QString> status_history;
};

// Types into the search field and waits for the refill that follows the pause.
void search(FilterValueWindow* window, const QString& text) {
    QLineEdit* field = window->search_field();
    // With everything selected, the typed text replaces the old one, and a single Backspace
    // empties the field. An empty text should follow a non-empty search, since Backspace in an
    // empty field changes nothing and so would start no new search.
    field->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
    // Checked directly after typing: the refill has to be still outstanding here, which shows that
    // the list waits for a pause instead of refilling with every key.
    EXPECT_TRUE(window->search_pending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->search_pending(); }, 2000));
}

}  // namespace

// --- the filter on the selection column ---

TEST(FilterValues, FieldsAndValuesFollowTheSource) {
    // Before a source is loaded only "(keine)" is on offer; afterwards the columns follow it in
    // file order. The values depend on the chosen field and start with "(alle)", so an index into
    // the entries is one higher than the position of the value: 2 is "Süd", the second value.
    Bench bench;
    FilterController& filters = bench.filters();
    EXPECT_EQ(filters.filter_fields().stringList(), QStringList{"(keine)"});
    bench.load(bench.file("states.csv", STATES_CSV));
    EXPECT_EQ(filters.filter_fields().stringList(), (QStringList{"(keine)", "Jahr", "Land", "Wert", "Region"}));
    EXPECT_EQ(filters.filter_value_entries().stringList(), QStringList{"(alle)"});

    filters.choose_filter_field("Region");
    EXPECT_EQ(filters.filter_value_entries().stringList(), (QStringList{"(alle)", "Nord", "Süd", "West"}));
    QSignalSpy refresh(&filters, &FilterController::refresh_requested);
    filters.on_filter_value_selected(2);  // "Süd"
    // Two model entries describe one choice: filter_values holds the list that filters,
    // filter_value the text shown for it. Both have to change together.
    EXPECT_EQ(bench.model().get(keys::filter_values), Texts{"Süd"});
    EXPECT_EQ(bench.model().get(keys::filter_value), "Süd");
    EXPECT_EQ(refresh.count(), 1);
    EXPECT_EQ(filters.filter_summary(), "Region=Süd");  // no aggregate among the rows of "Süd"

    // Another source without that value: the choice is dropped and the filter keeps every row.
    bench.load(bench.file("cities.csv", CITIES_CSV));
    filters.choose_filter_field("Region");
    EXPECT_EQ(filters.filter_value_entries().stringList(), (QStringList{"(alle)", "Nord"}));
    EXPECT_TRUE(filters.selected_filter_values().empty());
    EXPECT_EQ(bench.model().get(keys::filter_value), "(alle)");
}

TEST(FilterValues, TheDropDownOffersTheFirst500AndTheChosenValueBeyondThem) {
    Bench bench;
    std::string csv = "Jahr;Land;Wert;Ort\n";
    for (int i = 0; i < 800; ++i) {
        // Pads to three digits: i = 7 gives "1007", and without its first character "007". Sorting
        // by text then equals sorting by number, so the first 500 values end with "Ort 499".
        const std::string number = std::to_string(1000 + i).substr(1);
        csv += (i % 2 ? "2020;A;" : "2021;B;") + number + ";Ort " + number + "\n";
    }
    bench.load(bench.file("orte.csv", csv));
    FilterController& filters = bench.filters();
    filters.choose_filter_field("Ort");
    QStringList entries = filters.filter_value_entries().stringList();
    // 500 values plus "(alle)", although the column holds 800 different ones.
    ASSERT_EQ(entries.size(), 501);
    EXPECT_EQ(entries.front(), "(alle)");
    EXPECT_EQ(entries.back(), "Ort 499");
    EXPECT_EQ(filters.shown_filter_entry(), 0);

    QSignalSpy changed(&filters, &FilterController::filter_values_changed);
    filters.set_filter_values({"Ort 700"});
    entries = filters.filter_value_entries().stringList();
    // "Ort 700" lies beyond the first 500, so it gets an extra entry directly behind "(alle)": 1 +
    // 1 + 500 = 502. Without it the drop-down could not show the current choice.
    ASSERT_EQ(entries.size(), 502);
    EXPECT_EQ(entries[1], "Ort 700");
    EXPECT_EQ(filters.shown_filter_entry(), 1);
    EXPECT_GE(changed.count(), 1);

    // Several chosen values cannot be shown as one entry, so the extra place at index 1 now holds
    // their count. Choosing that entry is not a filter value of its own; it leads to the window
    // where the values can be changed.
    filters.set_filter_values({"Ort 001", "Ort 700"});
    entries = filters.filter_value_entries().stringList();
    EXPECT_EQ(entries[1], "(2 Werte)");
    filters.on_filter_value_selected(1);  // the count entry opens the value window
    ASSERT_NE(filters.value_window(), nullptr);
    EXPECT_EQ(selected(filters.value_window()->list()), (QStringList{"Ort 001", "Ort 700"}));
}

TEST(FilterValueWindow, SearchChooseAndApplyStoresTheValuesForTheSource) {
    Bench bench;
    bench.load(bench.file("states.csv", STATES_CSV));
    FilterController& filters = bench.filters();
    filters.choose_filter_field("Region");
    filters.open_filter_value_window();
    FilterValueWindow* window = filters.value_window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Auswahlwerte: Region");
    EXPECT_EQ(rows(window->list()), (QStringList{"Nord", "Süd", "West"}));

    // Upper case finds "Süd", so the search ignores case for the umlaut as well.
    search(window, QStringLiteral("SÜ"));
    EXPECT_EQ(rows(window->list()), QStringList{"Süd"});
    select(window->list(), {"Süd"});
    // Created after the field was chosen, so it counts only what "Übernehmen" sets off: one
    // refresh for the whole choice.
    QSignalSpy refresh(&filters, &FilterController::refresh_requested);
    click(window->button(QStringLiteral("Übernehmen")));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(bench.model().get(keys::filter_values), Texts{"Süd"});
    EXPECT_EQ(refresh.count(), 1);

    Json selection = bench.saved_selection();
    EXPECT_EQ(selection["filter_field"], "Region");
    EXPECT_EQ(texts_of(selection["filter_values"]), Texts{"Süd"});

    // Opened again, the chosen value is shown selected.
    filters.open_filter_value_window();
    EXPECT_EQ(selected(filters.value_window()->list()), QStringList{"Süd"});
}

// The window keeps a working set apart from the rows on screen. A search changes which rows are
// listed, and what the user does there affects only those rows; the state of hidden values is
// merged back when the search ends. Nothing reaches the model until "Übernehmen".
TEST(FilterValueWindow, WorkingSetSurvivesSearchesAndChoosingEverythingMeansAll) {
    Bench bench;
    bench.load(bench.file("states.csv", STATES_CSV));
    FilterController& filters = bench.filters();
    filters.choose_filter_field("Region");
    filters.set_filter_values({"Nord", "Süd"});
    filters.open_filter_value_window();
    FilterValueWindow* window = filters.value_window();
    QListView* list = window->list();
    EXPECT_EQ(selected(list), (QStringList{"Nord", "Süd"}));

    search(window, QStringLiteral("s"));  // Süd, West
    EXPECT_EQ(rows(list), (QStringList{"Süd", "West"}));
    select(list, {"West"});  // Süd unselected, West selected; Nord hidden keeps its state
    search(window, QString());
    EXPECT_EQ(selected(list), (QStringList{"Nord", "West"}));

    // Works on the whole unfiltered list here: from Nord and West selected, only Süd remains.
    click(window->button(QStringLiteral("Umkehren")));
    EXPECT_EQ(selected(list), QStringList{"Süd"});
    click(window->button(QStringLiteral("Alle abwählen")));
    EXPECT_TRUE(selected(list).isEmpty());
    // Only "Nord" contains an "o", so "Alle wählen" under this search may add just that one. The
    // check after the search is cleared would show Süd and West as well if hidden rows were taken
    // along.
    search(window, QStringLiteral("o"));  // Nord
    click(window->button(QStringLiteral("Alle wählen")));
    search(window, QString());
    EXPECT_EQ(selected(list), QStringList{"Nord"});
    click(window->button(QStringLiteral("Alle wählen")));

    // "Schließen" applies nothing; every value chosen and applied means "all".
    click(window->button(QStringLiteral("Schließen")));
    EXPECT_EQ(bench.model().get(keys::filter_values), (Texts{"Nord", "Süd"}));
    filters.open_filter_value_window();
    window = filters.value_window();
    click(window->button(QStringLiteral("Alle wählen")));
    click(window->button(QStringLiteral("Übernehmen")));
    // A complete choice is stored as an empty list, the same state as "(alle)". The summary
    // therefore names no Region part, only the hidden aggregate "Welt".
    EXPECT_TRUE(bench.model().get(keys::filter_values).empty());
    EXPECT_EQ(bench.model().get(keys::filter_value), "(alle)");
    EXPECT_EQ(bench.filters().filter_summary(), "1 Summen/Aggregate ausgeblendet");
}

TEST(FilterValueWindow, ADoubleClickApplies) {
    Bench bench;
    bench.load(bench.file("states.csv", STATES_CSV));
    bench.filters().choose_filter_field("Region");
    bench.filters().open_filter_value_window();
    FilterValueWindow* window = bench.filters().value_window();
    // The position of a row is valid only once the window is on screen and laid out, and the
    // clicks below are aimed at that position.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QListView* list = window->list();
    const QRect west = list->visualRect(list->model()->index(2, 0));
    // A real double-click begins with an ordinary click, so both are sent. Row 2 is "West" in the
    // list Nord, Süd, West.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, west.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, west.center());
    EXPECT_EQ(bench.model().get(keys::filter_values), Texts{"West"});
    EXPECT_FALSE(window->isVisible());
}

TEST(FilterValueWindow, BigSourceListsOnAWorkerWhileTheWindowSaysSo) {
    Bench bench;
    bench.load(bench.file("states.csv", STATES_CSV));
    FilterController& filters = bench.filters();
    // With a threshold of 0 even the nine rows of this source count as big, so the worker path
    // runs without a large file.
    filters.set_worker_threshold_rows(0);
    filters.choose_filter_field("Region");
    filters.open_filter_value_window();
    FilterValueWindow* window = filters.value_window();
    ASSERT_NE(window, nullptr);
    // These checks come before the wait below lets the event loop deliver the result. Until then
    // the window is open, but its list is disabled so that nobody can choose from an unfinished
    // one.
    EXPECT_TRUE(window->loading());
    EXPECT_EQ(window->state_label()->text(), "Liste wird geladen...");
    EXPECT_FALSE(window->list()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->loading(); }, 5000));
    EXPECT_EQ(rows(window->list()), (QStringList{"Nord", "Süd", "West"}));
    EXPECT_TRUE(window->list()->isEnabled());
    EXPECT_EQ(filters.filter_value_entries().stringList(), (QStringList{"(alle)", "Nord", "Süd", "West"}));

    // The exclusion window is subject to the same threshold, so its list also has to be awaited
    // before the rows are read.
    filters.open_exclusion_window();
    ExclusionWindow* exclusions = filters.exclusion_window();
    ASSERT_TRUE(QTest::qWaitFor([&] { return exclusions->list()->isEnabled(); }, 5000));
    EXPECT_EQ(rows(exclusions->list()), (QStringList{"[ ] Bayern", "[ ] Berlin", "[ ] Welt [Summe]"}));
}

TEST(FilterValueWindow, AWindowOpenWhileTheFieldOrTheSourceChangesIsClosed) {
    Bench bench;
    bench.load(bench.file("states.csv", STATES_CSV));
    FilterController& filters = bench.filters();
    filters.choose_filter_field("Region");
    filters.open_filter_value_window();
    // QPointer turns null when the window is deleted. The checks thus accept both ways of closing,
    // hidden or destroyed, without touching a dead object.
    QPointer<FilterValueWindow> window = filters.value_window();
    filters.choose_filter_field("Land");
    EXPECT_TRUE(!window || !window->isVisible());

    filters.open_filter_value_window();
    window = filters.value_window();
    EXPECT_EQ(rows(window->list()), (QStringList{"Bayern", "Berlin", "Welt"}));
    // Selected but not applied. When the new source closes the window this choice has to vanish
    // with it, so filter_values stays empty.
    select(window->list(), {"Berlin"});
    bench.load(bench.file("cities.csv", CITIES_CSV));
    EXPECT_TRUE(!window || !window->isVisible());
    EXPECT_TRUE(bench.model().get(keys::filter_values).empty());
}

// One case in which a window must not open: whether a source is loaded first, the call that is
// tried and the message expected. The name becomes the end of the test's name, so it may hold only
// letters and digits and must be unique.
struct Refusal {
    const char* name;
    bool load;
    std::function<void(FilterController&)> open;
    const char* message;
};

class WindowRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(WindowRefusal, ShowsItsMessageAndOpensNothing) {
    Bench bench;
    const Refusal& c = GetParam();
    // The column "Leer" holds a single space in each row, which has to count as no value. The
    // cases without a source skip the load, so their message comes from the empty workbench.
    if (c.load) bench.load(bench.file("states.csv", "Jahr;Land;Wert;Leer\n2019;A;1; \n2020;A;2; \n"));
    c.open(bench.filters());
    // Exactly one message, so a refusal that reports twice fails too. ASSERT is needed because the
    // next line reads the first element.
    ASSERT_EQ(bench.shown.size(), 1u);
    EXPECT_EQ(bench.shown[0].toStdString(), c.message);
    EXPECT_EQ(bench.filters().value_window(), nullptr);
    EXPECT_EQ(bench.filters().exclusion_window(), nullptr);
    EXPECT_EQ(bench.filters().period_window(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowRefusal,
    ::testing::Values(Refusal{"ValuesWithoutSource", false, [](FilterController& f) { f.open_filter_value_window(); },
                              "Bitte zuerst eine Auswahlspalte wählen."},
                      Refusal{"ValuesWithoutField", true, [](FilterController& f) { f.open_filter_value_window(); },
                              "Bitte zuerst eine Auswahlspalte wählen."},
                      Refusal{"ValuesOfAnEmptyColumn", true,
                              [](FilterController& f) {
                                  f.choose_filter_field("Leer");
                                  f.open_filter_value_window();
                              },
                              "Diese Auswahlspalte enthält keine Werte."},
                      Refusal{"CategoriesWithoutSource", false, [](FilterController& f) { f.open_exclusion_window(); },
                              "Bitte zuerst eine Datei laden und eine Kategorie auswählen."},
                      Refusal{"PeriodsWithoutSource", false,
                              [](FilterController& f) { f.open_period_exclusion_window(); },
                              "Bitte zuerst eine Datei laden und ein Zeitfeld auswählen."}),
    [](const auto& info) { return std::string(info.param.name); });

// --- category exclusions ---

TEST(ExclusionWindow, ModesApplyAndTheListAndRecordFollow) {
    Bench bench;
    bench.load(bench.file("states.csv", STATES_CSV));
    bench.window->command(Command::ExcludeValues)->trigger();
    ExclusionWindow* window = bench.filters().exclusion_window();
    ASSERT_NE(window, nullptr);
    QListView* list = window->list();
    EXPECT_EQ(rows(list), (QStringList{"[ ] Bayern", "[ ] Berlin", "[ ] Welt [Summe]"}));
    QSignalSpy refresh(&bench.filters(), &FilterController::refresh_requested);

    // Rows are found by their full text, mark included. After each "Anwenden" the mark may have
    // changed, so later calls have to ask for "[x] Berlin" instead of "[ ] Berlin".
    select(list, {"[ ] Berlin"});
    click(window->button(QStringLiteral("Anwenden")));
    EXPECT_EQ(rows(list), (QStringList{"[ ] Bayern", "[x] Berlin", "[ ] Welt [Summe]"}));
    EXPECT_EQ(bench.model().get(keys::excluded_values), Texts{"Berlin"});
    EXPECT_EQ(bench.stored("exclusions_by_source", "Land"), Texts{"Berlin"});
    EXPECT_EQ(refresh.count(), 1);

    // Choosing a mode only stores the mode; the list changes with "Anwenden". In this mode the
    // detected aggregate is added to the exclusions already there, so Berlin stays marked beside
    // Welt without any row being selected for it.
    window->mode_button(ExclusionMode::Aggregates)->click();
    EXPECT_EQ(bench.model().get(keys::exclusion_mode), "aggregates");
    click(window->button(QStringLiteral("Anwenden")));
    EXPECT_EQ(rows(list), (QStringList{"[ ] Bayern", "[x] Berlin", "[x] Welt [Summe]"}));
    EXPECT_TRUE(bench.window->command(Command::DetectedAggregates)->isChecked());

    // Include takes the selected rows out of the exclusions: Berlin and Welt minus Berlin leaves
    // Welt.
    window->mode_button(ExclusionMode::Include)->click();
    select(list, {"[x] Berlin"});
    click(window->button(QStringLiteral("Anwenden")));
    EXPECT_EQ(bench.model().get(keys::excluded_values), Texts{"Welt"});

    click(window->button(QStringLiteral("Alle zulassen")));
    EXPECT_TRUE(bench.model().get(keys::excluded_values).empty());
    EXPECT_FALSE(bench.window->command(Command::DetectedAggregates)->isChecked());
    EXPECT_EQ(bench.stored("exclusions_by_source", "Land"), Texts{});
    // Three times "Anwenden" and once "Alle zulassen". The two mode changes in between ask for no
    // refresh.
    EXPECT_EQ(refresh.count(), 4);

    // Opening it again brings the same window forward.
    bench.window->command(Command::ExcludeValues)->trigger();
    EXPECT_EQ(bench.filters().exclusion_window(), window);
}

TEST(ExclusionWindow, AggregateMenuEntries) {
    Bench bench;
    bench.load(bench.file("states.csv", STATES_CSV));
    QAction* detected = bench.window->command(Command::DetectedAggregates);
    QAction* hide = bench.window->command(Command::HideAggregates);
    // With aggregates hidden automatically the detected ones count as excluded.
    EXPECT_TRUE(detected->isChecked());
    EXPECT_EQ(bench.filters().filter_summary(), "1 Summen/Aggregate ausgeblendet");

    // The two menu entries are coupled: switching off the detected aggregates also switches off
    // the automatic hiding, since otherwise "Welt" would stay hidden.
    detected->trigger();  // off: nothing hidden any more
    EXPECT_FALSE(detected->isChecked());
    EXPECT_FALSE(hide->isChecked());
    EXPECT_EQ(bench.filters().filter_summary(), "keine Filter");

    detected->trigger();  // on: the detected ones are excluded and hidden again
    EXPECT_TRUE(detected->isChecked());
    EXPECT_TRUE(hide->isChecked());
    EXPECT_EQ(bench.model().get(keys::excluded_values), Texts{"Welt"});

    // Without aggregates in the selection the entry says so and stays off.
    bench.filters().clear_excluded_values();
    hide->trigger();
    EXPECT_FALSE(detected->isChecked());
    bench.filters().choose_filter_field("Region");
    // The rows of "Nord" contain only Berlin. "Welt" belongs to "West", so the current selection
    // has no aggregate to exclude, and the trigger must not leave a check mark behind.
    bench.filters().set_filter_values({"Nord"});
    detected->trigger();
    EXPECT_FALSE(detected->isChecked());
    EXPECT_EQ(bench.status(), "Keine erkannten Summen/Aggregate in der aktuellen Auswahl.");
}

// --- periods ---

TEST(PeriodExclusionWindow, ExcludeAndAllowPeriodsStoredPerSource) {
    Bench bench;
    bench.load(bench.file("states.csv", STATES_CSV));
    bench.window->command(Command::ExcludePeriods)->trigger();
    PeriodExclusionWindow* window = bench.filters().period_window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(rows(window->list()), (QStringList{"[ ] 2019", "[ ] 2020", "[ ] 2021"}));
    select(window->list(), {"[ ] 2020", "[ ] 2021"});
    click(window->button(QStringLiteral("Ausschließen")));
    EXPECT_EQ(rows(window->list()), (QStringList{"[ ] 2019", "[x] 2020", "[x] 2021"}));
    EXPECT_EQ(bench.stored("period_exclusions_by_source", "Jahr"), (Texts{"2020", "2021"}));
    // The summary joins its parts with "; " and counts the automatically hidden aggregate apart
    // from the two periods excluded by hand.
    EXPECT_EQ(bench.filters().filter_summary(), "1 Summen/Aggregate ausgeblendet; 2 Zeitpunkte ausgeschlossen");

    select(window->list(), {"[x] 2021"});
    click(window->button(QStringLiteral("Zulassen")));
    EXPECT_EQ(bench.model().get(keys::excluded_periods), Texts{"2020"});
    // Also writes the file that is read again below. The periods are kept in two places, the
    // remembered selection of the source and the record under "<source key>|Jahr", and both have
    // to hold the same list.
    Json selection = bench.saved_selection();
    EXPECT_EQ(texts_of(selection["excluded_periods"]), Texts{"2020"});
    const Json file = core::read_settings_file(bench.settings_path).document;
    EXPECT_EQ(texts_of(file["period_exclusions_by_source"][bench.key() + "|Jahr"]), Texts{"2020"});

    click(window->button(QStringLiteral("Alle zulassen")));
    EXPECT_TRUE(bench.model().get(keys::excluded_periods).empty());
}

TEST(PreviewFrameKeys, DeleteHidesFramesAndCtrlZBringsThemBackInReverseOrder) {
    Bench bench;
    bench.load(bench.file("states.csv", STATES_CSV));
    // The window has to be visible and exposed, because press() waits for a control in it to get
    // the focus.
    bench.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bench.window));
    bench.filters().open_period_exclusion_window();
    PeriodExclusionWindow* window = bench.filters().period_window();

    bench.press(Qt::Key_Delete);  // no preview frame yet: nothing
    EXPECT_TRUE(bench.model().get(keys::excluded_periods).empty());

    bench.preview_period = "2019";
    bench.press(Qt::Key_Delete);
    EXPECT_EQ(bench.frame_status(), "Zeitpunkt ausgeblendet: 2019. Ctrl-Z holt ihn zurück.");
    bench.preview_period = "2021";
    bench.press(Qt::Key_Delete);
    bench.press(Qt::Key_Delete);  // hidden already
    EXPECT_EQ(bench.model().get(keys::excluded_periods), (Texts{"2019", "2021"}));
    EXPECT_EQ(rows(window->list()), (QStringList{"[x] 2019", "[ ] 2020", "[x] 2021"}));
    EXPECT_EQ(bench.stored("period_exclusions_by_source", "Jahr"), (Texts{"2019", "2021"}));

    bench.press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(bench.frame_status(), "Zeitpunkt wiederhergestellt: 2021.");
    EXPECT_EQ(bench.model().get(keys::excluded_periods), Texts{"2019"});
    // Reaches 2019 at once: the second Delete on 2021 changed nothing, so it left no undo step of
    // its own.
    bench.press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(bench.frame_status(), "Zeitpunkt wiederhergestellt: 2019.");
    bench.press(Qt::Key_Z, Qt::ControlModifier);  // nothing left
    EXPECT_EQ(bench.frame_status(), "Zeitpunkt wiederhergestellt: 2019.");
    EXPECT_TRUE(bench.model().get(keys::excluded_periods).empty());
    // The stored record follows each undo as well and ends as an empty list, not as a missing one.
    EXPECT_EQ(bench.stored("period_exclusions_by_source", "Jahr"), Texts{});

    // A deleted period allowed again in the window meanwhile is skipped by Ctrl-Z.
    bench.preview_period = "2020";
    bench.press(Qt::Key_Delete);
    bench.preview_period = "2021";
    bench.press(Qt::Key_Delete);
    // The undo steps are now 2020 and then 2021. Allowing 2021 here makes the newest step
    // pointless, so the single Ctrl-Z below has to pass over it and restore 2020; otherwise the
    // key press would seem to do nothing.
    select(window->list(), {"[x] 2021"});
    click(window->button(QStringLiteral("Zulassen")));
    bench.press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(bench.model().get(keys::excluded_periods).empty());
    EXPECT_EQ(bench.frame_status(), "Zeitpunkt wiederhergestellt: 2020.");

    // Typing in a text entry of the main window hides nothing.
    auto* entry = bench.window->findChild<QLineEdit*>(QStringLiteral("duration_entry"));
    // preview_period is still "2021", so a Delete handled by the window instead of the entry would
    // exclude that period and fail the last check.
    entry->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == entry; }, 2000));
    QTest::keyClick(entry, Qt::Key_Delete);
    EXPECT_TRUE(bench.model().get(keys::excluded_periods).empty());
}

// --- per source, resets ---

TEST(ExclusionMemory, EachSourceKeepsItsOwnExclusionsAndOpenWindowsFollowTheSource) {
    Bench bench;
    const auto states = bench.file("states.csv", STATES_CSV);
    bench.load(states);
    // Exclusions are set through the controller, without windows, so the test is about what each
    // source remembers and not about how the choice was made.
    bench.filters().apply_exclusion_action(ExclusionMode::Exclude, {"Berlin"});
    bench.filters().exclude_periods({"2020"});
    bench.app->settings().remember_settings_now();
    bench.filters().open_exclusion_window();
    ExclusionWindow* window = bench.filters().exclusion_window();

    bench.load(bench.file("cities.csv", CITIES_CSV));
    EXPECT_TRUE(bench.model().get(keys::excluded_values).empty());
    EXPECT_TRUE(bench.model().get(keys::excluded_periods).empty());
    // Unlike the value window, the exclusion window stays open when the source changes. It has to
    // be the same object with a new list, free of the marks from the previous source.
    ASSERT_EQ(bench.filters().exclusion_window(), window);
    EXPECT_EQ(rows(window->list()), (QStringList{"[ ] Bremen", "[ ] Hamburg"}));

    // Loading the first file again has to find its source key once more, which brings back both
    // lists and redraws the open window with Berlin marked.
    bench.load(states);
    EXPECT_EQ(bench.model().get(keys::excluded_values), Texts{"Berlin"});
    EXPECT_EQ(bench.model().get(keys::excluded_periods), Texts{"2020"});
    EXPECT_EQ(rows(window->list()), (QStringList{"[ ] Bayern", "[x] Berlin", "[ ] Welt [Summe]"}));

    // An empty stored list wins over the lists of the remembered selection.
    bench.filters().clear_excluded_values();
    bench.filters().load_exclusions_for_current_source(Texts{"Bayern"});
    EXPECT_TRUE(bench.model().get(keys::excluded_values).empty());
}

TEST(ResetFilters, EmptiesEverythingAndStoresEmptyRecords) {
    Bench bench;
    bench.load(bench.file("states.csv", STATES_CSV));
    FilterController& filters = bench.filters();
    filters.choose_filter_field("Region");
    filters.set_filter_values({"Nord", "West"});
    filters.apply_exclusion_action(ExclusionMode::Exclude, {"Bayern"});
    filters.exclude_periods({"2019"});
    // Differs from the state a reset has to produce, so the check that it is true again means
    // something. It also keeps the aggregate part out of the summary below.
    bench.model().set(keys::exclude_aggregates, false);
    filters.open_period_exclusion_window();
    // One chosen value would appear by name, as in "Region=Süd"; two appear as a count.
    EXPECT_EQ(filters.filter_summary(), "Region=2 Werte; 1 Einzelwerte ausgeschlossen; 1 Zeitpunkte ausgeschlossen");

    // Created after the preparation, so it sees only the reset. Although that changes many model
    // entries, it may ask for just one refresh.
    QSignalSpy refresh(&filters, &FilterController::refresh_requested);
    bench.window->command(Command::ResetFilters)->trigger();
    EXPECT_EQ(bench.model().get(keys::filter_field), "(keine)");
    EXPECT_EQ(bench.model().get(keys::filter_value), "(alle)");
    EXPECT_TRUE(bench.model().get(keys::filter_values).empty());
    EXPECT_TRUE(bench.model().get(keys::excluded_values).empty());
    EXPECT_TRUE(bench.model().get(keys::excluded_periods).empty());
    EXPECT_TRUE(bench.model().get(keys::exclude_aggregates));
    EXPECT_EQ(filters.filter_value_entries().stringList(), QStringList{"(alle)"});
    // The period window was opened before the reset and has to show the cleared marks without
    // being opened again.
    EXPECT_EQ(rows(filters.period_window()->list()), (QStringList{"[ ] 2019", "[ ] 2020", "[ ] 2021"}));
    // Empty lists have to replace the stored ones. If the old records stayed, loading this source
    // again would bring Bayern and 2019 back.
    EXPECT_EQ(bench.stored("exclusions_by_source", "Land"), Texts{});
    EXPECT_EQ(bench.stored("period_exclusions_by_source", "Jahr"), Texts{});
    EXPECT_EQ(refresh.count(), 1);
}
