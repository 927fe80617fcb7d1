#pragma once

#include <optional>
#include <string>
#include <string_view>

// Decimal number texts in and out without the C locale, shared by the setting readers and the
// conversion formula.
namespace brivano::charts {

// Reads [sign] digits [point [digits]] or [sign] point digits, each with an optional exponent
// ("e" or "E", [sign], digits), ASCII only, the whole text. Correctly rounded; a magnitude beyond
// double gives an infinity and one below the smallest subnormal gives zero, both signed, as
// Python's float() does. Nothing for any other text ("inf", "nan", "0x1p3", blanks).
std::optional<double> read_decimal(std::string_view text);

// The value with 12 significant digits in general notation, written without a locale: trailing
// zeros and point dropped, exponent form with a sign and at least two digits when the decimal
// exponent is below -4 or at least 12 ("0.001", "0.277777777778", "1e-05", "1e+12").
std::string general_text_12(double value);

}  // namespace brivano::charts
