/*
 * Checks how long a video is expected to take: the key that groups alike setups, the cost model,
 * the measurements stored under that key, and the text shown for a duration. The estimate uses a
 * setup's own stored seconds per frame if there is one, else the model scaled by the median speed
 * of other stored setups, else the bare model. Each test builds its own JSON document in memory,
 * so none depends on another having run.
 */
#include "video/plain/estimates.h"
#include "workbench/duration_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace brivano;
using namespace brivano::video;
using core::Json;

// The expected numbers below rest on the defaults in VideoFormat: 30 s at 24 fps are 720 frames,
// and each frame at 1280×720 costs 0.055 s with ffmpeg. A changed default moves the expected keys
// and seconds.
VideoFormat default_format() {
    VideoFormat format;  // 30 s, 24 fps, 1280×720, 2D, no background, CRF 23, end pause 5
    return format;
}

TEST(VideoEstimates, KeyNamesTheTechnicalSetup) {
    VideoFormat format = default_format();
    EXPECT_EQ(video_benchmark_key(format, true), "ffmpeg|1280|720|24|2D|Gesamtmaximum|plain");
    // The extension counts in either case, so .MOV is a video. Below, the dot in the folder name
    // bilder.d is not taken for an extension: a background file without one gives plain.
    format.background_path = "/bilder/Hintergrund.MOV";
    format.render_mode = "3D";
    EXPECT_EQ(video_benchmark_key(format, false), "fallback|1280|720|24|3D|Gesamtmaximum|video-bg");
    format.background_path = "/bilder.d/hintergrund.png";
    EXPECT_EQ(video_benchmark_key(format, true), "ffmpeg|1280|720|24|3D|Gesamtmaximum|image-bg");
    format.background_path = "/bilder.d/hintergrund";
    EXPECT_EQ(video_benchmark_key(format, true), "ffmpeg|1280|720|24|3D|Gesamtmaximum|plain");
}

TEST(VideoEstimates, CostModelWithoutABenchmark) {
    // The background is only a path whose extension selects the surcharge: a.mp4 adds the factor
    // 1.35, a.png adds none.
    struct Case {
        const char* what;
        ChartKind kind;
        workbench::VideoSize size;
        std::string mode, background, crf;
        bool ffmpeg;
        std::int64_t expected;
    };
    // pie: 720 frames; hist adds the 5 s end pause: 840 frames.
    const std::vector<Case> cases = {
        {"pie default", ChartKind::pie, {1280, 720}, "2D", "", "23", true, 40},          // 720·0.055 = 39.6
        {"hist default", ChartKind::hist, {1280, 720}, "2D", "", "23", true, 47},        // 840·0.055 = 46.2
        {"vga floor", ChartKind::pie, {640, 480}, "2D", "", "23", true, 14},             // ·0.35 = 13.86
        {"no ffmpeg", ChartKind::pie, {1280, 720}, "2D", "", "23", false, 101},          // 720·0.14 = 100.8
        {"3D video bg hq", ChartKind::pie, {1280, 720}, "3D", "a.mp4", "18", true, 81},  // ·1.25·1.35·1.2
        {"small crf", ChartKind::pie, {1920, 1080}, "2D", "a.png", "28", true, 81},      // ·2.25·0.9 = 80.19
    };
    for (const Case& c : cases) {
        VideoFormat format = default_format();
        format.size = c.size;
        format.render_mode = c.mode;
        format.background_path = c.background;
        format.crf = c.crf;
        // The empty document leaves neither an own benchmark nor a machine factor, so the bare
        // model answers. Fractions round up: 46.2 s gives 47.
        EXPECT_EQ(estimate_video_seconds(c.kind, format, c.ffmpeg, Json::object()), c.expected) << c.what;
    }
}

TEST(VideoEstimates, RememberedBenchmarksAreSmoothedAndBounded) {
    const VideoFormat format = default_format();
    const std::string key = video_benchmark_key(format, true);
    Json document = Json::object();
    // An empty key, zero seconds and zero frames are each refused. The document stays empty, so
    // the next call stores a first value without smoothing: 20 s / 100 frames = 0.2.
    EXPECT_FALSE(remember_video_benchmark(document, "", 10, 100, "2026-12-15T10:00:00"));
    EXPECT_FALSE(remember_video_benchmark(document, key, 0, 100, "2026-12-15T10:00:00"));
    EXPECT_FALSE(remember_video_benchmark(document, key, 10, 0, "2026-12-15T10:00:00"));
    EXPECT_TRUE(remember_video_benchmark(document, key, 20, 100, "2026-12-15T10:00:00"));
    EXPECT_DOUBLE_EQ(*video_benchmark_for(document, format, true), 0.2);
    // A further measurement is blended with the stored one instead of replacing it: 0.65 · 0.2 +
    // 0.35 · 0.1 = 0.165. The time stamp, however, is simply replaced.
    EXPECT_TRUE(remember_video_benchmark(document, key, 10, 100, "2026-12-15T10:01:00"));
    EXPECT_DOUBLE_EQ(*video_benchmark_for(document, format, true), 0.165);
    EXPECT_EQ(document["video_benchmarks"][key]["updated_at"], "2026-12-15T10:01:00");
    // The estimate then comes from the benchmark, not from the model: 720 pie frames · 0.165.
    EXPECT_EQ(estimate_video_seconds(ChartKind::pie, format, true, document), 119);
    // Without ffmpeg the key begins with fallback, so the value measured with ffmpeg does not
    // apply.
    EXPECT_FALSE(video_benchmark_for(document, format, false).has_value());

    // What the file holds is outside input: broken entries are ignored, huge ones bounded.
    for (const Json& stored : {Json("0.2"), Json(0), Json(-1), Json(nullptr)}) {
        // A number written as text is not converted, and zero or less is no usable time per frame.
        Json broken = {{"video_benchmarks", {{key, {{"seconds_per_frame", stored}}}}}};
        EXPECT_FALSE(video_benchmark_for(broken, format, true).has_value()) << stored.dump();
    }
    // Unbounded, 1e308 · 720 frames would overflow to infinity, which has no valid conversion to
    // an integer. The bound of 3600 s per frame keeps the result at 2,592,000.
    Json huge = {{"video_benchmarks", {{key, {{"seconds_per_frame", 1e308}}}}}};
    EXPECT_DOUBLE_EQ(*video_benchmark_for(huge, format, true), MAX_SECONDS_PER_FRAME);
    const std::int64_t seconds = estimate_video_seconds(ChartKind::pie, format, true, huge);
    EXPECT_EQ(seconds, 720 * 3600);
    EXPECT_FALSE(video_benchmark_for(Json{{"video_benchmarks", "kaputt"}}, format, true).has_value());
    // Reading treats a string in place of the map as no benchmark, while storing puts a fresh map
    // there: 1 s / 10 frames = 0.1.
    Json not_a_map = {{"video_benchmarks", "kaputt"}};
    EXPECT_TRUE(remember_video_benchmark(not_a_map, key, 1, 10, "2026-12-15T10:00:00"));
    EXPECT_DOUBLE_EQ(*video_benchmark_for(not_a_map, format, true), 0.1);
}

TEST(VideoEstimates, StoreKeepsTheSixtyNewest) {
    Json document = Json::object();
    // The seconds run from 10 to 59, always two digits, so the stamps are valid and sort as text.
    // All of them are later than the stamp shared by setup0 and setup1.
    for (int i = 0; i < 61; ++i) {
        // Two setups share the oldest stamp; the one stored first goes.
        const std::string stamp = i < 2 ? "2026-01-01T00:00:00" : "2026-02-01T00:00:" + std::to_string(10 + i % 50);
        ASSERT_TRUE(remember_video_benchmark(document, "setup" + std::to_string(i), 1, 10, stamp));
    }
    // Of 61 different keys 60 remain, so exactly one was dropped, and the newest entry is not the
    // one that pays for its own arrival.
    const Json& store = document["video_benchmarks"];
    EXPECT_EQ(store.size(), 60u);
    EXPECT_FALSE(store.contains("setup0"));
    EXPECT_TRUE(store.contains("setup1"));
    EXPECT_TRUE(store.contains("setup60"));
}

// Anything under a second still shows as 1s, and from one hour on the seconds are left out: 3720 s
// is 1 h 02 min.
TEST(VideoEstimates, DurationTexts) {
    const std::vector<std::pair<double, std::string>> cases = {
        {0, "1s"},          {0.4, "1s"},          {59, "59s"},          {60, "1 min 00s"},
        {125, "2 min 05s"}, {3599, "59 min 59s"}, {3600, "1 h 00 min"}, {3720, "1 h 02 min"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(workbench::format_duration_estimate(seconds), text) << seconds;
}

}  // namespace

// The using directives inside the unnamed namespace reach this test too, as that namespace's names
// are visible in the scope around it.
TEST(VideoEstimates, ANewSetupIsModelledAtThisMachinesSpeed) {
    // Two stored setups measured at a tenth and a fifth of the model: their median 0.15 scales the
    // model for a setup without its own benchmark.
    Json document = {{"video_benchmarks",
                      {{"ffmpeg|1280|720|24|2D|Gesamtmaximum|plain", {{"seconds_per_frame", 0.0055}}},
                       {"ffmpeg|1920|1080|24|2D|Frame-Maximum|plain", {{"seconds_per_frame", 0.02475}}},
                       // Entries of another shape or without a number do not count.
                       {"ffmpeg|abc|720|24|2D|Gesamtmaximum|plain", {{"seconds_per_frame", 5.0}}},
                       {"irgendwas", {{"seconds_per_frame", 5.0}}},
                       {"fallback|1280|720|24|2D|Gesamtmaximum|plain", {{"seconds_per_frame", "0.1"}}}}}};
    // The ratios are 0.0055 / 0.055 = 0.1 and 0.02475 / (0.055 · 2.25) = 0.2; an even count takes
    // the mean of the middle two.
    ASSERT_TRUE(machine_factor(document).has_value());
    EXPECT_NEAR(*machine_factor(document), 0.15, 1e-12);
    VideoFormat format = default_format();
    format.render_mode = "3D";
    // 720 pie frames · 0.055 · 0.15 = 5.94 s: once the machine is measured, a 3D frame costs what
    // a 2D one does (with the bare model's 3D surcharge it would be 7.425 → 8 s).
    EXPECT_EQ(estimate_video_seconds(ChartKind::pie, format, true, document), 6);
    EXPECT_EQ(estimate_video_seconds(ChartKind::pie, format, true, Json::object()), 50);  // 720 · 0.055 · 1.25
    // One stored setup: its ratio; an odd count: the middle one.
    Json one = {{"video_benchmarks",
                 {{"fallback|640|480|24|3D|Gesamtmaximum|video-bg", {{"seconds_per_frame", 0.0}}},
                  {"fallback|1280|720|24|2D|Gesamtmaximum|plain", {{"seconds_per_frame", 0.07}}}}}};
    // The entry with 0.0 is skipped. The other is measured against the fallback's own cost per
    // frame: 0.07 / 0.14 = 0.5.
    EXPECT_NEAR(*machine_factor(one), 0.5, 1e-12);
    Json three = document;
    // The ratio leaves out the 3D surcharge but keeps the one for a video background: 0.0928125 /
    // (0.055 · 1.35) = 1.25.
    three["video_benchmarks"]["ffmpeg|1280|720|30|3D|Gesamtmaximum|video-bg"] = {{"seconds_per_frame", 0.0928125}};
    EXPECT_NEAR(*machine_factor(three), 0.2, 1e-12);  // 0.1, 0.2 and 1.25: the middle one
    EXPECT_FALSE(machine_factor(Json::object()).has_value());
    EXPECT_FALSE(machine_factor(Json{{"video_benchmarks", "kaputt"}}).has_value());
}
