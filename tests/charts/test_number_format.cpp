/*
 * Checks how the charts turn numbers and period labels into text, and how period labels sort. Most
 * tests are tables: a local Case pairs an input with the exact expected string, and a loop feeds
 * it to one function and prints the input on failure. Grouping, decimals and unit travel together
 * in the style passed to format_value, while period labels take only the grouping. The last tests
 * compare sort keys in value mode and in text mode.
 */
#include "charts/number_format.h"
#include "charts/period_order.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace brivano::charts;

namespace {

// An empty optional asks for automatic decimals: at most two places, with trailing zeros dropped,
// so 3.14159 gives 3,14 and 1234.5 gives 1.234,5. As the result of decimals_from_text it means
// that the text held no whole number.
const std::optional<int> automatic;

}  // namespace

TEST(TolerantReaders, SafeIntAndSafeFloatFallBackOnUnreadableText) {
    // A comma counts as the decimal sign, so 7,6 is read as 7.6 and rounded to 8.
    EXPECT_EQ(safe_int("7,6", 0), 8);
    // The fallback passes through the limits as well: empty text gives 5, and the range 1 to 3
    // turns it into 3.
    EXPECT_EQ(safe_int("", 5, 1, 3), 3);
    EXPECT_EQ(safe_int("inf", 4), 4);
    // Ties go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
    EXPECT_EQ(safe_int("2.5", 0), 2);
    EXPECT_EQ(safe_int("3.5", 0), 4);
    EXPECT_EQ(safe_float(" 1,5 ", 0), 1.5);
    EXPECT_EQ(safe_float("nan", 7), 7);
    EXPECT_EQ(safe_float("1e999", 7), 7);
    // Too small for a double is zero, as a reader of the text would expect, not unreadable.
    EXPECT_EQ(safe_float("1e-400", 7), 0.0);
    EXPECT_EQ(safe_float("0." + std::string(400, '0') + "1", 7), 0.0);
    EXPECT_EQ(safe_float(std::string(400, '9'), 7), 7);
}

TEST(TolerantReaders, DecimalPlacesTextIsAutomaticOrClamped) {
    struct Case {
        const char* text;
        std::optional<int> expected;
    };
    // Only whole numbers count, hence 2.5 is automatic rather than 2. The result is held to 0 to
    // 6, and a number too long for 64 bits must still reach 6 instead of being taken for
    // unreadable.
    const Case cases[] = {
        {"AUTO", automatic},
        {"Auto", automatic},
        {"", automatic},
        {"x", automatic},
        {"2.5", automatic},
        {"9", 6},
        {"-1", 0},
        {" 3 ", 3},
        {"0", 0},
        {"99999999999999999999", 6},
        {"+2", 2},
        {"006", 6},
    };
    for (const auto& c : cases) EXPECT_EQ(decimals_from_text(c.text), c.expected) << c.text;
}

TEST(Labels, ShortLabelCountsCodePoints) {
    EXPECT_EQ(short_label("Deutschland", 5), "Deut…");
    EXPECT_EQ(short_label("Rom", 3), "Rom");
    // Österreich has 10 code points but 11 bytes in UTF-8, so a limit applied to bytes would
    // shorten it here.
    EXPECT_EQ(short_label("Österreich", 10), "Österreich");
    EXPECT_EQ(short_label("Österreich", 9), "Österrei…");
    EXPECT_EQ(short_label("ÄÖÜß", 3), "ÄÖ…");
    EXPECT_EQ(short_label("", 1), "");
    EXPECT_EQ(short_label("ab", 1), "…");
}

TEST(Labels, ClampIndexStaysWithinThePeriods) {
    // Zero periods also give index 0, so a caller must test for an empty list before using the
    // result.
    EXPECT_EQ(clamp_index(5, 0), 0u);
    EXPECT_EQ(clamp_index(-3, 4), 0u);
    EXPECT_EQ(clamp_index(2, 4), 2u);
    EXPECT_EQ(clamp_index(9, 4), 3u);
}

TEST(Integers, GroupedByToken) {
    struct Case {
        std::int64_t value;
        Grouping grouping;
        const char* expected;
    };
    // Groups are counted from the right and the sign stays outside them, so -123 gets no dot. The
    // smallest 64-bit value is included because its magnitude does not fit the signed type, and
    // plain negation would overflow.
    const Case cases[] = {
        {1234567, Grouping::dot, "1.234.567"},
        {1234567, Grouping::blank, "1 234 567"},
        {1234567, Grouping::none, "1234567"},
        {-1234567, Grouping::dot, "-1.234.567"},
        {-123, Grouping::dot, "-123"},
        {123456, Grouping::dot, "123.456"},
        {0, Grouping::dot, "0"},
        {std::numeric_limits<std::int64_t>::min(), Grouping::dot, "-9.223.372.036.854.775.808"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_integer_for_mode(c.value, c.grouping), c.expected) << c.value;
    EXPECT_EQ(grouping_for_token("dot"), Grouping::dot);
    EXPECT_EQ(grouping_for_token("blank"), Grouping::blank);
    EXPECT_EQ(grouping_for_token("Punkte"), Grouping::none);
    // Longer than any machine integer.
    EXPECT_EQ(format_integer_text("-12345678901234567890123", Grouping::dot), "-12.345.678.901.234.567.890.123");
}

TEST(Values, FormattedAsTheTablesShow) {
    struct Case {
        double value;
        std::optional<int> decimals;
        Grouping grouping;
        const char* unit;
        const char* expected;
    };
    // Rounding comes before grouping: 999999.999 first becomes 1000000.00, then 1.000.000. The
    // literal 0.005 lies slightly above the tie in binary and so gives 0,01. With automatic
    // decimals -0.001 rounds to zero but keeps its sign. A unit of blanks adds nothing behind the
    // number.
    const Case cases[] = {
        {1234567.0, automatic, Grouping::dot, "t", "1.234.567 t"},
        {1234567.0, automatic, Grouping::blank, "", "1 234 567"},
        {1234.5, automatic, Grouping::dot, "GWh", "1.234,5 GWh"},
        {-1234.5, automatic, Grouping::dot, "", "-1.234,5"},
        {3.14159, automatic, Grouping::none, "", "3,14"},
        {2.999999, automatic, Grouping::none, "", "3"},
        {0.005, automatic, Grouping::none, "", "0,01"},
        {999999.999, automatic, Grouping::dot, "", "1.000.000"},
        {-0.001, automatic, Grouping::none, "", "-0"},
        {1234.5, 0, Grouping::dot, "", "1.234"},
        {1235.5, 0, Grouping::dot, "", "1.236"},
        {1234.5, 2, Grouping::dot, "€", "1.234,50 €"},
        {0.1, 3, Grouping::none, "", "0,100"},
        {-0.004, 2, Grouping::none, "", "-0,00"},
        // Rounding from the binary value: 0.125 is an exact tie (to even), 2.675 lies below.
        {0.125, 2, Grouping::none, "", "0,12"},
        {2.675, 2, Grouping::none, "", "2,67"},
        {0.125, automatic, Grouping::none, "", "0,12"},
        // Python's integers have no negative zero.
        {-0.4, 0, Grouping::none, "", "0"},
        {-0.00000001, automatic, Grouping::none, "", "0"},
        // The integer test is strict; the two-decimal rounding removes the fraction instead.
        {5.0000001, automatic, Grouping::none, "", "5"},
        {1234.0000002, automatic, Grouping::dot, "", "1.234"},
        {-1234567.891, 6, Grouping::blank, "kWh", "-1 234 567,891000 kWh"},
        {1e20, automatic, Grouping::dot, "", "100.000.000.000.000.000.000"},
        {12.5, automatic, Grouping::none, "  ", "12,5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_value(c.value, {c.grouping, c.decimals, c.unit}), c.expected) << c.value;
}

TEST(Values, NonFiniteValuesShowADash) {
    for (double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(format_value(v, {Grouping::dot, automatic, "t"}), "–");
        EXPECT_EQ(format_value(v, {Grouping::dot, 0, ""}), "–");
        EXPECT_EQ(format_value(v, {Grouping::none, 3, ""}), "–");
    }
    // The largest double is finite and written in full.
    std::string largest = format_value(std::numeric_limits<double>::max(), {Grouping::none, 2, ""});
    // The largest double has 309 digits before the comma; the comma and two decimals add three.
    EXPECT_EQ(largest.size(), 309u + 3u);
    EXPECT_EQ(largest.substr(0, 5), "17976");
}

TEST(PeriodLabels, LongNumbersGroupedOthersUnchanged) {
    struct Case {
        const char* label;
        Grouping grouping;
        const char* expected;
    };
    // Grouping starts at five digits before the decimal sign, so that years such as 2020 stay as
    // they are, and 2020.5 even keeps its dot. Longer numbers lose leading zeros and take a
    // decimal comma. Text that is not wholly a number comes back unchanged, except that a record
    // group suffix is cut off.
    const Case cases[] = {
        {"2020", Grouping::dot, "2020"},
        {"12345", Grouping::dot, "12.345"},
        {"12345.5", Grouping::dot, "12.345,5"},
        {"-123456,25", Grouping::dot, "-123.456,25"},
        {"2020.5", Grouping::dot, "2020.5"},
        {"0012345", Grouping::dot, "12.345"},
        {"2020-01-05", Grouping::dot, "2020-01-05"},
        {"Q1 2020", Grouping::dot, "Q1 2020"},
        {"2020-01-05__brivanospread__0001of0003", Grouping::dot, "2020-01-05"},
        {"12345", Grouping::blank, "12 345"},
        {"12345", Grouping::none, "12345"},
        {" 12345 ", Grouping::dot, "12.345"},
        {"00000", Grouping::dot, "0"},
        {"12345.", Grouping::dot, "12345."},
        {"12345.5.5", Grouping::dot, "12345.5.5"},
        {"+123456", Grouping::dot, "+123.456"},
        {"١٢٣٤٥", Grouping::dot, "12.345"},
        {"", Grouping::dot, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(format_period_label(c.label, c.grouping), c.expected) << c.label;
}

TEST(PeriodOrder, ValueAndTextModesOrderAsDescribed) {
    const std::vector<std::string> mixed = {"q2", "2019-12-31", "Q1", "2020", "2020-01-01", "2019", "2019-Q4"};
    auto sorted = [&](std::string_view mode) {
        std::vector<std::string> labels = mixed;
        std::stable_sort(labels.begin(), labels.end(), [&](const std::string& a, const std::string& b) {
            return period_sort_key_for_mode(a, mode) < period_sort_key_for_mode(b, mode);
        });
        return labels;
    };
    // By value a quarter comes at its first day, before the last day of its year.
    EXPECT_EQ(sorted("Wert"),
              (std::vector<std::string>{"2019", "2019-Q4", "2019-12-31", "2020", "2020-01-01", "Q1", "q2"}));
    // As text 2019-12-31 precedes 2019-Q4, because the digit 1 sorts before the letter Q.
    EXPECT_EQ(sorted("Text"),
              (std::vector<std::string>{"2019", "2019-12-31", "2019-Q4", "2020", "2020-01-01", "Q1", "q2"}));
}

TEST(PeriodOrder, KeysOfValueMode) {
    EXPECT_EQ(period_sort_key("0001-01-01").group, 0);
    EXPECT_EQ(period_sort_key("0001-01-01").number, 1.0);
    EXPECT_EQ(period_sort_key(" 1,5 ").number, 1.5);
    // February has no 30th day, so the label falls into group 1, which is ordered as text behind
    // the dated and numeric labels of group 0.
    EXPECT_EQ(period_sort_key("2021-02-30").group, 1);
    EXPECT_EQ(period_sort_key("2021-02-30").text, "2021-02-30");
    // Keys ignore case by full folding: ß must become ss, which lower-casing alone would not do.
    EXPECT_EQ(period_sort_key("Straße"), period_sort_key("STRASSE"));
    // A day's record groups follow the day in slot order, before the next day.
    EXPECT_LT(period_sort_key("2020-01-05"), period_sort_key("2020-01-05__brivanospread__0000of0002"));
    EXPECT_LT(period_sort_key("2020-01-05__brivanospread__0001of0002"), period_sort_key("2020-01-06"));
    // Text mode keeps the label untrimmed.
    EXPECT_LT(period_sort_key_for_mode(" b", "Text"), period_sort_key_for_mode("a", "Text"));
    EXPECT_EQ(period_sort_key_for_mode(" b", "Wert"), period_sort_key(" b"));
}
