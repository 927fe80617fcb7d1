// Writes the help document: the German Markdown source laid out by QTextDocument into a PDF,
// with pictures of the real workbench taken offscreen on an example table, so that the help shows
// the window as it is built. Runs at build time:
//   brivano_help_pdf QUELLE.md BEISPIELDATEI AUSGABE.pdf [BILDERORDNER]
// The pictures are named in the source by their file names (hauptfenster.png, einstellungen_*.png,
// balken_mit_bildern.png with the pictures of the "windparks-bilder" folder beside the example);
// with BILDERORDNER they are also written there as PNG files.
#include "gui/brivano_app.h"
#include "gui/charts/preview_controller.h"
#include "gui/common/messages.h"
#include "gui/settings/settings_controller.h"
#include "gui/settings/settings_model.h"
#include "gui/settings/window/settings_window.h"
#include "gui/startup.h"
#include "gui/workbench/source_controller.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMainWindow>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

using Pictures = std::map<QString, QImage>;

// The picture file name of each settings section, as the help source names them.
const std::map<QString, QString>& section_pictures() {
    static const std::map<QString, QString> names{
        {QStringLiteral("Daten"), QStringLiteral("einstellungen_daten.png")},
        {QStringLiteral("Felder und Filter"), QStringLiteral("einstellungen_felder.png")},
        {QStringLiteral("Zahlen"), QStringLiteral("einstellungen_zahlen.png")},
        {QStringLiteral("Video"), QStringLiteral("einstellungen_video.png")},
        {QStringLiteral("Schrift"), QStringLiteral("einstellungen_schrift.png")},
    };
    return names;
}

bool fail(const char* what, const QString& detail) {
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(detail));
    return false;
}

// The workbench as a user sees it after opening `example`: main window and each settings section.
bool take_pictures(const QString& example, const QString& bar_pictures, const QString& home, Pictures& pictures) {
    using namespace brivano::gui;
    BrivanoApp app(QDir(home).filePath(QStringLiteral("cache/brivano_settings.json")).toStdString());
    // A question or a message would wait for an answer nobody gives; the tool reports it instead.
    QString message;
    app.messages().set_presenter([&message](Messages::Kind, const QString&, const QString& text) { message = text; });
    app.messages().set_three_way_asker(
        [](const QString&, std::function<void(Messages::Answer)> answer) { answer(Messages::Answer::No); });
    QMainWindow* window = app.window();
    window->show();
    QSignalSpy shown(&app.sources(), &SourceController::suggestions_shown);
    QSignalSpy drawn(&app.preview(), &PreviewController::preview_shown);
    app.sources().load_file(example);
    if (!shown.wait(60000)) return fail("Beispieldatei nicht untersucht", message.isEmpty() ? example : message);
    // The first preview may come in parts; the picture shows the complete one.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30000 && !(drawn.size() > 0 && drawn.back().at(0).toBool() == false)) drawn.wait(1000);
    if (drawn.isEmpty()) return fail("Keine Vorschau", message.isEmpty() ? example : message);
    // The same picture on every build: the animation that may have started stops at the newest
    // period. The scheduled save runs before a settings window defers saving.
    app.preview().stop_animation();
    if (auto* slider = window->findChild<QSlider*>(QStringLiteral("period_scale"))) slider->setValue(slider->maximum());
    QTest::qWait(400);
    pictures[QStringLiteral("hauptfenster.png")] = window->grab().toImage();
    for (const QString& section : SettingsWindowController::sections()) {
        app.settings_window().close_settings_window();
        app.settings_window().open_settings_window(section);
        QWidget* settings = app.settings_window().window();
        // Only as high as its controls need, so that a short section is not mostly empty space.
        settings->resize(settings->width(), settings->minimumSizeHint().height());
        QTest::qWait(200);
        pictures[section_pictures().at(section)] = settings->grab().toImage();
    }
    app.settings_window().close_settings_window();

    // The bars with the pictures of the examples' folder.
    const QString& folder = bar_pictures;
    if (!QFileInfo(folder).isDir()) return fail("Bilder-Ordner fehlt", folder);
    QSignalSpy pictured(&app.preview().bar_pictures(), &BarPictureSource::changed);
    app.settings().model().set(brivano::workbench::keys::bar_images_folder, folder.toStdString());
    if (pictured.isEmpty() && !pictured.wait(30000)) return fail("Bilder nicht gelesen", folder);
    QTest::qWait(200);
    pictures[QStringLiteral("balken_mit_bildern.png")] = window->grab().toImage();
    app.settings().model().set(brivano::workbench::keys::bar_images_folder, std::string());
    return true;
}

// Images are laid out in 96-dpi units; a wide window picture is narrowed to the text width, and
// keeps all its pixels for a sharp print.
void fit_images(QTextDocument& document, qreal text_width) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat()) continue;
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            const QImage image = document.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
            if (image.isNull()) continue;
            const qreal width = std::min<qreal>(image.width(), text_width);
            format.setWidth(width);
            format.setHeight(image.height() * width / image.width());
            QTextCursor cursor(&document);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
}

// Printing lays out a copy of the document, which asks the original for its images; resources
// added to the original alone would stay behind.
class HelpDocument : public QTextDocument {
public:
    explicit HelpDocument(const Pictures& pictures) : pictures_(pictures) {}

protected:
    QVariant loadResource(int type, const QUrl& name) override {
        if (type == QTextDocument::ImageResource) {
            const auto found = pictures_.find(name.toString());
            if (found != pictures_.end()) return found->second;
        }
        return QTextDocument::loadResource(type, name);
    }

private:
    const Pictures& pictures_;
};

// A heading at the foot of a page with its text on the next one starts that page instead. The
// pages are laid out here as printing will (A4 less the margins, 2 cm more inside on each side,
// in 96-dpi units), one heading at a time, since each break moves everything after it.
void keep_headings_with_text(QTextDocument& document, QSizeF page, qreal inner_margin) {
    std::unique_ptr<QTextDocument> trial(document.clone());
    QTextFrameFormat frame = trial->rootFrame()->frameFormat();
    frame.setMargin(inner_margin);
    trial->rootFrame()->setFrameFormat(frame);
    trial->setPageSize(page);
    for (QTextBlock block = trial->begin(); block.isValid() && block.next().isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 0) continue;
        QAbstractTextDocumentLayout* layout = trial->documentLayout();
        const QRectF heading = layout->blockBoundingRect(block);
        const QRectF next = layout->blockBoundingRect(block.next());
        if (int(heading.top() / page.height()) == int((next.bottom() - 1) / page.height())) continue;
        QTextBlockFormat format = block.blockFormat();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCursor(block).setBlockFormat(format);
        QTextCursor(document.findBlockByNumber(block.blockNumber())).setBlockFormat(format);
    }
}

bool write_pdf(const QString& source_path, const Pictures& pictures, const QString& out_path) {
    QFile source(source_path);
    if (!source.open(QIODevice::ReadOnly)) return fail("Hilfequelle nicht lesbar", source_path);
    const QString markdown = QString::fromUtf8(source.readAll());
    for (const auto& [name, image] : pictures) {
        if (!markdown.contains(QLatin1Char('(') + name + QLatin1Char(')')))
            std::fprintf(stderr, "Bild wird im Text nicht gezeigt: %s\n", qPrintable(name));
    }

    HelpDocument document(pictures);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    document.setDefaultFont(font);
    document.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    // An image the source names but the tool did not take would be an empty box in the help.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat() &&
                !pictures.count(it.fragment().charFormat().toImageFormat().name()))
                return fail("Unbekanntes Bild in der Hilfequelle", it.fragment().charFormat().toImageFormat().name());

    QDir().mkpath(QFileInfo(out_path).absolutePath());
    // Written next to the target and renamed, so a failed run leaves no half document behind.
    const QString partial = out_path + QStringLiteral(".part");
    {
        QPdfWriter writer(partial);
        writer.setTitle(QStringLiteral("Brivano Kavunde – Hilfe"));
        writer.setCreator(QStringLiteral("Brivano Kavunde"));
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(5, 5, 5, 5),
                                         QPageLayout::Millimeter));
        // Printing adds 2 cm on each side to the page margins above; the text width of A4 in
        // 96-dpi units.
        const qreal px_per_mm = 96.0 / 25.4;
        const qreal text_width = (210.0 - 2 * 5 - 2 * 20) * px_per_mm;
        fit_images(document, text_width);
        keep_headings_with_text(document, QSizeF((210.0 - 2 * 5) * px_per_mm, (297.0 - 2 * 5) * px_per_mm),
                                20 * px_per_mm);
        document.print(&writer);
    }
    QFile::remove(out_path);
    if (!QFile::rename(partial, out_path)) return fail("PDF nicht geschrieben", out_path);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "Aufruf: brivano_help_pdf QUELLE.md BEISPIELDATEI AUSGABE.pdf [BILDERORDNER]\n");
        return 2;
    }
    // Built on machines without a display; the workbench's own files go into a throwaway folder.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (!home.isValid()) {
        fail("Kein temporärer Ordner", home.errorString());
        return 1;
    }
    qputenv("BRIVANO_HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    QDir(home.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.filePath(QStringLiteral("runtime"))));

    QApplication application(argc, argv);
    brivano::gui::restore_numeric_locale();
    brivano::gui::configure_fonts();
    brivano::gui::configure_theme();

    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString example = QString::fromLocal8Bit(argv[2]);
    const QString out = QString::fromLocal8Bit(argv[3]);
    Pictures pictures;
    // The pictures show where the example lies: a copy in a folder of a readable, fixed name keeps
    // the build's own paths and a random temporary name out of the help.
    const QString shown_folder = QDir::temp().filePath(QStringLiteral("Brivano-Beispiele"));
    const QString shown_example = QDir(shown_folder).filePath(QFileInfo(example).fileName());
    QDir().mkpath(shown_folder);
    QFile::remove(shown_example);
    if (!QFile::copy(example, shown_example)) {
        fail("Beispieldatei nicht lesbar", example);
        return 1;
    }
    struct RemoveCopy {
        QString folder;
        ~RemoveCopy() { QDir(folder).removeRecursively(); }
    } remove_copy{shown_folder};
    const QString bar_pictures = QFileInfo(example).dir().filePath(QStringLiteral("windparks-bilder"));
    if (!take_pictures(shown_example, bar_pictures, home.path(), pictures)) return 1;
    if (argc == 5) {
        QDir folder(QString::fromLocal8Bit(argv[4]));
        folder.mkpath(QStringLiteral("."));
        for (const auto& [name, image] : pictures) {
            if (!image.save(folder.filePath(name))) {
                fail("Bild nicht gespeichert", folder.filePath(name));
                return 1;
            }
        }
    }
    return write_pdf(source, pictures, out) ? 0 : 1;
}
