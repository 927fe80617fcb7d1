#pragma once

#include "charts/draw_ops.h"

#include <QPushButton>

#include <QString>
#include <QWidget>
#include <memory>

namespace brivano::video {
class DrawPainter;
}

namespace brivano::gui {

// A white drawing surface with a thin grey border; buttons can sit on its corners. While it has
// no chart it shows a grey message centred in it.
class ChartCanvas : public QWidget {
    Q_OBJECT
public:
    explicit ChartCanvas(QWidget* parent = nullptr);

    // Places a button 8 px in from the bottom-left or bottom-right edge.
    void place_bottom_left(QPushButton* button);
    void place_bottom_right(QPushButton* button);
    // The height at the bottom the buttons take (with their margins), which a chart leaves free.
    int bottom_reserve() const;

    void show_message(const QString& text);
    const QString& message() const { return message_; }
    // A chart laid out for the canvas's current size; painted at the next paint event, so that
    // several redraws in one turn of the event loop paint once.
    void show_drawing(charts::DrawList drawing, std::shared_ptr<const video::DrawPainter> painter);
    const charts::DrawList* drawing() const { return painter_ ? &drawing_ : nullptr; }

    static constexpr const char* BORDER_COLOUR = "#9ca3af";
    static constexpr const char* MESSAGE_COLOUR = "#6b7280";

signals:
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place_buttons();
    QPushButton* bottom_left_ = nullptr;
    QPushButton* bottom_right_ = nullptr;
    QString message_;
    charts::DrawList drawing_;
    std::shared_ptr<const video::DrawPainter> painter_;
};

// The strip under the period slider on which the real periods are marked.
class TickCanvas : public QWidget {
    Q_OBJECT
public:
    explicit TickCanvas(QWidget* parent = nullptr);
    void clear();
    void show_drawing(charts::DrawList drawing, std::shared_ptr<const video::DrawPainter> painter);
    const charts::DrawList* drawing() const { return painter_ ? &drawing_ : nullptr; }

    // Tall enough for the marks and a line of period text under them.
    static constexpr int HEIGHT = 28;

signals:
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    charts::DrawList drawing_;
    std::shared_ptr<const video::DrawPainter> painter_;
};

}  // namespace brivano::gui
