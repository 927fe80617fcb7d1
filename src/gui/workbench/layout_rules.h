#pragma once

#include <algorithm>

namespace brivano::gui {

// Height of both chart canvases for a visible content height.
inline int chart_canvas_height(int viewport_height) {
    return std::max(240, std::min(360, static_cast<int>(0.36 * viewport_height)));
}

// Scroll units of one wheel event: delta / 120, negated, cut toward zero.
inline int wheel_units(int delta) { return -(delta / 120); }

// Touchpads and high-resolution wheels send many small deltas (15, 30 ...) that each cut to zero
// units; summed up they scroll as far as one classic wheel notch per 120.
class WheelAccumulator {
public:
    // The whole units this delta completes; the rest waits for the next delta in the same direction.
    int add(int delta) {
        if ((delta > 0 && rest_ < 0) || (delta < 0 && rest_ > 0)) rest_ = 0;  // turned back: start over
        rest_ += delta;
        int units = wheel_units(rest_);
        rest_ += units * 120;
        return units;
    }
    void reset() { rest_ = 0; }

private:
    int rest_ = 0;
};

}  // namespace brivano::gui
