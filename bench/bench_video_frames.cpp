// Renderer CPU per frame (layout, painting, watermark, Lanczos scaling, RGB packing and the
// conversion to the encoder's YUV 4:2:0) on one thread, for a bar-chart job like the one
// bench_video.sh encodes. Prints milliseconds per frame.
// Usage: bench_video_frames WIDTH HEIGHT MODE(2D|3D) [BACKGROUND_PICTURE [PICTURE_FOLDER]]
// (an empty background for none; the folder's pictures go beside the bars)
#include "charts/colors.h"
#include "video/frame_renderer.h"
#include "video/plain/frame_layout.h"
#include "video/plain/watermark.h"
#include "workbench/chart_settings.h"

#include <QGuiApplication>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

using namespace brivano;

namespace {

// Counts the time this thread spent on a processor, without waiting and without other threads.
// Single readings mean nothing here; the caller subtracts two of them.
double thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::shared_ptr<const core::SnapshotData> race_data() {
    std::vector<std::string> periods, categories;
    for (int c = 0; c < 20; ++c) categories.push_back("Kategorie " + std::to_string(c));
    std::vector<core::Snapshot> snapshots;
    for (int year = 1980; year < 2020; ++year) {
        periods.push_back(std::to_string(year));
        core::Snapshot snapshot;
        // No random numbers, so each run draws the same bars. The remainder lies between 0 and 96,
        // which gives values from 100 to 100 + 96 * 20 = 2020; for 1980 and category 0 it is 25,
        // so the value is 125.
        for (std::uint32_t c = 0; c < 20; ++c) snapshot.set(c, 100.0 + ((year * 37 + c * 101) % 97) * (c + 1.0));
        snapshots.push_back(std::move(snapshot));
    }
    return std::make_shared<const core::SnapshotData>(std::move(periods), std::move(snapshots), std::move(categories),
                                                      core::Aggregation::None);
}

}  // namespace

int main(int argc, char** argv) {
    // Set before the application object, which picks its platform when constructed; an existing
    // value is replaced.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after the application object has taken Qt's own options out of argc and argv, so
    // only the benchmark's arguments are counted.
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_video_frames WIDTH HEIGHT MODE [BACKGROUND [PICTURE_FOLDER]]\n");
        return 2;
    }
    auto data = race_data();
    auto format = std::make_shared<video::VideoFormat>();
    format->size = {std::stoi(argv[1]), std::stoi(argv[2])};
    format->render_mode = argv[3];
    if (argc > 4) format->background_path = argv[4];
    if (argc > 5) format->bar_images_folder = argv[5];
    format->title = "Wert";
    format->source_text = "bench.csv";
    format->duration_seconds = 10;
    workbench::Settings settings;
    settings.render_mode = argv[3];
    // The format is completed before the frame counts and the layers are derived from it.
    video::complete_video_format(*format, *data, workbench::chart_spec(settings, *data, data->periods()));
    const video::FrameCounts counts = video::video_frame_counts(video::ChartKind::hist, *format);
    // A fixed seed gives the same watermark profile in each run.
    video::SeededRandom random(7);
    const video::WatermarkProfile profile = video::random_watermark_profile(random);
    auto layers = video::prepare_job_layers(video::ChartKind::hist, format, charts::color_map_for_video(*data), profile,
                                            "bench.csv");
    video::FrameRenderer renderer(layers);
    video::WatermarkPath path(profile, counts.total);
    video::HistogramMotion motion;
    // One buffer, sized for a whole frame and overwritten by each one, so no allocation falls into
    // the timed part.
    std::vector<std::uint8_t> yuv(
        video::yuv420_frame_bytes(static_cast<int>(format->size.width), static_cast<int>(format->size.height)));
    // At most 240 frames are drawn; a shorter timeline ends the run earlier.
    const std::int64_t frames = std::min<std::int64_t>(counts.timeline, 240);
    double rendering = 0;
    // Frames must be taken in order and without gaps: the motion is handed on from scene to scene,
    // and the watermark path advances by one state per frame.
    for (std::int64_t frame = 0; frame < frames; ++frame) {
        // The sequencer's part (timeline, motion, path) is not the renderer's cost.
        video::FrameScene scene =
            video::video_frame_scene(video::ChartKind::hist, *format, data->periods(), *data, frame, counts.timeline,
                                     frame, counts.total, &motion, video::bar_smoothing_frames(format->fps));
        const video::WatermarkState state = path.next();
        const double start = thread_cpu_seconds();
        renderer.draw(scene, state, nullptr);
        // Takes no scene, only the target: it converts what draw has just painted, so it has to
        // come second.
        renderer.write_yuv420(yuv.data());
        rendering += thread_cpu_seconds() - start;
    }
    // The mean per frame: 1.2 seconds over 240 frames print as 5.000.
    std::printf("%.3f\n", rendering / static_cast<double>(frames) * 1000.0);
    return 0;
}
