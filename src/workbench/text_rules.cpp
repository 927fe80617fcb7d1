/*
 * Sorts texts without regard to case and reads whole numbers strictly, on top of the shared
 * folding and trimming helpers.
 */
#include "workbench/text_rules.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>

namespace brivano::workbench {

// Folds each text once up front and sorts indices, so that comparisons do not fold again. Texts
// that fold alike keep their input order.
void sort_case_insensitive(std::vector<std::string>& texts) {
    std::vector<std::string> folded;
    folded.reserve(texts.size());
    for (const auto& t : texts) folded.push_back(case_fold(t));
    std::vector<std::size_t> order(texts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // UTF-8 byte order is code point order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return folded[a] < folded[b]; });
    std::vector<std::string> sorted;
    sorted.reserve(texts.size());
    // Moving from texts works because order names each index exactly once.
    for (std::size_t i : order) sorted.push_back(std::move(texts[i]));
    texts = std::move(sorted);
}

std::optional<std::int64_t> parse_whole(std::string_view text) {
    std::string s = trim(text);
    std::string_view v = s;
    bool negative = false;
    if (!v.empty() && (v.front() == '+' || v.front() == '-')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    // Refuses a second sign or a blank after the sign: "+-5" and "- 5" give nullopt.
    if (v.empty() || !std::isdigit(static_cast<unsigned char>(v.front()))) return std::nullopt;
    std::uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), magnitude);
    if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
    constexpr std::uint64_t max_positive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        // The negative range reaches one further: 9223372036854775808 is valid after a minus sign
        // and is returned as min() directly, because the positive value does not fit int64.
        if (magnitude > max_positive + 1) return std::nullopt;
        return magnitude == max_positive + 1 ? std::numeric_limits<std::int64_t>::min()
                                             : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > max_positive) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

}  // namespace brivano::workbench
