#pragma once

#include "charts/titles.h"
#include "core/snapshot_data.h"
#include "core/table.h"
#include "runtime/local_time.h"
#include "video/plain/music.h"
#include "workbench/chart_settings.h"
#include "workbench/settings.h"
#include "workbench/settings_records.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivano::video {

enum class ChartKind { pie, hist };

// "pie" or "hist", the tokens the job and the benchmarks use.
std::string_view chart_kind_token(ChartKind kind);

// The drawing surface every frame is laid out on.
inline constexpr int VIDEO_WIDTH = 1280;
inline constexpr int VIDEO_HEIGHT = 720;

// Past this many frames a job is cut to fewer playthroughs: the repeat count has no upper limit,
// and an hour of 120 fps repeated without end would never finish.
inline constexpr std::int64_t MAX_VIDEO_FRAMES = 10'000'000;

// x, y, width and height of the background inset.
struct InsetBox {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    friend bool operator==(const InsetBox&, const InsetBox&) = default;
};

// The inset setting ("x,y,w,h", ";" as ",", unreadable parts 0, missing parts 0) fitted to a frame
// of the given size: width and height at least 64 and at most the frame's (420 and 240, each cut
// to the frame, when given as 0), then moved so that the box lies inside the frame.
InsetBox background_inset_box(std::string_view inset_setting, workbench::VideoSize size);

// One font group as the frames draw it: family and style as set, the size as the charts read it.
struct VideoFont {
    std::string family;
    std::string style;
    int size = workbench::CHART_FONT_SIZE;
    friend bool operator==(const VideoFont&, const VideoFont&) = default;
};

// Everything a video job reads, frozen on the main thread when the job starts. The worker and the
// frames read only this, never the live settings, so that editing a field during a render changes
// nothing in the running video.
struct VideoFormat {
    // Texts of the frames.
    std::string number_format = "none";  // grouping token: "none", "dot" or "blank"
    std::optional<int> decimal_places;   // nothing: automatic
    std::string unit;
    std::string title;
    bool show_x_variable = true;
    bool show_frame_number = false;
    std::string source_text;
    std::string url_text;
    std::string selection_text;

    // Chart layout.
    std::int64_t top_count = 10;
    // The item limit as a count (at least one).
    std::size_t item_limit() const;
    std::string histogram_scale = "Gesamtmaximum";
    std::string hist_text_align = "Rechtsbündig";
    double hist_text_margin_percent = 3.0;
    double hist_bar_start_percent = 35.0;
    double hist_bar_gap_percent = 4.0;
    std::array<VideoFont, workbench::FONT_GROUP_COUNT> fonts{};  // in the order of FONT_GROUPS
    std::string render_mode = "2D";

    // Timing and encoding.
    std::int64_t duration_seconds = 30;
    double animation_speed = 1.0;  // only named in the file name
    // The size the user chose, and the size the frames are drawn and encoded at: the chosen one
    // rounded down to even numbers, because the encoder's 4:2:0 chroma needs even sides.
    workbench::VideoSize requested_size{1280, 720};
    workbench::VideoSize size{1280, 720};
    std::int64_t fps = 24;
    std::string crf = "23";
    std::int64_t end_pause_seconds = 5;
    std::int64_t repeat_count = 0;

    // Background.
    std::string background_path;
    std::string background_mode = "Einpassen";
    InsetBox background_inset{40, 120, 420, 240};
    double background_strength = 0.22;

    std::string watermark_site;

    // Pictures beside the bars: the folder they are read from (none when empty) and their shape.
    std::string bar_images_folder;
    bool bar_image_circle = false;

    // Music.
    std::string music_library_path;
    bool music_include_license = true;
    std::string music_credit_mode = "Unten einzeilig";
    double music_volume = 0.32;
    std::int64_t music_credit_seconds = 4;
    // The accepted track, mixed in after the frames and credited on them; nothing: a silent video.
    std::optional<MusicTrack> music_track;

    // Added from the job's data after capture.
    double hist_max_value = 1.0;
    std::vector<std::string> fixed_top_labels;
    std::vector<std::string> final_top_labels;

    // The font of a group key; the `label` group's for a key that is no group.
    const VideoFont& font(std::string_view group) const;
    // The texts' formats in the form the title and value formatters take.
    charts::VideoTextFormat text_format() const;
};

// Adds the job's data to the record: its largest value over all periods and, from the chart spec
// the preview draws from too, the item limit, scale, bar style and the labels the bars keep in place.
void complete_video_format(VideoFormat& format, const core::SnapshotData& data, const workbench::ChartSpec& spec);

// "28", "23" or "18" for the three compression choices; "23" for anything else.
std::string video_crf(std::string_view compression_choice);

// The frame size for the encoder: each side rounded down to an even number (at least 2).
workbench::VideoSize even_frame_size(workbench::VideoSize size);

// The record of a job from a copy of the settings and the source the preview shows (nothing: the
// source texts' fallbacks). The job's data (maximum, fixed labels) is added by the caller.
VideoFormat capture_video_format(const workbench::Settings& settings, const core::DataSource* source);

// The frame counts of one job, all 64-bit.
struct FrameCounts {
    std::int64_t timeline = 2;         // TF: max(2, duration·fps)
    std::int64_t pause = 0;            // PF: end pause·fps, "hist" only
    std::int64_t per_playthrough = 2;  // B = TF + PF
    std::int64_t playthroughs = 1;     // as drawn, after the limit
    std::int64_t requested_playthroughs = 1;
    std::int64_t total = 2;  // N = B·playthroughs
    bool limited() const { return playthroughs < requested_playthroughs; }
};

// repeat count + 1, at least 1, saturating instead of overflowing.
std::int64_t video_playthrough_count(const VideoFormat& format);

// The counts of a job. When the playthroughs would pass MAX_VIDEO_FRAMES, only as many whole
// playthroughs as fit are drawn (at least one).
FrameCounts video_frame_counts(ChartKind kind, const VideoFormat& format);

// The status text for a job whose playthroughs were limited; empty when they were not.
std::string frame_limit_message(const FrameCounts& counts);

// max(30, 1000/fps) milliseconds.
std::int64_t gif_frame_delay_ms(std::int64_t fps);

// The length of one bar move: fps·0.85 rounded half to even, kept within 12 … 48.
std::int64_t bar_smoothing_frames(std::int64_t fps);

// "histogramm_20261215_103000_tempo1p0x_30s_repeat2x_1280x720_24fps_2d.mp4"; the size is the
// frame size the file really has.
std::string video_output_file_name(ChartKind kind, const VideoFormat& format, const runtime::LocalDateTime& start,
                                   bool with_ffmpeg);

// The path in `folder` for the file name; when a file of that name exists, "_2", "_3", ... is put
// before the extension, so that an earlier video is never overwritten.
std::filesystem::path unused_video_path(const std::filesystem::path& folder, std::string_view file_name);

}  // namespace brivano::video
