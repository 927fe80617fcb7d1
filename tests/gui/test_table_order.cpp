// The data table and the order editor on the real workbench: a real file loaded, the menu entries,
// the table window sorted by clicks, the table written for another program (whose opening is
// recorded instead of started) and the manual order moved, saved and reset.
#include "core/paths.h"
#include "gui/brivano_app.h"
#include "gui/charts/preview_controller.h"
#include "gui/common/messages.h"
#include "gui/common/progress_status.h"
#include "gui/settings/settings_controller.h"
#include "gui/settings/settings_model.h"
#include "gui/settings/window/settings_window.h"
#include "gui/workbench/main_window.h"
#include "gui/workbench/order_editor_window.h"
#include "gui/workbench/source_controller.h"
#include "gui/workbench/table_window.h"
#include "support/temp_dir.h"
#include "support/workbench_bench.h"
#include "workbench/table_view.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <fstream>
#include <iterator>
#include <numeric>

using namespace brivano;
using namespace brivano::gui;
namespace keys = workbench::keys;

namespace {

// The tests below pin this file's content: 300 data rows, the columns id, Datum, Institut, Partei
// and Prozent, a first row dated 2024-01-03 with share 30, and six labels in the order editor.
// Changing the file means changing those expectations too.
const std::filesystem::path POLL = std::filesystem::path(BRIVANO_TEST_DATA) / "cli" / "umfrage.csv";

// Binary mode hands back the bytes as they lie on disk. Text mode may turn "\r\n" into "\n" on
// some platforms, and the line-end checks on the written tables would then fail. A file that
// cannot be opened gives an empty string.
std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// One complete application per test, with its settings file in a temporary folder. Message boxes
// and open requests are recorded in boxes and opened, so a test can count and read them instead of
// being held up by a dialog or a foreign program. dir is declared before app so that the
// application is destroyed first, while its folder still exists. window is only borrowed from the
// application.
struct Bench {
    test::TempDir dir;
    std::unique_ptr<BrivanoApp> app;
    MainWindow* window = nullptr;
    std::vector<std::pair<Messages::Kind, QString>> boxes;
    std::vector<QString> opened;
    QString open_failure;

    // The callbacks capture this, so a Bench has to stay at the address where it was built.
    Bench() {
        app = std::make_unique<BrivanoApp>(dir / "settings.json");
        window = static_cast<MainWindow*>(app->window());
        // Only the kind and the text are kept; the title is dropped.
        app->messages().set_presenter(
            [this](Messages::Kind kind, const QString&, const QString& text) { boxes.emplace_back(kind, text); });
        // Questions are answered with no at once, through the callback the asker is given.
        app->messages().set_asker(
            [](const QString&, const QString&, std::function<void(bool)> answer) { answer(false); });
        // The path is recorded before the result is returned, so a failed opening counts in opened
        // as well. open_failure is read at each call, which lets a test set it after construction.
        app->tables().set_opener([this](const QString& path) {
            opened.push_back(path);
            return open_failure;
        });
        window->show();
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and
        // cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        model().set(keys::auto_play, false);
    }
    SettingsModel& model() { return app->settings().model(); }
    QString status() { return app->status().status_var.get(); }
    // Gives an empty text when there was no box, so the tests can stream it into a failure message
    // unconditionally.
    QString last_box() { return boxes.empty() ? QString() : boxes.back().second; }
    // A disabled QAction ignores trigger(), and the step would then silently do nothing; hence the
    // check first. The ASSERT leaves only this helper, so the calling test runs on after a
    // failure.
    void trigger(MainWindow::Command command) {
        QAction* action = window->command(command);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
    }
    // Loads and waits for the complete preview.
    bool load(const std::filesystem::path& path) { return test::load_and_wait_for_preview(*app, path); }
    // Takes the last entry of windows(), which the tests rely on to be the one opened most
    // recently. Null when no table is open.
    TableWindow* last_table() {
        auto windows = app->tables().windows();
        return windows.empty() ? nullptr : windows.back();
    }
};

// Finds a column by its header text, so that the tests do not depend on column positions. The
// first match wins; -1 means that no header has this text.
int column_of(TableModel& model, const QString& name) {
    for (int c = 0; c < model.columnCount(); ++c)
        if (model.headerData(c, Qt::Horizontal).toString() == name) return c;
    return -1;
}

// Reads the cells top to bottom as the model currently presents them, so a call after a sort
// returns the sorted order.
QStringList column_texts(TableModel& model, int column) {
    QStringList texts;
    for (int r = 0; r < model.rowCount(); ++r) texts << model.data(model.index(r, column)).toString();
    return texts;
}

// Sends a real click to the header, half way down and five pixels inside the section, away from
// the edge where a header may take it for a resize. The position is relative to the viewport, so
// the column has to be scrolled into view.
void click_head(TableWindow& window, int column) {
    QHeaderView* header = window.view()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
}

QPushButton* button(QWidget& window, const QString& text) { return test::button(&window, text); }

}  // namespace

// Both routes, the window and the external file, have to stop at the same notice. The entries stay
// enabled without a source, since trigger() insists on that.
TEST(TableWindow, WithoutASourceOnlyTheNotice) {
    Bench bench;
    bench.trigger(MainWindow::Command::TableAll);
    bench.trigger(MainWindow::Command::TableFilteredExternal);
    ASSERT_EQ(bench.boxes.size(), 2u);
    EXPECT_EQ(bench.boxes[0].second, QStringLiteral("Bitte zuerst eine Datei laden."));
    EXPECT_EQ(bench.boxes[1].second, QStringLiteral("Bitte zuerst eine Datei laden."));
    EXPECT_TRUE(bench.app->tables().windows().empty());
    EXPECT_TRUE(bench.opened.empty());
}

// Checks the unsorted window first, then clicks one head twice and another once. Each stage builds
// on the order the previous click left behind.
TEST(TableWindow, ShowsEveryRowAsFormattedAndSortsByClicksStably) {
    Bench bench;
    ASSERT_TRUE(bench.load(POLL));
    bench.trigger(MainWindow::Command::TableAll);
    TableWindow* window = bench.last_table();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Ganze Tabelle"));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("table_line"))->text(),
              QStringLiteral("Ganze Tabelle: 300 Zeilen. Klick auf einen Spaltenkopf sortiert die Tabelle."));
    TableModel& model = window->model();
    ASSERT_EQ(model.columnCount(), 5);
    ASSERT_EQ(model.rowCount(), 300);
    const int date = column_of(model, QStringLiteral("Datum"));
    const int share = column_of(model, QStringLiteral("Prozent"));
    const int id = column_of(model, QStringLiteral("id"));
    ASSERT_GE(date, 0);
    ASSERT_GE(share, 0);
    // A date stays a date; the number columns follow the number format.
    EXPECT_EQ(model.data(model.index(0, date)).toString(), QStringLiteral("2024-01-03"));
    EXPECT_EQ(model.data(model.index(0, share)).toString(), QStringLiteral("30"));
    // Every column is as wide as its header and its first rows' texts.
    QHeaderView* header = window->view()->horizontalHeader();
    // With five columns c runs from 0 to 3; the last column's width is not checked.
    for (int c = 0; c + 1 < model.columnCount(); ++c) {
        // Header and cells are measured with their own fonts, since the two may differ. Fifty rows
        // can be read without a check because 300 were asserted above.
        int needed = header->fontMetrics().horizontalAdvance(model.headerData(c, Qt::Horizontal).toString());
        for (int r = 0; r < 50; ++r)
            needed = std::max(
                needed, window->view()->fontMetrics().horizontalAdvance(model.data(model.index(r, c)).toString()));
        EXPECT_GT(header->sectionSize(c), needed) << c;
    }

    // Rebuilds the sort keys from the displayed texts, so the checks judge what the user sees. The
    // model is read anew at each call, which is why keys_of has to run after the click it is meant
    // to examine.
    auto keys_of = [&](int column) {
        std::vector<workbench::TableSortKey> keys;
        for (const QString& text : column_texts(model, column))
            keys.push_back(workbench::table_sort_key(text.toStdString()));
        return keys;
    };
    click_head(*window, share);
    std::vector<workbench::TableSortKey> ascending = keys_of(share);
    EXPECT_TRUE(std::is_sorted(ascending.begin(), ascending.end()));
    // A column of equal values would pass as sorted in both directions; different ends rule that
    // out.
    EXPECT_LT(ascending.front().number, ascending.back().number);
    // Taken before the second click, as the reference for the order among equal shares.
    const QStringList ids_ascending = column_texts(model, id);

    click_head(*window, share);
    std::vector<workbench::TableSortKey> descending = keys_of(share);
    // Walking backwards through a descending list gives an ascending one, so the same test serves
    // with reverse iterators.
    EXPECT_TRUE(std::is_sorted(descending.rbegin(), descending.rend()));
    // Equal shares keep the order they had before the second click.
    const QStringList ids_descending = column_texts(model, id);
    // Two rows are equal when neither key is less than the other. If ids 7 and 9 share a value and
    // 7 stood above 9 after the first click, 7 must still be above 9 now; merely reversing the
    // ascending list would put 9 first. indexOf finds the first occurrence, so this relies on the
    // ids being unique.
    for (int a = 0; a < model.rowCount(); ++a)
        for (int b = a + 1; b < model.rowCount(); ++b)
            if (!(descending[a] < descending[b]) && !(descending[b] < descending[a]))
                EXPECT_LT(ids_ascending.indexOf(ids_descending[a]), ids_ascending.indexOf(ids_descending[b]));

    // Another head sorts ascending first, a text column by its case-folded texts.
    const int party = column_of(model, QStringLiteral("Partei"));
    click_head(*window, party);
    std::vector<workbench::TableSortKey> parties = keys_of(party);
    EXPECT_TRUE(std::is_sorted(parties.begin(), parties.end()));
    EXPECT_EQ(parties.front().rank, 1);
    // As with the shares, different ends show that the sorted check was not passed by a column of
    // one value.
    EXPECT_NE(parties.front().folded, parties.back().folded);

    // Each call opens a further window.
    bench.trigger(MainWindow::Command::TableAll);
    // The first window stays in the list next to the new one.
    EXPECT_EQ(bench.app->tables().windows().size(), 2u);
    EXPECT_TRUE(bench.boxes.empty()) << bench.last_box().toStdString();
}

TEST(TableWindow, AWideTableScrollsSidewaysWithoutCuttingItsTexts) {
    Bench bench;
    // Many text columns beside the three the chart reads: a long table, not a wide one.
    std::string text = "Jahr,Land,Wert";
    // Brings the table to 33 columns. The loop below adds two rows for each of 20 years, 40 in
    // all.
    for (int c = 0; c < 30; ++c) text += ",Langer Spaltenname Nummer " + std::to_string(c);
    text += "\n";
    for (int r = 0; r < 20; ++r) {
        text += std::to_string(2000 + r) + ",Vereinigtes Königreich Großbritannien," + std::to_string(r * 10 + 5);
        for (int c = 0; c < 30; ++c) text += ",Notiz";
        text += "\n";
        text += std::to_string(2000 + r) + ",Irland," + std::to_string(r * 3 + 1);
        for (int c = 0; c < 30; ++c) text += ",Notiz";
        text += "\n";
    }
    test::write_file(bench.dir / "breit.csv", text);
    ASSERT_TRUE(bench.load(bench.dir / "breit.csv"));
    bench.trigger(MainWindow::Command::TableAll);
    TableWindow* window = bench.last_table();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QHeaderView* header = window->view()->horizontalHeader();
    const QFontMetrics metrics = header->fontMetrics();
    for (int c = 0; c + 1 < window->model().columnCount(); ++c)
        EXPECT_GT(header->sectionSize(c),
                  metrics.horizontalAdvance(window->model().headerData(c, Qt::Horizontal).toString()))
            << c;
    const int land = column_of(window->model(), QStringLiteral("Land"));
    // The long country name is far wider than the header "Land", so this width can only come from
    // measuring the cells.
    EXPECT_GT(header->sectionSize(land),
              window->view()->fontMetrics().horizontalAdvance(QStringLiteral("Vereinigtes Königreich Großbritannien")));
    // A maximum above 0 means that the columns together exceed the viewport. Had they been
    // squeezed to fit, there would be nothing to scroll.
    EXPECT_GT(window->view()->horizontalScrollBar()->maximum(), 0);
}

TEST(TableWindow, TheSelectedTableHoldsTheActiveRowsOnly) {
    Bench bench;
    ASSERT_TRUE(bench.load(POLL));
    // Set before the table is opened, so the window is built from the already filtered rows.
    bench.model().set(keys::excluded_values, std::vector<std::string>{"FDP"});
    bench.trigger(MainWindow::Command::TableFiltered);
    TableWindow* window = bench.last_table();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Ausgewählte Tabelle"));
    const int party = column_of(window->model(), QStringLiteral("Partei"));
    const QStringList parties = column_texts(window->model(), party);
    // Fewer than 300 shows that the filter took rows away; more than 0 keeps the check for "FDP"
    // from passing on an empty table.
    EXPECT_LT(parties.size(), 300);
    EXPECT_GT(parties.size(), 0);
    EXPECT_FALSE(parties.contains(QStringLiteral("FDP")));
    // The number in the line has to match the model's rows. Below 300 it needs no thousands
    // separator, so plain digits can be compared.
    EXPECT_TRUE(window->findChild<QLabel*>(QStringLiteral("table_line"))
                    ->text()
                    .startsWith(QStringLiteral("Ausgewählte Tabelle: %1 Zeilen.").arg(parties.size())));
}

// Covers both sources of an external file: the button in a table window, which writes that
// window's sorted order, and the menu entry, which writes the rows selected by the settings.
TEST(TableExternal, WritesTheShownOrderIntoTableViewsAndOpensIt) {
    Bench bench;
    ASSERT_TRUE(bench.load(POLL));
    bench.trigger(MainWindow::Command::TableAll);
    TableWindow* window = bench.last_table();
    ASSERT_NE(window, nullptr);
    const int share = column_of(window->model(), QStringLiteral("Prozent"));
    click_head(*window, share);
    // The second click makes the order descending, so that the first row is one chosen by the
    // sort.
    click_head(*window, share);
    const QString first_share = window->model().data(window->model().index(0, share)).toString();
    // Column 0 is id, as the header line checked below confirms.
    const QString first_id = window->model().data(window->model().index(0, 0)).toString();

    QTest::mouseClick(button(*window, QStringLiteral("Extern öffnen")), Qt::LeftButton);
    ASSERT_EQ(bench.opened.size(), 1u);
    const std::filesystem::path written = bench.opened.back().toStdString();
    EXPECT_EQ(written.parent_path(), core::paths().TABLE_VIEW_DIR);
    EXPECT_NE(written.filename().string().find("umfrage_umfrage.csv_ganz_"), std::string::npos) << written;
    EXPECT_EQ(bench.status(), QStringLiteral("Tabelle geschrieben: ") + bench.opened.back());
    const std::string bytes = file_bytes(written);
    // The file starts with the UTF-8 byte order mark and ends its lines with "\r\n". The last hex
    // escape stops at the "i" because that is no hex digit; a header starting with a digit or a
    // letter from a to f would be swallowed by it.
    const std::string first_line = "\xEF\xBB\xBFid,Datum,Institut,Partei,Prozent\r\n";
    ASSERT_EQ(bytes.substr(0, first_line.size()), first_line);
    // Cuts out the text between the first and the second line end, which is the first data row.
    const std::string second_line =
        bytes.substr(first_line.size(), bytes.find("\r\n", first_line.size()) - first_line.size());
    EXPECT_EQ(second_line.substr(0, second_line.find(',')), first_id.toStdString());
    EXPECT_NE(second_line.find(first_share.toStdString()), std::string::npos) << second_line;

    // The menu entry writes the active rows in table order, under a name of its own.
    bench.model().set(keys::excluded_values, std::vector<std::string>{"FDP"});
    bench.trigger(MainWindow::Command::TableFilteredExternal);
    ASSERT_EQ(bench.opened.size(), 2u);
    const std::filesystem::path selected = bench.opened.back().toStdString();
    EXPECT_NE(selected.filename().string().find("_auswahl_"), std::string::npos) << selected;
    EXPECT_EQ(file_bytes(selected).find("FDP"), std::string::npos);
    // Written again within the same second: a new file beside the first.
    bench.trigger(MainWindow::Command::TableFilteredExternal);
    // These two calls fill opened[2] and opened[3]. Their names must differ even when the clock
    // gives both the same time, and the file from opened[1] must still be there afterwards.
    bench.trigger(MainWindow::Command::TableFilteredExternal);
    ASSERT_EQ(bench.opened.size(), 4u);
    EXPECT_NE(bench.opened[2], bench.opened[3]);
    EXPECT_TRUE(std::filesystem::exists(selected));
    EXPECT_TRUE(bench.boxes.empty()) << bench.last_box().toStdString();
}

// Two failures at different stages: first the file is written but not opened, then it cannot be
// written at all. Only the first one reaches the opener.
TEST(TableExternal, FailuresToWriteOrOpenAreShownWithTheReason) {
    Bench bench;
    ASSERT_TRUE(bench.load(POLL));
    bench.open_failure = QStringLiteral("kein Programm");
    bench.trigger(MainWindow::Command::TableAllExternal);
    ASSERT_EQ(bench.opened.size(), 1u);
    ASSERT_EQ(bench.boxes.size(), 1u);
    EXPECT_EQ(bench.boxes[0].first, Messages::Kind::Error);
    EXPECT_EQ(bench.boxes[0].second,
              QStringLiteral("Die Tabelle wurde geschrieben, konnte aber nicht geöffnet werden:\n") + bench.opened[0] +
                  QStringLiteral("\n\nkein Programm"));

    // A file where the folder should be: nothing is written or opened, the box says why.
    const std::filesystem::path folder = core::paths().TABLE_VIEW_DIR;
    // The folder has to go first, as a file cannot be created under the same name while it exists.
    std::filesystem::remove_all(folder);
    std::ofstream(folder) << "kein Ordner";
    // A marker text: if it is still there afterwards, the failed write did not touch the status
    // line.
    bench.app->status().status_var.set(QStringLiteral("vorher"));
    bench.trigger(MainWindow::Command::TableAllExternal);
    // The path comes from core::paths() and not from the bench's own folder, so the blocking file
    // is removed again. This happens before the checks, because a failed ASSERT would leave the
    // test and the file behind.
    std::filesystem::remove(folder);
    EXPECT_EQ(bench.opened.size(), 1u);
    ASSERT_EQ(bench.boxes.size(), 2u);
    EXPECT_EQ(bench.boxes[1].first, Messages::Kind::Error);
    EXPECT_FALSE(bench.boxes[1].second.isEmpty());
    EXPECT_EQ(bench.status(), QStringLiteral("vorher"));
}

TEST(OrderEditor, NeedsAPreview) {
    Bench bench;
    bench.trigger(MainWindow::Command::OrderEditor);
    ASSERT_EQ(bench.boxes.size(), 1u);
    EXPECT_EQ(bench.boxes[0].second, QStringLiteral("Bitte zuerst eine Vorschau berechnen."));
    EXPECT_EQ(bench.app->order_editor().window(), nullptr);
}

TEST(OrderEditor, MovesSavesAndResetsTheManualOrder) {
    Bench bench;
    ASSERT_TRUE(bench.load(POLL));
    // Set before the editor opens, so that the marks are drawn for a top set of three.
    bench.model().set(keys::top_count, std::string("3"));
    bench.trigger(MainWindow::Command::OrderEditor);
    OrderEditorWindow* editor = bench.app->order_editor().window();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Wertreihenfolge"));
    QListWidget* list = editor->list();
    ASSERT_EQ(list->count(), 6);
    EXPECT_EQ(list->currentRow(), 0);
    // The first three lines are the top set and carry the mark.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(list->item(i)->text().endsWith(QStringLiteral(" *")), i < 3) << i;
    // The automatic order, kept as the starting point for the expected moves and for the reset at
    // the end.
    const std::vector<std::string> before = editor->labels();

    // "Hoch" on the first line changes nothing; Ctrl-Down moves it, the mark goes along.
    QTest::mouseClick(button(*editor, QStringLiteral("Hoch")), Qt::LeftButton);
    EXPECT_EQ(editor->labels(), before);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
    // The expected list is built by the same swaps. From a b c d e f the first move makes b a c d
    // e f, and the later one at the end makes b a c d f e.
    std::vector<std::string> moved = before;
    std::swap(moved[0], moved[1]);
    EXPECT_EQ(editor->labels(), moved);
    // The selection follows the moved line, so repeated key presses carry the same label further.
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_TRUE(list->item(1)->text().endsWith(QStringLiteral(" *")));
    // The last line goes nowhere further down.
    list->setCurrentRow(5);
    QTest::mouseClick(button(*editor, QStringLiteral("Runter")), Qt::LeftButton);
    EXPECT_EQ(editor->labels(), moved);
    // Selected anew, so that this step does not depend on where the button click left the
    // selection.
    list->setCurrentRow(5);
    QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier);
    std::swap(moved[4], moved[5]);
    EXPECT_EQ(editor->labels(), moved);

    QTest::mouseClick(button(*editor, QStringLiteral("Speichern")), Qt::LeftButton);
    EXPECT_EQ(bench.model().get(keys::manual_order_labels), moved);
    EXPECT_EQ(bench.status(), QStringLiteral("Wertreihenfolge gespeichert."));
    // Read directly after the click, without waiting, so saving has to reach the disk and not only
    // the model.
    const std::string saved = file_bytes(bench.dir / "settings.json");
    EXPECT_NE(saved.find("manual_order_labels"), std::string::npos);
    EXPECT_NE(saved.find(moved[5]), std::string::npos);
    EXPECT_TRUE(editor->isVisible()) << "the window stays open";

    // "Standard" empties the stored order at once and lists the automatic order again.
    QTest::mouseClick(button(*editor, QStringLiteral("Standard")), Qt::LeftButton);
    EXPECT_TRUE(bench.model().get(keys::manual_order_labels).empty());
    EXPECT_EQ(editor->labels(), before);
    QTest::mouseClick(button(*editor, QStringLiteral("Schließen")), Qt::LeftButton);
    // The window may disappear only after the event loop has run, hence the wait of up to two
    // seconds. editor must not be used from here on.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bench.app->order_editor().window() == nullptr; }, 2000));
    EXPECT_TRUE(bench.boxes.empty()) << bench.last_box().toStdString();
}

// Works on the editor alone, without an application. The mark is only appended for display, so a
// label that itself ends in " *" must not lose those characters when labels() reads the list back.
TEST(OrderEditor, ALabelEndingInTheMarkReadsBackWhole) {
    QWidget parent;
    OrderEditorWindow editor(&parent);
    editor.fill({"Stern *", "B"}, [](const std::string& label) { return label == "Stern *"; });
    EXPECT_EQ(editor.list()->item(0)->text(), QStringLiteral("Stern * *"));
    EXPECT_EQ(editor.list()->item(1)->text(), QStringLiteral("B"));
    EXPECT_EQ(editor.labels(), (std::vector<std::string>{"Stern *", "B"}));
    // fill() leaves the first line selected, so this moves "Stern *" below "B". The result true
    // reports that a move took place.
    EXPECT_TRUE(editor.move_selected(+1));
    EXPECT_EQ(editor.labels(), (std::vector<std::string>{"B", "Stern *"}));
}

TEST(OrderEditor, SavingAfterTheSourceChangedIsRefused) {
    Bench bench;
    ASSERT_TRUE(bench.load(POLL));
    bench.trigger(MainWindow::Command::OrderEditor);
    OrderEditorWindow* editor = bench.app->order_editor().window();
    ASSERT_NE(editor, nullptr);
    // An unsaved move, so that the editor holds an order of its own when the source changes.
    editor->move_selected(+1);

    const std::filesystem::path other = bench.dir / "umfrage_zwei.csv";
    // The copy has the same content and thus the same labels. What differs is the source itself,
    // so the refusal cannot come from a comparison of labels.
    std::filesystem::copy_file(POLL, other);
    ASSERT_TRUE(bench.load(other));
    // Read after the second load, so that whatever loading does to the setting is not blamed on
    // the save button.
    const std::vector<std::string> stored = bench.model().get(keys::manual_order_labels);
    QTest::mouseClick(button(*editor, QStringLiteral("Speichern")), Qt::LeftButton);
    ASSERT_EQ(bench.boxes.size(), 1u);
    EXPECT_EQ(bench.boxes[0].first, Messages::Kind::Warning);
    EXPECT_TRUE(bench.boxes[0].second.contains(QStringLiteral("nicht gespeichert")));
    EXPECT_EQ(bench.model().get(keys::manual_order_labels), stored);
    EXPECT_NE(bench.status(), QStringLiteral("Wertreihenfolge gespeichert."));
}

// Builds the window directly from a table in memory, without a file or a preview, and follows the
// sort through the sorted signal: its second argument is false for ascending and true for
// descending.
TEST(TableWindow, ALargeTableIsRankedOnAWorkerWhileTheWindowStaysUsable) {
    Bench bench;
    // One row more than the event loop ranks itself: descending numbers, so ascending reverses them.
    const std::size_t count = TableWindow::BACKGROUND_SORT_ROWS + 1;
    auto table = std::make_shared<core::Table>(std::vector<std::string>{"n"});
    table->reserve_rows(count);
    // Row r holds count - r, so the column runs from count down to 1; with three rows it would be
    // 3, 2, 1.
    for (std::size_t r = 0; r < count; ++r)
        table->append_row()[0] = core::Cell::from_integer(static_cast<int64_t>(count - r));
    workbench::ActiveRows rows;
    rows.table = table;
    rows.rows.resize(count);
    // Lists each row index once in table order, which makes the whole table active.
    std::iota(rows.rows.begin(), rows.rows.end(), 0u);
    TableWindow window(QStringLiteral("Ganze Tabelle"), std::move(rows), workbench::TableCellFormat{},
                       bench.app->tasks(), bench.app->status(), nullptr);
    // The window lives on the stack, and deleting it on close would free memory that was never
    // allocated with new.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    // Has to be attached before the first sort, or a signal sent early would go unnoticed.
    QSignalSpy sorted(&window, &TableWindow::sorted);
    window.sort_treeview_column(0);
    EXPECT_EQ(sorted.size(), 0) << "not ranked on the event loop";
    window.sort_treeview_column(0);  // a click while ranking runs is ignored
    // Waiting runs the event loop, which lets the worker's result arrive. Exactly one signal is
    // expected, although the sort was requested twice.
    ASSERT_TRUE(sorted.wait(60000));
    ASSERT_EQ(sorted.size(), 1);
    EXPECT_FALSE(sorted.front().at(1).toBool());
    EXPECT_EQ(window.model().data(window.model().index(0, 0)).toString(), QStringLiteral("1"));
    // The ranks are kept: the second click sorts at once, descending.
    window.sort_treeview_column(0);
    // Checked without waiting in between, so the signal must have been sent during the call
    // itself.
    ASSERT_EQ(sorted.size(), 2);
    EXPECT_TRUE(sorted.back().at(1).toBool());
    // The number is shown with dots between the thousands; they are removed to compare it with the
    // plain digits of count.
    EXPECT_EQ(window.model().data(window.model().index(0, 0)).toString().remove(QLatin1Char('.')),
              QString::number(count));
}

TEST(TableWindow, TheSettingsWindowButtonsOpenTheTables) {
    Bench bench;
    ASSERT_TRUE(bench.load(POLL));
    SettingsWindowActions& actions = bench.app->settings_window().actions();
    // The settings window reaches the tables only through these three callbacks, so they must be
    // set before any of them is called.
    ASSERT_TRUE(actions.open_filtered_table && actions.open_full_table && actions.open_filtered_table_external);
    actions.open_filtered_table();
    ASSERT_NE(bench.last_table(), nullptr);
    EXPECT_EQ(bench.last_table()->windowTitle(), QStringLiteral("Ausgewählte Tabelle"));
    actions.open_full_table();
    // last_table() now returns the second window; the filtered one opened before it is not reused.
    EXPECT_EQ(bench.last_table()->windowTitle(), QStringLiteral("Ganze Tabelle"));
    actions.open_filtered_table_external();
    ASSERT_EQ(bench.opened.size(), 1u);
    EXPECT_NE(bench.opened[0].indexOf(QStringLiteral("_auswahl_")), -1) << bench.opened[0].toStdString();
    EXPECT_TRUE(bench.boxes.empty()) << bench.last_box().toStdString();
}
