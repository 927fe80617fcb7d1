/*
 * Turns chart drawing operations into QPainter calls and measures text with the same fonts, so
 * that layout and drawing agree on widths. Each operation is a variant that paint tries type by
 * type; a branch sets the pen, brush or font it needs and leaves them set. Fonts come from a
 * callback by role and offset, are resolved to a usable family and cached together with their
 * metrics. The drawing and measuring methods are const but fill that cache and the scaled
 * pictures, so a const painter still changes inside.
 */
#include "video/draw_painter.h"

#include "video/fonts.h"

#include <QBrush>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <memory>

namespace brivano::video {

namespace {

QColor to_qcolor(const charts::Rgb& colour) { return QColor(colour.red, colour.green, colour.blue); }

}  // namespace

std::string_view font_group_key(charts::FontRole role) {
    switch (role) {
        case charts::FontRole::title: return "title";
        case charts::FontRole::label: return "label";
        case charts::FontRole::value: return "value";
        case charts::FontRole::footer: return "footer";
        case charts::FontRole::watermark: return "watermark";
    }
    // Reached only by a value outside the enumerators.
    return "label";
}

namespace {

// Outline drawn as a 1-pixel cosmetic pen, or none.
void set_outline(QPainter& painter, const std::optional<charts::Rgb>& outline) {
    if (outline) {
        QPen pen(to_qcolor(*outline));
        pen.setWidthF(1.0);
        painter.setPen(pen);
    } else {
        // Without this the pen of an earlier operation would still draw a border round the next
        // shape.
        painter.setPen(Qt::NoPen);
    }
}

}  // namespace

std::pair<int, int> arc_sixteenths(double start_degrees, double extent_degrees) {
    constexpr double LIMIT = 1e9;  // far beyond any real angle, well within a long long of sixteenths
    if (!std::isfinite(start_degrees) || !std::isfinite(extent_degrees) || std::abs(start_degrees) > LIMIT ||
        std::abs(extent_degrees) > LIMIT) {
        // A span of 0 is what paint skips, so an unusable angle draws no slice; the rounding below
        // needs finite values.
        return {0, 0};
    }
    constexpr long long TURN = 360 * 16;
    const long long start = std::llround(start_degrees * 16);
    const long long end = std::llround((start_degrees + extent_degrees) * 16);
    // Start 10.03° with extent 10.03° gives 160 and an end of 321, so a span of 161; rounding the
    // extent alone would give 160 and stop one step short of the next slice, which starts at 321.
    // An extent of 720° is cut to 5760, one full turn.
    return {static_cast<int>(start % TURN), static_cast<int>(std::clamp(end - start, -TURN, TURN))};
}

ChartFontSource chart_fonts_from_settings(const workbench::Settings& settings) {
    // The returned function and its copies share this one copy, so it outlives the caller's
    // settings and does not follow later changes to them.
    auto copy = std::make_shared<const workbench::Settings>(settings);
    return [copy](charts::FontRole role, int offset) {
        return workbench::chart_tk_font(*copy, font_group_key(role), offset);
    };
}

DrawPainter::DrawPainter(ChartFontSource fonts, FontUnits units) : source_(std::move(fonts)), units_(units) {}

const DrawPainter::Resolved& DrawPainter::resolved(charts::FontRef font) const {
    const auto key = std::make_pair(static_cast<int>(font.role), font.offset);
    auto found = cache_.find(key);
    if (found != cache_.end()) return found->second;
    workbench::ChartFont chart_font;
    if (source_) chart_font = source_(font.role, font.offset);
    chart_font.family = resolve_font_family(chart_font.family);
    // Qt takes only font sizes above zero.
    if (chart_font.size < 1) chart_font.size = 1;
    QFont qfont = to_qfont(chart_font);
    // Replaces the point size set by to_qfont with the same number in pixels. It must come before
    // the metrics are built, or they would measure the other size.
    if (units_ == FontUnits::pixels) qfont.setPixelSize(chart_font.size);
    QFontMetricsF metrics(qfont);
    // Map entries stay where they are when others are added, so the returned reference remains
    // valid while further fonts are resolved.
    return cache_.emplace(key, Resolved{qfont, metrics}).first->second;
}

const QFont& DrawPainter::font(charts::FontRef font) const { return resolved(font).font; }

double DrawPainter::text_width(std::string_view text, charts::FontRef font) const {
    return resolved(font).metrics.horizontalAdvance(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

double DrawPainter::line_height(charts::FontRef font) const {
    const QFontMetricsF& metrics = resolved(font).metrics;
    // The font's leading is left out; centred text below is placed with the same sum.
    return metrics.ascent() + metrics.descent();
}

void DrawPainter::paint(QPainter& painter, const charts::DrawList& list) const {
    // The single operations change pen, brush and font without putting them back; the caller's
    // state returns with the restore after the last one.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const charts::DrawOp& op : list.ops) paint(painter, op);
    painter.restore();
}

void DrawPainter::paint(QPainter& painter, const charts::DrawOp& op) const {
    if (const auto* rect = std::get_if<charts::RectOp>(&op)) {
        // Axis-parallel edges gain nothing from antialiasing but cost the slow rasteriser path.
        const QRectF box(QPointF(rect->x0, rect->y0), QPointF(rect->x1, rect->y1));
        if (!rect->outline) {
            // fillRect takes its colour directly, so the painter's pen and brush play no part
            // here.
            painter.fillRect(box, to_qcolor(rect->fill));
            return;
        }
        const bool smooth = painter.testRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::Antialiasing, false);
        set_outline(painter, rect->outline);
        painter.setBrush(to_qcolor(rect->fill));
        painter.drawRect(box);
        painter.setRenderHint(QPainter::Antialiasing, smooth);
    } else if (const auto* polygon = std::get_if<charts::PolygonOp>(&op)) {
        set_outline(painter, polygon->outline);
        painter.setBrush(to_qcolor(polygon->fill));
        QPolygonF points;
        points.reserve(static_cast<qsizetype>(polygon->points.size()));
        for (const charts::Point& point : polygon->points) points.append(QPointF(point.x, point.y));
        // Qt joins the last point to the first, so the list need not repeat it.
        painter.drawPolygon(points);
    } else if (const auto* line = std::get_if<charts::LineOp>(&op)) {
        QPen pen(to_qcolor(line->colour));
        pen.setWidthF(line->width);
        // The line ends exactly at its end points; Qt's default cap would lengthen it by half its
        // width at both ends.
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        const bool smooth = painter.testRenderHint(QPainter::Antialiasing);
        if (line->x0 == line->x1 || line->y0 == line->y1) painter.setRenderHint(QPainter::Antialiasing, false);
        painter.drawLine(QPointF(line->x0, line->y0), QPointF(line->x1, line->y1));
        painter.setRenderHint(QPainter::Antialiasing, smooth);
    } else if (const auto* slice = std::get_if<charts::SliceOp>(&op)) {
        const auto [start, span] = arc_sixteenths(slice->start, slice->extent);
        set_outline(painter, slice->outline);
        painter.setBrush(to_qcolor(slice->fill));
        const QRectF box(QPointF(slice->x0, slice->y0), QPointF(slice->x1, slice->y1));
        // A full turn drawn as a pie would show a white seam along its one radius.
        if (std::abs(span) >= 360 * 16) {
            painter.drawEllipse(box);
        } else if (span != 0) {
            painter.drawPie(box, start, span);
        }
    } else if (const auto* picture = std::get_if<charts::PictureOp>(&op)) {
        if (!pictures_) return;
        // Whole pixels: the kept size is drawn as it is, without a second resampling.
        const double x = std::round(picture->x0);
        const double y = std::round(picture->y0);
        // A box that is not square gets a square of its shorter side at its top-left corner: 40.4
        // by 44 is drawn at 40.
        const double side = std::round(std::min(picture->x1 - picture->x0, picture->y1 - picture->y0));
        // Written as !(side >= 1) so that NaN is refused as well; the cast to int below needs a
        // finite side in range.
        if (!std::isfinite(x) || !std::isfinite(y) || !(side >= 1) || side > 4096) return;
        if (const QImage* image = sizes_.at(*pictures_, picture->label, static_cast<int>(side), picture->circle))
            painter.drawImage(QPointF(x, y), *image);
    } else if (const auto* text = std::get_if<charts::TextOp>(&op)) {
        if (text->text.empty()) return;
        const Resolved& font = resolved(text->font);
        const QString content = QString::fromUtf8(text->text.data(), static_cast<qsizetype>(text->text.size()));
        double x = text->x;
        // Only a text anchored on its right or centre needs its width, and measuring shapes it once more.
        const charts::Anchor anchor = text->anchor;
        if (anchor == charts::Anchor::east || anchor == charts::Anchor::top_right) {
            x -= font.metrics.horizontalAdvance(content);
        } else if (anchor == charts::Anchor::center) {
            x -= font.metrics.horizontalAdvance(content) / 2;
        }
        const bool from_top = anchor == charts::Anchor::top_left || anchor == charts::Anchor::top_right;
        // Anchors not at the top are centred on y. With ascent 12, descent 4 and y 100 the
        // baseline is 100 - 8 + 12 = 104; anchored at the top it is 112.
        const double baseline =
            from_top ? text->y + font.metrics.ascent()
                     : text->y - (font.metrics.ascent() + font.metrics.descent()) / 2 + font.metrics.ascent();
        painter.setFont(font.font);
        painter.setPen(to_qcolor(text->colour));
        painter.drawText(QPointF(x, baseline), content);
    }
}

}  // namespace brivano::video
