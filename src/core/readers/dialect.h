#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/readers/csv_tokenizer.h"

namespace brivano::core {

// The characters of the text that the dialect is detected on.
inline constexpr size_t DIALECT_SAMPLE_CHARS = 8192;
inline constexpr std::string_view DIALECT_DELIMITERS = ",;\t|";

inline constexpr const char* DIALECT_ERROR =
    "Das Trennzeichen der Datei lässt sich nicht bestimmen. Erwartet wird eine Tabelle, deren Spalten "
    "durch Komma, Semikolon, Tabulator oder senkrechten Strich getrennt sind.";

// The dialect of delimited text and where its table lies, found on the first DIALECT_SAMPLE_CHARS
// characters. Statistics offices put title lines above the table and notes below it.
struct DelimitedShape {
    Dialect dialect;
    // The lines (records, as the tokenizer reads them) above the table, and the byte offset at
    // which the table's first record (its header) begins; the text before it is not read.
    int64_t lines_above = 0;
    size_t start = 0;
    // The fields of a row that fills the table; the records after the last such row, and after
    // the rows with a delimiter that directly follow it, are notes below the table. 0 when no two
    // lines in a row have the same field count: then nothing is cut below.
    size_t full_width = 0;
};

// The dialect and table of delimited text (UTF-8 without byte-order mark). An empty or blank
// sample gives the standard dialect (comma, double quote) and no table bounds. Throws
// Error(DIALECT_ERROR) when no delimiter fits.
DelimitedShape sniff_table(std::string_view text);

// The dialect alone.
Dialect sniff_dialect(std::string_view text);

}  // namespace brivano::core
