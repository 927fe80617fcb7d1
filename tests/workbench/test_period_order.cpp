/*
 * Pins down how period labels are sorted and how the labels of spread duplicates are taken apart.
 * Sorting puts numbers and calendar periods before texts, keeps spread labels beside their base
 * period and leaves equal keys in input order.
 */
#include "workbench/period_order.h"

#include <gtest/gtest.h>

using namespace brivano::workbench;

TEST(PeriodOrder, NumbersAndCalendarPeriodsBeforeTexts) {
    std::vector<std::string> periods = {"äpfel", "2020-02-30", "Zeta",       "2020",    "1999-12-31",
                                        "abc",   "10",         "2020-01-01", "9",       "2019",
                                        "1,5",   "2020-Q1",    "2019-Q4",    "2020-01", "2020-02"};
    sort_periods(periods);
    // Periods that start on the same day run from coarse to fine: 2020, 2020-Q1, 2020-01,
    // 2020-01-01, although the input lists them differently. "1,5" is read with a decimal comma,
    // hence its place before 9.
    EXPECT_EQ(periods,
              (std::vector<std::string>{"1,5", "9", "10", "1999-12-31", "2019", "2019-Q4", "2020", "2020-Q1", "2020-01",
                                        "2020-01-01", "2020-02", "2020-02-30", "abc", "Zeta", "äpfel"}));
}

TEST(PeriodOrder, SpreadLabelsFollowTheirDayInSlotOrder) {
    std::vector<std::string> periods = {"2020-01-06", "2020-01-05__brivanospread__0001of0002", "2020-01-05",
                                        "2020-01-05__brivanospread__0000of0002", "2020-01-04"};
    sort_periods(periods);
    EXPECT_EQ(periods, (std::vector<std::string>{"2020-01-04", "2020-01-05", "2020-01-05__brivanospread__0000of0002",
                                                 "2020-01-05__brivanospread__0001of0002", "2020-01-06"}));
}

TEST(PeriodOrder, EqualKeysKeepTheirOrder) {
    std::vector<std::string> periods = {"STRASSE", "2020.0", "Straße", "2020", " 2020 "};
    sort_periods(periods);
    // The three spellings of 2020 share one numeric key and ß folds to ss, so only a stable sort
    // gives this result.
    EXPECT_EQ(periods, (std::vector<std::string>{"2020.0", "2020", " 2020 ", "STRASSE", "Straße"}));
}

TEST(PeriodOrder, SplitSpreadPeriodNeedsBaseAndFourDigitParts) {
    EXPECT_FALSE(split_spread_period("__brivanospread__0001of0002"));
    EXPECT_FALSE(split_spread_period("2020__brivanospread__1of2"));
    EXPECT_FALSE(split_spread_period("2020"));
    // A count of 0000 is accepted and comes back as 1, while the slot keeps its own value.
    auto spread = split_spread_period("2020__brivanospread__0001of0000");
    ASSERT_TRUE(spread);
    EXPECT_EQ(spread->period, "2020");
    EXPECT_EQ(spread->slot, 1);
    EXPECT_EQ(spread->count, 1);
}
