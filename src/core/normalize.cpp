#include "core/normalize.h"

#include "core/period_forms.h"
#include "core/text_form.h"
#include "core/unicode.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace brivano::core {

namespace {

using unicode::is_ascii;

// The rules below are written once over a character sequence and run on raw bytes when a text is
// pure ASCII (the common case, no decoding) and on decoded code points otherwise.
inline bool is_space(char c) { return unicode::is_ascii_space(static_cast<unsigned char>(c)); }
inline bool is_space(char32_t c) { return unicode::is_white_space(c); }
inline int digit_of(char c) { return unicode::is_ascii_digit(static_cast<unsigned char>(c)) ? c - '0' : -1; }
inline int digit_of(char32_t c) { return unicode::digit_value(c); }
template <typename C>
inline bool is_digit(C c) {
    return digit_of(c) >= 0;
}

void append(std::string& out, std::basic_string_view<char> text) { out.append(text); }
void append(std::string& out, std::basic_string_view<char32_t> text) {
    for (char32_t c : text) unicode::append_utf8(out, c);
}

// ---------------------------------------------------------------------------------------------
// Labels

template <typename C>
std::string label_of(std::basic_string_view<C> text) {
    size_t begin = 0, end = text.size();
    while (begin < end && is_space(text[begin])) ++begin;
    while (end > begin && is_space(text[end - 1])) --end;
    std::string out;
    out.reserve(end - begin);
    bool gap = false;
    for (size_t i = begin; i < end; ++i) {
        C c = text[i];
        if (is_space(c)) {
            gap = true;
            continue;
        }
        if (gap) out.push_back(' ');
        gap = false;
        if constexpr (sizeof(C) == 1)
            out.push_back(c);
        else
            unicode::append_utf8(out, c);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Periods

template <typename C>
bool is_century(std::basic_string_view<C> t, size_t i) {
    return (t[i] == C('1') && t[i + 1] == C('9')) || (t[i] == C('2') && t[i + 1] == C('0'));
}

// Position of the first "19dd-dd-dd"/"20dd-dd-dd" (length 10), or of the first "19dd"/"20dd"
// (length 4) when `date` is false.
template <typename C>
size_t find_year(std::basic_string_view<C> t, bool date) {
    size_t need = date ? 10 : 4;
    if (t.size() < need) return std::basic_string_view<C>::npos;
    for (size_t i = 0; i + need <= t.size(); ++i) {
        if (!is_century(t, i) || !is_digit(t[i + 2]) || !is_digit(t[i + 3])) continue;
        if (!date) return i;
        if (t[i + 4] == C('-') && is_digit(t[i + 5]) && is_digit(t[i + 6]) && t[i + 7] == C('-') &&
            is_digit(t[i + 8]) && is_digit(t[i + 9]))
            return i;
    }
    return std::basic_string_view<C>::npos;
}

template <typename C>
std::string plain_period(std::basic_string_view<C> label) {
    std::string out;
    size_t at = find_year(label, true);
    if (at != label.npos) {
        append(out, label.substr(at, 10));
        return out;
    }
    at = find_year(label, false);
    if (at != label.npos) {
        append(out, label.substr(at, 4));
        return out;
    }
    append(out, label.substr(0, 32));
    return out;
}

// Whether the byte-wise rules apply to the text as they stand (see unicode::is_plain_utf8).
bool bytewise(std::string_view text) { return is_ascii(text) || unicode::is_plain_utf8(text); }

std::string plain_period_of(std::string_view label, SlashOrder order) {
    // A date inside a text wins; otherwise a whole value written as a date, month or quarter
    // keeps that period instead of collapsing onto its year.
    if (bytewise(label) && find_year(label, true) == label.npos)
        if (auto form = read_period_form(label, order)) return form->key();
    if (is_ascii(label)) return plain_period(label);
    if (unicode::is_plain_utf8(label)) {
        // Dates and years are found byte-wise; only the cut to 32 characters counts characters.
        if (find_year(label, false) != label.npos) return plain_period(label);
        return std::string(label.substr(0, unicode::prefix_bytes(label, 32)));
    }
    std::u32string points = unicode::decode(label);
    return plain_period(std::u32string_view(points));
}

// Four digits, "of", four digits.
bool is_spread_suffix(std::string_view suffix) {
    std::u32string points = unicode::decode(suffix);
    if (points.size() != 10 || points[4] != U'o' || points[5] != U'f') return false;
    for (size_t i : {0, 1, 2, 3, 6, 7, 8, 9})
        if (!is_digit(points[i])) return false;
    return true;
}

std::string period_of_label(const std::string& label, SlashOrder order) {
    if (label.empty()) return {};
    // A spread period is its base period (itself normalised) with the suffix kept. Bases may be
    // spread periods again; they are peeled in a loop rather than by recursion so that no text,
    // however many markers it holds, can exhaust the stack.
    std::string_view current = label;
    std::vector<std::string_view> suffixes;
    for (;;) {
        size_t at = current.rfind(SPREAD_PERIOD_MARKER);
        if (at == current.npos) break;
        std::string_view suffix = current.substr(at + SPREAD_PERIOD_MARKER.size());
        if (!is_spread_suffix(suffix)) break;
        // `current` is a label (trimmed, single blanks), so the label of its front part only
        // needs a trailing blank removed.
        std::string_view base = current.substr(0, at);
        if (!base.empty() && base.back() == ' ') base.remove_suffix(1);
        if (base.empty()) break;
        suffixes.push_back(suffix);
        current = base;
    }
    std::string out = plain_period_of(current, order);
    for (auto it = suffixes.rbegin(); it != suffixes.rend(); ++it) {
        out.append(SPREAD_PERIOD_MARKER);
        out.append(*it);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Numbers

// Reads a decimal number the way Python's float() does: white space allowed at both ends only,
// an optional sign, digits of any script with an optional point, an optional exponent; with
// `words`, also inf, infinity and nan in any case. Overflow gives an infinite value, underflow 0.
template <typename C>
std::optional<double> parse_decimal(std::basic_string_view<C> t, bool words) {
    size_t begin = 0, end = t.size();
    while (begin < end && is_space(t[begin])) ++begin;
    while (end > begin && is_space(t[end - 1])) --end;
    if (begin == end) return std::nullopt;

    // The ASCII form handed to from_chars; numbers longer than this buffer are rare enough to
    // take the heap.
    char small[96];
    std::string large;
    char* out = small;
    if (end - begin + 1 > sizeof small) {
        large.resize(end - begin + 1);
        out = large.data();
    }
    size_t n = 0;
    size_t i = begin;
    bool negative = false;
    if (t[i] == C('+') || t[i] == C('-')) {
        negative = t[i] == C('-');
        ++i;
    }
    if (words) {
        std::string word;
        for (size_t k = i; k < end && word.size() < 9; ++k) {
            auto c = static_cast<uint32_t>(static_cast<std::make_unsigned_t<C>>(t[k]));
            if (c >= 'A' && c <= 'Z') c += 32;
            word.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        }
        if (end - i == word.size()) {
            if (word == "inf" || word == "infinity")
                return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
            if (word == "nan") return std::numeric_limits<double>::quiet_NaN();
        }
    }
    if (negative) out[n++] = '-';
    size_t mantissa_digits = 0;
    for (; i < end && is_digit(t[i]); ++i, ++mantissa_digits) out[n++] = static_cast<char>('0' + digit_of(t[i]));
    if (i < end && t[i] == C('.')) {
        out[n++] = '.';
        for (++i; i < end && is_digit(t[i]); ++i, ++mantissa_digits) out[n++] = static_cast<char>('0' + digit_of(t[i]));
    }
    if (mantissa_digits == 0) return std::nullopt;
    if (i < end && (t[i] == C('e') || t[i] == C('E'))) {
        out[n++] = 'e';
        ++i;
        if (i < end && (t[i] == C('+') || t[i] == C('-'))) out[n++] = static_cast<char>(t[i++]);
        size_t exponent_digits = 0;
        for (; i < end && is_digit(t[i]); ++i, ++exponent_digits) out[n++] = static_cast<char>('0' + digit_of(t[i]));
        if (exponent_digits == 0) return std::nullopt;
    }
    if (i != end) return std::nullopt;

    double value = 0.0;
    auto [ptr, ec] = std::from_chars(out, out + n, value);
    if (ec == std::errc::result_out_of_range) {
        // Tell overflow from underflow by the decimal magnitude: position of the first non-zero
        // digit relative to the point, plus the exponent.
        long long magnitude = 0;
        size_t k = negative ? 1 : 0;
        long long integer_digits = 0;
        bool seen_point = false, seen_nonzero = false;
        long long leading_fraction_zeros = 0;
        for (; k < n && out[k] != 'e'; ++k) {
            if (out[k] == '.') {
                seen_point = true;
                continue;
            }
            if (!seen_point) {
                if (seen_nonzero || out[k] != '0') {
                    seen_nonzero = true;
                    ++integer_digits;
                }
            } else if (!seen_nonzero) {
                if (out[k] == '0')
                    ++leading_fraction_zeros;
                else
                    seen_nonzero = true;
            }
        }
        magnitude = integer_digits > 0 ? integer_digits : -leading_fraction_zeros;
        long long exponent = 0;
        if (k < n) {
            size_t e = k + 1;
            bool exp_negative = out[e] == '-';
            if (out[e] == '+' || out[e] == '-') ++e;
            for (; e < n; ++e) {
                exponent = exponent * 10 + (out[e] - '0');
                if (exponent > 100000000) break;
            }
            if (exp_negative) exponent = -exponent;
        }
        bool overflow = magnitude + exponent > 0;
        if (overflow)
            return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return negative ? -0.0 : 0.0;
    }
    if (ec != std::errc() || ptr != out + n) return std::nullopt;
    return value;
}

template <typename C>
std::optional<double> number_of(std::basic_string_view<C> t) {
    // "%" signs are dropped before anything else (so "1%2" reads as 12).
    std::basic_string<C> without_percent;
    if (t.find(C('%')) != t.npos) {
        without_percent.reserve(t.size());
        for (C c : t)
            if (c != C('%')) without_percent.push_back(c);
        t = without_percent;
    }
    // The leftmost run: [sign] digit [digits, white space, "." and ","]* [e|E [sign] digit+].
    size_t first = 0;
    while (first < t.size() && !is_digit(t[first])) ++first;
    if (first == t.size()) return std::nullopt;
    size_t begin = first;
    if (first > 0 && (t[first - 1] == C('+') || t[first - 1] == C('-'))) begin = first - 1;
    size_t end = first + 1;
    while (end < t.size() && (is_digit(t[end]) || is_space(t[end]) || t[end] == C('.') || t[end] == C(','))) ++end;
    if (end < t.size() && (t[end] == C('e') || t[end] == C('E'))) {
        size_t k = end + 1;
        if (k < t.size() && (t[k] == C('+') || t[k] == C('-'))) ++k;
        if (k < t.size() && is_digit(t[k])) {
            while (k < t.size() && is_digit(t[k])) ++k;
            end = k;
        }
    }

    // Blanks go (other white space stays and makes the number unreadable unless at an end).
    std::basic_string<C> match;
    match.reserve(end - begin);
    size_t last_comma = t.npos, last_point = t.npos;
    for (size_t i = begin; i < end; ++i) {
        C c = t[i];
        if (c == C(' ')) continue;
        if (c == C(',')) last_comma = match.size();
        if (c == C('.')) last_point = match.size();
        match.push_back(c);
    }
    bool has_comma = last_comma != t.npos, has_point = last_point != t.npos;
    std::basic_string<C> cleaned;
    cleaned.reserve(match.size());
    if (has_comma && has_point) {
        if (last_comma > last_point) {
            // German grouping: points group, the comma is the decimal sign.
            for (C c : match)
                if (c != C('.')) cleaned.push_back(c == C(',') ? C('.') : c);
        } else {
            for (C c : match)
                if (c != C(',')) cleaned.push_back(c);
        }
    } else if (has_comma) {
        for (C c : match) cleaned.push_back(c == C(',') ? C('.') : c);
    } else if (has_point) {
        size_t points = 0;
        for (C c : match) points += c == C('.');
        for (C c : match)
            if (points == 1 || c != C('.')) cleaned.push_back(c);
    } else {
        cleaned = std::move(match);
    }
    auto value = parse_decimal(std::basic_string_view<C>(cleaned), false);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::string normalize_label(std::string_view text) {
    if (bytewise(text)) return label_of(text);
    std::u32string points = unicode::decode(text);
    return label_of(std::u32string_view(points));
}

std::string normalize_label(const Cell& value) {
    switch (value.type) {
        case CellType::Null: return {};
        case CellType::Text:
        case CellType::Blob: return normalize_label(value.text());
        default: {
            char buffer[40];
            return std::string(buffer, number_text(value, buffer));
        }
    }
}

std::string normalize_period(std::string_view text, SlashOrder order) {
    return period_of_label(normalize_label(text), order);
}

std::string normalize_period(const Cell& value, SlashOrder order) {
    return period_of_label(normalize_label(value), order);
}

PeriodReader period_reader(SlashOrder order) {
    if (order == SlashOrder::DayFirst)
        return [](std::string_view text) { return normalize_period(text, SlashOrder::DayFirst); };
    return [](std::string_view text) { return normalize_period(text, SlashOrder::MonthFirst); };
}

std::optional<double> _simple_number(std::string_view text) {
    static constexpr double POWERS[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    size_t i = 0, n = text.size();
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    uint64_t mantissa = 0;
    size_t digits = 0, fraction = 0;
    for (; i < n && unicode::is_ascii_digit(static_cast<unsigned char>(text[i])); ++i, ++digits)
        mantissa = mantissa * 10 + static_cast<uint64_t>(text[i] - '0');
    if (digits == 0) return std::nullopt;
    if (i < n && (text[i] == ',' || text[i] == '.')) {
        ++i;
        for (; i < n && unicode::is_ascii_digit(static_cast<unsigned char>(text[i])); ++i, ++fraction)
            mantissa = mantissa * 10 + static_cast<uint64_t>(text[i] - '0');
        if (fraction == 0) return std::nullopt;
    }
    if (i != n || digits + fraction > 15) return std::nullopt;
    // Both operands are exact doubles (below 2^53 and a power of ten up to 1e15), so the one
    // correctly rounded division gives exactly the value the full decimal reading gives.
    double value = static_cast<double>(mantissa) / POWERS[fraction];
    return negative ? -value : value;
}

std::optional<double> to_number(std::string_view text) {
    if (auto simple = _simple_number(text)) return simple;
    if (bytewise(text)) return number_of(text);
    std::u32string points = unicode::decode(text);
    return number_of(std::u32string_view(points));
}

std::optional<double> to_number(const Cell& value) {
    switch (value.type) {
        case CellType::Null: return std::nullopt;
        case CellType::Integer: return static_cast<double>(value.integer);
        case CellType::Real:
            if (!std::isfinite(value.real)) return std::nullopt;
            return value.real;
        default: return to_number(value.text());
    }
}

bool contains_year(std::string_view text) {
    if (bytewise(text)) return find_year(text, false) != text.npos;
    std::u32string points = unicode::decode(text);
    return find_year(std::u32string_view(points), false) != std::u32string_view::npos;
}

std::optional<int64_t> day_number(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return std::nullopt;
    static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    int length = DAYS[month - 1] + (month == 2 && leap ? 1 : 0);
    if (day > length) return std::nullopt;
    int64_t y = year - 1;
    int64_t days = y * 365 + y / 4 - y / 100 + y / 400;
    for (int m = 1; m < month; ++m) days += DAYS[m - 1] + (m == 2 && leap ? 1 : 0);
    return days + day;
}

namespace {

// A calendar period's place among numbers: its year plus the part of the year before its first
// day, so that years stay where their numbers are and shorter periods fall inside their year.
double year_position(const CalendarPeriod& period) {
    const int64_t first = period.first_day();
    const int64_t year_start = *day_number(period.year, 1, 1);
    const int64_t next_year = period.year < 9999 ? *day_number(period.year + 1, 1, 1) : year_start + 365;
    return period.year + static_cast<double>(first - year_start) / static_cast<double>(next_year - year_start);
}

template <typename C>
PeriodSortKey sort_key_of(std::basic_string_view<C> t, std::string_view trimmed_utf8) {
    PeriodSortKey key;
    if constexpr (sizeof(C) == 1) {
        if (t.size() >= 7 && t.size() <= 10 && t[4] == '-') {
            if (auto period = calendar_period_of_key(t)) {
                key.rank = 0;
                key.number = year_position(*period);
                key.form = static_cast<int>(period->form);
                return key;
            }
        }
    }
    if (t.size() == 10 && t[4] == C('-') && t[7] == C('-')) {
        bool digits = true;
        for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) digits = digits && is_digit(t[i]);
        if (digits) {
            auto number = [&](size_t from, size_t count) {
                int v = 0;
                for (size_t i = from; i < from + count; ++i) v = v * 10 + digit_of(t[i]);
                return v;
            };
            const CalendarPeriod date{PeriodForm::Date, number(0, 4), number(5, 2), number(8, 2)};
            if (day_number(date.year, date.part, date.day)) {
                key.rank = 0;
                key.number = year_position(date);
                key.form = static_cast<int>(PeriodForm::Date);
                return key;
            }
            key.folded = unicode::case_fold(trimmed_utf8);
            return key;
        }
    }
    std::basic_string<C> with_points(t);
    for (C& c : with_points)
        if (c == C(',')) c = C('.');
    auto number = parse_decimal(std::basic_string_view<C>(with_points), true);
    // NaN has no place in an order; such a key sorts as the text it is.
    if (number && !std::isnan(*number)) {
        key.rank = 0;
        key.number = *number;
        return key;
    }
    key.folded = unicode::case_fold(trimmed_utf8);
    return key;
}

}  // namespace

PeriodSortKey _period_sort_key(std::string_view period) {
    std::string valid = unicode::repair_utf8(period);
    if (is_ascii(valid)) {
        std::string_view t = valid;
        while (!t.empty() && is_space(t.front())) t.remove_prefix(1);
        while (!t.empty() && is_space(t.back())) t.remove_suffix(1);
        return sort_key_of(t, t);
    }
    std::u32string points = unicode::decode(valid);
    std::u32string_view t = points;
    while (!t.empty() && is_space(t.front())) t.remove_prefix(1);
    while (!t.empty() && is_space(t.back())) t.remove_suffix(1);
    return sort_key_of(t, unicode::encode(t));
}

std::string _format_number(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[400];
    double nearest = std::nearbyint(value);
    if (std::fabs(value - nearest) < 1e-7) {
        if (nearest == 0.0) return "0";
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, nearest, std::chars_format::fixed, 0);
        return std::string(buffer, end);
    }
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
    std::string text(buffer, end);
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

std::string _safe_stem(std::string_view text) {
    std::string stem;
    stem.reserve(text.size());
    bool gap = false;
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '.' || c == '-';
        if (!keep) {
            if (!gap) stem.push_back('_');
            gap = true;
            continue;
        }
        gap = false;
        stem.push_back(ch);
    }
    size_t begin = stem.find_first_not_of("._");
    if (begin == std::string::npos) return "brivano_export";
    size_t end = stem.find_last_not_of("._");
    stem = stem.substr(begin, end - begin + 1).substr(0, 120);
    return stem;
}

}  // namespace brivano::core
