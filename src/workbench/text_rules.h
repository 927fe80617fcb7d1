#pragma once

#include "charts/number_format.h"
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

// The tolerant number readers are the charts' (they read the display settings too).
using charts::parse_real;
using charts::safe_float;
using charts::safe_int;

// Reads a whole text as a whole number (optional sign, decimal digits, surrounding blanks).
std::optional<std::int64_t> parse_whole(std::string_view text);

// The shortest text that reads back as the same double: "1.0", "12.5", "1e+16", "1.5e-05".
inline std::string python_float_text(double value) { return core::float_text(value); }

}  // namespace brivano::workbench
