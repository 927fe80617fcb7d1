#pragma once

#include <cstdint>
#include <cstdlib>

#include "core/table.h"

// Reads every byte of every cell, so that the sanitizers see any cell that points outside the
// storage of its table, and checks the shape every table must have.
inline uint64_t touch_table(const brivano::core::Table& table) {
    uint64_t sum = 0;
    for (size_t r = 0; r < table.row_count(); ++r) {
        auto cells = table.cells_of(r);
        if (cells.size() != table.fields().size()) std::abort();
        for (const auto& cell : cells)
            for (char c : cell.text()) sum += static_cast<unsigned char>(c);
    }
    for (const auto& name : table.fields()) sum += name.size();
    return sum;
}
