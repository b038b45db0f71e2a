// Finding single bytes in a text, inline, for the scans that look for the
// next marker byte thousands of times a page: most of those searches end
// within a few dozen bytes, where calling memchr costs more than looking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace text {

// The 0-based index of the first `c` at or after `from` in the `size`
// bytes at `data`; `size` when there is none (also when `from` >= `size`).
inline size_t NextByte(const char* data, size_t size, size_t from, char c) {
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(c);
    size_t i = from;
    for (; i + 16 <= size; i += 16) {
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted)));
        if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask));
    }
    for (; i < size; ++i)
        if (data[i] == c) return i;
    return size;
#else
    if (from >= size) return size;
    const void* at = std::memchr(data + from, c, size - from);
    return at == nullptr ? size : static_cast<size_t>(static_cast<const char*>(at) - data);
#endif
}

// The 0-based index of the first `first` at or after `from` that `second`
// follows, in the `size` bytes at `data`; `size` when there is none.
inline size_t NextPair(const char* data, size_t size, size_t from, char first, char second) {
    size_t i = from;
#if defined(__SSE2__)
    const __m128i a = _mm_set1_epi8(first), b = _mm_set1_epi8(second);
    for (; i + 17 <= size; i += 16) {
        __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, a), _mm_cmpeq_epi8(next, b))));
        if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask));
    }
#endif
    for (; i + 1 < size; ++i)
        if (data[i] == first && data[i + 1] == second) return i;
    return size;
}

// Bit j set where data[j] is `c`, for the 64 bytes at `data`.
inline uint64_t ByteMask64(const char* data, char c) {
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(c);
    uint64_t mask = 0;
    for (int part = 0; part < 4; ++part) {
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * part));
        mask |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted))))
                << (16 * part);
    }
    return mask;
#else
    uint64_t mask = 0;
    for (int j = 0; j < 64; ++j) mask |= static_cast<uint64_t>(data[j] == c) << j;
    return mask;
#endif
}

// ByteMask64 of the first `count` bytes (below 64) at `data`; the bits past
// them are clear.
inline uint64_t ByteMaskOfFew(const char* data, size_t count, char c) {
    uint64_t mask = 0;
    for (size_t j = 0; j < count; ++j) mask |= static_cast<uint64_t>(data[j] == c) << j;
    return mask;
}

// The index of the lowest set bit of a mask that is not 0.
inline unsigned LowestBit(uint64_t mask) { return static_cast<unsigned>(__builtin_ctzll(mask)); }

// True when one of the `size` bytes at `data` is a control character (below
// 0x20, or DEL) or `extra`.
inline bool HoldsControlOr(const char* data, size_t size, char extra) {
    size_t i = 0;
#if defined(__SSE2__)
    // Bytes below 0x20 as signed compares: 0x00..0x1F are the only bytes
    // that are at least 0 and below 0x20.
    const __m128i space = _mm_set1_epi8(0x20), del = _mm_set1_epi8(0x7F), other = _mm_set1_epi8(extra),
                  zero = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        __m128i low = _mm_andnot_si128(_mm_cmpgt_epi8(zero, chunk), _mm_cmplt_epi8(chunk, space));
        __m128i hit = _mm_or_si128(low, _mm_or_si128(_mm_cmpeq_epi8(chunk, del), _mm_cmpeq_epi8(chunk, other)));
        if (_mm_movemask_epi8(hit) != 0) return true;
    }
#endif
    for (; i < size; ++i) {
        unsigned char b = static_cast<unsigned char>(data[i]);
        if (b < 0x20 || b == 0x7F || data[i] == extra) return true;
    }
    return false;
}

}  // namespace text
