/*
 * Turns chart data into lists of drawing operations with fixed coordinates; nothing is painted
 * here. Pie, bars, period ticks and messages each start a DrawList with a filled background and
 * append shapes and texts in painting order, so later operations lie over earlier ones. Pie and
 * bars send their texts through a TextPlacer, which remembers what it has placed; the order of its
 * calls therefore decides which text gives way. The measure is optional there and for the ticks:
 * without one, texts are added unfitted. Wrapping and fitting work on UTF-8 text and never cut
 * inside a character.
 */
#include "charts/chart_layout.h"

#include "charts/items.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <set>

namespace brivano::charts {

namespace {

constexpr Rgb WHITE = {255, 255, 255};
constexpr Rgb TEXT = {0x11, 0x18, 0x27};          // #111827
constexpr Rgb SECONDARY = {0x37, 0x41, 0x51};     // #374151
constexpr Rgb SOURCE_LINE = {0x4b, 0x55, 0x63};   // #4b5563
constexpr Rgb MUTED = {0x6b, 0x72, 0x80};         // #6b7280
constexpr Rgb FRAME_NUMBER = {0xb9, 0x1c, 0x1c};  // #b91c1c
constexpr Rgb TICK_BASE = {0x9c, 0xa3, 0xaf};     // #9ca3af

// A value the drawing can use: a NaN or an infinity reaching an angle or a width would make the
// painter draw nothing or garbage, so such values count as absent.
bool drawable(double value) { return std::isfinite(value); }

std::string count_text(std::size_t value) {
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

// A percentage with one decimal and a decimal point, as the legend shows it.
std::string percent_text(double percent) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, percent, std::chars_format::fixed, 1);
    // Fixed notation writes out all digits, so a number of 70 digits does not fit the buffer and
    // comes back as "0.0".
    if (ec != std::errc{}) return "0.0";
    std::string text(buffer, end);
    // A small negative such as -0.04 rounds to "-0.0"; the sign is dropped.
    if (text == "-0.0") text = "0.0";
    return text;
}

// Has to be the first operation of a list, since it covers the whole canvas.
void fill_background(DrawList& list, Rgb colour) {
    list.ops.push_back(RectOp{0, 0, list.width, list.height, colour, std::nullopt});
}

void add_text(DrawList& list, double x, double y, std::string text, Anchor anchor, Rgb colour, FontRef font) {
    list.ops.push_back(TextOp{x, y, std::move(text), anchor, colour, font});
}

// Adds texts to a drawing; with a measure, fitted into the room they are given and kept off the
// texts placed before them.
class TextPlacer {
public:
    // Keeps a reference and a pointer, so the list and the measure must outlive the placer. It
    // knows only the texts placed through itself, not those added with add_text.
    TextPlacer(DrawList& list, const TextMeasure* measure) : list_(list), measure_(measure) {}

    bool measuring() const { return measure_ != nullptr; }
    // Without a measure the width is 0, so callers that subtract it reserve no room.
    double width(std::string_view text, FontRef font) const { return measure_ ? measure_->text_width(text, font) : 0; }

    // Cut to `room` when measuring. A text that would lie on one placed before is left out when
    // `optional`; returns whether it was added.
    bool place(double x, double y, std::string text, Anchor anchor, Rgb colour, FontRef font, double room,
               bool optional = false) {
        // With nothing to measure, `room` and `optional` have no effect and the text is added
        // whole.
        if (!measure_) {
            add_text(list_, x, y, std::move(text), anchor, colour, font);
            return true;
        }
        text = fit_text(text, std::max(0.0, room), font, *measure_);
        // Empty when not even the ellipsis fits, or when there was no text to begin with.
        if (text.empty()) return false;
        TextOp op{x, y, std::move(text), anchor, colour, font};
        const TextBox box = text_box(op, *measure_);
        // A required text is added even where it overlaps. Its box is recorded all the same, so
        // optional texts placed later keep clear of it.
        if (optional)
            for (const TextBox& placed : boxes_)
                if (box.overlaps(placed)) return false;
        boxes_.push_back(box);
        list_.ops.push_back(std::move(op));
        return true;
    }

private:
    DrawList& list_;
    const TextMeasure* measure_;
    std::vector<TextBox> boxes_;
};

void add_header(TextPlacer& placer, double W, const ChartTexts& texts, const std::optional<FrameNumber>& frame) {
    double room = W - 20;
    if (frame) {
        const std::string number = "Frame " + count_text(frame->number) + "/" + count_text(frame->count);
        const FontRef font{FontRole::label};
        // The frame number is served first and the title gets what is left: with W = 400 and a
        // number 60 wide, the title has 380 - 70 = 310.
        room -= placer.width(number, font) + 10;
        placer.place(W - 10, 12, number, Anchor::east, FRAME_NUMBER, font, W - 20);
    }
    placer.place(10, 12, texts.title_with_period, Anchor::west, TEXT, {FontRole::title}, room);
}

void add_no_values(DrawList& list) {
    add_text(list, list.width / 2, list.height / 2, std::string(NO_POSITIVE_VALUES), Anchor::center, MUTED,
             {FontRole::label});
}

// The run's colour map when there is one, else one handed out over the labels shown now.
class Colours {
public:
    Colours(const ColorMap* run, std::span<const ChartItem> items) {
        // A null or an empty run map falls through to a map built from the labels. A run map is
        // not copied and must live as long as this object.
        if (run && !run->empty()) {
            map_ = run;
            return;
        }
        std::vector<std::string> labels;
        labels.reserve(items.size());
        for (const ChartItem& item : items) labels.push_back(item.label);
        own_ = color_map_for_labels(labels);
        map_ = &own_;
    }
    std::string hex(std::string_view label) const { return color_for_label(*map_, label); }
    Rgb rgb(std::string_view label) const { return color_to_rgb(hex(label)); }

private:
    // May point at own_ in the same object, so a copied Colours would still read the map of the
    // one it was copied from.
    const ColorMap* map_ = nullptr;
    ColorMap own_;
};

// Steps over the lead byte and then over continuation bytes, which have the form 10xxxxxx: from 0,
// the three bytes of "…" lead to 3. `at` must lie inside the text, since it is advanced before any
// check.
std::size_t utf8_next(std::string_view text, std::size_t at) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    return at;
}

// Banker's rounding of a tick position; positions are small, so the double is exact enough.
std::size_t round_half_even(double value) {
    // 2.5 stays 2, 3.5 becomes 4 and 2.6 becomes 3. The value must not be negative, as the result
    // is unsigned.
    double floor = std::floor(value);
    double diff = value - floor;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(floor, 2.0) != 0.0)) floor += 1.0;
    return static_cast<std::size_t>(floor);
}

}  // namespace

DrawList layout_pie(const PieInput& input) {
    DrawList list;
    // Small requests are raised to a least size, so the list can be larger than the area asked
    // for; list.width and list.height tell the real one.
    const double W = std::max(input.width, 260.0);
    const double H = std::max(input.height, 180.0);
    list.width = W;
    list.height = H;
    fill_background(list, WHITE);
    TextPlacer placer(list, input.measure);
    add_header(placer, W, input.texts, input.frame);
    if (input.items.empty()) {
        add_no_values(list);
        return list;
    }

    std::vector<ChartItem> positive;
    for (const ChartItem& item : input.items) {
        if (drawable(item.value) && item.value > 0) positive.push_back(item);
    }
    positive = group_minor_items(std::move(positive), input.limit);
    // Summed after grouping, so that the shares belong to exactly the slices shown.
    double total = 0;
    for (const ChartItem& item : positive) total += item.value;
    // A sum of huge finite values can itself overflow; then no share is meaningful.
    if (positive.empty() || !(total > 0) || !std::isfinite(total)) {
        add_no_values(list);
        return list;
    }
    const Colours colours(input.colours, positive);

    const double reserve = std::max(0.0, input.bottom_reserve);
    // 28 percent of the width, kept between 132 and 210: W = 600 gives 168, W = 800 gives 210.
    const double legend_width = std::min(210.0, std::max(132.0, 0.28 * W));
    // The diameter is 80 percent of the tighter of two limits, height and width beside the legend,
    // but at least 72. With W = 600, H = 400 and no reserve, the limits are 0.8 * 354 = 283.2 and
    // 398, so the pie is 226.56 wide.
    const double size = std::max(72.0, 0.8 * std::min(0.8 * (H - 46 - reserve), std::max(72.0, W - legend_width - 34)));
    // The pie is centred beside the legend but starts no further right than 34, then shifts by 2
    // percent of W without running into the legend. In the same example, centring gives 102.72,
    // which becomes 34 and then 46.
    double x0 = std::max(10.0, std::min(34.0, (W - legend_width - size) / 2));
    x0 = std::min(std::max(10.0, W - legend_width - size - 12), x0 + 0.02 * W);
    const double y0 = std::max(34.0, 34 + (H - 44 - reserve - size) / 2);
    const double cx = x0 + size / 2;
    const double cy = y0 + size / 2;
    const double r = size / 2;

    // The slices, with their labels kept for after the legend and the footer, which never give way.
    struct SliceLabel {
        LineOp leader;
        double x, y;
        std::string text;
        Anchor anchor;
    };
    std::vector<SliceLabel> slice_labels;
    std::vector<Rgb> slice_colours;
    slice_colours.reserve(positive.size());
    // Angles run counterclockwise from three o'clock, so the first slice starts at the top and the
    // negative extents go clockwise.
    double start = 90.0;
    for (const ChartItem& item : positive) {
        const Rgb colour = colours.rgb(item.label);
        slice_colours.push_back(colour);
        const double extent = -360.0 * item.value / total;
        list.ops.push_back(SliceOp{x0, y0, x0 + size, y0 + size, start, extent, colour, WHITE});
        const double mid = (start + extent / 2) * std::numbers::pi / 180.0;
        const double dx = std::cos(mid);
        // The canvas's y grows downwards, hence the minus. A first slice of a quarter has its
        // middle at 45 degrees: dx is 0.71 and dy is -0.71, up and to the right.
        const double dy = -std::sin(mid);
        const double percent = 100.0 * item.value / total;
        // Slices under 2 percent get no label at the pie; they still take part in the legend.
        if (percent >= 2.0) {
            // The text sits 13 px outside the rim, 3 px past the end of its leader line, and is
            // held inside the canvas and below the header.
            const double lx = std::clamp(cx + (r + 13) * dx, 6.0, W - 6);
            const double ly = std::clamp(cy + (r + 13) * dy, 32.0, H - 8);
            slice_labels.push_back(
                {LineOp{cx + r * dx, cy + r * dy, cx + (r + 10) * dx, cy + (r + 10) * dy, SOURCE_LINE}, lx, ly,
                 short_label(item.label, 12), dx >= 0 ? Anchor::west : Anchor::east});
        }
        start += extent;
    }

    // The footer's first line, 358 for H = 400 without a reserve. The 34 takes over when the
    // reserve eats up the height.
    const double footer = std::max(34.0, H - 42 - reserve);
    placer.place(10, footer, input.texts.selection, Anchor::west, TEXT, {FontRole::footer}, W - 20);
    placer.place(10, footer + 13, "Quelle: " + short_label(input.texts.source, 70), Anchor::west, SOURCE_LINE,
                 {FontRole::footer}, W - 20);
    // Fails only where the 34 above took over: with H = 180 and a reserve of 130 the line would be
    // at 59, past the free 50.
    if (!input.texts.url.empty() && footer + 25 < H - reserve) {
        placer.place(10, footer + 25, short_label(input.texts.url, 86), Anchor::west, MUTED, {FontRole::footer, -1},
                     W - 20);
    }

    const double lx = std::max(12.0, W - legend_width + 10);
    // Without a measure the legend may run to the canvas's edge, as before; measured, it ends above
    // the footer.
    const double legend_end = placer.measuring() ? footer - 16 : H - 10;
    double ly = 38;
    for (std::size_t i = 0; i < positive.size(); ++i) {
        // Entries that no longer fit are left out without a mark. Measured at H = 400 with no
        // reserve the end is 342, which leaves 17 entries, 18 px apart from 38 on.
        if (ly > legend_end) break;
        const Rgb colour = slice_colours[i];
        list.ops.push_back(RectOp{lx, ly - 6, lx + 10, ly + 4, colour, colour});
        // Each share is rounded on its own, so the legend need not add up to 100: three equal
        // slices show 33.3% each.
        const std::string share = ": " + percent_text(100.0 * positive[i].value / total) + "%";
        const FontRef font{FontRole::label};
        // The share stays whole; the label gives way.
        double text_x = lx + 16;
        if (input.pictures.has(positive[i].label)) {
            list.ops.push_back(PictureOp{lx + 15, ly - 7, lx + 29, ly + 7, positive[i].label, input.pictures.circle});
            text_x = lx + 33;
        }
        const double room = W - 4 - text_x;
        std::string label = short_label(positive[i].label, 22);
        // The label is cut before the share is appended; leaving it to place() would cut the end
        // of the joined text, which is the share. With no room for a label, just the share
        // remains.
        if (placer.measuring()) label = fit_text(label, room - placer.width(share, font), font, *input.measure);
        placer.place(text_x, ly, label + share, Anchor::west, TEXT, font, room);
        ly += 18;
    }

    for (SliceLabel& label : slice_labels) {
        // The text runs outwards from its anchor, so its room ends 4 px before the canvas edge on
        // that side.
        const double room = label.anchor == Anchor::west ? W - 4 - label.x : label.x - 4;
        // The leader is wanted only if the label finds a place, but must be painted under it. The
        // index from before the call lets it be inserted ahead of the text.
        const std::size_t at = list.ops.size();
        if (placer.place(label.x, label.y, std::move(label.text), label.anchor, TEXT, {FontRole::label, -2}, room,
                         true))
            list.ops.insert(list.ops.begin() + static_cast<std::ptrdiff_t>(at), label.leader);
    }
    return list;
}

void append_bevel_bar(std::vector<DrawOp>& ops, double x0, double y0, double x1, double y1, Rgb front,
                      const BevelStyle& style) {
    // Written as !(x1 > x0) so that a NaN is refused along with empty and reversed bars.
    if (!(x1 > x0) || !(y1 > y0) || !std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) ||
        !std::isfinite(y1)) {
        return;
    }
    // A fifth of the height in whole pixels, at most the style's limit and at least 3: a height of
    // 40 gives 8 if the limit allows it, a height of 12 gives 3. The 3 also wins over a smaller
    // limit.
    const double bevel = std::max(3.0, std::min(style.bevel_limit, std::floor((y1 - y0) / 5)));
    const Rgb top = tint_rgb(front, style.top_tint);
    const Rgb side = tint_rgb(front, 0.68);
    auto edge = [&style](Rgb colour) { return style.outlined ? std::optional<Rgb>(colour) : std::nullopt; };
    // The front fills the whole bar; the top and right faces are then painted over it, and the
    // dark base line comes last. Changing the order would hide the bevel.
    ops.push_back(RectOp{x0, y0, x1, y1, front, edge(front)});
    ops.push_back(PolygonOp{{{x0, y0}, {x1, y0}, {x1 - bevel, y0 + bevel}, {x0 + bevel, y0 + bevel}}, top, edge(top)});
    ops.push_back(
        PolygonOp{{{x1, y0}, {x1, y1}, {x1 - bevel, y1 - bevel}, {x1 - bevel, y0 + bevel}}, side, edge(side)});
    ops.push_back(LineOp{x0, y1, x1, y1, tint_rgb(front, 0.45), style.line_width});
}

BarPicturePlace bar_picture_place(double bar_left, double bar_right, double y0, double y1, double text_gap) {
    const double side = std::max(0.0, y1 - y0);
    if (bar_right - bar_left >= 1.25 * side) return {bar_right - side, y0, bar_right, y1, bar_right + text_gap};
    const double x0 = bar_right + 2;
    return {x0, y0, x0 + side, y1, x0 + side + text_gap};
}

DrawList layout_hist(const HistInput& input) {
    DrawList list;
    const double W = std::max(input.width, 280.0);
    const double H = std::max(input.height, 180.0);
    list.width = W;
    list.height = H;
    fill_background(list, WHITE);
    TextPlacer placer(list, input.measure);
    add_header(placer, W, input.texts, input.frame);
    if (input.items.empty()) {
        add_no_values(list);
        return list;
    }

    // Rows beyond the limit are dropped, not gathered into a group as in the pie, and the order is
    // taken as given. A limit of 0 still shows one row.
    const auto rows = input.items.first(std::min(input.items.size(), std::max<std::size_t>(input.limit, 1)));
    const Colours colours(input.colours, rows);

    double frame_maximum = 0;
    bool any = false;
    for (const ChartItem& item : rows) {
        if (!drawable(item.value)) continue;
        frame_maximum = any ? std::max(frame_maximum, item.value) : item.value;
        any = true;
    }
    // At least 1, so the division below never meets zero. A frame whose largest value is 0.5
    // therefore fills half the span.
    double maximum = std::max(frame_maximum, 1.0);
    if (input.scale != SCALE_FRAME_MAXIMUM && drawable(input.overall_maximum)) {
        // Measured against the whole run, bar lengths compare between periods: 50 in a run that
        // reaches 200 fills a quarter. The frame's own maximum stays the lower bound, so no bar
        // outgrows the span.
        maximum = std::max(maximum, input.overall_maximum);
    }

    // The label column takes 34 percent of the width between 86 and 150, and ends at least 80 px
    // before the right edge.
    const double label_width = std::min(150.0, std::max(86.0, 0.34 * W));
    const double left = std::max(4.0, W * input.text_margin_percent / 100);
    const double right = std::min(W - 80, left + label_width);
    Anchor label_anchor = Anchor::east;
    double label_x = right;
    if (input.text_align == "Linksbündig") {
        label_anchor = Anchor::west;
        label_x = left;
    } else if (input.text_align == "Mittig") {
        label_anchor = Anchor::center;
        label_x = (left + right) / 2;
    }

    // Room at the right for the widest value text of the frame.
    std::vector<std::string> values(rows.size());
    // The texts are formatted once here and used again when the rows are drawn; rows without a bar
    // keep an empty text.
    double widest_value = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!drawable(rows[i].value) || rows[i].value <= 0) continue;
        values[i] = format_value(rows[i].value, input.number_style);
        widest_value = std::max(widest_value, placer.width(values[i], {FontRole::value}));
    }
    double bar_left = std::max(right + 12, W * input.bar_start_percent / 100);
    // The longest bar must leave room for its value: with W = 600 and a widest text of 70, bars
    // end at 518 instead of 546.
    double bar_right = placer.measuring() ? std::min(W - 54, W - 8 - widest_value - 4) : W - 54;
    // When 30 px or less remain for the bars, fixed proportions replace the settings: W = 280
    // gives bars from 117.6 to 236.
    if (bar_right <= bar_left + 30) {
        bar_left = std::max(90.0, 0.42 * W);
        bar_right = W - 44;
    }
    const double span = std::max(0.0, bar_right - bar_left);

    const double bottom_margin = (H > 230 ? 58 : 38) + std::max(0.0, input.bottom_reserve);
    const double chart_height = std::max(20.0, H - 34 - bottom_margin);
    const double gap = std::min(0.1, input.bar_gap_percent / 100);
    const double n = static_cast<double>(rows.size());
    // Solves n rows plus n - 1 gaps = chart height, a gap being a fraction of a row of at most a
    // tenth. Ten rows with a gap of 0.1 in 308 px are 308 / 10.9 = 28.3 high. The 12 px minimum
    // holds even if the rows then need more height.
    const double row_height = std::max(12.0, chart_height / std::max(n + gap * std::max(n - 1, 0.0), 1.0));
    const double gap_height = row_height * gap;

    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ChartItem& item = rows[i];
        // The row is skipped but its slot stays empty, because y follows from the index and not
        // from the rows drawn so far.
        if (!drawable(item.value) || item.value <= 0) continue;
        const double y = 34 + static_cast<double>(i) * (row_height + gap_height);
        // For values near the largest double the product can overflow to infinity; the clamp turns
        // that into a full bar.
        const double width = std::clamp(span * item.value / maximum, 0.0, span);
        const double middle = y + row_height / 2;
        const double label_room = label_anchor == Anchor::east ? right - 4 : right - left;
        placer.place(label_x, middle, short_label(item.label, 18), label_anchor, TEXT, {FontRole::label}, label_room);
        const std::string hex = colours.hex(item.label);
        if (input.three_d) {
            append_bevel_bar(list.ops, bar_left, y + 2, bar_left + width, y + row_height - 2, color_to_rgb(hex),
                             PREVIEW_BEVEL);
        } else {
            const Rgb colour = color_to_rgb(hex);
            list.ops.push_back(RectOp{bar_left, y + 2, bar_left + width, y + row_height - 2, colour, colour});
        }
        double text_x = bar_left + width + 4;
        if (input.pictures.has(item.label)) {
            const BarPicturePlace place = bar_picture_place(bar_left, bar_left + width, y + 2, y + row_height - 2, 4);
            list.ops.push_back(PictureOp{place.x0, place.y0, place.x1, place.y1, item.label, input.pictures.circle});
            // The value text moves behind the picture when the picture stands outside the bar.
            text_x = place.text_x;
        }
        // Moves the text out of the list, so values[i] must not be read after this.
        placer.place(text_x, middle, std::move(values[i]), Anchor::west, SECONDARY, {FontRole::value}, W - 4 - text_x);
    }

    const double footer = H - bottom_margin + 8;
    placer.place(10, footer, input.texts.plain_title, Anchor::west, TEXT, {FontRole::footer}, W - 20);
    placer.place(10, footer + 13, input.texts.selection, Anchor::west, TEXT, {FontRole::footer}, W - 20);
    placer.place(10, footer + 26, "Quelle: " + short_label(input.texts.source, 70), Anchor::west, SOURCE_LINE,
                 {FontRole::footer}, W - 20);
    // Decided by the bottom margin: above H = 230 the line ends up 12 px before the reserve and is
    // shown; at 230 or less it would fall 8 px past it and is left out.
    if (!input.texts.url.empty() && footer + 38 < H - std::max(0.0, input.bottom_reserve)) {
        placer.place(10, footer + 38, short_label(input.texts.url, 86), Anchor::west, MUTED, {FontRole::footer, -1},
                     W - 20);
    }
    return list;
}

std::vector<std::size_t> tick_indices(std::size_t count, std::size_t selected, double width) {
    if (count == 0) return {};
    // One tick for each 82 px, between 2 and 8. A width that is not finite counts as 2, since
    // converting it to an integer would be undefined.
    const double slots_raw = std::floor(width / 82);
    const std::size_t slots =
        static_cast<std::size_t>(std::clamp(std::isfinite(slots_raw) ? slots_raw : 2.0, 2.0, 8.0));
    // The set keeps the indices sorted and drops duplicates, for instance when the selected period
    // is also the last one.
    std::set<std::size_t> marked = {0, count - 1, std::min(selected, count - 1)};
    if (slots > 2 && count > 1) {
        for (std::size_t k = 0; k < slots; ++k) {
            // Spreads the ticks evenly from first to last. For 40 periods at width 600 there are 7
            // slots, 6.5 periods apart: 0, 6, 13, 20, 26, 32 and 39.
            marked.insert(round_half_even(static_cast<double>(k) * static_cast<double>(count - 1) /
                                          static_cast<double>(slots - 1)));
        }
    }
    return {marked.begin(), marked.end()};
}

DrawList layout_slider_pending(double width, double height, Rgb background) {
    DrawList list;
    // The same least size as in layout_ticks, so the strip keeps its size when the ticks replace
    // this text.
    list.width = std::max(width, 300.0);
    list.height = std::max(height, 28.0);
    fill_background(list, background);
    add_text(list, 8, list.height / 2, std::string(SLIDER_PENDING), Anchor::west, SECONDARY, {FontRole::footer});
    return list;
}

DrawList layout_ticks(const TickInput& input) {
    DrawList list;
    const double W = std::max(input.width, 300.0);
    const double H = std::max(input.height, 28.0);
    list.width = W;
    list.height = H;
    fill_background(list, input.background);
    const std::size_t count = input.periods.size();
    if (count == 0) return list;
    const std::size_t selected = clamp_index(input.selected.value_or(0), count);
    const double left = 8;
    const double right = W - 8;
    list.ops.push_back(LineOp{left, 8, right, 8, TICK_BASE});
    // At least 1, so that a single period lands at the left end instead of dividing zero by zero.
    const double denominator = static_cast<double>(std::max<std::size_t>(count - 1, 1));
    struct Mark {
        std::size_t index;
        TextOp label;
    };
    std::vector<Mark> marks;
    for (std::size_t index : tick_indices(count, selected, W)) {
        const bool is_selected = index == selected;
        const double x = left + (right - left) * static_cast<double>(index) / denominator;
        const double mark = is_selected ? 10 : 6;
        const Rgb colour = is_selected ? TEXT : MUTED;
        // The tick line is drawn at once, while its label waits for the choice below; a tick whose
        // label is left out keeps its line. The selected one runs from y = 3 to 18, the others
        // from 5 to 14.
        list.ops.push_back(LineOp{x, 8 - mark / 2, x, 8 + mark, colour});
        Anchor anchor = Anchor::center;
        double tx = x;
        // The end labels are anchored to the ends of the line and run inwards; centred, half of
        // each could stick out of the strip.
        if (index == 0) {
            anchor = Anchor::west;
            tx = left;
        } else if (index == count - 1) {
            anchor = Anchor::east;
            tx = right;
        }
        marks.push_back({index, TextOp{tx,
                                       H - 9,
                                       format_period_label(input.periods[index], input.grouping),
                                       anchor,
                                       colour,
                                       {FontRole::footer, is_selected ? 1 : 0}}});
    }
    if (!input.measure) {
        for (Mark& mark : marks) list.ops.push_back(std::move(mark.label));
        return list;
    }
    // The first and the last label stay, then the selected one; any other that would touch one
    // already placed (4 px apart at least) is left out.
    auto rank = [&](const Mark& mark) {
        if (mark.index == 0 || mark.index == count - 1) return 0;
        return mark.index == selected ? 1 : 2;
    };
    std::stable_sort(marks.begin(), marks.end(), [&](const Mark& a, const Mark& b) { return rank(a) < rank(b); });
    std::vector<TextBox> placed;
    // Points into marks, which must not be changed or sorted again until the labels are copied
    // out.
    std::vector<const Mark*> kept;
    for (const Mark& mark : marks) {
        TextBox box = text_box(mark.label, *input.measure);
        box.x0 -= 2;
        box.x1 += 2;
        // Comparing x alone is enough, because all labels share one line.
        const bool free = std::none_of(placed.begin(), placed.end(),
                                       [&](const TextBox& other) { return box.x0 < other.x1 && other.x0 < box.x1; });
        // Rank 0 is kept even when it touches; the selected label is not, and gives way to the
        // first or last.
        if (!free && rank(mark) > 0) continue;
        placed.push_back(box);
        kept.push_back(&mark);
    }
    // The placing order was by rank; the labels go into the list from left to right.
    std::sort(kept.begin(), kept.end(), [](const Mark* a, const Mark* b) { return a->index < b->index; });
    for (const Mark* mark : kept) list.ops.push_back(mark->label);
    return list;
}

// Anchors other than the two top ones centre the text vertically on y. Anchored west at (10, 12),
// a text 50 wide and 14 high covers x 10 to 60 and y 5 to 19.
TextBox text_box(const TextOp& text, const TextMeasure& measure) {
    const double width = measure.text_width(text.text, text.font);
    const double height = measure.line_height(text.font);
    double x0 = text.x;
    if (text.anchor == Anchor::east || text.anchor == Anchor::top_right)
        x0 -= width;
    else if (text.anchor == Anchor::center)
        x0 -= width / 2;
    const bool from_top = text.anchor == Anchor::top_left || text.anchor == Anchor::top_right;
    const double y0 = from_top ? text.y : text.y - height / 2;
    return {x0, y0, x0 + width, y0 + height};
}

std::string fit_text(std::string_view text, double max_width, FontRef font, const TextMeasure& measure) {
    if (measure.text_width(text, font) <= max_width) return std::string(text);
    static constexpr std::string_view ELLIPSIS = "…";
    if (measure.text_width(ELLIPSIS, font) > max_width) return {};
    // The code point boundaries, then the longest start that fits with the ellipsis.
    std::vector<std::size_t> ends;
    for (std::size_t at = 0; at < text.size();) {
        at = utf8_next(text, at);
        ends.push_back(at);
    }
    // Both bounds hold from the start: the bare ellipsis fits and the whole text does not, as
    // tested above. This relies on longer starts being wider. With 8 characters of which 5 fit, it
    // tries 4, 6 and 5 and stops at low = 5.
    std::size_t low = 0, high = ends.size();  // starts of `low` code points fit, of `high` do not
    while (high - low > 1) {
        const std::size_t middle = (low + high) / 2;
        std::string candidate(text.substr(0, ends[middle - 1]));
        candidate += ELLIPSIS;
        if (measure.text_width(candidate, font) <= max_width)
            low = middle;
        else
            high = middle;
    }
    // ends[k] closes character k + 1, hence the minus one; with low = 0 just the ellipsis remains.
    std::string fitted(text.substr(0, low == 0 ? 0 : ends[low - 1]));
    // No blank before the ellipsis.
    while (!fitted.empty() && fitted.back() == ' ') fitted.pop_back();
    return fitted + std::string(ELLIPSIS);
}

std::vector<std::string> wrap_text(std::string_view text, double max_width, FontRef font, const TextMeasure& measure) {
    std::vector<std::string> lines;
    auto fits = [&](std::string_view candidate) { return measure.text_width(candidate, font) <= max_width; };
    std::size_t paragraph_start = 0;
    // The `<=` lets a text ending in a line break yield a last empty line: "a\n" gives "a" and "".
    // An empty text gives one empty line.
    while (paragraph_start <= text.size()) {
        std::size_t paragraph_end = text.find('\n', paragraph_start);
        if (paragraph_end == std::string_view::npos) paragraph_end = text.size();
        const std::string_view paragraph = text.substr(paragraph_start, paragraph_end - paragraph_start);
        std::string line;
        std::size_t at = 0;
        bool paragraph_has_line = false;
        while (at < paragraph.size()) {
            while (at < paragraph.size() && paragraph[at] == ' ') ++at;
            if (at >= paragraph.size()) break;
            std::size_t word_end = paragraph.find(' ', at);
            if (word_end == std::string_view::npos) word_end = paragraph.size();
            std::string_view word = paragraph.substr(at, word_end - at);
            at = word_end;
            // Words are joined by one space, so runs of spaces collapse.
            std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
            if (fits(candidate)) {
                line = std::move(candidate);
                continue;
            }
            if (!line.empty()) {
                lines.push_back(std::move(line));
                paragraph_has_line = true;
                // A moved-from string has no specified content, so it is cleared before reuse.
                line.clear();
            }
            // A word wider than a whole line is broken between characters, one at least per line.
            while (!word.empty() && !fits(word)) {
                // The first character is taken without a test; otherwise a width smaller than one
                // character would loop forever.
                std::size_t cut = utf8_next(word, 0);
                while (cut < word.size()) {
                    const std::size_t next = utf8_next(word, cut);
                    if (!fits(word.substr(0, next))) break;
                    cut = next;
                }
                lines.emplace_back(word.substr(0, cut));
                paragraph_has_line = true;
                word.remove_prefix(cut);
            }
            // What is left of a broken word starts the next line, and following words may still
            // join it.
            line = std::string(word);
        }
        // A blank paragraph still yields one empty line. The flag prevents an extra one when
        // breaking a word has used up all of it.
        if (!line.empty() || !paragraph_has_line) lines.push_back(std::move(line));
        if (paragraph_end == text.size()) break;
        paragraph_start = paragraph_end + 1;
    }
    return lines;
}

DrawList layout_message(std::string_view message, double width, double height, const TextMeasure& measure) {
    DrawList list;
    list.width = std::max(width, 240.0);
    list.height = std::max(height, 150.0);
    fill_background(list, WHITE);
    const FontRef font{FontRole::label};
    // The wrap width is fixed, whatever the canvas; at the least width of 240 it leaves 10 px on
    // each side.
    const std::vector<std::string> lines = wrap_text(message, 220, font, measure);
    const double line_height = measure.line_height(font);
    // Centres the block as a whole: three lines of 16 px in a height of 150 start at 51, and their
    // middles lie at 59, 75 and 91.
    const double top = list.height / 2 - line_height * static_cast<double>(lines.size()) / 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        add_text(list, list.width / 2, top + line_height * (static_cast<double>(i) + 0.5), lines[i], Anchor::center,
                 MUTED, font);
    }
    return list;
}

}  // namespace brivano::charts
