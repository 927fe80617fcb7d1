// Delimited text: dialect detection and tokenizer through the reader, and the tokenizer alone
// with every dialect.
#include <cstdint>
#include <string>

#include "core/error.h"
#include "core/readers/csv_reader.h"
#include "core/readers/csv_tokenizer.h"
#include "fuzz_reader_checks.h"

namespace {
struct Count {
    size_t fields = 0;
    void begin_record() {}
    void field(std::string_view text, bool) { fields += text.size() + 1; }
    bool end_record() { return true; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    int64_t reports = 0;
    brivano::core::ProgressCallback progress = [&](const std::string&, std::optional<int64_t>, std::optional<int64_t>) {
        ++reports;
    };
    try {
        brivano::core::Table table = brivano::core::delimited_rows_from_bytes(bytes, std::nullopt, progress);
        volatile uint64_t sink = touch_table(table);
        (void)sink;
    } catch (const brivano::core::Error&) {
    }
    if (size > 0) {
        static const char delimiters[] = {',', ';', '\t', '|'};
        brivano::core::Dialect dialect{delimiters[data[0] & 3], (data[0] & 4) ? '\'' : '"', (data[0] & 8) != 0};
        Count count;
        brivano::core::tokenize_csv(std::string_view(bytes).substr(1), dialect, count);
        if (count.fields > 2 * size + 2) std::abort();
    }
    return 0;
}
