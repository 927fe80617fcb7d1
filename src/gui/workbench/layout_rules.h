#pragma once

#include <algorithm>

namespace brivano::gui {

// Height of both chart canvases for a visible content height.
inline int chart_canvas_height(int viewport_height) {
    return std::max(240, std::min(360, static_cast<int>(0.36 * viewport_height)));
}

// Scroll units of one wheel event: delta / 120, negated, cut toward zero.
inline int wheel_units(int delta) { return -(delta / 120); }

}  // namespace brivano::gui
