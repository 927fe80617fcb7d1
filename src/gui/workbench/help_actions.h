#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace brivano::gui {

class Messages;

// The two entries of the "Hilfe" menu: the help document and the About window.
class HelpActions : public QObject {
    Q_OBJECT
public:
    HelpActions(QWidget* main_window, Messages& messages, QObject* parent = nullptr);
    void open_help_pdf();
    void show_about();
    QWidget* about_window() const { return about_window_; }

private:
    QWidget* main_window_;
    Messages& messages_;
    QPointer<QWidget> about_window_;
};

}  // namespace brivano::gui
