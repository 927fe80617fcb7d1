#pragma once

#include "charts/colors.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// What a chart is drawn from: plain shapes and texts in canvas pixels (origin top left, y down).
// The layout computes them without Qt; one painter replays them, so the preview canvases and the
// video frames cannot drift apart.
namespace brivano::charts {

// The text groups of the charts; the painter turns a group and a size offset (in points) into a
// real font once, so the layout never needs to know which families are installed.
enum class FontRole : std::uint8_t { title, label, value, footer, watermark };

struct FontRef {
    FontRole role = FontRole::label;
    int offset = 0;
    friend bool operator==(const FontRef&, const FontRef&) = default;
};

// Where a text's point lies on the text: the middle of its left edge, of its right edge, or its
// centre, the vertical middle being the middle of the line (ascent + descent); or the top-left or
// top-right corner, the top being the ascender line (the video frames place texts that way).
enum class Anchor : std::uint8_t { west, east, center, top_left, top_right };

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// An axis-parallel rectangle from (x0, y0) to (x1, y1); without an outline colour it has no border.
struct RectOp {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Rgb fill;
    std::optional<Rgb> outline;
};

struct PolygonOp {
    std::vector<Point> points;
    Rgb fill;
    std::optional<Rgb> outline;
};

struct LineOp {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Rgb colour;
    double width = 1;
};

// A pie slice inside the bounding box (x0, y0)–(x1, y1). Angles are in degrees, counted
// counter-clockwise from the positive x axis; a negative extent runs clockwise.
struct SliceOp {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double start = 0;
    double extent = 0;
    Rgb fill;
    std::optional<Rgb> outline;
};

struct TextOp {
    double x = 0;
    double y = 0;
    std::string text;
    Anchor anchor = Anchor::west;
    Rgb colour;
    FontRef font;
};

// A category's picture in the square (x0, y0)–(x1, y1), cut to a circle when `circle`. The painter
// finds it by the label; without one it draws nothing.
struct PictureOp {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::string label;
    bool circle = false;
};

using DrawOp = std::variant<RectOp, PolygonOp, LineOp, SliceOp, TextOp, PictureOp>;

// One canvas: the area the layout filled and what is drawn on it, back to front.
struct DrawList {
    double width = 0;
    double height = 0;
    std::vector<DrawOp> ops;
};

// Measures text for the few placements that depend on it (wrapping). The painter answers with the
// real font's metrics; tests give fixed widths.
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    virtual double text_width(std::string_view text, FontRef font) const = 0;
    virtual double line_height(FontRef font) const = 0;
};

}  // namespace brivano::charts
