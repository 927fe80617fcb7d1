/*
 * Converts between decimal text and double with std::from_chars and std::to_chars, which ignore
 * the locale. read_decimal checks the grammar itself with skip_digits, then leaves the value to
 * from_chars; when that reports a number out of range, beyond_largest chooses between infinity and
 * zero. general_text_12 is the independent way back to text.
 */
#include "charts/decimal_text.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

namespace brivano::charts {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t skip_digits(std::string_view text, std::size_t pos) {
    while (pos < text.size() && is_digit(text[pos])) ++pos;
    return pos;
}

// Whether a number that from_chars found out of range is too large (true) or too small. The
// decimal exponent of its first significant digit decides; the exponent text may be any length,
// so it saturates instead of overflowing.
bool beyond_largest(std::string_view mantissa, std::string_view exponent) {
    long long position = 0;  // decimal exponent of the first significant digit, before the exponent
    bool found = false;
    bool after_point = false;
    long long integer_digits = 0;
    long long leading_fraction_zeros = 0;
    for (char c : mantissa) {
        if (c == '.') {
            after_point = true;
            continue;
        }
        if (!after_point) {
            if (found || c != '0') {
                found = true;
                ++integer_digits;
            }
        } else if (!found) {
            if (c == '0')
                ++leading_fraction_zeros;
            else
                found = true;
        }
    }
    // "123.4" has three integer digits and gives 2; "0.001" has two zeros after the point and
    // gives -3.
    position = integer_digits > 0 ? integer_digits - 1 : -(leading_fraction_zeros + 1);
    long long exp = 0;
    bool negative = false;
    if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-')) {
        negative = exponent.front() == '-';
        exponent.remove_prefix(1);
    }
    constexpr long long cap = 1'000'000'000LL;
    // Capped at each step, so the next multiplication by ten still fits in long long. Expects
    // digits only, which read_decimal has checked.
    for (char c : exponent) exp = std::min(cap, exp * 10 + (c - '0'));
    // Out-of-range numbers lie far from 1 on either side, so the sign is enough: "0.001e400" gives
    // -3 + 400 = 397, too large, and "1e-400" gives -400, too small.
    return position + (negative ? -exp : exp) > 0;
}

}  // namespace

std::optional<double> read_decimal(std::string_view text) {
    bool negative = false;
    // The sign is taken off because from_chars does not accept a "+"; it is put back at the end,
    // so "-1e-400" gives -0.0.
    std::string_view body = text;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    // Check the grammar first: from_chars alone would also take "inf", "nan" and "infinity".
    std::size_t pos = skip_digits(body, 0);
    bool digits = pos > 0;
    if (pos < body.size() && body[pos] == '.') {
        std::size_t after = skip_digits(body, pos + 1);
        // One side of the point may be empty, not both: "5." and ".5" pass, "." does not.
        digits = digits || after > pos + 1;
        pos = after;
    }
    if (!digits) return std::nullopt;
    std::size_t mantissa_end = pos;
    std::string_view exponent;
    if (pos < body.size() && (body[pos] == 'e' || body[pos] == 'E')) {
        std::size_t start = pos + 1;
        std::size_t at = start;
        if (at < body.size() && (body[at] == '+' || body[at] == '-')) ++at;
        std::size_t end = skip_digits(body, at);
        if (end == at) return std::nullopt;
        exponent = body.substr(start, end - start);
        pos = end;
    }
    if (pos != body.size()) return std::nullopt;

    double value = 0;
    auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves value untouched when out of range, so the result has to be set here.
        value = beyond_largest(body.substr(0, mantissa_end), exponent) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc() || end != body.data() + body.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::string general_text_12(double value) {
    // The longest output, such as "-1.23456789012e-308", has 19 characters, so to_chars cannot run
    // out of room and its error code is not checked.
    char buffer[40];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 12);
    return std::string(buffer, result.ptr);
}

}  // namespace brivano::charts
