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
    const double* find(uint32_t category) const;
    bool contains(uint32_t category) const { return find(category) != nullptr; }
    double value(uint32_t category) const {
        const double* found = find(category);
        return found ? *found : 0.0;
    }

    // --- building (before the snapshot is shared) ---
    // The position of the category's entry; a missing entry is appended with `initial`.
    size_t insert(uint32_t category, double initial, bool* inserted = nullptr);
    void set(uint32_t category, double value) { entries_[insert(category, value)].value = value; }
    // A missing category starts from 0.
    void add(uint32_t category, double value);
    double& value_at(size_t position) { return entries_[position].value; }
    void reserve(size_t entries) { entries_.reserve(entries); }

private:
    static constexpr size_t LINEAR_LIMIT = 8;  // below this many entries a scan beats hashing
    size_t probe(uint32_t category) const;
    void rebuild_index(size_t capacity);

    std::vector<SnapshotEntry> entries_;
    std::vector<uint32_t> index_;  // open addressing: entry position + 1, 0 for a free slot
};

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using TextIndex = std::unordered_map<std::string, uint32_t, TextHash, std::equal_to<>>;

// The snapshots of one selection: ordered periods, one snapshot per period, every category label
// that occurs in any snapshot (sorted by case-folded text) and the method that merged the values
// ("none", "sum", "average" or "latest"). Immutable once made; share it freely between threads.
class SnapshotData {
public:
    SnapshotData() = default;
    // `snapshots` has one entry per period; its category numbers index `categories`. Throws
    // std::invalid_argument when they do not fit together.
    SnapshotData(std::vector<std::string> periods, std::vector<Snapshot> snapshots, std::vector<std::string> categories,
                 std::string aggregation);

    const std::vector<std::string>& periods() const { return periods_; }
    const std::vector<Snapshot>& snapshots() const { return snapshots_; }
    const std::vector<std::string>& categories() const { return categories_; }
    const std::string& aggregation() const { return aggregation_; }
    bool empty() const { return periods_.empty(); }

    std::optional<size_t> period_index(std::string_view period) const;
    std::optional<size_t> category_index(std::string_view category) const;
    const Snapshot& snapshot(size_t period) const { return snapshots_[period]; }
    // Absent periods and categories read as 0.
    double value(size_t period, size_t category) const;
    double value(std::string_view period, std::string_view category) const;
    // A period's map as (label, value) pairs in stored order; empty for an unknown period.
    std::vector<std::pair<std::string, double>> snapshot_items(std::string_view period) const;

private:
    std::vector<std::string> periods_;
    std::vector<Snapshot> snapshots_;
    std::vector<std::string> categories_;
    std::string aggregation_ = "none";
    TextIndex period_index_;
    TextIndex category_index_;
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
