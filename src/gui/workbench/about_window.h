#pragma once

#include <QDialog>

namespace brivano::gui {

// The non-modal "Info" window: name, one line about the program, contact and website.
class AboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget* parent = nullptr);
};

}  // namespace brivano::gui
