#include "core/detection.h"

#include "core/normalize.h"
#include "core/unicode.h"
#include "core/wide_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numeric>
#include <tuple>
#include <unordered_map>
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

// The non-empty labels of the values. A column repeats its texts (a party, a year), so each
// distinct text is normalised once.
std::vector<std::string> labels_of(std::span<const Cell> values) {
    std::vector<std::string> labels;
    labels.reserve(values.size());
    std::unordered_map<std::string_view, std::string> known;
    for (const Cell& value : values) {
        std::string label;
        if (value.is_text()) {
            auto [it, added] = known.try_emplace(value.text());
            if (added) it->second = normalize_label(value);
            label = it->second;
        } else {
            label = normalize_label(value);
        }
        if (!label.empty()) labels.push_back(std::move(label));
    }
    return labels;
}

size_t distinct_count(const std::vector<std::string>& labels) {
    std::unordered_set<std::string_view> seen(labels.begin(), labels.end());
    return seen.size();
}

size_t year_count(const std::vector<std::string>& texts) {
    size_t years = 0;
    for (const std::string& text : texts) years += contains_year(text) ? 1 : 0;
    return years;
}

// The labels that read as numbers, and among them those that count as numbers for the category
// score: numbers without a letter, so that "Linie 1", "Wahlkreis 12" or "A7" stay names, and
// dates, months and quarters ("Q1 2015", "März 2021"), which are periods, not names. One reading
// of each label for both.
struct NumberCounts {
    size_t readable = 0;
    size_t numeric = 0;
};
NumberCounts number_counts(const std::vector<std::string>& labels) {
    NumberCounts counts;
    for (const std::string& label : labels) {
        if (!to_number(label)) continue;
        ++counts.readable;
        counts.numeric += !unicode::has_letter(label) || is_period_form(label) ? 1 : 0;
    }
    return counts;
}

double time_score_of(std::string_view field, const std::vector<std::string>& texts, size_t distinct, size_t years) {
    if (texts.empty()) return 0.0;
    double count = static_cast<double>(texts.size());
    double yearish = static_cast<double>(years) / count;
    double unique = static_cast<double>(distinct);
    double hint = contains_any(unicode::to_lower(field), TIME_HINTS) ? 2.0 : 0.0;
    return hint + 6.0 * yearish + std::min(unique / count, 0.8);
}

double category_score_of(std::string_view field, const std::vector<std::string>& labels, size_t distinct,
                         size_t readable) {
    if (labels.empty()) return 0.0;
    double count = static_cast<double>(labels.size());
    double numeric = static_cast<double>(readable) / count;
    size_t unique = distinct;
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

}  // namespace

double _time_score(std::string_view field, std::span<const Cell> values) {
    std::vector<std::string> texts = labels_of(values);
    return time_score_of(field, texts, distinct_count(texts), year_count(texts));
}

double _category_score(std::string_view field, std::span<const Cell> values) {
    std::vector<std::string> labels = labels_of(values);
    return category_score_of(field, labels, distinct_count(labels), number_counts(labels).numeric);
}

double _value_score(std::string_view field, std::span<const Cell> values) {
    size_t items = 0;
    std::vector<double> numbers;
    numbers.reserve(values.size());
    for (const Cell& value : values) {
        // No value and empty text are no items; a text of blanks is one.
        if (value.is_null() || (value.is_text() && value.size == 0)) continue;
        ++items;
        // "Q1 2015" is a quarter, not the number 12015.
        if (value.is_text() && is_period_form(value.text())) continue;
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

namespace {

// Candidates of one role, best first; equal scores keep the field order. `group_end[i]` is the
// first position after the run of scores equal to that at i, so a run can be skipped at once.
struct RoleOrder {
    std::vector<RoleCandidate> ranked;
    std::vector<uint32_t> group_end;

    explicit RoleOrder(std::vector<RoleCandidate> candidates) : ranked(std::move(candidates)) {
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const RoleCandidate& a, const RoleCandidate& b) { return a.score > b.score; });
        group_end.resize(ranked.size());
        for (size_t i = ranked.size(); i-- > 0;)
            group_end[i] = i + 1 < ranked.size() && ranked[i + 1].score == ranked[i].score
                               ? group_end[i + 1]
                               : static_cast<uint32_t>(i + 1);
    }
    bool empty() const { return ranked.empty(); }
    double best() const { return ranked.front().score; }
};

// The order of the ranking: higher score first, then the order in which the full enumeration
// (time, then category, then value, each in field order) would have made the triple.
bool ranks_before(const ScoredTriple& a, const ScoredTriple& b) {
    if (a.score != b.score) return a.score > b.score;
    return std::tie(a.time, a.category, a.value) < std::tie(b.time, b.category, b.value);
}

// The best `keep` triples seen so far, in ranking order.
class BestTriples {
public:
    explicit BestTriples(size_t keep) : keep_(keep) { best_.reserve(keep + 1); }
    bool full() const { return best_.size() == keep_; }
    const ScoredTriple& worst() const { return best_.back(); }
    // True when the triple made it into the kept ones.
    bool offer(const ScoredTriple& triple) {
        if (keep_ == 0 || (full() && !ranks_before(triple, worst()))) return false;
        best_.insert(std::upper_bound(best_.begin(), best_.end(), triple, ranks_before), triple);
        if (best_.size() > keep_) best_.pop_back();
        return true;
    }
    std::vector<ScoredTriple> take() { return std::move(best_); }

private:
    size_t keep_;
    std::vector<ScoredTriple> best_;
};

}  // namespace

// The score of a triple is (time + category) + value in floating point. Rounding is monotone, so
// a bound made of each role's best score is never below the score of any triple under it, and the
// roles are walked best first: once the bound falls below the worst kept score nothing later can
// enter. A bound EQUAL to the worst kept score can still win through the field order; within a run
// of equal role scores the field order rises, so such a run is left as soon as its first member
// comes after the worst kept triple. The distinctness of the three fields is checked per triple;
// the bounds ignore it and so stay bounds.
std::vector<ScoredTriple> _best_triples(std::span<const RoleCandidate> times, std::span<const RoleCandidate> categories,
                                        std::span<const RoleCandidate> values, size_t keep) {
    RoleOrder T(std::vector<RoleCandidate>(times.begin(), times.end()));
    RoleOrder C(std::vector<RoleCandidate>(categories.begin(), categories.end()));
    RoleOrder V(std::vector<RoleCandidate>(values.begin(), values.end()));
    BestTriples best(keep);
    if (T.empty() || C.empty() || V.empty() || keep == 0) return {};

    for (size_t ti = 0; ti < T.ranked.size();) {
        const RoleCandidate time = T.ranked[ti];
        if (best.full()) {
            double bound = (time.score + C.best()) + V.best();
            const ScoredTriple& worst = best.worst();
            if (bound < worst.score) break;
            if (bound == worst.score && time.field > worst.time) {
                ti = T.group_end[ti];
                continue;
            }
        }
        for (size_t ci = 0; ci < C.ranked.size();) {
            const RoleCandidate category = C.ranked[ci];
            if (category.field == time.field) {
                ++ci;
                continue;
            }
            const double base = time.score + category.score;
            if (best.full()) {
                double bound = base + V.best();
                const ScoredTriple& worst = best.worst();
                if (bound < worst.score) break;
                if (bound == worst.score) {
                    if (time.field > worst.time) break;
                    if (time.field == worst.time && category.field > worst.category) {
                        ci = C.group_end[ci];
                        continue;
                    }
                }
            }
            for (size_t vi = 0; vi < V.ranked.size();) {
                const RoleCandidate value = V.ranked[vi];
                if (value.field == time.field || value.field == category.field) {
                    ++vi;
                    continue;
                }
                ScoredTriple triple{time.field, category.field, value.field, base + value.score};
                if (best.offer(triple)) {
                    ++vi;
                    continue;
                }
                if (triple.score < best.worst().score) break;
                // An equal score that comes later in field order, as does the rest of its run.
                vi = V.group_end[vi];
            }
            ++ci;
        }
        ++ti;
    }
    return best.take();
}

std::vector<size_t> detection_sample_rows(size_t row_count) {
    const size_t count = std::min(row_count, DETECTION_SAMPLE_ROWS);
    std::vector<size_t> rows(count);
    // i·n stays far below 2^64 for any table that fits in memory.
    for (size_t i = 0; i < count; ++i) rows[i] = row_count <= DETECTION_SAMPLE_ROWS ? i : i * row_count / count;
    return rows;
}

std::vector<FieldSuggestion> inspect_source(const DataSource& source, ProgressCallback progress) {
    if (!source.rows || source.rows->empty()) return {};
    const Table& table = *source.rows;
    const std::vector<size_t> sample = detection_sample_rows(table.row_count());

    _report(progress, "Feldtypen prüfen", 0, 4);
    // A field name given twice names its first column, as a row read by name would.
    std::vector<size_t> columns;
    {
        std::unordered_set<std::string_view> seen;
        seen.reserve(table.width());
        for (size_t c = 0; c < table.width(); ++c)
            if (seen.insert(table.fields()[c]).second) columns.push_back(c);
    }

    std::vector<RoleCandidate> times, categories, value_fields;
    // What the scores counted anyway, kept for the recognition of wide tables.
    std::vector<ColumnProfile> profiles;
    profiles.reserve(columns.size());
    std::vector<Cell> values(sample.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        for (size_t k = 0; k < sample.size(); ++k) values[k] = table.cell(sample[k], columns[i]);
        const std::string& name = table.fields()[columns[i]];
        auto field = static_cast<uint32_t>(i);
        // The time and category scores read the same labels.
        std::vector<std::string> labels = labels_of(values);
        const NumberCounts numbers = number_counts(labels);
        ColumnProfile profile{columns[i],         labels.size(),    distinct_count(labels),
                              year_count(labels), numbers.readable, 0.0};
        if (double s = time_score_of(name, labels, profile.distinct, profile.years); s > 0.0)
            times.push_back({field, s});
        if (double s = category_score_of(name, labels, profile.distinct, numbers.numeric); s > 0.0)
            categories.push_back({field, s});
        profile.value_score = _value_score(name, values);
        if (profile.value_score > 0.0) value_fields.push_back({field, profile.value_score});
        profiles.push_back(profile);
    }
    _report(progress, "Zeitfelder prüfen", 1, 4);
    _report(progress, "Kategoriefelder prüfen", 2, 4);
    _report(progress, "Wertfelder prüfen", 3, 4);

    const auto t = static_cast<int64_t>(times.size()), c = static_cast<int64_t>(categories.size()),
               v = static_cast<int64_t>(value_fields.size());
    int64_t total = std::max<int64_t>(1, t * c * v);
    if (progress) {
        // The combinations are counted as a full walk over them would: pairs of a field with itself
        // as time and category are left out before counting. Only the count is reported; the walk
        // itself is not needed for the ranking.
        int64_t both = 0;
        {
            std::unordered_set<uint32_t> time_fields;
            for (const RoleCandidate& r : times) time_fields.insert(r.field);
            for (const RoleCandidate& r : categories) both += time_fields.contains(r.field) ? 1 : 0;
        }
        int64_t counted = (t * c - both) * v;
        if (counted >= 1) _report(progress, "Kombinationen bewerten", 1, total);
        for (int64_t count = 50; count <= counted; count += 50)
            _report(progress, "Kombinationen bewerten", count, total);
    }
    std::vector<ScoredTriple> triples = _best_triples(times, categories, value_fields, MAX_SUGGESTIONS);

    // Only the suggestions handed out get their texts.
    auto field = [&](uint32_t index) -> const std::string& { return table.fields()[columns[index]]; };
    std::vector<FieldSuggestion> suggestions;
    suggestions.reserve(triples.size());
    for (const ScoredTriple& triple : triples)
        suggestions.push_back({field(triple.time),
                               field(triple.category),
                               field(triple.value),
                               triple.score,
                               _reason_for(field(triple.time), field(triple.category), field(triple.value)),
                               {}});
    suggestions = _with_wide_suggestions(std::move(suggestions), _wide_suggestions(table, profiles, sample));
    _report(progress, "Auswertung abgeschlossen", total, total);
    return suggestions;
}

}  // namespace brivano::core
