#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/table.h"

struct zip;

namespace brivano::core {

// The main namespace of SpreadsheetML, which every element name of a workbook part uses.
inline constexpr std::string_view XLSX_MAIN_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Reads the first worksheet part (in plain text order of the member names) of an XLSX workbook:
// every row element of its sheet data is a line, its cell elements give the cells one after
// another (the cell references are not used). The lines become rows by the rules of
// _table_to_rows. With a limit, reading stops once the header and `limit` data lines are read.
Table _load_xlsx_rows(const std::string& path, std::optional<int64_t> limit = std::nullopt);

// The shared strings of an open workbook ("xl/sharedStrings.xml"; none without that part): the
// text of each string item, its runs concatenated. The texts are stored in `storage`, so the
// cells of that table can point at them.
std::vector<std::string_view> _xlsx_shared_strings(zip* archive, Table& storage);

// The same two steps on the XML of the parts held in memory (empty shared strings XML: none).
Table xlsx_table_from_xml(std::string_view shared_strings_xml, std::string_view sheet_xml,
                          std::optional<int64_t> limit = std::nullopt);

}  // namespace brivano::core
