#pragma once

#include <string_view>

#include "core/readers/csv_tokenizer.h"

namespace brivano::core {

// The characters of the text that the dialect is detected on.
inline constexpr size_t DIALECT_SAMPLE_CHARS = 8192;
inline constexpr std::string_view DIALECT_DELIMITERS = ",;\t|";

inline constexpr const char* DIALECT_ERROR =
    "Das Trennzeichen der Datei lässt sich nicht bestimmen. Erwartet wird eine Tabelle, deren Spalten "
    "durch Komma, Semikolon, Tabulator oder senkrechten Strich getrennt sind.";

// The dialect of delimited text, detected on its first DIALECT_SAMPLE_CHARS characters (the text
// is UTF-8 without byte-order mark). An empty or blank sample gives the standard dialect (comma,
// double quote). Throws Error(DIALECT_ERROR) when no delimiter fits.
Dialect sniff_dialect(std::string_view text);

}  // namespace brivano::core
