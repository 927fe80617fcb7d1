// Opening a file through the real window's menu, the file chooser answered by the test: what the
// status line, the charts and the data section of the settings window then say.
#include "gui/common/progress_status.h"
#include "gui/settings/window/settings_window.h"
#include "support/workbench_bench.h"

#include <QAction>
#include <QLabel>

#include <fstream>

using namespace brivano;
using namespace brivano::gui;
namespace keys = workbench::keys;
namespace fs = std::filesystem;
using Command = MainWindow::Command;
using test::WorkbenchBench;

namespace {

// Five title lines above the table and three notes below it, in Windows-1252.
const fs::path GENESIS = fs::path(BRIVANO_TEST_DATA) / "readers" / "genesis_kreise.csv";

void write_text(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// "Datei laden..." from the menu, the chooser answering with `path`.
void open_through_menu(WorkbenchBench& bench, const fs::path& path) {
    bench.app->sources().set_file_chooser(
        [path](std::function<void(const QString&)> chosen) { chosen(QString::fromStdString(path.string())); });
    bench.trigger(Command::LoadFile);
}

// The text of a label a window shows, found by its name.
QString label_text(QWidget* window, const char* name) {
    auto* label = window ? window->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
    return label ? label->text() : QStringLiteral("(kein Feld %1)").arg(QString::fromLatin1(name));
}

// Opens and waits for the complete preview; false when none came.
bool open_and_wait(WorkbenchBench& bench, const fs::path& path) {
    QSignalSpy complete(&bench.preview(), &PreviewController::preview_shown);
    open_through_menu(bench, path);
    return WorkbenchBench::wait_for_complete_preview(complete);
}

}  // namespace

TEST(LoadJourney, LinesAroundTheTableAreSaidInTheStatusLine) {
    WorkbenchBench bench;
    QStringList statuses;
    QObject::connect(&bench.app->status().status_var, &TextVar::changed, bench.app.get(),
                     [&] { statuses << bench.app->status().status_var.get(); });
    ASSERT_TRUE(open_and_wait(bench, GENESIS));
    ASSERT_TRUE(bench.shown.empty()) << bench.shown.front().second.toStdString();

    const QString skipped = QStringLiteral("5 Zeilen über der Tabelle und 3 darunter übersprungen.");
    EXPECT_TRUE(statuses.contains(QStringLiteral("Datenquelle geladen. ") + skipped))
        << statuses.join(" | ").toStdString();
    EXPECT_EQ(label_text(bench.window, "status_line"), QStringLiteral("Diagramm-Vorschau bereit. ") + skipped);
    // The table alone was read, and the best fields of it are shown.
    EXPECT_EQ(bench.app->sources().field_names(), (std::vector<std::string>{"Jahr", "Kreis", "Einwohner je km²"}));
    EXPECT_EQ(bench.model().get(keys::time_field), "Jahr");
    EXPECT_EQ(bench.model().get(keys::category_field), "Kreis");
    EXPECT_EQ(bench.model().get(keys::value_field), "Einwohner je km²");
    EXPECT_EQ(bench.app->sources().source()->row_count(), 9u);

    // The next file has nothing around its table: the remark does not stay.
    const fs::path plain = bench.dir / "kreise.csv";
    write_text(plain, "Jahr;Kreis;Wert\n2021;Köln;1\n2021;Bonn;2\n2022;Köln;3\n2022;Bonn;4\n");
    ASSERT_TRUE(open_and_wait(bench, plain));
    EXPECT_EQ(label_text(bench.window, "status_line"), QStringLiteral("Diagramm-Vorschau bereit."));
}

TEST(LoadJourney, AFailedLoadEndsTheLoadingState) {
    // Without a source before, and with one that stays current.
    for (bool source_before : {false, true}) {
        SCOPED_TRACE(source_before ? "with a source before" : "without a source before");
        WorkbenchBench bench;
        if (source_before) {
            ASSERT_TRUE(open_and_wait(bench, GENESIS));
        }
        bench.trigger(Command::SettingsData);
        QWidget* settings = bench.settings_window();
        ASSERT_NE(settings, nullptr);
        const QString summary_before = label_text(bench.window, "preview_summary_label");
        const QString notice_before = label_text(settings, "settings_row_count");

        // One column: no delimiter to be found.
        const fs::path broken = bench.dir / "eine_spalte.csv";
        write_text(broken, "Wert\n1\n2\n3\n");
        open_through_menu(bench, broken);
        EXPECT_EQ(label_text(bench.window, "preview_summary_label"), QStringLiteral("Datenquelle wird geladen."));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !bench.shown.empty(); }, 20000));
        EXPECT_EQ(bench.shown.front().first, Messages::Kind::Error);
        EXPECT_TRUE(bench.shown.front().second.startsWith(QStringLiteral("Das Trennzeichen der Datei")))
            << bench.shown.front().second.toStdString();

        // As soon as the failure is said, nothing says that a load still runs.
        EXPECT_EQ(label_text(bench.window, "status_line"), QStringLiteral("Fehler."));
        EXPECT_EQ(label_text(bench.window, "preview_summary_label"), summary_before);
        EXPECT_EQ(label_text(settings, "settings_row_count"), notice_before);
        EXPECT_FALSE(bench.app->status().analysis_notice_active());
        EXPECT_FALSE(bench.app->status().blink_pending());
        EXPECT_TRUE(bench.window->command(Command::LoadFile)->isEnabled());
        QPushButton* load_button = test::button(settings, QStringLiteral("Datei laden..."));
        ASSERT_NE(load_button, nullptr);
        EXPECT_TRUE(load_button->isEnabled());
    }
}
