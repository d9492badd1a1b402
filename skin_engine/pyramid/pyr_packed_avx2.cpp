// AVX2 rows of the packed 4:2:2 layouts: 8 or 16 groups per step by byte
// shuffles, the rest through the plain rows. Built for x86-64 only.
#include <immintrin.h>

#include "skin_engine/pyramid/pyr_packed.h"

namespace pyr_packed {

namespace {

// Shuffle picking bytes a and b of four groups into eight bytes (the upper
// eight zero), and its inverse placing eight bytes back at a and b.
[[gnu::target("avx2")]] inline __m128i GatherMask(int32_t a, int32_t b) {
    alignas(16) int8_t m[16];
    // A shuffle index with its top bit set yields zero, so positions not filled below come out as
    // 0.
    for (int32_t i = 0; i < 16; i++) m[i] = -128;
    for (int32_t g = 0; g < 4; g++) {
        // For a = 0 and b = 2 the mask begins 0, 2, 4, 6, 8, 10, 12, 14.
        m[2 * g] = (int8_t)(4 * g + a);
        m[2 * g + 1] = (int8_t)(4 * g + b);
    }
    return _mm_load_si128(reinterpret_cast<const __m128i *>(m));
}

// One 16-byte plane vector feeds two 16-byte group vectors, and half says which eight of its bytes
// to take. With a = 0, b = 2 and half = 1, the first group takes plane bytes 8 and 9. The keep
// mask is zero at a and b and all ones elsewhere.
[[gnu::target("avx2")]] inline __m128i ScatterMask(int32_t a, int32_t b, int32_t half, __m128i *keep) {
    alignas(16) int8_t m[16], k[16];
    for (int32_t i = 0; i < 16; i++) m[i] = -128, k[i] = -1;
    for (int32_t g = 0; g < 4; g++) {
        m[4 * g + a] = (int8_t)(8 * half + 2 * g);
        m[4 * g + b] = (int8_t)(8 * half + 2 * g + 1);
        k[4 * g + a] = k[4 * g + b] = 0;
    }
    *keep = _mm_load_si128(reinterpret_cast<const __m128i *>(k));
    return _mm_load_si128(reinterpret_cast<const __m128i *>(m));
}

}  // namespace

[[gnu::target("avx2")]] void LumaAvx2(uint8_t *groups, uint8_t *plane, int32_t count, int32_t a, int32_t b,
                                      int32_t direction) {
    int32_t g = 0;
    if (direction == 1) {
        const __m128i m = GatherMask(a, b);
        // Eight groups are 32 packed bytes and 16 plane bytes, so a full step stays within count
        // groups.
        for (; g + 8 <= count; g += 8) {
            const __m128i lo = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(groups + 4 * g)), m);
            const __m128i hi =
                _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(groups + 4 * g + 16)), m);
            // Each shuffle leaves its result in the low eight bytes; joining the two low halves
            // keeps the groups in order.
            _mm_storeu_si128(reinterpret_cast<__m128i *>(plane + 2 * g), _mm_unpacklo_epi64(lo, hi));
        }
    } else {
        __m128i keep0, keep1;
        const __m128i m0 = ScatterMask(a, b, 0, &keep0), m1 = ScatterMask(a, b, 1, &keep1);
        for (; g + 8 <= count; g += 8) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i *>(plane + 2 * g));
            __m128i *q = reinterpret_cast<__m128i *>(groups + 4 * g);
            // The shuffled bytes are zero wherever keep is set, so the OR puts in bytes a and b
            // and leaves the group's other two bytes as they were.
            _mm_storeu_si128(q, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(q), keep0), _mm_shuffle_epi8(s, m0)));
            _mm_storeu_si128(q + 1,
                             _mm_or_si128(_mm_and_si128(_mm_loadu_si128(q + 1), keep1), _mm_shuffle_epi8(s, m1)));
        }
    }
    // Handles the remaining 0 to 7 groups: a count of 21 takes two vector steps and leaves 5 here.
    LumaBytes(groups + 4 * g, plane + 2 * g, count - g, a, b, direction);
}

[[gnu::target("avx2")]] void ChromaAvx2(uint8_t *groups, uint8_t *plane, int32_t count, int32_t o,
                                        int32_t direction) {
    int32_t g = 0;
    // Byte o of each 32-bit group, as 32-bit lanes.
    if (direction == 1) {
        for (; g + 16 <= count; g += 16) {
            const __m256i *q = reinterpret_cast<const __m256i *>(groups + 4 * g);
            // Shifting by 8 * o brings the wanted byte to the bottom of its lane, and the mask
            // drops the bytes above it.
            const __m256i x0 = _mm256_and_si256(_mm256_srli_epi32(_mm256_loadu_si256(q), 8 * o), _mm256_set1_epi32(255));
            const __m256i x1 =
                _mm256_and_si256(_mm256_srli_epi32(_mm256_loadu_si256(q + 1), 8 * o), _mm256_set1_epi32(255));
            // packs keep lane order within each half: fix it with one permute.
            const __m256i w = _mm256_permute4x64_epi64(_mm256_packus_epi32(x0, x1), 0xD8);
            // Every value is at most 255 by now, so the saturating packs do not alter it.
            const __m128i b8 = _mm_packus_epi16(_mm256_castsi256_si128(w), _mm256_extracti128_si256(w, 1));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(plane + g), b8);
        }
    } else {
        // Clears only byte o of each group; for o = 1 the lane mask is 0xFFFF00FF.
        const __m256i keep = _mm256_set1_epi32(~(255 << (8 * o)));
        for (; g + 8 <= count; g += 8) {
            __m256i *q = reinterpret_cast<__m256i *>(groups + 4 * g);
            // Loads just eight plane bytes, one per group of this step, then widens each to a
            // 32-bit lane.
            const __m256i s = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(plane + g)));
            const __m256i v = _mm256_or_si256(_mm256_and_si256(_mm256_loadu_si256(q), keep), _mm256_slli_epi32(s, 8 * o));
            _mm256_storeu_si256(q, v);
        }
    }
    ChromaBytes(groups + 4 * g, plane + g, count - g, o, direction);
}

}  // namespace pyr_packed
