/*
 * Gives each distinct text of a table column a number, and keeps the results for later requests. A
 * label index comes from passing the cells through one interner; a period index is derived from a
 * label index without reading the table again. ColumnIndexCache::column looks up, builds outside
 * the lock, stores, and looks up again so that competing threads can share one index. One mutex
 * guards both the entry list and the remembered presence answer.
 */
#include "workbench/column_index.h"

#include "core/normalize.h"
#include "core/text_cache.h"
#include "core/text_form.h"
#include "workbench/aggregates.h"

#include <algorithm>

namespace brivano::workbench {

// Concurrent first callers wait in call_once until the flags are filled, so the returned reference
// is to a finished vector that is not written again.
const std::vector<std::uint8_t>& ColumnIndex::aggregate_flags() const {
    std::call_once(aggregates_once_, [this] {
        aggregates_.resize(values_.size());
        for (std::size_t i = 0; i < values_.size(); ++i) aggregates_[i] = is_aggregate_label(values_[i]) ? 1 : 0;
    });
    return aggregates_;
}

namespace {

// Interns normalised texts: the raw text of a cell is looked up first (one hash for a repeated
// text, one comparison for a run of equal texts), and only a text not seen before is normalised.
class LabelInterner {
public:
    LabelInterner() { values_.emplace_back(); }

    std::uint32_t operator()(const core::Cell& cell) {
        std::string_view text;
        char buffer[40];
        switch (cell.type) {
            case core::CellType::Null: return ColumnIndex::EMPTY;
            case core::CellType::Text:
            case core::CellType::Blob:
                text = cell.text();
                // The same address and length as the previous text cell means the same bytes, so
                // nothing is compared. Before the first text, last_data_ is null and last_size_ is
                // 0, which can only match an empty text, and last_id_ is then EMPTY as needed.
                if (text.data() == last_data_ && text.size() == last_size_) return last_id_;
                if (last_data_ && text.size() == last_size_ &&
                    core::TextCache<std::uint32_t>::same_bytes(text.data(), last_data_, last_size_))
                    return last_id_;
                break;
            default:
                // A number's label is its text form, which no normalisation changes.
                text = std::string_view(buffer, core::number_text(cell, buffer));
                // Numbers skip raw_ and the last-text fields, because their text lies in a buffer
                // that ends with this call. A number and a text cell with the same normalised text
                // still share an id through ids_.
                return intern(std::string(text));
        }
        std::uint64_t hash = 0;
        std::uint32_t id;
        if (const std::uint32_t* found = raw_.find(text, hash)) {
            id = *found;
        } else {
            id = intern(core::normalize_label(text));
            raw_.insert(text, hash, id);
        }
        last_data_ = text.data();
        last_size_ = text.size();
        last_id_ = id;
        return id;
    }

    std::vector<std::string> take_values() { return std::move(values_); }

private:
    std::uint32_t intern(std::string value) {
        if (value.empty()) return ColumnIndex::EMPTY;
        std::uint64_t hash = 0;
        if (const std::uint32_t* found = ids_.find(value, hash)) return *found;
        auto id = static_cast<std::uint32_t>(values_.size());
        ids_.insert(value, hash, id);
        values_.push_back(std::move(value));
        return id;
    }

    core::TextCache<std::uint32_t> raw_;
    // Must not forget an entry: a miss here would give one text two ids. A miss in raw_ costs only
    // another normalisation, since intern then finds the existing id.
    core::TextCache<std::uint32_t> ids_{core::TextCache<std::uint32_t>::UNLIMITED};
    std::vector<std::string> values_;
    const char* last_data_ = nullptr;
    std::size_t last_size_ = 0;
    std::uint32_t last_id_ = ColumnIndex::EMPTY;
};

}  // namespace

ColumnIndex build_label_index(const core::Table& table, std::string_view field) {
    const std::size_t rows = table.row_count();
    std::vector<std::uint32_t> ids(rows, ColumnIndex::EMPTY);
    auto column = table.field_index(field);
    if (!column) return ColumnIndex({std::string()}, std::move(ids));
    LabelInterner intern;
    for (std::size_t r = 0; r < rows; ++r) ids[r] = intern(table.cell(r, *column));
    return ColumnIndex(intern.take_values(), std::move(ids));
}

ColumnIndex build_period_index(const ColumnIndex& labels) {
    const auto& label_values = labels.values();
    // Maps label ids to period ids, so that rows need only an array look-up. If labels 1 and 3
    // give the same period and label 2 gives none, this ends as 0, 1, 0, 1, and rows with labels
    // 3, 2, 1 get periods 1, 0, 1.
    std::vector<std::uint32_t> period_of(label_values.size(), ColumnIndex::EMPTY);
    std::vector<std::string> periods{std::string()};
    core::TextCache<std::uint32_t> known(core::TextCache<std::uint32_t>::UNLIMITED);
    const core::SlashOrder order = core::slash_order_of(label_values);
    for (std::size_t i = 1; i < label_values.size(); ++i) {
        std::string period = core::normalize_period(label_values[i], order);
        if (period.empty()) continue;
        std::uint64_t hash = 0;
        if (const std::uint32_t* found = known.find(period, hash)) {
            period_of[i] = *found;
            continue;
        }
        auto id = static_cast<std::uint32_t>(periods.size());
        known.insert(period, hash, id);
        period_of[i] = id;
        periods.push_back(std::move(period));
    }
    const auto& label_ids = labels.ids();
    std::vector<std::uint32_t> ids(label_ids.size());
    std::transform(label_ids.begin(), label_ids.end(), ids.begin(), [&](std::uint32_t id) { return period_of[id]; });
    return ColumnIndex(std::move(periods), std::move(ids));
}

std::shared_ptr<const ColumnIndex> ColumnIndexCache::find(const std::shared_ptr<const core::Table>& table,
                                                          std::string_view field, ColumnKind kind) {
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Expired entries are removed before the comparison: a new table may reuse the address of
        // a destroyed one, and the pointer test below would then return the wrong index.
        if (it->table.expired()) {
            it = entries_.erase(it);
            continue;
        }
        if (it->address == table.get() && it->kind == kind && it->field == field) {
            entries_.splice(entries_.begin(), entries_, it);
            return entries_.front().index;
        }
        ++it;
    }
    return nullptr;
}

void ColumnIndexCache::store(const std::shared_ptr<const core::Table>& table, std::string_view field, ColumnKind kind,
                             std::shared_ptr<const ColumnIndex> index) {
    std::lock_guard lock(mutex_);
    for (const Entry& entry : entries_)
        if (entry.address == table.get() && entry.kind == kind && entry.field == field) return;  // built twice
    entries_.push_front(Entry{table, table.get(), std::string(field), kind, std::move(index)});
    while (entries_.size() > limit_) entries_.pop_back();
}

std::shared_ptr<const ColumnIndex> ColumnIndexCache::column(const std::shared_ptr<const core::Table>& table,
                                                            std::string_view field, ColumnKind kind) {
    if (!table) return nullptr;
    if (auto found = find(table, field, kind)) return found;
    // Built outside the lock: a worker building one column does not hold up the UI thread's
    // look-up of another. Two threads asking for the same new column both build it; one is kept.
    std::shared_ptr<const ColumnIndex> built;
    if (kind == ColumnKind::Label) {
        built = std::make_shared<const ColumnIndex>(build_label_index(*table, field));
    } else {
        // This call locks the mutex itself, so it must run while the mutex is not held. It also
        // stores the label index, where a later request for the labels can find it.
        auto labels = column(table, field, ColumnKind::Label);
        built = std::make_shared<const ColumnIndex>(build_period_index(*labels));
    }
    store(table, field, kind, built);
    // Another thread may have stored its index first; taking that one lets both share it. If the
    // entry has already been pushed out, the index built here is returned.
    auto kept = find(table, field, kind);
    return kept ? kept : built;
}

bool ColumnIndexCache::has(const std::shared_ptr<const core::Table>& table, std::string_view field, ColumnKind kind) {
    return table && find(table, field, kind) != nullptr;
}

std::shared_ptr<const std::vector<std::uint8_t>> ColumnIndexCache::ids_present(
    const std::shared_ptr<const ColumnIndex>& column, const std::shared_ptr<const ColumnIndex>& by,
    const std::vector<std::uint8_t>& keep, const std::string& filter_key) {
    {
        std::lock_guard lock(mutex_);
        // The pointers and `filter_key` are compared, not `keep`, so the key must change whenever
        // the flags do. The remembered answer holds both indexes alive, so a match cannot come
        // from a reused address.
        if (presence_.present && presence_.column == column && presence_.by == by && presence_.filter_key == filter_key)
            return presence_.present;
    }
    auto present = std::make_shared<std::vector<std::uint8_t>>(column->values().size(), 0);
    const auto& ids = column->ids();
    const auto& by_ids = by->ids();
    std::uint8_t* seen = present->data();
    // Both indexes must cover the same rows, and `keep` needs a flag for each id of `by`. With
    // `keep` 0, 1, row ids 0, 1, 1 in `by` and 1, 2, 1 in `column`, `seen` becomes 0, 1, 1.
    for (std::size_t r = 0; r < ids.size(); ++r) seen[ids[r]] |= keep[by_ids[r]];
    std::lock_guard lock(mutex_);
    presence_ = Presence{column, by, filter_key, present};
    return present;
}

std::size_t ColumnIndexCache::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace brivano::workbench
