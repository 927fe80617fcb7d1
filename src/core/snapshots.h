#pragma once

#include "core/row_set.h"
#include "core/snapshot_data.h"
#include "core/table.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

// Snapshot building: rows and a chosen triple of fields become ordered periods with one snapshot
// (category → value) each, merged by the chosen method and optionally accumulated over time.
namespace brivano::core {

inline constexpr int64_t SNAPSHOT_PROGRESS_ROWS = 5000;

// The method a stored or typed token asks for: "none", "sum", "average" or "latest" (trimmed, any
// case); any other token (in practice "auto") is Average for share-like value fields and Sum
// otherwise. A token that is empty once trimmed counts as None.
Aggregation resolve_aggregation(std::string_view token, std::string_view value_field);

// How the builder reads the rows when a caller changes values without copying rows: a factor
// applied to every number as it is read (a product that is not finite reads as no number, as a
// copied row holding it would), and a replacement time text for chosen rows. The result is the
// same as building from copies of the rows with those values written in.
struct SnapshotReading {
    double value_factor = 1.0;
    // Per row of the set (same length, or empty for none): 0 keeps the row's own time cell, k
    // reads time_texts[k - 1] instead.
    std::span<const uint32_t> time_override;
    std::span<const std::string> time_texts;
};

// One pass over the rows; no row is copied. Progress "Einzelwerte lesen" (method none) or
// "Vorschauwerte lesen" at row 1 and every 5000th row.
SnapshotData build_snapshot_data(const RowSet& rows, std::string_view time_field, std::string_view category_field,
                                 std::string_view value_field, bool accumulate = true,
                                 Aggregation aggregation = Aggregation::None, ProgressCallback progress = nullptr,
                                 const SnapshotReading& reading = {});

// Per period and category the value of the last usable row.
Buckets build_unmerged_buckets(const RowSet& rows, std::string_view time_field, std::string_view category_field,
                               std::string_view value_field, ProgressCallback progress = nullptr);

// Running totals over the given period order: one snapshot per given period (category numbers as
// in `buckets`). A period without a bucket repeats the totals so far.
std::vector<Snapshot> accumulate_buckets(const Buckets& buckets, std::span<const std::string> ordered_periods);

// The first two non-empty labels among the fields institute, source, client, observation_id, id
// and row_index, joined by " / ".
std::string row_descriptor(const Row& row);

}  // namespace brivano::core
