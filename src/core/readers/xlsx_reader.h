#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/memory_budget.h"
#include "core/readers/read_request.h"
#include "core/table.h"

struct zip;

namespace brivano::core {

class LineTableBuilder;
class XlsxDateStyles;

// The main namespace of SpreadsheetML, which every element name of a workbook part uses.
inline constexpr std::string_view XLSX_MAIN_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Excel's last column (XFD); a reference beyond it is not a cell of a worksheet.
inline constexpr size_t XLSX_MAX_COLUMNS = 16384;

// Reads the first worksheet of an XLSX workbook: the first sheet that "xl/workbook.xml" lists,
// found through "xl/_rels/workbook.xml.rels" (only without those parts the first member named
// "xl/worksheets/sheet*" in plain text order). Every row element of its sheet data is a line and
// each cell stands in the column its reference (r="D5") names; cells left out, and rows left out
// between two rows, are empty. A cell without reference follows the one before it. The lines
// become rows by the rules of _table_to_rows. With a limit, reading stops once the header and
// `limit` data lines are read. Progress: "Excel-Zeilen laden" every 5000 rows.
// A numeric cell whose style ("xl/styles.xml") shows a date or time gets the text of that date
// ("YYYY-MM-DD", " HH:MM:SS" with a time of day), counted in the workbook's date system (1900
// or 1904); every other cell keeps its stored text.
Table _load_xlsx_rows(const ReadRequest& request);
// The same with the memory the read may take.
Table _load_xlsx_rows(const ReadRequest& request, MemoryBudget& budget);

// The shared strings of an open workbook ("xl/sharedStrings.xml"; none without that part): the
// text of each string item, its runs concatenated. The texts are stored in the builder's table,
// so the cells of that table can point at them.
std::vector<std::string_view> _xlsx_shared_strings(zip* archive, LineTableBuilder& builder,
                                                   const ReadRequest* request = nullptr);

// The part name of the workbook's first sheet by its workbook list and relationships, or nothing
// when the archive lacks them. With both parts present, `date1904` (when given) is set to the
// workbook's date system: true when its days count from 1904.
std::optional<std::string> xlsx_first_sheet_part(zip* archive, MemoryBudget& budget, bool* date1904 = nullptr);

// The column (0-based) that a cell reference such as "D5" names; nothing for a reference that
// does not begin with column letters. Throws Error for letters beyond XLSX_MAX_COLUMNS.
std::optional<size_t> xlsx_reference_column(std::string_view reference);

// The same two steps on the XML of the parts held in memory (empty shared strings XML: none),
// with the workbook's date styles when given.
Table xlsx_table_from_xml(std::string_view shared_strings_xml, std::string_view sheet_xml,
                          std::optional<int64_t> limit = std::nullopt, MemoryBudget* budget = nullptr,
                          const XlsxDateStyles* dates = nullptr);

}  // namespace brivano::core
