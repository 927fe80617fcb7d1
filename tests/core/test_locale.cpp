#include "core/text_form.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

using namespace brivano::core;

TEST(DesktopLocale, NumbersForProgramsKeepThePoint) {
    // Under a German locale the C library writes a decimal comma; show that the run really is
    // under it, so the checks below are not vacuous there.
    const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
    if (numeric && std::string(numeric).rfind("de_DE", 0) == 0) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.1f", 0.5);
        EXPECT_STREQ(buffer, "0,5");
    }
    EXPECT_EQ(fixed_text(0.32, 3), "0.320");
    EXPECT_EQ(fixed_text(2.25, 1), "2.2");  // correctly rounded binary value, as printf would
    EXPECT_EQ(fixed_text(30.5, 3), "30.500");
    EXPECT_EQ(float_text(0.5), "0.5");
}
