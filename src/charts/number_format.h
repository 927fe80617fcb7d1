#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The texts values and periods show in the charts, the data table and the video, and the tolerant
// readers of numeric settings. Nothing here passes through the C or C++ locale: a German desktop
// must not turn a decimal point into a comma behind our back.
namespace brivano::charts {

// --- tolerant readers ---

// Reads a whole text as a finite real number: surrounding white space ignored, every "," read as
// ".", an optional sign, decimal digits with an optional point and exponent. A magnitude too small
// for a double reads as zero, one too large (or "inf", "nan") as nothing.
std::optional<double> parse_real(std::string_view text);

// The number parse_real reads, or the fallback.
double safe_float(std::string_view text, double fallback);

// Like safe_float, then the nearest integer with halves to the even neighbour (2.5 -> 2,
// 3.5 -> 4), then raised to `minimum` and lowered to `maximum` where given. Saturates at the
// limits of the integer type instead of overflowing.
std::int64_t safe_int(std::string_view text, std::int64_t fallback, std::optional<std::int64_t> minimum = std::nullopt,
                      std::optional<std::int64_t> maximum = std::nullopt);

// The decimals a "decimal_places" text asks for: nothing (automatic) for an empty text, "auto" in
// any letter case or anything that is not a whole number; otherwise the number clamped to 0..6.
std::optional<int> decimals_from_text(std::string_view text);

// --- labels ---

// An index limited to the periods there are: 0 without periods, else 0 .. count - 1.
std::size_t clamp_index(std::int64_t index, std::size_t count);

// The text itself when it has at most `max_chars` code points, else its first max_chars - 1 code
// points and "…".
std::string short_label(std::string_view text, std::size_t max_chars);

// --- numbers ---

// Thousands separators of whole numbers, stored as "none", "dot" and "blank".
enum class Grouping : std::uint8_t { none, dot, blank };

// The grouping a stored token names; any other text groups nothing.
Grouping grouping_for_token(std::string_view token);

// How a value is written: the grouping, fixed decimals (nothing for automatic) and the unit.
struct NumberStyle {
    Grouping grouping = Grouping::none;
    std::optional<int> decimals;
    std::string unit;
};

// An integer in decimal digits, grouped in threes from the right; a minus sign stays in front.
std::string format_integer_for_mode(std::int64_t value, Grouping grouping);
// The same for an integer given as its digits ("-" and ASCII digits), of any length.
std::string format_integer_text(std::string_view digits, Grouping grouping);

// A value as the charts show it: a near-integer or 0 decimals as a whole number (halves to even),
// automatic decimals as at most two, fixed decimals as asked; grouped whole part, "," as decimal
// sign, then a blank and the unit when there is one. A value that is not finite shows as "–".
std::string format_value(double value, const NumberStyle& style);

// A period label for display: a spread label shows its base; a plain number with more than four
// digits before its decimal sign is grouped ('12345.5' -> '12.345,5' with "dot"); anything else,
// years and dates among them, stays as it is.
std::string format_period_label(std::string_view label, Grouping grouping);

}  // namespace brivano::charts
