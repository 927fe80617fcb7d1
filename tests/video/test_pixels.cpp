/*
 * Checks the pixel routines against slow references in double precision and against each other.
 * Test images are generated from their size alone, so a failure repeats with the same bytes. The
 * reference path turns the Lanczos kernel into weights per output position, applies them along
 * rows and then columns, and rounds only at the end, in RGB or after conversion to YUV. The fast
 * and portable scalers must stay within one level of it, while packing, direct YUV conversion and
 * flat colours must match exactly. Bytes of 0xee behind some outputs reveal writes past the end.
 */
#include "video/plain/pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace brivano::video;

namespace {

// B, G, R, A rows with `padding` spare bytes at each row's end; noise or hard-edged blocks.
struct Bgra {
    int width = 0;
    int height = 0;
    // Bytes from one row to the next, at least 4 * width. Offsets must use it rather than the
    // width, or a padded image shears from the second row on.
    int stride = 0;
    std::vector<std::uint8_t> bytes;
    // Channel 0 is B, 1 is G, 2 is R and 3 is A, so callers that want R, G, B order pass 2 - c.
    std::uint8_t at(int x, int y, int channel) const {
        return bytes[static_cast<std::size_t>(y) * stride + 4 * x + channel];
    }
};

Bgra make_image(int width, int height, bool blocks, int padding = 0) {
    Bgra image{width, height, width * 4 + padding, {}};
    // Spare bytes keep the value 0x5a, since the loop below writes pixels only; a routine that
    // reads them as pixels gives a visible difference.
    image.bytes.assign(static_cast<std::size_t>(image.stride) * height, 0x5a);
    // The seed depends on the size only, so two calls with equal sizes give the same noise,
    // whatever the padding.
    std::uint32_t state = 12345u + static_cast<std::uint32_t>(width * 31 + height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 4; ++c) {
                // A linear congruential step whose unsigned overflow wraps by definition. The top
                // byte is taken because the low bits of such a generator repeat after short
                // periods.
                state = state * 1664525u + 1013904223u;
                std::uint8_t value = static_cast<std::uint8_t>(state >> 24);
                // Blocks of 0 and 255 make the strongest ringing, which must be clamped.
                if (blocks) value = (((x / 3) + (y / 2) + c) % 2) ? 255 : 0;
                image.bytes[static_cast<std::size_t>(y) * image.stride + 4 * x + c] = c == 3 ? 255 : value;
            }
        }
    }
    return image;
}

// The three-lobed Lanczos kernel, sinc(x) * sinc(x / 3) written as one fraction. It is 1 at zero,
// 0 at the other whole numbers and negative between 1 and 2, which is where the ringing comes
// from.
double lanczos(double x) {
    x = std::abs(x);
    // Takes the limit at zero, where the fraction below would be 0 / 0.
    if (x < 1e-12) return 1.0;
    if (x >= 3.0) return 0.0;
    return 3.0 * std::sin(M_PI * x) * std::sin(M_PI * x / 3.0) / (M_PI * M_PI * x * x);
}

// Weights of output position o over all source positions (borders repeated), straight from the
// kernel's definition.
std::vector<double> reference_weights(int source_size, int size, int o) {
    const double scale = static_cast<double>(source_size) / size;
    // Shrinking widens the kernel so that source pixels between the outputs still count: 16 to 8
    // gives a stretch of 2 and a reach of 6 source pixels to each side. Enlarging keeps the reach
    // at 3.
    const double stretch = std::max(1.0, scale);
    // Maps pixel centres, not corners: for 12 to 18, output 0 lies at 0.5 * 2/3 - 0.5, about
    // -0.17, slightly left of the first source centre.
    const double centre = (o + 0.5) * scale - 0.5;
    std::vector<double> weights(static_cast<std::size_t>(source_size), 0.0);
    double sum = 0;
    for (int i = static_cast<int>(std::floor(centre - 3 * stretch));
         i <= static_cast<int>(std::ceil(centre + 3 * stretch)); ++i) {
        const double w = lanczos((i - centre) / stretch);
        // Positions beyond a border fold onto the border pixel, which is what repeating it means.
        // Adding is needed because several i can land on one index: with a centre of -0.17, those
        // from -4 to 0 land on index 0.
        weights[static_cast<std::size_t>(std::clamp(i, 0, source_size - 1))] += w;
        sum += w;
    }
    // Sampled kernel values seldom add up to exactly 1. Without this division a flat colour would
    // change its level with the output position.
    for (double& w : weights) w /= sum;
    return weights;
}

// R, G, B rows of the reference: separable, in double, clamped to 0…255 once at the end unless
// `clamp` is false (and rounded by reference_scale).
std::vector<double> reference_scale_exact(const Bgra& image, int width, int height, bool clamp = true) {
    std::vector<std::vector<double>> wx, wy;
    for (int x = 0; x < width; ++x) wx.push_back(reference_weights(image.width, width, x));
    for (int y = 0; y < height; ++y) wy.push_back(reference_weights(image.height, height, y));
    std::vector<double> rows(static_cast<std::size_t>(image.height) * width * 3);
    for (int sy = 0; sy < image.height; ++sy) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                for (int sx = 0; sx < image.width; ++sx) {
                    // 2 - c turns the B, G, R order of the source into R, G, B. Skipping zero
                    // weights saves time and leaves the sum as it is.
                    if (wx[x][sx] != 0.0) sum += wx[x][sx] * image.at(sx, sy, 2 - c);
                }
                // Kept unclamped: overshoot from the row pass must reach the column pass, where
                // negative weights can cancel part of it. Clamping here would give a different
                // filter.
                rows[(static_cast<std::size_t>(sy) * width + x) * 3 + c] = sum;
            }
        }
    }
    std::vector<double> out(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int i = 0; i < width * 3; ++i) {
            double sum = 0;
            for (int sy = 0; sy < image.height; ++sy) {
                if (wy[y][sy] != 0.0) sum += wy[y][sy] * rows[static_cast<std::size_t>(sy) * width * 3 + i];
            }
            out[static_cast<std::size_t>(y) * width * 3 + i] = clamp ? std::clamp(sum, 0.0, 255.0) : sum;
        }
    }
    return out;
}

std::vector<std::uint8_t> reference_scale(const Bgra& image, int width, int height) {
    const std::vector<double> exact = reference_scale_exact(image, width, height);
    std::vector<std::uint8_t> out(exact.size());
    // Needs the clamped form of the exact result; a value such as -3 or 260 would wrap in the cast
    // to a byte.
    for (std::size_t i = 0; i < exact.size(); ++i) out[i] = static_cast<std::uint8_t>(std::lround(exact[i]));
    return out;
}

// YUV 4:2:0 of the reference's exact (unrounded) RGB: BT.601 limited range, chroma from each 2×2
// block's mean, rounded once. The RGB is clamped to 0…255, or with `clamp_in_rgb` false left as
// the filter made it, and luma and chroma clamped to 16…235 and 16…240 instead.
std::vector<std::uint8_t> reference_yuv(const Bgra& image, int width, int height, bool clamp_in_rgb = true) {
    const std::vector<double> rgb = reference_scale_exact(image, width, height, clamp_in_rgb);
    // Width and height must be even here. An odd last column or row would get no chroma, unlike in
    // rgb_to_yuv420, whose output rounds the halves up.
    const int half = width / 2;
    std::vector<std::uint8_t> yuv(static_cast<std::size_t>(width) * height +
                                  2 * static_cast<std::size_t>(half) * (height / 2));
    auto at = [&](int x, int y, int c) { return rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c]; };
    // The luma factors add up to 56284, so white gives 16 + 255 * 56284 / 65536, just above 235.
    // RGB already clamped to 0…255 therefore loses nothing noticeable here; the clamp matters for
    // unclamped RGB.
    auto luma = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 16.0, 235.0))); };
    auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 16.0, 240.0))); };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            yuv[static_cast<std::size_t>(y) * width + x] =
                luma(16 + (16829 * at(x, y, 0) + 33039 * at(x, y, 1) + 6416 * at(x, y, 2)) / 65536);
        }
    }
    // The planes follow each other without gaps: width * height bytes of luma, then U and V with a
    // quarter of that each.
    std::uint8_t* u = yuv.data() + static_cast<std::size_t>(width) * height;
    std::uint8_t* v = u + static_cast<std::size_t>(half) * (height / 2);
    for (int y = 0; y < height / 2; ++y) {
        for (int x = 0; x < half; ++x) {
            double mean[3] = {0, 0, 0};
            for (int c = 0; c < 3; ++c) {
                mean[c] = (at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) +
                           at(2 * x + 1, 2 * y + 1, c)) /
                          4;
            }
            // The three factors add up to 0, as do those for V, so grey of any level lands on 128.
            u[static_cast<std::size_t>(y) * half + x] =
                byte(128 + (-9714 * mean[0] - 19070 * mean[1] + 28784 * mean[2]) / 65536);
            v[static_cast<std::size_t>(y) * half + x] =
                byte(128 + (28784 * mean[0] - 24103 * mean[1] - 4681 * mean[2]) / 65536);
        }
    }
    return yuv;
}

// Loops over the size of a, so b must be at least as long. The int casts keep the difference
// signed before abs.
int max_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

double mean_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return a.empty() ? 0.0 : sum / static_cast<double>(a.size());
}

// Noise within 64…191, which no ringing drives out of 0…255, or grey blocks of 0 and 255.
Bgra make_tame_image(int width, int height, bool grey_blocks) {
    Bgra image = make_image(width, height, false);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                std::uint8_t& value = image.bytes[static_cast<std::size_t>(y) * image.stride + 4 * x + c];
                // Halving maps 0 to 64 and 255 to 191. Grey blocks do overshoot, but equally in R,
                // G and B: chroma stays at 128, and clamping the luma to 16…235 gives what
                // clamping the RGB to 0…255 would.
                value = grey_blocks ? ((x / 3 + y / 2) % 2 ? 255 : 0) : static_cast<std::uint8_t>(64 + value / 2);
            }
        }
    }
    return image;
}

}  // namespace

TEST(PackBgra, GivesRgbTriplesForEveryWidthAndStride) {
    // Widths around the four-pixel groups of the shuffle, and rows with spare bytes at the end.
    for (int width : {1, 3, 4, 7, 8, 9, 12, 13, 33, 1280}) {
        for (int padding : {0, 12}) {
            const Bgra image = make_image(width, 3, false, padding);
            // Three packed rows of width * 3 bytes, then 16 guard bytes that must still hold 0xee
            // afterwards.
            std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * 3 * 3 + 16, 0xee);
            pack_bgra_to_rgb(image.bytes.data(), image.stride, width, 3, rgb.data());
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < width; ++x) {
                    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
                    ASSERT_EQ(rgb[at], image.at(x, y, 2)) << width << " " << x << "," << y;
                    ASSERT_EQ(rgb[at + 1], image.at(x, y, 1)) << width << " " << x << "," << y;
                    ASSERT_EQ(rgb[at + 2], image.at(x, y, 0)) << width << " " << x << "," << y;
                }
            }
            // Nothing is written past the last row.
            for (std::size_t i = static_cast<std::size_t>(width) * 9; i < rgb.size(); ++i) ASSERT_EQ(rgb[i], 0xee);
        }
    }
}

TEST(BgraToYuv420, IsTheConversionOfThePackedRgb) {
    // The canvas's rows go to YUV without packed RGB in between: byte for byte what converting the
    // packed pixels gives (compared with libswscale elsewhere), with odd borders counted twice,
    // rows with spare bytes and odd strides, and nothing written past the picture.
    for (auto [width, height] : {std::array{1280, 720}, std::array{8, 6}, std::array{7, 5}, std::array{641, 361},
                                 std::array{1, 1}, std::array{3, 2}, std::array{2, 3}}) {
        for (int padding : {0, 7}) {
            for (bool blocks : {false, true}) {
                const Bgra image = make_image(width, height, blocks, padding);
                std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
                pack_bgra_to_rgb(image.bytes.data(), image.stride, width, height, rgb.data());
                // Chroma halves round up, so 7x5 needs 35 + 2 * 4 * 3 = 59 bytes and 1x1 needs 3.
                const std::size_t bytes = static_cast<std::size_t>(width) * height +
                                          2 * static_cast<std::size_t>((width + 1) / 2) * ((height + 1) / 2);
                std::vector<std::uint8_t> expected(bytes);
                rgb_to_yuv420(rgb.data(), width, height, expected.data());
                std::vector<std::uint8_t> yuv(bytes + 16, 0xee);
                bgra_to_yuv420(image.bytes.data(), image.stride, width, height, yuv.data());
                const std::string what = std::to_string(width) + "x" + std::to_string(height) + " padding " +
                                         std::to_string(padding) + (blocks ? " blocks" : " noise");
                EXPECT_TRUE(std::equal(expected.begin(), expected.end(), yuv.begin())) << what;
                EXPECT_TRUE(std::all_of(yuv.begin() + static_cast<std::ptrdiff_t>(bytes), yuv.end(),
                                        [](std::uint8_t b) { return b == 0xee; }))
                    << what;
            }
        }
    }
}

TEST(BlendWithWhite, WeighsThePixelAgainstWhite) {
    const Bgra image = make_image(37, 2, false);
    // The last two lie outside 0…1 and must act like 1 and 0, which the clamp of s below
    // expresses.
    for (double strength : {0.0, 0.22, 0.5, 1.0, 1.7, -0.3}) {
        std::vector<std::uint8_t> out(static_cast<std::size_t>(image.stride) * 2, 0);
        blend_bgra_with_white(image.bytes.data(), image.stride, 37, 2, strength, out.data(), image.stride);
        const double s = std::clamp(strength, 0.0, 1.0);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 37; ++x) {
                for (int c = 0; c < 3; ++c) {
                    const double expected = 255.0 * (1.0 - s) + image.at(x, y, c) * s;
                    const int got = out[static_cast<std::size_t>(y) * image.stride + 4 * x + c];
                    ASSERT_LE(std::abs(got - expected), 1.0) << strength << " " << x << "," << y << "," << c;
                }
                ASSERT_EQ(out[static_cast<std::size_t>(y) * image.stride + 4 * x + 3], 255);
            }
        }
        // The loop above allows one level of error, but the two ends must be exact: pure white at
        // 0, and the source value at 1. out[5] is the green byte of the pixel at x = 1.
        if (s == 0.0) {
            EXPECT_EQ(out[0], 255);
        }
        if (s == 1.0) {
            EXPECT_EQ(out[5], image.at(1, 0, 1));
        }
    }
}

TEST(LanczosScaler, TakesSmallWidthRatiosOnly) {
    struct Case {
        int source_width, source_height, width, height;
        bool supported;
    };
    // The width ratio decides in lowest terms: 3/2, 2, 3, 1/2 and 3/4 pass, while 1366/1280 =
    // 683/640, 641/1280 and 10000/1280 = 125/16 do not. The height is freer, as 1000/720 = 25/18
    // passes, but shrinking it twelvefold to 60 is refused.
    for (const Case& c :
         {Case{1280, 720, 1920, 1080, true}, Case{1280, 720, 2560, 1440, true}, Case{1280, 720, 3840, 2160, true},
          Case{1280, 720, 640, 480, true}, Case{1280, 720, 960, 1000, true}, Case{1280, 720, 1366, 768, false},
          Case{1280, 720, 641, 480, false}, Case{1280, 720, 10000, 720, false}, Case{1280, 720, 1280, 60, false},
          Case{1280, 720, 0, 720, false}}) {
        EXPECT_EQ(LanczosRgbScaler::supports(c.source_width, c.source_height, c.width, c.height), c.supported)
            << c.width << "x" << c.height;
    }
    // The constructor enforces the same limits as supports, so a caller that skips the check gets
    // an exception.
    EXPECT_THROW(LanczosRgbScaler(1280, 720, 1366, 768), std::invalid_argument);
}

TEST(LanczosScaler, MatchesTheKernelsDefinitionUpAndDown) {
    struct Case {
        int source_width, source_height, width, height;
    };
    // 3/2 (Full HD from the surface), 2 and 3 (2K, 4K), halving (VGA's width), 3/4, and only one
    // axis changed; noise and hard edges whose ringing must be clamped.
    for (const Case& c : {Case{12, 8, 18, 12}, Case{10, 6, 20, 12}, Case{8, 5, 24, 15}, Case{16, 12, 8, 9},
                          Case{20, 10, 15, 10}, Case{9, 7, 12, 7}, Case{4, 3, 6, 40}, Case{128, 72, 192, 108}}) {
        for (bool blocks : {false, true}) {
            // The 8 spare bytes per row make the stride differ from 4 * width, so both code paths
            // must step by the stride.
            const Bgra image = make_image(c.source_width, c.source_height, blocks, 8);
            const std::vector<std::uint8_t> expected = reference_scale(image, c.width, c.height);
            LanczosRgbScaler scaler(c.source_width, c.source_height, c.width, c.height);
            std::vector<std::uint8_t> fast(expected.size()), portable(expected.size());
            // Twice through the same scaler: its row buffers must not carry over between frames.
            for (int round = 0; round < 2; ++round) {
                scaler.scale(image.bytes.data(), image.stride, fast.data());
                scaler.scale_portable(image.bytes.data(), image.stride, portable.data());
                const std::string what =
                    std::to_string(c.width) + "x" + std::to_string(c.height) + (blocks ? " blocks" : " noise");
                // One level is allowed because the reference rounds once from double, and a value
                // close to a half may fall to either side.
                EXPECT_LE(max_difference(fast, expected), 1) << what;
                EXPECT_LE(max_difference(portable, expected), 1) << what;
            }
        }
    }
}

// Output sizes of every period shape: 3/2 (Full HD from the surface), 2, 3, 3/4 (chroma periods of
// 8 source pixels), halving, shrinking, one axis only.
constexpr std::array<std::array<int, 4>, 8> YUV_SIZES{{{12, 8, 18, 12},
                                                       {10, 6, 20, 12},
                                                       {8, 6, 24, 18},
                                                       {16, 8, 12, 8},
                                                       {16, 12, 8, 10},
                                                       {20, 10, 30, 10},
                                                       {4, 3, 6, 40},
                                                       {128, 72, 192, 108}}};

TEST(LanczosYuvScaler, IsTheScaledRgbConvertedWithRingingClampedInYuv) {
    // Filtering in YUV is the same linear map as filtering RGB and converting: within one level of
    // the exact result, for each instruction set, twice through one scaler. Only ringing beyond
    // 0…255 in RGB, which saturated colour edges make, is clamped differently: in luma and chroma.
    // Tame noise and grey blocks never need that, so there it is the conversion of the scaled RGB.
    enum Image { noise, grey_blocks, colour_blocks };
    for (auto [w, h, width, height] : YUV_SIZES) {
        for (Image kind : {noise, grey_blocks, colour_blocks}) {
            const Bgra image =
                kind == colour_blocks ? make_image(w, h, true) : make_tame_image(w, h, kind == grey_blocks);
            const std::vector<std::uint8_t> clamped_in_yuv = reference_yuv(image, width, height, false);
            const std::vector<std::uint8_t> clamped_in_rgb = reference_yuv(image, width, height, true);
            if (kind != colour_blocks) {
                // Guards the premise: for these images the place of clamping must not matter, so
                // any later difference comes from the scaler itself.
                ASSERT_EQ(clamped_in_yuv, clamped_in_rgb);
            }
            LanczosYuvScaler scaler(w, h, width, height);
            for (bool portable : {false, true}) {
                for (int round = 0; round < 2; ++round) {
                    std::vector<std::uint8_t> yuv(clamped_in_yuv.size(), 0);
                    if (portable)
                        scaler.scale_portable(image.bytes.data(), image.stride, yuv.data());
                    else
                        scaler.scale(image.bytes.data(), image.stride, yuv.data());
                    const std::string what = std::to_string(width) + "x" + std::to_string(height) + " image " +
                                             std::to_string(kind) + (portable ? " portable" : "");
                    EXPECT_LE(max_difference(yuv, clamped_in_yuv), 1) << what;
                    // With no byte off by more than one, this lets at most one in twenty differ:
                    // 16 of the 324 bytes of an 18x12 picture. It catches a steady bias that the
                    // limit above would let through.
                    EXPECT_LE(mean_difference(yuv, clamped_in_yuv), 0.05) << what;
                }
            }
        }
    }
}

TEST(LanczosYuvScaler, TakesEvenSizesOfTheRgbScaler) {
    EXPECT_TRUE(LanczosYuvScaler::supports(1280, 720, 1920, 1080));
    EXPECT_TRUE(LanczosYuvScaler::supports(1280, 720, 640, 480));
    EXPECT_TRUE(LanczosYuvScaler::supports(1280, 720, 960, 1000));
    EXPECT_FALSE(LanczosYuvScaler::supports(1280, 720, 1920, 1081));
    // 18 to 27 is the accepted ratio 3/2, so the odd output width alone is the reason for the
    // refusal; likewise the odd height of 1081 above.
    EXPECT_FALSE(LanczosYuvScaler::supports(18, 12, 27, 12));
    EXPECT_FALSE(LanczosYuvScaler::supports(1280, 720, 1366, 768));
    EXPECT_THROW(LanczosYuvScaler(1280, 720, 1921, 1080), std::invalid_argument);
}

TEST(LanczosYuvScaler, KeepsAFlatColourFlatAtFullHd) {
    Bgra image = make_image(1280, 720, false, 8);
    for (int y = 0; y < 720; ++y) {
        for (int x = 0; x < 1280; ++x) {
            // Only the pixels are overwritten; the 8 spare bytes of each row keep 0x5a, so a
            // filter that reads past the right border would disturb the flat colour there.
            std::uint8_t* pixel = image.bytes.data() + static_cast<std::size_t>(y) * image.stride + 4 * x;
            pixel[0] = 40;   // B
            pixel[1] = 130;  // G
            pixel[2] = 220;  // R
        }
    }
    std::vector<std::uint8_t> flat(static_cast<std::size_t>(2) * 2 * 3);
    for (std::size_t i = 0; i < flat.size(); i += 3) {
        flat[i] = 220;
        flat[i + 1] = 130;
        flat[i + 2] = 40;
    }
    // One 2x2 block gives six bytes: four equal luma values, then U at index 4 and V at index 5.
    std::array<std::uint8_t, 6> expected{};
    rgb_to_yuv420(flat.data(), 2, 2, expected.data());
    std::vector<std::uint8_t> yuv(static_cast<std::size_t>(1920) * 1080 * 3 / 2);
    LanczosYuvScaler(1280, 720, 1920, 1080).scale(image.bytes.data(), image.stride, yuv.data());
    const std::size_t luma = static_cast<std::size_t>(1920) * 1080;
    for (std::size_t i = 0; i < yuv.size(); ++i) {
        // Luma fills the first 2073600 bytes, U the next 518400 and V the rest.
        const std::uint8_t want = i < luma ? expected[0] : i < luma + luma / 4 ? expected[4] : expected[5];
        // Exact equality, not within one level: the weights must keep a constant unchanged at
        // every output position, borders included.
        ASSERT_EQ(yuv[i], want) << i;
    }
}

TEST(LanczosScaler, KeepsAFlatColourFlatToTheBorders) {
    Bgra image = make_image(1280, 720, false);
    // Stepping through the bytes in fours hits whole pixels only because this image has no
    // padding.
    for (std::size_t i = 0; i < image.bytes.size(); i += 4) {
        image.bytes[i] = 40;       // B
        image.bytes[i + 1] = 130;  // G
        image.bytes[i + 2] = 220;  // R
    }
    LanczosRgbScaler scaler(1280, 720, 1920, 1080);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(1920) * 1080 * 3);
    scaler.scale(image.bytes.data(), image.stride, rgb.data());
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        ASSERT_EQ(rgb[i], 220) << i;
        ASSERT_EQ(rgb[i + 1], 130) << i;
        ASSERT_EQ(rgb[i + 2], 40) << i;
    }
}
