#include "gui/resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace brivano::gui {

QString resource_root() {
    if (QCoreApplication::instance()) {
        QDir beside(QCoreApplication::applicationDirPath());
        if (beside.exists(QStringLiteral("assets")) || beside.exists(QStringLiteral("docs"))) return beside.absolutePath();
    }
    return QStringLiteral(BRIVANO_RESOURCE_DIR);
}

QString app_icon_path() { return QDir(resource_root()).filePath(QStringLiteral("assets/brivano.ico")); }

QString help_pdf_path() { return QDir(resource_root()).filePath(QStringLiteral("docs/BrivanoKavunde_Hilfe.pdf")); }

}  // namespace brivano::gui
