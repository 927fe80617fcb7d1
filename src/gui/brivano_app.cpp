#include "gui/brivano_app.h"

#include "gui/args.h"

#include <QFileInfo>
#include <QIcon>
#include <QMainWindow>

namespace brivano::gui {

BrivanoApp::BrivanoApp(QMainWindow* root) : QObject(root), root_(root) {
    root_->setWindowTitle(QString::fromUtf8(APP_NAME));
    root_->resize(1080, 640);
    root_->setMinimumSize(760, 440);
    const QString icon = QStringLiteral(BRIVANO_RESOURCE_DIR "/assets/brivano.ico");
    if (QFileInfo::exists(icon)) root_->setWindowIcon(QIcon(icon));
}

}  // namespace brivano::gui
