#pragma once

#include "core/table.h"

#include <cstdint>
#include <span>

namespace brivano::core {

// The rows a step reads: every row of a table in order, or chosen rows of it in a given order
// (a filter's result). A view: rows are never copied, and the table and the chosen row numbers
// must outlive it.
class RowSet {
public:
    RowSet(const Table& table) : table_(&table) {}  // NOLINT: every table is a row set
    RowSet(const Table& table, std::span<const uint32_t> chosen) : table_(&table), chosen_(chosen), all_(false) {}

    const Table& table() const { return *table_; }
    size_t size() const { return all_ ? table_->row_count() : chosen_.size(); }
    bool empty() const { return size() == 0; }
    // The table row number of the i-th row of the set.
    size_t index(size_t i) const { return all_ ? i : chosen_[i]; }
    Row operator[](size_t i) const { return table_->row(index(i)); }

private:
    const Table* table_;
    std::span<const uint32_t> chosen_;
    bool all_ = true;
};

}  // namespace brivano::core
