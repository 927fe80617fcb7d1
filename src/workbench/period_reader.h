#pragma once

#include "core/normalize.h"
#include "core/table.h"
#include "core/text_cache.h"
#include "core/text_form.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brivano::workbench {

// Reads one column as interned normalised texts (period keys or labels): each distinct cell text
// is normalised once, and a run of equal texts (a date repeated over its rows) costs one
// comparison. Id 0 is the empty text.
class InternedColumn {
public:
    using Normalise = std::string (*)(std::string_view);
    explicit InternedColumn(Normalise normalise) : normalise_(normalise) { keys_.emplace_back(); }

    std::uint32_t operator()(const core::Cell& cell) {
        std::string_view text;
        char buffer[40];
        switch (cell.type) {
            case core::CellType::Null: return 0;
            case core::CellType::Text:
            case core::CellType::Blob: text = cell.text(); break;
            default: text = std::string_view(buffer, core::number_text(cell, buffer)); break;
        }
        return (*this)(text);
    }

    std::uint32_t operator()(std::string_view text) {
        if (last_valid_ && text.size() == last_text_.size() && text == last_text_) return last_id_;
        std::uint64_t hash = 0;
        std::uint32_t id;
        if (const std::uint32_t* found = cache_.find(text, hash)) {
            id = *found;
        } else {
            id = intern(normalise_(text));
            cache_.insert(text, hash, id);
        }
        last_text_.assign(text);
        last_id_ = id;
        last_valid_ = true;
        return id;
    }

    const std::string& key(std::uint32_t id) const { return keys_[id]; }
    std::size_t size() const { return keys_.size(); }

private:
    std::uint32_t intern(std::string key) {
        if (key.empty()) return 0;
        std::uint64_t hash = 0;
        if (const std::uint32_t* found = ids_.find(key, hash)) return *found;
        auto id = static_cast<std::uint32_t>(keys_.size());
        ids_.insert(key, hash, id);
        keys_.push_back(std::move(key));
        return id;
    }

    Normalise normalise_;
    core::TextCache<std::uint32_t> cache_;
    core::TextCache<std::uint32_t> ids_{core::TextCache<std::uint32_t>::UNLIMITED};
    std::vector<std::string> keys_;
    std::string last_text_;
    std::uint32_t last_id_ = 0;
    bool last_valid_ = false;
};

// The period reading of a table's column, slashed dates read in the column's own order.
inline core::PeriodReader period_reader_of(const core::Table& table, std::size_t column) {
    return core::period_reader(core::slash_order_of(table, column));
}
inline std::string label_of_text(std::string_view text) { return core::normalize_label(text); }

}  // namespace brivano::workbench
