/*
 * Opens the help PDF with the desktop's associated application and shows the about window. Opening
 * goes through opener_, which reports failure as text instead of throwing.
 */
#include "gui/workbench/help_actions.h"

#include "core/messages.h"
#include "gui/common/messages.h"
#include "gui/resources.h"
#include "gui/texts.h"
#include "gui/workbench/about_window.h"
#include "video/external_programs.h"

#include <QFileInfo>

namespace brivano::gui {

namespace {
// Returns an empty string on success, otherwise the reason, which open_help_pdf appends to its
// error message.
QString open_with_desktop(const QString& path) {
    try {
        video::open_with_associated_application(path.toStdString());
        return {};
    } catch (const std::exception& e) {
        return QString::fromStdString(core::describe_exception(e));
    }
}
}  // namespace

HelpActions::HelpActions(QWidget* main_window, Messages& messages, QObject* parent)
    : QObject(parent),
      main_window_(main_window),
      messages_(messages),
      document_(help_pdf_path()),
      opener_(open_with_desktop) {}

void HelpActions::open_help_pdf() {
    // Tested first so that a missing document gives a notice with its path, not a failure from the
    // desktop.
    if (!QFileInfo::exists(document_)) {
        messages_.show(Messages::Kind::Information, QString::fromUtf8(texts::HELP_PDF_MISSING) + document_);
        return;
    }
    const QString reason = opener_(document_);
    if (!reason.isEmpty()) messages_.show(Messages::Kind::Error, QString::fromUtf8(texts::HELP_PDF_FAILED) + reason);
}

void HelpActions::show_about() {
    auto* window = new AboutWindow(main_window_);
    // Refers to the newest window; each call creates another.
    about_window_ = window;
    window->show();
}

}  // namespace brivano::gui
