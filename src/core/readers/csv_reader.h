#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/table.h"

namespace brivano::core {

// Reads delimited text (CSV, TSV, TXT): UTF-8, a leading byte-order mark skipped, ill-formed bytes
// as U+FFFD; the dialect detected on the start of the text; the first record is the header (its
// cells unchanged are the field names), every further non-empty record a row. Cells are text
// exactly as in the file; header fields beyond a short record have no value (Null cells), cells
// beyond the header are dropped. Progress: "CSV/Text-Zeilen laden" after the first row and after
// every 5000th, with the number of text lines less the header as total.
Table _load_delimited_rows(const std::string& path, std::optional<int64_t> limit = std::nullopt,
                           const ProgressCallback& progress = {});

// The same for the bytes of a file; the table takes the buffer over and unquoted cells point into it.
Table delimited_rows_from_bytes(std::string bytes, std::optional<int64_t> limit = std::nullopt,
                                const ProgressCallback& progress = {});

// Text lines as a line-by-line reader counts them: a line ends at "\n", "\r" or "\r\n"; a last
// line without line end counts too.
int64_t count_text_lines(std::string_view text);

}  // namespace brivano::core
