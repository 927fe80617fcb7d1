#include "workbench/spread.h"

#include "workbench/period_reader.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

namespace brivano::workbench {

namespace {

// A record key as the ids of the other columns' labels, in field order (0 where empty): equal
// keys have equal pairs of field and label, because each position is one fixed field.
struct RecordKeyHash {
    std::size_t operator()(const std::vector<std::uint32_t>& ids) const {
        std::uint64_t h = 0x9E3779B97F4A7C15ull;
        for (std::uint32_t id : ids) h = (h ^ id) * 0x100000001B3ull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

struct PairHash {
    std::size_t operator()(std::uint64_t v) const { return static_cast<std::size_t>(v * 0x9E3779B97F4A7C15ull >> 17); }
};

std::string count_text(std::size_t n) {
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n);
    return std::string(buffer, end);
}

}  // namespace

std::string spread_period_value(std::string_view period, int slot, int count) {
    return core::spread_period_label(period, std::max(0, slot), std::max(1, count));
}

SpreadRows spread_duplicate_time_rows(const core::RowSet& rows, std::string_view time_field,
                                      std::string_view category_field, std::string_view value_field) {
    SpreadRows spread;
    const core::Table& table = rows.table();
    auto time_column = table.field_index(time_field);
    if (!time_column || rows.empty()) return spread;
    std::vector<std::size_t> others;
    for (std::size_t c = 0; c < table.width(); ++c) {
        const std::string& name = table.fields()[c];
        if (name != time_field && name != category_field && name != value_field) others.push_back(c);
    }
    // Without other fields every row has the one common record key: nothing to spread.
    if (others.empty()) return spread;

    InternedColumn periods(period_reader_of(table, *time_column));
    std::vector<InternedColumn> labels(others.size(), InternedColumn(&label_of_text));
    std::unordered_map<std::vector<std::uint32_t>, std::uint32_t, RecordKeyHash> record_ids;
    std::vector<std::uint32_t> record_key(others.size());

    // Per row: its period and record id; per period and record: the slot.
    std::vector<std::uint32_t> row_period(rows.size());
    std::vector<std::uint32_t> row_record(rows.size());
    std::unordered_map<std::uint64_t, std::uint32_t, PairHash> slot_of;
    std::vector<std::uint32_t> groups;  // per period id: number of record keys
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::size_t r = rows.index(i);
        const std::uint32_t period = periods(table.cell(r, *time_column));
        row_period[i] = period;
        if (period == 0) continue;
        for (std::size_t k = 0; k < others.size(); ++k) record_key[k] = labels[k](table.cell(r, others[k]));
        auto [record, added] = record_ids.try_emplace(record_key, static_cast<std::uint32_t>(record_ids.size()));
        row_record[i] = record->second;
        if (period >= groups.size()) groups.resize(periods.size(), 0);
        const std::uint64_t pair = (static_cast<std::uint64_t>(period) << 32) | record->second;
        if (slot_of.try_emplace(pair, groups[period]).second) ++groups[period];
    }

    // Labels per period and slot, made once each.
    std::unordered_map<std::uint64_t, std::uint32_t, PairHash> label_of;
    std::vector<std::uint8_t> limited(groups.size(), 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::uint32_t period = row_period[i];
        if (period == 0 || groups[period] < 2) continue;
        if (spread.time_ids.empty()) spread.time_ids.assign(rows.size(), 0);
        const std::uint64_t pair = (static_cast<std::uint64_t>(period) << 32) | row_record[i];
        const std::uint32_t slot = slot_of.find(pair)->second;
        if (slot >= SPREAD_SLOT_LIMIT) {
            // Five-digit slots would not read back as spread labels, and clamping would merge
            // groups silently: the later groups stay in the plain period instead, and say so.
            ++spread.unspread_rows;
            if (!limited[period]) {
                limited[period] = 1;
                spread.limited_periods.push_back(periods.key(period));
            }
            continue;
        }
        const std::uint64_t slot_pair = (static_cast<std::uint64_t>(period) << 32) | slot;
        auto [found, added] = label_of.try_emplace(slot_pair, static_cast<std::uint32_t>(spread.labels.size() + 1));
        if (added) {
            const int count = static_cast<int>(std::min<std::size_t>(groups[period], SPREAD_SLOT_LIMIT));
            spread.labels.push_back(spread_period_value(periods.key(period), static_cast<int>(slot), count));
        }
        spread.time_ids[i] = found->second;
    }
    return spread;
}

std::string spread_limit_message(const SpreadRows& spread) {
    if (!spread.limited()) return {};
    std::string text = "Verteilen begrenzt: ";
    text += spread.limited_periods.size() == 1 ? "Zeitpunkt " + spread.limited_periods.front()
                                               : count_text(spread.limited_periods.size()) + " Zeitpunkte";
    text += " mit mehr als " + count_text(SPREAD_SLOT_LIMIT) + " Datensätzen; " + count_text(spread.unspread_rows) +
            " Zeilen bleiben unverteilt.";
    return text;
}

}  // namespace brivano::workbench
