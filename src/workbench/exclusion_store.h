#pragma once

#include "core/settings_file.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The per-source memory of the excluded categories and periods in the settings document: the
// records `exclusions_by_source` (key: source key "|" category field) and
// `period_exclusions_by_source` (key: source key "|" time field), each an object of lists.
namespace brivano::workbench {

inline constexpr std::string_view EXCLUSIONS_RECORD = "exclusions_by_source";
inline constexpr std::string_view PERIOD_EXCLUSIONS_RECORD = "period_exclusions_by_source";

// Nothing without a source key or without the field.
std::optional<std::string> exclusion_key(std::string_view source_key, std::string_view category_field);
std::optional<std::string> period_exclusion_key(std::string_view source_key, std::string_view time_field);

// Stores the list under the key, the categories sorted case-insensitively, the periods by the
// period sort key, both without repeats. A record missing or of any other shape than an object is
// (re)made an empty object first: otherwise an exclusion, a hidden frame say, would be lost at the
// next load. Other keys of the record stay as they are. False when the document is no object.
bool save_exclusions(core::Json& document, std::string_view key, std::span<const std::string> excluded_values);
bool save_period_exclusions(core::Json& document, std::string_view key, std::span<const std::string> excluded_periods);

// What a load gives: the exclusions, and whether they came from the fallback and are to be
// saved at once (a non-empty fallback for a key the record does not know).
struct LoadedExclusions {
    std::vector<std::string> values;
    bool save_now = false;
};
// The stored list when the record is an object whose entry for the key is a list (its texts and
// numbers in their text form, other and empty elements dropped, repeats dropped); otherwise the
// fallback (none when not given).
LoadedExclusions load_exclusions(const core::Json& document, std::string_view key,
                                 std::optional<std::span<const std::string>> fallback = std::nullopt);
LoadedExclusions load_period_exclusions(const core::Json& document, std::string_view key,
                                        std::optional<std::span<const std::string>> fallback = std::nullopt);

}  // namespace brivano::workbench
