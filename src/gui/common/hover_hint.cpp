/*
 * Shows a delayed hint popup at the pointer while it rests on a widget, and mirrors the hint text
 * to an optional status line. An event filter on the widget drives it: entering starts a
 * single-shot timer whose timeout opens the popup, while leaving, pressing or hiding stops the
 * timer and closes it. A separate helper sets up word wrap for labels.
 */
#include "gui/common/hover_hint.h"

#include "gui/common/text_var.h"

#include <QCursor>
#include <QEvent>
#include <QFontMetrics>

#include <algorithm>

namespace brivano::gui {

ToolTip::ToolTip(QWidget* widget, const QString& text, TextVar* status)
    : QObject(widget), widget_(widget), text_(text), status_(status) {
    timer_.setSingleShot(true);
    timer_.setInterval(DELAY_MS);
    connect(&timer_, &QTimer::timeout, this, &ToolTip::show_popup);
    widget->installEventFilter(this);
}

ToolTip::~ToolTip() { hide_popup(); }

bool ToolTip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget_) {
        switch (event->type()) {
            case QEvent::Enter:
                if (status_) status_->set(text_);
                timer_.start();
                break;
            case QEvent::Leave:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                if (status_) status_->set(QStringLiteral("Bereit."));
                timer_.stop();
                hide_popup();
                break;
            // A widget that disappears also ends its hint, but the status text stays as it is.
            case QEvent::Hide:
                timer_.stop();
                hide_popup();
                break;
            default: break;
        }
    }
    // Returning false passes the event on, so the widget still reacts to the click that closes the
    // hint.
    return false;
}

void ToolTip::show_popup() {
    if (popup_) return;
    auto* label = new QLabel(text_, nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    label->setAttribute(Qt::WA_DeleteOnClose);
    label->setAttribute(Qt::WA_ShowWithoutActivating);
    label->setObjectName(QStringLiteral("brivano_hint_popup"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setStyleSheet(
        QStringLiteral("QLabel { background: #ffffe0; color: black; border: 1px solid black; "
                       "padding: 3px 6px; }"));
    // Wrapped at 360 px: as wide as the text up to that, then as many lines as it needs.
    const int text_width = std::min(WRAP_PX, label->fontMetrics().horizontalAdvance(text_) + 1);
    // The 14 px are the style sheet's 6 px padding and 1 px border on both sides: a 200 px text
    // gives 201 + 14 = 215.
    label->setFixedWidth(text_width + 14);
    label->setFixedHeight(label->heightForWidth(text_width + 14));
    label->move(QCursor::pos() + QPoint(12, 18));
    label->show();
    popup_ = label;
    emit popup_shown();
}

void ToolTip::hide_popup() {
    if (popup_) {
        // Closing also deletes the label, because of WA_DeleteOnClose.
        popup_->close();
        popup_ = nullptr;
        emit popup_hidden();
    }
}

// The widget becomes the parent and deletes the hint with itself; `status` may be null.
ToolTip* bind_hint(QWidget* widget, const QString& text, TextVar* status) { return new ToolTip(widget, text, status); }

void bind_wrap(QLabel* label, int padding) {
    // Qt wraps a label at its own width; the right margin keeps the padding free and the minimum
    // width keeps at least 160 px for the text.
    label->setWordWrap(true);
    label->setContentsMargins(0, 0, padding, 0);
    label->setMinimumWidth(160 + padding);
}

}  // namespace brivano::gui
