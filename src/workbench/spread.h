#pragma once

#include "core/row_set.h"
#include "core/spread_period.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Spreading of several records that share one time value (several stations measuring on one
// day) into separate, ordered frames of that period. No row is copied: each spread row gets the
// id of its spread label, which the snapshot builder reads in place of the row's time.
namespace brivano::workbench {

using core::SPREAD_PERIOD_MARKER;

// A spread label holds slot and count in four digits; a period with more record groups than this
// spreads only its first ones.
inline constexpr std::size_t SPREAD_SLOT_LIMIT = 9999;

struct SpreadRows {
    // Per row of the set: 0 for a row that keeps its time, k for labels[k - 1]. Empty when no
    // row spreads.
    std::vector<std::uint32_t> time_ids;
    std::vector<std::string> labels;
    // Periods with more record groups than SPREAD_SLOT_LIMIT, and the rows of their later groups,
    // which keep the plain period.
    std::vector<std::string> limited_periods;
    std::size_t unspread_rows = 0;

    bool spreads() const { return !time_ids.empty(); }
    bool limited() const { return !limited_periods.empty(); }
};

// The rows of a period with more than one distinct record key (the normalised values of every
// field but the three chosen ones) get the label of their key's slot, numbered in order of first
// occurrence within the period.
SpreadRows spread_duplicate_time_rows(const core::RowSet& rows, std::string_view time_field,
                                      std::string_view category_field, std::string_view value_field);

// period + "__brivanospread__" + slot + "of" + count, both four digits (slot at least 0, count at
// least 1).
std::string spread_period_value(std::string_view period, int slot, int count);

// For the status line when a period had more record groups than fit: "Verteilen begrenzt: ...";
// empty otherwise.
std::string spread_limit_message(const SpreadRows& spread);

}  // namespace brivano::workbench
