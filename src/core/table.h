#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivano::core {

// Progress report: action text, optional current count, optional total.
using ProgressCallback =
    std::function<void(const std::string& action, std::optional<int64_t> current, std::optional<int64_t> total)>;

enum class CellType : uint8_t { Null, Integer, Real, Text, Blob };

// One cell, 16 bytes. Text and binary cells point into storage owned by their Table.
// A cell missing at the end of a short CSV line is a Null cell.
struct Cell {
    CellType type = CellType::Null;
    uint32_t size = 0;  // bytes of text or binary
    union {
        int64_t integer;
        double real;
        const char* data;
    };

    Cell() : integer(0) {}
    static Cell null() { return Cell(); }
    static Cell from_integer(int64_t v) {
        Cell c;
        c.type = CellType::Integer;
        c.integer = v;
        return c;
    }
    static Cell from_real(double v) {
        Cell c;
        c.type = CellType::Real;
        c.real = v;
        return c;
    }
    // `text` must live as long as the table the cell is put into (see Table::store).
    static Cell from_text(std::string_view text) {
        Cell c;
        c.type = CellType::Text;
        c.size = static_cast<uint32_t>(text.size());
        c.data = text.data();
        return c;
    }
    static Cell from_blob(std::string_view bytes) {
        Cell c;
        c.type = CellType::Blob;
        c.size = static_cast<uint32_t>(bytes.size());
        c.data = bytes.data();
        return c;
    }

    bool is_null() const { return type == CellType::Null; }
    bool is_text() const { return type == CellType::Text; }
    std::string_view text() const {
        return (type == CellType::Text || type == CellType::Blob) ? std::string_view(data, size) : std::string_view();
    }
};
static_assert(sizeof(Cell) == 16);

class Table;

// Allocates without constructing elements: a table can then be made room for in one step and
// filled in place (even by several threads) without writing every cell twice. Cells are
// trivially copyable and destructible, so the storage itself holds them.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <class U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U*) noexcept {}
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// A read-only view of one row: cells in field order.
class Row {
public:
    Row(const Table* table, size_t index) : table_(table), index_(index) {}
    size_t index() const { return index_; }
    size_t size() const;
    const Cell& operator[](size_t column) const;
    // The cell of a field by name; a Null cell when the table has no such field.
    const Cell& get(std::string_view field) const;
    const std::vector<std::string>& fields() const;

private:
    const Table* table_;
    size_t index_;
};

// Lines of a delimited text that lie outside its table and were not read as rows: title lines
// above it, notes below it (counted as records: a quoted field over several lines is one).
struct SkippedLines {
    int64_t above = 0;
    int64_t below = 0;
    bool operator==(const SkippedLines&) const = default;
};

// The rows of a loaded table: field names once, cells row-major, text in an arena owned here.
// Not copyable, because cells point into the arena; share it through std::shared_ptr<const Table>.
class Table {
public:
    Table() = default;
    explicit Table(std::vector<std::string> fields);
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    Table(Table&&) noexcept = default;
    Table& operator=(Table&&) noexcept = default;

    const std::vector<std::string>& fields() const { return fields_; }
    size_t width() const { return fields_.size(); }
    const SkippedLines& skipped_lines() const { return skipped_lines_; }
    size_t row_count() const { return width() == 0 ? 0 : cells_.size() / width(); }
    bool empty() const { return row_count() == 0; }
    std::optional<size_t> field_index(std::string_view name) const;

    Row row(size_t index) const { return Row(this, index); }
    const Cell& cell(size_t row, size_t column) const { return cells_[row * width() + column]; }
    std::span<const Cell> cells_of(size_t row) const { return {cells_.data() + row * width(), width()}; }

    // --- building (only before the table is shared) ---
    void set_fields(std::vector<std::string> fields);
    // Makes room for `rows` rows in all, so that appending them never moves the cells.
    void reserve_rows(size_t rows);
    // Appends one row of width() Null cells and returns them for filling.
    std::span<Cell> append_row();
    // Appends `rows` rows at once and returns their cells, NOT initialized: the caller writes every
    // one of them (or truncates the rows it does not fill).
    std::span<Cell> append_rows_for_overwrite(size_t rows);
    // Drops every row from index `rows` on.
    void truncate_rows(size_t rows);
    // Copies bytes into the arena; the view stays valid for the table's lifetime.
    std::string_view store(std::string_view bytes);
    // Takes ownership of a buffer that cells may point into directly (e.g. a whole file).
    std::string_view adopt(std::string buffer);
    std::string_view adopt(std::unique_ptr<char[]> buffer, size_t size);
    void shrink_to_fit() { cells_.shrink_to_fit(); }
    void set_skipped_lines(SkippedLines skipped) { skipped_lines_ = skipped; }

    static const Cell& null_cell();

private:
    std::vector<std::string> fields_;
    SkippedLines skipped_lines_;
    std::vector<Cell, UninitializedAllocator<Cell>> cells_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<std::unique_ptr<std::string>> adopted_;
    std::vector<std::unique_ptr<char[]>> adopted_buffers_;
    size_t block_used_ = 0;
    size_t block_size_ = 0;
};

inline size_t Row::size() const { return table_->width(); }
inline const Cell& Row::operator[](size_t column) const { return table_->cell(index_, column); }
inline const std::vector<std::string>& Row::fields() const { return table_->fields(); }

// The kinds of source; their labels ("SQLite", "CSV", "Excel", "ODS") are for the edges only.
enum class SourceKind { SQLite, CSV, Excel, ODS };
std::string_view source_kind_label(SourceKind kind);

// An immutable loaded table.
struct DataSource {
    SourceKind kind = SourceKind::CSV;
    std::string path;     // the file as it was opened
    std::string dataset;  // table/view name for SQLite, file name with extension otherwise
    std::shared_ptr<const Table> rows;
    // What every row of a wide table's coded key has in common ("unit" → "PC_ACT"), named once
    // here instead of in every label; empty for other sources.
    std::vector<std::pair<std::string, std::string>> fixed_parts;

    const std::vector<std::string>& fields() const;
    size_t row_count() const { return rows ? rows->row_count() : 0; }
};

using DataSourcePtr = std::shared_ptr<const DataSource>;

// Calls the callback when there is one.
void _report(const ProgressCallback& progress, const std::string& action, std::optional<int64_t> current = std::nullopt,
             std::optional<int64_t> total = std::nullopt);

}  // namespace brivano::core
