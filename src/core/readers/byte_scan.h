#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define BRIVANO_SSE2 1
#endif

namespace brivano::core {

// Bit i of the result is set when byte i of the 64 bytes at `p` equals a, b or c. `p` must have
// 64 readable bytes; see byte_mask64_tail for the end of a buffer.
inline uint64_t byte_mask64(const char* p, char a, char b, char c) {
#ifdef BRIVANO_SSE2
    const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c);
    uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)), _mm_cmpeq_epi8(v, vc));
        mask |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(hit))) << (16 * i);
    }
    return mask;
#else
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i)
        if (p[i] == a || p[i] == b || p[i] == c) mask |= uint64_t{1} << i;
    return mask;
#endif
}

// The same for the last `size` (< 64) bytes of a buffer; the missing bytes match nothing.
inline uint64_t byte_mask64_tail(const char* p, size_t size, char a, char b, char c) {
    uint64_t mask = 0;
    for (size_t i = 0; i < size; ++i)
        if (p[i] == a || p[i] == b || p[i] == c) mask |= uint64_t{1} << i;
    return mask;
}

inline int lowest_bit(uint64_t mask) {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_ctzll(mask);
#else
    int n = 0;
    while (!(mask & 1)) mask >>= 1, ++n;
    return n;
#endif
}

inline int bit_count(uint64_t mask) {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_popcountll(mask);
#else
    int n = 0;
    for (; mask; mask &= mask - 1) ++n;
    return n;
#endif
}

// True when the 16 bytes at `p` are all ASCII.
inline bool ascii16(const char* p) {
#ifdef BRIVANO_SSE2
    return _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))) == 0;
#else
    uint64_t a, b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    return ((a | b) & 0x8080808080808080ULL) == 0;
#endif
}

}  // namespace brivano::core
