/*
 * Turns period labels into comparable keys and sorts labels by them. A spread label is peeled
 * first: period_sort_key calls itself on the base and adds the slot's share. Other labels take the
 * fields of the data core's key, so both orders agree. sort_periods computes each key once and
 * sorts indexes over them.
 */
#include "charts/period_order.h"

#include "core/unicode.h"

#include <algorithm>
#include <numeric>

namespace brivano::charts {

bool operator<(const PeriodSortKey& a, const PeriodSortKey& b) {
    if (a.group != b.group) return a.group < b.group;
    if (a.group == 0) {
        if (a.number != b.number) return a.number < b.number;
        if (a.form != b.form) return a.form < b.form;
    } else if (a.text != b.text) {
        return a.text < b.text;
    }
    // Vectors compare element by element and a prefix comes first, so a base without fractions
    // precedes its slots.
    return a.fractions < b.fractions;
}

PeriodSortKey period_sort_key(std::string_view label) {
    std::string text = core::unicode::trim(label);
    if (auto spread = core::split_spread_period(text)) {
        PeriodSortKey key = period_sort_key(spread->period);
        // Slot 1 of 4 adds 0.25; max prevents a division by zero.
        key.fractions.push_back(static_cast<double>(spread->slot) / std::max(1, spread->count));
        return key;
    }
    // Dates, numbers and texts as the data core orders the periods of its snapshots, so that the
    // preview re-sorting them in value mode keeps that order.
    core::PeriodSortKey base = core::_period_sort_key(text);
    PeriodSortKey key;
    key.group = base.rank;
    key.number = base.number;
    key.form = base.form;
    key.text = std::move(base.folded);
    return key;
}

PeriodSortKey period_sort_key_for_mode(std::string_view label, std::string_view mode) {
    if (mode != "Text") return period_sort_key(label);
    // The group stays at its default of 1, so the text decides.
    PeriodSortKey key;
    key.text = core::unicode::case_fold(label);
    return key;
}

void sort_periods(std::vector<std::string>& labels) {
    std::vector<PeriodSortKey> keys;
    keys.reserve(labels.size());
    for (const auto& l : labels) keys.push_back(period_sort_key(l));
    std::vector<std::size_t> order(labels.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<std::string> sorted;
    sorted.reserve(labels.size());
    for (std::size_t i : order) sorted.push_back(std::move(labels[i]));
    labels = std::move(sorted);
}

}  // namespace brivano::charts
