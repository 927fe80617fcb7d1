#pragma once

// Pixel loops of the render workers: packing a drawn frame into the encoder's RGB bytes, scaling it
// to the output size with Lanczos, blending a background video frame with white. They run once per
// frame over millions of bytes, so they are written for the compiler's vectoriser.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brivano::video {

// Rows of B, G, R, A bytes (a 32-bit RGB image on a little-endian machine) to rows of R, G, B bytes
// without padding (width·3 bytes each).
void pack_bgra_to_rgb(const std::uint8_t* source, std::ptrdiff_t source_stride, int width, int height,
                      std::uint8_t* destination);

// B, G, R bytes blended with white: white·(1 − strength) + pixel·strength; alpha bytes set to 255.
// `strength` is clamped to 0..1.
void blend_bgra_with_white(const std::uint8_t* source, std::ptrdiff_t source_stride, int width, int height,
                           double strength, std::uint8_t* destination, std::ptrdiff_t destination_stride);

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
    // The scaled picture as YUV 4:2:0, exactly what rgb_to_yuv420 makes of scale()'s result,
    // converted from the scaler's own planes instead of packed bytes split again.
    void scale_to_yuv420(const std::uint8_t* source, std::ptrdiff_t source_stride, std::uint8_t* yuv);
    void scale_to_yuv420_portable(const std::uint8_t* source, std::ptrdiff_t source_stride, std::uint8_t* yuv);

    // Filter weights of one axis, exposed for the tests: for output position o, taps start at
    // first[o] (may lie outside the source; such taps read the border) and weights[o·taps + k].
    struct Axis {
        int taps = 0;
        std::vector<int> first;
        std::vector<float> weights;
    };
    static Axis axis_filter(int source_size, int size);

private:
    template <int Q>
    void filter_row(const std::uint8_t* row, float* out);
    // `destination` takes packed RGB rows, or with `yuv` a YUV 4:2:0 picture.
    void scale_rows(const std::uint8_t* source, std::ptrdiff_t source_stride, std::uint8_t* destination, bool yuv);
    void scale_avx2(const std::uint8_t* source, std::ptrdiff_t source_stride, std::uint8_t* destination, bool yuv);

    int source_width_;
    int source_height_;
    int width_;
    int height_;
    int phases_;       // P: output pixels per period
    int step_;         // Q: source pixels per period
    Axis horizontal_;  // only the first `phases_` positions are used
    Axis vertical_;
    int low_;  // lowest sub-plane index a tap reads (may be negative)
    int sub_length_;
    std::vector<float> sub_;  // the source row per colour split by position modulo Q
    // Ring of horizontally filtered rows: per colour, per phase p the output pixels P·m + p.
    std::vector<float> rows_;
    std::vector<int> ring_row_;         // which source row each ring slot holds
    std::vector<float> column_;         // one output row before rounding: 3 planes
    std::vector<std::uint8_t> bytes_;   // one output row as bytes, in the ring's order
    std::vector<std::uint8_t> planes_;  // two output rows as R, G and B planes
    std::vector<std::uint32_t> words_;  // one source row's pixels, split by position
};

}  // namespace brivano::video
