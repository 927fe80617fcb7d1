/*
 * Shows a titled message of one of three kinds, through a presenter if one is set and otherwise in
 * a message box.
 */
#include "gui/workbench/messages.h"

#include "gui/args.h"

#include <QMessageBox>

namespace brivano::gui {

void Messages::show(Kind kind, const QString& text) const {
    const QString title = QString::fromUtf8(APP_NAME);
    if (presenter_) {
        presenter_(kind, title, text);
        return;
    }
    QMessageBox::Icon icon = kind == Kind::Error     ? QMessageBox::Critical
                             : kind == Kind::Warning ? QMessageBox::Warning
                                                     : QMessageBox::Information;
    auto* box = new QMessageBox(icon, title, text, QMessageBox::Ok, parent_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Returns without waiting for the user, so the box lives on the heap and deletes itself when
    // closed.
    box->open();
}

}  // namespace brivano::gui
