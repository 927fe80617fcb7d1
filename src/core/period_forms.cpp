/*
 * Reads dates, months and quarters as people write them into CalendarPeriod values, writes those
 * as period keys and reads such keys back. read_period_form trims a label and picks the form
 * readers to try by its first characters. The readers are built from small cursor functions that
 * move the position only on success, and a date leaves them only through date_of, which refuses
 * days that do not exist. Whether a slashed date starts with the day or the month comes in as a
 * SlashOrder, which slash_order_of finds beforehand from a whole column. No state is kept between
 * calls.
 */
#include "core/period_forms.h"

#include "core/normalize.h"
#include "core/unicode.h"

#include <array>
#include <charconv>
#include <vector>

namespace brivano::core {

namespace {

bool ascii_digit(char c) { return c >= '0' && c <= '9'; }
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A run of ASCII digits at `pos` of `min`..`max` digits, not followed by a further digit.
std::optional<int> digits_at(std::string_view t, size_t& pos, size_t min, size_t max) {
    size_t end = pos;
    while (end < t.size() && ascii_digit(t[end])) ++end;
    // The whole run is measured before it is judged, so "123" with a maximum of 2 fails instead of
    // giving 12 and leaving a stray 3.
    size_t count = end - pos;
    if (count < min || count > max) return std::nullopt;
    // Callers ask for at most 9 digits, so the value fits a 32-bit int.
    int value = 0;
    for (size_t i = pos; i < end; ++i) value = value * 10 + (t[i] - '0');
    pos = end;
    return value;
}

// A year of the period forms: 19 or 20 and two digits.
std::optional<int> year_at(std::string_view t, size_t& pos) {
    // Works on a copy, because digits_at has already moved on when a number such as 1850 turns out
    // to be no year; the caller's position must stay put then.
    size_t at = pos;
    auto year = digits_at(t, at, 4, 4);
    if (!year || *year < 1900 || *year > 2099) return std::nullopt;
    pos = at;
    return year;
}

bool char_at(std::string_view t, size_t& pos, char c) {
    if (pos < t.size() && t[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// The rest of a date: nothing, or a blank or "T" and a time of day ("10:00", "10:00:00.5",
// "10:00:00Z", "10:00+01:00").
bool time_rest(std::string_view t, size_t pos) {
    // Only the shape of the time counts, as its values do not enter the period. Whatever is left
    // over at the end makes the whole label fail.
    if (pos == t.size()) return true;
    if (t[pos] != ' ' && t[pos] != 'T') return false;
    ++pos;
    if (!digits_at(t, pos, 1, 2) || !char_at(t, pos, ':') || !digits_at(t, pos, 2, 2)) return false;
    if (char_at(t, pos, ':')) {
        if (!digits_at(t, pos, 2, 2)) return false;
        if (char_at(t, pos, '.') && !digits_at(t, pos, 1, 9)) return false;
    }
    if (pos == t.size()) return true;
    if (t[pos] == 'Z') return pos + 1 == t.size();
    if (t[pos] == '+' || t[pos] == '-') {
        ++pos;
        const size_t begin = pos;
        // An offset of three digits is refused: "+01" and "+0100" pass, "+010" does not. Only two
        // digits may be followed by a colon and minutes; after "+0100" a colon stays unread and
        // fails the end test.
        if (!digits_at(t, pos, 2, 4) || (pos - begin) % 2 != 0) return false;
        if (pos - begin == 2 && char_at(t, pos, ':') && !digits_at(t, pos, 2, 2)) return false;
        return pos == t.size();
    }
    // A blank before a zone letter or "Uhr" is still part of the time.
    std::string_view tail = t.substr(pos);
    return tail == " Uhr" || tail == " UTC" || tail == " Z";
}

std::optional<CalendarPeriod> date_of(int year, int month, int day) {
    // day_number tests month and day together, so readers hand over raw numbers: 31.02.2021 ends
    // here as nothing, and so does a month 13.
    if (!day_number(year, month, day)) return std::nullopt;
    return CalendarPeriod{PeriodForm::Date, year, month, day};
}

// Neither helper checks its part. Callers make sure of 1..12 or 1..4 first, because key() turns
// the part straight into digits.
CalendarPeriod month_of(int year, int month) { return CalendarPeriod{PeriodForm::Month, year, month, 1}; }
CalendarPeriod quarter_of(int year, int quarter) { return CalendarPeriod{PeriodForm::Quarter, year, quarter, 1}; }

// Forms that start with the year: "2021-03-01", "2021/03/01", "2021-03", "2021M03", "2021-Q1",
// "2021Q1", "2021 Q1".
std::optional<CalendarPeriod> year_first(std::string_view t) {
    size_t pos = 0;
    auto year = year_at(t, pos);
    // A bare year gives nothing here, and the test also guards the read of t[pos] below.
    if (!year || pos == t.size()) return std::nullopt;
    const char separator = t[pos];
    if (separator == '-' || separator == '/') {
        // Tried on a copy: in "2021-Q1" no digits follow the separator, so the code after this
        // block starts again at the "-".
        size_t at = pos + 1;
        if (auto month = digits_at(t, at, 2, 2)) {
            if (at == t.size()) {
                if (separator == '-' && *month >= 1 && *month <= 12) return month_of(*year, *month);
                return std::nullopt;  // "2010/11" is a season, not a month
            }
            // Both separators must be the same; "2021-03/01" is no date.
            if (!char_at(t, at, separator)) return std::nullopt;
            auto day = digits_at(t, at, 2, 2);
            if (!day || !time_rest(t, at)) return std::nullopt;
            return date_of(*year, *month, *day);
        }
    }
    size_t at = pos;
    if (t[at] == 'M' || t[at] == 'm') {
        ++at;
        auto month = digits_at(t, at, 2, 2);
        if (month && at == t.size() && *month >= 1 && *month <= 12) return month_of(*year, *month);
        return std::nullopt;
    }
    // At most one "-" or blank is passed over, so "2021Q1", "2021-Q1" and "2021 Q1" all meet at
    // the letter.
    if (t[at] == '-' || t[at] == ' ') ++at;
    if (at < t.size() && (t[at] == 'Q' || t[at] == 'q')) {
        ++at;
        auto quarter = digits_at(t, at, 1, 1);
        if (quarter && at == t.size() && *quarter >= 1 && *quarter <= 4) return quarter_of(*year, *quarter);
    }
    return std::nullopt;
}

// Forms of numbers that end with the year: "01.03.2021", "1.3.2021", "03/01/2021", "03.2021",
// "3/2021", each date possibly followed by a time.
std::optional<CalendarPeriod> numbers_first(std::string_view t, SlashOrder order) {
    size_t pos = 0;
    size_t first_begin = pos;
    auto first = digits_at(t, pos, 1, 2);
    if (!first || pos == t.size()) return std::nullopt;
    const size_t first_digits = pos - first_begin;
    const char separator = t[pos];
    if (separator != '.' && separator != '/') return std::nullopt;
    ++pos;
    // The number after the separator is tried as a year first, on a copy. In "03.2021" that
    // succeeds and gives a month; in "01.03.2021" it fails at "03" and pos is still in place to
    // read the second number.
    size_t at = pos;
    if (auto year = year_at(t, at); year && at == t.size()) {
        // A dotted month has two digits, so that "1.2024" stays a number.
        if (separator == '.' && first_digits != 2) return std::nullopt;
        if (*first < 1 || *first > 12) return std::nullopt;
        return month_of(*year, *first);
    }
    auto second = digits_at(t, pos, 1, 2);
    if (!second || !char_at(t, pos, separator)) return std::nullopt;
    auto year = year_at(t, pos);
    if (!year || !time_rest(t, pos)) return std::nullopt;
    // Dotted dates are day first whatever the order says. "03/01/2021" becomes 2021-03-01 with
    // MonthFirst and 2021-01-03 with DayFirst. Numbers that do not fit the order are not swapped:
    // "13/01/2021" with MonthFirst gives nothing.
    if (separator == '.' || order == SlashOrder::DayFirst) return date_of(*year, *second, *first);
    return date_of(*year, *first, *second);
}

// "Q1 2021", "Q1/2021", "Q1-2021", "1. Quartal 2021", "1 Quartal 2021", "Quartal 1/2021",
// "Quartal 1 2021", "I/2021" .. "IV/2021".
std::optional<CalendarPeriod> quarter_first(std::string_view t) {
    size_t pos = 0;
    std::optional<int> quarter;
    // Shared end of the word and "Q" forms: exactly one of the given separators, then a year up to
    // the end of the text. It also checks the quarter, so the branches below may store a failed or
    // out-of-range digit without testing it.
    auto year_after = [&](std::string_view separators) -> std::optional<CalendarPeriod> {
        if (pos >= t.size() || separators.find(t[pos]) == std::string_view::npos) return std::nullopt;
        ++pos;
        auto year = year_at(t, pos);
        if (!year || pos != t.size() || !quarter || *quarter < 1 || *quarter > 4) return std::nullopt;
        return quarter_of(*year, *quarter);
    };
    constexpr std::string_view QUARTAL = "quartal";
    auto quartal_at = [&](size_t at) {
        // The length is tested first, since the loop reads t[at + i] unchecked.
        if (t.size() < at + QUARTAL.size()) return false;
        for (size_t i = 0; i < QUARTAL.size(); ++i)
            if (ascii_lower(t[at + i]) != QUARTAL[i]) return false;
        return true;
    };
    // Must come before the "Q" branch: "Quartal" starts with the same letter, and that branch
    // would give up at the "u".
    if (quartal_at(0)) {
        pos = QUARTAL.size();
        if (!char_at(t, pos, ' ')) return std::nullopt;
        quarter = digits_at(t, pos, 1, 1);
        return year_after(" /");
    }
    if (t[0] == 'Q' || t[0] == 'q') {
        pos = 1;
        quarter = digits_at(t, pos, 1, 1);
        return year_after(" /-");
    }
    if (ascii_digit(t[0])) {
        quarter = digits_at(t, pos, 1, 1);
        // The result is ignored on purpose, as the dot is optional: "1. Quartal 2021" and "1
        // Quartal 2021" both go on at the blank.
        char_at(t, pos, '.');
        if (!char_at(t, pos, ' ') || !quartal_at(pos)) return std::nullopt;
        pos += QUARTAL.size();
        return year_after(" ");
    }
    // The slash belongs to each numeral, so "II/2021" does not match "I/" and the order of the
    // entries does not matter.
    static constexpr std::array<std::string_view, 4> ROMAN = {"I/", "II/", "III/", "IV/"};
    for (int q = 0; q < 4; ++q) {
        if (!t.starts_with(ROMAN[q])) continue;
        pos = ROMAN[q].size();
        auto year = year_at(t, pos);
        if (year && pos == t.size()) return quarter_of(*year, q + 1);
    }
    return std::nullopt;
}

// The month a word names, German or English, written out or abbreviated, in any case; 0 for any
// other word. `word` is already lower case (ASCII letters, "ä" as its UTF-8 bytes).
int month_of_word(std::string_view word) {
    struct Name {
        std::string_view word;
        int month;
    };
    static constexpr Name NAMES[] = {
        {"januar", 1},    {"january", 1},   {"jan", 1},   {"jänner", 1},    {"jän", 1},       {"februar", 2},
        {"february", 2},  {"feb", 2},       {"feber", 2}, {"märz", 3},      {"maerz", 3},     {"march", 3},
        {"mär", 3},       {"mrz", 3},       {"mar", 3},   {"april", 4},     {"apr", 4},       {"mai", 5},
        {"may", 5},       {"juni", 6},      {"june", 6},  {"jun", 6},       {"juli", 7},      {"july", 7},
        {"jul", 7},       {"august", 8},    {"aug", 8},   {"september", 9}, {"sept", 9},      {"sep", 9},
        {"oktober", 10},  {"october", 10},  {"okt", 10},  {"oct", 10},      {"november", 11}, {"nov", 11},
        {"dezember", 12}, {"december", 12}, {"dez", 12},  {"dec", 12},
    };
    // Whole words are compared, so "jan" cannot match inside "januar". Names with "ä" match only
    // if this source is compiled with UTF-8 literals, the bytes named_month builds.
    for (const Name& name : NAMES)
        if (name.word == word) return name.month;
    return 0;
}

// "Jan 1 2000", "1 Jan 2000", "January 1, 2000", "1. Januar 2021", "1. Jan. 2021", "01-Jan-2000",
// "März 2021", "Mar 2021": a month word with a year, and with a day before or after the word.
std::optional<CalendarPeriod> named_month(std::string_view t) {
    struct Token {
        bool number;
        std::string text;
        size_t digits = 0;
        int value = 0;
    };
    std::vector<Token> tokens;
    size_t pos = 0;
    bool word_seen = false;
    // Separators are dropped in any number and mix, so "1. Jan. 2021" and "1-Jan-2021" give the
    // same three tokens: 1, jan, 2021. The order of the tokens alone decides the reading.
    while (pos < t.size()) {
        const char c = t[pos];
        if (c == ' ' || c == '.' || c == ',' || c == '-') {
            ++pos;
            continue;
        }
        if (tokens.size() == 3) return std::nullopt;
        if (ascii_digit(c)) {
            size_t begin = pos;
            auto value = digits_at(t, pos, 1, 4);
            if (!value) return std::nullopt;
            tokens.push_back(Token{true, {}, pos - begin, *value});
            continue;
        }
        std::string word;
        while (pos < t.size()) {
            const auto b = static_cast<unsigned char>(t[pos]);
            if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')) {
                word.push_back(ascii_lower(t[pos]));
                ++pos;
            } else if (b == 0xC3 && pos + 1 < t.size() &&
                       (static_cast<unsigned char>(t[pos + 1]) == 0xA4 ||
                        static_cast<unsigned char>(t[pos + 1]) == 0x84)) {
                word.append("\xC3\xA4");  // ä, Ä
                pos += 2;
            } else {
                break;
            }
        }
        // An empty word means a character that fits neither a number, a separator nor a month
        // name, such as "/". A second word ends the attempt too, so at most one token is not a
        // number.
        if (word.empty() || word_seen) return std::nullopt;
        word_seen = true;
        tokens.push_back(Token{false, std::move(word)});
    }
    auto year_of = [](const Token& token) -> std::optional<int> {
        if (!token.number || token.digits != 4 || token.value < 1900 || token.value > 2099) return std::nullopt;
        return token.value;
    };
    auto day_of = [](const Token& token) -> std::optional<int> {
        // The count of digits is tested because the value has lost its leading zeros: "001" is no
        // day. Values such as 0 or 45 are left to date_of.
        if (!token.number || token.digits > 2) return std::nullopt;
        return token.value;
    };
    if (tokens.size() == 2 && !tokens[0].number) {
        int month = month_of_word(tokens[0].text);
        auto year = year_of(tokens[1]);
        if (month && year) return month_of(*year, month);
        return std::nullopt;
    }
    if (tokens.size() != 3) return std::nullopt;
    auto year = year_of(tokens[2]);
    if (!year) return std::nullopt;
    // The year is last in both orders; only word and day change places. "January 1, 2000" takes
    // the day from tokens[1], "1 Jan 2000" from tokens[0].
    const bool word_first = !tokens[0].number;
    const Token& word = word_first ? tokens[0] : tokens[1];
    auto day = day_of(word_first ? tokens[1] : tokens[0]);
    // Three plain numbers, as in "01-02-2000", have no word and stop here with month 0.
    int month = word.number ? 0 : month_of_word(word.text);
    if (!month || !day) return std::nullopt;
    return date_of(*year, month, *day);
}

// The slashed full date "a/b/YYYY" (each of a and b one or two digits), possibly with a time:
// its first number, else nothing.
std::optional<int> slashed_date_first_number(std::string_view t) {
    // Follows the slashed path of numbers_first but assumes no order, since its result is what
    // settles the order.
    size_t pos = 0;
    auto first = digits_at(t, pos, 1, 2);
    if (!first || !char_at(t, pos, '/') || !digits_at(t, pos, 1, 2) || !char_at(t, pos, '/')) return std::nullopt;
    if (!year_at(t, pos) || !time_rest(t, pos)) return std::nullopt;
    return first;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && unicode::is_ascii_space(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && unicode::is_ascii_space(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string CalendarPeriod::key() const {
    // The longest key, a date, takes 10 of the 16 characters. The year gets room for four digits,
    // so it must not exceed 9999.
    char buffer[16];
    auto two = [](char* at, int value) {
        at[0] = static_cast<char>('0' + value / 10);
        at[1] = static_cast<char>('0' + value % 10);
    };
    char* end = std::to_chars(buffer, buffer + 4, year).ptr;
    switch (form) {
        case PeriodForm::Year: break;
        case PeriodForm::Quarter:
            *end++ = '-';
            *end++ = 'Q';
            *end++ = static_cast<char>('0' + part);
            break;
        case PeriodForm::Month:
            *end++ = '-';
            two(end, part);
            end += 2;
            break;
        case PeriodForm::Date:
            *end++ = '-';
            two(end, part);
            end += 2;
            *end++ = '-';
            two(end, day);
            end += 2;
            break;
    }
    return std::string(buffer, end);
}

int64_t CalendarPeriod::first_day() const {
    int month = 1, first = 1;
    // First month of the quarter: part 3 gives 3 * 2 + 1 = 7, July.
    if (form == PeriodForm::Quarter) month = 3 * (part - 1) + 1;
    if (form == PeriodForm::Month || form == PeriodForm::Date) month = part;
    if (form == PeriodForm::Date) first = day;
    // A date filled in by hand may not exist; it gives 0, the day before 1 January of year 1.
    return day_number(year, month, first).value_or(0);
}

std::optional<CalendarPeriod> read_period_form(std::string_view label, SlashOrder order) {
    std::string_view t = trimmed(label);
    // Six bytes is the shortest form, as in "2021Q1" or "3/2021". The test also turns away empty
    // labels, on which the readers' access to t[0] relies. Lengths are in bytes, so "ä" counts as
    // two.
    if (t.size() < 6 || t.size() > 40) return std::nullopt;
    const char c = t[0];
    if (ascii_digit(c)) {
        // Four leading digits can only be a year, as the other forms start with at most two, so
        // there is nothing else to try.
        if (t.size() >= 4 && ascii_digit(t[1]) && ascii_digit(t[2]) && ascii_digit(t[3])) return year_first(t);
        // Each reader starts again from the beginning of the text. "1. Januar 2021" fails here at
        // the blank after the dot, then in quarter_first for want of "quartal", and named_month
        // reads it as 2021-01-01.
        if (auto found = numbers_first(t, order)) return found;
        if (auto found = quarter_first(t)) return found;
        return named_month(t);
    }
    if (auto found = quarter_first(t)) return found;
    return named_month(t);
}

bool is_period_form(std::string_view label) {
    // Both orders are needed: "13/01/2021" is a date only with the day first, "01/13/2021" only
    // with the month first.
    return read_period_form(label, SlashOrder::MonthFirst) || read_period_form(label, SlashOrder::DayFirst);
}

bool slash_date_day_first(std::string_view label) {
    auto first = slashed_date_first_number(trimmed(label));
    return first && *first > 12;
}

SlashOrder slash_order_of(const Table& table, size_t column) {
    if (column >= table.width()) return SlashOrder::MonthFirst;
    const size_t rows = table.row_count();
    std::string_view last;
    for (size_t r = 0; r < rows; ++r) {
        // The lower bound of eight bytes is the shortest slashed date, "1/3/2021".
        const Cell& cell = table.cell(r, column);
        // Only short texts with a slash can be slashed dates; a column repeats its texts in runs.
        if (cell.type != CellType::Text || cell.size < 8 || cell.size > 48) continue;
        std::string_view text = cell.text();
        if (text.size() == last.size() && text == last) continue;
        last = text;
        if (text.find('/') != std::string_view::npos && slash_date_day_first(text)) return SlashOrder::DayFirst;
    }
    return SlashOrder::MonthFirst;
}

SlashOrder slash_order_of(std::span<const std::string> labels) {
    // One telling label decides for all: with "03/01/2021" and "25/01/2021" the 25 makes the order
    // day first, so the first label is later read as 2021-01-03.
    for (const std::string& label : labels)
        if (label.size() >= 8 && label.find('/') != std::string::npos && slash_date_day_first(label))
            return SlashOrder::DayFirst;
    return SlashOrder::MonthFirst;
}

// Stricter in shape than read_period_form but wider in years: 1 to 9999 are taken, while a time or
// any other text behind the key gives nothing.
std::optional<CalendarPeriod> calendar_period_of_key(std::string_view key) {
    key = trimmed(key);
    auto digits = [&](size_t from, size_t count) -> std::optional<int> {
        if (from + count > key.size()) return std::nullopt;
        int value = 0;
        for (size_t i = from; i < from + count; ++i) {
            if (!ascii_digit(key[i])) return std::nullopt;
            value = value * 10 + (key[i] - '0');
        }
        return value;
    };
    auto year = digits(0, 4);
    if (!year || *year < 1) return std::nullopt;
    if (key.size() == 4) return CalendarPeriod{PeriodForm::Year, *year, 1, 1};
    // key[4] exists here: four digits were read and a key of exactly four has already returned.
    if (key[4] != '-') return std::nullopt;
    if (key.size() == 7 && key[5] == 'Q') {
        auto quarter = digits(6, 1);
        if (quarter && *quarter >= 1 && *quarter <= 4) return quarter_of(*year, *quarter);
        return std::nullopt;
    }
    // A "Q" key of another length, such as "2021-Q12", fails here because "Q" is no digit.
    auto month = digits(5, 2);
    if (!month || *month < 1 || *month > 12) return std::nullopt;
    if (key.size() == 7) return month_of(*year, *month);
    if (key.size() != 10 || key[7] != '-') return std::nullopt;
    auto day = digits(8, 2);
    if (!day) return std::nullopt;
    return date_of(*year, *month, *day);
}

}  // namespace brivano::core
