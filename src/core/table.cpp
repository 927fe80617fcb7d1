/*
 * Stores a table as one flat run of cells plus the memory their texts point into. Loaders set the
 * fields, append rows and copy or hand over the text bytes; readers then find a cell from row,
 * column and width. Cell storage may move while it grows, but text memory stays where it is, so
 * views into it remain valid.
 */
#include "core/table.h"

#include "core/memory_advice.h"

#include <algorithm>
#include <cstring>

namespace brivano::core {

namespace {
constexpr size_t MIN_BLOCK = 64 * 1024;
}

Table::Table(std::vector<std::string> fields) : fields_(std::move(fields)) {}

// Cells are dropped because their grouping into rows depends on the number of fields.
void Table::set_fields(std::vector<std::string> fields) {
    cells_.clear();
    fields_ = std::move(fields);
}

// Searches linearly, and the first of several equal names wins; loops over many rows should look
// the index up once.
std::optional<size_t> Table::field_index(std::string_view name) const {
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i] == name) return i;
    return std::nullopt;
}

std::span<Cell> Table::append_row() {
    size_t start = cells_.size();
    cells_.resize(start + width());
    // The allocator leaves new cells unconstructed on resize, so they hold garbage until filled
    // here.
    std::fill(cells_.begin() + static_cast<std::ptrdiff_t>(start), cells_.end(), Cell());
    return {cells_.data() + start, width()};
}

std::span<Cell> Table::append_rows_for_overwrite(size_t rows) {
    size_t start = cells_.size();
    cells_.resize(start + rows * width());
    return {cells_.data() + start, rows * width()};
}

// A larger count is ignored, as growing would expose uninitialized cells. Text of dropped rows
// stays in memory.
void Table::truncate_rows(size_t rows) {
    if (rows < row_count()) cells_.resize(rows * width());
}

void Table::reserve_rows(size_t rows) {
    size_t before = cells_.capacity();
    cells_.reserve(rows * width());
    // Only a new allocation is advised, and only its part behind the cells already in use.
    if (cells_.capacity() != before)
        advise_huge_pages(cells_.data() + cells_.size(), (cells_.capacity() - cells_.size()) * sizeof(Cell));
}

std::string_view Table::store(std::string_view bytes) {
    if (bytes.empty()) return std::string_view("", 0);
    // A text is never split across blocks; the unused rest of the previous block is given up.
    if (blocks_.empty() || block_used_ + bytes.size() > block_size_) {
        // Blocks grow with the table so that big tables need few of them; old blocks never move.
        size_t size = std::max({MIN_BLOCK, bytes.size(), block_size_ * 2});
        // Doubling from 64 KiB stops at 16 MiB, but a 20 MiB text still gets a block of its full
        // size.
        size = std::min(size, std::max<size_t>(bytes.size(), 16 * 1024 * 1024));
        blocks_.push_back(std::make_unique<char[]>(size));
        block_size_ = size;
        block_used_ = 0;
    }
    char* target = blocks_.back().get() + block_used_;
    std::memcpy(target, bytes.data(), bytes.size());
    block_used_ += bytes.size();
    return {target, bytes.size()};
}

std::string_view Table::adopt(std::string buffer) {
    // The string sits behind a pointer because a short one keeps its bytes inside the object,
    // which would move when the vector grows.
    adopted_.push_back(std::make_unique<std::string>(std::move(buffer)));
    return *adopted_.back();
}

std::string_view Table::adopt(std::unique_ptr<char[]> buffer, size_t size) {
    adopted_buffers_.push_back(std::move(buffer));
    return {adopted_buffers_.back().get(), size};
}

const Cell& Table::null_cell() {
    static const Cell cell;
    return cell;
}

const Cell& Row::get(std::string_view field) const {
    auto index = table_->field_index(field);
    return index ? table_->cell(index_, *index) : Table::null_cell();
}

const std::vector<std::string>& DataSource::fields() const {
    // A static empty list gives the returned reference something lasting to refer to when no table
    // is attached.
    static const std::vector<std::string> none;
    return rows ? rows->fields() : none;
}

void _report(const ProgressCallback& progress, const std::string& action, std::optional<int64_t> current,
             std::optional<int64_t> total) {
    if (progress) progress(action, current, total);
}

std::string_view source_kind_label(SourceKind kind) {
    switch (kind) {
        case SourceKind::SQLite: return "SQLite";
        case SourceKind::CSV: return "CSV";
        case SourceKind::Excel: return "Excel";
        case SourceKind::ODS: return "ODS";
    }
    return "";
}

}  // namespace brivano::core
