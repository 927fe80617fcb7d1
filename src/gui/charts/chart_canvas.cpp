/*
 * Two widgets that keep a finished drawing together with the painter that can paint it. The show
 * functions store both and ask for an update, and paintEvent() does the painting later. A set
 * painter_ is the sign that a drawing is held; without one ChartCanvas falls back to its message
 * and TickCanvas paints nothing. Both report a resize, because a drawing is laid out for one size
 * and has to be made anew by whoever supplied it.
 */
#include "gui/charts/chart_canvas.h"

#include "video/draw_painter.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

namespace brivano::gui {

ChartCanvas::ChartCanvas(QWidget* parent) : QWidget(parent) {
    setProperty("brivano_input", true);
    setAutoFillBackground(false);
    setMinimumWidth(120);
    setMinimumHeight(300);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ChartCanvas::place_bottom_left(QPushButton* button) {
    bottom_left_ = button;
    button->setParent(this);
    place_buttons();
}

void ChartCanvas::place_bottom_right(QPushButton* button) {
    bottom_right_ = button;
    button->setParent(this);
    place_buttons();
}

int ChartCanvas::bottom_reserve() const {
    int tallest = 0;
    for (QPushButton* button : {bottom_left_, bottom_right_})
        if (button) tallest = std::max(tallest, button->sizeHint().height());
    // The 8 is the distance place_buttons() keeps from the bottom edge, the 4 a gap above the
    // button: a button 24 px tall reserves 36 px. Change the 8 in both places.
    return tallest > 0 ? tallest + 8 + 4 : 0;
}

void ChartCanvas::place_buttons() {
    if (bottom_left_) {
        bottom_left_->adjustSize();
        bottom_left_->move(8, height() - 8 - bottom_left_->height());
        bottom_left_->raise();
    }
    if (bottom_right_) {
        bottom_right_->adjustSize();
        bottom_right_->move(width() - 8 - bottom_right_->width(), height() - 8 - bottom_right_->height());
        bottom_right_->raise();
    }
}

void ChartCanvas::show_message(const QString& text) {
    message_ = text;
    // Dropping the painter is what makes paintEvent() choose the message and drawing() return
    // null.
    painter_.reset();
    drawing_ = {};
    update();
}

void ChartCanvas::show_drawing(charts::DrawList drawing, std::shared_ptr<const video::DrawPainter> painter) {
    message_.clear();
    drawing_ = std::move(drawing);
    painter_ = std::move(painter);
    update();
}

void ChartCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (painter_) {
        painter_->paint(painter, drawing_);
    } else if (!message_.isEmpty()) {
        QRect area(0, 0, std::max(width(), 240), std::max(height(), 150));
        QRect text_box(area.center().x() - 110, 0, 220, area.height());
        painter.setPen(QColor(QString::fromLatin1(MESSAGE_COLOUR)));
        painter.drawText(text_box, Qt::AlignCenter | Qt::TextWordWrap, message_);
    }
    painter.setPen(QColor(QString::fromLatin1(BORDER_COLOUR)));
    // A one pixel pen draws the right and bottom lines just outside the rectangle, so without the
    // -1 they would fall off the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ChartCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The buttons are in no layout, so they have to be moved by hand to stay in their corners.
    place_buttons();
    emit resized();
}

TickCanvas::TickCanvas(QWidget* parent) : QWidget(parent) {
    setProperty("brivano_input", true);
    setFixedHeight(HEIGHT);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TickCanvas::clear() {
    painter_.reset();
    drawing_ = {};
    update();
}

void TickCanvas::show_drawing(charts::DrawList drawing, std::shared_ptr<const video::DrawPainter> painter) {
    drawing_ = std::move(drawing);
    painter_ = std::move(painter);
    update();
}

void TickCanvas::paintEvent(QPaintEvent*) {
    if (!painter_) return;
    QPainter painter(this);
    painter_->paint(painter, drawing_);
}

void TickCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emit resized();
}

}  // namespace brivano::gui
