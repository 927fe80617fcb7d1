#pragma once

#include "core/text_form.h"
#include "core/unicode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivano::workbench {

// Trimming of Unicode White_Space and full case folding ("Straße" and "STRASSE" fold alike) are
// the data core's, so that settings and data compare texts by the same rules.
using core::unicode::case_fold;
using core::unicode::trim;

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

// The shortest text that reads back as the same double: "1.0", "12.5", "1e+16", "1.5e-05".
inline std::string python_float_text(double value) { return core::float_text(value); }

}  // namespace brivano::workbench
