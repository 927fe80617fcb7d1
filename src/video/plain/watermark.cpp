/*
 * Moves a text block across a 1280×720 surface, bouncing it off the edges, and chooses the words
 * it shows. A random source fills a WatermarkProfile; WatermarkPath copies its numbers and gives
 * one state per call, each built on the one before, so frames must be asked for in order. The
 * order of the random draws is part of the result: moving or adding one changes the later values
 * of the same seed.
 */
#include "video/plain/watermark.h"

#include "runtime/build_info.h"
#include "workbench/settings.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>

namespace brivano::video {

namespace {

constexpr double SURFACE_WIDTH = 1280.0;
constexpr double SURFACE_HEIGHT = 720.0;
constexpr double SWAY_DEGREES = 3.0;
constexpr double SWAY_CYCLES = 0.75;
constexpr double TORQUE_GAIN = 2.8;
constexpr double MAX_TURN = 180.0;

// Folds an angle into −180 up to but not including 180. 190 becomes 370, then 10, then −170; −190
// becomes −10, then 350, then 170, as fmod keeps the sign of its first argument.
double normalised_angle(double angle) {
    double turned = std::fmod(angle + 180.0, 360.0);
    if (turned < 0.0) turned += 360.0;
    // fmod of a tiny negative number plus 360 can round up to 360 itself.
    if (turned >= 360.0) turned -= 360.0;
    return turned - 180.0;
}

}  // namespace

std::int64_t SeededRandom::integer(std::int64_t low, std::int64_t high) {
    if (high <= low) return low;
    // Subtracting as unsigned numbers avoids signed overflow and still counts right below zero: −5
    // to 5 gives 11. The full range wraps to 0, which must not reach the % below.
    const std::uint64_t span = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low) + 1;
    if (span == 0) return static_cast<std::int64_t>(engine_());  // the whole 64-bit range
    // Rejection keeps every value equally likely.
    const std::uint64_t limit =
        std::numeric_limits<std::uint64_t>::max() - std::numeric_limits<std::uint64_t>::max() % span;
    // limit is a multiple of span. With 3-bit draws and a span of 3 it would be 6: draws 6 and 7
    // are repeated, otherwise 0 and 1 would come up three times and 2 only twice.
    std::uint64_t draw = engine_();
    while (draw >= limit) draw = engine_();
    return low + static_cast<std::int64_t>(draw % span);
}

double SeededRandom::uniform(double low, double high) {
    // A double holds 53 bits exactly, so dropping 11 of the 64 prevents rounding up to 1. A draw
    // of 2^63 gives 0.5.
    double unit = static_cast<double>(engine_() >> 11) * 0x1.0p-53;  // 53 random bits in [0, 1)
    return low + (high - low) * unit;
}

int SeededRandom::sign() { return (engine_() >> 63) != 0 ? 1 : -1; }

std::uint64_t clock_seed() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

WatermarkProfile random_watermark_profile(RandomSource& random, std::string_view website) {
    const std::int64_t width = WATERMARK_BLOCK.width;
    const std::int64_t height = WATERMARK_BLOCK.height;
    WatermarkProfile profile;
    profile.start_x = random.integer(20, std::max<std::int64_t>(20, 1280 - width - 20));
    profile.start_y = random.integer(30, std::max<std::int64_t>(20, 720 - height - 20));
    // Sign and size are drawn in separate statements because C++ leaves the order of two calls in
    // one product open, and the path could then depend on the compiler.
    int sign_x = random.sign();
    profile.velocity_x = sign_x * random.uniform(SURFACE_WIDTH * 0.55, SURFACE_WIDTH * 0.95);
    int sign_y = random.sign();
    profile.velocity_y = sign_y * random.uniform(SURFACE_HEIGHT * 0.5, SURFACE_HEIGHT * 0.88);
    profile.angle_start = random.uniform(-5.0, 5.0);
    profile.angular_velocity = random.uniform(-10.0, 10.0);
    profile.restitution = random.uniform(0.84, 0.94);
    profile.friction = random.uniform(0.985, 0.997);
    profile.angle_phase = random.uniform(0.0, 2.0 * std::numbers::pi);
    profile.website = website.empty() ? std::string(workbench::WATERMARK_WEBSITE_DEFAULT) : std::string(website);
    profile.messages = {std::string(runtime::APP_NAME), profile.website, "CSV, Excel und SQLite zu Brivano",
                        "Vorschau, Filter und Export lokal erzeugt", "Kontakt: " + std::string(runtime::CONTACT_EMAIL)};
    return profile;
}

WatermarkPath::WatermarkPath(const WatermarkProfile& profile, std::int64_t frame_count, BlockSize block)
    : x_(static_cast<double>(profile.start_x)),
      y_(static_cast<double>(profile.start_y)),
      vx_(profile.velocity_x),
      vy_(profile.velocity_y),
      angle_(profile.angle_start),
      omega_(profile.angular_velocity),
      angle_start_(profile.angle_start),
      angle_phase_(profile.angle_phase),
      restitution_(profile.restitution),
      friction_(profile.friction),
      dt_(1.0 / static_cast<double>(std::max<std::int64_t>(2, frame_count))),
      block_width_(block.width),
      block_height_(block.height) {}

WatermarkState WatermarkPath::next() {
    const double s = static_cast<double>(step_);
    if (!bounced_)
        angle_ = angle_start_ + SWAY_DEGREES * std::sin(s * dt_ * 2.0 * std::numbers::pi * SWAY_CYCLES + angle_phase_);
    else
        angle_ += omega_ * dt_;

    const double left = x_, top = y_, right = x_ + block_width_, bottom = y_ + block_height_;
    const bool hit_x = left < 0.0 || right > SURFACE_WIDTH;
    const bool hit_y = top < 0.0 || bottom > SURFACE_HEIGHT;
    if (hit_x || hit_y) {
        bounced_ = true;
        double contact_x = left < 0.0 ? left : right > SURFACE_WIDTH ? right : (left + right) / 2.0;
        double contact_y = top < 0.0 ? top : bottom > SURFACE_HEIGHT ? bottom : (top + bottom) / 2.0;
        contact_x = std::clamp(contact_x, 0.0, SURFACE_WIDTH);
        contact_y = std::clamp(contact_y, 0.0, SURFACE_HEIGHT);
        const double lever_x = contact_x - (left + right) / 2.0;
        const double lever_y = contact_y - (top + bottom) / 2.0;
        // Uses the velocities from before the bounce, so this must stay above the reversal. A hit
        // on one axis alone gives a torque of 0; a corner hit turns the block. For a 760×180 block
        // at (−4, −2) with velocity (−1000, −500) the levers are −376 and −88, the torque is
        // (−188000 + 88000) / 760, about −132, and omega_ ends at the clamp of −180.
        const double impulse_x = hit_x ? -vx_ : 0.0;
        const double impulse_y = hit_y ? -vy_ : 0.0;
        const double torque =
            (lever_x * impulse_y - lever_y * impulse_x) / std::max({block_width_, block_height_, 1.0});
        omega_ += TORQUE_GAIN * torque;
        if (hit_x) {
            vx_ = -vx_ * restitution_;
            // Puts the box one pixel inside: a left edge at −4 moves to 1. If it stayed outside,
            // the damped way back could be too short and the next call would reverse the velocity
            // outwards again.
            if (left < 0.0)
                x_ += -left + 1.0;
            else if (right > SURFACE_WIDTH)
                x_ -= right - SURFACE_WIDTH + 1.0;
        }
        if (hit_y) {
            vy_ = -vy_ * restitution_;
            if (top < 0.0)
                y_ += -top + 1.0;
            else if (bottom > SURFACE_HEIGHT)
                y_ -= bottom - SURFACE_HEIGHT + 1.0;
        }
        vx_ *= friction_;
        vy_ *= friction_;
        omega_ = std::clamp(omega_, -MAX_TURN, MAX_TURN);
        angle_ += omega_ * dt_;
    }
    angle_ = normalised_angle(angle_);

    WatermarkState state{static_cast<std::int64_t>(std::nearbyint(x_)), static_cast<std::int64_t>(std::nearbyint(y_)),
                         angle_};
    // Moves only after the state is taken, so an overshoot is corrected by the next call before it
    // is returned.
    x_ += vx_ * dt_;
    y_ += vy_ * dt_;
    ++step_;
    return state;
}

std::vector<WatermarkState> precompute_watermark_states(const WatermarkProfile& profile, std::int64_t frame_count,
                                                        BlockSize block) {
    std::vector<WatermarkState> states;
    if (frame_count <= 0) return states;
    states.reserve(static_cast<std::size_t>(frame_count));
    WatermarkPath path(profile, frame_count, block);
    for (std::int64_t f = 0; f < frame_count; ++f) states.push_back(path.next());
    return states;
}

WatermarkState fast_watermark_state(const WatermarkProfile& profile, std::int64_t frame, std::int64_t frame_count,
                                    BlockSize block) {
    if (frame < 0) return {};
    WatermarkPath path(profile, frame + 1, block);
    WatermarkState state;
    for (std::int64_t f = 0; f <= frame; ++f) state = path.next();
    return state;
}

std::size_t watermark_message_index(std::int64_t frame, std::int64_t frame_count) {
    // 300 frames give 60 per text: frame 59 shows the first, frame 60 the second. With 303 frames
    // it is still 60, so frame 300 starts again at the first. Below 5 frames the max keeps the
    // divisor from being 0.
    const std::int64_t per_message = std::max<std::int64_t>(1, frame_count / 5);
    const std::int64_t index = (std::max<std::int64_t>(0, frame) / per_message) % 5;
    return static_cast<std::size_t>(index);
}

std::string watermark_text(const WatermarkProfile& profile, std::int64_t frame, std::int64_t frame_count,
                           std::string_view source_label) {
    std::string website = profile.website.empty() ? std::string(workbench::WATERMARK_WEBSITE_DEFAULT) : profile.website;
    return std::string(runtime::APP_NAME) + "\n" + website + "\n" +
           profile.messages[watermark_message_index(frame, frame_count)] + "\nQuelle: " + std::string(source_label);
}

// One side is enough: 641×100 gets the block, 640×480 does not.
bool has_video_watermark(std::int64_t width, std::int64_t height) { return width > 640 || height > 480; }

}  // namespace brivano::video
