// Delimited text: dialect detection and tokenizer through the reader, the tokenizer alone with
// every dialect, and the work split in halves (checking, tokenizing) against doing it in one go.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/error.h"
#include "core/readers/csv_reader.h"
#include "core/readers/csv_rows.h"
#include "core/readers/csv_tokenizer.h"
#include "core/readers/dialect.h"
#include "fuzz_reader_checks.h"

namespace {

// Row sink for running the tokenizer without a table. Each field adds its length plus one, so
// empty fields count too and a tokenizer that keeps emitting them exceeds the caller's bound.
struct Count {
    size_t fields = 0;
    void begin_record() {}
    void field(std::string_view text, bool) { fields += text.size() + 1; }
    bool end_record() { return true; }
};

// Field lists are compared first: once they and the row counts agree, the loops can index both
// tables with the bounds of the first.
bool same(const brivano::core::Table& a, const brivano::core::Table& b) {
    if (a.fields() != b.fields() || a.row_count() != b.row_count()) return false;
    for (size_t r = 0; r < a.row_count(); ++r)
        for (size_t c = 0; c < a.width(); ++c)
            if (a.cell(r, c).type != b.cell(r, c).type || a.cell(r, c).text() != b.cell(r, c).text()) return false;
    return true;
}

void halves_match_one_go(const std::string& bytes) {
    using namespace brivano::core;
    size_t size = bytes.size();
    if (size < 2) return;
    // The split lies in 1..size-1, so neither half is empty; a size of 1 would make the modulus
    // zero. Ten bytes starting with 'b' (98) give 1 + (12838 + 10) % 9 = 6.
    size_t split = 1 + (static_cast<unsigned char>(bytes[0]) * 131u + size) % (size - 1);
    TextCheck whole = check_text(bytes.data(), size);
    TextCheck halves = check_text(bytes.data(), size, split);
    if (whole.well_formed != halves.well_formed || whole.line_ends != halves.line_ends) std::abort();
    if (!whole.well_formed) return;

    Table in_halves, in_one_go;
    std::string_view text = in_halves.adopt(bytes);
    std::string_view same_text = in_one_go.adopt(bytes);
    DelimitedShape shape;
    try {
        shape = sniff_table(text);
    } catch (const Error&) {
        return;
    }
    // Both read the table without the lines above it; the end below is found by each its own way.
    text = text.substr(shape.start);
    same_text = same_text.substr(shape.start);
    // Without this return the unsigned subtraction below could wrap.
    if (split <= shape.start) return;
    // The cut moves to just behind a line feed, so the first part ends with a whole line: start
    // 10, split 14 and the next line feed at index 7 of the shortened text give a cut at 8.
    size_t line_end = text.find('\n', split - shape.start);
    if (line_end == std::string_view::npos) return;
    size_t at = line_end + 1;
    int64_t lines = count_text_lines(text);
    int64_t lines_to_split = count_line_ends(text.substr(0, at));
    // Kept from going negative, since the cast to size_t below would turn -1 into a huge count.
    int64_t total = std::max<int64_t>(0, lines - 1);
    brivano::core::ReadRequest request;
    brivano::core::MemoryBudget halves_budget(size_t{256} << 20), one_go_budget(size_t{256} << 20);
    std::optional<int64_t> cut_in_halves = build_rows_in_halves(in_halves, text, shape.dialect, at, lines_to_split,
                                                                lines, request, halves_budget, total, shape.full_width);
    if (!cut_in_halves) return;
    int64_t cut_in_one_go = build_rows(in_one_go, same_text, shape.dialect, request, one_go_budget, total,
                                       static_cast<size_t>(total), shape.full_width);
    if (*cut_in_halves != cut_in_one_go || !same(in_halves, in_one_go)) std::abort();
}

// A budget only refuses: under a small one the text reads as without it, or fails as too large;
// text that cannot be read fails under any budget.
void within_small_budget(const std::string& bytes, const std::optional<brivano::core::Table>& unbounded) {
    using namespace brivano::core;
    // The last byte picks a factor of 0 to 23: 100 bytes ending in a line feed (10) get 100 * 10 +
    // 64 = 1064.
    size_t limit = bytes.empty() ? 0 : bytes.size() * (static_cast<unsigned char>(bytes.back()) % 24) + 64;
    std::optional<Table> bounded;
    try {
        MemoryBudget budget(limit);
        bounded = delimited_rows_from_bytes(bytes, ReadRequest{}, budget);
    } catch (const Error& error) {
        if (unbounded && error.kind() != ErrorKind::TooLarge) std::abort();
        return;
    }
    if (!unbounded || !same(*bounded, *unbounded)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    int64_t reports = 0;
    brivano::core::ProgressCallback progress = [&](const std::string&, std::optional<int64_t>, std::optional<int64_t>) {
        ++reports;
    };
    std::optional<brivano::core::Table> table;
    try {
        // If this throws, the table stays empty, which the budget check takes as unreadable text.
        table = brivano::core::delimited_rows_from_bytes(bytes, std::nullopt, progress);
        volatile uint64_t sink = touch_table(*table);
        (void)sink;
    } catch (const brivano::core::Error&) {
    }
    within_small_budget(bytes, table);
    if (size > 0) {
        static const char delimiters[] = {',', ';', '\t', '|'};
        // The low four bits of the first byte choose the dialect: ';' (0x3B) gives '|', the double
        // quote and true.
        brivano::core::Dialect dialect{delimiters[data[0] & 3], (data[0] & 4) ? '\'' : '"', (data[0] & 8) != 0};
        Count count;
        brivano::core::tokenize_csv(std::string_view(bytes).substr(1), dialect, count);
        // Text bytes plus one per field must stay within this bound: after a leading ',', "a,b"
        // counts 4 against 10.
        if (count.fields > 2 * size + 2) std::abort();
    }
    halves_match_one_go(bytes);
    return 0;
}
