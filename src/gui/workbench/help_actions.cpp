#include "gui/workbench/help_actions.h"

#include "core/messages.h"
#include "gui/resources.h"
#include "gui/texts.h"
#include "gui/workbench/about_window.h"
#include "gui/workbench/messages.h"
#include "video/external_programs.h"

#include <QFileInfo>

namespace brivano::gui {

HelpActions::HelpActions(QWidget* main_window, Messages& messages, QObject* parent)
    : QObject(parent), main_window_(main_window), messages_(messages) {}

void HelpActions::open_help_pdf() {
    const QString path = help_pdf_path();
    if (!QFileInfo::exists(path)) {
        messages_.show(Messages::Kind::Information, QString::fromUtf8(texts::HELP_PDF_MISSING) + path);
        return;
    }
    try {
        video::open_with_associated_application(path.toStdString());
    } catch (const std::exception& e) {
        messages_.show(Messages::Kind::Error, QString::fromUtf8(texts::HELP_PDF_FAILED) + QString::fromStdString(core::describe_exception(e)));
    }
}

void HelpActions::show_about() {
    auto* window = new AboutWindow(main_window_);
    about_window_ = window;
    window->show();
}

}  // namespace brivano::gui
