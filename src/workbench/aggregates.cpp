/*
 * Decides from the wording alone whether a category label names a sum or a group. The label is
 * normalised and case-folded once, then the tests run from whole-label matches to substring
 * searches, and the first hit answers true.
 */
#include "workbench/aggregates.h"

#include "core/normalize.h"
#include "core/unicode.h"

#include <algorithm>

namespace brivano::workbench {

bool is_aggregate_label(std::string_view label) {
    const std::string t = core::unicode::case_fold(core::normalize_label(label));
    if (t.empty()) return false;
    const std::string_view text(t);
    auto among = [&](const auto& list, auto&& test) { return std::any_of(list.begin(), list.end(), test); };
    if (among(AGGREGATE_EXACT_LABELS, [&](std::string_view exact) { return text == exact; })) return true;
    if (among(AGGREGATE_PREFIX_LABELS, [&](std::string_view prefix) {
            return text.size() > prefix.size() && text.starts_with(prefix) && text[prefix.size()] == ' ';
        }))
        return true;
    // Statistics portals' codes of the European Union and the euro area: "EU27_2020", "EU28", "EA20".
    if ((text.starts_with("eu") || text.starts_with("ea")) && text.size() > 2 && text[2] >= '0' && text[2] <= '9' &&
        text.substr(2).find_first_not_of("0123456789_") == std::string_view::npos)
        return true;
    // Substring hits ignore word boundaries: "Zwischensumme" matches through "summe". "Grand
    // total" matches through " total", while "Total cost" fails every test because no blank comes
    // before the word.
    auto contained = [&](std::string_view part) { return text.find(part) != std::string_view::npos; };
    return among(AGGREGATE_TOKENS, contained) || among(AGGREGATE_PHRASES, contained) ||
           text.starts_with(AGGREGATE_START);
}

}  // namespace brivano::workbench
