#pragma once

#include "core/detection.h"
#include "core/table.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// Wide tables: one row per period and one column per category, or one row per category and one
// column per period (the layout of the Brivano-CSV). They are recognised beside the long reading
// and read as long data (time, category, value) through a derived source whose cells refer to
// the wide table's cells, so no text is copied.
namespace brivano::core {

// What the detection counted for one column of its sample.
struct ColumnProfile {
    size_t column = 0;    // position in the table
    size_t labels = 0;    // non-empty labels
    size_t distinct = 0;  // distinct labels
    size_t years = 0;     // labels holding a year (19xx/20xx)
    size_t numbers = 0;   // labels that read as numbers
    double value_score = 0.0;
};

// A wide suggestion is offered beside long ones only when it beats the best long one by at least
// this much; a long table with a sensible long reading keeps exactly its long suggestions.
inline constexpr double WIDE_CLEAR_MARGIN = 2.0;

// A table with many label or period columns is not read in every way it could be: at most this
// many readings of each shape are scored (the first candidate columns in field order).
inline constexpr size_t WIDE_READINGS_PER_SHAPE = 4;

// Names of the fields the long reading adds (a taken name gets "_2", "_3", …).
inline constexpr std::string_view WIDE_CATEGORY_FIELD = "Kategorie";
inline constexpr std::string_view WIDE_PERIOD_FIELD = "Zeitraum";
inline constexpr std::string_view WIDE_VALUE_FIELD = "Wert";

// The wide readings of a table, best first. Periods in rows: a column whose sampled labels are
// all distinct and all hold a year, plus at least two other numeric columns. Periods in columns:
// at least two numeric columns whose headers hold a year, plus a column of mostly non-numeric
// labels. Each reading is scored as the long detection would score its three derived fields (the
// generated field names bring no name bonus) and must be a candidate for time and value.
// `sample` is the rows the profiles were counted over.
std::vector<FieldSuggestion> _wide_suggestions(const Table& table, std::span<const ColumnProfile> profiles,
                                               std::span<const size_t> sample);

// The long suggestions unchanged, unless there are none or a wide one beats the best of them by
// WIDE_CLEAR_MARGIN: then the wide ones that do (all of them when there is no long one) come
// first, at most MAX_SUGGESTIONS in all.
std::vector<FieldSuggestion> _with_wide_suggestions(std::vector<FieldSuggestion> long_suggestions,
                                                    std::vector<FieldSuggestion> wide_suggestions);

// The source to build snapshots from for a suggestion: the source itself for a long suggestion;
// for a wide one a derived source (same kind, path and dataset) with exactly the fields time,
// category and value of the suggestion, one row per non-empty wide cell, in the wide table's row
// order and, within a row, column order. Its cells are 16-byte copies of the wide cells (texts
// still point into the wide table, which the derived table keeps alive), so a long row costs 48
// bytes. Throws Error when the reading does not fit the source's table, and Error(TooLarge) when
// the long cells would pass the memory budget (half of the usable memory, or `memory_limit`).
DataSourcePtr source_for_suggestion(const DataSourcePtr& source, const FieldSuggestion& suggestion,
                                    std::optional<size_t> memory_limit = std::nullopt);

// "periods_in_rows", "periods_in_columns", or empty for a long reading.
std::string_view wide_shape_token(WideShape shape);
// "breite Tabelle: Zeiträume in Zeilen" / "… in Spalten", or empty for a long reading; the end
// of a wide suggestion's reason.
std::string_view wide_shape_text(WideShape shape);

}  // namespace brivano::core
