/*
 * Checks where the program looks for its resources and how the help menu entry opens the PDF. The
 * folder search is tried on made-up directory trees and on the real build tree. The menu tests
 * each build a HelpWorkbench, set the document path, trigger the entry and then read what the two
 * recording callbacks collected: paths handed to the opener and boxes shown. The path has to be
 * set before the trigger.
 */
#include "gui/brivano_app.h"
#include "gui/common/messages.h"
#include "gui/resources.h"
#include "gui/workbench/help_actions.h"
#include "gui/workbench/main_window.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QString>

#include <filesystem>
#include <memory>

using namespace brivano::gui;

namespace {

struct Shown {
    Messages::Kind kind;
    QString text;
};

// The real workbench with its help entry; boxes and the desktop's PDF viewer are recorded.
struct HelpWorkbench {
    std::unique_ptr<BrivanoApp> app = std::make_unique<BrivanoApp>();
    std::vector<Shown> messages;
    std::vector<QString> opened;
    // Returned by the opener on each call: left empty, the opening counts as done; a text counts
    // as failure and ends up in the error box.
    QString opener_reason;
    // Both callbacks capture `this`, so the object must stay where it was built; after a move they
    // would still record into the old one.
    HelpWorkbench() {
        app->messages().set_presenter([this](Messages::Kind kind, const QString&, const QString& text) {
            messages.push_back({kind, text});
        });
        app->help().set_opener([this](const QString& path) {
            opened.push_back(path);
            return opener_reason;
        });
    }
    void choose_menu_entry() {
        static_cast<MainWindow*>(app->window())->command(MainWindow::Command::HelpPdf)->trigger();
    }
};

QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

}  // namespace

TEST(Help, ResourceFolderIsBesideTheProgramThenTheInstalledShareFolderThenTheFallback) {
    brivano::test::TempDir dir;
    const auto make = [&](const std::string& folder) { std::filesystem::create_directories(dir / folder); };
    // Either "docs" or "assets" alone marks a resource folder, so the trees mix the two.
    make("portable/docs");
    make("usr/bin");
    make("usr/share/brivano-kavunde/assets");
    // With candidates in both places, the one beside the program wins: both/bin gives both/bin,
    // not both/share/brivano-kavunde.
    make("both/bin/assets");
    make("both/share/brivano-kavunde/docs");
    make("bare/bin");
    struct Case {
        std::string program_dir;
        std::string expected;  // empty: the fallback
    } cases[] = {
        {"portable", "portable"},
        {"usr/bin", "usr/share/brivano-kavunde"},
        {"both/bin", "both/bin"},
        {"bare/bin", ""},
    };
    for (const Case& c : cases) {
        const QString expected = c.expected.empty() ? QStringLiteral("/fallback") : q(dir / c.expected);
        EXPECT_EQ(resource_root_for(q(dir / c.program_dir), QStringLiteral("/fallback")), expected) << c.program_dir;
    }
}

TEST(Help, TheWorkbenchInTheBuildTreeFindsTheGeneratedPdf) {
    const QString root = resource_root_for(QStringLiteral(BRIVANO_GUI_DIR), QStringLiteral("/fallback"));
    // Fatal, because the file checks below build their paths from this root.
    ASSERT_EQ(root, QStringLiteral(BRIVANO_GUI_DIR));
    QFile pdf(root + QStringLiteral("/docs/BrivanoKavunde_Hilfe.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << pdf.fileName().toStdString();
    // A PDF begins with these five bytes, so an empty file fails here although it opens.
    EXPECT_EQ(pdf.read(5), QByteArray("%PDF-"));
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("/assets/brivano.ico")));
}

TEST(Help, MenuEntryHandsTheHelpPdfToTheDesktop) {
    HelpWorkbench wb;
    // The test program has no resource folder beside it; the workbench's document is the built one.
    wb.app->help().set_document(QStringLiteral(BRIVANO_HELP_PDF));
    wb.choose_menu_entry();
    ASSERT_EQ(wb.opened.size(), 1u);
    EXPECT_EQ(wb.opened[0], QStringLiteral(BRIVANO_HELP_PDF));
    EXPECT_TRUE(wb.messages.empty());
}

TEST(Help, AViewerThatFailsIsReportedWithTheSystemsReason) {
    HelpWorkbench wb;
    wb.app->help().set_document(QStringLiteral(BRIVANO_HELP_PDF));
    // Setting it after construction is enough, since the opener reads the member only when called.
    wb.opener_reason = QStringLiteral("Keine Anwendung für PDF-Dateien");
    wb.choose_menu_entry();
    ASSERT_EQ(wb.messages.size(), 1u);
    EXPECT_EQ(wb.messages[0].kind, Messages::Kind::Error);
    EXPECT_EQ(wb.messages[0].text,
              QStringLiteral("Hilfe-PDF konnte nicht geöffnet werden:\nKeine Anwendung für PDF-Dateien"));
}

TEST(Help, AMissingDocumentIsNamedAndNotHandedOn) {
    HelpWorkbench wb;
    brivano::test::TempDir dir;
    // The temporary folder gets no "docs", so this path cannot exist.
    wb.app->help().set_document(q(dir / "docs" / "BrivanoKavunde_Hilfe.pdf"));
    wb.choose_menu_entry();
    EXPECT_TRUE(wb.opened.empty());
    ASSERT_EQ(wb.messages.size(), 1u);
    // A missing document is only Information, unlike the Error for a failing viewer.
    EXPECT_EQ(wb.messages[0].kind, Messages::Kind::Information);
    EXPECT_EQ(wb.messages[0].text, QStringLiteral("Die Hilfe-PDF wurde noch nicht erzeugt:\n") +
                                       q(dir / "docs" / "BrivanoKavunde_Hilfe.pdf"));
}
