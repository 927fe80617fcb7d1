#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brivano::core {

struct SnapshotEntry {
    uint32_t category;  // index into the category list of the owning record
    double value;
};

// The values of one period: category → value, the entries in the order in which they were first
// set (later readers rely on that order for ties). A category without an entry reads as 0.
class Snapshot {
public:
    const std::vector<SnapshotEntry>& entries() const { return entries_; }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // The stored value, or nullptr when the category has no entry.
    const double* find(uint32_t category) const {
        size_t position = position_of(category);
        return position == NONE ? nullptr : &entries_[position].value;
    }
    bool contains(uint32_t category) const { return find(category) != nullptr; }
    double value(uint32_t category) const {
        const double* found = find(category);
        return found ? *found : 0.0;
    }

    // --- building (before the snapshot is shared) ---
    // The position of the category's entry; a missing entry is appended with `initial`.
    size_t insert(uint32_t category, double initial, bool* inserted = nullptr) {
        size_t position = position_of(category);
        if (position != NONE) {
            if (inserted) *inserted = false;
            return position;
        }
        if (inserted) *inserted = true;
        return append(category, initial);
    }
    void set(uint32_t category, double value) { entries_[insert(category, value)].value = value; }
    // A missing category starts from 0, so its first value passes through 0.0 + value as well.
    void add(uint32_t category, double value) { entries_[insert(category, 0.0)].value += value; }
    double& value_at(size_t position) { return entries_[position].value; }
    // Room for this many entries without growing again.
    void reserve(size_t entries);
    // Gives every entry the category new_numbers[category], keeping the entries' order; the new
    // numbers must be distinct.
    void renumber(const std::vector<uint32_t>& new_numbers);

private:
    static constexpr size_t LINEAR_LIMIT = 8;  // below this many entries a scan beats hashing
    static constexpr size_t NONE = ~size_t{0};

    static size_t slot_hash(uint32_t category, size_t mask) {
        return static_cast<size_t>((static_cast<uint64_t>(category) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    }
    // The index slot that holds the category or the free slot where it would go.
    size_t probe(uint32_t category) const {
        size_t mask = index_.size() - 1;
        size_t slot = slot_hash(category, mask);
        while (index_[slot] != 0 && entries_[index_[slot] - 1].category != category) slot = (slot + 1) & mask;
        return slot;
    }
    size_t position_of(uint32_t category) const {
        if (index_.empty()) {
            for (size_t i = 0; i < entries_.size(); ++i)
                if (entries_[i].category == category) return i;
            return NONE;
        }
        uint32_t stored = index_[probe(category)];
        return stored ? stored - 1 : NONE;
    }
    size_t append(uint32_t category, double initial);
    void rebuild_index(size_t capacity);

    std::vector<SnapshotEntry> entries_;
    std::vector<uint32_t> index_;  // open addressing: entry position + 1, 0 for a free slot
};

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using TextIndex = std::unordered_map<std::string, uint32_t, TextHash, std::equal_to<>>;

// Finds a text's position in a list of texts that its owner keeps beside it (the first position
// when a text occurs twice); one flat table, no copies of the texts.
class NameIndex {
public:
    void build(const std::vector<std::string>& names);
    std::optional<size_t> find(std::string_view name, const std::vector<std::string>& names) const;

private:
    std::vector<uint32_t> slots_;  // position + 1, 0 for a free slot
};

// The snapshots of one selection: ordered periods, one snapshot per period, every category label
// that occurs in any snapshot (sorted by case-folded text) and the method that merged the values
// ("none", "sum", "average" or "latest"). Immutable once made; share it freely between threads.
class SnapshotData;

// How several values of one period and category are merged. The tokens ("none", "sum",
// "average", "latest") are only for the edges: settings, command line, metadata files.
enum class Aggregation { None, Sum, Average, Latest };
std::string_view aggregation_token(Aggregation aggregation);
// The method of an exact token; nothing for any other text.
std::optional<Aggregation> aggregation_from_token(std::string_view token);

class SnapshotData {
public:
    SnapshotData() = default;
    // `snapshots` has one entry per period; its category numbers index `categories`. Throws
    // std::invalid_argument when they do not fit together.
    SnapshotData(std::vector<std::string> periods, std::vector<Snapshot> snapshots, std::vector<std::string> categories,
                 Aggregation aggregation);
    // For builders whose parts fit together by construction: no check.
    struct Unchecked {};
    SnapshotData(Unchecked, std::vector<std::string> periods, std::vector<Snapshot> snapshots,
                 std::vector<std::string> categories, Aggregation aggregation);

    const std::vector<std::string>& periods() const { return periods_; }
    const std::vector<Snapshot>& snapshots() const { return snapshots_; }
    const std::vector<std::string>& categories() const { return categories_; }
    Aggregation aggregation() const { return aggregation_; }
    bool empty() const { return periods_.empty(); }

    std::optional<size_t> period_index(std::string_view period) const;
    std::optional<size_t> category_index(std::string_view category) const;
    const Snapshot& snapshot(size_t period) const { return snapshots_[period]; }
    // Absent periods and categories read as 0.
    double value(size_t period, size_t category) const;
    double value(std::string_view period, std::string_view category) const;
    // A period's map as (label, value) pairs in stored order; empty for an unknown period.
    std::vector<std::pair<std::string, double>> snapshot_items(std::string_view period) const;

    // Rows whose value replaced an earlier row's of the same period and category (method None
    // keeps only the last one), counted while the rows were read.
    size_t overwritten_rows() const { return overwritten_rows_; }
    void set_overwritten_rows(size_t rows) { overwritten_rows_ = rows; }

private:
    std::vector<std::string> periods_;
    std::vector<Snapshot> snapshots_;
    std::vector<std::string> categories_;
    Aggregation aggregation_ = Aggregation::None;
    size_t overwritten_rows_ = 0;
    NameIndex period_index_;
    NameIndex category_index_;
};

// Per period, in the order of first occurrence in the rows, the values of its categories;
// category numbers index `categories` (labels in the order of first occurrence).
struct Buckets {
    std::vector<std::string> periods;
    std::vector<Snapshot> values;  // one per period
    std::vector<std::string> categories;

    std::optional<size_t> period_index(std::string_view period) const;
    // The value of a period and category label, nothing when there is no such entry.
    std::optional<double> find(std::string_view period, std::string_view category) const;
};

}  // namespace brivano::core
