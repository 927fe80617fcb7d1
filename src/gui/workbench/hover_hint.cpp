/*
 * Shows a delayed text popup near the mouse pointer for a widget and, if a status variable is
 * given, puts the same text there while the pointer is inside. An event filter on the widget
 * drives it: entering starts a single-shot timer whose timeout opens the popup, and leaving,
 * pressing or hiding stops the timer and closes the popup. A second, independent filter records a
 * label's wrap width whenever the label is resized. Both filter objects are children of the widget
 * they watch and are deleted with it.
 */
#include "gui/workbench/hover_hint.h"

#include "gui/workbench/text_var.h"

#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QResizeEvent>

#include <algorithm>

namespace brivano::gui {

ToolTip::ToolTip(QWidget* widget, const QString& text, TextVar* status)
    : QObject(widget), widget_(widget), text_(text), status_(status) {
    timer_.setSingleShot(true);
    timer_.setInterval(DELAY_MS);
    connect(&timer_, &QTimer::timeout, this, &ToolTip::show_popup);
    widget->installEventFilter(this);
}

// The popup label has no parent, so it has to be closed here or it would outlive the widget it
// explains.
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
        // The status text is left alone here; only leaving or pressing sets it back.
        case QEvent::Hide:
            timer_.stop();
            hide_popup();
            break;
        default:
            break;
        }
    }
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
    label->setStyleSheet(QStringLiteral("QLabel { background: #ffffe0; color: black; border: 1px solid black; "
                                        "padding: 3px 6px; }"));
    // Wrapped at 360 px: as wide as the text up to that, then as many lines as it needs.
    const int text_width = std::min(WRAP_PX, label->fontMetrics().horizontalAdvance(text_) + 1);
    // The 14 px are the style's padding and border on both sides: 2 * 6 + 2 * 1. A text 100 px
    // wide gives 101 + 14 = 115, one of 900 px gives 360 + 14 = 374.
    label->setFixedWidth(text_width + 14);
    label->setFixedHeight(label->heightForWidth(text_width + 14));
    label->move(QCursor::pos() + QPoint(12, 18));
    label->show();
    popup_ = label;
}

void ToolTip::hide_popup() {
    if (popup_) {
        popup_->close();
        popup_ = nullptr;
    }
}

ToolTip* bind_hint(QWidget* widget, const QString& text, TextVar* status) {
    return new ToolTip(widget, text, status);
}

namespace {

class WrapBinder : public QObject {
public:
    WrapBinder(QLabel* label, int padding) : QObject(label), padding_(padding) {
        label->setWordWrap(true);
        label->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            auto* label = static_cast<QLabel*>(watched);
            // With a padding of 20, a width of 500 gives 480, while a width of 150 gives the lower
            // limit of 160.
            int wrap = std::max(160, static_cast<QResizeEvent*>(event)->size().width() - padding_);
            label->setProperty("brivano_wraplength", wrap);
        }
        return false;
    }

private:
    int padding_;
};

}  // namespace

void bind_wrap(QLabel* label, int padding) { new WrapBinder(label, padding); }

}  // namespace brivano::gui
