#pragma once

#include "core/row_set.h"
#include "core/snapshot_data.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What the workbench does with built snapshot data before the charts show it: the newest period
// for the quick preview, the periods in the chosen time sort, and gaps filled by linear
// interpolation. Snapshot data is immutable and shared: a step that changes nothing hands back
// the very object it was given.
namespace brivano::workbench {

using SharedSnapshots = std::shared_ptr<const core::SnapshotData>;

// The rows of the newest period (table row numbers, in input order) and the label that first
// reached the newest key; no rows and an empty label when no row has a period. Labels with equal
// keys ('2020' and '2020.0' in value mode) are collected together.
struct LatestPeriod {
    std::vector<std::uint32_t> rows;
    std::string label;
};
LatestPeriod latest_period_rows(const core::RowSet& rows, std::string_view time_field, std::string_view time_sort);

// The periods stably sorted by the key of the time sort mode; the given data itself when the
// order does not change.
SharedSnapshots sort_snapshot_data_for_mode(const SharedSnapshots& data, std::string_view time_sort);

// Fills, per category, the periods strictly between two known values linearly by the periods'
// numeric positions (by index when both positions are equal), the fraction clamped to 0..1.
// Nothing is extrapolated; a stored 0 is a known value. With fewer than 3 periods or no
// categories the given data itself.
// What an interpolation filled: the values in all, and the longest run of periods filled between
// two known values of one category (the first such category on a tie).
struct InterpolationNote {
    std::size_t filled = 0;
    std::size_t longest_gap = 0;
    std::string category;
};
SharedSnapshots interpolate_snapshot_data(const SharedSnapshots& data, InterpolationNote* note = nullptr);

// "Hinweis: 312 fehlende Werte interpoliert, längste Lücke 20 Zeitpunkte (Epidemic). „Fehlende
// Zeitwerte interpolieren“ abschalten?"; empty when nothing was filled.
std::string interpolation_notice(const InterpolationNote& note);

// Categories whose value is the sum of the other categories' values (within 0.5 %) in at least
// 90 % of the periods in which at least three others have values; the positions in the category
// list, ascending. A period where both are 0 proves nothing and does not count.
std::vector<std::uint32_t> sum_categories(const core::SnapshotData& data);

// The data without the given categories (positions in its category list).
SharedSnapshots without_categories(const SharedSnapshots& data, std::span<const std::uint32_t> categories);

// "„All natural disasters“ ist die Summe der übrigen Kategorien und wird ausgeschlossen." per
// label, joined by a blank; empty for none.
std::string sum_categories_notice(std::span<const std::string> labels);

// Where a period lies on a numeric axis: a spread label at its base plus slot / count; an ISO date
// (YYYY-MM-DD) at its day number; a finite number (commas read as points) at itself; anything
// else, an impossible date, "nan" and "inf" among them, at its index. `by_day` places years
// (four digits), quarters and months at the day number of their first day as well: a column that
// holds dates, months or quarters is measured in days throughout.
double period_numeric_position(std::string_view period, std::size_t index, bool by_day = false);

// Whether a period (or the base of a spread period) is a date, month or quarter key.
bool is_sub_year_period(std::string_view period);

// The largest finite value of any period, at least 1.0.
double snapshot_max_value(const core::SnapshotData& data);

}  // namespace brivano::workbench
