#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/memory_budget.h"
#include "core/readers/read_request.h"
#include "core/table.h"

namespace brivano::core {

// The field list made from a header line and where each header column goes. Equal names share
// one field at the position of the first; the later column's value wins (as when a row is built
// as a map by assigning the columns in order).
class HeaderLayout {
public:
    HeaderLayout() = default;
    explicit HeaderLayout(const std::vector<std::string>& header);
    // The same from names that the caller keeps alive while the layout is made.
    explicit HeaderLayout(std::span<const std::string_view> header);

    const std::vector<std::string>& fields() const { return fields_; }
    size_t width() const { return width_; }
    size_t columns() const { return target_.size(); }
    // Hands the field names over (a header may be most of a file); the layout keeps its width.
    std::vector<std::string> take_fields() { return std::move(fields_); }

    // Appends one row made from a line's cells: cells beyond the header are ignored, header
    // columns beyond the line take `missing`.
    void append(Table& table, std::span<const Cell> line, const Cell& missing) const;
    // The same into a row that is already there (fields().size() cells at `row`).
    void place(std::span<const Cell> line, Cell* row, const Cell& missing) const;

private:
    std::vector<std::string> fields_;
    std::vector<uint32_t> target_;
    size_t width_ = 0;
    bool merged_ = false;
};

// Builds a table from lines of cell texts the way workbook sheets are read: the first line is the
// header (each name trimmed; an empty one becomes "Spalte " and its 1-based column number), every
// further line a row; header fields beyond a short line get empty text. Texts of cells that are
// kept are copied into the table, so callers may hand in transient text.
//
// Everything kept is charged to `budget` first (header names, cell texts, the cells of every row,
// which are padded to the header's width), so a small file of empty rows under a very wide header
// ends in Error(TooLarge) instead of taking all memory. With a `request`, every line checks its
// stop and every PROGRESS_ROWS-th data row is reported as `action` with the row count.
class LineTableBuilder {
public:
    static constexpr int64_t PROGRESS_ROWS = 5000;

    // `limit`: stop taking lines once the table holds more lines than this (the header and
    // `limit` data lines). `drop_empty_lines`: a line whose cells are all empty is not a line.
    LineTableBuilder(std::optional<int64_t> limit, bool drop_empty_lines, MemoryBudget& budget,
                     const ReadRequest* request = nullptr, std::string action = {});

    // Adds `repeat` copies of one cell to the current line. `stable` says that `text` lives in the
    // table's storage already (shared strings), so it is used without a copy.
    void add_cell(std::string_view text, size_t repeat = 1, bool stable = false);
    // Ends the current line; it stands for `repeat` equal lines (stopping early at the limit).
    void end_line(uint64_t repeat = 1);
    // True when the table holds more lines than the limit: the caller stops reading.
    bool full() const { return limit_ && static_cast<int64_t>(lines_) > *limit_; }
    bool has_header() const { return have_header_; }
    size_t lines() const { return lines_; }

    Table& storage() { return table_; }
    MemoryBudget& budget() { return budget_; }
    // Copies text into the table's storage, charged to the budget.
    std::string_view store(std::string_view text);
    Table finish();

private:
    void add_row();

    std::optional<int64_t> limit_;
    bool drop_empty_lines_;
    MemoryBudget& budget_;
    const ReadRequest* request_;
    std::string action_;
    Table table_;
    bool have_header_ = false;
    HeaderLayout layout_;
    std::vector<std::string> header_;
    std::vector<Cell> line_;
    size_t line_cells_ = 0;
    bool line_has_text_ = false;
    size_t lines_ = 0;
};

// A table given as lines of cell texts (the first being the header) as rows, by the rules of
// LineTableBuilder. An empty table gives no rows and no fields.
Table _table_to_rows(const std::vector<std::vector<std::string>>& table);

}  // namespace brivano::core
