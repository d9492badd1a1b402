// Saturating gain of signed band planes.
#include "skin_engine/image/plane.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

inline int8_t GainSample(int8_t s, int64_t g) {
    int64_t v = (s * g + 128) >> 8;
    v = v < -128 ? -128 : (v > 127 ? 127 : v);
    return static_cast<int8_t>(v);
}

#if defined(__SSE2__)
// Sixteen samples: s * g + 128 as one 16-bit multiply-add per sample (exact
// for |g| < 2^15), shifted, then saturated by the packs, which is the clamp.
inline void GainRowVector(const int8_t *s, int8_t *d, int32_t width, int32_t gain, int32_t *done) {
    const __m128i coef = _mm_set1_epi32((gain & 0xFFFF) | (128 << 16));
    const __m128i one = _mm_set1_epi16(1);
    int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + x));
        const __m128i lo = _mm_srai_epi16(_mm_unpacklo_epi8(v, v), 8);
        const __m128i hi = _mm_srai_epi16(_mm_unpackhi_epi8(v, v), 8);
        const __m128i a = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(lo, one), coef), 8);
        const __m128i b = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(lo, one), coef), 8);
        const __m128i c = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(hi, one), coef), 8);
        const __m128i e = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(hi, one), coef), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + x),
                         _mm_packs_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, e)));
    }
    *done = x;
}
#endif

}  // namespace

int32_t MrvPlane_Gain(const int8_t *src, int32_t srcPitch, int32_t kind, int8_t *dst, int32_t dstPitch,
                      int32_t dstKind, int32_t width, int32_t height, int32_t gain) {
    if (kind != MRV_KIND_S8 || dstKind != MRV_KIND_S8) return LMV_ERR_PLANE_MISMATCH;
    if (gain == 256) return 0;  // identity in place; by decision also for a separate dst
    const int64_t g = gain;
    for (int32_t y = 0; y < height; ++y) {
        const int8_t *s = src + static_cast<ptrdiff_t>(srcPitch) * y;
        int8_t *d = dst + static_cast<ptrdiff_t>(dstPitch) * y;
        int32_t x = 0;
#if defined(__SSE2__)
        if (gain > -32768 && gain < 32768) GainRowVector(s, d, width, gain, &x);
#endif
        for (; x < width; ++x) d[x] = GainSample(s[x], g);
    }
    return 0;
}
