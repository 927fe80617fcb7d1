/*
 * Finds the icon and the help file by testing folders around the program for an assets or docs
 * folder.
 */
#include "gui/resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace brivano::gui {

QString resource_root_for(const QString& program_dir, const QString& fallback) {
    const QDir beside(program_dir);
    // A program in /usr/bin looks in /usr/share/brivano-kavunde; cleanPath below folds the ".."
    // away.
    const QDir installed(beside.filePath(QStringLiteral("../share/brivano-kavunde")));
    for (const QDir& dir : {beside, installed}) {
        if (dir.exists(QStringLiteral("assets")) || dir.exists(QStringLiteral("docs")))
            return QDir::cleanPath(dir.absolutePath());
    }
    return fallback;
}

QString resource_root() {
    const QString source_tree = QStringLiteral(BRIVANO_RESOURCE_DIR);
    // applicationDirPath needs an application object; before one exists the source tree is used.
    if (!QCoreApplication::instance()) return source_tree;
    return resource_root_for(QCoreApplication::applicationDirPath(), source_tree);
}

QString app_icon_path() { return QDir(resource_root()).filePath(QStringLiteral("assets/brivano.ico")); }

QString help_pdf_path() { return QDir(resource_root()).filePath(QStringLiteral("docs/BrivanoKavunde_Hilfe.pdf")); }

}  // namespace brivano::gui
