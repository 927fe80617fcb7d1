// The least a Qt Widgets program does before its first frame: one main window of the workbench's
// size with one label, measured by the same probe as brivano_gui (bench_startup.sh).
#include "gui/startup_probe.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Brivano Kavunde"));
    window.resize(1080, 640);
    window.setCentralWidget(new QLabel(QStringLiteral("Keine Vorschau"), &window));
    window.show();
    brivano::gui::install_startup_probe(&window);
    return QApplication::exec();
}
