#pragma once

#include "core/row_set.h"
#include "core/table.h"
#include "workbench/column_index.h"
#include "workbench/filters.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Which rows of the loaded table take part: the filter on the selection column, the excluded
// periods, the excluded categories and the hidden aggregates. Rules are evaluated once per
// distinct value of a column (through the cached column indexes), then applied to the rows in
// one pass; rows are chosen by number, never copied.
namespace brivano::workbench {

// Row numbers of a table, kept together with the table they index.
struct ActiveRows {
    std::shared_ptr<const core::Table> table;
    std::vector<std::uint32_t> rows;

    std::size_t size() const { return rows.size(); }
    bool empty() const { return rows.empty(); }
    // A view for the snapshot builders; valid while this object lives and is not changed.
    core::RowSet row_set() const;
};

// The rows that remain, in table order. The category field is the given one or, without one, the
// state's; an empty one means no category rules. No source: no rows.
ActiveRows active_rows(const core::DataSourcePtr& source, const FilterState& state, ColumnIndexCache& cache,
                       std::optional<std::string_view> category_field = std::nullopt);

// The rows the category listing counts: those the filter keeps.
ActiveRows rows_for_category_listing(const core::DataSourcePtr& source, const FilterState& state,
                                     ColumnIndexCache& cache);
// The rows the period listing counts: all rules except the excluded periods.
ActiveRows rows_for_period_listing(const core::DataSourcePtr& source, const FilterState& state,
                                   ColumnIndexCache& cache);

// The distinct non-empty values of the filter field over all rows, sorted case-insensitively;
// empty without a source or a filter field.
std::vector<std::string> filter_value_options(const core::DataSourcePtr& source, const FilterState& state,
                                              ColumnIndexCache& cache);

// The distinct non-empty category labels of the rows the filter keeps, sorted case-insensitively
// (excluded ones and aggregates too, so that they can be allowed again).
std::vector<std::string> category_values_for_current_selection(const core::DataSourcePtr& source,
                                                               const FilterState& state, ColumnIndexCache& cache);
// The distinct non-empty periods of the period listing's rows: case-insensitively in time sort
// "Text", by the period sort key otherwise.
std::vector<std::string> period_values_for_current_selection(const core::DataSourcePtr& source,
                                                             const FilterState& state, std::string_view time_sort,
                                                             ColumnIndexCache& cache);
// The category values of the current selection that read as aggregates, sorted case-insensitively.
std::vector<std::string> detected_aggregate_values(const core::DataSourcePtr& source, const FilterState& state,
                                                   ColumnIndexCache& cache);

// The summary line with the detected aggregates counted for the current selection.
std::string filter_summary(const core::DataSourcePtr& source, const FilterState& state, ColumnIndexCache& cache);

}  // namespace brivano::workbench
