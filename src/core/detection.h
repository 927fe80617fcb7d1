#pragma once

#include "core/table.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Field detection: scores every column for the roles time, category and value from its name and
// a sample of its values, and ranks the admissible triples.
namespace brivano::core {

// How a wide table is read as long data (time, category, value). Periods in rows: one row per
// period, `key_column` holds the period and every data column is one category (its header).
// Periods in columns: one row per category, `key_column` holds the label and every data column is
// one period (its header). Columns are positions in the source's table.
enum class WideShape : uint8_t { None, PeriodsInRows, PeriodsInColumns };
struct WideReading {
    WideShape shape = WideShape::None;
    uint32_t key_column = 0;
    std::vector<uint32_t> data_columns;
    // Key cells of comma-joined codes ("PC_ACT,T,Y15-74,AT", under a header such as
    // "unit,sex,age,geo\time"): `key_parts` codes, of which `first_part` to `last_part` vary between
    // rows and name the category. 0 parts: the whole cell is the label.
    uint32_t key_parts = 0;
    uint32_t first_part = 0;
    uint32_t last_part = 0;
    bool operator==(const WideReading&) const = default;
};

struct FieldSuggestion {
    std::string time_field;
    std::string category_field;
    std::string value_field;
    double score = 0.0;  // sum of the three role scores
    std::string reason;  // "Zeit: …, Kategorie: …, Wert: …"
    // Set for a wide reading: the three fields are then those of the long source that
    // `source_for_suggestion` (wide_tables.h) derives from the table.
    WideReading wide = {};

    bool is_wide() const { return wide.shape != WideShape::None; }
};

inline constexpr size_t DETECTION_SAMPLE_ROWS = 2000;
// The rows whose values the scores read: all of them up to DETECTION_SAMPLE_ROWS, else rows
// ⌊i·n/2000⌋ for i = 0 … 1999, spread over the whole table in row order (so that a table sorted
// by period has many periods in its sample).
std::vector<size_t> detection_sample_rows(size_t row_count);
inline constexpr size_t MAX_SUGGESTIONS = 20;

inline constexpr std::array<std::string_view, 10> TIME_HINTS = {"date",      "datum", "year",  "jahr",   "time",
                                                                "timestamp", "month", "monat", "period", "periode"};
inline constexpr std::array<std::string_view, 10> CATEGORY_HINTS = {
    "party", "partei", "name", "category", "kategorie", "label", "group", "gruppe", "coalition", "koalition"};

// At most 20 suggestions, best first; none for a source without rows. Progress goes through the
// five stages "Feldtypen prüfen" … "Auswertung abgeschlossen", with the combinations counted in
// steps of 50.
std::vector<FieldSuggestion> inspect_source(const DataSource& source, ProgressCallback progress = nullptr);

// Role scores of one field from its sampled values; 0 means "not a candidate".
double _time_score(std::string_view field, std::span<const Cell> values);
double _category_score(std::string_view field, std::span<const Cell> values);
double _value_score(std::string_view field, std::span<const Cell> values);

// One field's score for one role; `field` is its position among the table's distinct field names.
struct RoleCandidate {
    uint32_t field;
    double score;
};
struct ScoredTriple {
    uint32_t time, category, value;
    double score;  // (time + category) + value
    bool operator==(const ScoredTriple&) const = default;
};

// The `keep` best triples of three distinct fields, as ranking every triple would give them:
// highest score first, equal scores in time, category, value field order. Each list is in field
// order. Only the triples that can still enter are visited, so a table of a thousand columns does
// not make a billion triples.
std::vector<ScoredTriple> _best_triples(std::span<const RoleCandidate> times, std::span<const RoleCandidate> categories,
                                        std::span<const RoleCandidate> values, size_t keep);

std::string _reason_for(std::string_view time_field, std::string_view category_field, std::string_view value_field);

}  // namespace brivano::core
