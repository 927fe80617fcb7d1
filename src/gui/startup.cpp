#include "gui/startup.h"

#include "gui/args.h"
#include "runtime/temp_probe.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMessageBox>
#include <QStyleFactory>
#include <QTimer>
#include <QWidget>

#include <clocale>

namespace brivano::gui {

void configure_fonts(QWidget* root) {
    QString family = QStringLiteral("Segoe UI");
    if (!QFontDatabase::hasFamily(family)) family = QStringLiteral("DejaVu Sans");
    QFont base(family, BASE_FONT_SIZE);
    QApplication::setFont(base);
    // The standard fonts of menus, headings, entries and captions keep their family, size 11.
    for (const char* cls : {"QMenu", "QMenuBar", "QHeaderView", "QLineEdit", "QComboBox", "QTextEdit", "QStatusBar",
                            "QToolTip", "QGroupBox", "QTabBar", "QDockWidget", "QLabel"}) {
        QFont font = QApplication::font(cls);
        font.setPointSize(BASE_FONT_SIZE);
        QApplication::setFont(font, cls);
    }
    if (root) root->setFont(base);
}

void restore_numeric_locale() { std::setlocale(LC_NUMERIC, "C"); }

void configure_theme() {
#ifdef _WIN32
    const char* preferred = "windowsvista";
#else
    const char* preferred = "Fusion";
#endif
    if (QStyleFactory::keys().contains(QString::fromLatin1(preferred), Qt::CaseInsensitive))
        QApplication::setStyle(QString::fromLatin1(preferred));
}

void schedule_temp_warning(QWidget* root) {
    auto failing = runtime::failing_temp_directories();
    if (failing.empty()) return;
    QString text = QString::fromStdString(runtime::temp_failure_message(failing));
    QTimer::singleShot(
        0, root, [root, text] { QMessageBox::warning(root, QString::fromUtf8(runtime::TEMP_WARNING_TITLE), text); });
}

}  // namespace brivano::gui
