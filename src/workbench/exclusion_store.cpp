/*
 * Keeps lists of excluded texts inside a JSON settings document, one record for categories and one
 * for periods. The public functions differ only in record name and sort order; shared helpers
 * build the key, write the list and read it back. Saving changes only the document in memory, and
 * loading never writes: it reports through save_now that the caller should store a fallback.
 */
#include "workbench/exclusion_store.h"

#include "workbench/filters.h"
#include "workbench/period_order.h"
#include "workbench/settings_records.h"
#include "workbench/text_rules.h"

namespace brivano::workbench {

namespace {

// Joins the parts with a bar, so source s and field f give s|f. An empty part yields no key, which
// keeps incomplete selections from sharing an entry.
std::optional<std::string> key_of(std::string_view source_key, std::string_view field) {
    if (source_key.empty() || field.empty()) return std::nullopt;
    std::string key(source_key);
    key += '|';
    key += field;
    return key;
}

bool save_list(core::Json& document, std::string_view record_name, std::string_view key,
               std::vector<std::string> values) {
    if (!document.is_object()) return false;
    const std::string name(record_name);
    // Somebody else's value under the record's name is not ours to replace: nothing is saved.
    if (auto held = document.find(name); held != document.end() && !held->is_object()) return false;
    // A missing record is inserted here as null, which the next line turns into an object before
    // anything is stored under the key.
    core::Json& record = document[name];
    if (!record.is_object()) record = core::Json::object();
    core::Json list = core::Json::array();
    for (std::string& value : values) list.push_back(std::move(value));
    record[std::string(key)] = std::move(list);
    return true;
}

LoadedExclusions load_list(const core::Json& document, std::string_view record_name, std::string_view key,
                           std::optional<std::span<const std::string>> fallback) {
    const core::Json* entry = nullptr;
    if (document.is_object()) {
        auto record = document.find(std::string(record_name));
        if (record != document.end() && record->is_object()) {
            auto found = record->find(std::string(key));
            if (found != record->end() && found->is_array()) entry = &*found;
        }
    }
    LoadedExclusions loaded;
    // A stored list wins even when it is empty, so exclusions the user cleared do not come back
    // from the fallback.
    if (entry) {
        std::vector<std::string> texts;
        for (const core::Json& element : *entry)
            if (auto text = value_text(element); text && !text->empty()) texts.push_back(std::move(*text));
        loaded.values = distinct_texts(texts);
        return loaded;
    }
    if (fallback) loaded.values = distinct_texts(*fallback);
    // Only a fallback that yielded values asks for a save; with none there is nothing to write.
    loaded.save_now = !loaded.values.empty();
    return loaded;
}

}  // namespace

std::optional<std::string> exclusion_key(std::string_view source_key, std::string_view category_field) {
    return key_of(source_key, category_field);
}

std::optional<std::string> period_exclusion_key(std::string_view source_key, std::string_view time_field) {
    return key_of(source_key, time_field);
}

bool save_exclusions(core::Json& document, std::string_view key, std::span<const std::string> excluded_values) {
    // Sorting works on this deduplicated copy, so the caller's list keeps its order.
    std::vector<std::string> values = distinct_texts(excluded_values);
    sort_case_insensitive(values);
    return save_list(document, EXCLUSIONS_RECORD, key, std::move(values));
}

bool save_period_exclusions(core::Json& document, std::string_view key, std::span<const std::string> excluded_periods) {
    std::vector<std::string> periods = distinct_texts(excluded_periods);
    sort_periods(periods);
    return save_list(document, PERIOD_EXCLUSIONS_RECORD, key, std::move(periods));
}

LoadedExclusions load_exclusions(const core::Json& document, std::string_view key,
                                 std::optional<std::span<const std::string>> fallback) {
    return load_list(document, EXCLUSIONS_RECORD, key, fallback);
}

LoadedExclusions load_period_exclusions(const core::Json& document, std::string_view key,
                                        std::optional<std::span<const std::string>> fallback) {
    return load_list(document, PERIOD_EXCLUSIONS_RECORD, key, fallback);
}

}  // namespace brivano::workbench
