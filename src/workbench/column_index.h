#pragma once

#include "core/table.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace brivano::workbench {

// How the cells of a column are normalised: as category labels or as period keys.
enum class ColumnKind : std::uint8_t { Label, Period };

// One column of a table, normalised once: its distinct normalised texts and, per row, the number
// of the row's text among them. Text 0 is always the empty text (no value, or blanks only), so
// every row has an id and a rule evaluated per distinct text covers the empty one too. The other
// texts are in the order of their first occurrence. Immutable once built; share it freely.
class ColumnIndex {
public:
    static constexpr std::uint32_t EMPTY = 0;

    ColumnIndex(std::vector<std::string> values, std::vector<std::uint32_t> ids)
        : values_(std::move(values)), ids_(std::move(ids)) {}
    // The aggregate flags are worked out again by the new object when asked for.
    ColumnIndex(ColumnIndex&& other) noexcept : values_(std::move(other.values_)), ids_(std::move(other.ids_)) {}
    ColumnIndex& operator=(ColumnIndex&&) = delete;

    const std::vector<std::string>& values() const { return values_; }
    const std::vector<std::uint32_t>& ids() const { return ids_; }
    std::size_t row_count() const { return ids_.size(); }
    const std::string& value_of_row(std::size_t row) const { return values_[ids_[row]]; }

    // Per distinct text: whether it reads as a sum or an aggregate. Worked out once, at the first
    // call, because a column of unique texts would pay for it at every build.
    const std::vector<std::uint8_t>& aggregate_flags() const;

private:
    std::vector<std::string> values_;
    std::vector<std::uint32_t> ids_;
    mutable std::once_flag aggregates_once_;
    mutable std::vector<std::uint8_t> aggregates_;
};

// The labels of a column (`normalize_label` of every cell). A field the table does not have reads
// as a column without values.
ColumnIndex build_label_index(const core::Table& table, std::string_view field);

// The period keys of a column, derived from its labels: a period key depends on the label only,
// so each distinct label is turned into its period once.
ColumnIndex build_period_index(const ColumnIndex& labels);

// The column indexes of the loaded sources, kept with the table they were built from: a source is
// normalised once per column, however often the filters change. A replaced source gets new
// indexes (its table is a different object, and the cache holds a weak reference to tell a table
// from a later one at the same address). Safe to share between the UI thread and workers.
class ColumnIndexCache {
public:
    explicit ColumnIndexCache(std::size_t limit = 8) : limit_(limit) {}

    std::shared_ptr<const ColumnIndex> column(const std::shared_ptr<const core::Table>& table, std::string_view field,
                                              ColumnKind kind);

    // The ids of one column that occur in rows chosen by a keep-flag per id of another column,
    // remembered for the last question asked: the category listing under the current filter is
    // asked for at every refresh, and the filter changes rarely. `filter_key` names the keep-flags.
    std::shared_ptr<const std::vector<std::uint8_t>> ids_present(const std::shared_ptr<const ColumnIndex>& column,
                                                                 const std::shared_ptr<const ColumnIndex>& by,
                                                                 const std::vector<std::uint8_t>& keep,
                                                                 const std::string& filter_key);

    std::size_t size() const;
    // Whether the index is built already, so that asking for it costs a look-up only.
    bool has(const std::shared_ptr<const core::Table>& table, std::string_view field, ColumnKind kind);

private:
    struct Entry {
        std::weak_ptr<const core::Table> table;
        const core::Table* address;
        std::string field;
        ColumnKind kind;
        std::shared_ptr<const ColumnIndex> index;
    };
    struct Presence {
        std::shared_ptr<const ColumnIndex> column;
        std::shared_ptr<const ColumnIndex> by;
        std::string filter_key;
        std::shared_ptr<const std::vector<std::uint8_t>> present;
    };

    std::shared_ptr<const ColumnIndex> find(const std::shared_ptr<const core::Table>& table, std::string_view field,
                                            ColumnKind kind);
    void store(const std::shared_ptr<const core::Table>& table, std::string_view field, ColumnKind kind,
               std::shared_ptr<const ColumnIndex> index);

    mutable std::mutex mutex_;
    std::size_t limit_;
    std::list<Entry> entries_;  // most recently used first
    Presence presence_;
};

}  // namespace brivano::workbench
