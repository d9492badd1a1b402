// SSE2 rows of the band-plane gain (x86-64 builds only).
#include <emmintrin.h>

#include "skin_engine/image/plane_gain.h"

namespace mrv_gain {

// Sixteen samples: s * g + 128 as one 16-bit multiply-add per sample (exact
// for |g| < 2^15), shifted, then saturated by the packs, which is the clamp.
void GainRowSse2(const int8_t *s, int8_t *d, int32_t width, int32_t gain) {
    // Gains past 16 bits take the plain row.
    if (gain <= -32768 || gain >= 32768) return GainRowPlain(s, d, width, gain);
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
    GainRowPlain(s + x, d + x, width - x, gain);
}

}  // namespace mrv_gain
