// The own Lanczos scaler against libswscale's, which scaled the frames before it.
#include "video/plain/pixels.h"

#include <gtest/gtest.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using namespace brivano::video;

namespace {

// Both figures count single channel bytes, not pixels: worst is the largest absolute difference of
// one byte, mean the average over all bytes compared.
struct Difference {
    double mean = 0;
    int worst = 0;
};

// A frame-like picture: flat areas, hard-edged bars and a smooth ramp.
std::vector<std::uint8_t> frame_like(int width, int height) {
    // Widening to size_t comes first, so the whole product is computed in size_t and not in int.
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &bgra[(static_cast<std::size_t>(y) * width + x) * 4];
            // Bars lie in every other band of 37 rows, and their right edge moves by 7 columns a
            // row: in row 10 the bar covers x = 201 to 269. Pictures narrower than 202 columns,
            // such as 64×48, get the ramp alone.
            const bool bar = (y / 37) % 2 == 0 && x > 200 && x < 200 + (y * 7) % 900;
            p[0] = bar ? 200 : 255;
            // Green falls by one level every 10 columns and red by one every 6 rows. At 1920×1080
            // they end at 64 and 76, so the ramp does not wrap around there.
            p[1] = bar ? 40 : static_cast<std::uint8_t>(255 - x / 10);
            p[2] = bar ? 30 : static_cast<std::uint8_t>(255 - y / 6);
            p[3] = 255;
        }
    }
    return bgra;
}

// The source stays at 1280×720 and the target size alone varies, so the arguments decide whether
// the scalers enlarge or shrink.
Difference compare_with_swscale(int width, int height) {
    const int sw = 1280, sh = 720;
    const std::vector<std::uint8_t> source = frame_like(sw, sh);
    std::vector<std::uint8_t> ours(static_cast<std::size_t>(width) * height * 3);
    // The stride is given in bytes, 1280·4 = 5120. The result is packed without row padding, as is
    // the buffer libswscale fills below, so both can be compared by index.
    LanczosRgbScaler(sw, sh, width, height).scale(source.data(), sw * 4, ours.data());

    std::vector<std::uint8_t> theirs(ours.size());
    // The two extra flags ask libswscale for exact rounding and full horizontal chroma. Without
    // them its own shortcuts would be counted as differences of the scaler under test.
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
        // The subtraction is done in int, so 10 against 14 gives 4 and not a wrapped byte.
        const int d = std::abs(int(ours[i]) - int(theirs[i]));
        sum += d;
        difference.worst = std::max(difference.worst, d);
    }
    difference.mean = sum / static_cast<double>(ours.size());
    return difference;
}

}  // namespace

TEST(LanczosScaler, AgreesWithLibswscaleOnFrameSizes) {
    // Two sizes enlarge, by 1.5 and by 2. The third shrinks by 2 across and by 1.5 down, so a
    // mix-up of the two axes would show there.
    for (auto [width, height] : {std::pair{1920, 1080}, std::pair{2560, 1440}, std::pair{640, 480}}) {
        const Difference difference = compare_with_swscale(width, height);
        // The mean catches a small error spread over the whole picture, which the generous limit
        // for a single byte below would let through.
        EXPECT_LT(difference.mean, 0.5) << width << "x" << height;
        // Shrinking, libswscale's filter is a little wider at the hard edges.
        EXPECT_LE(difference.worst, 24) << width << "x" << height;
    }
}

namespace {

// The frame-like picture as packed RGB, with a band of noise where neighbours differ most.
std::vector<std::uint8_t> frame_like_rgb(int width, int height) {
    // The noise starts from a fixed value, so a given size yields the same picture in every run
    // and a failure can be repeated.
    const std::vector<std::uint8_t> bgra = frame_like(width, height);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    std::uint32_t noise = 12345;
    for (std::size_t i = 0, n = static_cast<std::size_t>(width) * height; i < n; ++i) {
        // BGRA keeps red at index 2 and blue at index 0. The two swap places here and alpha is
        // dropped.
        rgb[3 * i] = bgra[4 * i + 2];
        rgb[3 * i + 1] = bgra[4 * i + 1];
        rgb[3 * i + 2] = bgra[4 * i];
        // The division gives the row, so the noise covers rows 0 to 15. Pictures of at most 16
        // rows, such as 7×5, are noise throughout.
        if (i / static_cast<std::size_t>(width) < 16) {
            for (int c = 0; c < 3; ++c) {
                // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The top
                // byte is taken because the low bits of such a generator repeat after few steps.
                noise = noise * 1664525u + 1013904223u;
                rgb[3 * i + c] = static_cast<std::uint8_t>(noise >> 24);
            }
        }
    }
    return rgb;
}

// Chroma covers both colour planes together, so an error in one of them is averaged over the two.
struct PlaneDifference {
    Difference luma, chroma;
};

PlaneDifference compare_yuv_with_swscale(int width, int height) {
    const std::vector<std::uint8_t> rgb = frame_like_rgb(width, height);
    // An odd side is rounded up, so that the last column or row has a chroma sample too: 7 columns
    // give 4.
    const int chroma_width = (width + 1) / 2, chroma_height = (height + 1) / 2;
    const std::size_t luma_bytes = static_cast<std::size_t>(width) * height;
    const std::size_t chroma_bytes = static_cast<std::size_t>(chroma_width) * chroma_height;
    // Eight bytes behind the planes hold a marker that the conversion must leave alone. For 64×48
    // the planes take 3072 + 2·768 = 4608 bytes of the 4616.
    std::vector<std::uint8_t> ours(luma_bytes + 2 * chroma_bytes + 8, 0xee);
    rgb_to_yuv420(rgb.data(), width, height, ours.data());
    // EXPECT is needed here: a fatal assertion returns without a value and so does not compile in
    // a function that returns a result.
    for (std::size_t i = luma_bytes + 2 * chroma_bytes; i < ours.size(); ++i)
        EXPECT_EQ(ours[i], 0xee) << "past the end";

    // Area averaging is libswscale's 2×2 mean for 4:2:0 chroma.
    std::vector<std::uint8_t> theirs(luma_bytes + 2 * chroma_bytes);
    SwsContext* context = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, AV_PIX_FMT_YUV420P,
                                         SWS_AREA | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    const std::uint8_t* in[1] = {rgb.data()};
    const int in_stride[1] = {width * 3};
    // The three planes follow each other without gaps, at offsets 0, 3072 and 3840 for 64×48. This
    // is the layout rgb_to_yuv420 writes, so equal indexes mean equal samples.
    std::uint8_t* out[3] = {theirs.data(), theirs.data() + luma_bytes, theirs.data() + luma_bytes + chroma_bytes};
    const int out_stride[3] = {width, chroma_width, chroma_width};
    sws_scale(context, in, in_stride, 0, height, out, out_stride);
    sws_freeContext(context);

    // Measures the half-open range from…to of both buffers. The range must not be empty, since its
    // length is the divisor.
    auto difference = [&](std::size_t from, std::size_t to) {
        Difference d;
        double sum = 0;
        for (std::size_t i = from; i < to; ++i) {
            const int delta = std::abs(int(ours[i]) - int(theirs[i]));
            sum += delta;
            d.worst = std::max(d.worst, delta);
        }
        d.mean = sum / static_cast<double>(to - from);
        return d;
    };
    return {difference(0, luma_bytes), difference(luma_bytes, luma_bytes + 2 * chroma_bytes)};
}

}  // namespace

TEST(RgbToYuv420, AgreesWithLibswscaleAtFrameSizes) {
    // Frames are always of even sizes (the video format rounds them down).
    for (auto [width, height] : {std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{640, 480}, std::pair{64, 48}}) {
        const PlaneDifference difference = compare_yuv_with_swscale(width, height);
        // No sample may be off by more than one level, so the mean limit of 0.1 below says that at
        // most one sample in ten may differ at all.
        EXPECT_LE(difference.luma.worst, 1) << width << "x" << height;
        EXPECT_LE(difference.luma.mean, 0.1) << width << "x" << height;
        EXPECT_LE(difference.chroma.worst, 1) << width << "x" << height;
        EXPECT_LE(difference.chroma.mean, 0.1) << width << "x" << height;
    }
}

TEST(RgbToYuv420, AnOddBorderCountsAsRepeated) {
    // libswscale resamples the chroma of odd sizes (7 columns to 4) instead; here an odd picture
    // gives what the picture with its last column and row repeated gives.
    for (auto [width, height] : {std::pair{7, 5}, std::pair{641, 361}, std::pair{1, 1}, std::pair{3, 2}}) {
        const std::vector<std::uint8_t> rgb = frame_like_rgb(width, height);
        // Odd sides grow by one and even ones stay: 7×5 becomes 8×6, 3×2 becomes 4×2.
        const int even_width = width + width % 2, even_height = height + height % 2;
        std::vector<std::uint8_t> padded(static_cast<std::size_t>(even_width) * even_height * 3);
        for (int y = 0; y < even_height; ++y) {
            for (int x = 0; x < even_width; ++x) {
                // Clamping repeats the border: in the 7×5 picture, column 7 reads column 6 and row
                // 5 reads row 4.
                const std::size_t from =
                    (static_cast<std::size_t>(std::min(y, height - 1)) * width + std::min(x, width - 1)) * 3;
                std::copy_n(&rgb[from], 3, &padded[(static_cast<std::size_t>(y) * even_width + x) * 3]);
            }
        }
        // The odd picture and its padded twin have chroma planes of the same size, 4·3 = 12
        // samples each for 7×5, so one count serves both.
        const std::size_t chroma = static_cast<std::size_t>(even_width / 2) * (even_height / 2);
        std::vector<std::uint8_t> odd(static_cast<std::size_t>(width) * height + 2 * chroma + 4, 0xee);
        std::vector<std::uint8_t> even(static_cast<std::size_t>(even_width) * even_height + 2 * chroma);
        rgb_to_yuv420(rgb.data(), width, height, odd.data());
        rgb_to_yuv420(padded.data(), even_width, even_height, even.data());
        // Luma is compared pixel by pixel because the rows have different lengths. The repeated
        // column and row exist in the padded picture alone and are left out.
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                ASSERT_EQ(odd[static_cast<std::size_t>(y) * width + x],
                          even[static_cast<std::size_t>(y) * even_width + x])
                    << width << "x" << height << " luma " << x << "," << y;
            }
        }
        const std::size_t odd_luma = static_cast<std::size_t>(width) * height;
        const std::size_t even_luma = static_cast<std::size_t>(even_width) * even_height;
        // Chroma starts behind each picture's own luma, at 35 for 7×5 and at 48 for 8×6, hence the
        // two offsets.
        for (std::size_t i = 0; i < 2 * chroma; ++i)
            ASSERT_EQ(odd[odd_luma + i], even[even_luma + i]) << width << "x" << height << " chroma " << i;
        for (std::size_t i = odd_luma + 2 * chroma; i < odd.size(); ++i) ASSERT_EQ(odd[i], 0xee) << "past the end";
    }
}

TEST(RgbToYuv420, LimitedRangeOfTheExtremes) {
    // Black, white and the primaries: Y 16…235, chroma 16…240 around 128.
    const std::vector<std::uint8_t> rgb = {0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255};
    // One row of four pixels gives 4 luma samples, then 2 samples of U and 2 of V. The single row
    // still gets a full chroma row.
    std::vector<std::uint8_t> yuv(4 + 2 + 2);
    rgb_to_yuv420(rgb.data(), 4, 1, yuv.data());
    EXPECT_EQ(yuv[0], 16);
    EXPECT_EQ(yuv[1], 235);
    EXPECT_EQ(yuv[2], 81);  // red: 16 + 219·0.299
    EXPECT_EQ(yuv[3], 41);  // blue
    // Black and white: no colour; red beside blue: the mean of half red and half blue.
    EXPECT_EQ(yuv[4], 128);
    EXPECT_EQ(yuv[6], 128);
    // Red has U near 90 and blue 240, which average to 165. For V it is 240 and about 110, which
    // average to 175.
    EXPECT_EQ(yuv[5], 165);
    EXPECT_EQ(yuv[7], 175);
}

TEST(Yuv420ToBgraWithWhite, IsAtLeastAsTrueAsLibswscalesConversionBlended) {
    // A background video's frames were converted by libswscale and then blended with white. The
    // one pass lands within a few levels of that, and nearer to the picture the YUV was made from
    // (libswscale's fast conversion rounds coarsely; 4:2:0 itself loses detail at hard edges): at
    // the surface's size and a small one, over the whole strength range.
    for (auto [width, height] : {std::pair{1280, 720}, std::pair{64, 48}}) {
        const std::vector<std::uint8_t> picture = frame_like(width, height);
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
        // The YUV is made from this same picture, so the picture can serve below as the truth both
        // conversions are measured against.
        pack_bgra_to_rgb(picture.data(), width * 4, width, height, rgb.data());
        const std::size_t luma = static_cast<std::size_t>(width) * height;
        // Half of the luma size is enough for both chroma planes because the two sizes tested are
        // even.
        std::vector<std::uint8_t> yuv(luma + luma / 2);
        rgb_to_yuv420(rgb.data(), width, height, yuv.data());

        std::vector<std::uint8_t> converted(luma * 4);
        SwsContext* context = sws_getContext(width, height, AV_PIX_FMT_YUV420P, width, height, AV_PIX_FMT_BGRA,
                                             SWS_BICUBIC, nullptr, nullptr, nullptr);
        const std::uint8_t* in[3] = {yuv.data(), yuv.data() + luma, yuv.data() + luma + luma / 4};
        const int in_stride[3] = {width, width / 2, width / 2};
        std::uint8_t* out[1] = {converted.data()};
        const int out_stride[1] = {width * 4};
        sws_scale(context, in, in_stride, 0, height, out, out_stride);
        sws_freeContext(context);

        // The libswscale conversion does not depend on the strength, so it is made once per size
        // and blended anew here.
        for (double strength : {1.0, 0.55, 0.0}) {
            const std::string what =
                std::to_string(width) + "x" + std::to_string(height) + " strength " + std::to_string(strength);
            std::vector<std::uint8_t> libswscale(luma * 4), original(luma * 4), ours(luma * 4);
            blend_bgra_with_white(converted.data(), width * 4, width, height, strength, libswscale.data(), width * 4);
            blend_bgra_with_white(picture.data(), width * 4, width, height, strength, original.data(), width * 4);
            yuv420_to_bgra_with_white(yuv.data(), width, height, strength, ours.data(), width * 4);
            int worst = 0;
            double ours_off = 0, libswscale_off = 0;
            for (std::size_t i = 0; i < ours.size(); ++i) {
                // Every fourth byte is alpha, which must be opaque. It stays out of the sums,
                // hence the divisor luma·3 further down.
                if (i % 4 == 3) {
                    ASSERT_EQ(ours[i], 255) << i;
                    continue;
                }
                worst = std::max(worst, std::abs(int(ours[i]) - int(libswscale[i])));
                ours_off += std::abs(int(ours[i]) - int(original[i]));
                libswscale_off += std::abs(int(libswscale[i]) - int(original[i]));
            }
            EXPECT_LE(worst, 3) << what;
            // Both sums run over the same bytes, so they compare without averaging. Equality has
            // to pass, since at strength 0 both results are white.
            EXPECT_LE(ours_off, libswscale_off) << what;
            EXPECT_LE(ours_off / static_cast<double>(luma * 3), 0.6) << what;
            if (strength == 0.0) {
                EXPECT_EQ(ours, original) << what;  // all white
            }
        }
    }
}
