#pragma once

#include "core/snapshot_data.h"
#include "workbench/settings.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// The rules of the "Wertreihenfolge" editor: which labels it lists and in which order, which of
// them carry the mark of the current top set, and how a line moves. The window only shows them.
namespace brivano::workbench {

inline constexpr std::string_view ORDER_EDITOR_TITLE = "Wertreihenfolge";
inline constexpr std::string_view ORDER_EDITOR_HINT = "Reihenfolge für Gesamtmaximum und feste Video-Positionen:";
inline constexpr std::string_view ORDER_EDITOR_NO_PREVIEW = "Bitte zuerst eine Vorschau berechnen.";
inline constexpr std::string_view ORDER_SAVED_STATUS = "Wertreihenfolge gespeichert.";
// The editor was opened for one source and another one is loaded now: its list would be stored
// under the wrong source.
inline constexpr std::string_view ORDER_SOURCE_CHANGED =
    "Die Datenquelle wurde seit dem Öffnen der Wertreihenfolge gewechselt. Die Reihenfolge wurde nicht "
    "gespeichert; bitte die Wertreihenfolge neu öffnen.";
inline constexpr std::string_view TOP_MARK = " *";

// The labels of the editor: the current fixed labels, then the stored manual order, each only when
// the preview has it and only once, then every other available label case-insensitively. The
// available labels are those of the preview data, without any the given category list.
std::vector<std::string> order_editor_labels(const Settings& settings, const core::SnapshotData* preview,
                                             std::span<const std::string> category_list = {});

// The labels that carry the mark: the first `top_count` fixed labels under the stored manual order.
std::unordered_set<std::string> order_editor_top_set(const Settings& settings, const core::SnapshotData* preview);

// The line a label shows.
std::string order_editor_line(std::string_view label, bool in_top_set);

// Where a line at `index` of `count` lines goes one `step` up (-1) or down (+1), clamped to the
// list; nothing when it stays where it is.
std::optional<std::size_t> order_move_target(std::size_t index, int step, std::size_t count);

}  // namespace brivano::workbench
