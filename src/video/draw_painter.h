#pragma once

#include "charts/draw_ops.h"
#include "video/bar_pictures.h"
#include "workbench/fonts.h"

#include <QFont>
#include <QFontMetricsF>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class QPainter;

namespace brivano::video {

// The font of a text group at a size offset, as the settings describe it.
using ChartFontSource = std::function<workbench::ChartFont(charts::FontRole role, int offset)>;

// The settings' font group of a role ("title", "label", "value", "footer", "watermark").
std::string_view font_group_key(charts::FontRole role);

// chart_tk_font of the settings for each group.
ChartFontSource chart_fonts_from_settings(const workbench::Settings& settings);

// Replays draw operations on a QPainter. Fonts are looked up once per group and offset for the
// painter's life (the family lookup asks the font database, far too slow to repeat per text); a
// family that is not installed falls back to the bundled default. Make a new painter when the font
// settings change. Also measures text for the layout with the same fonts. Not shared between
// threads: each render worker keeps its own, like its own canvas.
// Font sizes in points (the preview canvases, as the window's fonts) or in pixels (video frames,
// whose surface has a fixed size whatever the screen).
enum class FontUnits { points, pixels };

class DrawPainter : public charts::TextMeasure {
public:
    explicit DrawPainter(ChartFontSource fonts, FontUnits units = FontUnits::points);

    void paint(QPainter& painter, const charts::DrawList& list) const;
    void paint(QPainter& painter, const charts::DrawOp& op) const;

    double text_width(std::string_view text, charts::FontRef font) const override;
    double line_height(charts::FontRef font) const override;

    const QFont& font(charts::FontRef font) const;

    // The pictures PictureOps name; without them those draw nothing.
    void set_pictures(std::shared_ptr<const BarPictures> pictures) {
        pictures_ = std::move(pictures);
        sizes_ = {};
    }
    const std::shared_ptr<const BarPictures>& pictures() const { return pictures_; }

private:
    struct Resolved {
        QFont font;
        QFontMetricsF metrics;
    };
    const Resolved& resolved(charts::FontRef font) const;

    ChartFontSource source_;
    FontUnits units_;
    mutable std::map<std::pair<int, int>, Resolved> cache_;
    std::shared_ptr<const BarPictures> pictures_;
    mutable PictureSizes sizes_;
};

// QPainter wants arcs in sixteenths of a degree; both count counter-clockwise from +x. The start
// and the end are rounded, not the extent, so that neighbouring slices meet without a seam.
std::pair<int, int> arc_sixteenths(double start_degrees, double extent_degrees);

}  // namespace brivano::video
