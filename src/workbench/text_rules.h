#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivano::workbench {

// Removes leading and trailing white space (Unicode White_Space, as a desktop user sees blanks).
std::string trim(std::string_view text);

// Full Unicode case folding ("Straße" and "STRASSE" fold alike). Invalid UTF-8 is folded as U+FFFD.
std::string case_fold(std::string_view text);

// Stable sort by the case-folded text, compared by code point.
void sort_case_insensitive(std::vector<std::string>& texts);

// Reads a whole text as a finite real number: surrounding blanks ignored, every "," read as ".",
// an optional sign, decimal digits with an optional point and exponent. Anything else gives nothing.
std::optional<double> parse_real(std::string_view text);

// Reads a whole text as a whole number (optional sign, decimal digits, surrounding blanks).
std::optional<std::int64_t> parse_whole(std::string_view text);

// Tolerant number readers of the settings: unreadable text gives the default.
double safe_float(std::string_view text, double fallback);

// Like safe_float, then the nearest integer with halves to the even neighbour (2.5 -> 2,
// 3.5 -> 4), then raised to `minimum` and lowered to `maximum` where given. Saturates at the
// limits of the integer type instead of overflowing.
std::int64_t safe_int(std::string_view text, std::int64_t fallback,
                      std::optional<std::int64_t> minimum = std::nullopt,
                      std::optional<std::int64_t> maximum = std::nullopt);

// The shortest text that reads back as the same double, in the form the settings file has always
// used: "1.0", "12.5", "1e+16", "1.5e-05".
std::string python_float_text(double value);

}  // namespace brivano::workbench
