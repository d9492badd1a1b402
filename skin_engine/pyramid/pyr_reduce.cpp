// 2:1 reduction with the (1, 2, 1) x (1, 2, 1) kernel.
#include "skin_engine/pyramid/pyr.h"
#include "skin_engine/pyramid/pyr_simd.h"

namespace {

// Positions past the plane's edge take their mirror about the edge sample;
// a plane one sample wide replicates.
inline int32_t MirrorIndex(int32_t i, int32_t n) {
    if (n <= 1) return 0;
    if (i < 0) return -i < n ? -i : n - 1;
    if (i >= n) return 2 * n - 2 - i >= 0 ? 2 * n - 2 - i : 0;
    return i;
}

// One coarse sample from fine rows a, b, c (b the centre) and column 2x;
// edge columns mirrored. Equal to every edge form of the kernel.
inline uint8_t ReduceSample(const uint8_t *a, const uint8_t *b, const uint8_t *c, int32_t u, int32_t width) {
    const int32_t l = MirrorIndex(u - 1, width), r = MirrorIndex(u + 1, width);
    const int32_t sl = a[l] + 2 * b[l] + c[l];
    const int32_t sc = a[u] + 2 * b[u] + c[u];
    const int32_t sr = a[r] + 2 * b[r] + c[r];
    return (uint8_t)((sl + 2 * sc + sr + 8) >> 4);
}

#if PYR_HAVE_SSE2
// Eight coarse samples from fine columns u - 2 ... u + 15 of three rows.
inline void ReduceEight(const uint8_t *a, const uint8_t *b, const uint8_t *c, int32_t u, uint8_t *out) {
    const __m128i lowByte = _mm_set1_epi16(0x00FF);
    const __m128i ra = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + u));
    const __m128i rb = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + u));
    const __m128i rc = _mm_loadu_si128(reinterpret_cast<const __m128i *>(c + u));
    const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + u - 2));
    const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + u - 2));
    const __m128i pc = _mm_loadu_si128(reinterpret_cast<const __m128i *>(c + u - 2));
    auto vsum = [&](__m128i x, __m128i y, __m128i z, bool odd) {
        if (odd) {
            x = _mm_srli_epi16(x, 8);
            y = _mm_srli_epi16(y, 8);
            z = _mm_srli_epi16(z, 8);
        } else {
            x = _mm_and_si128(x, lowByte);
            y = _mm_and_si128(y, lowByte);
            z = _mm_and_si128(z, lowByte);
        }
        return _mm_add_epi16(_mm_add_epi16(x, z), _mm_slli_epi16(y, 1));
    };
    const __m128i even = vsum(ra, rb, rc, false);   // columns u, u + 2, ...
    const __m128i odd = vsum(ra, rb, rc, true);     // columns u + 1, u + 3, ...
    const __m128i before = vsum(pa, pb, pc, true);  // columns u - 1, u + 1, ...
    __m128i s = _mm_add_epi16(_mm_add_epi16(before, odd), _mm_slli_epi16(even, 1));
    s = _mm_srli_epi16(_mm_add_epi16(s, _mm_set1_epi16(8)), 4);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(s, s));
}
#endif

}  // namespace

int32_t Pyr_Reduce(MemPool *, PyrPaddedPlane *coarse, PyrPaddedPlane *fine) {
    const int32_t ox = (fine->originX - fine->borderLeft) / 2;
    const int32_t oy = (fine->originY - fine->borderTop) / 2;
    const int32_t cLeft = coarse->originX - coarse->borderLeft;
    const int32_t cTop = coarse->originY - coarse->borderTop;
    const int32_t x0 = (cLeft > 0 ? cLeft : 0) - ox > 0 ? (cLeft > 0 ? cLeft : 0) - ox : 0;
    const int32_t y0 = (cTop > 0 ? cTop : 0) - oy > 0 ? (cTop > 0 ? cTop : 0) - oy : 0;
    int32_t x1 = (cLeft + coarse->width < coarse->imageWidth ? cLeft + coarse->width : coarse->imageWidth) - ox;
    int32_t y1 = (cTop + coarse->height < coarse->imageHeight ? cTop + coarse->height : coarse->imageHeight) - oy;
    if (2 * x1 > fine->width) x1 = (fine->width + 1) / 2;
    if (2 * y1 > fine->height) y1 = (fine->height + 1) / 2;
    if (x0 < x1 && y0 < y1 && coarse->type == MRV_KIND_U8 && fine->data != nullptr && coarse->data != nullptr) {
        const int32_t W = fine->width, H = fine->height;
        const bool simd = Pyr_UseSimd();
        for (int32_t y = y0; y < y1; y++) {
            const uint8_t *a = fine->data + (ptrdiff_t)MirrorIndex(2 * y - 1, H) * fine->pitch;
            const uint8_t *b = fine->data + (ptrdiff_t)MirrorIndex(2 * y, H) * fine->pitch;
            const uint8_t *c = fine->data + (ptrdiff_t)MirrorIndex(2 * y + 1, H) * fine->pitch;
            // Kernel x shows coarse image column ox + x at plane column ox + x - cLeft.
            uint8_t *out = coarse->data + (ptrdiff_t)(oy + y - cTop) * coarse->pitch + (ox - cLeft);
            int32_t x = x0;
#if PYR_HAVE_SSE2
            if (simd) {
                for (; x < x1 && x < 1; x++) out[x] = ReduceSample(a, b, c, 2 * x, W);
                // Vector groups read fine columns 2x - 2 ... 2x + 15.
                for (; x + 8 <= x1 && 2 * x + 15 < W; x += 8) ReduceEight(a, b, c, 2 * x, out + x);
            }
#else
            (void)simd;
#endif
            for (; x < x1; x++) out[x] = ReduceSample(a, b, c, 2 * x, W);
        }
    }
    Pyr_FillBorders(coarse);
    return 0;
}
