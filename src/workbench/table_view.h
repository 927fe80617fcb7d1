#pragma once

#include "charts/number_format.h"
#include "core/table.h"
#include "workbench/active_rows.h"
#include "workbench/column_index.h"
#include "workbench/filters.h"
#include "workbench/settings.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// The data table: which rows it shows, the text of each cell, the order a click on a column head
// gives, and the CSV file the table is written to for another program. Rows are taken by number
// from the shared table; nothing here copies the cells.
namespace brivano::workbench {

inline constexpr std::string_view TABLE_NO_SOURCE = "Bitte zuerst eine Datei laden.";
inline constexpr std::string_view TABLE_NO_ROWS = "Die aktuelle Tabelle enthält keine Zeilen.";
inline constexpr std::string_view TABLE_TITLE_FILTERED = "Ausgewählte Tabelle";
inline constexpr std::string_view TABLE_TITLE_ALL = "Ganze Tabelle";
inline constexpr std::string_view TABLE_OPEN_EXTERNAL = "Extern öffnen";
inline constexpr std::string_view TABLE_CLOSE = "Schließen";
inline constexpr std::string_view TABLE_WRITTEN_STATUS = "Tabelle geschrieben: ";
inline constexpr std::string_view TABLE_OPEN_FAILED =
    "Die Tabelle wurde geschrieben, konnte aber nicht geöffnet werden:";
inline constexpr std::string_view TABLE_SORT_PROGRESS = "Tabelle sortieren";
inline constexpr std::string_view TABLE_WRITE_PROGRESS = "Tabelle schreiben";

// "{title}: {count} Zeilen. Klick auf einen Spaltenkopf sortiert die Tabelle."
std::string table_header_line(std::string_view title, std::size_t count);

// No source: none. Filtered: the active rows of the current selection; otherwise every row.
ActiveRows table_rows(const core::DataSourcePtr& source, bool filtered, const FilterState& state,
                      ColumnIndexCache& cache);

// The settings a cell's text depends on, read once for a whole table.
struct TableCellFormat {
    charts::NumberStyle plain;      // no unit
    charts::NumberStyle with_unit;  // the display unit
    double factor = 1.0;
    std::string value_field;

    static TableCellFormat from(const Settings& settings);
};

// The number a cell shows as one: an integer or real cell, or a text that is a number as a whole
// (after trimming: a sign, digits with "." "," or single blanks between them, an exponent). A date
// such as "2020-01-05" or a text such as "Q1 2020" is no number, although a number can be read
// out of it.
std::optional<double> table_cell_number(const core::Cell& cell);
std::optional<double> table_cell_number(std::string_view text);

// A plain formatted number: the number format and decimals, no unit and no factor.
std::string format_value_without_unit(const TableCellFormat& format, double value);

// The text of a cell: a number in the value column (or without a column) multiplied by the factor
// and shown with the unit, in other columns formatted without unit; any other value as its text,
// no value as empty text.
std::string format_table_cell(const TableCellFormat& format, const core::Cell& value,
                              std::optional<std::string_view> column = std::nullopt);
// The same with the column's role known already (the value column or not).
std::string format_table_cell(const TableCellFormat& format, const core::Cell& value, bool value_column);

// Numbers (rank 0) before texts (rank 1); numbers by value, texts by their case-folded form.
struct TableSortKey {
    int rank = 1;
    double number = 0.0;
    std::string folded;

    friend bool operator<(const TableSortKey& a, const TableSortKey& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.rank == 0) return a.number < b.number;
        return a.folded < b.folded;
    }
};
TableSortKey table_sort_key(std::string_view text);

// Per shown row (position in `rows`), the place of its cell's text among the sorted distinct keys
// of the column: equal texts share a rank, so sorting by rank sorts by key. Computed once per
// column; a sort then only compares integers. Stops with core::Cancelled when asked to.
std::vector<std::uint32_t> table_column_ranks(const core::Table& table, std::span<const std::uint32_t> rows,
                                              std::size_t column, const TableCellFormat& format,
                                              std::stop_token stop = {},
                                              const std::function<void(std::size_t done)>& progress = nullptr);

// Sorts `order` (positions into the rows) stably by the ranks: ascending, or descending with
// equal ranks keeping their present order.
void sort_table_order(std::vector<std::uint32_t>& order, std::span<const std::uint32_t> ranks, bool descending);

// "{stem}_{dataset}_{scope}_{time}" made safe for a file name, with ".csv": the stem is the source
// file name without extension, the scope "auswahl" or "ganz", the time "YYYYMMDD_HHMMSS".
std::string table_view_file_name(const core::DataSource& source, bool filtered, std::string_view time);
// The current local time as the name wants it.
std::string table_view_time();
// The name in `folder`, or with "_2", "_3", ... before ".csv" when a file of that name exists.
std::filesystem::path unused_table_view_path(const std::filesystem::path& folder, const std::string& file_name);

// Writes the rows as CSV (UTF-8 with byte-order mark, comma, quotes only where needed, CR LF):
// the field names, then the rows in the given order with their cells as the table shows them.
// Streamed through a temporary file beside the target, which is renamed only when complete; a
// failure leaves no file and throws core::Error with the reason.
void write_table_csv(const std::filesystem::path& target, const core::Table& table, std::span<const std::uint32_t> rows,
                     const TableCellFormat& format, std::span<const std::uint32_t> order = {});

}  // namespace brivano::workbench
