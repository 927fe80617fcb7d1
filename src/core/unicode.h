#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Unicode rules the data core relies on: white space is the White_Space property, a digit is any
// character of the category Nd, case folding is full folding (so "ß" folds to "ss"). Texts are
// UTF-8; invalid byte sequences read as U+FFFD wherever a text is decoded, so no input is ever
// undefined.
namespace brivano::core::unicode {

constexpr char32_t REPLACEMENT = 0xFFFD;

inline bool is_ascii(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

// The ASCII part of the White_Space property (TAB, LF, VT, FF, CR, SPACE).
inline bool is_ascii_space(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
inline bool is_ascii_digit(unsigned char c) { return c >= '0' && c <= '9'; }

bool is_white_space(char32_t c);
// Whether the text holds a letter (general category L: Lu, Ll, Lt, Lm, Lo) of any script.
bool has_letter(std::string_view text);
// The value 0..9 of a decimal digit of any script, -1 for any other character.
int digit_value(char32_t c);

// Decodes the code point at `pos` and advances `pos`; an invalid sequence gives U+FFFD.
char32_t next_code_point(std::string_view text, size_t& pos);
void append_utf8(std::string& out, char32_t c);
std::u32string decode(std::string_view text);
std::string encode(std::u32string_view text);

// The text itself when it is valid UTF-8, otherwise a copy with U+FFFD for every bad sequence.
bool is_valid_utf8(std::string_view text);
std::string repair_utf8(std::string_view text);

// The text without White_Space characters at either end (invalid UTF-8 repaired).
std::string trim(std::string_view text);

// Whether the text is valid UTF-8 whose non-ASCII characters are neither white space nor
// digits. Rules that look only for white space and digits may then treat its bytes one by one,
// as they would an ASCII text, without decoding it.
bool is_plain_utf8(std::string_view text);

// Byte length of the first `count` characters of valid UTF-8 text (all of it when shorter).
size_t prefix_bytes(std::string_view text, size_t count);

// Full case folding.
std::string case_fold(std::string_view text);
// Canonical composition (NFC): "u" followed by a combining diaeresis becomes "ü", as many file
// systems hand out names decomposed.
std::string compose(std::string_view text);
// Lower case mapping of the root locale (as Python's str.lower).
std::string to_lower(std::string_view text);

}  // namespace brivano::core::unicode
