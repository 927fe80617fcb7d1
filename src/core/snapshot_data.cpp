#include "core/snapshot_data.h"

#include <bit>
#include <stdexcept>

namespace brivano::core {

namespace {
inline size_t slot_hash(uint32_t category, size_t mask) {
    return static_cast<size_t>((static_cast<uint64_t>(category) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}
}  // namespace

size_t Snapshot::probe(uint32_t category) const {
    size_t mask = index_.size() - 1;
    size_t slot = slot_hash(category, mask);
    while (index_[slot] != 0 && entries_[index_[slot] - 1].category != category) slot = (slot + 1) & mask;
    return slot;
}

const double* Snapshot::find(uint32_t category) const {
    if (index_.empty()) {
        for (const SnapshotEntry& entry : entries_)
            if (entry.category == category) return &entry.value;
        return nullptr;
    }
    uint32_t position = index_[probe(category)];
    return position ? &entries_[position - 1].value : nullptr;
}

void Snapshot::rebuild_index(size_t capacity) {
    index_.assign(capacity, 0);
    size_t mask = capacity - 1;
    for (size_t i = 0; i < entries_.size(); ++i) {
        size_t slot = slot_hash(entries_[i].category, mask);
        while (index_[slot] != 0) slot = (slot + 1) & mask;
        index_[slot] = static_cast<uint32_t>(i + 1);
    }
}

size_t Snapshot::insert(uint32_t category, double initial, bool* inserted) {
    if (index_.empty()) {
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].category == category) {
                if (inserted) *inserted = false;
                return i;
            }
    } else {
        size_t slot = probe(category);
        if (index_[slot] != 0) {
            if (inserted) *inserted = false;
            return index_[slot] - 1;
        }
    }
    if (inserted) *inserted = true;
    entries_.push_back({category, initial});
    size_t count = entries_.size();
    if (count > LINEAR_LIMIT && count * 2 > index_.size())
        rebuild_index(std::bit_ceil(count * 4));
    else if (!index_.empty()) {
        size_t slot = probe(category);
        index_[slot] = static_cast<uint32_t>(count);
    }
    return count - 1;
}

void Snapshot::add(uint32_t category, double value) {
    bool inserted = false;
    size_t position = insert(category, 0.0, &inserted);
    // A new category starts from 0, so its first value passes through 0.0 + value as well.
    entries_[position].value += value;
}

SnapshotData::SnapshotData(std::vector<std::string> periods, std::vector<Snapshot> snapshots,
                           std::vector<std::string> categories, std::string aggregation)
    : periods_(std::move(periods)),
      snapshots_(std::move(snapshots)),
      categories_(std::move(categories)),
      aggregation_(std::move(aggregation)) {
    if (snapshots_.size() != periods_.size()) throw std::invalid_argument("one snapshot per period expected");
    for (const Snapshot& snapshot : snapshots_)
        for (const SnapshotEntry& entry : snapshot)
            if (entry.category >= categories_.size()) throw std::invalid_argument("snapshot category out of range");
    period_index_.reserve(periods_.size());
    for (size_t i = 0; i < periods_.size(); ++i) period_index_.emplace(periods_[i], static_cast<uint32_t>(i));
    category_index_.reserve(categories_.size());
    for (size_t i = 0; i < categories_.size(); ++i) category_index_.emplace(categories_[i], static_cast<uint32_t>(i));
}

std::optional<size_t> SnapshotData::period_index(std::string_view period) const {
    auto found = period_index_.find(period);
    if (found == period_index_.end()) return std::nullopt;
    return found->second;
}

std::optional<size_t> SnapshotData::category_index(std::string_view category) const {
    auto found = category_index_.find(category);
    if (found == category_index_.end()) return std::nullopt;
    return found->second;
}

double SnapshotData::value(size_t period, size_t category) const {
    if (period >= snapshots_.size()) return 0.0;
    return snapshots_[period].value(static_cast<uint32_t>(category));
}

double SnapshotData::value(std::string_view period, std::string_view category) const {
    auto p = period_index(period);
    auto c = category_index(category);
    if (!p || !c) return 0.0;
    return value(*p, *c);
}

std::vector<std::pair<std::string, double>> SnapshotData::snapshot_items(std::string_view period) const {
    std::vector<std::pair<std::string, double>> items;
    auto p = period_index(period);
    if (!p) return items;
    for (const SnapshotEntry& entry : snapshots_[*p]) items.emplace_back(categories_[entry.category], entry.value);
    return items;
}

std::optional<size_t> Buckets::period_index(std::string_view period) const {
    for (size_t i = 0; i < periods.size(); ++i)
        if (periods[i] == period) return i;
    return std::nullopt;
}

std::optional<double> Buckets::find(std::string_view period, std::string_view category) const {
    auto p = period_index(period);
    if (!p) return std::nullopt;
    for (const SnapshotEntry& entry : values[*p])
        if (categories[entry.category] == category) return entry.value;
    return std::nullopt;
}

}  // namespace brivano::core
