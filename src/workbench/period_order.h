#pragma once

#include "core/spread_period.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivano::workbench {

using core::SPREAD_PERIOD_MARKER;
using core::SpreadPeriod;
using core::split_spread_period;

// Sort key of a period label in value mode. Group 0 holds dates (day number, 1 January of the
// year 1 is day 1) and numbers, group 1 the case-folded texts; a spread label extends the key of
// its base by slot / count, so the groups of one day follow the day itself in slot order.
struct PeriodSortKey {
    int group = 1;
    double number = 0;
    std::string text;
    std::vector<double> fractions;

    friend bool operator<(const PeriodSortKey& a, const PeriodSortKey& b);
};

PeriodSortKey period_sort_key(std::string_view label);

// Stable sort of period labels by period_sort_key.
void sort_periods(std::vector<std::string>& labels);

}  // namespace brivano::workbench
