/*
 * Builds the whole dialog in its constructor: a column of labels, a close button at the lower
 * right, and a label that acts as a link. The window deletes itself on closing, so a caller must
 * not use a plain pointer to it after that.
 */
#include "gui/workbench/about_window.h"

#include "gui/args.h"
#include "gui/resources.h"
#include "runtime/build_info.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace brivano::gui {

namespace {
// A string view need not end in a null byte, so its length is passed along.
QString text_of(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
}  // namespace

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Info - ") + text_of(runtime::APP_NAME));
    const QString icon = app_icon_path();
    // A missing icon file is no error: the window then keeps its default icon.
    if (QFileInfo::exists(icon)) setWindowIcon(QIcon(icon));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(0);

    auto* name = new QLabel(QString::fromUtf8(APP_NAME), this);
    QFont bold = name->font();
    bold.setFamily(QStringLiteral("Segoe UI"));
    bold.setBold(true);
    bold.setPointSize(BASE_FONT_SIZE + 2);
    name->setFont(bold);
    layout->addWidget(name);
    layout->addSpacing(6);
    layout->addWidget(
        new QLabel(QStringLiteral("Erstellt Brivano-/Bar-Chart-Race-CSV-Dateien aus lokalen Datenquellen."), this));
    layout->addSpacing(8);
    layout->addWidget(new QLabel(QStringLiteral("Kontakt: ") + text_of(runtime::CONTACT_EMAIL), this));
    layout->addSpacing(2);
    auto* link = new QLabel(text_of(runtime::WEBSITE_URL), this);
    link->setObjectName(QStringLiteral("website_link"));
    link->setStyleSheet(QStringLiteral("color: blue;"));
    link->setCursor(Qt::PointingHandCursor);
    // The label needs no text interaction of its own, because the event filter installed below
    // sees the mouse release before the label does.
    link->setTextInteractionFlags(Qt::NoTextInteraction);
    layout->addWidget(link);
    layout->addSpacing(10);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Schließen"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    row->addWidget(close);
    layout->addLayout(row);

    layout->setSizeConstraint(QLayout::SetFixedSize);  // not resizable

    // A click on the address opens it in the browser.
    class LinkClick : public QObject {
    public:
        using QObject::QObject;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::MouseButtonRelease)
                QDesktopServices::openUrl(QUrl(text_of(runtime::WEBSITE_URL)));
            // False lets the label handle the event as usual; the filter only listens.
            return false;
        }
    };
    // The label is the parent of the filter, so the two are deleted together.
    link->installEventFilter(new LinkClick(link));
}

}  // namespace brivano::gui
