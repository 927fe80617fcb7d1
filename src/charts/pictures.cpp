/*
 * Reduces a label, one code point at a time, to the key by which labels and picture names are
 * matched.
 */
#include "charts/pictures.h"

#include "core/unicode.h"

namespace brivano::charts {

std::string picture_key(std::string_view label) {
    namespace u = core::unicode;
    // Composing comes first so that "a" with a combining diaeresis reaches the switch as "ä".
    const std::string folded = u::case_fold(u::compose(label));
    std::string key;
    key.reserve(folded.size() + 4);
    std::size_t pos = 0;
    while (pos < folded.size()) {
        const char32_t c = u::next_code_point(folded, pos);
        if (c == U'_' || c == U'-' || u::is_white_space(c)) continue;
        switch (c) {
            case U'ä': key += "ae"; break;
            case U'ö': key += "oe"; break;
            case U'ü': key += "ue"; break;
            default: u::append_utf8(key, c);
        }
    }
    return key;
}

}  // namespace brivano::charts
