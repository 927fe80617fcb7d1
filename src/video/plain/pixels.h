#pragma once

// Pixel loops of the render workers: packing a drawn frame into the encoder's RGB bytes, scaling it
// to the output size with Lanczos, blending a background video frame with white. They run once per
// frame over millions of bytes, so they are written for the compiler's vectoriser.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "video/plain/scaler_filters.h"

namespace brivano::video {

// Rows of B, G, R, A bytes (a 32-bit RGB image on a little-endian machine) to rows of R, G, B bytes
// without padding (width·3 bytes each).
void pack_bgra_to_rgb(const std::uint8_t* source, std::ptrdiff_t source_stride, int width, int height,
                      std::uint8_t* destination);

// B, G, R bytes blended with white: white·(1 − strength) + pixel·strength; alpha bytes set to 255.
// `strength` is clamped to 0..1.
void blend_bgra_with_white(const std::uint8_t* source, std::ptrdiff_t source_stride, int width, int height,
                           double strength, std::uint8_t* destination, std::ptrdiff_t destination_stride);

// A decoder's YUV 4:2:0 picture (BT.601 limited range, as rgb_to_yuv420 writes it; each chroma
// sample serves its 2×2 block) to rows of B, G, R, A bytes, blended with white as
// blend_bgra_with_white does: one pass for a background video's frame.
void yuv420_to_bgra_with_white(const std::uint8_t* yuv, int width, int height, double strength,
                               std::uint8_t* destination, std::ptrdiff_t destination_stride);

// Where the planes of a YUV 4:2:0 frame lie in one buffer: width·height Y bytes, then U and then V
// of half the width and height, rounded up.
struct Yuv420Layout {
    std::size_t luma = 0;  // bytes of Y, where U starts
    std::size_t chroma_width = 0;
    std::size_t chroma = 0;  // bytes of U, and of V
    std::size_t bytes() const { return luma + 2 * chroma; }
};
inline Yuv420Layout yuv420_layout(int width, int height) {
    const auto w = static_cast<std::size_t>(width > 0 ? width : 0);
    const auto h = static_cast<std::size_t>(height > 0 ? height : 0);
    return {w * h, (w + 1) / 2, ((w + 1) / 2) * ((h + 1) / 2)};
}

// R, G, B rows without padding to planar YUV 4:2:0 for the encoder: BT.601 with limited range (Y
// 16…235), chroma averaged over each 2×2 block (a block cut by an odd border repeats its last row
// or column), as ffmpeg's scaler makes it with area averaging. `yuv` receives width·height Y
// bytes, then ⌈width/2⌉·⌈height/2⌉ U bytes, then as many V bytes.
void rgb_to_yuv420(const std::uint8_t* rgb, int width, int height, std::uint8_t* yuv);
// The same from rows of B, G, R, A bytes (`stride` bytes apart), as the renderer's canvas holds them.
void bgra_to_yuv420(const std::uint8_t* bgra, std::ptrdiff_t stride, int width, int height, std::uint8_t* yuv);

// Separable Lanczos (a = 3) from B, G, R, A rows to R, G, B rows of another size, borders repeated,
// centres aligned ((x + 0.5)·in/out − 0.5). Made for the output sizes whose width ratio to the
// source is a small fraction (3/2, 2, 3, 1/2 ...): there one row filter serves every output pixel
// with the same phase, so the filter runs over contiguous memory. `supports` says whether a size
// pair is one of those; others are scaled elsewhere. One scaler per thread: it keeps row buffers.
class LanczosRgbScaler {
public:
    static bool supports(int source_width, int source_height, int width, int height);
    LanczosRgbScaler(int source_width, int source_height, int width, int height);

    void scale(const std::uint8_t* source, std::ptrdiff_t source_stride, std::uint8_t* destination);
    // The same with the baseline instruction set only, as on processors without AVX2.
    void scale_portable(const std::uint8_t* source, std::ptrdiff_t source_stride, std::uint8_t* destination);

private:
    template <int Q>
    void filter_row(const std::uint8_t* row, float* out);
    void scale_rows(const std::uint8_t* source, std::ptrdiff_t source_stride, std::uint8_t* destination);
    void scale_avx2(const std::uint8_t* source, std::ptrdiff_t source_stride, std::uint8_t* destination);

    int source_width_;
    int source_height_;
    int width_;
    int height_;
    scaler_loops::Polyphase horizontal_;
    scaler_loops::Axis vertical_;
    std::vector<float> sub_;  // the source row per colour split by position modulo the step
    // Horizontally filtered rows: per colour, per phase p the output pixels phases·m + p.
    scaler_loops::RowRing rows_;
    std::vector<float> column_;         // one output row before rounding: 3 planes
    std::vector<std::uint8_t> bytes_;   // one output row as bytes, in the ring's order
    std::vector<std::uint8_t> planes_;  // one output row as R, G and B planes
    std::vector<std::uint32_t> words_;  // one source row's pixels, split by position
};

// The same Lanczos scaling from B, G, R, A rows, straight to YUV 4:2:0 of an even size for the
// encoder: each source pixel is converted first (the BT.601 limited-range weights of
// rgb_to_yuv420), then luma is filtered to the full size and chroma to half of it, with the
// full-size filter averaged over each 2×2 block. Conversion, filter and average are linear, so
// this is what converting the scaled RGB gives, up to rounding, except where the filter's ringing
// leaves 0…255 in RGB: there luma and chroma are clamped to their own ranges (16…235, 16…240)
// instead. One plane and two quarter planes are filtered instead of three full ones.
class LanczosYuvScaler {
public:
    // The sizes LanczosRgbScaler takes, with an even output width and height.
    static bool supports(int source_width, int source_height, int width, int height);
    LanczosYuvScaler(int source_width, int source_height, int width, int height);

    // `yuv` receives width·height Y bytes, then width/2·height/2 U bytes, then as many V bytes.
    void scale(const std::uint8_t* source, std::ptrdiff_t source_stride, std::uint8_t* yuv);
    // The same with the baseline instruction set only.
    void scale_portable(const std::uint8_t* source, std::ptrdiff_t source_stride, std::uint8_t* yuv);

private:
    void filter_row(const std::uint8_t* row, float* out);
    void filter_column(const std::uint8_t* source, std::ptrdiff_t source_stride, const scaler_loops::Axis& axis, int o,
                       std::size_t offset);
    void scale_rows(const std::uint8_t* source, std::ptrdiff_t source_stride, std::uint8_t* yuv);
    void scale_avx2(const std::uint8_t* source, std::ptrdiff_t source_stride, std::uint8_t* yuv);

    int source_width_;
    int source_height_;
    int width_;
    int height_;
    scaler_loops::Polyphase luma_;    // along the rows, to the full width
    scaler_loops::Polyphase chroma_;  // along the rows, to half the width, paired
    scaler_loops::Axis luma_vertical_;
    scaler_loops::Axis chroma_vertical_;
    std::vector<std::uint32_t> words_;      // one source row's pixels
    std::vector<std::uint32_t> sub_words_;  // the same split by position modulo a step
    std::vector<float> sub_;                // Y, or U and V, of the split pixels
    // Per source row: Y (width, in phase order), then U and V (width/2 each, in phase order).
    scaler_loops::RowRing rows_;
    std::vector<float> column_;        // one output row (or a U and V row) before rounding
    std::vector<std::uint8_t> bytes_;  // the same as bytes, in phase order
};

}  // namespace brivano::video
