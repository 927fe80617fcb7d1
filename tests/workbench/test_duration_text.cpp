/*
 * Checks the text for an estimated duration: fractions are cut off, the least shown is "1s", and
 * from one hour on the seconds are dropped, so 3779 seconds read "1 h 02 min".
 */
#include "workbench/duration_text.h"

#include <gtest/gtest.h>

TEST(DurationText, SecondsMinutesHours) {
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {{0, "1s"},
                 {0.4, "1s"},
                 {-5, "1s"},
                 {59, "59s"},
                 {59.9, "59s"},
                 {60, "1 min 00s"},
                 {125, "2 min 05s"},
                 {3599, "59 min 59s"},
                 {3600, "1 h 00 min"},
                 {3720 + 59, "1 h 02 min"},
                 {36000, "10 h 00 min"}};
    for (const auto& c : cases) EXPECT_EQ(brivano::workbench::format_duration_estimate(c.seconds), c.text) << c.seconds;
}
