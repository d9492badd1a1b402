// The colour-conversion rows for AVX2 machines (x86-64 builds only):
// thirty-two 3-byte pixels at a time, split into channels and joined again by byte
// shuffles, with the arithmetic in 16-bit lanes where it is exact:
//  - (32768*Y + t + 16384) >> 15 == Y + ((t + 16384) >> 15), 32768*Y being a
//    multiple of 2^15;
//  - for a coefficient k = 32768 + k', (k*c + 16384) >> 15 ==
//    c + ((k'*c + 16384) >> 15), the second term being one rounding
//    multiply-high (pmulhrsw computes ((a*b >> 14) + 1) >> 1, the same
//    integer);
//  - sums of two products are one 16x16 -> 32 multiply-add;
//  - the clamp to 0..255 is the saturating pack.
// The remainder of a row goes through the plain block loop.
#include <immintrin.h>

#include "core/convert.h"
#include "core/convert_rows.h"
#include "core/triplets_avx2.h"

namespace mrv_cvt {

namespace {

constexpr int32_t kPixels = 32;

// Channels 0, 1, 2 of 32 pixels in the halves mrv_triplets uses.
struct Wide {
    __m256i c[3];
};

// 16-bit lanes: Y, U, V -> B, G, R (not yet clamped).
[[gnu::target("avx2")]] inline void YuvToBgr16(__m256i y, __m256i u, __m256i v, __m256i &b, __m256i &g, __m256i &r) {
    const __m256i bias = _mm256_set1_epi16(128);
    const __m256i cb = _mm256_sub_epi16(u, bias), cr = _mm256_sub_epi16(v, bias);
    b = _mm256_add_epi16(_mm256_add_epi16(y, cb), _mm256_mulhrs_epi16(cb, _mm256_set1_epi16(58065 - 32768)));
    r = _mm256_add_epi16(_mm256_add_epi16(y, cr), _mm256_mulhrs_epi16(cr, _mm256_set1_epi16(45941 - 32768)));
    const __m256i gk = _mm256_set1_epi32(
        static_cast<int32_t>((static_cast<uint32_t>(-23401) << 16) | (static_cast<uint32_t>(-11277) & 0xFFFF)));
    const __m256i half = _mm256_set1_epi32(16384);
    const __m256i glo = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(cb, cr), gk), half), 15);
    const __m256i ghi = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(cb, cr), gk), half), 15);
    g = _mm256_add_epi16(y, _mm256_packs_epi32(glo, ghi));
}

// ((k*c >> 5) + 16384) >> 15 + 128 for c in 16-bit lanes, k*c exact in 32
// bits by one multiply-add with a zero partner.
[[gnu::target("avx2")]] inline __m256i Chroma16(__m256i c, int16_t k) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i kk = _mm256_set1_epi32(k);
    const __m256i half = _mm256_set1_epi32(16384);
    const __m256i lo = _mm256_srai_epi32(_mm256_add_epi32(_mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(c, zero), kk), 5), half), 15);
    const __m256i hi = _mm256_srai_epi32(_mm256_add_epi32(_mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(c, zero), kk), 5), half), 15);
    return _mm256_add_epi16(_mm256_packs_epi32(lo, hi), _mm256_set1_epi16(128));
}

// 16-bit lanes: B, G, R -> Y, U, V (U, V not yet clamped). The luma sum is
// below 2^23, its >> 8 and 128*B, 128*R below 2^15, so the chroma
// differences fit 16 bits.
[[gnu::target("avx2")]] inline void BgrToYuv16(__m256i b, __m256i g, __m256i r, __m256i &y, __m256i &u, __m256i &v) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i kRg = _mm256_set1_epi32((19235 << 16) | 9798);
    const __m256i kB = _mm256_set1_epi32(3736);
    const __m256i half = _mm256_set1_epi32(16384);
    const __m256i sumLo = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(r, g), kRg),
                                           _mm256_madd_epi16(_mm256_unpacklo_epi16(b, zero), kB));
    const __m256i sumHi = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(r, g), kRg),
                                           _mm256_madd_epi16(_mm256_unpackhi_epi16(b, zero), kB));
    y = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(sumLo, half), 15),
                           _mm256_srai_epi32(_mm256_add_epi32(sumHi, half), 15));
    const __m256i shifted = _mm256_packs_epi32(_mm256_srai_epi32(sumLo, 8), _mm256_srai_epi32(sumHi, 8));
    u = Chroma16(_mm256_sub_epi16(_mm256_slli_epi16(b, 7), shifted), 4623);
    v = Chroma16(_mm256_sub_epi16(_mm256_slli_epi16(r, 7), shifted), 5843);
}

// 32 pixels: each half's bytes widened to words, converted, packed again.
template <void (*Convert16)(__m256i, __m256i, __m256i, __m256i &, __m256i &, __m256i &)>
[[gnu::target("avx2")]] inline Wide Convert32(const Wide &in) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i a[2], b[2], c[2];
    Convert16(_mm256_unpacklo_epi8(in.c[0], zero), _mm256_unpacklo_epi8(in.c[1], zero),
              _mm256_unpacklo_epi8(in.c[2], zero), a[0], b[0], c[0]);
    Convert16(_mm256_unpackhi_epi8(in.c[0], zero), _mm256_unpackhi_epi8(in.c[1], zero),
              _mm256_unpackhi_epi8(in.c[2], zero), a[1], b[1], c[1]);
    return {{_mm256_packus_epi16(a[0], a[1]), _mm256_packus_epi16(b[0], b[1]), _mm256_packus_epi16(c[0], c[1])}};
}

template <void (*Convert16)(__m256i, __m256i, __m256i, __m256i &, __m256i &, __m256i &),
          void (*Block)(const rows::Block &, rows::Block &)>
[[gnu::target("avx2")]] inline void ShuffleRows(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch,
                                               int32_t width, int32_t height) {
    const int32_t whole = width - width % kPixels;
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t *s = src + static_cast<ptrdiff_t>(row) * srcPitch;
        uint8_t *d = dst + static_cast<ptrdiff_t>(row) * dstPitch;
        // Each group is read whole before it is written, so in place works.
        for (int32_t x = 0; x < whole; x += kPixels) {
            Wide in;
            mrv_triplets::Load(s + 3 * x, in.c);
            const Wide out = Convert32<Convert16>(in);
            mrv_triplets::Store(out.c[0], out.c[1], out.c[2], d + 3 * x);
        }
        if (whole < width) rows::ConvertRows<Block>(s + 3 * whole, 0, d + 3 * whole, 0, width - whole, 1);
    }
}

}  // namespace

[[gnu::target("avx2")]] void Yuv24ToBgrAvx2(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch,
                                            int32_t width, int32_t height) {
    ShuffleRows<YuvToBgr16, rows::YuvBlockToBgr>(src, srcPitch, dst, dstPitch, width, height);
}

[[gnu::target("avx2")]] void BgrToYuv24Avx2(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch,
                                            int32_t width, int32_t height) {
    ShuffleRows<BgrToYuv16, rows::BgrBlockToYuv>(src, srcPitch, dst, dstPitch, width, height);
}

}  // namespace mrv_cvt
