// The XLSX handlers on XML given directly: shared strings, then "\n--sheet--\n", then the sheet.
#include <cstdint>
#include <string>

#include "core/error.h"
#include "core/readers/xlsx_reader.h"
#include "fuzz_reader_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view separator = "\n--sheet--\n";
    size_t at = input.find(separator);
    std::string_view shared = at == std::string_view::npos ? std::string_view() : input.substr(0, at);
    std::string_view sheet = at == std::string_view::npos ? input : input.substr(at + separator.size());
    try {
        // A small budget: mutated row numbers and repeats must end in TooLarge, not in a long run.
        brivano::core::MemoryBudget budget(size_t{64} << 20);
        brivano::core::Table table = brivano::core::xlsx_table_from_xml(
            shared, sheet, size % 7 == 0 ? std::optional<int64_t>(2) : std::nullopt, &budget);
        volatile uint64_t sink = touch_table(table);
        (void)sink;
    } catch (const brivano::core::Error&) {
    }
    return 0;
}
