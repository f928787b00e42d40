// Finding bytes of a few kinds in 16 bytes at once.
//
// Each function looks at exactly 16 bytes from p (the caller makes sure they
// are inside its buffer) and returns one bit per byte, bit i for p[i]. With
// SSE2 (every x86-64) that is a few vector instructions; elsewhere a plain
// loop gives the same bits.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace as {

// Bytes equal to a, b or c.
inline uint32_t bytes_equal_any(const char* p, char a, char b, char c) {
#if defined(__SSE2__)
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(a)), _mm_cmpeq_epi8(v, _mm_set1_epi8(b))),
                             _mm_cmpeq_epi8(v, _mm_set1_epi8(c)));
    return static_cast<uint32_t>(_mm_movemask_epi8(m));
#else
    uint32_t bits = 0;
    for (int i = 0; i < 16; ++i)
        if (p[i] == a || p[i] == b || p[i] == c) bits |= 1u << i;
    return bits;
#endif
}

// Blanks (space, tab) in the low 16 bits and NULs in the high 16 bits.
inline uint32_t blanks_and_nuls(const char* p) {
#if defined(__SSE2__)
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
    __m128i nul = _mm_cmpeq_epi8(v, _mm_setzero_si128());
    return static_cast<uint32_t>(_mm_movemask_epi8(blank)) | static_cast<uint32_t>(_mm_movemask_epi8(nul)) << 16;
#else
    uint32_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        if (p[i] == ' ' || p[i] == '\t') bits |= 1u << i;
        if (p[i] == '\0') bits |= 1u << (i + 16);
    }
    return bits;
#endif
}

// Copies 16 bytes from src to dst with A-Z folded to a-z.
inline void fold16(const char* src, char* dst) {
#if defined(__SSE2__)
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('A' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('Z' + 1)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_add_epi8(v, _mm_and_si128(upper, _mm_set1_epi8(32))));
#else
    for (int i = 0; i < 16; ++i) dst[i] = (src[i] >= 'A' && src[i] <= 'Z') ? static_cast<char>(src[i] + 32) : src[i];
#endif
}

}  // namespace as
