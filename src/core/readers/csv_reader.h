#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/memory_budget.h"
#include "core/readers/read_request.h"
#include "core/table.h"

namespace brivano::core {

// The longest column name, and the most memory all names of a header may take.
inline constexpr size_t CSV_MAX_FIELD_NAME_BYTES = size_t{1} << 20;
inline constexpr size_t CSV_MAX_HEADER_BYTES = size_t{64} << 20;
inline constexpr const char* CSV_HEADER_TOO_LONG =
    "Die Kopfzeile der Datei ist zu lang (ein Spaltenname über 1 MB oder alle zusammen über 64 MB); "
    "die Datei ist keine Tabelle mit Spaltennamen.";

// Reads delimited text (CSV, TSV, TXT): UTF-8, leading byte-order marks skipped, ill-formed bytes
// as U+FFFD; text with a UTF-16 byte-order mark (little or big endian, as spreadsheets export
// "Unicode text") is decoded first. The dialect and the table's place are detected on the start
// of the text; title lines above the table and notes below it are left out and counted in the
// table's skipped_lines() (see dialect.cpp). The table's first record is the header (its cells
// unchanged are the field names), every further non-empty record a row. Cells are text exactly as
// in the file; header fields beyond a short record have no value (Null cells), cells beyond the
// header are dropped. Progress: "CSV/Text-Zeilen laden" after the first row and after every
// 5000th, with the number of text lines from the header on, less the header, as total.
// The file, the header and the rows are charged to the budget (Error(TooLarge) past it).
Table _load_delimited_rows(const ReadRequest& request);
Table _load_delimited_rows(const ReadRequest& request, MemoryBudget& budget);

// The same for the bytes of a file (the request's path is not used); the table takes the buffer
// over and unquoted cells point into it.
Table delimited_rows_from_bytes(std::string bytes, const ReadRequest& request, MemoryBudget& budget);
Table delimited_rows_from_bytes(std::string bytes, std::optional<int64_t> limit = std::nullopt,
                                const ProgressCallback& progress = {});

// Text with a UTF-16 byte-order mark as UTF-8 (unpaired surrogates as U+FFFD, an odd last byte
// dropped as U+FFFD); also text without a mark whose first pairs of bytes are a character and a
// NUL (little-endian) or a NUL and a character (big-endian) in nine of ten pairs; nothing for any
// other text.
std::optional<std::string> utf16_to_utf8(std::string_view bytes);

// Text that is no valid UTF-8 as Windows-1252 (the five unassigned bytes as the C1 controls of
// the same number, as browsers read them).
std::string windows_1252_to_utf8(std::string_view bytes);

// How a text file's bytes are read: UTF-16 when marked or recognised; else UTF-8 when valid; else,
// with a UTF-8 byte-order mark, UTF-8 with U+FFFD for ill-formed bytes; else Windows-1252. A text
// that still holds NUL bytes is refused (Error): it is no text file.

// Text lines as a line-by-line reader counts them: a line ends at "\n", "\r" or "\r\n"; a last
// line without line end counts too.
int64_t count_text_lines(std::string_view text);
// Line ends alone: every "\n" and every "\r" not followed by "\n" (one at the very end counts).
int64_t count_line_ends(std::string_view text);

// Whether bytes are well-formed UTF-8, and how many line ends they hold.
struct TextCheck {
    bool well_formed;
    int64_t line_ends;
    size_t split;        // where the halves met (the size when checked in one)
    int64_t split_ends;  // line ends before `split`
    bool operator==(const TextCheck&) const = default;
};

// Checks `size` bytes at `data`. With 0 < split < size the halves before and after `split` are
// checked on two threads at once (the result is the same); `fill(begin, end)`, when given, is
// called first on each thread to put the bytes of its half in place (to read them from a file).
TextCheck check_text(const char* data, size_t size, size_t split = 0,
                     const std::function<void(size_t, size_t)>& fill = {});

}  // namespace brivano::core
