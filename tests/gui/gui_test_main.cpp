// GUI tests need one QApplication and a working folder that is not the user's.
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <QApplication>

int main(int argc, char** argv) {
    static brivano::test::TempDir home;
    ::setenv("BRIVANO_HOME", home.path().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
