#include "core/readers/csv_rows.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <memory>
#include <stop_token>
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

// Records between two looks at the stop request.
constexpr size_t STOP_EVERY = 1024;

void report_row(const ReadRequest& request, int64_t row, int64_t total) {
    if (row == 1 || row % PROGRESS_EVERY == 0)
        request.report(ROWS_ACTION, row, total);
    else if (row % STOP_EVERY == 0)
        request.check_stop();
}

Cell text_cell(std::string_view text) {
    if (text.size() > std::numeric_limits<uint32_t>::max())
        throw Error("Die Datei enthält eine Zelle mit mehr als 4 GB Text und kann nicht gelesen werden.");
    return Cell::from_text(text);
}

// Finds where the table ends while its rows come: at the last row with at least `full` fields and
// the rows with a delimiter (two fields or more) right after it; what follows (a rule line, the
// signs, a copyright) are notes below the table. The second half of a text read on its own does
// not know the rows before it, so it also counts its leading rows with a delimiter.
class TableEnd {
public:
    // `after_full`: the rows follow a row that fills the table (the header does).
    TableEnd(size_t full, bool after_full) : full_(full), open_(after_full) {}

    void row(size_t fields) {
        ++rows_;
        const bool split = fields >= 2;
        if (split && leading_open_)
            ++leading_;
        else
            leading_open_ = false;
        if (full_ > 0 && fields >= full_) {
            seen_full_ = true;
            open_ = true;
            end_ = rows_;
        } else if (split && open_) {
            end_ = rows_;
        } else {
            open_ = false;
        }
    }
    // The rows that belong to the table when these rows begin right after the header.
    size_t kept() const { return full_ == 0 ? rows_ : end_; }
    // The same for two halves read one after the other: this one, then `next`.
    size_t kept_with(const TableEnd& next) const {
        if (full_ == 0) return rows_ + next.rows_;
        if (next.seen_full_) return rows_ + next.end_;
        return open_ ? rows_ + next.leading_ : end_;
    }

private:
    size_t full_;
    bool open_;
    bool seen_full_ = false;
    bool leading_open_ = true;
    size_t rows_ = 0;
    size_t end_ = 0;
    size_t leading_ = 0;
};

// The first record only: names that point into the text, or into `table` for transient ones.
struct HeaderSink {
    Table& table;
    MemoryBudget& budget;
    std::vector<std::string_view> cells;
    size_t bytes = 0;         // charged for the names (held once more as field names)
    size_t header_bytes = 0;  // what the names take, also beyond the budget's reach
    void begin_record() {}
    void field(std::string_view text, bool transient) {
        // Column names are short; a header of gigabytes is a file that is no table, and refusing it
        // here, before names and their normalised forms are copied, keeps the read near the file's size.
        size_t cost = sizeof(std::string_view) + sizeof(std::string) + text.size() + (transient ? text.size() : 0);
        if (text.size() > CSV_MAX_FIELD_NAME_BYTES || header_bytes + cost > CSV_MAX_HEADER_BYTES)
            throw Error(CSV_HEADER_TOO_LONG, ErrorKind::TooLarge);
        header_bytes += cost;
        budget.charge(cost, "Kopfzeile");
        bytes += cost;
        cells.push_back(transient ? table.store(text) : text);
    }
    bool end_record() { return false; }
};

// The cells of rows take most of the memory; room for them is charged before it is made.
class RowRoom {
public:
    RowRoom(Table& table, MemoryBudget& budget) : table_(table), budget_(budget) {}

    // Room for all of `rows` at once, if the budget affords it.
    bool try_reserve(size_t rows) {
        size_t row_bytes = table_.width() * sizeof(Cell);
        if (rows <= capacity_ || row_bytes == 0) return true;
        size_t free = budget_.limit() - std::min(budget_.used(), budget_.limit());
        if (rows - capacity_ > free / row_bytes) return false;
        grow_to(rows);
        return true;
    }
    // Room for row number `row` (0-based): doubles while the budget allows, else as much as it
    // allows, else the budget's error.
    void ensure(size_t row) {
        if (row < capacity_) return;
        size_t row_bytes = std::max<size_t>(table_.width() * sizeof(Cell), 1);
        size_t free = budget_.limit() - std::min(budget_.used(), budget_.limit());
        // Wide rows start with a few, narrow ones with some thousand; then the room doubles.
        size_t wanted =
            std::max({row + 1, capacity_ < SIZE_MAX / 2 ? 2 * capacity_ : SIZE_MAX, (size_t{1} << 20) / row_bytes});
        size_t affordable = capacity_ + free / row_bytes;
        grow_to(std::max(row + 1, std::min(wanted, affordable)));
    }
    size_t capacity() const { return capacity_; }

private:
    void grow_to(size_t rows) {
        budget_.charge_items(rows - capacity_, table_.width() * sizeof(Cell), "Zellen");
        table_.reserve_rows(rows);
        capacity_ = rows;
    }
    Table& table_;
    MemoryBudget& budget_;
    size_t capacity_ = 0;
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
        bytes_ += text.size();
        blocks_.back().second = used_;
        return {target, text.size()};
    }
    size_t bytes() const { return bytes_; }
    void hand_to(Table& table) {
        for (auto& [block, size] : blocks_) table.adopt(std::move(block), size);
        blocks_.clear();
    }

private:
    std::vector<std::pair<std::unique_ptr<char[]>, size_t>> blocks_;
    size_t used_ = 0, capacity_ = 0, bytes_ = 0;
};

// Copied texts (quoted fields with doubled quotes) of the one-thread reading, charged as made.
struct ChargedStore {
    Table& table;
    MemoryBudget& budget;
    std::string_view store(std::string_view text) {
        budget.charge(text.size(), "Zelltexte");
        return table.store(text);
    }
};

// Writes records into rows made beforehand (not initialized: every cell is written), at most
// `capacity` of them.
template <class Store>
class RowWriter {
public:
    RowWriter(const HeaderLayout& layout, Cell* rows, size_t capacity, Store& store, const std::stop_token& stop,
              TableEnd end)
        : layout_(layout),
          width_(layout.width()),
          columns_(layout.columns()),
          merged_(columns_ != width_),
          base_(rows),
          capacity_(capacity),
          store_(store),
          stop_(stop),
          end_(end) {}

    void begin_record() {
        column_ = 0;
        row_ = base_ + rows_ * width_;
        line_.clear();
    }
    void field(std::string_view text, bool transient) {
        size_t column = column_++;
        if (column >= columns_ || overflow_) return;
        Cell cell = text_cell(transient ? store_.store(text) : text);
        if (merged_)
            line_.push_back(cell);
        else if (rows_ < capacity_)
            row_[column] = cell;
    }
    bool end_record() {
        if (rows_ >= capacity_) {
            overflow_ = true;
            return false;
        }
        if (merged_)
            layout_.place(line_, row_, Table::null_cell());
        else
            std::fill(row_ + std::min(column_, columns_), row_ + width_, Cell());
        end_.row(column_);
        if (++rows_ % STOP_EVERY == 0 && stop_.stop_requested()) throw Cancelled();
        return true;
    }

    size_t rows() const { return rows_; }
    bool overflow() const { return overflow_; }
    const TableEnd& table_end() const { return end_; }

private:
    const HeaderLayout& layout_;
    size_t width_, columns_;
    bool merged_;
    Cell* base_;
    size_t capacity_;
    Store& store_;
    std::stop_token stop_;
    TableEnd end_;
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
    RowSink(Table& table, const ReadRequest& request, MemoryBudget& budget, int64_t total, size_t row_bound,
            size_t full_width)
        : table_(table),
          request_(request),
          limit_(request.limit),
          budget_(budget),
          total_(total),
          row_bound_(row_bound),
          header_{table, budget, {}, 0},
          room_(table, budget),
          store_{table, budget},
          end_(full_width, true) {}

    void begin_record() {
        column_ = 0;
        if (have_header_) {
            room_.ensure(static_cast<size_t>(rows_));
            if (!merged_) row_ = table_.append_row().data();
        }
    }

    void field(std::string_view text, bool transient) {
        if (!have_header_) {
            header_.field(text, transient);
            return;
        }
        size_t column = column_++;
        if (column >= columns_) return;
        Cell cell = text_cell(transient ? store_.store(text) : text);
        if (merged_)
            line_.push_back(cell);
        else
            row_[column] = cell;
    }

    bool end_record() {
        if (!have_header_) {
            layout_ = HeaderLayout(header_.cells);
            table_.set_fields(layout_.take_fields());
            header_.cells = {};
            columns_ = layout_.columns();
            merged_ = columns_ != layout_.width();
            have_header_ = true;
            // Room for all rows at once when the budget holds it; otherwise they grow as they come.
            room_.try_reserve(row_bound_);
            return !(limit_ && *limit_ <= 0);
        }
        if (merged_) {
            layout_.append(table_, line_, Table::null_cell());
            line_.clear();
        }
        end_.row(column_);
        report_row(request_, ++rows_, total_);
        return !(limit_ && rows_ >= *limit_);
    }

    int64_t rows() const { return rows_; }
    size_t capacity() const { return room_.capacity(); }
    const TableEnd& table_end() const { return end_; }

private:
    Table& table_;
    const ReadRequest& request_;
    std::optional<int64_t> limit_;
    MemoryBudget& budget_;
    int64_t total_;
    size_t row_bound_;
    bool have_header_ = false;
    bool merged_ = false;
    HeaderSink header_;
    RowRoom room_;
    ChargedStore store_;
    TableEnd end_;
    HeaderLayout layout_;
    size_t columns_ = 0;
    size_t column_ = 0;
    Cell* row_ = nullptr;  // the row being filled; room is made before it is appended, so it does not move
    std::vector<Cell> line_;
    int64_t rows_ = 0;
};

}  // namespace

int64_t build_rows(Table& table, std::string_view text, const Dialect& dialect, const ReadRequest& request,
                   MemoryBudget& budget, int64_t total, size_t row_bound, size_t full_width) {
    RowSink sink(table, request, budget, total, row_bound, full_width);
    TokenizeEnd end = tokenize_csv(text, dialect, sink);
    // A limit that stopped the reading leaves the end of the table unknown.
    const bool read_to_end = text.find_first_not_of("\r\n", end.offset) == std::string_view::npos;
    const size_t rows = static_cast<size_t>(sink.rows());
    const size_t kept = read_to_end ? sink.table_end().kept() : rows;
    if (kept < rows) table.truncate_rows(kept);
    if (kept * 5 < sink.capacity() * 4) table.shrink_to_fit();
    return static_cast<int64_t>(rows - kept);
}

std::optional<int64_t> build_rows_in_halves(Table& table, std::string_view text, const Dialect& dialect, size_t split,
                                            int64_t lines_to_split, int64_t lines, const ReadRequest& request,
                                            MemoryBudget& budget, int64_t total, size_t full_width) {
    HeaderSink header{table, budget, {}, 0};
    TokenizeEnd header_end = tokenize_csv(text, dialect, header);
    if (header.cells.empty() || header_end.open_quote || header_end.offset >= split || split >= text.size()) {
        budget.release(header.bytes);
        return std::nullopt;
    }
    // Every record ends with a line end except perhaps the last of the text, so the text lines
    // bound the rows of each part.
    int64_t header_lines = count_line_ends(text.substr(0, header_end.offset));
    size_t first_bound = static_cast<size_t>(std::max<int64_t>(0, lines_to_split - header_lines));
    size_t second_bound = static_cast<size_t>(std::max<int64_t>(0, lines - lines_to_split));

    HeaderLayout layout(header.cells);
    table.set_fields(layout.take_fields());
    header.cells = {};
    RowRoom room(table, budget);
    if (!room.try_reserve(first_bound + second_bound)) {
        budget.release(header.bytes);
        return std::nullopt;  // one after another the rows can grow as they come
    }
    Cell* rows = table.append_rows_for_overwrite(first_bound + second_bound).data();
    const size_t width = layout.width();

    LocalStore second_store;
    RowWriter<LocalStore> second(layout, rows + first_bound * width, second_bound, second_store, request.stop,
                                 TableEnd(full_width, false));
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
        return std::nullopt;  // no second thread to be had
    }
    ChargedStore first_store{table, budget};
    RowWriter<ChargedStore> first(layout, rows, first_bound, first_store, request.stop, TableEnd(full_width, true));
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
        // The serial reading charges what it makes itself.
        table.truncate_rows(0);
        budget.release(header.bytes + room.capacity() * width * sizeof(Cell));
        return std::nullopt;
    }
    budget.charge(second_store.bytes(), "Zelltexte");

    // Close the gap that empty lines and records over several lines leave in the first part.
    size_t first_rows = first.rows(), second_rows = second.rows();
    if (first_rows < first_bound)
        std::copy(rows + first_bound * width, rows + (first_bound + second_rows) * width, rows + first_rows * width);
    const size_t kept = first.table_end().kept_with(second.table_end());
    table.truncate_rows(kept);
    second_store.hand_to(table);

    // The reports the rows would have given one after another.
    int64_t all = static_cast<int64_t>(first_rows + second_rows);
    if (all > 0) request.report(ROWS_ACTION, 1, total);
    for (int64_t row = PROGRESS_EVERY; row <= all; row += PROGRESS_EVERY) request.report(ROWS_ACTION, row, total);
    return all - static_cast<int64_t>(kept);
}

}  // namespace brivano::core
