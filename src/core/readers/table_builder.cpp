#include "core/readers/table_builder.h"

#include <unistd.h>

#include "core/error.h"

#include <algorithm>
#include <unordered_map>

#include "core/readers/text_util.h"

namespace brivano::core {

HeaderLayout::HeaderLayout(const std::vector<std::string>& header) {
    std::unordered_map<std::string_view, uint32_t> seen;
    fields_.reserve(header.size());
    target_.reserve(header.size());
    for (const std::string& name : header) {
        auto [it, inserted] = seen.try_emplace(name, static_cast<uint32_t>(fields_.size()));
        if (inserted) fields_.push_back(name);
        else merged_ = true;
        target_.push_back(it->second);
    }
    // `seen` points into `header`, which the caller keeps; `fields_` holds copies.
}

void HeaderLayout::append(Table& table, std::span<const Cell> line, const Cell& missing) const {
    std::span<Cell> row = table.append_row();
    size_t n = std::min(line.size(), target_.size());
    if (!merged_) {
        std::copy_n(line.begin(), n, row.begin());
        if (!missing.is_null()) std::fill(row.begin() + static_cast<std::ptrdiff_t>(n), row.end(), missing);
        return;
    }
    for (size_t c = 0; c < target_.size(); ++c) row[target_[c]] = c < n ? line[c] : missing;
}

void HeaderLayout::place(std::span<const Cell> line, Cell* row, const Cell& missing) const {
    size_t n = std::min(line.size(), target_.size());
    for (size_t c = 0; c < target_.size(); ++c) row[target_[c]] = c < n ? line[c] : missing;
}

LineTableBuilder::LineTableBuilder(std::optional<int64_t> limit, bool drop_empty_lines)
    : limit_(limit), drop_empty_lines_(drop_empty_lines) {
    if (limit_ && *limit_ < 0) limit_ = 0;
}

void LineTableBuilder::add_cell(std::string_view text, size_t repeat, bool stable) {
    if (repeat == 0) return;
    if (!text.empty()) line_has_text_ = true;
    if (!have_header_) {
        header_.insert(header_.end(), repeat, std::string(text));
        line_cells_ += repeat;
        return;
    }
    // Only cells under a header column are kept; their text is stored once for all copies.
    size_t columns = layout_.columns();
    if (line_cells_ < columns) {
        size_t keep = std::min(repeat, columns - line_cells_);
        std::string_view kept = stable ? text : table_.store(text);
        if (keep == 1) line_.push_back(Cell::from_text(kept));
        else line_.insert(line_.end(), keep, Cell::from_text(kept));
    }
    line_cells_ += repeat;
}

void LineTableBuilder::end_line() {
    bool drop = drop_empty_lines_ && !line_has_text_;
    if (!drop) {
        if (!have_header_) {
            for (size_t i = 0; i < header_.size(); ++i) {
                std::string name(trim_space(header_[i]));
                header_[i] = name.empty() ? "Spalte " + std::to_string(i + 1) : std::move(name);
            }
            layout_ = HeaderLayout(header_);
            table_.set_fields(layout_.fields());
            have_header_ = true;
        } else {
            const size_t width = table_.width();
            const size_t rows = table_.row_count() + 1;
            if (width != 0 && rows > memory_budget_ / sizeof(Cell) / width)
                throw Error("Die Tabelle ist zu groß für den Arbeitsspeicher: " + std::to_string(rows) +
                            " Zeilen mit " + std::to_string(width) + " Spalten würden mehr als " +
                            std::to_string(memory_budget_ / (1024 * 1024)) + " MB belegen.");
            layout_.append(table_, line_, Cell::from_text(std::string_view("", 0)));
        }
        ++lines_;
    } else if (!have_header_) {
        header_.clear();
    }
    line_.clear();
    line_cells_ = 0;
    line_has_text_ = false;
}

size_t LineTableBuilder::default_memory_budget() {
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long page_size = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0) return size_t{8} << 30;
    return static_cast<size_t>(pages) / 2 * static_cast<size_t>(page_size);
}

Table LineTableBuilder::finish() {
    // Cells of an unfinished line (input cut short) are not a line.
    line_.clear();
    return std::move(table_);
}

Table _table_to_rows(const std::vector<std::vector<std::string>>& table) {
    LineTableBuilder builder(std::nullopt, false);
    for (const auto& line : table) {
        for (const std::string& cell : line) builder.add_cell(cell);
        builder.end_line();
    }
    return builder.finish();
}

}  // namespace brivano::core
