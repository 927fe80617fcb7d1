#pragma once

#include "core/table.h"

#include <string>

namespace brivano::core {

// The text a value shows when it is turned into a label: a text is itself, an integer its decimal
// digits, a floating-point value the shortest text that reads back to the same value (positional
// with at least one digit after the point for decimal exponents -4..15, otherwise with a signed
// exponent of at least two digits: 1.0, 0.0001, 1e+16, 1e-05), "inf", "-inf" or "nan".
std::string float_text(double value);
// A number with exactly `decimals` digits after a point, correctly rounded; never through the
// C locale, so a German desktop still gets "0.320" (command lines of other programs, "1.0x").
std::string fixed_text(double value, int decimals);

// The text form of a cell; a Null cell has none and gives empty text. Binary cells read as their
// bytes taken as UTF-8.
std::string cell_text(const Cell& cell);

// Writes the text form of a non-text cell into `buffer` (at least 32 bytes) and returns its
// length; used where a text must be had without allocating.
size_t number_text(const Cell& cell, char* buffer);

}  // namespace brivano::core
