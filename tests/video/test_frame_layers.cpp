// What a job prepares once for all its frames, and that frames drawn from it stay the same.
#include "charts/colors.h"
#include "video/frame_renderer.h"
#include "video/render_job.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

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

}  // namespace
}  // namespace brivano::video
