#pragma once

// Loops shared by the Lanczos scalers (packed RGB and YUV 4:2:0): filters in periods, rounding
// and interleaving. Everything here is inlined into one function per instruction set in each
// scaler, so that it is compiled, and vectorised, for AVX2 as well as for the baseline.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "video/plain/scaler_filters.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define BRIVANO_X86 1
#endif

#define BRIVANO_INLINE [[gnu::always_inline]] inline

// The copy of a scaler's rows built for AVX2 and FMA (picked at run time by has_avx2_fma()).
#ifdef BRIVANO_X86
#define BRIVANO_AVX2_FMA __attribute__((target("avx2,fma")))
#else
#define BRIVANO_AVX2_FMA
#endif

namespace brivano::video::scaler_loops {

bool has_avx2_fma();

inline int floor_div(int a, int b) {
    const int q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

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

// Rounds to bytes, clamped to low..high (ties to even).
BRIVANO_INLINE void to_bytes(std::uint8_t* __restrict out, const float* __restrict values, int count,
                             std::uint8_t low = 0, std::uint8_t high = 255) {
    int i = 0;
#ifdef BRIVANO_X86
    // The saturating packs clamp; the compiler's own vectorisation of a clamp and a cast is much
    // slower.
    const __m128i lowest = _mm_set1_epi8(static_cast<char>(low));
    const __m128i highest = _mm_set1_epi8(static_cast<char>(high));
    for (; i + 16 <= count; i += 16) {
        const __m128i a = _mm_cvtps_epi32(_mm_loadu_ps(values + i));
        const __m128i b = _mm_cvtps_epi32(_mm_loadu_ps(values + i + 4));
        const __m128i c = _mm_cvtps_epi32(_mm_loadu_ps(values + i + 8));
        const __m128i d = _mm_cvtps_epi32(_mm_loadu_ps(values + i + 12));
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_min_epu8(_mm_max_epu8(bytes, lowest), highest));
    }
#endif
    for (; i < count; ++i) {
        const float v = std::nearbyint(std::min<float>(high, std::max<float>(low, values[i])));
        out[i] = static_cast<std::uint8_t>(static_cast<int>(v));
    }
}

// Runs a row filter over one plane's sub-planes (`sub[r]` at index i holds the source pixel
// step·i + r, for i from low to low + sub_length − 1) into `out`, phase after phase: the outputs
// phases·m + p at out[p·periods + m].
BRIVANO_INLINE void run_polyphase(const Polyphase& polyphase, const float* const* sub, float* out) {
    const Axis& axis = polyphase.axis;
    const float* taps[MAX_TAPS];
    for (int p = 0; p < polyphase.phases; ++p) {
        for (int k = 0; k < axis.taps; ++k) {
            const int tap = axis.first[p] + k;
            const int shift = floor_div(tap, polyphase.step);
            taps[k] = sub[tap - shift * polyphase.step] + shift;
        }
        filter(out + static_cast<std::size_t>(p) * polyphase.periods, taps,
               axis.weights.data() + static_cast<std::size_t>(p) * axis.taps, axis.taps, polyphase.periods);
    }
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

}  // namespace brivano::video::scaler_loops
