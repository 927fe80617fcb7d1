// normalize_label on arbitrary bytes: valid UTF-8 without white space at the ends and without any
// white space inside but single blanks; normalising a label again changes nothing.
#include "core/normalize.h"
#include "core/unicode.h"
#include "fuzz/fuzz_check.h"

#include <cstdint>
#include <string>
#include <string_view>

using namespace brivano::core;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    brivano::fuzz::HangGuard guard;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string label = normalize_label(text);
    FUZZ_CHECK(unicode::is_valid_utf8(label));
    std::u32string points = unicode::decode(label);
    for (size_t i = 0; i < points.size(); ++i) {
        if (!unicode::is_white_space(points[i])) continue;
        FUZZ_CHECK(points[i] == U' ');
        FUZZ_CHECK(i > 0 && i + 1 < points.size() && points[i + 1] != U' ');
    }
    FUZZ_CHECK(normalize_label(label) == label);
    std::string folded = unicode::case_fold(label);
    FUZZ_CHECK(unicode::is_valid_utf8(folded));
    FUZZ_CHECK(label.empty() == folded.empty());
    return 0;
}
