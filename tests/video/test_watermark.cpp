/*
 * Checks the moving watermark: random draws fill a WatermarkProfile, a WatermarkPath turns it into
 * one position and angle per frame, and a separate rule picks the message for each frame.
 * ScriptedRandom pins the order and ranges of the draws, SeededRandom their repeatability. The
 * motion tests use a fixed profile instead, so that positions can be worked out by hand for a
 * 760x180 block in a 1280x720 frame. Velocities are per whole video, so one step lasts 1 / frame
 * count.
 */
#include "video/plain/watermark.h"

#include "runtime/build_info.h"
#include "workbench/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <variant>

namespace brivano::video {
namespace {

// Hands out scripted draws and records what was asked for, in order.
class ScriptedRandom final : public RandomSource {
public:
    // Integer bounds are stored as double too, so one list can hold all kinds of draw; a sign has
    // no bounds and records zeros.
    struct Call {
        char kind;  // 'i' integer, 'u' uniform, 's' sign
        double low;
        double high;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    // Integers answer with the upper bound and uniform draws with the lower one, so expected
    // profile values follow directly from the ranges.
    std::int64_t integer(std::int64_t low, std::int64_t high) override {
        calls.push_back({'i', double(low), double(high)});
        return high;
    }
    double uniform(double low, double high) override {
        calls.push_back({'u', low, high});
        return low;
    }
    // +1, then −1, alternating.
    int sign() override {
        calls.push_back({'s', 0, 0});
        return ++signs % 2 == 1 ? 1 : -1;
    }
    int signs = 0;
};

// The order is part of the contract: if two draws changed places, the same seed would give a
// different watermark path.
TEST(RandomWatermarkProfile, DrawsInTheDocumentedOrderAndRanges) {
    ScriptedRandom random;
    WatermarkProfile profile = random_watermark_profile(random, "example.org");
    using Call = ScriptedRandom::Call;
    const std::vector<Call> expected = {
        {'i', 20, 500},
        {'i', 30, 520},
        {'s', 0, 0},
        {'u', 704, 1216},
        {'s', 0, 0},
        {'u', 360, 633.6},
        {'u', -5, 5},
        {'u', -10, 10},
        {'u', 0.84, 0.94},
        {'u', 0.985, 0.997},
        {'u', 0, 2 * std::numbers::pi},
    };
    // The loop indexes both lists, so a missing draw has to stop the test here.
    ASSERT_EQ(random.calls.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(random.calls[i].kind, expected[i].kind) << i;
        EXPECT_DOUBLE_EQ(random.calls[i].low, expected[i].low) << i;
        EXPECT_DOUBLE_EQ(random.calls[i].high, expected[i].high) << i;
    }
    EXPECT_EQ(profile.start_x, 500);
    EXPECT_EQ(profile.start_y, 520);
    EXPECT_DOUBLE_EQ(profile.velocity_x, 704);
    // Each sign is drawn before its speed. The second scripted sign is −1 and the lower bound 360,
    // hence −360.
    EXPECT_DOUBLE_EQ(profile.velocity_y, -360);
    EXPECT_DOUBLE_EQ(profile.restitution, 0.84);
    EXPECT_EQ(profile.website, "example.org");
    // The website passed in comes back as the second message.
    EXPECT_EQ(profile.messages,
              (std::array<std::string, 5>{"Brivano Kavunde", "example.org", "CSV, Excel und SQLite zu Brivano",
                                          "Vorschau, Filter und Export lokal erzeugt",
                                          "Kontakt: " + std::string(runtime::CONTACT_EMAIL)}));
    EXPECT_EQ(random_watermark_profile(random).website, workbench::WATERMARK_WEBSITE_DEFAULT);
}

// Speeds are compared by magnitude, because their direction comes from a separate sign draw.
TEST(RandomWatermarkProfile, SeededDrawsStayInRangeAndRepeat) {
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        SeededRandom random(seed);
        WatermarkProfile p = random_watermark_profile(random);
        ASSERT_GE(p.start_x, 20);
        ASSERT_LE(p.start_x, 500);
        ASSERT_GE(p.start_y, 30);
        ASSERT_LE(p.start_y, 520);
        ASSERT_GE(std::abs(p.velocity_x), 704);
        ASSERT_LE(std::abs(p.velocity_x), 1216);
        ASSERT_GE(std::abs(p.velocity_y), 360);
        ASSERT_LE(std::abs(p.velocity_y), 633.6);
        ASSERT_LE(std::abs(p.angle_start), 5);
        ASSERT_LE(std::abs(p.angular_velocity), 10);
        ASSERT_GE(p.restitution, 0.84);
        ASSERT_LE(p.restitution, 0.94);
        ASSERT_GE(p.friction, 0.985);
        ASSERT_LE(p.friction, 0.997);
        ASSERT_GE(p.angle_phase, 0);
        ASSERT_LE(p.angle_phase, 2 * std::numbers::pi);
    }
    SeededRandom first(42), second(42), third(43);
    auto a = random_watermark_profile(first);
    auto b = random_watermark_profile(second);
    auto c = random_watermark_profile(third);
    EXPECT_EQ(a.start_x, b.start_x);
    EXPECT_EQ(a.velocity_x, b.velocity_x);
    EXPECT_EQ(a.angle_phase, b.angle_phase);
    EXPECT_NE(a.velocity_x, c.velocity_x);
    // Equal profiles must also give equal paths, since the simulation itself draws nothing at
    // random.
    EXPECT_EQ(precompute_watermark_states(a, 500), precompute_watermark_states(b, 500));
}

// Both bounds of integer() are inclusive. Each of 3, 4 and 5 should come up about 333 times in
// 1000 draws, and each sign about 500 times; the limits leave wide room around that.
TEST(SeededRandom, BothSignsAndBothEndsOfSmallRanges) {
    SeededRandom random(7);
    int plus = 0, low = 0, high = 0;
    for (int i = 0; i < 1000; ++i) {
        plus += random.sign() > 0;
        auto n = random.integer(3, 5);
        ASSERT_GE(n, 3);
        ASSERT_LE(n, 5);
        low += n == 3;
        high += n == 5;
    }
    EXPECT_GT(plus, 400);
    EXPECT_LT(plus, 600);
    EXPECT_GT(low, 250);
    EXPECT_GT(high, 250);
}

// Only start and velocity vary. The fixed restitution and friction scale the speed at a bounce by
// 0.9 · 0.99 = 0.891, which the bounce tests rely on.
WatermarkProfile still_profile(std::int64_t x, std::int64_t y, double vx, double vy) {
    WatermarkProfile profile;
    profile.start_x = x;
    profile.start_y = y;
    profile.velocity_x = vx;
    profile.velocity_y = vy;
    profile.angle_start = 2.0;
    profile.angular_velocity = 5.0;
    profile.restitution = 0.9;
    profile.friction = 0.99;
    profile.angle_phase = 0.25;
    return profile;
}

// Expected angle before the first bounce: a 3° sine around the start angle, with 0.75 cycles over
// the whole video, as step · dt is the share of it that has passed. The angular velocity is left
// out because it takes effect only from a bounce on.
double sway(const WatermarkProfile& p, int step, double dt) {
    return p.angle_start + 3.0 * std::sin(step * dt * 2.0 * std::numbers::pi * 0.75 + p.angle_phase);
}

// The angle goes through the normalisation, which may change its last bits.
void expect_state(const WatermarkState& state, std::int64_t x, std::int64_t y, double angle) {
    EXPECT_EQ(state.x, x);
    EXPECT_EQ(state.y, y);
    EXPECT_NEAR(state.angle, angle, 1e-12);
}

// 100 frames, dt = 0.01: the block moves 10 px per frame to the right.
TEST(WatermarkPath, RightEdgeBounce) {
    const WatermarkProfile p = still_profile(500, 200, 1000, 0);
    auto states = precompute_watermark_states(p, 100);
    ASSERT_EQ(states.size(), 100u);
    // x = 530 is the first position past 520: pushed back to 519, one pixel inside.
    const std::int64_t xs[] = {500, 510, 520, 519};
    for (int s = 0; s < 4; ++s) EXPECT_EQ(states[s].x, xs[s]) << s;
    // The bounce reverses the speed and damps it to −891, so the next x is 519 − 8.91 = 510.09,
    // rounded to 510.
    const double bounced_vx = -1000 * 0.9 * 0.99;
    EXPECT_EQ(states[4].x, std::lround(519 + bounced_vx * 0.01));
    EXPECT_EQ(states[4].y, 200);
    // Before the bounce only the sway; a pure side hit has no torque, so after it the block turns
    // by ω·dt per frame.
    for (int s = 0; s < 3; ++s) EXPECT_NEAR(states[s].angle, sway(p, s, 0.01), 1e-12) << s;
    // The turn already applies in the frame of the hit, on top of that frame's sway.
    EXPECT_NEAR(states[3].angle, sway(p, 3, 0.01) + 5.0 * 0.01, 1e-12);
    // From here the sway is no longer added, so the difference between frames is constant.
    for (int s = 4; s < 10; ++s) EXPECT_NEAR(states[s].angle - states[s - 1].angle, 0.05, 1e-9) << s;
}

TEST(WatermarkPath, CornerHitSpinsAndClampsTheTurnRate) {
    // The largest positions inside the frame are x = 520 and y = 540, so both edges are passed in
    // the same step.
    const WatermarkProfile p = still_profile(500, 520, 1000, 1000);
    WatermarkPath path(p, 100);
    std::vector<WatermarkState> states;
    // The first call returns the start state, so states[s] belongs to step s.
    for (int s = 0; s < 6; ++s) states.push_back(path.next());
    // At step 2 the block only touches the edges, which is not a hit yet.
    EXPECT_FALSE(states[2].x == 519);
    // Step 3: box (530, 550)–(1290, 730) leaves at the corner; contact (1280, 720), centre (910, 640),
    // torque (370·(−1000) − 80·(−1000)) / 760 ≈ −381.6, so ω = 5 − 1068.4 is held at −180.
    expect_state(states[3], 519, 539, sway(p, 3, 0.01) - 1.8);
    EXPECT_TRUE(path.bounced());
    EXPECT_NEAR(states[4].angle - states[3].angle, -1.8, 1e-9);
    // Each axis is damped once, although two edges were hit in the same step.
    const double v = -1000 * 0.9 * 0.99;
    EXPECT_EQ(states[4].x, std::lround(519 + v * 0.01));
    EXPECT_EQ(states[4].y, std::lround(539 + v * 0.01));
}

TEST(WatermarkPath, LeftAndTopEdgesPushBackInside) {
    struct Case {
        WatermarkProfile profile;
        // The first step at which the block is past the edge. In the first row x is exactly 0 at
        // step 2 and still counts as inside; a hit there would have turned the block back before
        // step 3.
        int step;
        std::int64_t x;
        std::int64_t y;
    };
    const Case cases[] = {
        {still_profile(20, 200, -1000, 0), 3, 1, 200},    // x = −10 → 1
        {still_profile(300, 25, 0, -1000), 3, 300, 1},    // y = −5 → 1
        {still_profile(300, 535, 0, 1000), 1, 300, 539},  // bottom 725 → 720 − 1
    };
    for (const Case& c : cases) {
        auto states = precompute_watermark_states(c.profile, 100);
        EXPECT_EQ(states[c.step].x, c.x);
        EXPECT_EQ(states[c.step].y, c.y);
    }
}

// Velocities are per whole video: half-way through, a short and a long video agree.
TEST(WatermarkPath, SameDistanceWhateverTheFrameCount) {
    // Half-way the block has moved 352 and 180 px, to (372, 210), and has met no edge. This is
    // needed for equal positions, as the moment of a bounce depends on the step length.
    const WatermarkProfile p = still_profile(20, 30, 704, 360);
    auto short_video = precompute_watermark_states(p, 100);
    auto long_video = precompute_watermark_states(p, 10000);
    EXPECT_EQ(short_video[50].x, 372);
    EXPECT_EQ(short_video[50].y, 210);
    EXPECT_EQ(long_video[5000].x, short_video[50].x);
    EXPECT_EQ(long_video[5000].y, short_video[50].y);
}

// The angle range is half open: −180 may occur, 180 may not. Positions get one pixel of tolerance
// on each side.
TEST(WatermarkPath, AnglesStayNormalisedOverLongBouncyPaths) {
    for (std::uint64_t seed : {1u, 2u, 3u, 99u}) {
        SeededRandom random(seed);
        WatermarkProfile p = random_watermark_profile(random);
        WatermarkPath path(p, 20000);
        for (int s = 0; s < 20000; ++s) {
            WatermarkState state = path.next();
            ASSERT_GE(state.angle, -180.0);
            ASSERT_LT(state.angle, 180.0);
            ASSERT_GE(state.x, -1);
            ASSERT_LE(state.x, 1280 - 760 + 1);
            ASSERT_GE(state.y, -1);
            ASSERT_LE(state.y, 720 - 180 + 1);
        }
        // Without a bounce the checks above would prove little, so each seed has to produce one.
        EXPECT_TRUE(path.bounced());
    }
}

TEST(WatermarkPath, ShortVideos) {
    const WatermarkProfile p = still_profile(100, 100, 800, 400);
    auto two = precompute_watermark_states(p, 2);  // dt = 1/2
    ASSERT_EQ(two.size(), 2u);
    expect_state(two[1], 500, 300, sway(p, 1, 0.5));
    // The start state does not depend on the step length, so a one-frame video equals the first
    // frame of a longer one.
    EXPECT_EQ(precompute_watermark_states(p, 1), std::vector<WatermarkState>{two[0]});
    EXPECT_TRUE(precompute_watermark_states(p, 0).empty());
}

TEST(FastWatermarkState, LastStateOfItsOwnShorterPath) {
    const WatermarkProfile p = still_profile(100, 100, 800, 400);
    // A negative frame number gives a default state instead of running a path.
    EXPECT_EQ(fast_watermark_state(p, -1, 10), WatermarkState{});
    expect_state(fast_watermark_state(p, 0, 10), 100, 100, sway(p, 0, 0.5));
    // Its time step is 1/(f + 1), so it is not the precomputed state of a longer video.
    EXPECT_EQ(fast_watermark_state(p, 1, 10), precompute_watermark_states(p, 2)[1]);
    // With two frames the step is 1/2 and x = 100 + 400 = 500; with ten it is 1/10 and x = 180.
    EXPECT_NE(fast_watermark_state(p, 1, 10), precompute_watermark_states(p, 10)[1]);
}

// The index is frame div (count div 5), modulo 5, with a share of at least one frame. For 12
// frames the share is 2: frame 9 gives 4, and frame 10 gives 5, which wraps to 0. For 3 frames the
// share would be 0, so it is raised to 1.
TEST(WatermarkMessages, EachStaysAFifthOfTheVideo) {
    struct Case {
        std::int64_t frame;
        std::int64_t count;
        std::size_t index;
    };
    const Case cases[] = {
        {0, 100, 0},
        {19, 100, 0},
        {20, 100, 1},
        {79, 100, 3},
        {99, 100, 4},
        {0, 3, 0},
        {1, 3, 1},
        {2, 3, 2},  // fewer than five frames
        {10, 12, 0},
        {11, 12, 0},
        {9, 12, 4},  // 12 div 5 = 2 frames each, cycling
        {5'000'000'000, 10'000'000'000, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(watermark_message_index(c.frame, c.count), c.index) << c.frame;

    // The motion plays no part in the text, so it is all zero. The empty website must be replaced
    // by the default, and frame 99 of 100 selects the fifth message.
    WatermarkProfile p = still_profile(0, 0, 0, 0);
    p.website = "";
    p.messages = {"m0", "m1", "m2", "m3", "m4"};
    EXPECT_EQ(watermark_text(p, 99, 100, "daten.csv"),
              "Brivano Kavunde\n" + std::string(workbench::WATERMARK_WEBSITE_DEFAULT) + "\nm4\nQuelle: daten.csv");
}

// Exactly 640x480 gets no watermark; one larger side is enough to get it.
TEST(WatermarkMessages, OnlyVideosLargerThanVga) {
    EXPECT_FALSE(has_video_watermark(640, 480));
    EXPECT_TRUE(has_video_watermark(642, 480));
    EXPECT_TRUE(has_video_watermark(640, 482));
    EXPECT_TRUE(has_video_watermark(1280, 720));
}

}  // namespace
}  // namespace brivano::video
