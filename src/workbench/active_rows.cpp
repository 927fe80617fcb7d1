/*
 * Turns a FilterState into the row numbers of a table that pass it, and into the value lists and
 * summary that go with that selection. Text tests run once per distinct column value and yield a
 * flag table; the row loops then only look up flags through the column's ids. The selected filter
 * values, the category exclusions and the period exclusions each become at most one rule, and a
 * RuleSet decides which of them apply. The listings leave out the exclusions on their own column,
 * so that an excluded value is still listed. Column indexes come from the ColumnIndexCache passed
 * in, and a null source or table gives an empty result.
 */
#include "workbench/active_rows.h"

#include "workbench/period_order.h"
#include "workbench/text_rules.h"

#include <algorithm>
#include <numeric>
#include <unordered_set>

namespace brivano::workbench {

namespace {

using TextSet = std::unordered_set<std::string_view>;

// One rule over one column: a keep flag per distinct value.
struct Rule {
    // Shared ownership keeps the index alive while for_kept_rows reads its ids through a raw
    // pointer.
    std::shared_ptr<const ColumnIndex> column;
    // Indexed by value id, not by row, and as long as the column's values. It holds exactly 0 or
    // 1, which lets the row loops combine rules with a bitwise and.
    std::vector<std::uint8_t> keep;
};

// All applies filter, category and period rules; AllButPeriods drops the period rule; FilterOnly
// drops the category rule too.
enum class RuleSet : std::uint8_t { All, FilterOnly, AllButPeriods };

std::shared_ptr<const core::Table> table_of(const core::DataSourcePtr& source) {
    return source ? source->rows : nullptr;
}

template <class Test>
Rule make_rule(std::shared_ptr<const ColumnIndex> column, Test keep_value) {
    // The parameter is empty after this move, so the values below are read through the rule.
    Rule rule{std::move(column), {}};
    const auto& values = rule.column->values();
    rule.keep.resize(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) rule.keep[i] = keep_value(i, values[i]) ? 1 : 0;
    return rule;
}

std::optional<Rule> filter_rule(const std::shared_ptr<const core::Table>& table, const FilterState& state,
                                ColumnIndexCache& cache) {
    const std::vector<std::string> selected = selected_filter_values(state);
    // Nothing selected means no restriction. A rule built from an empty set would instead drop
    // every row.
    if (selected.empty()) return std::nullopt;
    // The set holds views into `selected`, which therefore has to live until make_rule has run the
    // test on every value.
    const TextSet kept(selected.begin(), selected.end());
    return make_rule(cache.column(table, state.filter_field, ColumnKind::Label),
                     [&](std::size_t, const std::string& value) { return kept.contains(value); });
}

std::optional<Rule> period_rule(const std::shared_ptr<const core::Table>& table, const FilterState& state,
                                ColumnIndexCache& cache) {
    // The set works the other way round from the filter: listed periods are dropped and any other
    // value is kept.
    if (state.time_field.empty() || state.excluded_periods.empty()) return std::nullopt;
    const TextSet out(state.excluded_periods.begin(), state.excluded_periods.end());
    return make_rule(cache.column(table, state.time_field, ColumnKind::Period),
                     [&](std::size_t, const std::string& value) { return !out.contains(value); });
}

std::optional<Rule> category_rule(const std::shared_ptr<const core::Table>& table, const FilterState& state,
                                  std::string_view category_field, ColumnIndexCache& cache) {
    if (category_field.empty() || (state.excluded_values.empty() && !state.exclude_aggregates)) return std::nullopt;
    auto column = cache.column(table, category_field, ColumnKind::Label);
    // The pointer stays valid after `column` is moved below, because the rule then owns the same
    // index. Null means that aggregates are not excluded.
    const std::vector<std::uint8_t>* aggregates = state.exclude_aggregates ? &column->aggregate_flags() : nullptr;
    const TextSet out(state.excluded_values.begin(), state.excluded_values.end());
    return make_rule(std::move(column), [&](std::size_t i, const std::string& value) {
        return !out.contains(value) && !(aggregates && (*aggregates)[i]);
    });
}

// The rules of a rule set that leave out any row at all; `none_pass` when one leaves out every row.
std::vector<Rule> rules_for(const std::shared_ptr<const core::Table>& table, const FilterState& state,
                            std::string_view category_field, RuleSet set, ColumnIndexCache& cache, bool& none_pass) {
    // At most three candidates can arise, which is the number of views for_kept_rows has room for.
    // A fourth kind of rule needs a larger array and another case there.
    std::vector<std::optional<Rule>> candidates;
    candidates.push_back(filter_rule(table, state, cache));
    if (set != RuleSet::FilterOnly) candidates.push_back(category_rule(table, state, category_field, cache));
    if (set == RuleSet::All) candidates.push_back(period_rule(table, state, cache));
    std::vector<Rule> rules;
    none_pass = false;
    for (auto& rule : candidates) {
        if (!rule) continue;
        const auto& keep = rule->keep;
        // A rule that keeps every value costs a lookup per row and changes nothing. This test has
        // to come before the next one: for an empty flag table both all_of and none_of are true,
        // and such a rule must not set `none_pass`.
        if (std::all_of(keep.begin(), keep.end(), [](std::uint8_t k) { return k != 0; })) continue;
        if (std::none_of(keep.begin(), keep.end(), [](std::uint8_t k) { return k != 0; })) none_pass = true;
        rules.push_back(std::move(*rule));
    }
    return rules;
}

// Calls `visit(row)` for every row all rules keep; one specialised loop per number of rules.
template <class Visit>
void for_kept_rows(const std::vector<Rule>& rules, std::size_t rows, Visit visit) {
    struct View {
        const std::uint32_t* ids;
        const std::uint8_t* keep;
    };
    View v[3]{};
    for (std::size_t i = 0; i < rules.size(); ++i) v[i] = {rules[i].column->ids().data(), rules[i].keep.data()};
    // `visit` runs for every row, kept or not, and gets the verdict as its second argument.
    // Choosing the case outside the loops keeps the rule count out of the work done per row.
    switch (rules.size()) {
        case 0:
            for (std::size_t r = 0; r < rows; ++r) visit(r, true);
            break;
        case 1:
            for (std::size_t r = 0; r < rows; ++r) visit(r, v[0].keep[v[0].ids[r]] != 0);
            break;
        case 2:
            for (std::size_t r = 0; r < rows; ++r) visit(r, (v[0].keep[v[0].ids[r]] & v[1].keep[v[1].ids[r]]) != 0);
            break;
        default:
            for (std::size_t r = 0; r < rows; ++r)
                visit(r, (v[0].keep[v[0].ids[r]] & v[1].keep[v[1].ids[r]] & v[2].keep[v[2].ids[r]]) != 0);
            break;
    }
}

ActiveRows rows_passing(const core::DataSourcePtr& source, const FilterState& state, std::string_view category_field,
                        RuleSet set, ColumnIndexCache& cache) {
    ActiveRows result;
    result.table = table_of(source);
    if (!result.table) return result;
    bool none_pass = false;
    const std::vector<Rule> rules = rules_for(result.table, state, category_field, set, cache, none_pass);
    // The table is already set here, so the caller gets the real table with no rows, which differs
    // from having no table.
    if (none_pass) return result;
    const std::size_t rows = result.table->row_count();
    auto& out = result.rows;
    // Full size up front, because each row is written before it is known to be kept. `n` never
    // exceeds `r`, so the write stays in bounds. With flags 1,0,1,1,0 the slots receive 0, then 1
    // overwritten by 2, then 3, then 4; `n` ends at 3 and the resize leaves 0,2,3.
    out.resize(rows);
    std::size_t n = 0;
    // Written without a branch: the slot is taken only when the row is kept.
    for_kept_rows(rules, rows, [&](std::size_t r, bool keep) {
        out[n] = static_cast<std::uint32_t>(r);
        n += keep;
    });
    out.resize(n);
    // Gives memory back only when less than half was used; otherwise the spare capacity is
    // accepted to avoid a reallocation.
    if (n < rows / 2) out.shrink_to_fit();
    return result;
}

// Identifies a filter selection for the cached presence flags. The zero byte before each value
// keeps the single value "AB" apart from the two values "A" and "B".
std::string selection_key(const FilterState& state) {
    std::string key = state.filter_field;
    for (const std::string& value : selected_filter_values(state)) {
        key += '\0';
        key += value;
    }
    return key;
}

// Per category id: whether a row the filter keeps has it.
std::shared_ptr<const std::vector<std::uint8_t>> categories_present(const std::shared_ptr<const core::Table>& table,
                                                                    const FilterState& state,
                                                                    const std::shared_ptr<const ColumnIndex>& column,
                                                                    ColumnIndexCache& cache) {
    // Only the filter counts here; excluded categories and periods do not affect the flags. The
    // key must cover everything the filter rule depends on within a table, or flags of another
    // selection could be returned.
    if (auto filter = filter_rule(table, state, cache))
        return cache.ids_present(column, filter->column, filter->keep, selection_key(state));
    // Every value of an index occurs in some row.
    return std::make_shared<const std::vector<std::uint8_t>>(column->values().size(), 1);
}

// Starts at id 1, so entry 0 of the index is never listed. `only` is a second flag table over the
// same ids and narrows the list further.
std::vector<std::string> present_values(const ColumnIndex& column, const std::vector<std::uint8_t>& present,
                                        const std::vector<std::uint8_t>* only = nullptr) {
    std::vector<std::string> values;
    for (std::size_t i = 1; i < present.size(); ++i)
        if (present[i] && (!only || (*only)[i])) values.push_back(column.values()[i]);
    return values;
}

}  // namespace

core::RowSet ActiveRows::row_set() const {
    // Static, so the empty table outlives every RowSet built on it.
    static const core::Table no_table;
    return table ? core::RowSet(*table, rows) : core::RowSet(no_table);
}

ActiveRows active_rows(const core::DataSourcePtr& source, const FilterState& state, ColumnIndexCache& cache,
                       std::optional<std::string_view> category_field) {
    // Without an argument the state's own category field is used. An empty view passed explicitly
    // is kept as it is and switches the category rule off.
    return rows_passing(source, state, category_field.value_or(state.category_field), RuleSet::All, cache);
}

ActiveRows rows_for_category_listing(const core::DataSourcePtr& source, const FilterState& state,
                                     ColumnIndexCache& cache) {
    // The category field has no effect under FilterOnly, since no category rule is built.
    return rows_passing(source, state, state.category_field, RuleSet::FilterOnly, cache);
}

ActiveRows rows_for_period_listing(const core::DataSourcePtr& source, const FilterState& state,
                                   ColumnIndexCache& cache) {
    return rows_passing(source, state, state.category_field, RuleSet::AllButPeriods, cache);
}

// Lists the filter column's values over the whole table, regardless of what is selected now, so
// that other values can still be picked.
std::vector<std::string> filter_value_options(const core::DataSourcePtr& source, const FilterState& state,
                                              ColumnIndexCache& cache) {
    auto table = table_of(source);
    if (!table || no_filter_field(state.filter_field)) return {};
    auto column = cache.column(table, state.filter_field, ColumnKind::Label);
    // Skips entry 0 like present_values does, and relies on the index having at least that entry.
    std::vector<std::string> values(column->values().begin() + 1, column->values().end());
    sort_case_insensitive(values);
    return values;
}

std::vector<std::string> category_values_for_current_selection(const core::DataSourcePtr& source,
                                                               const FilterState& state, ColumnIndexCache& cache) {
    auto table = table_of(source);
    if (!table || state.category_field.empty()) return {};
    auto column = cache.column(table, state.category_field, ColumnKind::Label);
    std::vector<std::string> values = present_values(*column, *categories_present(table, state, column, cache));
    sort_case_insensitive(values);
    return values;
}

std::vector<std::string> period_values_for_current_selection(const core::DataSourcePtr& source,
                                                             const FilterState& state, std::string_view time_sort,
                                                             ColumnIndexCache& cache) {
    auto table = table_of(source);
    if (!table || state.time_field.empty()) return {};
    auto periods = cache.column(table, state.time_field, ColumnKind::Period);
    bool none_pass = false;
    const std::vector<Rule> rules =
        rules_for(table, state, state.category_field, RuleSet::AllButPeriods, cache, none_pass);
    if (none_pass) return {};
    std::vector<std::uint8_t> present(periods->values().size(), 0);
    if (rules.empty()) {
        // With no rule every row counts, so every period is present and the scan over the rows can
        // be skipped.
        std::fill(present.begin(), present.end(), 1);
    } else {
        const std::uint32_t* ids = periods->ids().data();
        // The flag is or-ed in, so one kept row is enough and later dropped rows of the same
        // period do not clear it.
        for_kept_rows(rules, table->row_count(), [&](std::size_t r, bool keep) { present[ids[r]] |= keep; });
    }
    std::vector<std::string> values = present_values(*periods, present);
    std::vector<PeriodSortKey> keys;
    keys.reserve(values.size());
    for (const std::string& value : values) keys.push_back(period_sort_key_for_mode(value, time_sort));
    // Sorts positions instead of strings, so each key is computed once and stays paired with its
    // value. Keys 3,1,2 give the order 1,2,0. Equal keys keep their order from the index.
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<std::string> sorted;
    sorted.reserve(values.size());
    // Each position occurs once in `order`, so no string is moved out twice.
    for (std::size_t i : order) sorted.push_back(std::move(values[i]));
    return sorted;
}

// Does not look at `exclude_aggregates`: the values are listed whether or not they are being
// excluded.
std::vector<std::string> detected_aggregate_values(const core::DataSourcePtr& source, const FilterState& state,
                                                   ColumnIndexCache& cache) {
    auto table = table_of(source);
    if (!table || state.category_field.empty()) return {};
    auto column = cache.column(table, state.category_field, ColumnKind::Label);
    std::vector<std::string> values =
        present_values(*column, *categories_present(table, state, column, cache), &column->aggregate_flags());
    sort_case_insensitive(values);
    return values;
}

std::string filter_summary(const core::DataSourcePtr& source, const FilterState& state, ColumnIndexCache& cache) {
    std::size_t detected = 0;
    auto table = table_of(source);
    if (table && state.exclude_aggregates && !state.category_field.empty()) {
        auto column = cache.column(table, state.category_field, ColumnKind::Label);
        const auto present = categories_present(table, state, column, cache);
        const auto& aggregates = column->aggregate_flags();
        // Counts the same entries detected_aggregate_values would list, without building the
        // strings. The sum needs both flag tables to hold 0 or 1.
        for (std::size_t i = 1; i < present->size(); ++i) detected += (*present)[i] & aggregates[i];
    }
    // Calls the overload that takes the count; it stays 0 when aggregates are not excluded or
    // there is no table or category field.
    return filter_summary(state, detected);
}

}  // namespace brivano::workbench
