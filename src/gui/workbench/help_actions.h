#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace brivano::gui {

class Messages;

// The two entries of the "Hilfe" menu: the help document and the About window.
class HelpActions : public QObject {
    Q_OBJECT
public:
    // Hands a file to the application the desktop associates with it; the system's reason on
    // failure, empty on success.
    using Opener = std::function<QString(const QString& path)>;

    HelpActions(QWidget* main_window, Messages& messages, QObject* parent = nullptr);
    void open_help_pdf();
    void show_about();
    QWidget* about_window() const { return about_window_; }

    // The help document (by default the one in the resource folder) and how it is opened.
    QString document() const { return document_; }
    void set_document(QString path) { document_ = std::move(path); }
    void set_opener(Opener opener) { opener_ = std::move(opener); }

private:
    QWidget* main_window_;
    Messages& messages_;
    QPointer<QWidget> about_window_;
    QString document_;
    Opener opener_;
};

}  // namespace brivano::gui
