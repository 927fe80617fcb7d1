#pragma once

#include "core/table.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Field detection: scores every column for the roles time, category and value from its name and
// a sample of its values, and ranks the admissible triples.
namespace brivano::core {

struct FieldSuggestion {
    std::string time_field;
    std::string category_field;
    std::string value_field;
    double score = 0.0;  // sum of the three role scores
    std::string reason;  // "Zeit: …, Kategorie: …, Wert: …"
};

inline constexpr size_t DETECTION_SAMPLE_ROWS = 2000;
inline constexpr size_t MAX_SUGGESTIONS = 20;

inline constexpr std::array<std::string_view, 10> TIME_HINTS = {
    "date", "datum", "year", "jahr", "time", "timestamp", "month", "monat", "period", "periode"};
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

std::string _reason_for(std::string_view time_field, std::string_view category_field, std::string_view value_field);

}  // namespace brivano::core
