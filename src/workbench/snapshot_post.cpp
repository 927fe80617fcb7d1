/*
 * Turns built snapshot data into what the charts draw, through free functions that keep no state
 * between calls. Shared data comes in as a pointer to const and goes out as the same pointer or as
 * a new object. New objects are made with the `Unchecked` constructor, so each function must
 * itself keep periods and snapshots parallel and category numbers valid. Interpolation walks the
 * periods in their given order, so a time sort belongs before it. The positions `sum_categories`
 * finds fit `without_categories` only for the same data, since removal renumbers the categories.
 */
#include "workbench/snapshot_post.h"

#include "charts/number_format.h"
#include "charts/period_order.h"
#include "core/normalize.h"
#include "core/unicode.h"
#include "workbench/period_reader.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace brivano::workbench {

namespace {

// The day number of an exact "YYYY-MM-DD", nothing for any other text or an impossible date.
std::optional<double> iso_day(std::string_view text, bool& has_date_form) {
    // The flag tells an impossible date from a text of another shape: "2023-02-30" gives no day
    // but sets it, "2023" gives no day and leaves it false.
    has_date_form = false;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    // Takes digits only, so a sign or a blank inside the date fails the whole text. With at most
    // four digits per part the int cannot overflow.
    auto digits = [&](std::size_t from, std::size_t count, int& out) {
        out = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    int year = 0, month = 0, day = 0;
    if (!digits(0, 4, year) || !digits(5, 2, month) || !digits(8, 2, day)) return std::nullopt;
    has_date_form = true;
    if (auto number = core::day_number(year, month, day)) return static_cast<double>(*number);
    return std::nullopt;
}

}  // namespace

// One pass that collects the rows of the best key so far and starts afresh when a newer one
// appears. With keys that rise with the year, the rows 2020, 2019, 2021, 2020 give row 0, then
// skip row 1, then drop row 0 for row 2, and skip row 3 as older. An unknown time field gives the
// empty result.
LatestPeriod latest_period_rows(const core::RowSet& rows, std::string_view time_field, std::string_view time_sort) {
    LatestPeriod latest;
    const core::Table& table = rows.table();
    auto column = table.field_index(time_field);
    if (!column) return latest;
    InternedColumn periods(period_reader_of(table, *column));
    // Each period's key is made once; its relation to the best key so far is remembered until a
    // newer best appears, so most rows cost one interned lookup and one byte comparison.
    std::vector<charts::PeriodSortKey> keys;
    std::vector<std::uint32_t> epoch_of;  // per period id: the best's epoch its relation is for
    std::vector<std::int8_t> relation;    // -1 older, 0 equal, 1 newer than the best
    // Starts at 1 while new ids get 0 in `epoch_of`, so the first comparison of an id is never
    // skipped.
    std::uint32_t epoch = 1;
    std::uint32_t best = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::size_t r = rows.index(i);
        const std::uint32_t id = periods(table.cell(r, *column));
        if (id == 0) continue;
        if (id >= keys.size()) {
            // Fills a key for every id up to the newest, the unused slot 0 included, so that ids
            // can index the three vectors directly.
            for (std::size_t k = keys.size(); k < periods.size(); ++k)
                keys.push_back(charts::period_sort_key_for_mode(periods.key(static_cast<std::uint32_t>(k)), time_sort));
            epoch_of.resize(keys.size(), 0);
            relation.resize(keys.size(), 0);
        }
        // 0 can stand for "no best yet" because rows with id 0 were skipped above.
        if (best == 0) {
            best = id;
            latest.label = periods.key(id);
            latest.rows.push_back(static_cast<std::uint32_t>(r));
            continue;
        }
        if (id == best) {
            latest.rows.push_back(static_cast<std::uint32_t>(r));
            continue;
        }
        if (epoch_of[id] != epoch) {
            // Only `<` is needed: when neither key is less than the other they are equal, even if
            // their labels differ.
            relation[id] = keys[best] < keys[id] ? 1 : (keys[id] < keys[best] ? -1 : 0);
            epoch_of[id] = epoch;
        }
        if (relation[id] > 0) {
            best = id;
            // Raising the epoch makes every remembered relation stale at once, without touching
            // the vector. Without it, an id found equal to the former best would still have its
            // rows added.
            ++epoch;
            latest.label = periods.key(id);
            latest.rows.clear();
            latest.rows.push_back(static_cast<std::uint32_t>(r));
        } else if (relation[id] == 0) {
            // A different label with an equal key adds its rows, while the label stays the one
            // that came first.
            latest.rows.push_back(static_cast<std::uint32_t>(r));
        }
    }
    return latest;
}

// Sorts a list of indices instead of the periods, so that periods and snapshots can be rearranged
// by the same order. Category numbers stay valid because the category list is passed on unchanged.
SharedSnapshots sort_snapshot_data_for_mode(const SharedSnapshots& data, std::string_view time_sort) {
    if (!data) return data;
    const auto& periods = data->periods();
    std::vector<charts::PeriodSortKey> keys;
    keys.reserve(periods.size());
    for (const std::string& period : periods) keys.push_back(charts::period_sort_key_for_mode(period, time_sort));
    std::vector<std::uint32_t> order(periods.size());
    std::iota(order.begin(), order.end(), 0u);
    // Stability keeps periods with equal keys in their given order, which also lets the check
    // below recognise data that was already sorted.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
    bool unchanged = true;
    for (std::size_t i = 0; i < order.size() && unchanged; ++i) unchanged = order[i] == i;
    if (unchanged) return data;
    std::vector<std::string> sorted;
    std::vector<core::Snapshot> snapshots;
    sorted.reserve(order.size());
    snapshots.reserve(order.size());
    for (std::uint32_t index : order) {
        sorted.push_back(periods[index]);
        snapshots.push_back(data->snapshot(index));
    }
    return std::make_shared<const core::SnapshotData>(core::SnapshotData::Unchecked{}, std::move(sorted),
                                                      std::move(snapshots), data->categories(), data->aggregation());
}

// The first reading that fits wins, so the order of the attempts matters. A spread label is placed
// by its base: base "2020" with slot 1 of 4 lies at 2020 + 1/4 = 2020.25, and the lower bound of 1
// on the count prevents a division by zero.
double period_numeric_position(std::string_view period, std::size_t index, bool by_day) {
    const std::string text = core::unicode::trim(period);
    if (auto spread = core::split_spread_period(text))
        return period_numeric_position(spread->period, index, by_day) +
               static_cast<double>(spread->slot) / static_cast<double>(std::max(1, spread->count));
    // Has to come before the number reading: the year "2020" would otherwise lie at 2020, on
    // another scale than the day numbers around it.
    if (by_day)
        if (auto calendar = core::calendar_period_of_key(text)) return static_cast<double>(calendar->first_day());
    bool date_form = false;
    if (auto day = iso_day(text, date_form)) return *day;
    if (date_form) return static_cast<double>(index);
    // parse_real reads commas as points and refuses "nan", "inf" and overflowing numbers: a
    // position must be finite, or the interpolation would write NaN into the snapshots.
    if (auto number = charts::parse_real(text)) return *number;
    return static_cast<double>(index);
}

// Plain years answer false, so a column of years alone keeps the year numbers as its positions.
bool is_sub_year_period(std::string_view period) {
    const std::string text = core::unicode::trim(period);
    if (auto spread = core::split_spread_period(text)) return is_sub_year_period(spread->period);
    auto calendar = core::calendar_period_of_key(text);
    return calendar && calendar->form != core::PeriodForm::Year;
}

// Walks the periods once and fills a category's gap at the moment its next known value turns up,
// so gaps before the first or after the last value are never closed.
SharedSnapshots interpolate_snapshot_data(const SharedSnapshots& data, InterpolationNote* note) {
    // Reset before the early return, so that a reused note does not keep the figures of an earlier
    // call.
    if (note) *note = InterpolationNote{};
    if (!data || data->periods().size() < 3 || data->categories().empty()) return data;
    const auto& periods = data->periods();
    const std::size_t count = periods.size();
    // A single date, month or quarter puts the whole column on the day scale, since the fractions
    // below are only meaningful when all positions share one unit.
    const bool by_day = std::any_of(periods.begin(), periods.end(), is_sub_year_period);
    std::vector<double> positions(count);
    for (std::size_t i = 0; i < count; ++i) positions[i] = period_numeric_position(periods[i], i, by_day);

    // One pass over the periods in order, remembering each category's last known point: walking
    // category by category instead would visit every period's table once per category, which on
    // large data costs a cache miss per lookup. The filled values of a period are collected and
    // then appended in the order of the category list.
    constexpr std::uint32_t NONE = ~std::uint32_t{0};
    std::vector<std::uint32_t> last_index(data->categories().size(), NONE);
    std::vector<double> last_value(data->categories().size(), 0.0);
    std::vector<std::vector<core::SnapshotEntry>> fills(count);
    bool any = false;
    for (std::size_t p = 0; p < count; ++p) {
        for (const core::SnapshotEntry& entry : data->snapshot(p)) {
            const std::uint32_t left = last_index[entry.category];
            // A difference above 1 means at least one period lies between the two known values.
            // With evenly spaced periods, 10 at index 0 and 40 at index 3 fill index 1 with 20 and
            // index 2 with 30.
            if (left != NONE && p - left > 1) {
                if (note) {
                    const std::size_t gap = p - left - 1;
                    note->filled += gap;
                    if (gap > note->longest_gap) {
                        note->longest_gap = gap;
                        note->category = data->categories()[entry.category];
                    }
                }
                const double left_value = last_value[entry.category];
                for (std::size_t q = left + 1; q < p; ++q) {
                    double fraction;
                    // Equal positions would divide by zero, so the gap is split evenly by index
                    // instead.
                    if (positions[left] == positions[p])
                        fraction = static_cast<double>(q - left) / static_cast<double>(p - left);
                    else
                        fraction = (positions[q] - positions[left]) / (positions[p] - positions[left]);
                    // Positions need not rise with the index. An unreadable label at index 1
                    // between "2019" and "2021" lies at 1, which gives (1 - 2019) / 2 = -1009; the
                    // clamp makes it 0 and the period takes the left value.
                    fraction = std::clamp(fraction, 0.0, 1.0);
                    fills[q].push_back({entry.category, left_value + (entry.value - left_value) * fraction});
                    any = true;
                }
            }
            // Runs for every stored entry whatever its value, so a stored 0 ends a gap and starts
            // the next one.
            last_index[entry.category] = static_cast<std::uint32_t>(p);
            last_value[entry.category] = entry.value;
        }
    }
    std::vector<core::Snapshot> filled = data->snapshots();
    if (any) {
        for (std::size_t q = 0; q < count; ++q) {
            auto& added = fills[q];
            if (added.empty()) continue;
            // Fills arrive in the order in which their gaps closed, not by category: category 5
            // closing at period 3 comes before category 2 closing at period 4. A category appears
            // at most once per period, so ties do not arise.
            std::sort(added.begin(), added.end(), [](const core::SnapshotEntry& a, const core::SnapshotEntry& b) {
                return a.category < b.category;
            });
            filled[q].reserve(filled[q].size() + added.size());
            for (const core::SnapshotEntry& entry : added) filled[q].set(entry.category, entry.value);
        }
    }
    return std::make_shared<const core::SnapshotData>(core::SnapshotData::Unchecked{}, periods, std::move(filled),
                                                      data->categories(), data->aggregation());
}

std::string interpolation_notice(const InterpolationNote& note) {
    // Singular and plural are chosen separately for the two counts: one value in one gap reads "1
    // fehlender Wert interpoliert, längste Lücke 1 Zeitpunkt".
    if (note.filled == 0) return {};
    return "Hinweis: " + std::to_string(note.filled) +
           (note.filled == 1 ? " fehlender Wert interpoliert" : " fehlende Werte interpoliert") + ", längste Lücke " +
           std::to_string(note.longest_gap) + (note.longest_gap == 1 ? " Zeitpunkt" : " Zeitpunkte") + " (" +
           note.category + "). „Fehlende Zeitwerte interpolieren“ abschalten?";
}

// Sums each period once and gets the others by subtraction, instead of adding them up anew per
// candidate. For 10, 20, 30 and 60 the total is 120: 60 faces 60 and matches, 30 faces 90 and does
// not.
std::vector<std::uint32_t> sum_categories(const core::SnapshotData& data) {
    const std::size_t count = data.categories().size();
    std::vector<std::uint32_t> eligible(count, 0), matched(count, 0);
    for (const core::Snapshot& snapshot : data.snapshots()) {
        // Three others besides the candidate.
        if (snapshot.size() < 4) continue;
        double total = 0.0;
        for (const core::SnapshotEntry& entry : snapshot) total += entry.value;
        // With an infinite or NaN total the subtraction below would say nothing about any
        // category, so the whole period is left out.
        if (!std::isfinite(total)) continue;
        for (const core::SnapshotEntry& entry : snapshot) {
            const double others = total - entry.value;
            if (entry.value == 0.0 && others == 0.0) continue;
            ++eligible[entry.category];
            // The tolerance is relative to the larger side: 1000 against 996 differs by 4, within
            // 5, and matches; against 994 it differs by 6 and does not.
            if (std::fabs(entry.value - others) <= 0.005 * std::max(std::fabs(entry.value), std::fabs(others)))
                ++matched[entry.category];
        }
    }
    std::vector<std::uint32_t> sums;
    // Whole-number form of the 90 % rule: 9 of 10 passes with 90 >= 90, 8 of 9 fails with 80 >=
    // 81. The test for eligible periods is needed because 0 >= 0 would report a category that was
    // never compared.
    for (std::uint32_t c = 0; c < count; ++c)
        if (eligible[c] > 0 && matched[c] * 10 >= eligible[c] * 9) sums.push_back(c);
    return sums;
}

// Builds a table from old to new category numbers and rewrites each snapshot through it. The given
// positions must lie within this data's category list; a repeated one has no further effect.
// Periods stay even when their snapshot ends up empty.
SharedSnapshots without_categories(const SharedSnapshots& data, std::span<const std::uint32_t> categories) {
    if (!data || categories.empty()) return data;
    constexpr std::uint32_t GONE = ~std::uint32_t{0};
    std::vector<std::uint32_t> renumber(data->categories().size(), 0);
    for (std::uint32_t c : categories) renumber[c] = GONE;
    std::vector<std::string> kept;
    // Numbers the remaining categories without holes: removing position 1 of three turns 0, 1, 2
    // into 0, GONE, 1.
    for (std::uint32_t c = 0; c < renumber.size(); ++c) {
        if (renumber[c] == GONE) continue;
        renumber[c] = static_cast<std::uint32_t>(kept.size());
        kept.push_back(data->categories()[c]);
    }
    std::vector<core::Snapshot> snapshots;
    snapshots.reserve(data->snapshots().size());
    for (const core::Snapshot& snapshot : data->snapshots()) {
        core::Snapshot reduced;
        reduced.reserve(snapshot.size());
        for (const core::SnapshotEntry& entry : snapshot)
            if (renumber[entry.category] != GONE) reduced.set(renumber[entry.category], entry.value);
        snapshots.push_back(std::move(reduced));
    }
    auto reduced = std::make_shared<core::SnapshotData>(core::SnapshotData::Unchecked{}, data->periods(),
                                                        std::move(snapshots), std::move(kept), data->aggregation());
    // Set after construction, which is why the object is made non-const here and becomes const
    // only on return.
    reduced->set_overwritten_rows(data->overwritten_rows());
    return reduced;
}

std::string sum_categories_notice(std::span<const std::string> labels) {
    std::string text;
    for (const std::string& label : labels) {
        if (!text.empty()) text += ' ';
        text += "„" + label + "“ ist die Summe der übrigen Kategorien und wird ausgeschlossen.";
    }
    return text;
}

double snapshot_max_value(const core::SnapshotData& data) {
    // Starting at 1.0 gives empty data, or data with only negative values, a positive result too.
    double best = 1.0;
    for (const core::Snapshot& snapshot : data.snapshots())
        for (const core::SnapshotEntry& entry : snapshot)
            if (std::isfinite(entry.value) && entry.value > best) best = entry.value;
    return best;
}

}  // namespace brivano::workbench
