/*
 * Checks that a chart colour is a hash plus six lower-case hex digits, refusing an upper-case,
 * missing, extra or non-hex digit and a missing hash.
 */
#include "charts/chart_item.h"

#include <gtest/gtest.h>

using namespace brivano::charts;

TEST(ChartColour, OnlyHashAndSixLowerCaseHexDigits) {
    struct Case {
        const char* text;
        bool colour;
    };
    for (const Case& c : {Case{"#6b7280", true}, Case{"#000000", true}, Case{"#6B7280", false}, Case{"6b7280", false},
                          Case{"#6b728", false}, Case{"#6b72800", false}, Case{"#6g7280", false}, Case{"", false}})
        EXPECT_EQ(is_chart_colour(c.text), c.colour) << c.text;
    EXPECT_TRUE(is_chart_colour(OTHERS_COLOUR));
}
