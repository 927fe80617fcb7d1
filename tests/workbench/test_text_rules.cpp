// The number readers and the sort of the settings; trimming, folding and the float text are
// the data core's and tested there.
#include "workbench/text_rules.h"

#include <gtest/gtest.h>

#include <limits>

using namespace brivano::workbench;

// "STRASSE" and "Straße" fold to the same key and so keep their input order, as do "b" and "B".
// "äpfel" comes after "Zeta" because folding keeps the umlaut, which is not sorted as an "a".
TEST(TextRules, CaseInsensitiveSortFoldsFullyAndIsStable) {
    std::vector<std::string> texts = {"b", "Zeta", "äpfel", "B", "a", "STRASSE", "Straße", "A"};
    sort_case_insensitive(texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "A", "b", "B", "STRASSE", "Straße", "Zeta", "äpfel"}));
}

TEST(TextRules, ParseRealAcceptsCommaAndRejectsEverythingElse) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    // "0x10", "inf" and "nan" are forms that the C library's strtod would take; here they give no
    // value, as does "1e400", which is too large for a double.
    const Case cases[] = {
        {"3,5", 3.5},     {" 12 ", 12.0}, {"+5", 5.0}, {"-5", -5.0}, {".5", 0.5},   {"5.", 5.0},  {"1e3", 1000.0},
        {"2,5E-1", 0.25}, {"1,2,3", {}},  {"", {}},    {"   ", {}},  {"abc", {}},   {"0x10", {}}, {"inf", {}},
        {"nan", {}},      {"1e400", {}},  {"+-5", {}}, {"5 5", {}},  {"12abc", {}}, {"-", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_real(c.text), c.expected) << c.text;
}

TEST(TextRules, ParseWholeTakesOnlyWholeNumbers) {
    EXPECT_EQ(parse_whole("24"), 24);
    EXPECT_EQ(parse_whole(" 30 "), 30);
    EXPECT_EQ(parse_whole("+30"), 30);
    EXPECT_EQ(parse_whole("-7"), -7);
    // The smallest value has no positive counterpart in 64 bits, so reading the digits first and
    // negating afterwards would overflow.
    EXPECT_EQ(parse_whole("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(parse_whole("24.0"), std::nullopt);
    EXPECT_EQ(parse_whole("+-5"), std::nullopt);
    EXPECT_EQ(parse_whole(""), std::nullopt);
    // Too many digits give no value; nothing is clamped here, unlike in safe_int.
    EXPECT_EQ(parse_whole("99999999999999999999"), std::nullopt);
}

TEST(TextRules, SafeIntRoundsHalfToEvenThenClamps) {
    struct Case {
        const char* text;
        std::int64_t expected;
    };
    // Default 10, range 3..20, as for the number of values.
    const Case cases[] = {
        {"25", 20}, {"2,6", 3}, {"12,5", 12}, {"13,5", 14},  {"abc", 10}, {"", 10},
        {" 7 ", 7}, {"2", 3},   {"-4", 3},    {"1e300", 20}, {"inf", 10}, {"11.4999", 11},
    };
    for (const auto& c : cases) EXPECT_EQ(safe_int(c.text, 10, 3, 20), c.expected) << c.text;
    EXPECT_EQ(safe_int("2,5", 0), 2);
    EXPECT_EQ(safe_int("-2,5", 0), -2);
    EXPECT_EQ(safe_int("1e300", 0, 0), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(safe_int("-1e300", 0), std::numeric_limits<std::int64_t>::min());
}
