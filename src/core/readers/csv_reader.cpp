#include "core/readers/csv_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "core/error.h"
#include "core/readers/csv_tokenizer.h"
#include "core/readers/dialect.h"
#include "core/readers/file_io.h"
#include "core/readers/table_builder.h"
#include "core/readers/text_util.h"

namespace brivano::core {

namespace {

constexpr int64_t PROGRESS_EVERY = 5000;

class RowSink {
public:
    RowSink(Table& table, std::optional<int64_t> limit, const ProgressCallback& progress, int64_t total,
            size_t row_bound)
        : table_(table), limit_(limit), progress_(progress), total_(total), row_bound_(row_bound) {}

    void begin_record() { line_.clear(); }

    void field(std::string_view text, bool transient) {
        if (!have_header_) {
            header_.emplace_back(text);
            return;
        }
        if (line_.size() >= columns_) return;
        if (text.size() > std::numeric_limits<uint32_t>::max())
            throw Error("Die Datei enthält eine Zelle mit mehr als 4 GB Text und kann nicht gelesen werden.");
        line_.push_back(Cell::from_text(transient ? table_.store(text) : text));
    }

    bool end_record() {
        if (!have_header_) {
            layout_ = HeaderLayout(header_);
            table_.set_fields(layout_.fields());
            columns_ = layout_.columns();
            line_.reserve(columns_);
            have_header_ = true;
            // Cells take most of the memory: make room for all rows at once, as many as there can be.
            table_.reserve_rows(row_bound_);
            return !(limit_ && *limit_ <= 0);
        }
        layout_.append(table_, line_, Table::null_cell());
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
    std::vector<std::string> header_;
    HeaderLayout layout_;
    size_t columns_ = 0;
    std::vector<Cell> line_;
    int64_t rows_ = 0;
};

}  // namespace

int64_t count_text_lines(std::string_view text) {
    int64_t lines = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        const char* stop = nl ? nl : end;
        // Lone carriage returns end lines too (old Mac files); "\r\n" is one line end.
        for (const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(stop - p))); cr;
             cr = static_cast<const char*>(std::memchr(cr + 1, '\r', static_cast<size_t>(stop - cr - 1)))) {
            if (cr + 1 != nl) ++lines;
            if (cr + 1 >= stop) break;
        }
        if (!nl) {
            if (p < end && end[-1] != '\r') ++lines;  // a last line without line end
            break;
        }
        ++lines;
        p = nl + 1;
    }
    return lines;
}

Table delimited_rows_from_bytes(std::string bytes, std::optional<int64_t> limit, const ProgressCallback& progress) {
    if (limit && *limit < 0) limit = 0;
    if (auto repaired = repair_utf8(bytes)) bytes = std::move(*repaired);
    Table table;
    std::string_view text = table.adopt(std::move(bytes));
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

    Dialect dialect = sniff_dialect(text);

    int64_t total = std::max<int64_t>(0, count_text_lines(text) - 1);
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
