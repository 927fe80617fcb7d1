#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brivano::core {

// The length of the longest prefix of `text` that is well-formed UTF-8.
size_t valid_utf8_prefix(std::string_view text);

// `text` with every ill-formed byte sequence replaced by U+FFFD (one per maximal ill-formed
// subpart, as decoders do), or nothing when the text is well-formed already, so that the common
// case costs no copy.
std::optional<std::string> repair_utf8(std::string_view text);

// One Windows-1252 byte appended as UTF-8.
void append_windows_1252(std::string& out, unsigned char byte);

// `text` with its well-formed UTF-8 sequences kept and every byte that belongs to none read as
// Windows-1252: a UTF-8 file with one stray Windows-1252 byte keeps its other characters.
std::string windows_1252_where_not_utf8(std::string_view text);

// `text` without leading and trailing white space, where white space is every character that
// Unicode counts as such (ASCII blanks and controls \t \n \v \f \r \x1c-\x1f, NEL, NBSP, the
// typographic spaces, line and paragraph separators, ideographic space).
std::string_view trim_space(std::string_view text);

// ASCII lower case; other bytes unchanged.
std::string ascii_lower(std::string_view text);

}  // namespace brivano::core
