#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/table.h"

namespace brivano::core {

// The field list made from a header line and where each header column goes. Equal names share
// one field at the position of the first; the later column's value wins (as when a row is built
// as a map by assigning the columns in order).
class HeaderLayout {
public:
    HeaderLayout() = default;
    explicit HeaderLayout(const std::vector<std::string>& header);

    const std::vector<std::string>& fields() const { return fields_; }
    size_t columns() const { return target_.size(); }

    // Appends one row made from a line's cells: cells beyond the header are ignored, header
    // columns beyond the line take `missing`.
    void append(Table& table, std::span<const Cell> line, const Cell& missing) const;
    // The same into a row that is already there (fields().size() cells at `row`).
    void place(std::span<const Cell> line, Cell* row, const Cell& missing) const;

private:
    std::vector<std::string> fields_;
    std::vector<uint32_t> target_;
    bool merged_ = false;
};

// Builds a table from lines of cell texts the way workbook sheets are read: the first line is the
// header (each name trimmed; an empty one becomes "Spalte " and its 1-based column number), every
// further line a row; header fields beyond a short line get empty text. Texts of cells that are
// kept are copied into the table, so callers may hand in transient text.
class LineTableBuilder {
public:
    // `limit`: stop taking lines once the table holds more lines than this (the header and
    // `limit` data lines). `drop_empty_lines`: a line whose cells are all empty is not a line.
    LineTableBuilder(std::optional<int64_t> limit, bool drop_empty_lines);

    // Adds `repeat` copies of one cell to the current line. `stable` says that `text` lives in the
    // table's storage already (shared strings), so it is used without a copy.
    void add_cell(std::string_view text, size_t repeat = 1, bool stable = false);
    void end_line();
    // True when the table holds more lines than the limit: the caller stops reading.
    bool full() const { return limit_ && static_cast<int64_t>(lines_) > *limit_; }
    size_t lines() const { return lines_; }

    Table& storage() { return table_; }
    Table finish();

    // Cells of a sheet are padded to the header's width, so a small compressed file of empty rows
    // under a very wide header could ask for any amount of memory. A table whose cells would pass
    // this many bytes is refused with an error instead (default: half of the physical memory).
    void set_memory_budget(size_t bytes) { memory_budget_ = bytes; }
    static size_t default_memory_budget();

private:
    std::optional<int64_t> limit_;
    bool drop_empty_lines_;
    Table table_;
    bool have_header_ = false;
    HeaderLayout layout_;
    std::vector<std::string> header_;
    std::vector<Cell> line_;
    size_t line_cells_ = 0;
    bool line_has_text_ = false;
    size_t lines_ = 0;
    size_t memory_budget_ = default_memory_budget();
};

// A table given as lines of cell texts (the first being the header) as rows, by the rules of
// LineTableBuilder. An empty table gives no rows and no fields.
Table _table_to_rows(const std::vector<std::vector<std::string>>& table);

}  // namespace brivano::core
