// The test main of the programs without Qt: it takes the desktop's locale from the environment, as
// the workbench's Qt application object does, so that a run under LANG=de_DE.UTF-8 sees the same
// C library the user's program sees.
#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
