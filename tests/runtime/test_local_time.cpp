/*
 * Checks that dates are padded with zeros to a fixed width: the year 987 becomes 0987.
 */
#include "runtime/local_time.h"

#include <gtest/gtest.h>

using namespace brivano::runtime;

TEST(LocalTime, FixedWidthDigitsWithoutLocale) {
    const LocalDateTime t{2026, 12, 5, 6, 3, 0};
    EXPECT_EQ(iso_date_time(t), "2026-12-05T06:03:00");
    EXPECT_EQ(compact_date_time(t), "20261205-060300");
    EXPECT_EQ(compact_date_time({987, 1, 1, 0, 0, 9}), "09870101-000009");
}
