/*
 * Pins the label form `<base>__brivanospread__NNNNofNNNN` from both directions. The first test
 * splits ready-made labels and expects a period, slot and count or no result at all; the second
 * builds a label, splits it again and passes it through the normalisation.
 */
#include "core/normalize.h"
#include "core/spread_period.h"

#include <gtest/gtest.h>

using namespace brivano::core;

TEST(SpreadPeriod, SplitsAtTheLastMarkerWithAStrictSuffix) {
    struct Case {
        const char* label;
        std::optional<std::tuple<std::string, int, int>> split;
    };
    // The label with two markers keeps the first one in its base, so the split is taken at the
    // last. Three digits, a dash for "of" or a fifth digit after the count give no split.
    const Case cases[] = {
        {"2020__brivanospread__0001of0003", std::tuple<std::string, int, int>{"2020", 1, 3}},
        {"a__brivanospread__0002of0002__brivanospread__0001of0004",
         std::tuple<std::string, int, int>{"a__brivanospread__0002of0002", 1, 4}},
        {"2020__brivanospread__0001of0000", std::tuple<std::string, int, int>{"2020", 1, 1}},  // count at least 1
        {"__brivanospread__0001of0003", std::nullopt},                                         // no base
        {"2020__brivanospread__001of0003", std::nullopt},
        {"2020__brivanospread__0001-0003", std::nullopt},
        {"2020__brivanospread__0001of00031", std::nullopt},
        {"2020", std::nullopt},
    };
    for (const Case& c : cases) {
        auto split = split_spread_period(c.label);
        ASSERT_EQ(split.has_value(), c.split.has_value()) << c.label;
        // Both sides agree on has_value() here, so c.split is empty too and must not be
        // dereferenced.
        if (!split) continue;
        EXPECT_EQ(split->period, std::get<0>(*c.split)) << c.label;
        EXPECT_EQ(split->slot, std::get<1>(*c.split)) << c.label;
        EXPECT_EQ(split->count, std::get<2>(*c.split)) << c.label;
    }
}

TEST(SpreadPeriod, LabelsRoundTripThroughTheSplitAndTheNormalisation) {
    const std::string label = spread_period_label("2020", 2, 12);
    EXPECT_EQ(label, "2020__brivanospread__0002of0012");
    auto split = split_spread_period(label);
    ASSERT_TRUE(split);
    EXPECT_EQ(split->period, "2020");
    EXPECT_EQ(split->slot, 2);
    EXPECT_EQ(split->count, 12);
    // The period key of a spread label keeps its suffix behind the normalised base.
    EXPECT_EQ(normalize_period(label), label);
}
