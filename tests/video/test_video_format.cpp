/*
 * Checks how workbench settings become a VideoFormat and what is then derived from that record:
 * frame size, inset box, frame counts and output file name. Most tests run a Settings object
 * through capture_video_format with a null second argument; the counting tests mostly build the
 * record by hand to reach values of their own. Expected values are literals, so a changed default,
 * option text or rounding rule shows up here. The tests share no objects, but within a test one
 * record is often changed step by step, so the order of its lines matters.
 */
#include "video/plain/video_format.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

namespace brivano::video {
namespace {

using workbench::Settings;
using workbench::VideoSize;

// Later tests build on these defaults: 30 s at 24 fps plus a 5 s pause are the 840 frames per
// playthrough expected further down.
TEST(CaptureVideoFormat, DefaultsOfAFreshStart) {
    Settings settings;
    VideoFormat format = capture_video_format(settings, nullptr);
    EXPECT_EQ(format.number_format, "none");
    EXPECT_FALSE(format.decimal_places.has_value());
    EXPECT_EQ(format.title, "Wert");
    EXPECT_EQ(format.source_text, "Datenquelle");
    EXPECT_EQ(format.url_text, "");
    EXPECT_EQ(format.top_count, 10);
    EXPECT_EQ(format.histogram_scale, "Gesamtmaximum");
    EXPECT_EQ(format.hist_text_align, "Rechtsbündig");
    EXPECT_DOUBLE_EQ(format.hist_text_margin_percent, 3.0);
    EXPECT_DOUBLE_EQ(format.hist_bar_start_percent, 35.0);
    EXPECT_DOUBLE_EQ(format.hist_bar_gap_percent, 4.0);
    EXPECT_EQ(format.render_mode, "2D");
    EXPECT_EQ(format.duration_seconds, 30);
    EXPECT_EQ(format.size, (VideoSize{1280, 720}));
    EXPECT_EQ(format.fps, 24);
    EXPECT_EQ(format.crf, "23");
    EXPECT_EQ(format.end_pause_seconds, 5);
    EXPECT_EQ(format.repeat_count, 0);
    EXPECT_EQ(format.background_path, "");
    EXPECT_EQ(format.background_mode, "Einpassen");
    EXPECT_EQ(format.background_inset, (InsetBox{40, 120, 420, 240}));
    EXPECT_DOUBLE_EQ(format.background_strength, 0.22);
    EXPECT_EQ(format.watermark_site, workbench::WATERMARK_WEBSITE_DEFAULT);
    EXPECT_EQ(format.music_credit_mode, "Unten einzeilig");
    EXPECT_DOUBLE_EQ(format.music_volume, 0.32);
    EXPECT_EQ(format.music_credit_seconds, 4);
    EXPECT_EQ(format.font("title").size, 12);
    EXPECT_EQ(format.font("watermark").size, 11);
    // An unknown font group falls back to the label font instead of failing.
    EXPECT_EQ(format.font("no such group").size, format.font("label").size);
}

// The first half picks a value other than the default for each setting, so a setting that is
// ignored cannot pass by accident.
TEST(CaptureVideoFormat, ChoicesOutsideTheOptionsFallBack) {
    Settings settings;
    settings.histogram_scale = "Frame-Maximum";
    settings.hist_text_align = "Mittig";
    settings.render_mode = "3D";
    settings.background_mode = "Inset";
    settings.video_compression = "Hoch (CRF 18)";
    settings.number_format = "Punkte";
    settings.decimal_places = "2";
    // Title, website and image path lose their surrounding blanks.
    settings.chart_title_override = "  Einwohner ";
    settings.watermark_site = "  example.org  ";
    settings.background_image = "  /tmp/bild.png ";
    VideoFormat chosen = capture_video_format(settings, nullptr);
    EXPECT_EQ(chosen.histogram_scale, "Frame-Maximum");
    EXPECT_EQ(chosen.hist_text_align, "Mittig");
    EXPECT_EQ(chosen.render_mode, "3D");
    EXPECT_EQ(chosen.background_mode, "Inset");
    EXPECT_EQ(chosen.crf, "18");
    EXPECT_EQ(chosen.number_format, "dot");
    EXPECT_EQ(chosen.decimal_places, 2);
    EXPECT_EQ(chosen.title, "Einwohner");
    EXPECT_EQ(chosen.watermark_site, "example.org");
    EXPECT_EQ(chosen.background_path, "/tmp/bild.png");

    // The same Settings object is reused, so an unknown text must lead to the default and not to
    // the valid choice captured before.
    settings.histogram_scale = "Maximum";
    settings.hist_text_align = "Blocksatz";
    // The match is case-sensitive: "3d" is not the option "3D".
    settings.render_mode = "3d";
    settings.background_mode = "Kacheln";
    settings.video_compression = "Riesig";
    settings.music_credit_mode = "Laut";
    settings.number_format = "Kommas";
    // Blanks alone count as no website, so the default site is used.
    settings.watermark_site = "   ";
    VideoFormat unknown = capture_video_format(settings, nullptr);
    EXPECT_EQ(unknown.histogram_scale, "Gesamtmaximum");
    EXPECT_EQ(unknown.hist_text_align, "Rechtsbündig");
    EXPECT_EQ(unknown.render_mode, "2D");
    EXPECT_EQ(unknown.background_mode, "Einpassen");
    EXPECT_EQ(unknown.crf, "23");
    EXPECT_EQ(unknown.music_credit_mode, "Unten einzeilig");
    EXPECT_EQ(unknown.number_format, "none");
    EXPECT_EQ(unknown.watermark_site, workbench::WATERMARK_WEBSITE_DEFAULT);
}

// A lower CRF means better quality and a larger file; an empty choice gets the middle value.
TEST(CaptureVideoFormat, CrfOfEachCompressionChoice) {
    EXPECT_EQ(video_crf("Klein (CRF 28)"), "28");
    EXPECT_EQ(video_crf("Normal (CRF 23)"), "23");
    EXPECT_EQ(video_crf("Hoch (CRF 18)"), "18");
    EXPECT_EQ(video_crf(""), "23");
}

// The encoder's 4:2:0 chroma needs even sides: an odd custom size must still make a video.
TEST(CaptureVideoFormat, FrameSizeIsEvenAndInsetFitsIt) {
    // `requested` is the size after the preset and the range rules, `frame` the size after
    // rounding down to even sides. The format keeps both.
    struct Case {
        const char* preset;
        const char* width;
        const char* height;
        VideoSize requested;
        VideoSize frame;
    };
    // Width and height count only with the "Custom" preset, as the last row shows. There 20000 is
    // cut to 10000, and 999 passes as requested but becomes 998 in the frame.
    const Case cases[] = {
        {"Custom", "641", "480", {641, 480}, {640, 480}},
        {"Custom", "1281", "721", {1281, 721}, {1280, 720}},
        {"Custom", "500", "300", {640, 480}, {640, 480}},
        {"Custom", "20000", "999", {10000, 999}, {10000, 998}},
        {"Full HD (1920x1080)", "641", "481", {1920, 1080}, {1920, 1080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + " " + c.width + "x" + c.height);
        Settings settings;
        settings.video_size_preset = c.preset;
        settings.video_width = c.width;
        settings.video_height = c.height;
        // This inset is larger than each frame, so the resulting box reveals which size it was
        // fitted to: for 641x480 it must be 640 wide, the even size.
        settings.background_inset = "0,0,20000,20000";
        VideoFormat format = capture_video_format(settings, nullptr);
        EXPECT_EQ(format.requested_size, c.requested);
        EXPECT_EQ(format.size, c.frame);
        EXPECT_EQ(format.size.width % 2, 0);
        EXPECT_EQ(format.size.height % 2, 0);
        EXPECT_EQ(format.background_inset, (InsetBox{0, 0, c.frame.width, c.frame.height}));
    }
    // 3 rounds down to 2, but 1 would round down to 0, so a side is held at 2 or more.
    EXPECT_EQ(even_frame_size({1, 3}), (VideoSize{2, 2}));
}

// The text holds x, y, width and height, separated by commas or semicolons. The size is settled
// before the position, because the room left for x and y depends on it: "900,700,2000,300" is
// first cut to 1280 wide, then x may be at most 1280 − 1280 = 0 and y at most 720 − 300 = 420.
TEST(BackgroundInsetBox, ReadsAndFitsTheSetting) {
    struct Case {
        const char* text;
        VideoSize size;
        InsetBox box;
    };
    // A width or height of 0 counts as missing and gets 420 or 240, while a negative one is raised
    // to 64; the row with −5 and 0 shows both. Parts after the fourth are ignored.
    const Case cases[] = {
        {"40,120,420,240", {1280, 720}, {40, 120, 420, 240}},
        {"10;20", {1280, 720}, {10, 20, 420, 240}},  // missing width and height
        {"10;20", {640, 480}, {10, 20, 420, 240}},
        {" 7 , 8 , 30 , 2 ", {1280, 720}, {7, 8, 64, 64}},           // at least 64
        {"0,0,2000,100", {1280, 720}, {0, 0, 1280, 100}},            // cut to the frame
        {"900,700,2000,300", {1280, 720}, {0, 420, 1280, 300}},      // then moved inside
        {"abc,x,,", {1280, 720}, {0, 0, 420, 240}},                  // unreadable parts are 0
        {"12.5,13.5,100.4,100.6", {1280, 720}, {12, 14, 100, 101}},  // halves to even
        {"-40,-1,-5,0", {1280, 720}, {0, 0, 64, 240}},
        {"", {1280, 720}, {0, 0, 420, 240}},
        {"1,2,3,4,5,6", {1280, 720}, {1, 2, 64, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(background_inset_box(c.text, c.size), c.box);
    }
}

// Sets the timing fields directly, which allows values that the settings would not let through.
// All four parameters have the same type, so a swapped pair still compiles.
VideoFormat timing(std::int64_t duration, std::int64_t fps, std::int64_t pause, std::int64_t repeat) {
    VideoFormat format;
    format.duration_seconds = duration;
    format.fps = fps;
    format.end_pause_seconds = pause;
    format.repeat_count = repeat;
    return format;
}

// Timeline frames are duration · fps, pause frames are pause · fps, and a repeat count of n means
// n + 1 playthroughs. With 30 s, 24 fps, 5 s and 2 repeats: 720 + 120 = 840 frames, times 3 =
// 2520. The pause is part of each playthrough, not just of the last.
TEST(FrameCounts, PerKindAndPlaythrough) {
    struct Case {
        ChartKind kind;
        VideoFormat format;
        std::int64_t timeline, pause, per_playthrough, playthroughs, total;
    };
    const Case cases[] = {
        {ChartKind::pie, timing(30, 24, 5, 0), 720, 0, 720, 1, 720},  // a pie never pauses
        {ChartKind::hist, timing(30, 24, 5, 0), 720, 120, 840, 1, 840},
        {ChartKind::hist, timing(30, 24, 5, 2), 720, 120, 840, 3, 2520},
        {ChartKind::hist, timing(1, 1, 0, 0), 2, 0, 2, 1, 2},  // at least two timeline frames
        {ChartKind::hist, timing(3600, 120, 300, 0), 432000, 36000, 468000, 1, 468000},
        {ChartKind::pie, timing(3600, 120, 300, 0), 432000, 0, 432000, 1, 432000},
    };
    for (const Case& c : cases) {
        FrameCounts counts = video_frame_counts(c.kind, c.format);
        EXPECT_EQ(counts.timeline, c.timeline);
        EXPECT_EQ(counts.pause, c.pause);
        EXPECT_EQ(counts.per_playthrough, c.per_playthrough);
        EXPECT_EQ(counts.playthroughs, c.playthroughs);
        EXPECT_EQ(counts.total, c.total);
        EXPECT_FALSE(counts.limited());
        EXPECT_EQ(frame_limit_message(counts), "");
    }
}

// The repeat count has no upper limit: the total is held to whole playthroughs below the limit.
TEST(FrameCounts, EndlessRepeatsAreLimitedWithAMessage) {
    // `asked` is the playthrough count as the message prints it, or null where nothing is cut.
    struct Case {
        std::int64_t repeat;
        std::int64_t playthroughs;
        const char* asked;
    };
    // One more playthrough would make 22 · 468000 = 10 296 000 frames, above the limit of 10 000
    // 000. In the last row repeat + 1 does not fit into 64 bits, so the number asked for stays at
    // the largest value instead of wrapping to a negative one.
    const Case cases[] = {
        {20, 21, nullptr},  // 21 · 468000 = 9 828 000 still fits
        {21, 21, "22"},
        {1'000'000'000'000, 21, "1.000.000.000.001"},
        {std::numeric_limits<std::int64_t>::max(), 21, "9.223.372.036.854.775.807"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repeat);
        FrameCounts counts = video_frame_counts(ChartKind::hist, timing(3600, 120, 300, c.repeat));
        EXPECT_EQ(counts.playthroughs, c.playthroughs);
        EXPECT_EQ(counts.total, 468000 * c.playthroughs);
        EXPECT_LE(counts.total, MAX_VIDEO_FRAMES);
        if (!c.asked) {
            EXPECT_FALSE(counts.limited());
            continue;
        }
        EXPECT_TRUE(counts.limited());
        EXPECT_EQ(frame_limit_message(counts), std::string("Das Video wäre zu lang: statt ") + c.asked +
                                                   " Durchläufen werden 21 erzeugt (höchstens 10.000.000 Frames).");
    }
}

// Durations beyond the settings' range, from a record made by hand, still stay below the limit.
TEST(FrameCounts, OverlongPlaythroughIsCutToTheLimit) {
    // Duration · fps would overflow 64 bits here, so it has to be limited without forming the
    // plain product. The timeline alone then uses up the limit, which leaves no frames for the
    // pause and none for the three repeats.
    FrameCounts counts =
        video_frame_counts(ChartKind::hist, timing(std::numeric_limits<std::int64_t>::max(), 120, 300, 3));
    EXPECT_EQ(counts.timeline, MAX_VIDEO_FRAMES);
    EXPECT_EQ(counts.pause, 0);
    EXPECT_EQ(counts.playthroughs, 1);
    EXPECT_EQ(counts.total, MAX_VIDEO_FRAMES);
    EXPECT_TRUE(counts.limited());
}

TEST(FrameCounts, RepeatFromTheSettingsHasNoUpperLimit) {
    Settings settings;
    settings.video_repeat_count = "5000000";
    VideoFormat format = capture_video_format(settings, nullptr);
    EXPECT_EQ(format.repeat_count, 5'000'000);
    // video_playthrough_count reports the wish uncut; only video_frame_counts applies the limit.
    EXPECT_EQ(video_playthrough_count(format), 5'000'001);
    FrameCounts counts = video_frame_counts(ChartKind::hist, format);
    EXPECT_EQ(counts.per_playthrough, 840);
    // Integer division keeps whole playthroughs: 10 000 000 / 840 gives 11904, or 9 999 360
    // frames.
    EXPECT_EQ(counts.playthroughs, MAX_VIDEO_FRAMES / 840);
    EXPECT_TRUE(counts.limited());
}

// The delay is 1000 / fps rounded down, but at least 30 ms: 24 fps gives 41, and 60 fps would give
// 16. The smoothing values fit 0.85 · fps with halves rounded to even, held between 12 and 48: 30
// fps gives 25.5 → 26, 50 fps gives 42.5 → 42.
TEST(FrameCounts, GifDelayAndBarSmoothing) {
    const std::pair<std::int64_t, std::int64_t> delays[] = {{1, 1000}, {12, 83}, {24, 41}, {33, 30}, {60, 30}};
    for (auto [fps, delay] : delays) EXPECT_EQ(gif_frame_delay_ms(fps), delay) << fps;
    const std::pair<std::int64_t, std::int64_t> smoothing[] = {{1, 12},  {12, 12}, {24, 20}, {30, 26},
                                                               {50, 42}, {56, 48}, {120, 48}};
    for (auto [fps, frames] : smoothing) EXPECT_EQ(bar_smoothing_frames(fps), frames) << fps;
}

// The last argument picks .mp4 or .gif. Single-digit date and time parts check the zero padding,
// and the speed is written with "p" for the decimal point, so the name has only the dot of its
// extension.
TEST(VideoOutputFileName, NamesEveryPartOfTheJob) {
    const runtime::LocalDateTime start{2026, 3, 5, 7, 8, 9};
    VideoFormat format;
    EXPECT_EQ(video_output_file_name(ChartKind::hist, format, start, true),
              "histogramm_20260305_070809_tempo1p0x_30s_1280x720_24fps_2d.mp4");

    format.animation_speed = 2.25;  // halves to even, like the other fixed decimals
    format.duration_seconds = 125;
    format.repeat_count = 2;
    format.size = {640, 480};
    format.fps = 60;
    format.render_mode = "3D";
    EXPECT_EQ(video_output_file_name(ChartKind::pie, format, start, false),
              "torte_20260305_070809_tempo2p2x_125s_repeat2x_640x480_60fps_3d.gif");

    format.animation_speed = 10.0;
    // With no repeats the repeat part disappears from the name; the other fields keep the values
    // set above.
    format.repeat_count = 0;
    EXPECT_EQ(video_output_file_name(ChartKind::pie, format, {2026, 12, 31, 23, 59, 58}, true),
              "torte_20261231_235958_tempo10p0x_125s_640x480_60fps_3d.mp4");
}

// The name must describe the frames really written, so it takes the even width 640 and the clamped
// speed: 0.25 becomes 0p2, again with the half rounded to even.
TEST(VideoOutputFileName, OddCustomSizeNamesTheFrameSize) {
    Settings settings;
    settings.video_size_preset = "Custom";
    settings.video_width = "641";
    settings.video_height = "480";
    settings.animation_speed = 0.1;  // clamped to 0.25
    VideoFormat format = capture_video_format(settings, nullptr);
    EXPECT_EQ(video_output_file_name(ChartKind::hist, format, {2026, 1, 2, 3, 4, 5}, true),
              "histogramm_20260102_030405_tempo0p2x_30s_640x480_24fps_2d.mp4");
}

// A name counts as taken once a file of that name exists, which is why the test writes one between
// the calls. Numbering starts at 2 and goes before the extension.
TEST(UnusedVideoPath, NeverOverwritesAnEarlierVideo) {
    test::TempDir folder;
    const std::string name = "histogramm_20260305_070809_tempo1p0x_30s_1280x720_24fps_2d.mp4";
    EXPECT_EQ(unused_video_path(folder.path(), name), folder / name);
    std::ofstream(folder / name) << "x";
    EXPECT_EQ(unused_video_path(folder.path(), name),
              folder / "histogramm_20260305_070809_tempo1p0x_30s_1280x720_24fps_2d_2.mp4");
    std::ofstream(folder / "histogramm_20260305_070809_tempo1p0x_30s_1280x720_24fps_2d_2.mp4") << "x";
    EXPECT_EQ(unused_video_path(folder.path(), name),
              folder / "histogramm_20260305_070809_tempo1p0x_30s_1280x720_24fps_2d_3.mp4");
}

}  // namespace
}  // namespace brivano::video
