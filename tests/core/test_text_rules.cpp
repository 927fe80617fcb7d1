// Unicode rules and the text form of values.
#include "core/text_form.h"
#include "core/unicode.h"
#include "support/table_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace brivano::core;
using brivano::test::V;

// Finite values take Python's repr layout: the shortest digits that read back to the same double,
// with ".0" or an exponent where needed. Fixed notation covers 0.0001 up to just below 1e16, so
// 1e15 is written out and 1e16 is not.
TEST(TextForm, FloatsReadLikePython) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {1.0, "1.0"},
        {0.1, "0.1"},
        {2020.0, "2020.0"},
        {-2.5, "-2.5"},
        {-0.0, "-0.0"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1.5e-7, "1.5e-07"},
        {1e15, "1000000000000000.0"},
        {123456789012345.6, "123456789012345.6"},
        {1e16, "1e+16"},
        {1.2345678901234567e19, "1.2345678901234567e+19"},
        {1e100, "1e+100"},
        {5e-324, "5e-324"},
        {0.30000000000000004, "0.30000000000000004"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::nan(""), "nan"},
    };
    for (const Case& c : cases) EXPECT_EQ(float_text(c.value), c.text) << c.text;
}

TEST(TextForm, CellsOfEveryKind) {
    EXPECT_EQ(cell_text(brivano::test::cell_of(V::i(-12)).cell()), "-12");
    // INT64_MIN has no positive counterpart in 64 bits, so turning the sign before writing the
    // digits would overflow.
    EXPECT_EQ(cell_text(brivano::test::cell_of(V::i(INT64_MIN)).cell()), "-9223372036854775808");
    EXPECT_EQ(cell_text(brivano::test::cell_of(V::r(1.0)).cell()), "1.0");
    // The blanks at both ends must survive: cell_text does not trim.
    EXPECT_EQ(cell_text(brivano::test::cell_of(" Grüne ").cell()), " Grüne ");
    EXPECT_EQ(cell_text(brivano::test::cell_of(V::blob("ab")).cell()), "ab");
    EXPECT_EQ(cell_text(brivano::test::cell_of(nullptr).cell()), "");
}

TEST(Unicode, WhiteSpaceDigitsAndFolding) {
    for (char32_t c : {U' ', U'\t', U'\n', U'\r', U'\v', U'\f', U'\u0085', U'\u00A0', U'\u2009', U'\u3000'})
        EXPECT_TRUE(unicode::is_white_space(c)) << static_cast<uint32_t>(c);
    // Zero width space and soft hyphen are invisible, but Unicode does not count them as white
    // space.
    for (char32_t c : {U'a', U'_', U'\u200B', U'\u00AD'}) EXPECT_FALSE(unicode::is_white_space(c));

    EXPECT_EQ(unicode::digit_value(U'7'), 7);
    EXPECT_EQ(unicode::digit_value(U'\u0663'), 3);   // Arabic-Indic three
    EXPECT_EQ(unicode::digit_value(U'\u096F'), 9);   // Devanagari nine
    EXPECT_EQ(unicode::digit_value(U'\uFF15'), 5);   // full-width five
    EXPECT_EQ(unicode::digit_value(U'\u00B2'), -1);  // superscript two is no decimal digit
    EXPECT_EQ(unicode::digit_value(U'x'), -1);

    EXPECT_EQ(unicode::case_fold("Straße"), "strasse");
    EXPECT_EQ(unicode::case_fold("ÄÖÜ SPD"), "äöü spd");
    // The last capital sigma folds to σ, not to the word-final ς, because folding ignores the
    // position in the word.
    EXPECT_EQ(unicode::case_fold("ΣΊΣΥΦΟΣ"), "σίσυφοσ");
    EXPECT_EQ(unicode::to_lower("ÄNDERUNG"), "änderung");
    EXPECT_EQ(unicode::to_lower("Straße"), "straße");  // lower case keeps ß, unlike folding
    EXPECT_EQ(unicode::trim("\u3000 Wert\t"), "Wert");
}

TEST(Unicode, InvalidUtf8IsRepairedNeverPassedOn) {
    // A replacement character already in the text is valid UTF-8 and no sign of damage.
    EXPECT_TRUE(unicode::is_valid_utf8("Grüne \xEF\xBF\xBD"));
    EXPECT_FALSE(unicode::is_valid_utf8("Gr\xFCne"));
    EXPECT_FALSE(unicode::is_valid_utf8("\xC3"));          // truncated sequence
    EXPECT_FALSE(unicode::is_valid_utf8("\xED\xA0\x80"));  // encoded surrogate
    EXPECT_FALSE(unicode::is_valid_utf8("\xC0\xAF"));      // overlong form
    // The single bad byte becomes one U+FFFD, and the letters around it stay.
    EXPECT_EQ(unicode::repair_utf8("Gr\xFCne"), "Gr\xEF\xBF\xBDne");
    EXPECT_EQ(unicode::repair_utf8("ok"), "ok");
    // Folding accepts invalid input and repairs it on the way, so its result is valid UTF-8.
    EXPECT_EQ(unicode::case_fold("A\xFF"), "a\xEF\xBF\xBD");
}
