#pragma once

#include <optional>
#include <string>
#include <string_view>

// The display conversion: a short formula such as "= Zahl/1000 GWh" gives the factor raw values
// are multiplied by and the unit shown behind them. Read by our own scanner in one pass, so a
// formula of any length costs linear time and no recursion.
namespace brivano::charts {

inline constexpr std::string_view FORMULA_SYNTAX_MESSAGE = "Formel-Syntax: = Zahl/1000 GWh oder = Zahl*0,001 MWh";
inline constexpr std::string_view FORMULA_DIVISION_BY_ZERO_MESSAGE = "Division durch 0 ist nicht erlaubt.";
inline constexpr std::string_view FORMULA_NUMBER_MISSING_MESSAGE = "In der Formel fehlt die Zahl.";
inline constexpr std::string_view FORMULA_NUMBER_NOT_FINITE_MESSAGE = "Die Formelzahl ist nicht endlich.";

// "Die Formelzahl ist nicht lesbar: {text}".
std::string formula_number_unreadable_message(std::string_view text);

struct ConversionFormula {
    double factor = 1.0;
    std::string unit;
    friend bool operator==(const ConversionFormula&, const ConversionFormula&) = default;
};

// A parse result: the value, or the German message saying why there is none.
template <class T>
struct Parsed {
    std::optional<T> value;
    std::string error;

    explicit operator bool() const { return value.has_value(); }
    static Parsed failure(std::string_view message) { return {std::nullopt, std::string(message)}; }
};

// A formula number: blanks dropped; with both "," and "." the points group thousands and the
// comma is the decimal sign; a lone "," is the decimal sign; points alone group thousands only in
// the German form 1.000 or 12.345.678 whose first group does not start with 0 (so "0.001" is a
// thousandth). Digits of any script count.
Parsed<double> parse_formula_number(std::string_view text);

// "[=] variable [(* | /) number] [unit]" with the variable Zahl, zahl, Wert, wert, x or X. An
// operator without a number belongs to the unit.
Parsed<ConversionFormula> parse_conversion_formula(std::string_view text);

// The factor as the `value_factor` setting stores it: 12 significant digits in general notation
// (general_text_12).
std::string factor_text(double factor);

// "Umrechnung aktiv: Faktor {factor}, Einheit {unit}", "(keine)" for an empty unit.
std::string conversion_active_message(const ConversionFormula& formula);

}  // namespace brivano::charts
