#include "workbench/text_rules.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>

namespace brivano::workbench {

namespace {

// Length of the white space run at the start of `text` (in bytes).
std::size_t leading_space(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t next = i;
        UChar32 c;
        U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), next, text.size(), c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        i = next;
    }
    return i;
}

std::size_t trailing_space_start(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        std::int32_t prev = static_cast<std::int32_t>(end);
        UChar32 c;
        U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), 0, prev, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = static_cast<std::size_t>(prev);
    }
    return end;
}

}  // namespace

std::string trim(std::string_view text) {
    std::size_t begin = leading_space(text);
    std::size_t end = trailing_space_start(text);
    if (end <= begin) return {};
    return std::string(text.substr(begin, end - begin));
}

std::string case_fold(std::string_view text) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    u.foldCase(U_FOLD_CASE_DEFAULT);
    std::string out;
    u.toUTF8String(out);
    return out;
}

void sort_case_insensitive(std::vector<std::string>& texts) {
    std::vector<std::string> folded;
    folded.reserve(texts.size());
    for (const auto& t : texts) folded.push_back(case_fold(t));
    std::vector<std::size_t> order(texts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // UTF-8 byte order is code point order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return folded[a] < folded[b]; });
    std::vector<std::string> sorted;
    sorted.reserve(texts.size());
    for (std::size_t i : order) sorted.push_back(std::move(texts[i]));
    texts = std::move(sorted);
}

std::optional<double> parse_real(std::string_view text) {
    std::string s = trim(text);
    std::replace(s.begin(), s.end(), ',', '.');
    std::string_view v = s;
    bool negative = false;
    if (!v.empty() && (v.front() == '+' || v.front() == '-')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    // Only digits, a point and an exponent; from_chars alone would also take "inf" and "nan".
    if (v.empty() || !(std::isdigit(static_cast<unsigned char>(v.front())) || v.front() == '.'))
        return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value, std::chars_format::general);
    if (end != v.data() + v.size()) return std::nullopt;
    // Out of range means a magnitude beyond double: not a finite number.
    if (ec != std::errc()) return std::nullopt;
    if (!std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

std::optional<std::int64_t> parse_whole(std::string_view text) {
    std::string s = trim(text);
    std::string_view v = s;
    bool negative = false;
    if (!v.empty() && (v.front() == '+' || v.front() == '-')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    if (v.empty() || !std::isdigit(static_cast<unsigned char>(v.front()))) return std::nullopt;
    std::uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), magnitude);
    if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
    constexpr std::uint64_t max_positive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        if (magnitude > max_positive + 1) return std::nullopt;
        return magnitude == max_positive + 1 ? std::numeric_limits<std::int64_t>::min()
                                             : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > max_positive) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

double safe_float(std::string_view text, double fallback) {
    return parse_real(text).value_or(fallback);
}

std::int64_t safe_int(std::string_view text, std::int64_t fallback, std::optional<std::int64_t> minimum,
                      std::optional<std::int64_t> maximum) {
    std::int64_t result = fallback;
    if (auto value = parse_real(text)) {
        // nearbyint follows the current rounding mode, which is round-half-to-even by default.
        double rounded = std::nearbyint(*value);
        constexpr double limit = 9.2233720368547748e18;  // 2^63, the first double beyond int64
        if (rounded >= limit) result = std::numeric_limits<std::int64_t>::max();
        else if (rounded < -limit) result = std::numeric_limits<std::int64_t>::min();
        else result = static_cast<std::int64_t>(rounded);
    }
    if (minimum && result < *minimum) result = *minimum;
    if (maximum && result > *maximum) result = *maximum;
    return result;
}

std::string python_float_text(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string sci(buffer, end);  // e.g. "-1.2345e+17"
    std::string sign;
    if (sci.front() == '-') {
        sign = "-";
        sci.erase(0, 1);
    }
    std::size_t e = sci.find('e');
    std::string digits = sci.substr(0, e);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    int exponent = std::stoi(sci.substr(e + 1));
    if (exponent >= -4 && exponent < 16) {
        std::string out;
        if (exponent < 0) {
            out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        } else {
            std::size_t int_len = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= int_len) {
                out = digits + std::string(int_len - digits.size(), '0') + ".0";
            } else {
                out = digits.substr(0, int_len) + "." + digits.substr(int_len);
            }
        }
        return sign + out;
    }
    std::string mantissa = digits.substr(0, 1);
    if (digits.size() > 1) mantissa += "." + digits.substr(1);
    std::string exp_text = std::to_string(std::abs(exponent));
    if (exp_text.size() < 2) exp_text.insert(0, "0");
    return sign + mantissa + "e" + (exponent < 0 ? "-" : "+") + exp_text;
}

}  // namespace brivano::workbench
