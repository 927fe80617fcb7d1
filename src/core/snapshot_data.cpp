/*
 * Keeps the values of each period in an append-only entry list and, once that list grows, a hash
 * table of positions beside it, so lookups stay fast while first-set order survives. The header's
 * insert, set and add search first and call append only for a missing category. SnapshotData owns
 * the periods, snapshots and labels and finds texts through NameIndex tables, which hold positions
 * instead of pointers. Buckets is the plain form that is searched by scanning.
 */
#include "core/snapshot_data.h"

#include <bit>
#include <stdexcept>

namespace brivano::core {

// The capacity must be a power of two, since the mask replaces a modulo, and larger than the entry
// count, since probing ends only at a free slot. Categories are distinct, so no comparison is
// needed here.
void Snapshot::rebuild_index(size_t capacity) {
    index_.assign(capacity, 0);
    size_t mask = capacity - 1;
    for (size_t i = 0; i < entries_.size(); ++i) {
        size_t slot = slot_hash(entries_[i].category, mask);
        while (index_[slot] != 0) slot = (slot + 1) & mask;
        index_[slot] = static_cast<uint32_t>(i + 1);
    }
}

// The caller must know that the category is missing. The ninth entry creates the table with
// bit_ceil(19) = 32 slots; the seventeenth, as 34 > 32, moves it to 64, so at least half the slots
// stay free.
size_t Snapshot::append(uint32_t category, double initial) {
    entries_.push_back({category, initial});
    size_t count = entries_.size();
    if (count > LINEAR_LIMIT && count * 2 > index_.size())
        rebuild_index(std::bit_ceil(count * 2 + 1));
    else if (!index_.empty())
        index_[probe(category)] = static_cast<uint32_t>(count);
    return count - 1;
}

// Slots are hashed from category numbers, so an existing table is stale after the change and is
// refilled at the same capacity.
void Snapshot::renumber(const std::vector<uint32_t>& new_numbers) {
    for (SnapshotEntry& entry : entries_) entry.category = new_numbers[entry.category];
    if (!index_.empty()) rebuild_index(index_.size());
}

void Snapshot::reserve(size_t entries) {
    entries_.reserve(entries);
    if (entries > LINEAR_LIMIT && entries * 2 > index_.size()) rebuild_index(std::bit_ceil(entries * 2 + 1));
}

void NameIndex::build(const std::vector<std::string>& names) {
    // At least one slot stays free, which ends every probe: three names get 8 slots, an empty list
    // gets 1.
    slots_.assign(std::bit_ceil(names.size() * 2 + 1), 0);
    size_t mask = slots_.size() - 1;
    for (size_t i = 0; i < names.size(); ++i) {
        size_t slot = std::hash<std::string_view>{}(names[i]) & mask;
        while (slots_[slot] != 0 && names[slots_[slot] - 1] != names[i]) slot = (slot + 1) & mask;
        if (slots_[slot] == 0) slots_[slot] = static_cast<uint32_t>(i + 1);
    }
}

std::optional<size_t> NameIndex::find(std::string_view name, const std::vector<std::string>& names) const {
    // A default-made index has no slots at all; the mask below would wrap around and the probe
    // would read out of range.
    if (slots_.empty()) return std::nullopt;
    size_t mask = slots_.size() - 1;
    size_t slot = std::hash<std::string_view>{}(name)&mask;
    while (slots_[slot] != 0) {
        if (names[slots_[slot] - 1] == name) return slots_[slot] - 1;
        slot = (slot + 1) & mask;
    }
    return std::nullopt;
}

std::string_view aggregation_token(Aggregation aggregation) {
    switch (aggregation) {
        case Aggregation::Sum: return "sum";
        case Aggregation::Average: return "average";
        case Aggregation::Latest: return "latest";
        case Aggregation::None: break;
    }
    return "none";
}

std::optional<Aggregation> aggregation_from_token(std::string_view token) {
    // Comparing with aggregation_token keeps both directions in step; case counts, so "Sum" gives
    // nothing.
    for (Aggregation a : {Aggregation::None, Aggregation::Sum, Aggregation::Average, Aggregation::Latest})
        if (aggregation_token(a) == token) return a;
    return std::nullopt;
}

SnapshotData::SnapshotData(Unchecked, std::vector<std::string> periods, std::vector<Snapshot> snapshots,
                           std::vector<std::string> categories, Aggregation aggregation)
    : periods_(std::move(periods)),
      snapshots_(std::move(snapshots)),
      categories_(std::move(categories)),
      aggregation_(aggregation) {
    // The indexes are built from the members, because the parameters have been moved from by now.
    period_index_.build(periods_);
    category_index_.build(categories_);
}

SnapshotData::SnapshotData(std::vector<std::string> periods, std::vector<Snapshot> snapshots,
                           std::vector<std::string> categories, Aggregation aggregation)
    : SnapshotData(Unchecked{}, std::move(periods), std::move(snapshots), std::move(categories), aggregation) {
    // The checks read the members after delegation; a throw here still destroys the finished
    // object, so the caller never gets it.
    if (snapshots_.size() != periods_.size()) throw std::invalid_argument("one snapshot per period expected");
    for (const Snapshot& snapshot : snapshots_)
        for (const SnapshotEntry& entry : snapshot)
            if (entry.category >= categories_.size()) throw std::invalid_argument("snapshot category out of range");
}

std::optional<size_t> SnapshotData::period_index(std::string_view period) const {
    return period_index_.find(period, periods_);
}

std::optional<size_t> SnapshotData::category_index(std::string_view category) const {
    return category_index_.find(category, categories_);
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
    // Entries are scanned by label, and nothing is returned for a missing one, so a stored 0 stays
    // distinguishable.
    for (const SnapshotEntry& entry : values[*p])
        if (categories[entry.category] == category) return entry.value;
    return std::nullopt;
}

}  // namespace brivano::core
