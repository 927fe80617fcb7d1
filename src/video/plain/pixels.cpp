#include "video/plain/pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <stdexcept>

#include "video/plain/scaler_loops.h"
#include "video/plain/yuv_weights.h"

#ifdef BRIVANO_X86
// The loops below are plain C++; a second copy built for AVX2 is picked at load time where the
// processor has it (twice the lanes of the SSE2 baseline every x86-64 has).
#define BRIVANO_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define BRIVANO_VECTOR_CLONES
#endif

namespace brivano::video {

using namespace scaler_loops;

namespace {

#ifdef BRIVANO_X86
// Four pixels per shuffle: B G R A ×4 → R G B ×4, the last four bytes of the register unused.
__attribute__((target("ssse3"))) int pack_row_ssse3(const std::uint8_t* source, std::uint8_t* destination, int width) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    int x = 0;
    // Each store writes 16 bytes of which 12 count, so the loop stops while a whole later group
    // still follows to overwrite the spare 4 bytes (and the row's end is never passed).
    for (; x + 8 <= width; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 4 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 3 * x), _mm_shuffle_epi8(pixels, order));
    }
    return x;
}

bool has_ssse3() {
    static const bool supported = __builtin_cpu_supports("ssse3");
    return supported;
}
#endif

void pack_row_scalar(const std::uint8_t* source, std::uint8_t* destination, int from, int width) {
    for (int x = from; x < width; ++x) {
        destination[3 * x] = source[4 * x + 2];
        destination[3 * x + 1] = source[4 * x + 1];
        destination[3 * x + 2] = source[4 * x];
    }
}

// Blending with white: white·(256 − w) + value·w over 256, rounded, with the weight w of a
// strength (clamped to 0..1) in 256ths. `white_share` is the constant part, rounding included.
inline unsigned blend_weight(double strength) {
    return static_cast<unsigned>(std::lround(std::clamp(strength, 0.0, 1.0) * 256.0));
}
inline unsigned white_share(unsigned weight) { return 255u * (256u - weight) + 128u; }

// Alpha bytes come out as 255 as well.
BRIVANO_VECTOR_CLONES
void blend_row(const std::uint8_t* __restrict source, std::uint8_t* __restrict destination, int bytes,
               unsigned weight) {
    const unsigned white = white_share(weight);
    for (int i = 0; i < bytes; ++i) {
        destination[i] = static_cast<std::uint8_t>((white + source[i] * weight) >> 8);
    }
}

// The conversion runs on planes: splitting a row into R, G and B, and the luma and chroma from
// planes, are loops of contiguous or pairwise loads that vectorise well; the same sums straight
// from interleaved bytes (stride 3 and 6) cost three times as much.
BRIVANO_VECTOR_CLONES
void split_rgb_row(const std::uint8_t* __restrict rgb, std::uint16_t* __restrict r, std::uint16_t* __restrict g,
                   std::uint16_t* __restrict b, int width) {
    for (int x = 0; x < width; ++x) {
        r[x] = rgb[3 * x];
        g[x] = rgb[3 * x + 1];
        b[x] = rgb[3 * x + 2];
    }
}

// BT.601 with limited range in 16-bit weights; 8-bit weights would fit twice the lanes but miss
// libswscale's result by one level on a third of the pixels of a photo.
inline std::uint8_t luma_byte(int r, int g, int b) {
    using namespace yuv_weights;
    return static_cast<std::uint8_t>(((Y_R * r + Y_G * g + Y_B * b + (1 << 15)) >> 16) + 16);
}

// Chroma from the sums of four pixels' channels: weighted, over 4·65536, rounded. Coarser
// weights miss libswscale's result by one level on many a smooth ramp.
inline std::uint8_t chroma_u(int r, int g, int b) {
    using namespace yuv_weights;
    return static_cast<std::uint8_t>(((U_R * r + U_G * g + U_B * b + (1 << 17)) >> 18) + 128);
}
inline std::uint8_t chroma_v(int r, int g, int b) {
    using namespace yuv_weights;
    return static_cast<std::uint8_t>(((V_R * r + V_G * g + V_B * b + (1 << 17)) >> 18) + 128);
}

// One row's R, G and B planes.
struct RowPlanes {
    const std::uint16_t* r;
    const std::uint16_t* g;
    const std::uint16_t* b;
};

BRIVANO_VECTOR_CLONES
void luma_row(const std::uint16_t* __restrict r, const std::uint16_t* __restrict g, const std::uint16_t* __restrict b,
              std::uint8_t* __restrict luma, int width) {
    for (int x = 0; x < width; ++x) luma[x] = luma_byte(r[x], g[x], b[x]);
}

// Chroma of the 2×2 blocks of two rows of `width` pixels; an odd last column counts twice.
BRIVANO_VECTOR_CLONES
void chroma_row(RowPlanes top, RowPlanes bottom, std::uint8_t* __restrict u, std::uint8_t* __restrict v, int width) {
    const std::uint16_t* __restrict tr = top.r;
    const std::uint16_t* __restrict tg = top.g;
    const std::uint16_t* __restrict tb = top.b;
    const std::uint16_t* __restrict br = bottom.r;
    const std::uint16_t* __restrict bg = bottom.g;
    const std::uint16_t* __restrict bb = bottom.b;
    const int pairs = width / 2;
    for (int i = 0; i < pairs; ++i) {
        const int r = tr[2 * i] + tr[2 * i + 1] + br[2 * i] + br[2 * i + 1];
        const int g = tg[2 * i] + tg[2 * i + 1] + bg[2 * i] + bg[2 * i + 1];
        const int b = tb[2 * i] + tb[2 * i + 1] + bb[2 * i] + bb[2 * i + 1];
        u[i] = chroma_u(r, g, b);
        v[i] = chroma_v(r, g, b);
    }
    if (width % 2 != 0) {
        const int last = width - 1;
        const int r = 2 * (tr[last] + br[last]), g = 2 * (tg[last] + bg[last]), b = 2 * (tb[last] + bb[last]);
        u[pairs] = chroma_u(r, g, b);
        v[pairs] = chroma_v(r, g, b);
    }
}

// The same from B, G, R, A pixels taken as 32-bit words (B | G << 8 | R << 16 on a little-endian
// machine): shifts and masks on whole words vectorise better than gathering bytes into planes.
inline std::uint32_t word_at(const std::uint8_t* pixels, int i) {
    std::uint32_t word;
    std::memcpy(&word, pixels + 4 * static_cast<std::ptrdiff_t>(i), 4);
    return word;
}

BRIVANO_VECTOR_CLONES
void luma_of_words(const std::uint8_t* __restrict bgra, std::uint8_t* __restrict luma, int width) {
    for (int x = 0; x < width; ++x) {
        const std::uint32_t word = word_at(bgra, x);
        const int r = static_cast<int>((word >> 16) & 0xff), g = static_cast<int>((word >> 8) & 0xff),
                  b = static_cast<int>(word & 0xff);
        luma[x] = luma_byte(r, g, b);
    }
}

// Chroma of the 2×2 blocks of two rows; red and blue are summed in the two halves of one word.
BRIVANO_VECTOR_CLONES
void chroma_of_words(const std::uint8_t* __restrict top, const std::uint8_t* __restrict bottom,
                     std::uint8_t* __restrict u, std::uint8_t* __restrict v, int pairs) {
    for (int i = 0; i < pairs; ++i) {
        const std::uint32_t a = word_at(top, 2 * i), b = word_at(top, 2 * i + 1);
        const std::uint32_t c = word_at(bottom, 2 * i), d = word_at(bottom, 2 * i + 1);
        const std::uint32_t red_blue = (a & 0xff00ff) + (b & 0xff00ff) + (c & 0xff00ff) + (d & 0xff00ff);
        const int g = static_cast<int>(((a >> 8) & 0xff) + ((b >> 8) & 0xff) + ((c >> 8) & 0xff) + ((d >> 8) & 0xff));
        const int r = static_cast<int>(red_blue >> 16), bl = static_cast<int>(red_blue & 0xffff);
        u[i] = chroma_u(r, g, bl);
        v[i] = chroma_v(r, g, bl);
    }
}

// The source row's pixels Q·i + r, i = 0..count−1, of the three colours as floats.
// `scratch` holds 2·Q·count words.
template <int Q>
BRIVANO_INLINE void split_row(float* const* planes, const std::uint8_t* __restrict row, int count, std::uint32_t*) {
    for (int i = 0; i < count; ++i) {
        for (int r = 0; r < Q; ++r) {
            for (int c = 0; c < 3; ++c) planes[c * Q + r][i] = row[4 * (Q * i + r) + 2 - c];
        }
    }
}

// Pixels as whole 32-bit words (B | G << 8 | R << 16 | A << 24 on a little-endian machine) and
// separate output planes: the compiler vectorises these, not the byte gathers above (the common
// steps 1 and 2 of the presets).
// One colour plane of 32-bit pixels.
BRIVANO_INLINE void pixel_planes(float* __restrict red, float* __restrict green, float* __restrict blue,
                                 const std::uint32_t* __restrict words, int count) {
    for (int i = 0; i < count; ++i) {
        const std::uint32_t word = words[i];
        red[i] = static_cast<float>((word >> 16) & 0xff);
        green[i] = static_cast<float>((word >> 8) & 0xff);
        blue[i] = static_cast<float>(word & 0xff);
    }
}

template <>
BRIVANO_INLINE void split_row<1>(float* const* planes, const std::uint8_t* __restrict row, int count,
                                 std::uint32_t* scratch) {
    std::memcpy(scratch, row, static_cast<std::size_t>(count) * 4);
    pixel_planes(planes[0], planes[1], planes[2], scratch, count);
}

template <>
BRIVANO_INLINE void split_row<2>(float* const* planes, const std::uint8_t* __restrict row, int count,
                                 std::uint32_t* scratch) {
    std::uint32_t* __restrict all = scratch;
    std::uint32_t* __restrict even = all + 2 * count;
    std::uint32_t* __restrict odd = all + 3 * count;
    std::memcpy(all, row, static_cast<std::size_t>(count) * 8);
    for (int i = 0; i < count; ++i) {
        even[i] = all[2 * i];
        odd[i] = all[2 * i + 1];
    }
    pixel_planes(planes[0], planes[2], planes[4], even, count);
    pixel_planes(planes[1], planes[3], planes[5], odd, count);
}

}  // namespace

void pack_bgra_to_rgb(const std::uint8_t* source, std::ptrdiff_t source_stride, int width, int height,
                      std::uint8_t* destination) {
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = source + y * source_stride;
        std::uint8_t* out = destination + static_cast<std::ptrdiff_t>(y) * width * 3;
        int done = 0;
#ifdef BRIVANO_X86
        if (has_ssse3()) done = pack_row_ssse3(row, out, width);
#endif
        pack_row_scalar(row, out, done, width);
    }
}

namespace {

void packed_rgb_to_yuv420(const std::uint8_t* pixels, std::ptrdiff_t stride, int width, int height, std::uint8_t* yuv) {
    if (width <= 0 || height <= 0) return;
    const std::size_t row = static_cast<std::size_t>(width);
    const Yuv420Layout layout = yuv420_layout(width, height);
    std::uint8_t* u_plane = yuv + layout.luma;
    std::uint8_t* v_plane = u_plane + layout.chroma;
    // Two rows of planes.
    thread_local std::vector<std::uint16_t> scratch;
    const std::size_t plane = row;
    scratch.resize(6 * plane);
    std::uint16_t* planes[2][3];
    for (int k = 0; k < 6; ++k) planes[k / 3][k % 3] = scratch.data() + static_cast<std::size_t>(k) * plane;
    for (int y = 0; y < height; y += 2) {
        const int rows = y + 1 < height ? 2 : 1;
        for (int k = 0; k < rows; ++k) {
            std::uint16_t** p = planes[k];
            const std::uint8_t* source = pixels + static_cast<std::ptrdiff_t>(y + k) * stride;
            split_rgb_row(source, p[0], p[1], p[2], width);
            luma_row(p[0], p[1], p[2], yuv + static_cast<std::size_t>(y + k) * row, width);
        }
        // A lone last row counts twice.
        std::uint16_t** bottom = planes[rows - 1];
        chroma_row({planes[0][0], planes[0][1], planes[0][2]}, {bottom[0], bottom[1], bottom[2]},
                   u_plane + static_cast<std::size_t>(y / 2) * layout.chroma_width,
                   v_plane + static_cast<std::size_t>(y / 2) * layout.chroma_width, width);
    }
}

}  // namespace

void rgb_to_yuv420(const std::uint8_t* rgb, int width, int height, std::uint8_t* yuv) {
    packed_rgb_to_yuv420(rgb, static_cast<std::ptrdiff_t>(width) * 3, width, height, yuv);
}

void bgra_to_yuv420(const std::uint8_t* bgra, std::ptrdiff_t stride, int width, int height, std::uint8_t* yuv) {
    if (width <= 0 || height <= 0) return;
    const std::size_t row = static_cast<std::size_t>(width);
    const Yuv420Layout layout = yuv420_layout(width, height);
    const std::size_t chroma_width = layout.chroma_width;
    std::uint8_t* u_plane = yuv + layout.luma;
    std::uint8_t* v_plane = u_plane + layout.chroma;
    for (int y = 0; y < height; y += 2) {
        const std::uint8_t* top = bgra + static_cast<std::ptrdiff_t>(y) * stride;
        // A lone last row counts twice.
        const std::uint8_t* bottom = y + 1 < height ? top + stride : top;
        luma_of_words(top, yuv + static_cast<std::size_t>(y) * row, width);
        if (y + 1 < height) luma_of_words(bottom, yuv + static_cast<std::size_t>(y + 1) * row, width);
        std::uint8_t* u = u_plane + static_cast<std::size_t>(y / 2) * chroma_width;
        std::uint8_t* v = v_plane + static_cast<std::size_t>(y / 2) * chroma_width;
        chroma_of_words(top, bottom, u, v, width / 2);
        if (width % 2 != 0) {
            // An odd last column counts twice.
            const std::uint32_t a = word_at(top, width - 1), c = word_at(bottom, width - 1);
            const auto sum = [&](int shift) {
                return 2 * static_cast<int>(((a >> shift) & 0xff) + ((c >> shift) & 0xff));
            };
            u[width / 2] = chroma_u(sum(16), sum(8), sum(0));
            v[width / 2] = chroma_v(sum(16), sum(8), sum(0));
        }
    }
}

namespace {

// Each chroma sample twice, for the two pixels of its block in a row.
BRIVANO_VECTOR_CLONES
void widen_chroma(const std::uint8_t* __restrict chroma, std::uint8_t* __restrict wide, int width) {
    for (int i = 0; i < width / 2; ++i) {
        wide[2 * i] = chroma[i];
        wide[2 * i + 1] = chroma[i];
    }
    if (width % 2 != 0) wide[width - 1] = chroma[width / 2];
}

// BT.601 limited range back to R, G, B with 16-bit weights, clamped, then blended with white as
// blend_row does; B | G << 8 | R << 16 | 255 << 24 words.
BRIVANO_VECTOR_CLONES
void bgra_of_yuv_row(const std::uint8_t* __restrict luma, const std::uint8_t* __restrict u,
                     const std::uint8_t* __restrict v, std::uint8_t* __restrict out, int width, unsigned weight) {
    const int white = static_cast<int>(white_share(weight));
    const int w = static_cast<int>(weight);
    for (int x = 0; x < width; ++x) {
        const int c = (luma[x] - 16) * 76309 + (1 << 15);
        const int d = u[x] - 128, e = v[x] - 128;
        const int r = std::clamp((c + 104597 * e) >> 16, 0, 255);
        const int g = std::clamp((c - 25675 * d - 53279 * e) >> 16, 0, 255);
        const int b = std::clamp((c + 132201 * d) >> 16, 0, 255);
        const std::uint32_t word = 0xff000000u | static_cast<std::uint32_t>((white + r * w) >> 8) << 16 |
                                   static_cast<std::uint32_t>((white + g * w) >> 8) << 8 |
                                   static_cast<std::uint32_t>((white + b * w) >> 8);
        std::memcpy(out + 4 * static_cast<std::ptrdiff_t>(x), &word, 4);
    }
}

}  // namespace

void yuv420_to_bgra_with_white(const std::uint8_t* yuv, int width, int height, double strength,
                               std::uint8_t* destination, std::ptrdiff_t destination_stride) {
    if (width <= 0 || height <= 0) return;
    const unsigned weight = blend_weight(strength);
    const Yuv420Layout layout = yuv420_layout(width, height);
    const std::size_t chroma_width = layout.chroma_width;
    const std::uint8_t* u_plane = yuv + layout.luma;
    const std::uint8_t* v_plane = u_plane + layout.chroma;
    thread_local std::vector<std::uint8_t> wide;
    wide.resize(2 * static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        // A block's two rows share its chroma: widened once for both.
        if (y % 2 == 0) {
            widen_chroma(u_plane + static_cast<std::size_t>(y / 2) * chroma_width, wide.data(), width);
            widen_chroma(v_plane + static_cast<std::size_t>(y / 2) * chroma_width, wide.data() + width, width);
        }
        bgra_of_yuv_row(yuv + static_cast<std::size_t>(y) * static_cast<std::size_t>(width), wide.data(),
                        wide.data() + width, destination + y * destination_stride, width, weight);
    }
}

void blend_bgra_with_white(const std::uint8_t* source, std::ptrdiff_t source_stride, int width, int height,
                           double strength, std::uint8_t* destination, std::ptrdiff_t destination_stride) {
    const unsigned weight = blend_weight(strength);
    for (int y = 0; y < height; ++y) {
        blend_row(source + y * source_stride, destination + y * destination_stride, width * 4, weight);
    }
}

bool LanczosRgbScaler::supports(int source_width, int source_height, int width, int height) {
    if (source_width < 1 || source_height < 1 || width < 1 || height < 1) return false;
    const int common = std::gcd(source_width, width);
    // The filters hold at most 64 taps: a shrink to less than a tenth is left to the general scaler.
    return width / common <= 4 && source_width / common <= 4 && height * 10 > source_height;
}

LanczosRgbScaler::LanczosRgbScaler(int source_width, int source_height, int width, int height)
    : source_width_(source_width), source_height_(source_height), width_(width), height_(height) {
    if (!supports(source_width, source_height, width, height)) {
        throw std::invalid_argument("LanczosRgbScaler: unsupported size ratio");
    }
    const int common = std::gcd(source_width, width);
    horizontal_ =
        Polyphase(lanczos_axis(source_width, width), source_width, width, width / common, source_width / common);
    vertical_ = lanczos_axis(source_height, height);
    sub_.resize(static_cast<std::size_t>(3) * horizontal_.step * horizontal_.sub_length);
    rows_ = RowRing(vertical_.taps + 1, static_cast<std::size_t>(3) * width);
    column_.resize(static_cast<std::size_t>(3) * width);
    bytes_.resize(static_cast<std::size_t>(3) * width);
    planes_.resize(static_cast<std::size_t>(3) * width);
    words_.resize(static_cast<std::size_t>(2) * source_width);
}

template <int Q>
BRIVANO_INLINE void LanczosRgbScaler::filter_row(const std::uint8_t* row, float* out) {
    const int low = horizontal_.low;
    const int sub_length = horizontal_.sub_length;
    float* planes[3 * 4];
    for (int j = 0; j < 3 * Q; ++j) planes[j] = sub_.data() + static_cast<std::size_t>(j) * sub_length - low;
    // sub-plane (c, r) at i holds the row's pixel Q·i + r, the border pixel outside the row.
    const int count = source_width_ / Q;
    split_row<Q>(planes, row, count, words_.data());
    auto border = [&](int i) {
        for (int r = 0; r < Q; ++r) {
            const int x = std::clamp(Q * i + r, 0, source_width_ - 1);
            for (int c = 0; c < 3; ++c) planes[c * Q + r][i] = row[4 * x + 2 - c];
        }
    };
    for (int i = low; i < 0; ++i) border(i);
    for (int i = count; i < low + sub_length; ++i) border(i);
    for (int c = 0; c < 3; ++c) {
        run_polyphase(horizontal_, planes + c * Q, out + static_cast<std::size_t>(c) * width_);
    }
}

BRIVANO_INLINE void LanczosRgbScaler::scale_rows(const std::uint8_t* source, std::ptrdiff_t source_stride,
                                                 std::uint8_t* destination) {
    const int samples = 3 * width_;
    const int phases = horizontal_.phases;
    const int periods = horizontal_.periods;
    rows_.clear();
    const float* taps[MAX_TAPS];
    for (int y = 0; y < height_; ++y) {
        for (int k = 0; k < vertical_.taps; ++k) {
            const int row = std::clamp(vertical_.first[y] + k, 0, source_height_ - 1);
            bool fresh = false;
            float* filtered = rows_.slot(row, fresh);
            if (fresh) {
                const std::uint8_t* line = source + row * source_stride;
                switch (horizontal_.step) {
                    case 1: filter_row<1>(line, filtered); break;
                    case 2: filter_row<2>(line, filtered); break;
                    case 3: filter_row<3>(line, filtered); break;
                    default: filter_row<4>(line, filtered); break;
                }
            }
            taps[k] = filtered;
        }
        filter(column_.data(), taps, vertical_.weights.data() + static_cast<std::size_t>(y) * vertical_.taps,
               vertical_.taps, samples);
        to_bytes(bytes_.data(), column_.data(), samples);
        // The bytes are in phase order; first each colour's pixels in order, then R, G, B triples.
        const std::uint8_t* streams[4];
        for (int c = 0; c < 3; ++c) {
            for (int p = 0; p < phases; ++p) {
                streams[p] = bytes_.data() + static_cast<std::size_t>(c * phases + p) * periods;
            }
            interleave_n(phases, planes_.data() + static_cast<std::size_t>(c) * width_, streams, periods);
        }
        const std::uint8_t* colours[3] = {planes_.data(), planes_.data() + width_, planes_.data() + 2 * width_};
        interleave<3>(destination + static_cast<std::ptrdiff_t>(y) * samples, colours, width_);
    }
}

BRIVANO_AVX2_FMA void LanczosRgbScaler::scale_avx2(const std::uint8_t* source, std::ptrdiff_t source_stride,
                                                   std::uint8_t* destination) {
    scale_rows(source, source_stride, destination);
}

void LanczosRgbScaler::scale_portable(const std::uint8_t* source, std::ptrdiff_t source_stride,
                                      std::uint8_t* destination) {
    scale_rows(source, source_stride, destination);
}

void LanczosRgbScaler::scale(const std::uint8_t* source, std::ptrdiff_t source_stride, std::uint8_t* destination) {
    if (has_avx2_fma())
        scale_avx2(source, source_stride, destination);
    else
        scale_portable(source, source_stride, destination);
}

}  // namespace brivano::video
