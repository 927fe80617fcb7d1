// normalize_period on arbitrary bytes: valid UTF-8 out, empty exactly when the label is empty,
// at most 32 characters unless a date/year was found or a spread suffix kept, and a sort key
// that orders consistently.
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
    std::string period = normalize_period(text);
    FUZZ_CHECK(unicode::is_valid_utf8(period));
    FUZZ_CHECK(period.empty() == label.empty());
    if (period.find(SPREAD_PERIOD_MARKER) == std::string::npos)
        FUZZ_CHECK(unicode::decode(period).size() <= 32);
    else
        FUZZ_CHECK(period.size() <= label.size());

    PeriodSortKey a = _period_sort_key(period);
    PeriodSortKey b = _period_sort_key(label);
    FUZZ_CHECK(!(a < a));
    FUZZ_CHECK(!((a < b) && (b < a)));
    return 0;
}
