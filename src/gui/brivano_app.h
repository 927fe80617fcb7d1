#pragma once

#include <QObject>

class QMainWindow;

namespace brivano::gui {

// The application object: owns the workbench state and wires the main window.
class BrivanoApp : public QObject {
    Q_OBJECT
public:
    explicit BrivanoApp(QMainWindow* root);
    QMainWindow* root() const { return root_; }

private:
    QMainWindow* root_;
};

}  // namespace brivano::gui
