// Tests that draw with QtGui (fonts, images) need one QGuiApplication; no display is needed.
#include <gtest/gtest.h>
#include <QGuiApplication>

#include <clocale>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
