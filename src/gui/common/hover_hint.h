#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

namespace brivano::gui {

class TextVar;

// A hover hint: the status line shows the text at once, a small pop-up follows after 450 ms,
// and leaving or pressing the control puts "Bereit." back and hides the pop-up. It watches the
// control's events without replacing the control's own handling.
class ToolTip : public QObject {
    Q_OBJECT
public:
    ToolTip(QWidget* widget, const QString& text, TextVar* status);
    ~ToolTip() override;

    const QString& text() const { return text_; }
    // A control whose meaning changes (say, disabled until something is there) says so.
    void set_text(const QString& text) { text_ = text; }
    QLabel* popup() const { return popup_; }
    bool pending() const { return timer_.isActive(); }

    void show_popup();
    void hide_popup();

    static constexpr int DELAY_MS = 450;

signals:
    // Each time the pop-up appears and goes, so that "never shown" and "shown, then hidden" differ.
    void popup_shown();
    void popup_hidden();

public:
    static constexpr int WRAP_PX = 360;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> widget_;
    QString text_;
    QPointer<TextVar> status_;
    QPointer<QLabel> popup_;
    QTimer timer_;
};

// Attaches a hover hint to any control; the hint lives as long as the control.
ToolTip* bind_hint(QWidget* widget, const QString& text, TextVar* status);

// Makes a label wrap its text to its own width minus the padding (never below 160 px).
void bind_wrap(QLabel* label, int padding = 20);

}  // namespace brivano::gui
