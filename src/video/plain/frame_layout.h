#pragma once

#include "charts/colors.h"
#include "charts/draw_ops.h"
#include "charts/pictures.h"
#include "video/plain/motion.h"
#include "video/plain/timeline.h"
#include "video/plain/video_format.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One video frame as draw operations on the fixed 1280×720 surface. Texts are placed by their
// top-left corner on the ascender line; everything is in surface pixels, whatever the output size.
namespace brivano::video {

inline constexpr std::string_view VIDEO_TEXT = "#111827";
inline constexpr std::string_view VIDEO_SECONDARY_TEXT = "#374151";
inline constexpr std::string_view VIDEO_SOURCE_TEXT = "#4b5563";
inline constexpr std::string_view VIDEO_MUTED_TEXT = "#6b7280";
inline constexpr std::string_view VIDEO_FRAME_COUNTER = "#b91c1c";

// What changes from frame to frame, computed in frame order by the sequencer (the bar motion is a
// running state, so it cannot be computed by several threads at once).
struct FrameScene {
    std::int64_t frame = 0;        // output frame number, from 0
    std::int64_t frame_count = 1;  // all frames of the job
    std::string period;
    Values values;              // the frame's interpolated values
    std::vector<BarItem> bars;  // "hist": the bars with their rows
};

// The scene of output frame `frame`: its timeline frame's period and values, and for "hist" the
// bars moved along `motion` (a fresh state at the first frame of every playthrough is the
// caller's business).
FrameScene video_frame_scene(ChartKind kind, const VideoFormat& format, std::span<const std::string> periods,
                             const core::SnapshotData& snapshots, std::int64_t timeline_frame,
                             std::int64_t timeline_frames, std::int64_t frame, std::int64_t frame_count,
                             HistogramMotion* motion, std::int64_t smoothing_frames);

// The labels a frame keeps in place: the record's fixed labels (or its final ones) in the
// "Gesamtmaximum" scale, none otherwise.
std::span<const std::string> video_fixed_labels(const VideoFormat& format);

// Title, frame counter and chart of one frame, without the footer lines (see below).
// Labels with a picture show it at their bar's end, or before their pie legend line.
charts::DrawList layout_video_frame(ChartKind kind, const VideoFormat& format, const FrameScene& scene,
                                    const charts::ColorMap& colours, const charts::TextMeasure& measure,
                                    const charts::PictureStyle& pictures = {});

// The footer lines under the chart: the same on every frame of a job, so they are drawn once and
// laid over each frame right after its chart. The pie uses the label font and cuts the source line
// to 118 characters; the bars use the footer font and keep the source line whole.
charts::DrawList layout_video_footer(ChartKind kind, const VideoFormat& format);

// A bar from (x0, y0) to (x1, y1) after rounding: a plain box, or in "3D" a bevelled one with a
// lighter top, a darker right face and a dark bottom line.
void append_video_bar(std::vector<charts::DrawOp>& ops, double x0, double y0, double x1, double y1,
                      const charts::Rgb& colour, std::string_view render_mode);

// Percent with one decimal and a point: "12.5".
std::string percent_one_decimal(double percent);

}  // namespace brivano::video
