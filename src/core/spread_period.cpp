/*
 * Writes and parses period labels that carry a slot number and a count behind a marker. Both
 * directions use the same fixed ten-character suffix, so a label with a non-empty base, a slot of
 * 0 to 9999 and a count of 1 to 9999 splits back into what it was made from.
 */
#include "core/spread_period.h"

#include <algorithm>
#include <charconv>

namespace brivano::core {

namespace {

bool all_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Expects checked digits; the four passed here reach at most 9999, so the int cannot overflow.
int digits_value(std::string_view text) {
    int value = 0;
    for (char c : text) value = value * 10 + (c - '0');
    return value;
}

// The clamp keeps the number within four characters, so the padding length cannot wrap below zero:
// 7 gives "0007", 12345 gives "9999".
void append_four_digits(std::string& out, int value) {
    char buffer[16];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::clamp(value, 0, 9999));
    out.append(4 - static_cast<size_t>(end - buffer), '0');
    out.append(buffer, end);
}

}  // namespace

std::optional<SpreadPeriod> split_spread_period(std::string_view value) {
    std::size_t at = value.rfind(SPREAD_PERIOD_MARKER);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view base = value.substr(0, at);
    std::string_view suffix = value.substr(at + SPREAD_PERIOD_MARKER.size());
    if (base.empty() || suffix.size() != 10 || suffix.substr(4, 2) != "of") return std::nullopt;
    std::string_view slot = suffix.substr(0, 4);
    std::string_view count = suffix.substr(6, 4);
    if (!all_digits(slot) || !all_digits(count)) return std::nullopt;
    return SpreadPeriod{std::string(base), digits_value(slot), std::max(1, digits_value(count))};
}

std::string spread_period_label(std::string_view period, int slot, int count) {
    std::string out(period);
    out.append(SPREAD_PERIOD_MARKER);
    append_four_digits(out, slot);
    out.append("of");
    append_four_digits(out, count);
    return out;
}

}  // namespace brivano::core
