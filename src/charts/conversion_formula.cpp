/*
 * Turns a typed conversion formula into a factor and a unit, and formats both as text.
 * parse_conversion_formula walks a trimmed copy of the text with Scanner, and scan_number settles
 * where the number ends and the unit begins. That slice goes to parse_formula_number, which
 * rewrites separators and digits into plain ASCII before read_decimal computes the value. Failures
 * come back as a German message inside Parsed, and nothing is kept between calls.
 */
#include "charts/conversion_formula.h"

#include "charts/decimal_text.h"
#include "core/unicode.h"

#include <array>
#include <cmath>

namespace brivano::charts {

namespace unicode = core::unicode;

namespace {

// A cursor over UTF-8 text that looks at one code point at a time.
class Scanner {
public:
    // Holds only a view, so the scanned text must outlive the scanner and stay unchanged.
    explicit Scanner(std::string_view text) : text_(text) {}

    std::size_t pos() const { return pos_; }
    // Positions are byte offsets; pass one obtained from pos(), or moved past known ASCII text, so
    // that decoding never starts inside a code point.
    void seek(std::size_t pos) { pos_ = pos; }
    bool done() const { return pos_ >= text_.size(); }
    std::string_view rest() const { return text_.substr(pos_); }
    std::string_view slice(std::size_t from, std::size_t to) const { return text_.substr(from, to - from); }

    // Decodes on a copy of the position, so the cursor stays put. The end also reads as U'\0',
    // which is why take and take_digit test done() first.
    char32_t peek() const {
        std::size_t at = pos_;
        return done() ? U'\0' : unicode::next_code_point(text_, at);
    }
    void advance() { unicode::next_code_point(text_, pos_); }

    bool take(char32_t c) {
        if (done() || peek() != c) return false;
        advance();
        return true;
    }
    bool take_digit() {
        if (done() || unicode::digit_value(peek()) < 0) return false;
        advance();
        return true;
    }
    std::size_t take_digits() {
        std::size_t count = 0;
        while (take_digit()) ++count;
        return count;
    }
    void skip_blanks() {
        while (!done() && unicode::is_white_space(peek())) advance();
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// A formula number: [sign] digits [digits, points and blanks ending in a digit] [("," | ".")
// digits] [exponent]. Greedy, as the user reads it: the middle part runs to the last digit before
// anything else. Leaves the scanner behind the number; false (scanner unmoved) when there is none.
bool scan_number(Scanner& s) {
    const std::size_t start = s.pos();
    if (!s.take(U'+')) s.take(U'-');
    if (s.take_digits() == 0) {
        s.seek(start);
        return false;
    }
    // end moves only past a digit, so trailing blanks and points are handed back: in "1 000 GWh"
    // the number stops after "1 000" and " GWh" is left for the unit.
    std::size_t end = s.pos();
    while (!s.done()) {
        char32_t c = s.peek();
        bool digit = unicode::digit_value(c) >= 0;
        if (!digit && c != U'.' && !unicode::is_white_space(c)) break;
        s.advance();
        if (digit) end = s.pos();
    }
    s.seek(end);
    const std::size_t before_fraction = s.pos();
    // The loop above has already taken points that digits follow, so a fraction still open here
    // starts with a comma, as in "0,001". A comma with no digit behind it is given back to the
    // unit.
    if ((s.take(U'.') || s.take(U',')) && s.take_digits() == 0) s.seek(before_fraction);
    const std::size_t before_exponent = s.pos();
    // An e without exponent digits belongs to the unit: "1000EUR" gives 1000 and "EUR".
    if (s.take(U'e') || s.take(U'E')) {
        if (!s.take(U'+')) s.take(U'-');
        if (s.take_digits() == 0) s.seek(before_exponent);
    }
    return true;
}

// Matched as case-sensitive prefixes; no entry is a prefix of another, so their order has no
// effect.
constexpr std::array<std::string_view, 6> VARIABLES = {"Zahl", "zahl", "Wert", "wert", "x", "X"};

// The German thousands grouping of a point-only number: [sign] one to three digits, then groups
// of "." and exactly three digits. A first group of "0" or starting with "0" is a decimal number
// ("0.001"), never a group.
bool is_point_grouped(std::string_view ascii) {
    std::size_t pos = 0;
    if (pos < ascii.size() && (ascii[pos] == '+' || ascii[pos] == '-')) ++pos;
    std::size_t head = pos;
    while (pos < ascii.size() && ascii[pos] >= '0' && ascii[pos] <= '9') ++pos;
    if (pos - head < 1 || pos - head > 3 || ascii[head] == '0') return false;
    bool grouped = false;
    while (pos < ascii.size()) {
        // The length test also keeps the three reads below inside the text. "12.345.678" passes,
        // while "1.5" fails here and stays a decimal number.
        if (ascii[pos] != '.' || ascii.size() - pos < 4) return false;
        for (std::size_t i = pos + 1; i < pos + 4; ++i)
            if (ascii[i] < '0' || ascii[i] > '9') return false;
        pos += 4;
        grouped = true;
    }
    return grouped;
}

// "inf", "infinity" and "nan" with an optional sign, in any letter case: texts Python's float()
// reads, which are numbers for this purpose, only not finite ones.
bool names_non_finite(std::string_view ascii) {
    if (!ascii.empty() && (ascii.front() == '+' || ascii.front() == '-')) ascii.remove_prefix(1);
    std::string lower(ascii);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower == "inf" || lower == "infinity" || lower == "nan";
}

}  // namespace

std::string formula_number_unreadable_message(std::string_view text) {
    return "Die Formelzahl ist nicht lesbar: " + unicode::repair_utf8(text);
}

Parsed<double> parse_formula_number(std::string_view text) {
    // Without blanks, with every decimal digit as its ASCII digit.
    std::string compact;
    compact.reserve(text.size());
    bool has_comma = false;
    bool has_point = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t c = unicode::next_code_point(text, pos);
        if (unicode::is_white_space(c)) continue;
        int digit = unicode::digit_value(c);
        if (digit >= 0) c = static_cast<char32_t>(U'0' + digit);
        has_comma = has_comma || c == U',';
        has_point = has_point || c == U'.';
        unicode::append_utf8(compact, c);
    }
    if (compact.empty()) return Parsed<double>::failure(FORMULA_NUMBER_MISSING_MESSAGE);

    std::string plain;
    plain.reserve(compact.size());
    // Points go and the comma becomes the decimal point, so "1.234,5" reads as "1234.5". A second
    // comma becomes a second point, which read_decimal refuses.
    if (has_comma && has_point) {
        for (char c : compact)
            if (c != '.') plain.push_back(c == ',' ? '.' : c);
    } else if (has_comma) {
        for (char c : compact) plain.push_back(c == ',' ? '.' : c);
    } else if (has_point && is_point_grouped(compact)) {
        for (char c : compact)
            if (c != '.') plain.push_back(c);
    } else {
        plain = std::move(compact);
    }

    auto number = read_decimal(plain);
    if (!number) {
        if (names_non_finite(plain)) return Parsed<double>::failure(FORMULA_NUMBER_NOT_FINITE_MESSAGE);
        return Parsed<double>::failure(formula_number_unreadable_message(text));
    }
    // read_decimal gives an infinity for a number too large for double, such as "1e999".
    if (!std::isfinite(*number)) return Parsed<double>::failure(FORMULA_NUMBER_NOT_FINITE_MESSAGE);
    return {*number, {}};
}

Parsed<ConversionFormula> parse_conversion_formula(std::string_view text) {
    std::string formula = unicode::trim(text);
    if (!formula.empty() && formula.front() == '=') formula = unicode::trim(std::string_view(formula).substr(1));

    Scanner s(formula);
    if (s.take(U'=')) s.skip_blanks();
    std::string_view rest = s.rest();
    bool named = false;
    for (std::string_view variable : VARIABLES) {
        if (rest.substr(0, variable.size()) == variable) {
            s.seek(s.pos() + variable.size());
            named = true;
            break;
        }
    }
    if (!named) return Parsed<ConversionFormula>::failure(FORMULA_SYNTAX_MESSAGE);
    s.skip_blanks();

    // Kept for an operator that no number follows: in "x /h" the scanner returns here, the unit
    // becomes "/h" and the factor stays 1.
    const std::size_t after_variable = s.pos();
    char32_t op = s.peek();
    std::optional<std::string_view> number_text;
    if (op == U'*' || op == U'/') {
        s.advance();
        s.skip_blanks();
        const std::size_t number_start = s.pos();
        if (scan_number(s))
            number_text = s.slice(number_start, s.pos());
        else
            s.seek(after_variable);
    }
    ConversionFormula result;
    result.unit = unicode::trim(s.rest());
    if (!number_text) return {std::move(result), {}};

    Parsed<double> number = parse_formula_number(*number_text);
    if (!number) return Parsed<ConversionFormula>::failure(number.error);
    if (op == U'/') {
        // Values this close to zero count as zero, including those read_decimal underflows to 0,
        // so the factor stays at about 1e15 or less in size. "Zahl/1000" passes and gives 0.001.
        if (std::fabs(*number.value) < 1e-15)
            return Parsed<ConversionFormula>::failure(FORMULA_DIVISION_BY_ZERO_MESSAGE);
        result.factor = 1.0 / *number.value;
    } else {
        result.factor = *number.value;
    }
    return {std::move(result), {}};
}

// The text is rounded: 1/3600 becomes "0.000277777777778", so reading it back need not give the
// same double.
std::string factor_text(double factor) { return general_text_12(factor); }

std::string conversion_active_message(const ConversionFormula& formula) {
    return "Umrechnung aktiv: Faktor " + factor_text(formula.factor) + ", Einheit " +
           (formula.unit.empty() ? std::string("(keine)") : formula.unit);
}

}  // namespace brivano::charts
