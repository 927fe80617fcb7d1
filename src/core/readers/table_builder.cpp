#include "core/readers/table_builder.h"

#include "core/error.h"

#include <algorithm>
#include <unordered_map>

#include "core/readers/text_util.h"

namespace brivano::core {

HeaderLayout::HeaderLayout(const std::vector<std::string>& header)
    : HeaderLayout(std::vector<std::string_view>(header.begin(), header.end())) {}

HeaderLayout::HeaderLayout(std::span<const std::string_view> header) {
    std::unordered_map<std::string_view, uint32_t> seen;
    fields_.reserve(header.size());
    target_.reserve(header.size());
    for (std::string_view name : header) {
        auto [it, inserted] = seen.try_emplace(name, static_cast<uint32_t>(fields_.size()));
        if (inserted)
            fields_.emplace_back(name);
        else
            merged_ = true;
        target_.push_back(it->second);
    }
    // `seen` points into `header`, which the caller keeps; `fields_` holds copies.
    width_ = fields_.size();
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

LineTableBuilder::LineTableBuilder(std::optional<int64_t> limit, bool drop_empty_lines, MemoryBudget& budget,
                                   const ReadRequest* request, std::string action)
    : limit_(limit),
      drop_empty_lines_(drop_empty_lines),
      budget_(budget),
      request_(request),
      action_(std::move(action)) {
    if (limit_ && *limit_ < 0) limit_ = 0;
}

std::string_view LineTableBuilder::store(std::string_view text) {
    budget_.charge(text.size(), "Zelltexte");
    return table_.store(text);
}

void LineTableBuilder::add_cell(std::string_view text, size_t repeat, bool stable) {
    if (repeat == 0) return;
    if (!text.empty()) line_has_text_ = true;
    if (!have_header_) {
        // Each header cell is held as a name and again as a field name.
        budget_.charge_items(repeat, 2 * (sizeof(std::string) + text.size()), "Kopfzeile");
        header_.insert(header_.end(), repeat, std::string(text));
        line_cells_ += repeat;
        return;
    }
    // Only cells under a header column are kept; their text is stored once for all copies.
    size_t columns = layout_.columns();
    if (line_cells_ < columns) {
        size_t keep = std::min(repeat, columns - line_cells_);
        std::string_view kept = stable ? text : store(text);
        if (keep == 1)
            line_.push_back(Cell::from_text(kept));
        else
            line_.insert(line_.end(), keep, Cell::from_text(kept));
    }
    line_cells_ = repeat > SIZE_MAX - line_cells_ ? SIZE_MAX : line_cells_ + repeat;
}

void LineTableBuilder::add_row() {
    budget_.charge(table_.width() * sizeof(Cell), "Zellen");
    layout_.append(table_, line_, Cell::from_text(std::string_view("", 0)));
    ++lines_;
    if (request_ && static_cast<int64_t>(table_.row_count()) % PROGRESS_ROWS == 0)
        request_->report(action_, static_cast<int64_t>(table_.row_count()));
}

void LineTableBuilder::end_line(uint64_t repeat) {
    if (request_) request_->check_stop();
    bool drop = repeat == 0 || (drop_empty_lines_ && !line_has_text_);
    if (!drop) {
        if (!have_header_) {
            // Further copies of a header line are data lines with the header's own texts.
            if (repeat > 1)
                for (const std::string& text : header_)
                    if (line_.size() < header_.size()) line_.push_back(Cell::from_text(store(text)));
            for (size_t i = 0; i < header_.size(); ++i) {
                std::string name(trim_space(header_[i]));
                header_[i] = name.empty() ? "Spalte " + std::to_string(i + 1) : std::move(name);
            }
            layout_ = HeaderLayout(header_);
            table_.set_fields(layout_.take_fields());
            header_ = {};
            have_header_ = true;
            ++lines_;
            --repeat;
        }
        // The copies that the limit leaves room for, charged at once: a huge repeat ends here
        // instead of after filling memory row by row.
        uint64_t room = limit_ ? static_cast<uint64_t>(std::max<int64_t>(0, *limit_ + 1 - static_cast<int64_t>(lines_)))
                               : UINT64_MAX;
        uint64_t copies = std::min(repeat, room);
        const size_t row_bytes = table_.width() * sizeof(Cell);
        if (copies > 1) {
            budget_.charge_items(copies - 1, row_bytes, "Zellen");
            budget_.release(static_cast<size_t>(copies - 1) * row_bytes);  // add_row charges each
        }
        if (row_bytes == 0) {
            // Under a header without fields a line holds nothing: only the count matters.
            lines_ += static_cast<size_t>(std::min<uint64_t>(copies, SIZE_MAX - lines_));
            copies = 0;
        }
        for (uint64_t i = 0; i < copies; ++i) {
            if (i > 0 && request_ && i % 1024 == 0) request_->check_stop();
            add_row();
        }
    } else if (!have_header_) {
        header_.clear();
    }
    line_.clear();
    line_cells_ = 0;
    line_has_text_ = false;
}

Table LineTableBuilder::finish() {
    // Cells of an unfinished line (input cut short) are not a line.
    line_.clear();
    return std::move(table_);
}

Table _table_to_rows(const std::vector<std::vector<std::string>>& table) {
    MemoryBudget budget;
    LineTableBuilder builder(std::nullopt, false, budget);
    for (const auto& line : table) {
        for (const std::string& cell : line) builder.add_cell(cell);
        builder.end_line();
    }
    return builder.finish();
}

}  // namespace brivano::core
