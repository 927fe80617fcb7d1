/*
 * Sets up what a window needs before it appears: fonts, widget style, Qt's German texts and the
 * numeric locale, plus two checks that may produce a message for the user. The functions share no
 * state here. no_display_message() reads only the environment handed to it, so it needs no
 * application object, while install_qt_translations() hangs its translator on one.
 */
#include "gui/startup.h"

#include "gui/args.h"
#include "runtime/temp_probe.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#include <clocale>

namespace brivano::gui {

void configure_fonts(QWidget* root) {
    QString family = QStringLiteral("Segoe UI");
    // The second family is not checked; where it is missing too, Qt's font matching picks a
    // substitute.
    if (!QFontDatabase::hasFamily(family)) family = QStringLiteral("DejaVu Sans");
    QFont base(family, BASE_FONT_SIZE);
    QApplication::setFont(base);
    // The standard fonts of menus, headings, entries and captions keep their family, size 11.
    for (const char* cls : {"QMenu", "QMenuBar", "QHeaderView", "QLineEdit", "QComboBox", "QTextEdit", "QStatusBar",
                            "QToolTip", "QGroupBox", "QTabBar", "QDockWidget", "QLabel"}) {
        // Starts from the class's own font, so only the size changes.
        QFont font = QApplication::font(cls);
        font.setPointSize(BASE_FONT_SIZE);
        QApplication::setFont(font, cls);
    }
    if (root) root->setFont(base);
}

// Only the numeric category changes: 1.5 prints as "1.5", not "1,5", while the other categories
// keep their locale.
void restore_numeric_locale() { std::setlocale(LC_NUMERIC, "C"); }

bool install_qt_translations() {
    // Owned by the application object, so that it lives as long as the texts it translates.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

std::optional<std::string> no_display_message(
    const std::function<std::optional<std::string>(const char*)>& environment) {
#ifdef _WIN32
    (void)environment;
    return std::nullopt;
#else
    auto set = [&environment](const char* name) {
        const std::optional<std::string> value = environment(name);
        // A variable set to an empty text counts as unset.
        return value && !value->empty();
    };
    // A chosen platform such as "offscreen" or "vnc" brings its own screen.
    if (set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM")) return std::nullopt;
    return std::string(APP_NAME) +
           ": Kein Bildschirm verfügbar (weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt), das Fenster kann nicht "
           "geöffnet werden.\nFür die Arbeit ohne Bildschirm gibt es brivano_export: inspect, csv und video (Hilfe: "
           "brivano_export --help).";
#endif
}

void configure_theme() {
#ifdef _WIN32
    const char* preferred = "windowsvista";
#else
    const char* preferred = "Fusion";
#endif
    // Without the preferred style, the one Qt chose stays.
    if (QStyleFactory::keys().contains(QString::fromLatin1(preferred), Qt::CaseInsensitive))
        QApplication::setStyle(QString::fromLatin1(preferred));
}

void schedule_temp_warning(QWidget* root) {
    auto failing = runtime::failing_temp_directories();
    if (failing.empty()) return;
    QString text = QString::fromStdString(runtime::temp_failure_message(failing));
    // With `root` as context, the timer is dropped if the window is destroyed before the event
    // loop gets to it.
    QTimer::singleShot(
        0, root, [root, text] { QMessageBox::warning(root, QString::fromUtf8(runtime::TEMP_WARNING_TITLE), text); });
}

}  // namespace brivano::gui
