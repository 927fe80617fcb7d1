#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/memory_budget.h"
#include "core/readers/read_request.h"
#include "core/table.h"

namespace brivano::core {

inline constexpr std::string_view ODS_TABLE_NS = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
inline constexpr std::string_view ODS_TEXT_NS = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
// A cell repeated more often than this (typically the empty rest of a row) is added this often.
inline constexpr int64_t ODS_REPEAT_CAP = 50;

// Reads "content.xml" of an OpenDocument spreadsheet: every table row of all sheets, in document
// order, is one line; each direct cell of a row gives its displayed text (its paragraphs joined by
// a blank, trimmed), repeated as often as it says but at most ODS_REPEAT_CAP times. A row with
// number-rows-repeated="N" stands for N lines; lines whose cells are all empty are dropped (however
// often repeated). A repeat count that is not a positive whole number is an error. The lines
// become rows by the rules of _table_to_rows. With a limit, reading stops once the header and
// `limit` data lines are read. Progress: "ODS-Zeilen laden" every 5000 rows.
// A cell of value type date gives its date value instead ("YYYY-MM-DD", " HH:MM:SS" with a time
// of day, rounded to the second); its displayed text depends on the writer's locale.
Table _load_ods_rows(const ReadRequest& request);
// The same with the memory the read may take.
Table _load_ods_rows(const ReadRequest& request, MemoryBudget& budget);

// The same on the XML of "content.xml" held in memory.
Table ods_table_from_xml(std::string_view content_xml, std::optional<int64_t> limit = std::nullopt,
                         MemoryBudget* budget = nullptr);

}  // namespace brivano::core
