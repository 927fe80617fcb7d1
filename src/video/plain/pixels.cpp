#include "video/plain/pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <stdexcept>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define BRIVANO_X86 1
// The loops below are plain C++; a second copy built for AVX2 is picked at load time where the
// processor has it (twice the lanes of the SSE2 baseline every x86-64 has).
#define BRIVANO_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define BRIVANO_VECTOR_CLONES
#endif

namespace brivano::video {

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

BRIVANO_VECTOR_CLONES
void blend_row(const std::uint8_t* __restrict source, std::uint8_t* __restrict destination, int bytes,
               unsigned weight) {
    // white·(256 − w) + pixel·w over 256, rounded; alpha bytes come out as 255 as well.
    const unsigned white = 255u * (256u - weight) + 128u;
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

BRIVANO_VECTOR_CLONES
void split_bgra_row(const std::uint8_t* __restrict bgra, std::uint16_t* __restrict r, std::uint16_t* __restrict g,
                    std::uint16_t* __restrict b, int width) {
    for (int x = 0; x < width; ++x) {
        b[x] = bgra[4 * x];
        g[x] = bgra[4 * x + 1];
        r[x] = bgra[4 * x + 2];
    }
}

// BT.601 with limited range in 16-bit weights; 8-bit weights would fit twice the lanes but miss
// libswscale's result by one level on a third of the pixels of a photo. Written once for 8- and
// 16-bit planes and inlined into each caller, which is compiled for AVX2 and for the baseline.
template <typename T>
[[gnu::always_inline]] inline void luma_of(const T* __restrict r, const T* __restrict g, const T* __restrict b,
                                           std::uint8_t* __restrict luma, int width) {
    for (int x = 0; x < width; ++x) {
        luma[x] = static_cast<std::uint8_t>(((16829 * r[x] + 33039 * g[x] + 6416 * b[x] + (1 << 15)) >> 16) + 16);
    }
}

// Chroma from the sums of four pixels' channels, with 16-bit weights (their sums are 0, so grey
// stays exactly 128): weighted, over 4·65536, rounded. Coarser weights miss libswscale's result
// by one level on many a smooth ramp.
inline std::uint8_t chroma_u(int r, int g, int b) {
    return static_cast<std::uint8_t>(((-9714 * r - 19070 * g + 28784 * b + (1 << 17)) >> 18) + 128);
}
inline std::uint8_t chroma_v(int r, int g, int b) {
    return static_cast<std::uint8_t>(((28784 * r - 24103 * g - 4681 * b + (1 << 17)) >> 18) + 128);
}

// One row's R, G and B planes.
template <typename T>
struct RowPlanes {
    const T* r;
    const T* g;
    const T* b;
};

// Chroma of the 2×2 blocks of two rows of `width` pixels; an odd last column counts twice.
template <typename T>
[[gnu::always_inline]] inline void chroma_of(RowPlanes<T> top, RowPlanes<T> bottom, std::uint8_t* __restrict u,
                                             std::uint8_t* __restrict v, int width) {
    const T* __restrict tr = top.r;
    const T* __restrict tg = top.g;
    const T* __restrict tb = top.b;
    const T* __restrict br = bottom.r;
    const T* __restrict bg = bottom.g;
    const T* __restrict bb = bottom.b;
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

BRIVANO_VECTOR_CLONES
void luma_row(const std::uint16_t* __restrict r, const std::uint16_t* __restrict g, const std::uint16_t* __restrict b,
              std::uint8_t* __restrict luma, int width) {
    luma_of(r, g, b, luma, width);
}

BRIVANO_VECTOR_CLONES
void chroma_row(RowPlanes<std::uint16_t> top, RowPlanes<std::uint16_t> bottom, std::uint8_t* __restrict u,
                std::uint8_t* __restrict v, int width) {
    chroma_of(top, bottom, u, v, width);
}

double lanczos3(double x) {
    x = std::abs(x);
    if (x < 1e-9) return 1.0;
    if (x >= 3.0) return 0.0;
    const double pi_x = M_PI * x;
    return 3.0 * std::sin(pi_x) * std::sin(pi_x / 3.0) / (pi_x * pi_x);
}

int floor_div(int a, int b) {
    const int q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The scaler's loops are inlined into one function per instruction set (see scale()), so that
// each is compiled, and vectorised, for AVX2 as well as for the baseline.
#define BRIVANO_INLINE [[gnu::always_inline]] inline

// out[i] = (Add ? out[i] : 0) + Σ_k w[k]·src[k][i], with the taps kept in registers.
template <int N, bool Add>
BRIVANO_INLINE void fir(float* __restrict out, const float* const* src, const float* w, int count) {
    const float* s[N];
    float c[N];
    for (int k = 0; k < N; ++k) {
        s[k] = src[k];
        c[k] = w[k];
    }
    for (int i = 0; i < count; ++i) {
        float sum = Add ? out[i] : 0.0f;
        for (int k = 0; k < N; ++k) sum += c[k] * s[k][i];
        out[i] = sum;
    }
}

constexpr int FIR_CHUNK = 8;

template <bool Add>
BRIVANO_INLINE void fir_n(int n, float* out, const float* const* src, const float* w, int count) {
    switch (n) {
        case 1: fir<1, Add>(out, src, w, count); break;
        case 2: fir<2, Add>(out, src, w, count); break;
        case 3: fir<3, Add>(out, src, w, count); break;
        case 4: fir<4, Add>(out, src, w, count); break;
        case 5: fir<5, Add>(out, src, w, count); break;
        case 6: fir<6, Add>(out, src, w, count); break;
        case 7: fir<7, Add>(out, src, w, count); break;
        default: fir<8, Add>(out, src, w, count); break;
    }
}

// A filter of any length as passes of up to eight taps.
BRIVANO_INLINE void filter(float* out, const float* const* src, const float* w, int taps, int count) {
    for (int k = 0; k < taps; k += FIR_CHUNK) {
        const int n = std::min(FIR_CHUNK, taps - k);
        if (k == 0) {
            fir_n<false>(n, out, src, w, count);
        } else {
            fir_n<true>(n, out, src + k, w + k, count);
        }
    }
}

// Rounds to bytes, clamped to 0..255 (ties to even).
BRIVANO_INLINE void to_bytes(std::uint8_t* __restrict out, const float* __restrict values, int count) {
    int i = 0;
#ifdef BRIVANO_X86
    // The saturating packs clamp; the compiler's own vectorisation of a clamp and a cast is much
    // slower.
    for (; i + 16 <= count; i += 16) {
        const __m128i a = _mm_cvtps_epi32(_mm_loadu_ps(values + i));
        const __m128i b = _mm_cvtps_epi32(_mm_loadu_ps(values + i + 4));
        const __m128i c = _mm_cvtps_epi32(_mm_loadu_ps(values + i + 8));
        const __m128i d = _mm_cvtps_epi32(_mm_loadu_ps(values + i + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
    }
#endif
    for (; i < count; ++i) {
        const float v = std::nearbyint(std::min(255.0f, std::max(0.0f, values[i])));
        out[i] = static_cast<std::uint8_t>(static_cast<int>(v));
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

// Byte streams s[0..N−1] interleaved: out[N·i + j] = s[j][i].
template <int N>
BRIVANO_INLINE void interleave(std::uint8_t* __restrict out, const std::uint8_t* const* s, int count) {
    const std::uint8_t* __restrict a = s[0];
    const std::uint8_t* __restrict b = s[N > 1 ? 1 : 0];
    const std::uint8_t* __restrict c = s[N > 2 ? 2 : 0];
    const std::uint8_t* __restrict d = s[N > 3 ? 3 : 0];
    for (int i = 0; i < count; ++i) {
        out[N * i] = a[i];
        if constexpr (N > 1) out[N * i + 1] = b[i];
        if constexpr (N > 2) out[N * i + 2] = c[i];
        if constexpr (N > 3) out[N * i + 3] = d[i];
    }
}

BRIVANO_INLINE void interleave_n(int n, std::uint8_t* out, const std::uint8_t* const* s, int count) {
    switch (n) {
        case 1: std::memcpy(out, s[0], static_cast<std::size_t>(count)); break;
        case 2: interleave<2>(out, s, count); break;
        case 3: interleave<3>(out, s, count); break;
        default: interleave<4>(out, s, count); break;
    }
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

template <int BYTES>
void to_yuv420(const std::uint8_t* pixels, std::ptrdiff_t stride, int width, int height, std::uint8_t* yuv) {
    if (width <= 0 || height <= 0) return;
    const std::size_t row = static_cast<std::size_t>(width);
    const int chroma_width = (width + 1) / 2;
    const std::size_t luma_bytes = row * static_cast<std::size_t>(height);
    const std::size_t chroma_bytes =
        static_cast<std::size_t>(chroma_width) * static_cast<std::size_t>((height + 1) / 2);
    std::uint8_t* u_plane = yuv + luma_bytes;
    std::uint8_t* v_plane = u_plane + chroma_bytes;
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
            if constexpr (BYTES == 3)
                split_rgb_row(source, p[0], p[1], p[2], width);
            else
                split_bgra_row(source, p[0], p[1], p[2], width);
            luma_row(p[0], p[1], p[2], yuv + static_cast<std::size_t>(y + k) * row, width);
        }
        // A lone last row counts twice.
        std::uint16_t** bottom = planes[rows - 1];
        chroma_row({planes[0][0], planes[0][1], planes[0][2]}, {bottom[0], bottom[1], bottom[2]},
                   u_plane + static_cast<std::size_t>(y / 2) * static_cast<std::size_t>(chroma_width),
                   v_plane + static_cast<std::size_t>(y / 2) * static_cast<std::size_t>(chroma_width), width);
    }
}

}  // namespace

void rgb_to_yuv420(const std::uint8_t* rgb, int width, int height, std::uint8_t* yuv) {
    to_yuv420<3>(rgb, static_cast<std::ptrdiff_t>(width) * 3, width, height, yuv);
}

void bgra_to_yuv420(const std::uint8_t* bgra, std::ptrdiff_t stride, int width, int height, std::uint8_t* yuv) {
    to_yuv420<4>(bgra, stride, width, height, yuv);
}

void blend_bgra_with_white(const std::uint8_t* source, std::ptrdiff_t source_stride, int width, int height,
                           double strength, std::uint8_t* destination, std::ptrdiff_t destination_stride) {
    const unsigned weight = static_cast<unsigned>(std::lround(std::clamp(strength, 0.0, 1.0) * 256.0));
    for (int y = 0; y < height; ++y) {
        blend_row(source + y * source_stride, destination + y * destination_stride, width * 4, weight);
    }
}

LanczosRgbScaler::Axis LanczosRgbScaler::axis_filter(int source_size, int size) {
    Axis axis;
    const double scale = static_cast<double>(source_size) / size;
    const double stretch = std::max(1.0, scale);
    const double support = 3.0 * stretch;
    axis.first.resize(static_cast<std::size_t>(size));
    std::vector<int> last(static_cast<std::size_t>(size));
    for (int o = 0; o < size; ++o) {
        const double centre = (o + 0.5) * scale - 0.5;
        axis.first[o] = static_cast<int>(std::floor(centre - support)) + 1;
        last[o] = static_cast<int>(std::floor(centre + support));
        axis.taps = std::max(axis.taps, last[o] - axis.first[o] + 1);
    }
    axis.weights.assign(static_cast<std::size_t>(size) * axis.taps, 0.0f);
    for (int o = 0; o < size; ++o) {
        const double centre = (o + 0.5) * scale - 0.5;
        std::vector<double> w(static_cast<std::size_t>(axis.taps), 0.0);
        double sum = 0;
        for (int k = 0; k <= last[o] - axis.first[o]; ++k) {
            w[k] = lanczos3((axis.first[o] + k - centre) / stretch);
            sum += w[k];
        }
        for (int k = 0; k < axis.taps; ++k) {
            axis.weights[static_cast<std::size_t>(o) * axis.taps + k] = static_cast<float>(w[k] / sum);
        }
    }
    return axis;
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
    phases_ = width / common;
    step_ = source_width / common;
    // One period's filters; every later period reads the same taps `step_` pixels further on.
    horizontal_ = axis_filter(source_width, width);
    vertical_ = axis_filter(source_height, height);
    int high = 0;
    low_ = 0;
    for (int p = 0; p < phases_; ++p) {
        for (int k = 0; k < horizontal_.taps; ++k) {
            const int shift = floor_div(horizontal_.first[p] + k, step_);
            low_ = std::min(low_, shift);
            high = std::max(high, shift);
        }
    }
    const int periods = width / phases_;
    sub_length_ = periods + high - low_;
    sub_.resize(static_cast<std::size_t>(3) * step_ * sub_length_);
    const int ring = vertical_.taps + 1;
    rows_.resize(static_cast<std::size_t>(ring) * 3 * width);
    ring_row_.assign(static_cast<std::size_t>(ring), -1);
    column_.resize(static_cast<std::size_t>(3) * width);
    bytes_.resize(static_cast<std::size_t>(3) * width);
    planes_.resize(static_cast<std::size_t>(6) * width);
    words_.resize(static_cast<std::size_t>(2) * source_width);
}

template <int Q>
BRIVANO_INLINE void LanczosRgbScaler::filter_row(const std::uint8_t* row, float* out) {
    const int periods = width_ / phases_;
    float* planes[3 * 4];
    for (int j = 0; j < 3 * Q; ++j) planes[j] = sub_.data() + static_cast<std::size_t>(j) * sub_length_ - low_;
    // sub-plane (c, r) at i holds the row's pixel Q·i + r, the border pixel outside the row.
    split_row<Q>(planes, row, source_width_ / Q, words_.data());
    for (int i = low_; i < low_ + sub_length_; ++i) {
        if (i >= 0 && i < source_width_ / Q) continue;
        for (int r = 0; r < Q; ++r) {
            const int x = std::clamp(Q * i + r, 0, source_width_ - 1);
            for (int c = 0; c < 3; ++c) planes[c * Q + r][i] = row[4 * x + 2 - c];
        }
    }
    const float* taps[64];
    for (int c = 0; c < 3; ++c) {
        for (int p = 0; p < phases_; ++p) {
            for (int k = 0; k < horizontal_.taps; ++k) {
                const int tap = horizontal_.first[p] + k;
                const int shift = floor_div(tap, Q);
                taps[k] = planes[c * Q + (tap - shift * Q)] + shift;
            }
            filter(out + static_cast<std::size_t>(c * phases_ + p) * periods, taps,
                   horizontal_.weights.data() + static_cast<std::size_t>(p) * horizontal_.taps, horizontal_.taps,
                   periods);
        }
    }
}

BRIVANO_INLINE void LanczosRgbScaler::scale_rows(const std::uint8_t* source, std::ptrdiff_t source_stride,
                                                 std::uint8_t* destination, bool yuv) {
    const std::size_t luma_bytes = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    const std::size_t chroma_width = static_cast<std::size_t>((width_ + 1) / 2);
    std::uint8_t* u_plane = destination + luma_bytes;
    std::uint8_t* v_plane = u_plane + chroma_width * static_cast<std::size_t>((height_ + 1) / 2);
    const int ring = static_cast<int>(ring_row_.size());
    const int samples = 3 * width_;
    const int periods = width_ / phases_;
    std::fill(ring_row_.begin(), ring_row_.end(), -1);
    const float* taps[64];
    for (int y = 0; y < height_; ++y) {
        for (int k = 0; k < vertical_.taps; ++k) {
            const int row = std::clamp(vertical_.first[y] + k, 0, source_height_ - 1);
            const int slot = row % ring;
            float* filtered = rows_.data() + static_cast<std::size_t>(slot) * samples;
            if (ring_row_[slot] != row) {
                const std::uint8_t* line = source + row * source_stride;
                switch (step_) {
                    case 1: filter_row<1>(line, filtered); break;
                    case 2: filter_row<2>(line, filtered); break;
                    case 3: filter_row<3>(line, filtered); break;
                    default: filter_row<4>(line, filtered); break;
                }
                ring_row_[slot] = row;
            }
            taps[k] = filtered;
        }
        filter(column_.data(), taps, vertical_.weights.data() + static_cast<std::size_t>(y) * vertical_.taps,
               vertical_.taps, samples);
        to_bytes(bytes_.data(), column_.data(), samples);
        // Rows in pairs for the chroma of the YUV picture; packed RGB needs the first only.
        std::uint8_t* row_planes = planes_.data() + (yuv && y % 2 == 1 ? static_cast<std::size_t>(3) * width_ : 0);
        // The bytes are in phase order; first each colour's pixels in order, then R, G, B triples.
        const std::uint8_t* streams[4];
        for (int c = 0; c < 3; ++c) {
            for (int p = 0; p < phases_; ++p) {
                streams[p] = bytes_.data() + static_cast<std::size_t>(c * phases_ + p) * periods;
            }
            interleave_n(phases_, row_planes + static_cast<std::size_t>(c) * width_, streams, periods);
        }
        const std::uint8_t* colours[3] = {row_planes, row_planes + width_, row_planes + 2 * width_};
        if (!yuv) {
            interleave<3>(destination + static_cast<std::ptrdiff_t>(y) * samples, colours, width_);
            continue;
        }
        luma_of(colours[0], colours[1], colours[2], destination + static_cast<std::size_t>(y) * width_, width_);
        // Chroma once a block's second row is there; a lone last row counts twice.
        if (y % 2 == 1 || y == height_ - 1) {
            const std::uint8_t* top = planes_.data();
            const std::size_t block = static_cast<std::size_t>(y / 2) * chroma_width;
            chroma_of<std::uint8_t>({top, top + width_, top + 2 * width_}, {colours[0], colours[1], colours[2]},
                                    u_plane + block, v_plane + block, width_);
        }
    }
}

#ifdef BRIVANO_X86
__attribute__((target("avx2,fma"))) void LanczosRgbScaler::scale_avx2(const std::uint8_t* source,
                                                                      std::ptrdiff_t source_stride,
                                                                      std::uint8_t* destination, bool yuv) {
    scale_rows(source, source_stride, destination, yuv);
}
#else
void LanczosRgbScaler::scale_avx2(const std::uint8_t* source, std::ptrdiff_t source_stride, std::uint8_t* destination,
                                  bool yuv) {
    scale_rows(source, source_stride, destination, yuv);
}
#endif

void LanczosRgbScaler::scale_portable(const std::uint8_t* source, std::ptrdiff_t source_stride,
                                      std::uint8_t* destination) {
    scale_rows(source, source_stride, destination, false);
}

void LanczosRgbScaler::scale_to_yuv420_portable(const std::uint8_t* source, std::ptrdiff_t source_stride,
                                                std::uint8_t* yuv) {
    scale_rows(source, source_stride, yuv, true);
}

namespace {

bool has_avx2_fma() {
#ifdef BRIVANO_X86
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return avx2;
#else
    return false;
#endif
}

}  // namespace

void LanczosRgbScaler::scale(const std::uint8_t* source, std::ptrdiff_t source_stride, std::uint8_t* destination) {
    if (has_avx2_fma())
        scale_avx2(source, source_stride, destination, false);
    else
        scale_portable(source, source_stride, destination);
}

void LanczosRgbScaler::scale_to_yuv420(const std::uint8_t* source, std::ptrdiff_t source_stride, std::uint8_t* yuv) {
    if (has_avx2_fma())
        scale_avx2(source, source_stride, yuv, true);
    else
        scale_to_yuv420_portable(source, source_stride, yuv);
}

}  // namespace brivano::video
