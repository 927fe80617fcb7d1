#pragma once

#include "core/normalize.h"
#include "core/spread_period.h"

#include <string>
#include <string_view>
#include <vector>

namespace brivano::charts {

// Sort key of a period label as the charts order periods. In value mode group 0 holds numbers,
// quarters, months and dates (by the day they begin, see core::PeriodSortKey), group 1 the
// case-folded texts, exactly as the data core orders its periods; a spread label extends the key of its base by slot /
// count, so the groups of one day follow the day itself in slot order. Compare with <.
struct PeriodSortKey {
    int group = 1;
    double number = 0;
    int form = 0;
    std::string text;
    std::vector<double> fractions;

    friend bool operator<(const PeriodSortKey& a, const PeriodSortKey& b);
    friend bool operator==(const PeriodSortKey& a, const PeriodSortKey& b) { return !(a < b) && !(b < a); }
};

// The key in value mode.
PeriodSortKey period_sort_key(std::string_view label);

// The key of a time sort mode: "Text" orders by the case-folded label as it stands (untrimmed,
// spread labels as text); every other mode ("Wert") is period_sort_key. Keys of different modes
// are never compared with each other.
PeriodSortKey period_sort_key_for_mode(std::string_view label, std::string_view mode);

// Stable sort of period labels by period_sort_key.
void sort_periods(std::vector<std::string>& labels);

}  // namespace brivano::charts
