#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/memory_budget.h"
#include "core/readers/csv_tokenizer.h"
#include "core/readers/read_request.h"
#include "core/table.h"

namespace brivano::core {

// Fills `table` (which holds the text) from delimited text: the first record is the header, every
// further one a row. Header fields beyond a short record get Null cells, cells beyond the header
// are dropped. Progress: after the first row and every 5000th, with `total`; the request's limit
// and stop are honoured. `row_bound` is the most rows there can be: room is made for them at once
// when the budget affords it, else the rows grow as they come. Header names, rows and copied texts
// are charged to `budget`.
// Notes below the table are cut when the text was read to its end: the records after the last
// row with at least `full_width` fields and the rows with two fields or more right after it (0
// cuts nothing). Returns the number of records cut.
int64_t build_rows(Table& table, std::string_view text, const Dialect& dialect, const ReadRequest& request,
                   MemoryBudget& budget, int64_t total, size_t row_bound, size_t full_width);

// The same with the records before and after `split` (just after a line end, past the header)
// read on two threads at once. `lines_to_split` and `lines` are the text lines before `split` and
// in all. Returns nothing, leaving the table without rows, when the split is not between two
// records (it lies inside a quoted field) or the rows do not fit the bounds; build_rows then
// does the work (also when the budget cannot hold room for every text line at once).
std::optional<int64_t> build_rows_in_halves(Table& table, std::string_view text, const Dialect& dialect, size_t split,
                                            int64_t lines_to_split, int64_t lines, const ReadRequest& request,
                                            MemoryBudget& budget, int64_t total, size_t full_width);

}  // namespace brivano::core
