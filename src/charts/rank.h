#pragma once

#include <cmath>
#include <limits>

namespace brivano::charts {

// The value a number sorts by: NaN ranks below every number (a comparison with NaN would break
// the strict weak order the sorts need), +inf above every finite one.
inline double rank_value(double value) { return std::isnan(value) ? -std::numeric_limits<double>::infinity() : value; }

}  // namespace brivano::charts

#include "core/snapshot_data.h"

#include <cstdint>
#include <vector>

namespace brivano::charts {

// For each category number, the number of the first category with the same text, so that two
// numbers with one text count as one label; empty when every text is distinct (the usual case,
// which then needs no mapping in the walks over all entries).
inline std::vector<std::uint32_t> shared_label_numbers(const core::SnapshotData& snapshots) {
    const std::vector<std::string>& categories = snapshots.categories();
    std::vector<std::uint32_t> label_of(categories.size());
    bool shared = false;
    for (std::size_t c = 0; c < categories.size(); ++c) {
        label_of[c] = static_cast<std::uint32_t>(snapshots.category_index(categories[c]).value_or(c));
        shared |= label_of[c] != c;
    }
    if (!shared) label_of.clear();
    return label_of;
}

}  // namespace brivano::charts
