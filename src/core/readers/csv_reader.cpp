#include "core/readers/csv_reader.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <system_error>
#include <limits>
#include <vector>

#include "core/error.h"
#include "core/readers/byte_scan.h"
#include "core/readers/csv_tokenizer.h"
#include "core/readers/dialect.h"
#include "core/readers/file_io.h"
#include "core/readers/table_builder.h"
#include "core/readers/text_util.h"

namespace brivano::core {

namespace {

constexpr int64_t PROGRESS_EVERY = 5000;
constexpr size_t PARALLEL_COUNT_BYTES = 8 << 20;

// Builds the table while the tokenizer runs: the header, then one row per record. Cells are
// written straight into the row (or, when header names repeat, through the header layout).
class RowSink {
public:
    RowSink(Table& table, std::optional<int64_t> limit, const ProgressCallback& progress, int64_t total,
            size_t row_bound)
        : table_(table), limit_(limit), progress_(progress), total_(total), row_bound_(row_bound) {}

    void begin_record() {
        column_ = 0;
        if (have_header_ && !merged_) {
            // The bound holds (a record needs a line); growing here keeps row_ valid regardless.
            if (static_cast<size_t>(rows_) >= row_bound_) table_.reserve_rows(row_bound_ = 2 * row_bound_ + 16);
            row_ = table_.append_row().data();
        }
    }

    void field(std::string_view text, bool transient) {
        if (!have_header_) {
            header_.emplace_back(text);
            return;
        }
        size_t column = column_++;
        if (column >= columns_) return;
        if (text.size() > std::numeric_limits<uint32_t>::max())
            throw Error("Die Datei enthält eine Zelle mit mehr als 4 GB Text und kann nicht gelesen werden.");
        Cell cell = Cell::from_text(transient ? table_.store(text) : text);
        if (merged_) line_.push_back(cell);
        else row_[column] = cell;
    }

    bool end_record() {
        if (!have_header_) {
            layout_ = HeaderLayout(header_);
            table_.set_fields(layout_.fields());
            columns_ = layout_.columns();
            merged_ = columns_ != layout_.fields().size();
            have_header_ = true;
            // Cells take most of the memory: make room for all rows at once, as many as there can be.
            table_.reserve_rows(row_bound_);
            return !(limit_ && *limit_ <= 0);
        }
        if (merged_) {
            layout_.append(table_, line_, Table::null_cell());
            line_.clear();
        }
        ++rows_;
        if (rows_ == 1 || rows_ % PROGRESS_EVERY == 0) _report(progress_, "CSV/Text-Zeilen laden", rows_, total_);
        return !(limit_ && rows_ >= *limit_);
    }

    int64_t rows() const { return rows_; }

private:
    Table& table_;
    std::optional<int64_t> limit_;
    const ProgressCallback& progress_;
    int64_t total_;
    size_t row_bound_;
    bool have_header_ = false;
    bool merged_ = false;
    std::vector<std::string> header_;
    HeaderLayout layout_;
    size_t columns_ = 0;
    size_t column_ = 0;
    Cell* row_ = nullptr;  // the row being filled; rows are reserved, so it does not move
    std::vector<Cell> line_;
    int64_t rows_ = 0;
};

}  // namespace

int64_t count_text_lines(std::string_view text) {
    // Line ends: every "\n", and every "\r" that is not followed by "\n".
    const char* p = text.data();
    const size_t size = text.size();
    int64_t lines = 0;
    size_t at = 0;
#ifdef BRIVANO_SSE2
    // Sixteen byte counters at a time, summed before they can overflow.
    const __m128i nl = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), zero = _mm_setzero_si128();
    while (at + 17 <= size) {
        __m128i counters = zero;
        for (int round = 0; round < 255 && at + 17 <= size; ++round, at += 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
            __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + 1));
            __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(v, nl),
                                        _mm_andnot_si128(_mm_cmpeq_epi8(next, nl), _mm_cmpeq_epi8(v, cr)));
            counters = _mm_sub_epi8(counters, ends);
        }
        __m128i sums = _mm_sad_epu8(counters, zero);
        lines += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
    }
#endif
    for (; at < size; ++at) {
        if (p[at] == '\n') ++lines;
        else if (p[at] == '\r' && (at + 1 == size || p[at + 1] != '\n')) ++lines;
    }
    if (size > 0 && text.back() != '\n' && text.back() != '\r') ++lines;  // a last line without line end
    return lines;
}

Table delimited_rows_from_bytes(std::string bytes, std::optional<int64_t> limit, const ProgressCallback& progress) {
    if (limit && *limit < 0) limit = 0;
    constexpr std::string_view BOM = "\xEF\xBB\xBF";
    size_t skip = std::string_view(bytes).starts_with(BOM) ? BOM.size() : 0;

    // Counting the lines and checking the encoding are two passes over the whole text that do not
    // depend on each other (a repair never touches line ends): on big files the count runs on a
    // second thread meanwhile. The thread reads `bytes`, which stays unchanged until it is done.
    std::future<int64_t> counted;
    if (bytes.size() >= PARALLEL_COUNT_BYTES) {
        try {
            std::string_view whole = std::string_view(bytes).substr(skip);
            counted = std::async(std::launch::async, [whole] { return count_text_lines(whole); });
        } catch (const std::system_error&) {
            // No thread to be had: count below.
        }
    }
    std::optional<std::string> repaired = repair_utf8(bytes);
    int64_t lines = counted.valid() ? counted.get() : count_text_lines(std::string_view(bytes).substr(skip));
    if (repaired) bytes = std::move(*repaired);

    Table table;
    std::string_view text = table.adopt(std::move(bytes)).substr(skip);
    Dialect dialect = sniff_dialect(text);

    int64_t total = std::max<int64_t>(0, lines - 1);
    if (limit) total = std::min(total, *limit);
    // Every row needs at least one character and a line end, and one text line at least.
    size_t row_bound = std::min<size_t>(static_cast<size_t>(total), (text.size() + 1) / 2);

    RowSink sink(table, limit, progress, total, row_bound);
    tokenize_csv(text, dialect, sink);
    if (static_cast<size_t>(sink.rows()) * 5 < row_bound * 4) table.shrink_to_fit();
    return table;
}

Table _load_delimited_rows(const std::string& path, std::optional<int64_t> limit, const ProgressCallback& progress) {
    return delimited_rows_from_bytes(read_file_bytes(path), limit, progress);
}

}  // namespace brivano::core
