/*
 * Turns an image of 32-bit pixels into planar YUV 4:2:0 and resizes it in the same pass. A scale
 * call walks the output rows; each asks for the source rows under its vertical filter, and a row
 * the ring does not hold yet is converted to float Y, U and V and filtered along its width first.
 * Columns are then filtered, rounded to bytes once and put into pixel order. The work buffers are
 * members that every call overwrites, so one object must not scale two images at the same time.
 */
#include "video/plain/pixels.h"

#include <numeric>
#include <stdexcept>

#include "video/plain/scaler_loops.h"
#include "video/plain/yuv_weights.h"

namespace brivano::video {

using namespace scaler_loops;

namespace {

// BT.601 limited range per pixel, rgb_to_yuv420's weights, offsets included.
constexpr float WEIGHT = 1.0f / 65536.0f;

// The blue byte is the lowest of the word and red the third; the top byte is not read by any of
// the three, so alpha has no effect.
BRIVANO_INLINE float red(std::uint32_t word) { return static_cast<float>((word >> 16) & 0xff); }
BRIVANO_INLINE float green(std::uint32_t word) { return static_cast<float>((word >> 8) & 0xff); }
BRIVANO_INLINE float blue(std::uint32_t word) { return static_cast<float>(word & 0xff); }

BRIVANO_INLINE void luma_as_floats(const std::uint32_t* __restrict words, float* __restrict y, int count) {
    using namespace yuv_weights;
    // Nothing is rounded here: the fractions go through both filter passes. A black pixel gives
    // exactly 16.0.
    for (int i = 0; i < count; ++i) {
        const std::uint32_t w = words[i];
        y[i] = 16.0f + (Y_R * WEIGHT) * red(w) + (Y_G * WEIGHT) * green(w) + (Y_B * WEIGHT) * blue(w);
    }
}

BRIVANO_INLINE void chroma_as_floats(const std::uint32_t* __restrict words, float* __restrict u, float* __restrict v,
                                     int count) {
    using namespace yuv_weights;
    // The offset of 128 is the neutral value, so a black pixel gives 128.0 in both planes.
    for (int i = 0; i < count; ++i) {
        const std::uint32_t w = words[i];
        u[i] = 128.0f + (U_R * WEIGHT) * red(w) + (U_G * WEIGHT) * green(w) + (U_B * WEIGHT) * blue(w);
        v[i] = 128.0f + (V_R * WEIGHT) * red(w) + (V_G * WEIGHT) * green(w) + (V_B * WEIGHT) * blue(w);
    }
}

// sub[r][i] = words[Q·i + r] for i = 0..count−1.
template <int Q>
BRIVANO_INLINE void deinterleave(std::uint32_t* const* sub, const std::uint32_t* __restrict words, int count) {
    // Q is a compile-time constant, which gives the inner loop a fixed stride. With Q = 3,
    // sub[1][2] is words[7].
    for (int r = 0; r < Q; ++r) {
        std::uint32_t* __restrict out = sub[r];
        for (int i = 0; i < count; ++i) out[i] = words[Q * i + r];
    }
}

// A source row split by position modulo the filter's step, the border pixel outside the row:
// sub[r] at i (from low to low + sub_length − 1) holds the pixel step·i + r.
BRIVANO_INLINE void split_words(const Polyphase& filter, const std::uint32_t* words, int width,
                                std::uint32_t* const* sub) {
    const int step = filter.step;
    // The step is the source width divided by a common divisor, so this division leaves no rest
    // and the main loops cover every pixel of the row.
    const int count = width / step;
    switch (step) {
        case 1: deinterleave<1>(sub, words, count); break;
        case 2: deinterleave<2>(sub, words, count); break;
        case 3: deinterleave<3>(sub, words, count); break;
        case 4: deinterleave<4>(sub, words, count); break;
        default:
            for (int r = 0; r < step; ++r) {
                for (int i = 0; i < count; ++i) sub[r][i] = words[step * i + r];
            }
    }
    // The entries before 0 and from count on lie outside the row and repeat its first or last
    // pixel. With a width of 9 and a step of 3, sub[0][3] would be pixel 9 and takes pixel 8.
    for (int r = 0; r < step; ++r) {
        for (int i = filter.low; i < 0; ++i) sub[r][i] = words[std::max(0, step * i + r)];
        for (int i = count; i < filter.low + filter.sub_length; ++i)
            sub[r][i] = words[std::min(width - 1, step * i + r)];
    }
}

// One row's bytes from phase order (the outputs phases·m + p at p·periods + m) to pixel order.
BRIVANO_INLINE void in_pixel_order(const Polyphase& filter, const std::uint8_t* bytes, std::uint8_t* out) {
    // There is room for four streams, so a filter must not have more than four phases. With 2
    // phases of 640 periods, output 5 is byte 640 + 2.
    const std::uint8_t* streams[4];
    for (int p = 0; p < filter.phases; ++p) streams[p] = bytes + static_cast<std::size_t>(p) * filter.periods;
    interleave_n(filter.phases, out, streams, filter.periods);
}

}  // namespace

bool LanczosYuvScaler::supports(int source_width, int source_height, int width, int height) {
    // A chroma sample covers two columns and two rows, so an odd width or height would leave half
    // a sample over.
    return width % 2 == 0 && height % 2 == 0 && LanczosRgbScaler::supports(source_width, source_height, width, height);
}

LanczosYuvScaler::LanczosYuvScaler(int source_width, int source_height, int width, int height)
    : source_width_(source_width), source_height_(source_height), width_(width), height_(height) {
    // Checked before any filter is built, because filter_row and filter_column use arrays of fixed
    // size for the steps and taps.
    if (!supports(source_width, source_height, width, height)) {
        throw std::invalid_argument("LanczosYuvScaler: unsupported size ratio");
    }
    const Axis full = lanczos_axis(source_width, width);
    const int common = std::gcd(source_width, width);
    // From 1920 to 1280 the common divisor is 640: the pattern repeats every 2 outputs and 3
    // source pixels.
    luma_ = Polyphase(full, source_width, width, width / common, source_width / common);
    // Half the width: the period covers twice as many outputs of the full filter when these are
    // an odd number.
    const int half = width / 2;
    // From 1920 to 640 chroma samples this gives 1 output for 3 source pixels. From 3840 to 1280
    // luma has 1 output for 3 pixels, but chroma 1 for 6.
    const int chroma_common = std::gcd(source_width, half);
    chroma_ = Polyphase(paired_axis(full), source_width, half, half / chroma_common, source_width / chroma_common);
    luma_vertical_ = lanczos_axis(source_height, height);
    chroma_vertical_ = paired_axis(luma_vertical_);
    words_.resize(static_cast<std::size_t>(source_width));
    // Luma and chroma take turns in the same buffers, so the larger need decides; sub_ is doubled
    // because U and V are there together.
    const int sub_length = std::max(luma_.step * luma_.sub_length, chroma_.step * chroma_.sub_length);
    sub_words_.resize(static_cast<std::size_t>(sub_length));
    sub_.resize(static_cast<std::size_t>(2) * sub_length);
    // The rows one chroma row reads include those of its two luma rows.
    rows_ = RowRing(chroma_vertical_.taps + 1, static_cast<std::size_t>(2) * width);
    column_.resize(static_cast<std::size_t>(width));
    bytes_.resize(static_cast<std::size_t>(width));
}

BRIVANO_INLINE void LanczosYuvScaler::filter_row(const std::uint8_t* row, float* out) {
    std::uint32_t* words = words_.data();
    // The copy lets the pixels be read as 32-bit words whatever the alignment of the source row.
    std::memcpy(words, row, static_cast<std::size_t>(source_width_) * 4);
    std::uint32_t* word_planes[MAX_STEP];
    float* planes[2 * MAX_STEP];
    // Luma along the row.
    for (int r = 0; r < luma_.step; ++r) {
        // The pointers are shifted by low so that index low, which is 0 or negative, falls on the
        // first element of the block.
        word_planes[r] = sub_words_.data() + static_cast<std::size_t>(r) * luma_.sub_length - luma_.low;
        planes[r] = sub_.data() + static_cast<std::size_t>(r) * luma_.sub_length - luma_.low;
    }
    split_words(luma_, words, source_width_, word_planes);
    for (int r = 0; r < luma_.step; ++r) {
        luma_as_floats(word_planes[r] + luma_.low, planes[r] + luma_.low, luma_.sub_length);
    }
    // The result stays in phase order. The vertical pass treats each column alone, so the order
    // does not matter until the bytes are written.
    run_polyphase(luma_, planes, out);
    // Chroma along the row, U and V from the same split.
    for (int r = 0; r < chroma_.step; ++r) {
        word_planes[r] = sub_words_.data() + static_cast<std::size_t>(r) * chroma_.sub_length - chroma_.low;
        planes[r] = sub_.data() + static_cast<std::size_t>(r) * chroma_.sub_length - chroma_.low;
        planes[MAX_STEP + r] =
            sub_.data() + static_cast<std::size_t>(chroma_.step + r) * chroma_.sub_length - chroma_.low;
    }
    // This overwrites the luma split, so luma has to be finished by now.
    split_words(chroma_, words, source_width_, word_planes);
    for (int r = 0; r < chroma_.step; ++r) {
        chroma_as_floats(word_planes[r] + chroma_.low, planes[r] + chroma_.low, planes[MAX_STEP + r] + chroma_.low,
                         chroma_.sub_length);
    }
    run_polyphase(chroma_, planes, out + width_);
    run_polyphase(chroma_, planes + MAX_STEP, out + width_ + width_ / 2);
}

// Output row `o` of `axis` over the filtered source rows, `offset` floats into each, to `column_`.
BRIVANO_INLINE void LanczosYuvScaler::filter_column(const std::uint8_t* source, std::ptrdiff_t source_stride,
                                                    const Axis& axis, int o, std::size_t offset) {
    const float* taps[MAX_TAPS];
    for (int k = 0; k < axis.taps; ++k) {
        // Rows above or below the image repeat the edge row, as the border pixels do along a row.
        const int row = std::clamp(axis.first[o] + k, 0, source_height_ - 1);
        bool fresh = false;
        float* filtered = rows_.slot(row, fresh);
        // Neighbouring output rows share most source rows; only those new to the ring are
        // converted and filtered. All taps of one output row must stay in the ring until the
        // filter below has run.
        if (fresh) filter_row(source + row * source_stride, filtered);
        taps[k] = filtered + offset;
    }
    filter(column_.data(), taps, axis.weights.data() + static_cast<std::size_t>(o) * axis.taps, axis.taps, width_);
}

BRIVANO_INLINE void LanczosYuvScaler::scale_rows(const std::uint8_t* source, std::ptrdiff_t source_stride,
                                                 std::uint8_t* yuv) {
    const int half = width_ / 2;
    std::uint8_t* u_plane = yuv + static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    std::uint8_t* v_plane = u_plane + static_cast<std::size_t>(half) * static_cast<std::size_t>(height_ / 2);
    // The ring knows rows by number only, so rows of the previous image would otherwise be taken
    // for this one's.
    rows_.clear();
    for (int y = 0; y < height_; ++y) {
        filter_column(source, source_stride, luma_vertical_, y, 0);
        to_bytes(bytes_.data(), column_.data(), width_, 16, 235);
        in_pixel_order(luma_, bytes_.data(), yuv + static_cast<std::size_t>(y) * width_);
        // Chroma row y / 2 follows the second luma row of its pair: after y = 5 comes chroma row
        // 2. The even height makes the last luma row complete the last pair.
        if (y % 2 == 0) continue;
        // U and V lie side by side in each filtered row: one pass filters both.
        const std::size_t block = static_cast<std::size_t>(y / 2) * half;
        filter_column(source, source_stride, chroma_vertical_, y / 2, static_cast<std::size_t>(width_));
        to_bytes(bytes_.data(), column_.data(), width_, 16, 240);
        in_pixel_order(chroma_, bytes_.data(), u_plane + block);
        in_pixel_order(chroma_, bytes_.data() + half, v_plane + block);
    }
}

BRIVANO_AVX2_FMA void LanczosYuvScaler::scale_avx2(const std::uint8_t* source, std::ptrdiff_t source_stride,
                                                   std::uint8_t* yuv) {
    scale_rows(source, source_stride, yuv);
}

void LanczosYuvScaler::scale_portable(const std::uint8_t* source, std::ptrdiff_t source_stride, std::uint8_t* yuv) {
    scale_rows(source, source_stride, yuv);
}

void LanczosYuvScaler::scale(const std::uint8_t* source, std::ptrdiff_t source_stride, std::uint8_t* yuv) {
    // The AVX2 variant may run only after this check; both variants share the body in scale_rows.
    if (has_avx2_fma())
        scale_avx2(source, source_stride, yuv);
    else
        scale_portable(source, source_stride, yuv);
}

}  // namespace brivano::video
