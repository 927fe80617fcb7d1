// The ODS handler on the XML of content.xml given directly.
#include <cstdint>
#include <string>

#include "core/error.h"
#include "core/readers/ods_reader.h"
#include "fuzz_reader_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    try {
        // A small budget: mutated row repeats must end in TooLarge, not in a long run.
        brivano::core::MemoryBudget budget(size_t{64} << 20);
        brivano::core::Table table =
            brivano::core::ods_table_from_xml(input, size % 7 == 0 ? std::optional<int64_t>(2) : std::nullopt, &budget);
        volatile uint64_t sink = touch_table(table);
        (void)sink;
    } catch (const brivano::core::Error&) {
    }
    return 0;
}
