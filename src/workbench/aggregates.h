#pragma once

#include <array>
#include <string>
#include <string_view>

namespace brivano::workbench {

// Labels that name a sum or a group of other categories ("World", "Summe", "High income
// countries"); compared with the case-folded, normalised label.
inline constexpr std::array<std::string_view, 16> AGGREGATE_EXACT_LABELS = {
    "all",    "all countries", "africa",  "asia",          "europe", "european union", "european union (27)",
    "gesamt", "north america", "oceania", "south america", "sum",    "summe",          "total",
    "welt",   "world"};
// A label starting with one of these and a blank ("Europe and Central Asia").
inline constexpr std::array<std::string_view, 10> AGGREGATE_PREFIX_LABELS = {
    "africa",           "asia",    "europe",        "europe and", "latin america", "north america",
    "northern america", "oceania", "south america", "world"};
// Contained anywhere; the ones with a leading blank need a word before them.
inline constexpr std::array<std::string_view, 6> AGGREGATE_TOKENS = {"summe",   "gesamt",     " total",
                                                                     " total ", " aggregate", "aggregated"};
inline constexpr std::array<std::string_view, 2> AGGREGATE_PHRASES = {"income countries", "income group"};
inline constexpr std::string_view AGGREGATE_START = "owid_";

// Whether a category label looks like a sum or an aggregate of other categories; also the codes of
// the European Union and the euro area ("EU27_2020", "EU28", "EA20").
bool is_aggregate_label(std::string_view label);

}  // namespace brivano::workbench
