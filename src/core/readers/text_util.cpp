#include "core/readers/text_util.h"

#include "core/readers/byte_scan.h"
#include "core/unicode.h"

#include <cstdint>
#include <cstring>

namespace brivano::core {

namespace {

// Length of the well-formed sequence starting at p (1..4), or 0 when the bytes there are not one.
// `bad` receives how many bytes form the maximal ill-formed subpart in that case (at least 1).
inline size_t sequence_length(const unsigned char* p, const unsigned char* end, size_t& bad) {
    unsigned char c = p[0];
    size_t need;
    unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF)
        need = 2;
    else if (c == 0xE0)
        need = 3, lo = 0xA0;
    else if (c == 0xED)
        need = 3, hi = 0x9F;  // no surrogates
    else if (c >= 0xE1 && c <= 0xEF)
        need = 3;
    else if (c == 0xF0)
        need = 4, lo = 0x90;
    else if (c == 0xF4)
        need = 4, hi = 0x8F;  // nothing above U+10FFFF
    else if (c >= 0xF1 && c <= 0xF3)
        need = 4;
    else {
        bad = 1;
        return 0;
    }
    size_t i = 1;
    for (; i < need; ++i) {
        if (p + i >= end) break;
        unsigned char b = p[i];
        unsigned char l = i == 1 ? lo : 0x80, h = i == 1 ? hi : 0xBF;
        if (b < l || b > h) break;
    }
    if (i == need) return need;
    bad = i;
    return 0;
}

}  // namespace

size_t valid_utf8_prefix(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    const auto* start = p;
    while (p < end) {
        // Most text is ASCII: test sixteen bytes at a time.
        while (end - p >= 16 && ascii16(reinterpret_cast<const char*>(p))) p += 16;
        if (p >= end) break;
        if (*p < 0x80) {
            ++p;
            continue;
        }
        size_t bad = 0;
        size_t n = sequence_length(p, end, bad);
        if (n == 0) return static_cast<size_t>(p - start);
        p += n;
    }
    return text.size();
}

namespace {

// `text` from its first ill-formed byte on, valid sequences copied and each ill-formed part handed
// to `bad_part(out, first byte, maximal ill-formed length)`, which appends its replacement and
// says how many bytes it consumed.
template <class BadPart>
std::string repaired(std::string_view text, size_t good, BadPart&& bad_part) {
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 16);
    out.append(text.substr(0, good));
    const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + good;
    const auto* end = reinterpret_cast<const unsigned char*>(text.data()) + text.size();
    while (p < end) {
        size_t bad = 0;
        size_t n = sequence_length(p, end, bad);
        if (n > 0) {
            out.append(reinterpret_cast<const char*>(p), n);
            p += n;
        } else {
            p += bad_part(out, *p, bad);
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> repair_utf8(std::string_view text) {
    size_t good = valid_utf8_prefix(text);
    if (good == text.size()) return std::nullopt;
    return repaired(text, good, [](std::string& out, unsigned char, size_t bad) {
        out.append("\xEF\xBF\xBD");
        return bad;
    });
}

void append_windows_1252(std::string& out, unsigned char byte) {
    static constexpr uint16_t HIGH[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                          0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    unicode::append_utf8(out, byte >= 0x80 && byte < 0xA0 ? HIGH[byte - 0x80] : byte);
}

std::string windows_1252_where_not_utf8(std::string_view text) {
    // Only the first byte is known to be foreign: the next may start a valid sequence.
    return repaired(text, valid_utf8_prefix(text), [](std::string& out, unsigned char byte, size_t) {
        append_windows_1252(out, byte);
        return size_t{1};
    });
}

std::string_view trim_space(std::string_view text) {
    auto space_at_start = [](std::string_view s) -> size_t {
        if (s.empty()) return 0;
        auto c = static_cast<unsigned char>(s[0]);
        if (c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F)) return 1;
        if (c < 0x80 || s.size() < 2) return 0;
        auto c1 = static_cast<unsigned char>(s[1]);
        if (c == 0xC2 && (c1 == 0x85 || c1 == 0xA0)) return 2;
        if (s.size() < 3) return 0;
        auto c2 = static_cast<unsigned char>(s[2]);
        if (c == 0xE1 && c1 == 0x9A && c2 == 0x80) return 3;  // U+1680
        if (c == 0xE2 && c1 == 0x80 && (c2 <= 0x8A || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF))
            return 3;                                         // U+2000-200A, 2028, 2029, 202F
        if (c == 0xE2 && c1 == 0x81 && c2 == 0x9F) return 3;  // U+205F
        if (c == 0xE3 && c1 == 0x80 && c2 == 0x80) return 3;  // U+3000
        return 0;
    };
    while (size_t n = space_at_start(text)) text.remove_prefix(n);
    // From the end: step back over one character at a time and test it.
    while (!text.empty()) {
        size_t start = text.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && text.size() - start < 4)
            --start;
        std::string_view last = text.substr(start);
        if (space_at_start(last) != last.size()) break;
        text.remove_suffix(last.size());
    }
    return text;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace brivano::core
