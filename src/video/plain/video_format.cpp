/*
 * Freezes the live settings into the record of one video job and derives the job's numbers and
 * names from it. capture_video_format fills the record, and complete_video_format then overwrites
 * the chart fields from the job's data and spec. The frame counts, delays and output name are
 * computed from values in that record, with no state of their own. Out-of-range numbers are mostly
 * pulled into range instead of being reported.
 */
#include "video/plain/video_format.h"

#include "charts/items.h"
#include "workbench/snapshot_post.h"

#include "charts/number_format.h"
#include "core/unicode.h"
#include "video/plain/video_messages.h"
#include "workbench/display_settings.h"
#include "workbench/fonts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace brivano::video {

namespace {

// The 24 bytes hold the longest 64-bit value, 20 characters with its sign, so the conversion
// cannot run out of room and its error code is not read.
std::string number_text(std::int64_t value) {
    char buffer[24];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return {buffer, end};
}

std::string two_digits(int value) {
    std::string text = number_text(value);
    return text.size() < 2 ? "0" + text : text;
}

// The width is a minimum: a longer number keeps all its digits.
std::string padded(int value, std::size_t width) {
    std::string text = number_text(value);
    if (text.size() < width) text.insert(0, width - text.size(), '0');
    return text;
}

// One of the options, or the fallback for any other text.
std::string known_or(std::string_view value, std::span<const std::string_view> options, std::string_view fallback) {
    // The match is exact, including case and umlauts, so the spelling of a stored setting must
    // agree with the option lists.
    for (std::string_view option : options)
        if (option == value) return std::string(value);
    return std::string(fallback);
}

// Overflow yields the maximum whatever the signs, which is right only for factors that are not
// negative. The callers here clamp theirs first.
std::int64_t saturating_multiply(std::int64_t a, std::int64_t b) {
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) return std::numeric_limits<std::int64_t>::max();
    return product;
}

}  // namespace

std::string_view chart_kind_token(ChartKind kind) { return kind == ChartKind::pie ? "pie" : "hist"; }

InsetBox background_inset_box(std::string_view inset_setting, workbench::VideoSize size) {
    std::string text(inset_setting);
    std::replace(text.begin(), text.end(), ';', ',');
    std::array<std::int64_t, 4> parts{};
    std::size_t index = 0;
    std::size_t begin = 0;
    // Reads at most four parts and ignores text after the fourth. Ending early leaves the
    // remaining parts at the 0 they were initialised with.
    while (index < parts.size()) {
        std::size_t comma = text.find(',', begin);
        std::string_view part =
            std::string_view(text).substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
        parts[index++] = charts::safe_int(core::unicode::trim(part), 0);
        if (comma == std::string::npos) break;
        begin = comma + 1;
    }
    auto [x, y, w, h] = parts;
    const std::int64_t W = size.width;
    const std::int64_t H = size.height;
    // The size must be settled before the position, since x and y are limited by the room the box
    // leaves. In a 1280×720 frame, "1000,0,500,0" gives w = 500, h = 240 for the 0, and x =
    // min(1280 − 500, 1000) = 780. Only 0 selects the default; a negative width or height ends at
    // 64.
    w = std::max<std::int64_t>(64, std::min(W, w != 0 ? w : std::min<std::int64_t>(420, W)));
    h = std::max<std::int64_t>(64, std::min(H, h != 0 ? h : std::min<std::int64_t>(240, H)));
    x = std::max<std::int64_t>(0, std::min(W - w, x));
    y = std::max<std::int64_t>(0, std::min(H - h, y));
    return {x, y, w, h};
}

const VideoFont& VideoFormat::font(std::string_view group) const {
    auto index = workbench::font_group_index(group);
    // The fallback is dereferenced without a check, so "label" has to remain one of the font group
    // keys.
    return fonts[index ? *index : *workbench::font_group_index("label")];
}

charts::VideoTextFormat VideoFormat::text_format() const {
    charts::VideoTextFormat format;
    format.number_format = number_format;
    format.decimal_places = decimal_places;
    format.unit = unit;
    format.title = title;
    format.show_x_variable = show_x_variable;
    return format;
}

std::size_t VideoFormat::item_limit() const { return static_cast<std::size_t>(std::max<std::int64_t>(1, top_count)); }

void complete_video_format(VideoFormat& format, const core::SnapshotData& data, const workbench::ChartSpec& spec) {
    // The floor of 1 keeps the maximum positive even when the data holds nothing above zero.
    format.hist_max_value = std::max(1.0, workbench::snapshot_max_value(data));
    // Replaces the limit, scale and render mode that capture_video_format took from the settings,
    // so this call has to come after it.
    format.top_count = static_cast<std::int64_t>(spec.limit);
    format.histogram_scale = std::string(spec.scale_label());
    format.render_mode = std::string(spec.render_mode());
    format.fixed_top_labels = spec.fixed_labels;
    format.final_top_labels = format.fixed_top_labels;
}

std::string video_crf(std::string_view compression_choice) {
    // These strings are compared whole with the stored choice, so rewording a choice elsewhere
    // without changing it here would silently select 23.
    if (compression_choice == "Klein (CRF 28)") return "28";
    if (compression_choice == "Hoch (CRF 18)") return "18";
    return "23";
}

workbench::VideoSize even_frame_size(workbench::VideoSize size) {
    // Subtracting the remainder rounds down: 1281 becomes 1280. A side of 1 would become 0 and is
    // raised to 2.
    auto even = [](std::int64_t side) { return std::max<std::int64_t>(2, side - side % 2); };
    return {even(size.width), even(size.height)};
}

VideoFormat capture_video_format(const workbench::Settings& settings, const core::DataSource* source) {
    using namespace workbench;
    VideoFormat format;
    format.number_format = std::string(token_for_label(NUMBER_FORMAT_OPTIONS, settings.number_format));
    format.decimal_places = workbench::decimal_places(settings);
    format.unit = display_unit(settings);
    format.title = chart_title_text(settings);
    format.show_x_variable = settings.show_x_variable;
    format.show_frame_number = settings.show_frame_number;
    format.source_text = charts::chart_source_text(source);
    format.url_text = charts::chart_url_text(source);
    format.selection_text = selection_column_text(settings);

    const ChartSpec chart = chart_spec(settings);
    format.top_count = static_cast<std::int64_t>(chart.limit);
    format.histogram_scale = std::string(chart.scale_label());
    format.hist_text_align = known_or(settings.hist_text_align, HIST_TEXT_ALIGN_OPTIONS, "Rechtsbündig");
    format.hist_text_margin_percent = workbench::hist_text_margin_percent(settings);
    format.hist_bar_start_percent = workbench::hist_bar_start_percent(settings);
    format.hist_bar_gap_percent = workbench::hist_bar_gap_percent(settings);
    // One index serves the settings' fonts, FONT_GROUPS and the record, and font() looks groups up
    // by index too, so all of them must keep the same order.
    for (std::size_t i = 0; i < FONT_GROUP_COUNT; ++i)
        format.fonts[i] = {settings.fonts[i].family, settings.fonts[i].style, font_size(settings, FONT_GROUPS[i].key)};
    format.render_mode = std::string(chart.render_mode());

    format.duration_seconds = video_duration_seconds(settings);
    format.animation_speed = std::clamp(settings.animation_speed, 0.25, 10.0);
    // Infinities were already clamped to 0.25 or 10, but NaN passes through the clamp because its
    // comparisons are false. This line catches it.
    if (!std::isfinite(format.animation_speed)) format.animation_speed = 1.0;
    format.requested_size = video_output_size(settings);
    // Has to be set before the inset is fitted below, because the box must suit the size really
    // drawn, not the requested one.
    format.size = even_frame_size(format.requested_size);
    format.fps = workbench::video_fps(settings);
    format.crf = video_crf(settings.video_compression);
    format.end_pause_seconds = video_end_pause_seconds(settings);
    format.repeat_count = video_repeat_count(settings);

    format.background_path = core::unicode::trim(settings.background_image);
    format.background_mode = known_or(settings.background_mode, BACKGROUND_MODE_OPTIONS, "Einpassen");
    format.background_inset = background_inset_box(settings.background_inset, format.size);
    format.background_strength = workbench::background_strength_percent(settings) / 100.0;

    format.watermark_site = core::unicode::trim(settings.watermark_site);
    // Tested after trimming, so a setting of blanks alone also gets the default.
    if (format.watermark_site.empty()) format.watermark_site = std::string(WATERMARK_WEBSITE_DEFAULT);

    format.bar_images_folder = core::unicode::trim(settings.bar_images_folder);
    format.bar_image_circle = settings.bar_image_shape == "Kreis";

    format.music_library_path = core::unicode::trim(settings.music_library_path);
    format.music_include_license = settings.music_include_license;
    format.music_credit_mode = known_or(settings.music_credit_mode, MUSIC_CREDIT_MODE_OPTIONS, "Unten einzeilig");
    format.music_volume = music_volume_percent(settings) / 100.0;
    format.music_credit_seconds = workbench::music_credit_seconds(settings);
    return format;
}

std::int64_t video_playthrough_count(const VideoFormat& format) {
    std::int64_t repeats = std::max<std::int64_t>(0, format.repeat_count);
    // The maximum is returned as it is, because adding 1 to it would overflow.
    return repeats == std::numeric_limits<std::int64_t>::max() ? repeats : repeats + 1;
}

FrameCounts video_frame_counts(ChartKind kind, const VideoFormat& format) {
    // A frame rate of 0 or less counts as 1, so the timeline still grows with the duration.
    const std::int64_t fps = std::max<std::int64_t>(1, format.fps);
    FrameCounts counts;
    // The settings' ranges keep one playthrough far below the limit (at most 468 000 frames); a
    // record made by hand with a longer one is cut to the limit as well.
    std::int64_t timeline =
        std::max<std::int64_t>(2, saturating_multiply(std::max<std::int64_t>(0, format.duration_seconds), fps));
    counts.timeline = std::min(timeline, MAX_VIDEO_FRAMES);
    // A pie video gets no end pause, whatever the setting says.
    std::int64_t pause =
        kind == ChartKind::hist ? saturating_multiply(std::max<std::int64_t>(0, format.end_pause_seconds), fps) : 0;
    // The pause gets only the room the timeline leaves, so one playthrough never exceeds the limit
    // and the division below yields at least 1. The timeline's minimum of 2 frames rules out a
    // division by zero.
    counts.pause = std::min(pause, MAX_VIDEO_FRAMES - counts.timeline);
    counts.per_playthrough = counts.timeline + counts.pause;
    counts.requested_playthroughs = video_playthrough_count(format);
    std::int64_t fitting = std::max<std::int64_t>(1, MAX_VIDEO_FRAMES / counts.per_playthrough);
    // For a 30 s histogram at 24 fps with a 5 s pause, one playthrough is 720 + 120 = 840 frames.
    // 10 000 000 / 840 rounds down to 11 904 playthroughs, 9 999 360 frames in all. The total
    // stays within the limit, so the product cannot overflow.
    counts.playthroughs = std::min(counts.requested_playthroughs, fitting);
    counts.total = counts.per_playthrough * counts.playthroughs;
    return counts;
}

std::string frame_limit_message(const FrameCounts& counts) {
    if (!counts.limited()) return {};
    std::string text(messages::FRAME_LIMIT);
    // Replaces the first occurrence of a placeholder and leaves the text alone when it is absent,
    // so a reworded message may drop one.
    auto put = [&text](std::string_view field, const std::string& value) {
        auto at = text.find(field);
        if (at != std::string::npos) text.replace(at, field.size(), value);
    };
    put("{asked}", charts::format_integer_for_mode(counts.requested_playthroughs, charts::Grouping::dot));
    put("{shown}", charts::format_integer_for_mode(counts.playthroughs, charts::Grouping::dot));
    put("{limit}", charts::format_integer_for_mode(MAX_VIDEO_FRAMES, charts::Grouping::dot));
    return text;
}

std::int64_t gif_frame_delay_ms(std::int64_t fps) {
    // Integer division drops the fraction: 24 fps gives 41 ms. At 60 fps the result of 16 is
    // raised to 30, and a rate of 0 counts as 1.
    return std::max<std::int64_t>(30, 1000 / std::max<std::int64_t>(1, fps));
}

std::int64_t bar_smoothing_frames(std::int64_t fps) {
    auto rounded = static_cast<std::int64_t>(std::nearbyint(static_cast<double>(fps) * 0.85));
    // At 24 fps, 20.4 rounds to 20 frames; 10 fps is raised to 12 and 60 fps, with 51, is cut to
    // 48.
    return std::max<std::int64_t>(12, std::min<std::int64_t>(48, rounded));
}

std::string video_output_file_name(ChartKind kind, const VideoFormat& format, const runtime::LocalDateTime& start,
                                   bool with_ffmpeg) {
    char speed[32];
    // Clamped again because the record may not come from capture_video_format. The text is then at
    // most four characters, such as "10.0", and always has one decimal.
    auto end = std::to_chars(speed, speed + sizeof speed, std::clamp(format.animation_speed, 0.25, 10.0),
                             std::chars_format::fixed, 1)
                   .ptr;
    std::string speed_text(speed, end);
    // Turns "1.0" into "1p0", so the only dot in the name is the one before the extension.
    std::replace(speed_text.begin(), speed_text.end(), '.', 'p');

    std::string name = kind == ChartKind::pie ? "torte" : "histogramm";
    // Fixed-width parts from year to second make names of the same chart kind sort by start time.
    name += "_" + padded(start.year, 4) + two_digits(start.month) + two_digits(start.day);
    name += "_" + two_digits(start.hour) + two_digits(start.minute) + two_digits(start.second);
    name += "_tempo" + speed_text + "x";
    name += "_" + number_text(format.duration_seconds) + "s";
    if (format.repeat_count > 0) name += "_repeat" + number_text(format.repeat_count) + "x";
    name += "_" + number_text(format.size.width) + "x" + number_text(format.size.height);
    name += "_" + number_text(format.fps) + "fps";
    name += format.render_mode == "3D" ? "_3d" : "_2d";
    name += with_ffmpeg ? ".mp4" : ".gif";
    return name;
}

std::filesystem::path unused_video_path(const std::filesystem::path& folder, std::string_view file_name) {
    std::filesystem::path candidate = folder / std::filesystem::path(std::string(file_name));
    std::error_code error;
    // With an error code, exists returns false on a failed lookup instead of throwing, so such a
    // path is returned as if it were free.
    if (!std::filesystem::exists(candidate, error)) return candidate;
    const std::filesystem::path plain{std::string(file_name)};
    std::string stem = plain.stem().string();
    std::string extension = plain.extension().string();
    for (std::int64_t n = 2;; ++n) {
        // Built from the original stem each time, so a third video ends in "_3" and not in "_2_3".
        candidate = folder / (stem + "_" + number_text(n) + extension);
        if (!std::filesystem::exists(candidate, error)) return candidate;
    }
}

}  // namespace brivano::video
