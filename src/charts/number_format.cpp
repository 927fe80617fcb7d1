/*
 * Reads numbers from setting texts and writes numbers and period labels as display text. The
 * readers build on parse_real: safe_float and safe_int put a fallback, rounding and limits on top
 * of it. The writers let std::to_chars produce plain digits first, through FixedText for doubles,
 * and then append_grouped puts separators into the whole part while append_decimal swaps the point
 * for a comma. The append helpers add to the caller's string, so the order of the calls is the
 * order of the text.
 */
#include "charts/number_format.h"

#include "charts/decimal_text.h"
#include "core/spread_period.h"
#include "core/unicode.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace brivano::charts {

namespace unicode = core::unicode;

std::optional<double> parse_real(std::string_view text) {
    std::string s = unicode::trim(text);
    // Commas that group thousands become points too, so "1,234" reads as 1.234.
    std::replace(s.begin(), s.end(), ',', '.');
    auto value = read_decimal(s);
    // Dropping NaN here matters to safe_int: NaN fails both of its range tests and would reach the
    // integer cast, which is undefined for it.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

double safe_float(std::string_view text, double fallback) { return parse_real(text).value_or(fallback); }

std::int64_t safe_int(std::string_view text, std::int64_t fallback, std::optional<std::int64_t> minimum,
                      std::optional<std::int64_t> maximum) {
    std::int64_t result = fallback;
    if (auto value = parse_real(text)) {
        // nearbyint follows the current rounding mode, which is round-half-to-even by default.
        double rounded = std::nearbyint(*value);
        constexpr double limit = 9.2233720368547758e18;  // 2^63, the first double beyond int64
        // 2^63 itself does not fit, hence >= here; -2^63 is exact in a double and does fit, hence
        // a plain < below.
        if (rounded >= limit)
            result = std::numeric_limits<std::int64_t>::max();
        else if (rounded < -limit)
            result = std::numeric_limits<std::int64_t>::min();
        else
            result = static_cast<std::int64_t>(rounded);
    }
    // The limits apply to the fallback as well. The maximum comes last, so it wins if the two
    // contradict each other.
    if (minimum && result < *minimum) result = *minimum;
    if (maximum && result > *maximum) result = *maximum;
    return result;
}

std::optional<int> decimals_from_text(std::string_view text) {
    std::string s = unicode::trim(text);
    std::string_view v = s;
    bool negative = false;
    if (!v.empty() && (v.front() == '+' || v.front() == '-')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    if (v.empty() || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;  // "auto" in any case, "2.5", "x"
    // Tested only after the digit check, so "-3" is clamped to 0 while "-x" stays automatic.
    if (negative) return 0;
    // Any number of digits: "0006" is 6 and a huge count is simply the most there is.
    v.remove_prefix(std::min(v.find_first_not_of('0'), v.size()));
    // Without leading zeros two digits mean at least 10, so the clamp is known without converting,
    // and no length can overflow.
    if (v.size() > 1) return 6;
    // A text of zeros leaves nothing, because find_first_not_of gives npos and min cuts that to
    // the size; it counts as 0. "8" gives 6.
    return std::min(v.empty() ? 0 : v.front() - '0', 6);
}

std::size_t clamp_index(std::int64_t index, std::size_t count) {
    // Negative indexes must leave before the cast, which would turn them into huge ones, and a
    // count of 0 before count - 1 wraps around.
    if (count == 0 || index <= 0) return 0;
    return std::min(static_cast<std::size_t>(index), count - 1);
}

std::string short_label(std::string_view text, std::size_t max_chars) {
    std::string valid = unicode::repair_utf8(text);
    std::size_t end_of_kept = 0;  // byte end of the first max_chars - 1 code points
    std::size_t chars = 0;
    std::size_t pos = 0;
    const std::size_t kept = max_chars == 0 ? 0 : max_chars - 1;
    while (pos < valid.size()) {
        unicode::next_code_point(valid, pos);
        ++chars;
        // The cut is noted in passing and used only once the text proves too long. "Hamburg" with
        // 5 notes byte 4, and the sixth code point triggers "Hamb…". With a maximum of 0 or 1
        // nothing is noted, so a text that is too long becomes "…" alone.
        if (chars == kept) end_of_kept = pos;
        if (chars > max_chars) {
            valid.resize(end_of_kept);
            valid += "…";
            return valid;
        }
    }
    return valid;
}

Grouping grouping_for_token(std::string_view token) {
    if (token == "dot") return Grouping::dot;
    if (token == "blank") return Grouping::blank;
    return Grouping::none;
}

namespace {

// Appends sign and digits, the digits grouped in threes from the right.
void append_grouped(std::string& out, std::string_view digits, Grouping grouping) {
    if (!digits.empty() && digits.front() == '-') {
        out.push_back('-');
        digits.remove_prefix(1);
    }
    if (grouping == Grouping::none) {
        out.append(digits);
        return;
    }
    const char separator = grouping == Grouping::dot ? '.' : ' ';
    // The first group takes what does not fill a three: 7 digits give 1, so "1234567" becomes
    // "1.234.567". A remainder of 0 is raised to 3, or "123456" would begin with a separator.
    std::size_t head = digits.size() % 3;
    if (head == 0) head = std::min<std::size_t>(3, digits.size());
    out.append(digits.substr(0, head));
    for (std::size_t i = head; i < digits.size(); i += 3) {
        out.push_back(separator);
        out.append(digits.substr(i, 3));
    }
}

// A double's decimal text with a fixed number of decimals, correctly rounded from its exact
// binary value (so 2.675 with two decimals is "2.67"). 330 bytes hold every finite double.
struct FixedText {
    std::array<char, 340> buffer;
    std::size_t size = 0;

    // Callers ask for at most 6 decimals, so the longest text is a sign, 309 digits, a point and 6
    // decimals: 317 bytes.
    FixedText(double value, int decimals) {
        auto result =
            std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
        size = static_cast<std::size_t>(result.ptr - buffer.data());
    }
    // The view points into this object's buffer, so the object must outlive it.
    std::string_view view() const { return {buffer.data(), size}; }
};

// Trailing blanks are stripped after appending, so a unit made of blanks alone also takes the
// separating blank with it.
void append_unit(std::string& out, std::string_view unit) {
    if (unit.empty()) return;
    out.push_back(' ');
    out.append(unit);
    while (!out.empty() && out.back() == ' ') out.pop_back();
}

// A whole number: Python's int has no negative zero, so neither has this text.
void append_whole(std::string& out, double whole, Grouping grouping) {
    // Adding 0.0 turns -0.0 into 0.0: -0.4 rounds to -0.0 and would otherwise show as "-0".
    FixedText text(whole + 0.0, 0);
    append_grouped(out, text.view(), grouping);
}

// "-1234.50" as sign, grouped whole part, "," and fraction.
void append_decimal(std::string& out, std::string_view text, Grouping grouping) {
    std::size_t point = text.find('.');
    // Automatic decimals may have lost the point: 2.999 is written as "3.00" and arrives here as
    // "3".
    if (point == std::string_view::npos) {
        append_grouped(out, text, grouping);
        return;
    }
    append_grouped(out, text.substr(0, point), grouping);
    out.push_back(',');
    out.append(text.substr(point + 1));
}

}  // namespace

std::string format_integer_text(std::string_view digits, Grouping grouping) {
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    append_grouped(out, digits, grouping);
    return out;
}

std::string format_integer_for_mode(std::int64_t value, Grouping grouping) {
    // The longest int64 text has 20 characters with its sign.
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return format_integer_text(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)), grouping);
}

std::string format_value(double value, const NumberStyle& style) {
    // A dash instead of "inf" or "nan", and no rounding of a value that has no digits.
    if (!std::isfinite(value)) return "–";
    std::string out;
    out.reserve(24 + style.unit.size());
    if (!style.decimals) {
        double nearest = std::nearbyint(value);
        // The tolerance absorbs the residue of binary sums, so 2.9999999999 shows as "3".
        if (std::fabs(value - nearest) < 1e-7) {
            append_whole(out, nearest, style.grouping);
        } else {
            // 1234.5 becomes "1234.50", then "1234.5", then "1.234,5" with dots. The zero loop
            // stops at the point at the latest, so zeros of the whole part survive.
            FixedText fixed(value, 2);
            std::string_view text = fixed.view();
            while (text.back() == '0') text.remove_suffix(1);
            if (text.back() == '.') text.remove_suffix(1);
            append_decimal(out, text, style.grouping);
        }
    } else if (*style.decimals <= 0) {
        append_whole(out, std::nearbyint(value), style.grouping);
    } else {
        // The style may carry any count; the cap also keeps the text within FixedText's buffer.
        FixedText fixed(value, std::min(*style.decimals, 6));
        append_decimal(out, fixed.view(), style.grouping);
    }
    append_unit(out, style.unit);
    return out;
}

std::string format_period_label(std::string_view label, Grouping grouping) {
    std::string text = unicode::trim(label);
    if (auto spread = core::split_spread_period(text)) return spread->period;

    // [sign] digits [("." | ",") digits], digits of any script as the data core reads them.
    std::size_t pos = 0;
    std::size_t sign_end = 0;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) pos = sign_end = 1;
    // One byte per digit whatever the script, so its size counts digits.
    std::string whole;  // the whole part's digits in ASCII
    std::size_t whole_end = pos;
    while (pos < text.size()) {
        std::size_t at = pos;
        int digit = unicode::digit_value(unicode::next_code_point(text, pos));
        if (digit < 0) {
            pos = at;
            break;
        }
        whole.push_back(static_cast<char>('0' + digit));
        whole_end = pos;
    }
    // Years and dates leave here: "2024-01-05" has only four digits before the first other
    // character.
    if (whole.size() <= 4) return text;
    std::string_view fraction = std::string_view(text).substr(whole_end);
    // The rest must be a decimal sign followed by digits to the end, so "12345 km" and "12345."
    // stay as they are.
    if (!fraction.empty()) {
        if (fraction.front() != '.' && fraction.front() != ',') return text;
        std::size_t at = 1;
        if (at == fraction.size()) return text;
        while (at < fraction.size())
            if (unicode::digit_value(unicode::next_code_point(fraction, at)) < 0) return text;
    }
    std::string_view significant = whole;
    // At least one digit is kept: "00000" becomes "0", and "000123" becomes "123".
    significant.remove_prefix(std::min(significant.find_first_not_of('0'), significant.size() - 1));

    // The sign is copied from the text because append_grouped knows only "-", and a "+" is to be
    // kept.
    std::string out(text, 0, sign_end);
    append_grouped(out, significant, grouping);
    if (!fraction.empty()) {
        out.push_back(',');
        out.append(fraction.substr(1));
    }
    return out;
}

}  // namespace brivano::charts
