/*
 * Builds small in-memory tables and data sources for tests from brace lists. V describes a cell by
 * value, make_table turns rows of V into cells whose texts are stored in the table, and
 * make_source or cell_of wraps the result. The table is held by shared pointers, because its cells
 * refer to text that it owns.
 */
#pragma once

#include "core/table.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace brivano::test {

// One cell value of a test table: a text, nothing (nullptr), an integer or a floating-point value.
struct V {
    core::CellType type = core::CellType::Null;
    std::string text;
    int64_t integer = 0;
    double real = 0.0;

    // The constructors are implicit so that a row can mix literals and nullptr. Numbers go through
    // i and r, since no constructor takes them.
    V(const char* t) : type(core::CellType::Text), text(t) {}
    V(std::string t) : type(core::CellType::Text), text(std::move(t)) {}
    V(std::nullptr_t) {}
    static V i(int64_t v) {
        V c(nullptr);
        c.type = core::CellType::Integer;
        c.integer = v;
        return c;
    }
    static V r(double v) {
        V c(nullptr);
        c.type = core::CellType::Real;
        c.real = v;
        return c;
    }
    static V blob(std::string bytes) {
        // Built as Text first, then retagged; make_table reads the bytes from the same member for
        // both types.
        V c(std::move(bytes));
        c.type = core::CellType::Blob;
        return c;
    }
};

// A table with the given header and rows; short rows are filled with Null cells.
inline std::shared_ptr<core::Table> make_table(std::vector<std::string> fields,
                                               const std::vector<std::vector<V>>& rows) {
    auto table = std::make_shared<core::Table>(std::move(fields));
    for (const auto& values : rows) {
        auto cells = table->append_row();
        // Both limits matter: with two fields, a row of three values loses its third, and a row of
        // one leaves the second cell untouched.
        for (size_t i = 0; i < values.size() && i < cells.size(); ++i) {
            const V& v = values[i];
            switch (v.type) {
                // Stored in the table first, so that the cell does not point into `rows`, which
                // may be a temporary of the caller.
                case core::CellType::Text: cells[i] = core::Cell::from_text(table->store(v.text)); break;
                case core::CellType::Blob: cells[i] = core::Cell::from_blob(table->store(v.text)); break;
                case core::CellType::Integer: cells[i] = core::Cell::from_integer(v.integer); break;
                case core::CellType::Real: cells[i] = core::Cell::from_real(v.real); break;
                case core::CellType::Null: break;
            }
        }
    }
    return table;
}

inline core::DataSource make_source(std::shared_ptr<core::Table> table, std::string path = "/daten/umfrage.csv",
                                    std::string dataset = "umfrage.csv",
                                    core::SourceKind kind = core::SourceKind::CSV) {
    core::DataSource source;
    source.kind = kind;
    source.path = std::move(path);
    source.dataset = std::move(dataset);
    source.rows = std::move(table);
    return source;
}

// A single cell kept alive together with the text it points to.
struct OwnedCell {
    std::shared_ptr<core::Table> table;
    // The reference is valid while the table lives, so keep the OwnedCell in a variable when the
    // cell is used beyond one expression.
    const core::Cell& cell() const { return table->cell(0, 0); }
};
inline OwnedCell cell_of(const V& value) { return {make_table({"x"}, {{value}})}; }

}  // namespace brivano::test
