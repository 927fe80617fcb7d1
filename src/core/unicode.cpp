/*
 * Decodes, checks, repairs and maps UTF-8 text, with ICU supplying the character data. Reading
 * goes through next_code_point, which turns a bad sequence into U+FFFD, and writing code points
 * goes through append_utf8; decode and encode are loops over these two. Trimming, case mapping and
 * composition of non-ASCII text work on a repaired copy, so they give valid UTF-8 even for damaged
 * input. Pure ASCII skips ICU in the case and composition functions.
 */
#include "core/unicode.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace brivano::core::unicode {

bool is_white_space(char32_t c) {
    if (c < 0x80) return is_ascii_space(static_cast<unsigned char>(c));
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool has_letter(std::string_view text) {
    for (size_t pos = 0; pos < text.size();) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (byte < 0x80) {
            // Setting bit 0x20 maps A-Z onto a-z, so one range test covers both cases; '@' and '['
            // become 0x60 and 0x7B, just outside it.
            if ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z') return true;
            ++pos;
            continue;
        }
        const char32_t c = next_code_point(text, pos);
        if (c != REPLACEMENT && u_isalpha(static_cast<UChar32>(c))) return true;
    }
    return false;
}

// The category test comes first, so a superscript two (U+00B2, category No) gives -1, while the
// Arabic-Indic three (U+0663) gives 3.
int digit_value(char32_t c) {
    if (c < 0x80) return is_ascii_digit(static_cast<unsigned char>(c)) ? static_cast<int>(c - '0') : -1;
    if (u_charType(static_cast<UChar32>(c)) != U_DECIMAL_DIGIT_NUMBER) return -1;
    return u_charDigitValue(static_cast<UChar32>(c));
}

// `pos` must be below text.size(), because U8_NEXT reads the first byte without a check. It
// consumes at least one byte even when the sequence is bad, which is what lets the loops over this
// function end.
char32_t next_code_point(std::string_view text, size_t& pos) {
    UChar32 c;
    int32_t i = 0;
    // Long texts are decoded in windows so that the int32 offsets of ICU's macro never overflow.
    const auto* base = reinterpret_cast<const uint8_t*>(text.data()) + pos;
    int32_t length = static_cast<int32_t>(std::min<size_t>(text.size() - pos, 1 << 30));
    U8_NEXT(base, i, length, c);
    pos += static_cast<size_t>(i);
    return c < 0 ? REPLACEMENT : static_cast<char32_t>(c);
}

void append_utf8(std::string& out, char32_t c) {
    // Surrogates and values above U+10FFFF have no UTF-8 form; replacing them here keeps the
    // output valid for any input.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = REPLACEMENT;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // The top four bits go into the lead byte and two groups of six follow: U+20AC becomes E2
        // 82 AC.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::u32string decode(std::string_view text) {
    std::u32string out;
    // A code point takes at least one byte, so the byte count is an upper bound and the string
    // never regrows.
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) out.push_back(next_code_point(text, pos));
    return out;
}

std::string encode(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) append_utf8(out, c);
    return out;
}

namespace {

// Walks the non-ASCII characters of a text; false at the first invalid sequence or at the first
// character `reject` refuses.
template <class Reject>
bool all_non_ascii(std::string_view text, Reject reject) {
    // ASCII bytes are skipped without asking `reject`, so a predicate only has to judge characters
    // from U+0080 up.
    size_t pos = 0;
    while (pos < text.size()) {
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        size_t start = pos;
        char32_t c = next_code_point(text, pos);
        // A genuine U+FFFD is three bytes long and valid; a replaced sequence is not.
        if (c == REPLACEMENT && text.substr(start, pos - start) != "\xEF\xBF\xBD") return false;
        if (reject(c)) return false;
    }
    return true;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    return all_non_ascii(text, [](char32_t) { return false; });
}

bool is_plain_utf8(std::string_view text) {
    // ASCII blanks and digits do not make this false, since they never reach the predicate.
    return all_non_ascii(text, [](char32_t c) { return is_white_space(c) || digit_value(c) >= 0; });
}

size_t prefix_bytes(std::string_view text, size_t count) {
    size_t pos = 0;
    // Counts code points, not bytes: two characters of "aüb" are 1 + 2 = 3 bytes.
    for (size_t n = 0; n < count && pos < text.size(); ++n) next_code_point(text, pos);
    return pos;
}

std::string repair_utf8(std::string_view text) {
    if (is_valid_utf8(text)) return std::string(text);
    // Each U+FFFD takes three bytes, so the repaired text can be longer than the input.
    return encode(decode(text));
}

std::string trim(std::string_view text) {
    // Works on code points so that multi-byte white space can be tested from the back as well. For
    // a text of nothing but white space the first loop runs to the end, the second does not move,
    // and the result is empty.
    std::string valid = repair_utf8(text);
    std::u32string points = decode(valid);
    size_t begin = 0, end = points.size();
    while (begin < end && is_white_space(points[begin])) ++begin;
    while (end > begin && is_white_space(points[end - 1])) --end;
    return encode(std::u32string_view(points).substr(begin, end - begin));
}

namespace {

// `map` writes at most out.size() bytes and returns the length the full result needs, which may be
// larger. When the text is too long or ICU reports an error, the caller gets the repaired text
// unmapped.
template <typename Map>
std::string map_case(std::string_view text, Map map) {
    std::string source = repair_utf8(text);
    // ICU counts in int32; texts beyond that size are no labels anyone compares.
    if (source.size() > (1u << 28)) return source;
    std::string out;
    // Case mapping grows a text by at most a factor of three.
    out.resize(source.size() * 3 + 16);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = map(source, out, status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(static_cast<size_t>(length));
        // ICU functions return at once when handed a failed status, so it must be reset before the
        // second call.
        status = U_ZERO_ERROR;
        length = map(source, out, status);
    }
    if (U_FAILURE(status)) return source;
    // Cuts off the unused part of the generous first allocation.
    out.resize(static_cast<size_t>(length));
    return out;
}

}  // namespace

std::string case_fold(std::string_view text) {
    if (is_ascii(text)) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        return out;
    }
    return map_case(text, [](const std::string& in, std::string& out, UErrorCode& status) {
        return icu::CaseMap::utf8Fold(U_FOLD_CASE_DEFAULT, in.data(), static_cast<int32_t>(in.size()), out.data(),
                                      static_cast<int32_t>(out.size()), nullptr, status);
    });
}

std::string compose(std::string_view text) {
    if (is_ascii(text)) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    // The instance belongs to ICU and must not be deleted.
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    const std::string valid = repair_utf8(text);
    if (U_FAILURE(status)) return valid;
    std::string out;
    icu::StringByteSink<std::string> sink(&out);
    nfc->normalizeUTF8(0, valid, sink, nullptr, status);
    return U_SUCCESS(status) ? out : valid;
}

std::string to_lower(std::string_view text) {
    if (is_ascii(text)) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        return out;
    }
    // Lower casing is not a substitute for case_fold when comparing: it keeps "ß", and a capital
    // sigma at the end of a word becomes the final form, where folding gives the ordinary one.
    return map_case(text, [](const std::string& in, std::string& out, UErrorCode& status) {
        return icu::CaseMap::utf8ToLower("", 0, in.data(), static_cast<int32_t>(in.size()), out.data(),
                                         static_cast<int32_t>(out.size()), nullptr, status);
    });
}

}  // namespace brivano::core::unicode
