// What a job prepares once for all its frames, and that frames drawn from it stay the same.
#include "charts/colors.h"
#include "support/ffmpeg_output.h"
#include "support/temp_dir.h"
#include "video/external_programs.h"
#include "video/frame_renderer.h"
#include "video/render_job.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstring>
#include <memory>

namespace brivano::video {
namespace {

VideoJob watermarked_job() {
    core::Snapshot first, second;
    first.set(0, 10);
    first.set(1, 40);
    second.set(0, 60);
    second.set(1, 20);
    VideoJob job;
    job.kind = ChartKind::hist;
    job.snapshots = std::make_shared<const core::SnapshotData>(
        std::vector<std::string>{"2020", "2021"}, std::vector<core::Snapshot>{first, second},
        std::vector<std::string>{"Alpha", "Beta"}, core::Aggregation::None);
    job.periods = job.snapshots->periods();
    job.source_label = "test.csv";
    job.format.duration_seconds = 1;
    job.format.fps = 10;
    job.format.end_pause_seconds = 0;
    job.format.size = {1280, 720};
    return job;
}

TEST(FrameLayers, TheWatermarkCutToItsTextDrawsAsTheWholeBlock) {
    const VideoJob job = watermarked_job();
    const auto layers = prepare_job_layers(ChartKind::hist, std::make_shared<const VideoFormat>(job.format),
                                           charts::color_map_for_video(*job.snapshots), {}, job.source_label);
    ASSERT_TRUE(layers->watermark);
    // The same layers with each block whole again: its cut part put back where it lay.
    auto whole = std::make_shared<JobLayers>(*layers);
    for (std::size_t i = 0; i < WATERMARK_MESSAGE_COUNT; ++i) {
        const QImage& cut = layers->watermark_blocks[i];
        ASSERT_FALSE(cut.isNull());
        EXPECT_LT(cut.width(), WATERMARK_BLOCK.width);
        EXPECT_LT(cut.height(), WATERMARK_BLOCK.height);
        QImage block(WATERMARK_BLOCK.width, WATERMARK_BLOCK.height, QImage::Format_ARGB32_Premultiplied);
        block.fill(Qt::transparent);
        QPainter(&block).drawImage(layers->watermark_offsets[i], cut);
        whole->watermark_blocks[i] = block;
        whole->watermark_offsets[i] = QPoint();
    }
    FrameRenderer cut_renderer(layers);
    FrameRenderer whole_renderer(whole);
    // Unturned, slightly and much turned, at the edges of the surface; frames across the video, so
    // that its messages change.
    const WatermarkState states[] = {
        {100, 200, 0.0}, {300, 150, 7.5}, {0, 0, -23.0}, {700, 500, 90.0}, {519, 1, 181.3}};
    for (int frame = 0; frame < 5; ++frame) {
        const FrameScene scene = video_frame_scene(ChartKind::hist, job.format, job.periods, *job.snapshots, frame * 2,
                                                   10, frame * 2, 10, nullptr, 0);
        const QImage drawn = cut_renderer.draw(scene, states[frame], nullptr);
        const QImage whole_drawn = whole_renderer.draw(scene, states[frame], nullptr);
        int worst = 0, differing = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = drawn.pixel(x, y), b = whole_drawn.pixel(x, y);
                const int d = std::max(
                    {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
                worst = std::max(worst, d);
                differing += d > 0;
            }
        }
        // Turned, the painter's fixed-point sampling positions round a little differently from
        // another origin: a few text pixels by a few levels; a misplaced part would move whole
        // lines of text.
        EXPECT_LE(worst, 6) << "angle " << states[frame].angle;
        EXPECT_LE(differing, 500) << "angle " << states[frame].angle;
    }
}

TEST(BackgroundVideoFrames, ASmallSourceScaledByTheRendererLooksAsWhenTheDecoderScaledIt) {
    using brivano::test::ffmpeg_output;
    brivano::test::TempDir dir;
    const struct {
        const char* name;
        const char* source;
        const char* filter;
        std::string mode;
        InsetBox box;
        double mean;  // the largest mean difference per channel over the whole surface
    } cases[] = {
        // Sources of the shape of the area they fill: cropped by neither way, scaled by the same
        // filter, the same frames byte for byte (also where the area's odd size is rounded up).
        {"half the surface", "640x360", "null", "Einpassen", {}, 0.0},
        {"half an inset of odd size", "150x84", "null", "Inset", {101, 51, 299, 167}, 0.0},
        // Of another shape: the decoder crops the source before it is scaled instead of after, so
        // the picture shifts by up to two pixels at the inset's edges.
        {"an inset of another shape", "320x180", "gblur=sigma=2", "Inset", {40, 120, 420, 240}, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path clip = dir / (std::string(c.source) + ".mp4");
        ffmpeg_output({"-v", "error", "-y", "-f", "lavfi", "-i", std::string("testsrc2=size=") + c.source, "-vf",
                       c.filter, "-t", "0.5", "-pix_fmt", "yuv420p", clip.string()});
        VideoJob job = watermarked_job();
        job.format.background_path = clip.string();
        job.format.background_mode = c.mode;
        job.format.background_inset = c.box;
        job.format.background_strength = 1.0;
        const auto layers = prepare_job_layers(ChartKind::hist, std::make_shared<const VideoFormat>(job.format),
                                               charts::color_map_for_video(*job.snapshots), {}, job.source_label);
        ASSERT_TRUE(layers->background_frame_size);
        const QSize full = decoded_background_size(*layers->background_frame_size);

        // The decoder's stream as the job reads it: one header line, "FRAME", the picture.
        const std::string stream =
            ffmpeg_output(ffmpeg_background_stream_command(clip, full.width(), full.height(), 24, 1).args);
        const std::size_t line_end = stream.find('\n');
        ASSERT_NE(line_end, std::string::npos);
        const auto picture = yuv4mpeg_picture_size(std::string_view(stream).substr(0, line_end));
        ASSERT_TRUE(picture);
        ASSERT_LT(picture->width, full.width());
        ASSERT_EQ(stream.size(), line_end + 7 + yuv420_frame_bytes(picture->width, picture->height));
        // The same frame scaled by ffmpeg to the surface, as the decoder delivered every frame before.
        const std::string w = std::to_string(full.width()), h = std::to_string(full.height());
        const std::string scaled =
            ffmpeg_output({"-nostdin", "-loglevel", "error", "-i", clip.string(), "-vf",
                           "scale=" + w + ":" + h + ":force_original_aspect_ratio=increase,crop=" + w + ":" + h, "-r",
                           "24", "-frames:v", "1", "-an", "-f", "rawvideo", "-pix_fmt", "yuv420p", "pipe:1"});
        ASSERT_EQ(scaled.size(), yuv420_frame_bytes(full.width(), full.height()));

        const FrameScene scene =
            video_frame_scene(ChartKind::hist, job.format, job.periods, *job.snapshots, 0, 10, 0, 10, nullptr, 0);
        const WatermarkState state{100, 200, 0.0};
        FrameRenderer renderer(layers);
        // Frames in buffers as the job's, with room for libswscale's whole registers after them.
        auto padded = [](std::string_view bytes) {
            std::vector<std::uint8_t> frame(bytes.size() + SWSCALE_PADDING);
            std::memcpy(frame.data(), bytes.data(), bytes.size());
            return frame;
        };
        const std::vector<std::uint8_t> small = padded(std::string_view(stream).substr(line_end + 7));
        const std::vector<std::uint8_t> large = padded(scaled);
        const QImage here =
            renderer.draw_over_yuv420(scene, state, small.data(), QSize(picture->width, picture->height)).copy();
        const QImage before = renderer.draw_over_yuv420(scene, state, large.data(), full).copy();
        double sum = 0;
        int worst = 0;
        for (int y = 0; y < here.height(); ++y) {
            for (int x = 0; x < here.width(); ++x) {
                const QRgb a = here.pixel(x, y), b = before.pixel(x, y);
                for (int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)}) {
                    sum += std::abs(d);
                    worst = std::max(worst, std::abs(d));
                }
            }
        }
        EXPECT_LE(sum / (3.0 * here.width() * here.height()), c.mean);
        if (c.mean == 0.0) EXPECT_EQ(worst, 0);
    }
}

}  // namespace
}  // namespace brivano::video
