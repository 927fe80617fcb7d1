#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivano::workbench {

inline constexpr std::string_view SPREAD_PERIOD_MARKER = "__brivanospread__";

// A period label made by spreading duplicate times: base period, slot and count.
struct SpreadPeriod {
    std::string period;
    int slot = 0;
    int count = 1;
};

// Splits "2020__brivanospread__0001of0003" at the last marker. The suffix must be exactly four
// digits, "of", four digits, and the base must not be empty; the count is at least 1.
std::optional<SpreadPeriod> split_spread_period(std::string_view value);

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
