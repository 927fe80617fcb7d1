#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brivano::core {

// Joins a base period and its slot suffix in a period made by spreading duplicate times:
// "2020__brivanospread__0001of0003".
inline constexpr std::string_view SPREAD_PERIOD_MARKER = "__brivanospread__";

// A period label made by spreading duplicate times: base period, slot and count.
struct SpreadPeriod {
    std::string period;
    int slot = 0;
    int count = 1;
};

// Splits a label at its last marker. The suffix must be exactly four ASCII digits, "of", four
// ASCII digits, and the base must not be empty; the count is at least 1.
std::optional<SpreadPeriod> split_spread_period(std::string_view value);

// The label of slot `slot` of `count` equal periods (both written with four digits).
std::string spread_period_label(std::string_view period, int slot, int count);

}  // namespace brivano::core
