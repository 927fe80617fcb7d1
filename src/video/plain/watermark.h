#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace brivano::video {

// The draws a watermark profile needs. The job uses a clock-seeded SeededRandom; tests give a
// fixed seed or script the draws.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // An integer in low … high, both ends included.
    virtual std::int64_t integer(std::int64_t low, std::int64_t high) = 0;
    // A real number in low … high.
    virtual double uniform(double low, double high) = 0;
    // +1 or −1 with equal chance.
    virtual int sign() = 0;
};

// 64-bit Mersenne Twister with the draws spelled out here rather than by the standard
// distributions, whose results differ between standard libraries: one seed, one path everywhere.
class SeededRandom final : public RandomSource {
public:
    explicit SeededRandom(std::uint64_t seed) : engine_(seed) {}
    std::int64_t integer(std::int64_t low, std::int64_t high) override;
    double uniform(double low, double high) override;
    int sign() override;

private:
    std::mt19937_64 engine_;
};

// The seed of a job: the current time in nanoseconds.
std::uint64_t clock_seed();

struct BlockSize {
    int width = 760;
    int height = 180;
};
inline constexpr BlockSize WATERMARK_BLOCK{};
inline constexpr std::size_t WATERMARK_MESSAGE_COUNT = 5;

// The random path and texts of one job's watermark. Velocities are in pixels and degrees per whole
// video, so the block travels as far in a short video as in a long one.
struct WatermarkProfile {
    std::int64_t start_x = 20;
    std::int64_t start_y = 30;
    double velocity_x = 0.0;
    double velocity_y = 0.0;
    double angle_start = 0.0;
    double angular_velocity = 0.0;
    double restitution = 0.9;
    double friction = 0.99;
    double angle_phase = 0.0;
    std::string website;
    std::array<std::string, WATERMARK_MESSAGE_COUNT> messages;
};

// Draws, in this order: start x (20 … 500), start y (30 … 520), the sign and size of vx
// (704 … 1216), the sign and size of vy (360 … 633.6), the start angle (−5 … 5), the angular
// velocity (−10 … 10), restitution (0.84 … 0.94), friction (0.985 … 0.997) and the sway phase
// (0 … 2π). An empty website text takes the default one.
WatermarkProfile random_watermark_profile(RandomSource& random, std::string_view website = {});

// Top-left corner on the 1280×720 surface and rotation in degrees (−180 ≤ angle < 180).
struct WatermarkState {
    std::int64_t x = 0;
    std::int64_t y = 0;
    double angle = 0.0;
    friend bool operator==(const WatermarkState&, const WatermarkState&) = default;
};

// The block's path over a video of `frame_count` frames, one state per call to next(), in
// constant memory: the frame sequencer steps it along with the frames. The simulation spans the
// unit interval of time (step 1/max(2, frames)); the block sways by ±3° until its first bounce,
// then turns steadily; a bounce off an edge reverses and damps the velocity on that axis, pushes
// the unrotated box one pixel inside, and changes the turn rate by the torque of the impact.
class WatermarkPath {
public:
    WatermarkPath(const WatermarkProfile& profile, std::int64_t frame_count, BlockSize block = WATERMARK_BLOCK);

    // The state of the next frame.
    WatermarkState next();
    // Frames simulated so far.
    std::int64_t frame() const { return step_; }
    // Whether the block has touched an edge yet.
    bool bounced() const { return bounced_; }

private:
    double x_, y_, vx_, vy_, angle_, omega_;
    double angle_start_, angle_phase_, restitution_, friction_;
    double dt_;
    double block_width_, block_height_;
    bool bounced_ = false;
    std::int64_t step_ = 0;
};

// All states of a video at once; only for short videos and tests, the job steps a WatermarkPath.
std::vector<WatermarkState> precompute_watermark_states(const WatermarkProfile& profile, std::int64_t frame_count,
                                                        BlockSize block = WATERMARK_BLOCK);

// The last state of a path of frame + 1 frames ((0, 0, 0) for a negative frame). Its time step
// differs from the whole video's, and so does its path.
WatermarkState fast_watermark_state(const WatermarkProfile& profile, std::int64_t frame, std::int64_t frame_count,
                                    BlockSize block = WATERMARK_BLOCK);

// Which of the five messages output frame f of n shows: each stays n div 5 frames, cycling.
std::size_t watermark_message_index(std::int64_t frame, std::int64_t frame_count);

// The four lines of the block: application name, website, the frame's message, "Quelle: " and
// the job's source label.
std::string watermark_text(const WatermarkProfile& profile, std::int64_t frame, std::int64_t frame_count,
                           std::string_view source_label);

// Whether a video of this output size carries the watermark: every size above 640×480.
bool has_video_watermark(std::int64_t width, std::int64_t height);

}  // namespace brivano::video
