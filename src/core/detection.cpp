#include "core/detection.h"

#include "core/normalize.h"
#include "core/unicode.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numeric>
#include <unordered_set>

namespace brivano::core {

namespace {

bool contains_any(std::string_view text, std::initializer_list<std::string_view> tokens) {
    for (std::string_view token : tokens)
        if (text.find(token) != text.npos) return true;
    return false;
}

template <size_t N>
bool contains_any(std::string_view text, const std::array<std::string_view, N>& tokens) {
    for (std::string_view token : tokens)
        if (text.find(token) != text.npos) return true;
    return false;
}

// The non-empty labels of the values.
std::vector<std::string> labels_of(std::span<const Cell> values) {
    std::vector<std::string> labels;
    labels.reserve(values.size());
    for (const Cell& value : values) {
        std::string label = normalize_label(value);
        if (!label.empty()) labels.push_back(std::move(label));
    }
    return labels;
}

size_t distinct_count(const std::vector<std::string>& labels) {
    std::unordered_set<std::string_view> seen(labels.begin(), labels.end());
    return seen.size();
}

}  // namespace

double _time_score(std::string_view field, std::span<const Cell> values) {
    std::vector<std::string> texts = labels_of(values);
    if (texts.empty()) return 0.0;
    double count = static_cast<double>(texts.size());
    size_t years = 0;
    for (const std::string& text : texts) years += contains_year(text) ? 1 : 0;
    double yearish = static_cast<double>(years) / count;
    double unique = static_cast<double>(distinct_count(texts));
    double hint = contains_any(unicode::to_lower(field), TIME_HINTS) ? 2.0 : 0.0;
    return hint + 6.0 * yearish + std::min(unique / count, 0.8);
}

double _category_score(std::string_view field, std::span<const Cell> values) {
    std::vector<std::string> labels = labels_of(values);
    if (labels.empty()) return 0.0;
    double count = static_cast<double>(labels.size());
    size_t readable = 0;
    for (const std::string& label : labels) readable += to_number(label) ? 1 : 0;
    double numeric = static_cast<double>(readable) / count;
    size_t unique = distinct_count(labels);
    if (numeric > 0.75 || unique < 2) return 0.0;

    std::string name = unicode::to_lower(field);
    double hint = 0.0;
    if (name == "party" || name == "partei")
        hint += 9.0;
    else if (contains_any(name, CATEGORY_HINTS))
        hint += 2.5;
    if (contains_any(name, {"coalition", "koalition"})) hint -= 2.0;
    if (contains_any(name, {"raw", "json", "url", "fieldwork", "method", "client"})) hint -= 5.0;

    double ratio = static_cast<double>(unique) / count;
    double cardinality = static_cast<double>(std::min<size_t>(unique, 80)) / 20.0;
    if (ratio > 0.5) cardinality -= 4.0 * ratio;
    return std::max(0.0, hint + cardinality);
}

double _value_score(std::string_view field, std::span<const Cell> values) {
    size_t items = 0;
    std::vector<double> numbers;
    numbers.reserve(values.size());
    for (const Cell& value : values) {
        // No value and empty text are no items; a text of blanks is one.
        if (value.is_null() || (value.is_text() && value.size == 0)) continue;
        ++items;
        if (auto number = to_number(value)) numbers.push_back(*number == 0.0 ? 0.0 : *number);
    }
    if (items == 0) return 0.0;
    double numeric = static_cast<double>(numbers.size()) / static_cast<double>(items);
    if (numeric < 0.6) return 0.0;
    std::sort(numbers.begin(), numbers.end());
    size_t distinct = static_cast<size_t>(std::unique(numbers.begin(), numbers.end()) - numbers.begin());

    std::string name = unicode::to_lower(field);
    double hint = 0.0;
    if (contains_any(name, {"percent", "prozent", "share", "anteil"})) hint += 6.0;
    if (contains_any(name, {"value", "wert", "sum", "total", "votes", "stimmen", "seat"})) hint += 3.0;
    if (contains_any(name, {"count", "anzahl"})) hint += 0.8;
    if (distinct <= 4 && contains_any(name, {"count", "id", "index"})) hint -= 2.0;
    return hint + 5.0 * numeric + std::min(static_cast<double>(distinct) / 20.0, 2.0);
}

std::string _reason_for(std::string_view time_field, std::string_view category_field, std::string_view value_field) {
    std::string reason = "Zeit: ";
    reason.append(time_field);
    reason.append(", Kategorie: ");
    reason.append(category_field);
    reason.append(", Wert: ");
    reason.append(value_field);
    return reason;
}

std::vector<FieldSuggestion> inspect_source(const DataSource& source, ProgressCallback progress) {
    if (!source.rows || source.rows->empty()) return {};
    const Table& table = *source.rows;
    size_t sample = std::min(table.row_count(), DETECTION_SAMPLE_ROWS);

    _report(progress, "Feldtypen prüfen", 0, 4);
    // A field name given twice names its first column, as a row read by name would.
    std::vector<size_t> columns;
    for (size_t c = 0; c < table.width(); ++c)
        if (table.field_index(table.fields()[c]) == c) columns.push_back(c);

    struct Scores {
        double time, category, value;
    };
    std::vector<Scores> scores;
    scores.reserve(columns.size());
    std::vector<Cell> values(sample);
    for (size_t column : columns) {
        for (size_t r = 0; r < sample; ++r) values[r] = table.cell(r, column);
        const std::string& name = table.fields()[column];
        scores.push_back({_time_score(name, values), _category_score(name, values), _value_score(name, values)});
    }

    auto candidates = [&](double Scores::*role) {
        std::vector<size_t> picked;
        for (size_t i = 0; i < columns.size(); ++i)
            if (scores[i].*role > 0.0) picked.push_back(i);
        return picked;
    };
    std::vector<size_t> times = candidates(&Scores::time);
    _report(progress, "Zeitfelder prüfen", 1, 4);
    std::vector<size_t> categories = candidates(&Scores::category);
    _report(progress, "Kategoriefelder prüfen", 2, 4);
    std::vector<size_t> value_fields = candidates(&Scores::value);
    _report(progress, "Wertfelder prüfen", 3, 4);

    int64_t total = std::max<int64_t>(1, static_cast<int64_t>(times.size() * categories.size() * value_fields.size()));
    struct Triple {
        size_t time, category, value;
        double score;
    };
    std::vector<Triple> triples;
    int64_t count = 0;
    for (size_t t : times) {
        for (size_t c : categories) {
            if (c == t) continue;
            for (size_t v : value_fields) {
                ++count;
                if (count == 1 || count % 50 == 0) _report(progress, "Kombinationen bewerten", count, total);
                if (v == t || v == c) continue;
                triples.push_back({t, c, v, scores[t].time + scores[c].category + scores[v].value});
            }
        }
    }
    _report(progress, "Auswertung abgeschlossen", total, total);

    std::stable_sort(triples.begin(), triples.end(), [](const Triple& a, const Triple& b) { return a.score > b.score; });
    // Only the suggestions handed out get their texts.
    auto field = [&](size_t index) -> const std::string& { return table.fields()[columns[index]]; };
    std::vector<FieldSuggestion> suggestions;
    for (size_t i = 0; i < triples.size() && i < MAX_SUGGESTIONS; ++i) {
        const Triple& triple = triples[i];
        suggestions.push_back({field(triple.time), field(triple.category), field(triple.value), triple.score,
                               _reason_for(field(triple.time), field(triple.category), field(triple.value))});
    }
    return suggestions;
}

}  // namespace brivano::core
