/*
 * Sorts period labels by their place in time rather than by spelling. Each label is turned into a
 * sort key once: valid dates become day numbers, other numbers keep their value, and whatever is
 * left is compared as case-folded text. A label that marks one slot of a spread period takes the
 * key of its base period plus a fraction, so it stays beside that period. sort_periods then
 * reorders the labels through those keys.
 */
#include "workbench/period_order.h"

#include "workbench/text_rules.h"

#include <algorithm>
#include <numeric>

namespace brivano::workbench {

namespace {

bool all_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int digits_value(std::string_view text) {
    int value = 0;
    for (char c : text) value = value * 10 + (c - '0');
    return value;
}

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Day number of a proleptic Gregorian date, 1 January of the year 1 being day 1; nothing for an
// impossible date.
std::optional<long> day_number(int year, int month, int day) {
    static constexpr int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1) return std::nullopt;
    int length = month_days[month - 1] + (month == 2 && is_leap(year) ? 1 : 0);
    if (day > length) return std::nullopt;
    long y = year - 1;
    // Leap days of the full years before are added here: 2024-03-01 has 2023 * 365 + 505 - 20 + 5
    // = 738885 days before its year, then 31 + 29 + 1 give 738946.
    long days = y * 365 + y / 4 - y / 100 + y / 400;
    for (int m = 1; m < month; ++m) days += month_days[m - 1] + (m == 2 && is_leap(year) ? 1 : 0);
    return days + day;
}

}  // namespace

bool operator<(const PeriodSortKey& a, const PeriodSortKey& b) {
    if (a.group != b.group) return a.group < b.group;
    if (a.group == 0) {
        if (a.number != b.number) return a.number < b.number;
    } else if (a.text != b.text) {
        return a.text < b.text;
    }
    return a.fractions < b.fractions;
}

PeriodSortKey period_sort_key(std::string_view label) {
    std::string text = trim(label);
    if (auto spread = split_spread_period(text)) {
        PeriodSortKey key = period_sort_key(spread->period);
        // Slot 1 of 4 adds 0.25; max keeps a count of 0 from dividing by zero. The unspread period
        // has no fraction and sorts first.
        key.fractions.push_back(static_cast<double>(spread->slot) / std::max(1, spread->count));
        return key;
    }
    PeriodSortKey key;
    std::string_view v = text;
    if (v.size() == 10 && v[4] == '-' && v[7] == '-' && all_digits(v.substr(0, 4)) &&
        all_digits(v.substr(5, 2)) && all_digits(v.substr(8, 2))) {
        if (auto days = day_number(digits_value(v.substr(0, 4)), digits_value(v.substr(5, 2)),
                                   digits_value(v.substr(8, 2)))) {
            key.group = 0;
            key.number = static_cast<double>(*days);
            return key;
        }
        // An impossible date such as 2023-02-30 sorts as text and is not tried as a number.
        key.text = case_fold(text);
        return key;
    }
    if (auto number = parse_real(text)) {
        key.group = 0;
        key.number = *number;
        return key;
    }
    key.text = case_fold(text);
    return key;
}

void sort_periods(std::vector<std::string>& labels) {
    std::vector<PeriodSortKey> keys;
    keys.reserve(labels.size());
    for (const auto& l : labels) keys.push_back(period_sort_key(l));
    std::vector<std::size_t> order(labels.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Stable, so labels with equal keys, such as two texts that differ only in case, keep their
    // given order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<std::string> sorted;
    sorted.reserve(labels.size());
    for (std::size_t i : order) sorted.push_back(std::move(labels[i]));
    labels = std::move(sorted);
}

}  // namespace brivano::workbench
