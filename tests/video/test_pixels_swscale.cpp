// The own Lanczos scaler against libswscale's, which scaled the frames before it.
#include "video/plain/pixels.h"

#include <gtest/gtest.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdint>
#include <vector>

using namespace brivano::video;

namespace {

struct Difference {
    double mean = 0;
    int worst = 0;
};

// A frame-like picture: flat areas, hard-edged bars and a smooth ramp.
std::vector<std::uint8_t> frame_like(int width, int height) {
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &bgra[(static_cast<std::size_t>(y) * width + x) * 4];
            const bool bar = (y / 37) % 2 == 0 && x > 200 && x < 200 + (y * 7) % 900;
            p[0] = bar ? 200 : 255;
            p[1] = bar ? 40 : static_cast<std::uint8_t>(255 - x / 10);
            p[2] = bar ? 30 : static_cast<std::uint8_t>(255 - y / 6);
            p[3] = 255;
        }
    }
    return bgra;
}

Difference compare_with_swscale(int width, int height) {
    const int sw = 1280, sh = 720;
    const std::vector<std::uint8_t> source = frame_like(sw, sh);
    std::vector<std::uint8_t> ours(static_cast<std::size_t>(width) * height * 3);
    LanczosRgbScaler(sw, sh, width, height).scale(source.data(), sw * 4, ours.data());

    std::vector<std::uint8_t> theirs(ours.size());
    SwsContext* context =
        sws_getContext(sw, sh, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_RGB24,
                       SWS_LANCZOS | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    const std::uint8_t* in[1] = {source.data()};
    const int in_stride[1] = {sw * 4};
    std::uint8_t* out[1] = {theirs.data()};
    const int out_stride[1] = {width * 3};
    sws_scale(context, in, in_stride, 0, sh, out, out_stride);
    sws_freeContext(context);

    Difference difference;
    double sum = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const int d = std::abs(int(ours[i]) - int(theirs[i]));
        sum += d;
        difference.worst = std::max(difference.worst, d);
    }
    difference.mean = sum / static_cast<double>(ours.size());
    return difference;
}

}  // namespace

TEST(LanczosScaler, AgreesWithLibswscaleOnFrameSizes) {
    for (auto [width, height] : {std::pair{1920, 1080}, std::pair{2560, 1440}, std::pair{640, 480}}) {
        const Difference difference = compare_with_swscale(width, height);
        EXPECT_LT(difference.mean, 0.5) << width << "x" << height;
        // Shrinking, libswscale's filter is a little wider at the hard edges.
        EXPECT_LE(difference.worst, 24) << width << "x" << height;
    }
}
