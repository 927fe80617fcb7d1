/*
 * Checks the reading of conversion formulas typed by users, such as "= Zahl/1000 GWh", into a
 * factor and a unit. The parser returns either a value or an error message; the number inside the
 * formula is also tested on its own, since points, commas and blanks can mean different things
 * there. Factors are compared through factor_text, the short form in which they are stored and
 * shown. The last test feeds very long input, which must be scanned without deep recursion.
 */
#include "charts/conversion_formula.h"

#include <gtest/gtest.h>

#include <string>

using namespace brivano::charts;

namespace {

// Kept as a string at namespace scope, because the table holds its c_str() pointer and needs it to
// stay valid.
const std::string SYNTAX(FORMULA_SYNTAX_MESSAGE);

}  // namespace

TEST(ConversionFormula, TableOfFormulas) {
    struct Case {
        const char* formula;
        const char* factor;  // as stored in the settings; empty for an error
        const char* unit_or_error;
    };
    // An operator without a readable number after it is no error: the factor stays 1 and the
    // remaining text becomes the unit, as in "Zahl*" with unit "*". Division stores the
    // reciprocal, so 3,6 gives 0.277777777778. A divisor as small as 1e-16 already counts as 0,
    // while multiplying by 1e-400 is accepted and gives 0.
    const Case cases[] = {
        {"= Zahl/1000 GWh", "0.001", "GWh"},
        {"= Zahl*0,001 MWh", "0.001", "MWh"},
        // "0.001" is a thousandth, never a thousands group.
        {"=Zahl*0.001 MWh", "0.001", "MWh"},
        {"Wert*0.0015", "0.0015", ""},
        {"Wert * 1.000.000 Stück", "1000000", "Stück"},
        {"Zahl*1 000 000 t", "1000000", "t"},
        {"x/3,6 kWh", "0.277777777778", "kWh"},
        {"X*2,5e3 W", "2500", "W"},
        {"zahl / 12.5%", "0.08", "%"},
        {"= Zahl GWh", "1", "GWh"},
        {"Zahlen", "1", "en"},
        {"Zahl*", "1", "*"},
        {"= 1000*Zahl", "", SYNTAX.c_str()},
        {"Zahl/0", "", "Division durch 0 ist nicht erlaubt."},
        {"Zahl*1e999", "", "Die Formelzahl ist nicht endlich."},
        // Beyond the table.
        {"  ==  wert*1.234,5 €", "1234.5", "€"},
        {"Zahl*1.000,5 t", "1000.5", "t"},
        {"Zahl*2 t", "2", "t"},
        {"Zahl/-4", "-0.25", ""},
        {"Zahl/1e-16", "", "Division durch 0 ist nicht erlaubt."},
        {"Zahl*1e-400", "0", ""},
        {"Zahl*0.000001", "1e-06", ""},
        {"Zahl*1000000000000", "1e+12", ""},
        {"Zahl*12. t", "12", ". t"},
        {"Zahl*1.2.3 t", "", "Die Formelzahl ist nicht lesbar: 1.2.3"},
        {"Zahl*١٠٠٠ t", "1000", "t"},
        {"Zahl */ 5", "1", "*/ 5"},
        {"", "", SYNTAX.c_str()},
        {"Menge*2", "", SYNTAX.c_str()},
    };
    for (const auto& c : cases) {
        auto parsed = parse_conversion_formula(c.formula);
        // An empty factor marks an error row, whose last column then holds the message. The text
        // "0" can't serve as the mark, because it is a valid factor.
        if (*c.factor == '\0') {
            EXPECT_FALSE(parsed) << c.formula;
            EXPECT_EQ(parsed.error, c.unit_or_error) << c.formula;
        } else {
            ASSERT_TRUE(parsed) << c.formula << ": " << parsed.error;
            EXPECT_EQ(factor_text(parsed.value->factor), c.factor) << c.formula;
            EXPECT_EQ(parsed.value->unit, c.unit_or_error) << c.formula;
        }
    }
}

TEST(ConversionFormula, NumberReader) {
    struct Case {
        const char* text;
        double value;  // when the error is empty
        const char* error;
    };
    // Points separate thousands only when one to three digits without a leading zero come first
    // and exactly three follow each point. So "1.000" is 1000, while "0.001", "012.345", "1.0000"
    // and "1234.567" keep a decimal point. A single comma is the decimal sign, and points before
    // it separate thousands: "1.234,5" is 1234.5.
    const Case cases[] = {
        {"1.000", 1000, ""},
        {"12.345.678", 12345678, ""},
        {"-1.000", -1000, ""},
        {"0.001", 0.001, ""},
        {"0.100", 0.1, ""},
        {"012.345", 12.345, ""},
        {"1.0000", 1.0, ""},
        {"1234.567", 1234.567, ""},
        {"1.234,5", 1234.5, ""},
        {"3,6", 3.6, ""},
        {" 1 000 ", 1000, ""},
        {"2,5e3", 2500, ""},
        {"", 0, "In der Formel fehlt die Zahl."},
        {"   ", 0, "In der Formel fehlt die Zahl."},
        {"1e999", 0, "Die Formelzahl ist nicht endlich."},
        {"-inf", 0, "Die Formelzahl ist nicht endlich."},
        {"NaN", 0, "Die Formelzahl ist nicht endlich."},
        {"1,2,3", 0, "Die Formelzahl ist nicht lesbar: 1,2,3"},
        {"abc", 0, "Die Formelzahl ist nicht lesbar: abc"},
        {"0x10", 0, "Die Formelzahl ist nicht lesbar: 0x10"},
    };
    for (const auto& c : cases) {
        auto parsed = parse_formula_number(c.text);
        if (*c.error == '\0') {
            ASSERT_TRUE(parsed) << c.text << ": " << parsed.error;
            EXPECT_DOUBLE_EQ(*parsed.value, c.value) << c.text;
        } else {
            EXPECT_FALSE(parsed) << c.text;
            EXPECT_EQ(parsed.error, c.error) << c.text;
        }
    }
}

// 123456789012 has twelve digits and is written out; 1e12 needs thirteen and switches to an
// exponent. On the small side 0.0001 is still written out and 0.00001 becomes "1e-05".
TEST(ConversionFormula, FactorTextIsTwelveSignificantDigits) {
    struct Case {
        double factor;
        const char* text;
    };
    const Case cases[] = {
        {0.001, "0.001"},   {1.0 / 3.6, "0.277777777778"},
        {1e6, "1000000"},   {1e-5, "1e-05"},
        {1e12, "1e+12"},    {123456789012.0, "123456789012"},
        {0.0001, "0.0001"}, {-2.5, "-2.5"},
        {1.0, "1"},         {1e100, "1e+100"},
    };
    for (const auto& c : cases) EXPECT_EQ(factor_text(c.factor), c.text);
}

TEST(ConversionFormula, ActiveMessageNamesFactorAndUnit) {
    // The factor is shown in its short form, and an empty unit is shown as "(keine)", so the
    // message never ends in a blank.
    EXPECT_EQ(conversion_active_message({0.001, "GWh"}), "Umrechnung aktiv: Faktor 0.001, Einheit GWh");
    EXPECT_EQ(conversion_active_message({2500, ""}), "Umrechnung aktiv: Faktor 2500, Einheit (keine)");
}

TEST(ConversionFormula, LongInputIsScannedWithoutRecursion) {
    // A regex engine recursing per character would exhaust the stack here.
    std::string digits = "Zahl*1" + std::string(200000, ' ') + "5 t";
    auto parsed = parse_conversion_formula(digits);
    ASSERT_TRUE(parsed);
    // Blanks between digits are skipped however many there are, so 1 and 5 join to 15.
    EXPECT_EQ(parsed.value->factor, 15);
    EXPECT_EQ(parsed.value->unit, "t");
    std::string points = "Zahl*1" + std::string(200000, '.') + " t";
    parsed = parse_conversion_formula(points);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed.value->factor, 1);
    // No digit follows the points, so the number ends at 1 and the whole run of points goes to the
    // unit, like "12. t" in the table above.
    EXPECT_EQ(parsed.value->unit, std::string(200000, '.') + " t");
}
