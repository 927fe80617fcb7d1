#include "video/plain/timeline.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brivano::video {
namespace {

// Periods p1 … pn; period k holds a = 10·k, and b = 100 only in the first period.
core::SnapshotData periods_data(int count) {
    std::vector<std::string> periods;
    std::vector<core::Snapshot> snapshots;
    for (int k = 1; k <= count; ++k) {
        periods.push_back("p" + std::to_string(k));
        core::Snapshot snapshot;
        snapshot.set(0, 10.0 * k);
        if (k == 1) snapshot.set(1, 100.0);
        snapshots.push_back(std::move(snapshot));
    }
    return core::SnapshotData(std::move(periods), std::move(snapshots), {"a", "b"}, core::Aggregation::None);
}

TEST(Smoothstep, EasesAndClamps) {
    const std::pair<double, double> cases[] = {{-1.0, 0.0},         {0.0, 0.0}, {0.25, 0.103515625}, {0.5, 0.5},
                                               {0.75, 0.896484375}, {1.0, 1.0}, {3.0, 1.0}};
    for (auto [t, eased] : cases) EXPECT_DOUBLE_EQ(smoothstep(t), eased) << t;
    // Flat at both ends: the first step moves far less than a linear one would.
    EXPECT_LT(smoothstep(0.01), 0.0001);
    EXPECT_GT(smoothstep(0.99), 0.9999);
}

TEST(VideoFrameData, MapsFramesToNeighbouringPeriods) {
    const core::SnapshotData data = periods_data(5);
    const std::vector<std::string>& periods = data.periods();
    struct Case {
        std::int64_t frame;
        std::int64_t timeline;
        const char* period;
        double previous_a;
        double current_a;
        double progress;
    };
    const Case cases[] = {
        {0, 2, "p1", 10, 10, 0.0},  // two frames for five periods: the first …
        {1, 2, "p5", 50, 50, 0.0},  // … and the last, nothing between
        {0, 9, "p1", 10, 10, 0.0},  // 9 frames, 4 transitions of 2 frames each
        {1, 9, "p2", 10, 20, 0.5},  // the key names the period approached
        {2, 9, "p2", 20, 20, 0.0},  // an exact period position shows that period
        {7, 9, "p5", 40, 50, 0.5},
        {8, 9, "p5", 50, 50, 0.0},
        {12, 9, "p5", 50, 50, 1.0},  // the end pause stays at the last period
        {3, 13, "p2", 20, 20, 0.0},  // position 1.0 is p2 itself after 3 of 12 steps
        {4, 13, "p3", 20, 30, smoothstep(1.0 / 3.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frame) + "/" + std::to_string(c.timeline));
        FrameData frame = video_frame_data(periods, data, c.frame, c.timeline);
        EXPECT_EQ(frame.period, c.period);
        ASSERT_FALSE(frame.previous.empty());
        ASSERT_FALSE(frame.current.empty());
        EXPECT_EQ(frame.previous[0].first, "a");
        EXPECT_DOUBLE_EQ(frame.previous[0].second, c.previous_a);
        EXPECT_DOUBLE_EQ(frame.current[0].second, c.current_a);
        EXPECT_NEAR(frame.progress, c.progress, 1e-12);
    }
}

TEST(VideoFrameData, TwoPeriodsElevenFrames) {
    const core::SnapshotData data = periods_data(2);
    FrameData frame = video_frame_data(data.periods(), data, 5, 11);
    EXPECT_EQ(frame.period, "p2");
    EXPECT_EQ(frame.previous, (Values{{"a", 10.0}, {"b", 100.0}}));
    EXPECT_EQ(frame.current, (Values{{"a", 20.0}}));
    EXPECT_DOUBLE_EQ(frame.progress, 0.5);
}

TEST(VideoFrameData, NoneOneAndMissingPeriods) {
    const core::SnapshotData data = periods_data(2);

    FrameData none = video_frame_data({}, data, 3, 10);
    EXPECT_EQ(none.period, "");
    EXPECT_TRUE(none.previous.empty());
    EXPECT_TRUE(none.current.empty());
    EXPECT_EQ(none.progress, 1.0);

    const std::vector<std::string> one = {"p2"};
    FrameData single = video_frame_data(one, data, 7, 10);
    EXPECT_EQ(single.period, "p2");
    EXPECT_EQ(single.previous, (Values{{"a", 20.0}}));
    EXPECT_EQ(single.current, single.previous);
    EXPECT_EQ(single.progress, 1.0);

    // A job period the data does not hold has no values.
    const std::vector<std::string> with_gap = {"p1", "p9"};
    FrameData gap = video_frame_data(with_gap, data, 1, 2);
    EXPECT_EQ(gap.period, "p9");
    EXPECT_TRUE(gap.previous.empty());
    EXPECT_TRUE(gap.current.empty());
}

// Long videos: frame numbers past 32 bits still land on the right period.
TEST(VideoFrameData, SixtyFourBitFrameNumbers) {
    const core::SnapshotData data = periods_data(3);
    const std::int64_t timeline = 10'000'000'001;
    FrameData middle = video_frame_data(data.periods(), data, 5'000'000'000, timeline);
    EXPECT_EQ(middle.period, "p2");
    EXPECT_NEAR(middle.progress, 0.0, 1e-9);
    EXPECT_EQ(video_frame_data(data.periods(), data, timeline - 1, timeline).period, "p3");
}

TEST(InterpolatedValues, NewLabelsGrowAndLeavingOnesShrink) {
    const Values previous = {{"a", 10.0}, {"gone", 8.0}};
    const Values current = {{"new", 4.0}, {"a", 20.0}};
    struct Case {
        double progress;
        Values expected;
    };
    const Case cases[] = {
        {0.0, {{"a", 10.0}, {"gone", 8.0}, {"new", 0.0}}},
        {0.25, {{"a", 12.5}, {"gone", 6.0}, {"new", 1.0}}},
        {1.0, {{"a", 20.0}, {"gone", 0.0}, {"new", 4.0}}},
    };
    for (const Case& c : cases) EXPECT_EQ(interpolated_values(previous, current, c.progress), c.expected) << c.progress;
    EXPECT_TRUE(interpolated_values({}, {}, 0.5).empty());
}

}  // namespace
}  // namespace brivano::video
