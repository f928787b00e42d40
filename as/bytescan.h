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

// Bytes equal to c.
inline uint32_t bytes_equal(const char* p, char c) {
#if defined(__SSE2__)
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
#else
    uint32_t bits = 0;
    for (int i = 0; i < 16; ++i)
        if (p[i] == c) bits |= 1u << i;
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

// Symbol characters (letters, digits, '_', '.', '$') in the low 16 bits and
// the characters a symbol may start with (letters, '_', '.') in the high 16 bits.
inline uint32_t symbol_chars(const char* p) {
#if defined(__SSE2__)
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
    __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(lower, _mm_set1_epi8('z' + 1)));
    __m128i start = _mm_or_si128(letter, _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('_')), _mm_cmpeq_epi8(v, _mm_set1_epi8('.'))));
    __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
    __m128i symbol = _mm_or_si128(start, _mm_or_si128(digit, _mm_cmpeq_epi8(v, _mm_set1_epi8('$'))));
    return static_cast<uint32_t>(_mm_movemask_epi8(symbol)) | static_cast<uint32_t>(_mm_movemask_epi8(start)) << 16;
#else
    uint32_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        char c = p[i];
        bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.';
        if (start || (c >= '0' && c <= '9') || c == '$') bits |= 1u << i;
        if (start) bits |= 1u << (i + 16);
    }
    return bits;
#endif
}

// The copies below write whole 16-byte blocks, the NUL included, so that the
// 16-byte reads that follow get their bytes straight from those stores (a
// read that overlaps a separate one-byte store waits for it to reach the cache).

#if defined(__SSE2__)
// The 16 bytes at p with every byte from index `keep` on set to zero.
inline __m128i cut16(__m128i v, int keep) {
    const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_and_si128(v, _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(keep > 16 ? 16 : keep)), index));
}
#endif

// Copies `length` bytes (at most 126) from src to dst and a NUL after them,
// in 16-byte blocks: src must have 128 readable bytes, dst room for 128.
inline void copy_line(char* dst, const char* src, size_t length) {
#if defined(__SSE2__)
    for (size_t i = 0; i <= length; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), cut16(v, static_cast<int>(length - i)));
    }
#else
    for (size_t i = 0; i < length; ++i) dst[i] = src[i];
    dst[length] = '\0';
#endif
}

// Copies `length` bytes from src to dst with A-Z folded to a-z and a NUL
// after them; reads and writes 16-byte blocks (src and dst have room for
// length + 16 bytes).
inline void fold_copy(char* dst, const char* src, int length) {
#if defined(__SSE2__)
    for (int i = 0; i <= length; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('A' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('Z' + 1)));
        v = _mm_add_epi8(v, _mm_and_si128(upper, _mm_set1_epi8(32)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), cut16(v, length - i));
    }
#else
    for (int i = 0; i < length; ++i) dst[i] = (src[i] >= 'A' && src[i] <= 'Z') ? static_cast<char>(src[i] + 32) : src[i];
    dst[length] = '\0';
#endif
}

}  // namespace as
