/*
 * Turns table rows into one snapshot of category values per period. read_buckets locates the three
 * fields and picks a read_rows variant, which normalises each row's period and label to small
 * numbers, reads the value and merges it into Buckets in order of first occurrence.
 * build_snapshot_data then sorts periods and labels, renumbers the categories and, if asked, adds
 * the periods up into running totals. build_unmerged_buckets stops after the reading, and
 * accumulate_buckets can total such buckets later in an order the caller gives.
 */
#include "core/snapshots.h"

#include "core/normalize.h"
#include "core/text_cache.h"
#include "core/text_form.h"
#include "core/unicode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace brivano::core {

namespace {

using Method = Aggregation;

// Also marks the unfilled places in the tables of read_rows that lead from key numbers to bucket
// and category numbers.
constexpr uint32_t NO_ID = std::numeric_limits<uint32_t>::max();

// The text a cell is normalised from: its own bytes, or the text form of a number written into
// `buffer`. Null cells have none.
inline bool source_text(const Cell& cell, char* buffer, std::string_view& text) {
    switch (cell.type) {
        case CellType::Null: return false;
        case CellType::Text:
        case CellType::Blob: text = cell.text(); return true;
        // The view points into the caller's buffer, so it is valid only as long as that buffer is.
        default: text = std::string_view(buffer, number_text(cell, buffer)); return true;
    }
}

// Turns the cells of one column into interned keys (period keys or labels). Every distinct key
// is kept once; the cache maps raw texts to keys so that repeated texts cost one hash lookup, and
// a run of equal texts (a date repeated over its rows) costs one comparison.
class KeyColumn {
public:
    using Normalise = std::string (*)(std::string_view);
    explicit KeyColumn(Normalise normalise) : normalise_(normalise) {}

    // The key number, or NO_ID when the key is empty.
    uint32_t operator()(const Cell& cell) {
        char buffer[40];
        std::string_view text;
        if (!source_text(cell, buffer, text)) return NO_ID;
        // Only a cell's own bytes may be remembered for the next call; a number's text lies in the
        // local buffer, which is gone on return.
        bool own_bytes = cell.type == CellType::Text || cell.type == CellType::Blob;
        if (own_bytes && last_data_ && text.size() == last_size_ &&
            TextCache<uint32_t>::same_bytes(text.data(), last_data_, last_size_))
            return last_id_;
        uint64_t hash = 0;
        uint32_t id;
        if (const uint32_t* found = cache_.find(text, hash)) {
            id = *found;
        } else {
            // NO_ID is cached like any other result, so a repeated text without a key is not
            // normalised again and again.
            id = intern(normalise_(text));
            cache_.insert(text, hash, id);
        }
        if (own_bytes) {
            last_data_ = text.data();
            last_size_ = text.size();
            last_id_ = id;
        }
        return id;
    }

    const std::string& key(uint32_t id) const { return keys_[id]; }
    size_t size() const { return keys_.size(); }

private:
    // Different raw texts that normalise to the same key meet here and get the same number. That
    // number is the key's position in keys_, so it is taken before the push.
    uint32_t intern(std::string key) {
        if (key.empty()) return NO_ID;
        uint64_t hash = 0;
        if (const uint32_t* found = ids_.find(key, hash)) return *found;
        auto id = static_cast<uint32_t>(keys_.size());
        ids_.insert(key, hash, id);
        // The move comes last because it empties the key that the insertion above still needs.
        keys_.push_back(std::move(key));
        return id;
    }

    Normalise normalise_;
    TextCache<uint32_t> cache_;
    std::vector<std::string> keys_;
    // Unlimited, because a key forgotten here would be numbered a second time and split one period
    // or category into two.
    TextCache<uint32_t> ids_{TextCache<uint32_t>::UNLIMITED};
    // Points at the bytes of an earlier cell without owning them, so the cells must outlive this
    // reader.
    const char* last_data_ = nullptr;
    size_t last_size_ = 0;
    uint32_t last_id_ = NO_ID;
};

// Reads the numbers of one column; NaN stands for "no number" (to_number never gives NaN).
class NumberColumn {
public:
    // Numeric cells are converted directly; texts go through the last-text check, the plain-number
    // reader and the cache, in that order. Unreadable texts are cached as NaN too, so the full
    // conversion is not repeated for them.
    double operator()(const Cell& cell) {
        switch (cell.type) {
            case CellType::Null: return NOTHING;
            case CellType::Integer:
            case CellType::Real: {
                auto number = to_number(cell);
                return number ? *number : NOTHING;
            }
            default: break;
        }
        std::string_view text = cell.text();
        if (last_data_ && text.size() == last_size_ &&
            TextCache<double>::same_bytes(text.data(), last_data_, last_size_))
            return last_value_;
        // Plain numbers such as "23,4" are read directly; that is cheaper than looking them up.
        if (auto simple = _simple_number(text)) return *simple;
        uint64_t hash = 0;
        double value;
        if (const double* found = cache_.find(text, hash)) {
            value = *found;
        } else {
            auto number = to_number(text);
            value = number ? *number : NOTHING;
            cache_.insert(text, hash, value);
        }
        last_data_ = text.data();
        last_size_ = text.size();
        last_value_ = value;
        return value;
    }

    static constexpr double NOTHING = std::numeric_limits<double>::quiet_NaN();

private:
    TextCache<double> cache_;
    const char* last_data_ = nullptr;
    size_t last_size_ = 0;
    double last_value_ = NOTHING;
};

// Gives KeyColumn a plain function with exactly the signature of Normalise.
std::string label_from_text(std::string_view text) { return normalize_label(text); }

// Buckets in the order of first occurrence, plus the value counts that averages need.
struct ReadResult {
    Buckets buckets;
    // Runs parallel to the buckets: counts[b][p] belongs to the entry at position p of
    // buckets.values[b].
    std::vector<std::vector<uint32_t>> counts;  // per period, per entry position (averages only)
    size_t overwritten = 0;                     // method None: rows that replaced an earlier value
};

template <Method M, bool Adjusted>
void read_rows(const RowSet& rows, const Cell* columns[3], size_t offsets[3], ReadResult& out,
               const std::string& action, const ProgressCallback& progress, const SnapshotReading& reading) {
    // The method and the adjustment are template parameters, so their branches are settled at
    // compile time instead of once per row.
    const Table& table = rows.table();
    // The slash order is asked of the whole table, not of the selected rows, so it does not change
    // with the selection. Without a time column there is nothing to ask and month first applies,
    // also to texts that come from time_override.
    KeyColumn periods(period_reader(columns[0] ? SlashOrder::MonthFirst : slash_order_of(table, offsets[0])));
    KeyColumn labels(&label_from_text);
    NumberColumn numbers;
    // Key numbers cannot serve as bucket numbers: a period is interned before the row's label and
    // value are checked, so a key may exist for which no row was ever accepted. The same holds for
    // labels and categories.
    std::vector<uint32_t> bucket_of_key;
    std::vector<uint32_t> category_of_label;
    Buckets& buckets = out.buckets;

    const int64_t total = static_cast<int64_t>(rows.size());
    int64_t next_report = 1;
    const size_t width = table.width();
    for (size_t i = 0; i < rows.size(); ++i) {
        const int64_t number = static_cast<int64_t>(i) + 1;
        if (number == next_report) {
            _report(progress, action, number, total);
            // Reports come at row 1, then at SNAPSHOT_PROGRESS_ROWS and its multiples; the last
            // row gets one only if it falls on such a number.
            next_report = number == 1 ? SNAPSHOT_PROGRESS_ROWS : next_report + SNAPSHOT_PROGRESS_ROWS;
        }
        // A table without columns has no cell to point at. All three fields are then missing and
        // served by columns, so the null pointer is not read.
        const Cell* row = width ? &table.cell(rows.index(i), 0) : nullptr;
        uint32_t key;
        if constexpr (Adjusted) {
            // The override is indexed by the position in the row set, not by the table row. 0
            // keeps the row's own cell; 3 takes time_texts[2].
            const uint32_t replaced = reading.time_override.empty() ? 0 : reading.time_override[i];
            if (replaced != 0) {
                key = periods(Cell::from_text(reading.time_texts[replaced - 1]));
            } else {
                key = periods(columns[0] ? *columns[0] : row[offsets[0]]);
            }
        } else {
            key = periods(columns[0] ? *columns[0] : row[offsets[0]]);
        }
        // Rows lacking a period, label or number are dropped before any bucket is touched, so a
        // period without a single usable value does not appear in the result.
        if (key == NO_ID) continue;
        const Cell& category_cell = columns[1] ? *columns[1] : row[offsets[1]];
        uint32_t label = labels(category_cell);
        if (label == NO_ID) continue;
        const Cell& value_cell = columns[2] ? *columns[2] : row[offsets[2]];
        double value = numbers(value_cell);
        if constexpr (Adjusted) {
            value *= reading.value_factor;
            // A NaN stays NaN when multiplied, so this one test drops missing numbers as well as
            // products that overflow, such as 1e308 times 10.
            if (!std::isfinite(value)) continue;
        } else {
            if (std::isnan(value)) continue;
        }

        // Growing to the number of known keys is enough, because a key number is always below it.
        if (key >= bucket_of_key.size()) bucket_of_key.resize(periods.size(), NO_ID);
        uint32_t bucket = bucket_of_key[key];
        if (bucket == NO_ID) {
            bucket = bucket_of_key[key] = static_cast<uint32_t>(buckets.periods.size());
            buckets.periods.push_back(periods.key(key));
            // Periods tend to hold as many categories as the one before; room for that many
            // saves growing the new one step by step.
            size_t expected = buckets.values.empty() ? 0 : buckets.values.back().size();
            // The expected size had to be read before this line; from here on back() is the new,
            // empty snapshot.
            buckets.values.emplace_back();
            buckets.values.back().reserve(expected);
            if constexpr (M == Method::Average) out.counts.emplace_back();
        }
        if (label >= category_of_label.size()) category_of_label.resize(labels.size(), NO_ID);
        uint32_t category = category_of_label[label];
        if (category == NO_ID) {
            category = category_of_label[label] = static_cast<uint32_t>(buckets.categories.size());
            buckets.categories.push_back(labels.key(label));
        }

        Snapshot& values = buckets.values[bucket];
        if constexpr (M == Method::None) {
            bool inserted = false;
            // A later row wins: 5 and then 7 for the same period and category leave 7 and raise
            // the overwritten count by one. The entry keeps the place of its first row.
            const size_t position = values.insert(category, value, &inserted);
            if (!inserted) {
                values.value_at(position) = value;
                ++out.overwritten;
            }
        } else if constexpr (M == Method::Latest) {
            // The latest value is the one read last in row order; no time is compared. Unlike with
            // None, the replacement is not counted.
            values.set(category, value);
        } else if constexpr (M == Method::Sum) {
            values.add(category, value);
        } else {
            bool inserted = false;
            // Starts at 0.0 so that first and later values take the same path. A new entry is
            // appended at the end, so pushing one count keeps the positions of both lists equal.
            size_t position = values.insert(category, 0.0, &inserted);
            values.value_at(position) += value;
            auto& counts = out.counts[bucket];
            if (inserted) counts.push_back(0);
            ++counts[position];
        }
    }
    // Until here the entries hold sums. Values 2, 4 and 9 have become 15 with a count of 3 and now
    // turn into 5; a count is at least 1, since an entry is only made together with a value.
    if constexpr (M == Method::Average) {
        for (size_t b = 0; b < buckets.values.size(); ++b)
            for (size_t p = 0; p < buckets.values[b].size(); ++p)
                buckets.values[b].value_at(p) /= static_cast<double>(out.counts[b][p]);
    }
}

template <bool Adjusted>
void read_by_method(const RowSet& rows, const Cell* columns[3], size_t offsets[3], ReadResult& result, Method method,
                    const std::string& action, const ProgressCallback& progress, const SnapshotReading& reading) {
    // Turns the run-time method into the template argument that read_rows needs.
    switch (method) {
        case Method::None:
            read_rows<Method::None, Adjusted>(rows, columns, offsets, result, action, progress, reading);
            break;
        case Method::Sum:
            read_rows<Method::Sum, Adjusted>(rows, columns, offsets, result, action, progress, reading);
            break;
        case Method::Average:
            read_rows<Method::Average, Adjusted>(rows, columns, offsets, result, action, progress, reading);
            break;
        case Method::Latest:
            read_rows<Method::Latest, Adjusted>(rows, columns, offsets, result, action, progress, reading);
            break;
    }
}

ReadResult read_buckets(const RowSet& rows, std::string_view time_field, std::string_view category_field,
                        std::string_view value_field, Method method, const std::string& action,
                        const ProgressCallback& progress, const SnapshotReading& reading = {}) {
    const Table& table = rows.table();
    // A missing field reads as no value in every row; such columns point at the one Null cell.
    const Cell* columns[3] = {nullptr, nullptr, nullptr};
    size_t offsets[3] = {0, 0, 0};
    std::string_view names[3] = {time_field, category_field, value_field};
    for (int i = 0; i < 3; ++i) {
        // With a missing category or value field every row is dropped and the result is empty. A
        // missing time field still leaves the rows to which time_override gives a text.
        if (auto index = table.field_index(names[i]))
            offsets[i] = *index;
        else
            columns[i] = &Table::null_cell();
    }
    // Must come before the reading, which indexes the override by row without a bounds check.
    if (!reading.time_override.empty() && reading.time_override.size() != rows.size())
        throw std::invalid_argument("time_override must have one entry per row");
    ReadResult result;
    // The plain reading stays free of the per-row checks the adjusted one needs.
    const bool adjusted = reading.value_factor != 1.0 || !reading.time_override.empty();
    if (adjusted)
        read_by_method<true>(rows, columns, offsets, result, method, action, progress, reading);
    else
        read_by_method<false>(rows, columns, offsets, result, method, action, progress, reading);
    return result;
}

// Positions 0..n-1 stably sorted by the given keys.
template <typename Key>
std::vector<uint32_t> stable_order(const std::vector<Key>& keys) {
    // The result maps new places to old ones: keys c, a, b give 1, 2, 0. Equal keys stay in their
    // given order.
    std::vector<uint32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    return order;
}

}  // namespace

// An empty token means None and a known one is taken as it is. For any other text the field name
// decides: "Marktanteil" contains "anteil" and gives Average, while "Umsatz" matches no part and
// gives Sum.
Aggregation resolve_aggregation(std::string_view token, std::string_view value_field) {
    std::string lowered = unicode::to_lower(unicode::trim(token));
    if (lowered.empty()) return Aggregation::None;
    if (auto exact = aggregation_from_token(lowered)) return *exact;
    std::string field = unicode::to_lower(value_field);
    for (std::string_view part : {"percent", "prozent", "share", "anteil", "rate", "quote"})
        if (field.find(part) != std::string::npos) return Aggregation::Average;
    return Aggregation::Sum;
}

SnapshotData build_snapshot_data(const RowSet& rows, std::string_view time_field, std::string_view category_field,
                                 std::string_view value_field, bool accumulate, Aggregation method,
                                 ProgressCallback progress, const SnapshotReading& reading) {
    const std::string action = method == Aggregation::None ? "Einzelwerte lesen" : "Vorschauwerte lesen";
    // The buckets come back numbered by first occurrence; everything below puts them in their
    // final order and takes them apart by moving.
    ReadResult read = read_buckets(rows, time_field, category_field, value_field, method, action, progress, reading);
    Buckets& buckets = read.buckets;

    std::vector<PeriodSortKey> period_keys;
    period_keys.reserve(buckets.periods.size());
    // Each sort key is worked out once here, not again in every comparison.
    for (const std::string& period : buckets.periods) period_keys.push_back(_period_sort_key(period));
    std::vector<uint32_t> period_order = stable_order(period_keys);

    std::vector<std::string> folded;
    folded.reserve(buckets.categories.size());
    // Labels that differ only in case fold to the same text, and the stable sort then leaves them
    // in order of first occurrence.
    for (const std::string& category : buckets.categories) folded.push_back(unicode::case_fold(category));
    std::vector<uint32_t> category_order = stable_order(folded);
    std::vector<uint32_t> renumber(category_order.size());
    std::vector<std::string> categories;
    categories.reserve(category_order.size());
    for (uint32_t position = 0; position < category_order.size(); ++position) {
        // This is the inverse of category_order, leading from old numbers to new ones. For labels
        // c, a, b the order is 1, 2, 0 and renumber becomes 2, 0, 1, so c moves from 0 to 2.
        renumber[category_order[position]] = position;
        // Moving is possible because the folded copies are already made and each old label is
        // visited exactly once.
        categories.push_back(std::move(buckets.categories[category_order[position]]));
    }

    std::vector<std::string> periods;
    std::vector<Snapshot> snapshots;
    periods.reserve(period_order.size());
    snapshots.reserve(period_order.size());
    // Carries the totals from one period to the next, so the loop has to follow the sorted order.
    Snapshot running;
    for (uint32_t index : period_order) {
        periods.push_back(std::move(buckets.periods[index]));
        Snapshot& bucket = buckets.values[index];
        if (accumulate) {
            // With A=2 in the first period and A=3, B=1 in the second, the second snapshot holds
            // A=5, B=1. A category absent from a later period keeps its total. With Average it is
            // the periods' averages that add up.
            for (const SnapshotEntry& entry : bucket) running.add(renumber[entry.category], entry.value);
            snapshots.push_back(running);
            // The values now live on in the totals, so the bucket's memory is released early.
            bucket = Snapshot();
        } else {
            // Only the numbers change; the entries stay in the order in which the rows first set
            // them.
            bucket.renumber(renumber);
            snapshots.push_back(std::move(bucket));
        }
    }
    // The parts fit without a check: the loop pushes one snapshot per period, and every number
    // from renumber is a position in categories.
    SnapshotData data(SnapshotData::Unchecked{}, std::move(periods), std::move(snapshots), std::move(categories),
                      method);
    // Stays 0 for all methods but None, the only one that counts replacements.
    data.set_overwritten_rows(read.overwritten);
    return data;
}

// Periods and labels stay in row order. Where several rows share a period and category, the last
// value remains; the count of replaced rows is dropped.
Buckets build_unmerged_buckets(const RowSet& rows, std::string_view time_field, std::string_view category_field,
                               std::string_view value_field, ProgressCallback progress) {
    return read_buckets(rows, time_field, category_field, value_field, Method::None, "Einzelwerte lesen", progress)
        .buckets;
}

// Gives one total per requested period, in the order of the request, which the caller must have
// sorted. Category numbers remain those of buckets.categories.
std::vector<Snapshot> accumulate_buckets(const Buckets& buckets, std::span<const std::string> ordered_periods) {
    TextIndex index;
    for (size_t i = 0; i < buckets.periods.size(); ++i) index.emplace(buckets.periods[i], static_cast<uint32_t>(i));
    std::vector<Snapshot> totals;
    totals.reserve(ordered_periods.size());
    Snapshot running;
    for (const std::string& period : ordered_periods) {
        // A period without a bucket adds nothing and repeats the total before it; one that is
        // listed twice is added twice.
        auto found = index.find(std::string_view(period));
        if (found != index.end())
            for (const SnapshotEntry& entry : buckets.values[found->second]) running.add(entry.category, entry.value);
        totals.push_back(running);
    }
    return totals;
}

// Joins the first two fields that have a label, in the listed order: with no institute, a source
// "web" and a client "north" give "web / north". The row index therefore shows only when fewer
// than two fields before it are filled; a row with none gives an empty text.
std::string row_descriptor(const Row& row) {
    std::string text;
    int kept = 0;
    for (std::string_view field : {"institute", "source", "client", "observation_id", "id", "row_index"}) {
        std::string label = normalize_label(row.get(field));
        if (label.empty()) continue;
        if (kept > 0) text.append(" / ");
        text.append(label);
        if (++kept == 2) break;
    }
    return text;
}

}  // namespace brivano::core
