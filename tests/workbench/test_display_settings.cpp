/*
 * Checks how display settings turn numbers, periods and titles into text, and how a conversion
 * formula changes the values shown. Factor and unit come from the formula while it parses and from
 * the stored settings otherwise; apply_conversion_formula writes the formula's result into those
 * stored fields. Formatting for a video can instead use a captured VideoTextFormat, which takes
 * the place of the current settings where one is passed. The last test applies the factor to a
 * whole table.
 */
#include "workbench/display_settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace brivano::workbench;
using brivano::core::Cell;
using brivano::core::CellType;
using brivano::core::Table;

namespace {

// Rows of (Land, Wert): a text number, an integer, a real, a text that is no number, no value.
std::shared_ptr<const Table> value_rows() {
    // Texts go through this table's own store before they become cells, so the cells and the texts
    // they show belong to the same table.
    auto table = std::make_shared<Table>(std::vector<std::string>{"Land", "Wert"});
    auto add = [&](std::string_view land, Cell value) {
        auto cells = table->append_row();
        cells[0] = Cell::from_text(table->store(land));
        cells[1] = value;
    };
    add("Polen", Cell::from_text(table->store("1.500,5")));
    add("Rom", Cell::from_integer(2000));
    add("Wien", Cell::from_real(0.5));
    add("Bern", Cell::from_text(table->store("k.A.")));
    add("Oslo", Cell::null());
    return table;
}

}  // namespace

// An empty result means automatic places, and "Auto" is recognised in any case. Numbers are
// clamped to 0 to 6, so "9" gives 6 and "-1" gives 0.
TEST(DisplaySettings, DecimalsAndGroupingFromTheSettings) {
    Settings s;
    EXPECT_FALSE(decimal_places(s));
    s.decimal_places = "AUTO";
    EXPECT_FALSE(decimal_places(s));
    s.decimal_places = "9";
    EXPECT_EQ(decimal_places(s), 6);
    s.decimal_places = "-1";
    EXPECT_EQ(decimal_places(s), 0);

    s.decimal_places = "Auto";
    s.number_format = "Punkte";
    EXPECT_EQ(format_integer(s, -1234567), "-1.234.567");
    // A period that reads as an integer is grouped like a number.
    EXPECT_EQ(format_period_label(s, "12345"), "12.345");
    s.number_format = "Blanks";
    EXPECT_EQ(format_integer(s, 1234567), "1 234 567");
    s.number_format = "dot";  // a token is no label: no grouping
    EXPECT_EQ(format_integer(s, 1234567), "1234567");
}

// The order of precedence is a valid formula, then the stored factor and unit, then the factor 1.
// Stored values are left as they are, which is why they return once the formula fails to parse.
TEST(DisplaySettings, FormulaOverridesStoredFactorAndUnitUntilItFails) {
    Settings s;
    s.value_factor = "2,5";
    s.unit_label = "  t ";
    EXPECT_EQ(value_factor(s), 2.5);
    EXPECT_EQ(display_unit(s), "t");
    // Blanks and a leading "=" are accepted, and the text after the expression is the unit:
    // Zahl/1000 gives the factor 0.001.
    s.conversion_formula = " = Zahl/1000 GWh ";
    ASSERT_TRUE(current_conversion_formula(s));
    EXPECT_DOUBLE_EQ(value_factor(s), 0.001);
    EXPECT_EQ(display_unit(s), "GWh");
    // A broken formula silently counts as absent.
    s.conversion_formula = "1000*Zahl";
    EXPECT_FALSE(current_conversion_formula(s));
    EXPECT_EQ(value_factor(s), 2.5);
    EXPECT_EQ(display_unit(s), "t");
    s.conversion_formula = "";
    s.value_factor = "abc";
    EXPECT_EQ(value_factor(s), 1.0);
}

TEST(DisplaySettings, ValuesCarryTheCurrentUnitOrTheVideosFormat) {
    Settings s;
    s.number_format = "Punkte";
    s.conversion_formula = "Zahl GWh";
    EXPECT_EQ(format_value(s, 1234.5), "1.234,5 GWh");
    EXPECT_EQ(format_value_with_unit(s, 1234.5, ""), "1.234,5");
    EXPECT_EQ(format_value_for_video(s, 1234.5, nullptr), "1.234,5 GWh");
    // The captured format holds the token "blank", whereas the settings hold the label "Blanks".
    // The two are not interchangeable, as the previous check on "dot" shows.
    VideoTextFormat captured{.number_format = "blank", .decimal_places = 2, .unit = "MWh"};
    EXPECT_EQ(format_value_for_video(s, 1234.5, &captured), "1 234,50 MWh");
    // An empty captured format differs from a null one: null uses the current settings, while the
    // empty one means no grouping and no unit, so GWh does not appear.
    VideoTextFormat empty;
    EXPECT_EQ(format_value_for_video(s, 1234.5, &empty), "1234,5");
}

// The title is the trimmed override, else the value field, else "Wert". The period is added after
// a colon when it is not empty and show_x_variable is on.
TEST(DisplaySettings, TitlesFollowOverrideFieldAndCapturedFormat) {
    Settings s;
    s.number_format = "Punkte";
    EXPECT_EQ(chart_title_text(s), "Wert");
    s.value_field = "Menge";
    EXPECT_EQ(chart_title_text(s), "Menge");
    EXPECT_EQ(chart_title_with_period(s, "12345"), "Menge: 12.345");
    EXPECT_EQ(chart_title_with_period(s, ""), "Menge");
    s.chart_title_override = " Strom ";
    s.show_x_variable = false;
    EXPECT_EQ(chart_title_with_period(s, "2020"), "Strom");

    // The video's title and flag win; the period follows the current number format.
    VideoTextFormat captured{.number_format = "blank", .title = "Video", .show_x_variable = true};
    EXPECT_EQ(chart_title_with_period(s, "12345", &captured), "Video: 12.345");
    // An empty captured title does not blank the heading; the override from the settings is used.
    VideoTextFormat untitled{.title = ""};
    EXPECT_EQ(chart_title_with_period(s, "12345", &untitled), "Strom");
}

TEST(DisplaySettings, SelectionColumnTextFromFilterSettings) {
    Settings s;
    EXPECT_EQ(selection_column_text(s), "Auswahlspalte: (keine)");
    s.filter_field = "Land";
    EXPECT_EQ(selection_column_text(s), "Auswahlspalte: Land = (alle)");
    // The list wins over the older single text. It is sorted without regard to case, since plain
    // byte order would put "Rom" before "bern".
    s.filter_values = {"Rom", "bern"};
    s.filter_value = "(2 Werte)";
    EXPECT_EQ(selection_column_text(s), "Auswahlspalte: Land = bern, Rom");
}

// Walks one Settings object through no formula, a valid one, a failing one and a valid one without
// a unit. The order matters, because the failing step checks that the values from the step before
// survive.
TEST(DisplaySettings, ApplyConversionFormula) {
    Settings s;
    s.value_factor = "3";
    s.unit_label = "t";
    EXPECT_EQ(apply_conversion_formula(s).outcome, ConversionApplied::Outcome::refresh_only);

    s.conversion_formula = "x/3,6 kWh";
    auto applied = apply_conversion_formula(s);
    EXPECT_EQ(applied.outcome, ConversionApplied::Outcome::applied);
    EXPECT_EQ(applied.message, "Umrechnung aktiv: Faktor 0.277777777778, Einheit kWh");
    // 1/3.6 is stored as text with twelve significant digits. Once the formula fails, value_factor
    // reads this rounded text back.
    EXPECT_EQ(s.value_factor, "0.277777777778");
    EXPECT_EQ(s.unit_label, "kWh");

    // A failing formula changes nothing; the last applied factor and unit stay in effect.
    s.conversion_formula = "Zahl/0";
    applied = apply_conversion_formula(s);
    EXPECT_EQ(applied.outcome, ConversionApplied::Outcome::failed);
    EXPECT_EQ(applied.message, "Division durch 0 ist nicht erlaubt.");
    EXPECT_EQ(s.value_factor, "0.277777777778");
    EXPECT_EQ(s.unit_label, "kWh");
    EXPECT_DOUBLE_EQ(value_factor(s), 0.277777777778);
    EXPECT_EQ(display_unit(s), "kWh");

    s.conversion_formula = "Zahl*2";
    EXPECT_EQ(apply_conversion_formula(s).message, "Umrechnung aktiv: Faktor 2, Einheit (keine)");
    // A formula without a unit clears the stored one, so "kWh" does not linger next to the new
    // factor.
    EXPECT_EQ(s.unit_label, "");
}

TEST(DisplaySettings, ConvertedRowsMultiplyOnlyReadableValues) {
    auto rows = value_rows();
    Settings s;
    s.value_factor = "1,0000000001";
    // The comparison is between pointers: when there is nothing to convert, here or for an unknown
    // field below, the caller gets its own table back without a copy.
    EXPECT_EQ(converted_rows(s, rows, "Wert"), rows);  // within 1e-9 of 1: the same rows
    s.value_factor = "2";
    EXPECT_EQ(converted_rows(s, rows, "Fehlt"), rows);

    auto converted = converted_rows(s, rows, "Wert");
    ASSERT_NE(converted, rows);
    ASSERT_EQ(converted->row_count(), rows->row_count());
    EXPECT_EQ(converted->fields(), rows->fields());
    // Twice 1500.5, 2000 and 0.5. The text "1.500,5" is read with a dot for grouping and a comma
    // for decimals, and text and integer cells both become Real.
    const double expected[] = {3001.0, 4000.0, 1.0};
    for (std::size_t r = 0; r < 3; ++r) {
        EXPECT_EQ(converted->cell(r, 1).type, CellType::Real);
        EXPECT_EQ(converted->cell(r, 1).real, expected[r]);
    }
    EXPECT_EQ(converted->cell(3, 1).text(), "k.A.");
    EXPECT_TRUE(converted->cell(4, 1).is_null());
    // The copy owns its texts; the original is untouched.
    rows.reset();
    EXPECT_EQ(converted->cell(0, 0).text(), "Polen");
    EXPECT_EQ(converted->cell(3, 1).text(), "k.A.");

    // The formula's factor counts, not the stored one.
    s.conversion_formula = "Zahl/1000";
    // The stored factor is still 2 and would give 4000 for Rom; the formula gives 2000 * 0.001 =
    // 2.
    auto thousandths = converted_rows(s, value_rows(), "Wert");
    EXPECT_DOUBLE_EQ(thousandths->cell(1, 1).real, 2.0);
}
