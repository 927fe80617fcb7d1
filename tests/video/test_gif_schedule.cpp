#include "video/plain/gif_schedule.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace brivano::video {
namespace {

// Walks the whole video: the written frames with their delays.
std::map<std::int64_t, int> written(const GifSchedule& schedule, std::int64_t total_frames) {
    std::map<std::int64_t, int> delays;
    for (std::int64_t frame = 0; frame < total_frames; ++frame) {
        if (auto delay = schedule.delay_cs(frame)) delays[frame] = *delay;
    }
    return delays;
}

TEST(GifSchedule, PlaysExactlyAsLongAsTheVideoWithAtMost25FramesASecond) {
    struct Case {
        std::int64_t frames;
        std::int64_t fps;
        std::int64_t total_cs;  // round(frames / fps · 100)
        std::int64_t written;
    };
    const Case cases[] = {
        {720, 24, 3000, 720},                          // 30 s at 24 fps: every frame, 4 or 5 cs
        {1800, 60, 3000, 750},                         // 30 s at 60 fps: thinned to 25 a second
        {3600, 120, 3000, 750},                        // 30 s at 120 fps
        {780, 26, 3000, 750},                          // just above the GIF rate: one frame in 26 is dropped
        {30, 1, 3000, 30},                             // 1 fps: one second per frame
        {2, 24, 8, 2},                                 // the shortest video
        {2, 1, 200, 2},         {845, 24, 3521, 845},  // a length that is no whole number of seconds
        {2, 120, 2, 1},                                // one tick only: the second frame falls into the first one's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames at " << c.fps << " fps");
        const GifSchedule schedule(c.frames, c.fps);
        const std::map<std::int64_t, int> delays = written(schedule, c.frames);
        ASSERT_FALSE(delays.empty());
        EXPECT_EQ(delays.begin()->first, 0);
        EXPECT_EQ(static_cast<std::int64_t>(delays.size()), c.written);
        EXPECT_EQ(schedule.written_frames(), c.written);
        std::int64_t sum = 0;
        std::map<std::int64_t, int> per_second;
        for (auto [frame, delay] : delays) {
            sum += delay;
            EXPECT_GE(delay, GIF_MIN_DELAY_CS) << "frame " << frame;
            ++per_second[frame / c.fps];
        }
        EXPECT_EQ(sum, c.total_cs);
        EXPECT_EQ(schedule.total_cs(), c.total_cs);
        for (auto [second, count] : per_second) EXPECT_LE(count, GIF_MAX_FPS) << "second " << second;
    }
}

TEST(GifSchedule, DelaysFollowTheRoundedFrameTimes) {
    // 24 fps: frames start at 0, 4.17, 8.33, 12.5, 16.67, 20.83 cs and end at 25 → rounded 0, 4, 8,
    // 12 (half to even), 17, 21, 25.
    const GifSchedule at24(6, 24);
    const std::vector<int> expected24{4, 4, 4, 5, 4, 4};
    std::vector<int> got;
    for (std::int64_t frame = 0; frame < 6; ++frame) got.push_back(*at24.delay_cs(frame));
    EXPECT_EQ(got, expected24);

    // 60 fps: tick k starts at frame ceil(2.4·k) = 0, 3, 5, 8, 10 → times 0, 5, 8.33, 13.33, 16.67 cs.
    const GifSchedule at60(12, 60);
    const std::map<std::int64_t, int> expected60{{0, 5}, {3, 3}, {5, 5}, {8, 4}, {10, 3}};
    EXPECT_EQ(written(at60, 12), expected60);
}

TEST(GifSchedule, LastTickTooShortToShowIsLeftToTheFrameBefore) {
    // 120 fps, 6 frames: the second tick would start at frame 5 (4 cs) and end at 5 cs: 1 cs, which
    // browsers would play as 10. Frame 0 keeps the screen for the whole 5 cs instead.
    const GifSchedule schedule(6, 120);
    EXPECT_EQ(written(schedule, 6), (std::map<std::int64_t, int>{{0, 5}}));
    // One frame more leaves 2 cs for the second tick, and it is written.
    const GifSchedule longer(7, 120);
    EXPECT_EQ(written(longer, 7), (std::map<std::int64_t, int>{{0, 4}, {5, 2}}));
}

TEST(GifSchedule, OutsideTheVideoAndDegenerateCounts) {
    const GifSchedule schedule(48, 24);
    EXPECT_FALSE(schedule.delay_cs(-1));
    EXPECT_FALSE(schedule.delay_cs(48));

    const GifSchedule empty(0, 24);
    EXPECT_EQ(empty.written_frames(), 0);
    EXPECT_EQ(empty.total_cs(), 0);
    EXPECT_FALSE(empty.delay_cs(0));

    // An fps below 1 counts as 1.
    const GifSchedule zero_fps(3, 0);
    EXPECT_EQ(zero_fps.delay_cs(2), 100);
}

TEST(GifSchedule, HugeFrameCountsDoNotOverflow) {
    // 2^60 frames at 120 fps: frame · 100 is past the 64-bit range.
    const std::int64_t frames = std::int64_t{1} << 60;
    const GifSchedule schedule(frames, 120);
    EXPECT_EQ(schedule.total_cs(), 960767920505705813);  // round(2^60 / 1.2)
    // Ticks start at frames ceil(4.8·k). The last one starts at the very last frame and would last
    // 1 cs, so the tick before (6 frames from the end) shows its 4 cs plus that one.
    std::int64_t last = frames - 1;
    while (!schedule.delay_cs(last)) --last;
    EXPECT_EQ(frames - last, 6);
    EXPECT_EQ(schedule.delay_cs(last), 5);
    EXPECT_EQ(schedule.delay_cs(last - 5), 4);
    EXPECT_EQ(schedule.written_frames(), 240191980126426453);
}

}  // namespace
}  // namespace brivano::video
