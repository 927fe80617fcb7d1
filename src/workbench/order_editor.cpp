/*
 * Builds the label list of the order editor, marks its lines and works out where a moved label
 * lands. The chart's fixed labels come first, then the manual order, then the rest sorted by
 * folded text. Without a preview there are no fixed labels, and the category list supplies the
 * labels.
 */
#include "workbench/order_editor.h"

#include "core/unicode.h"
#include "workbench/chart_settings.h"

#include <algorithm>
#include <utility>

namespace brivano::workbench {

std::vector<std::string> order_editor_labels(const Settings& settings, const core::SnapshotData* preview,
                                             std::span<const std::string> category_list) {
    std::vector<std::string> available;
    if (preview) available = preview->categories();
    if (available.empty()) available.assign(category_list.begin(), category_list.end());
    if (available.empty()) return {};

    std::unordered_set<std::string> remaining(available.begin(), available.end());
    std::vector<std::string> labels;
    labels.reserve(remaining.size());
    // erase succeeds just once per label, so repeats and labels that are not available are
    // dropped.
    auto take = [&](const std::string& label) {
        if (remaining.erase(label)) labels.push_back(label);
    };
    if (preview)
        for (const std::string& label : chart_fixed_labels(settings, *preview)) take(label);
    for (const std::string& label : settings.manual_order_labels) take(label);

    std::vector<std::pair<std::string, std::string>> rest;  // folded, label
    rest.reserve(remaining.size());
    // Walking available instead of the set keeps ties in a fixed order. With manual order C, no
    // preview and available B, a, C, A, the result is C, a, A, B.
    for (const std::string& label : available)
        if (remaining.erase(label)) rest.emplace_back(core::unicode::case_fold(label), label);
    std::stable_sort(rest.begin(), rest.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [folded, label] : rest) labels.push_back(std::move(label));
    return labels;
}

std::unordered_set<std::string> order_editor_top_set(const Settings& settings, const core::SnapshotData* preview) {
    if (!preview) return {};
    const std::vector<std::string> top = chart_fixed_labels(settings, *preview);
    return {top.begin(), top.end()};
}

std::string order_editor_line(std::string_view label, bool in_top_set) {
    std::string line(label);
    if (in_top_set) line += TOP_MARK;
    return line;
}

std::optional<std::size_t> order_move_target(std::size_t index, int step, std::size_t count) {
    if (count == 0 || index >= count) return std::nullopt;
    // Signed, so that index 0 with step -1 gives -1 and is clamped to 0, which means no move.
    // Index 3 of 5 with step 10 lands on 4.
    const std::ptrdiff_t wanted = static_cast<std::ptrdiff_t>(index) + step;
    const std::size_t target =
        static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(wanted, 0, static_cast<std::ptrdiff_t>(count) - 1));
    if (target == index) return std::nullopt;
    return target;
}

}  // namespace brivano::workbench
