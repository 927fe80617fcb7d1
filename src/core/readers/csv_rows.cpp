#include "core/readers/csv_rows.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/error.h"
#include "core/readers/csv_reader.h"
#include "core/readers/table_builder.h"

namespace brivano::core {

namespace {

constexpr int64_t PROGRESS_EVERY = 5000;
const std::string ROWS_ACTION = "CSV/Text-Zeilen laden";

void report_row(const ProgressCallback& progress, int64_t row, int64_t total) {
    if (row == 1 || row % PROGRESS_EVERY == 0) _report(progress, ROWS_ACTION, row, total);
}

Cell text_cell(std::string_view text) {
    if (text.size() > std::numeric_limits<uint32_t>::max())
        throw Error("Die Datei enthält eine Zelle mit mehr als 4 GB Text und kann nicht gelesen werden.");
    return Cell::from_text(text);
}

// The first record only.
struct HeaderSink {
    std::vector<std::string> cells;
    void begin_record() {}
    void field(std::string_view text, bool) { cells.emplace_back(text); }
    bool end_record() { return false; }
};

// Storage for texts that cannot point into the file (quoted fields with doubled quotes), for a
// thread that may not touch the table: its blocks are handed to the table afterwards.
class LocalStore {
public:
    std::string_view store(std::string_view text) {
        if (text.empty()) return std::string_view("", 0);
        if (blocks_.empty() || used_ + text.size() > capacity_) {
            capacity_ = std::max<size_t>(64 * 1024, text.size());
            blocks_.push_back({std::unique_ptr<char[]>(new char[capacity_]), 0});
            used_ = 0;
        }
        char* target = blocks_.back().first.get() + used_;
        std::copy(text.begin(), text.end(), target);
        used_ += text.size();
        blocks_.back().second = used_;
        return {target, text.size()};
    }
    void hand_to(Table& table) {
        for (auto& [block, size] : blocks_) table.adopt(std::move(block), size);
        blocks_.clear();
    }

private:
    std::vector<std::pair<std::unique_ptr<char[]>, size_t>> blocks_;
    size_t used_ = 0, capacity_ = 0;
};

// Writes records into rows made beforehand (not initialized: every cell is written), at most
// `capacity` of them.
template <class Store>
class RowWriter {
public:
    RowWriter(const HeaderLayout& layout, Cell* rows, size_t capacity, Store& store)
        : layout_(layout), width_(layout.fields().size()), columns_(layout.columns()),
          merged_(columns_ != width_), base_(rows), capacity_(capacity), store_(store) {}

    void begin_record() {
        column_ = 0;
        row_ = base_ + rows_ * width_;
        line_.clear();
    }
    void field(std::string_view text, bool transient) {
        size_t column = column_++;
        if (column >= columns_ || overflow_) return;
        Cell cell = text_cell(transient ? store_.store(text) : text);
        if (merged_) line_.push_back(cell);
        else if (rows_ < capacity_) row_[column] = cell;
    }
    bool end_record() {
        if (rows_ >= capacity_) {
            overflow_ = true;
            return false;
        }
        if (merged_) layout_.place(line_, row_, Table::null_cell());
        else std::fill(row_ + std::min(column_, columns_), row_ + width_, Cell());
        ++rows_;
        return true;
    }

    size_t rows() const { return rows_; }
    bool overflow() const { return overflow_; }

private:
    const HeaderLayout& layout_;
    size_t width_, columns_;
    bool merged_;
    Cell* base_;
    size_t capacity_;
    Store& store_;
    Cell* row_ = nullptr;
    size_t column_ = 0;
    size_t rows_ = 0;
    bool overflow_ = false;
    std::vector<Cell> line_;
};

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
        Cell cell = text_cell(transient ? table_.store(text) : text);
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
        report_row(progress_, ++rows_, total_);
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

void build_rows(Table& table, std::string_view text, const Dialect& dialect, std::optional<int64_t> limit,
                const ProgressCallback& progress, int64_t total, size_t row_bound) {
    RowSink sink(table, limit, progress, total, row_bound);
    tokenize_csv(text, dialect, sink);
    if (static_cast<size_t>(sink.rows()) * 5 < row_bound * 4) table.shrink_to_fit();
}

bool build_rows_in_halves(Table& table, std::string_view text, const Dialect& dialect, size_t split,
                          int64_t lines_to_split, int64_t lines, const ProgressCallback& progress, int64_t total) {
    HeaderSink header;
    TokenizeEnd header_end = tokenize_csv(text, dialect, header);
    if (header.cells.empty() || header_end.open_quote || header_end.offset >= split || split >= text.size()) return false;
    // Every record ends with a line end except perhaps the last of the text, so the text lines
    // bound the rows of each part.
    int64_t header_lines = count_line_ends(text.substr(0, header_end.offset));
    size_t first_bound = static_cast<size_t>(std::max<int64_t>(0, lines_to_split - header_lines));
    size_t second_bound = static_cast<size_t>(std::max<int64_t>(0, lines - lines_to_split));

    HeaderLayout layout(header.cells);
    table.set_fields(layout.fields());
    table.reserve_rows(first_bound + second_bound);
    Cell* rows = table.append_rows_for_overwrite(first_bound + second_bound).data();
    const size_t width = layout.fields().size();

    LocalStore second_store;
    RowWriter<LocalStore> second(layout, rows + first_bound * width, second_bound, second_store);
    std::exception_ptr second_error;
    std::thread helper;
    try {
        helper = std::thread([&] {
            try {
                tokenize_csv(text.substr(split), dialect, second);
            } catch (...) {
                second_error = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        table.truncate_rows(0);
        return false;  // no second thread to be had
    }
    RowWriter<Table> first(layout, rows, first_bound, table);
    TokenizeEnd first_end;
    std::exception_ptr first_error;
    try {
        first_end = tokenize_csv(text.substr(header_end.offset, split - header_end.offset), dialect, first);
    } catch (...) {
        first_error = std::current_exception();
    }
    helper.join();
    if (first_error) std::rethrow_exception(first_error);
    if (second_error) std::rethrow_exception(second_error);
    if (first_end.open_quote || first.overflow() || second.overflow()) {
        table.truncate_rows(0);
        return false;
    }

    // Close the gap that empty lines and records over several lines leave in the first part.
    size_t first_rows = first.rows(), second_rows = second.rows();
    if (first_rows < first_bound)
        std::copy(rows + first_bound * width, rows + (first_bound + second_rows) * width, rows + first_rows * width);
    table.truncate_rows(first_rows + second_rows);
    second_store.hand_to(table);

    // The reports the rows would have given one after another.
    int64_t all = static_cast<int64_t>(first_rows + second_rows);
    if (all > 0) _report(progress, ROWS_ACTION, 1, total);
    for (int64_t row = PROGRESS_EVERY; row <= all; row += PROGRESS_EVERY) _report(progress, ROWS_ACTION, row, total);
    return true;
}

}  // namespace brivano::core
