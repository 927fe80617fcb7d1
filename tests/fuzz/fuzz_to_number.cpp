// to_number on arbitrary bytes: never crashes, never gives a non-finite number, and every number
// it gives reads back from its own text form.
#include "core/normalize.h"
#include "core/text_form.h"
#include "fuzz/fuzz_check.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

using namespace brivano::core;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    brivano::fuzz::HangGuard guard;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto number = to_number(text);
    if (number) {
        FUZZ_CHECK(std::isfinite(*number));
        auto again = to_number(float_text(*number));
        FUZZ_CHECK(again && (*again == *number) && std::signbit(*again) == std::signbit(*number));
    }
    auto as_blob = to_number(Cell::from_blob(text));
    FUZZ_CHECK(as_blob.has_value() == number.has_value() && (!number || *as_blob == *number));
    auto key = _period_sort_key(text);
    FUZZ_CHECK(!(key < key));
    FUZZ_CHECK(key.rank == 1 || !std::isnan(key.number));
    std::string formatted = _format_number(number.value_or(0.0));
    FUZZ_CHECK(!formatted.empty());
    return 0;
}
