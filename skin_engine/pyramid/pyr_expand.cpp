// 2:1 expansion fused with the band subtraction (decomposition) and the band
// addition (collapse). Band samples are signed bytes in the level's storage.
#include "skin_engine/pyramid/pyr.h"
#include "skin_engine/pyramid/pyr_simd.h"

namespace {

enum class Op { Subtract, Add };

inline int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Expansion value of kernel (x, y) from coarse rows r and r + 1 at column
// c = x >> 1; halving rounds down, nested at odd/odd.
inline int32_t Expand(const uint8_t *s0, const uint8_t *s1, int32_t x, bool oddRow) {
    const int32_t c = x >> 1;
    if (!oddRow) return (x & 1) == 0 ? s0[c] : (s0[c] + s0[c + 1]) >> 1;
    if ((x & 1) == 0) return (s0[c] + s1[c]) >> 1;
    return (((s0[c] + s1[c]) >> 1) + ((s0[c + 1] + s1[c + 1]) >> 1)) >> 1;
}

template <Op op>
inline void Apply(uint8_t *p, int32_t e) {
    if constexpr (op == Op::Subtract) {
        *p = (uint8_t)(int8_t)Clamp(*p - e, -128, 127);
    } else {
        *p = (uint8_t)Clamp((int8_t)*p + e, 0, 255);
    }
}

#if PYR_HAVE_SSE2
// Floor average of unsigned bytes.
inline __m128i FloorAvg(__m128i a, __m128i b) {
    const __m128i half = _mm_and_si128(_mm_srli_epi16(_mm_xor_si128(a, b), 1), _mm_set1_epi8(0x7F));
    return _mm_add_epi8(_mm_and_si128(a, b), half);
}

// Sixteen kernel columns x ... x + 15 (x even) of one row: coarse columns
// c ... c + 8 are read.
template <Op op>
inline void ExpandSixteen(const uint8_t *s0, const uint8_t *s1, int32_t x, bool oddRow, uint8_t *dst) {
    const int32_t c = x >> 1;
    __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(s0 + c));
    __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(s0 + c + 1));
    if (oddRow) {
        a = FloorAvg(a, _mm_loadl_epi64(reinterpret_cast<const __m128i *>(s1 + c)));
        b = FloorAvg(b, _mm_loadl_epi64(reinterpret_cast<const __m128i *>(s1 + c + 1)));
    }
    const __m128i e = _mm_unpacklo_epi8(a, FloorAvg(a, b));
    const __m128i zero = _mm_setzero_si128();
    const __m128i eLo = _mm_unpacklo_epi8(e, zero), eHi = _mm_unpackhi_epi8(e, zero);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(dst));
    __m128i out;
    if constexpr (op == Op::Subtract) {
        const __m128i lo = _mm_sub_epi16(_mm_unpacklo_epi8(v, zero), eLo);
        const __m128i hi = _mm_sub_epi16(_mm_unpackhi_epi8(v, zero), eHi);
        out = _mm_packs_epi16(lo, hi);
    } else {
        const __m128i lo = _mm_add_epi16(_mm_srai_epi16(_mm_unpacklo_epi8(v, v), 8), eLo);
        const __m128i hi = _mm_add_epi16(_mm_srai_epi16(_mm_unpackhi_epi8(v, v), 8), eHi);
        out = _mm_packus_epi16(lo, hi);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), out);
}
#endif

// Runs the kernel over the rectangle of `target` (band for the subtraction,
// destination for the addition), then the two edge rules.
template <Op op>
void ExpandKernel(PyrPaddedPlane *target, const PyrPaddedPlane *coarse) {
    const int32_t imageX = 2 * (coarse->originX - coarse->borderLeft);
    const int32_t imageY = 2 * (coarse->originY - coarse->borderTop);
    const int32_t tLeft = target->originX - target->borderLeft;
    const int32_t tTop = target->originY - target->borderTop;
    const int32_t x0 = (tLeft > 0 ? tLeft : 0) - imageX > 0 ? (tLeft > 0 ? tLeft : 0) - imageX : 0;
    const int32_t y0 = (tTop > 0 ? tTop : 0) - imageY > 0 ? (tTop > 0 ? tTop : 0) - imageY : 0;
    const int32_t xe = (tLeft + target->width < target->imageWidth ? tLeft + target->width : target->imageWidth) - imageX;
    const int32_t ye = (tTop + target->height < target->imageHeight ? tTop + target->height : target->imageHeight) - imageY;
    const int32_t x1 = xe < 2 * coarse->width ? xe : 2 * coarse->width;
    const int32_t y1 = ye < 2 * coarse->height ? ye : 2 * coarse->height;
    if (x0 >= x1 || y0 >= y1) return;
    // Base: the target plane position of kernel (0, 0).
    uint8_t *base = target->data + (ptrdiff_t)(imageY - tTop) * target->pitch + (imageX - tLeft);
    // The last column has no coarse right neighbour at the plane's edge: it
    // stays; the last row is copied from the row above afterwards.
    const int32_t xEnd = x1 == 2 * coarse->width ? x1 - 1 : x1;
    const int32_t yEnd = y1 == 2 * coarse->height ? y1 - 1 : y1;
    const bool simd = Pyr_UseSimd();
    for (int32_t y = y0; y < yEnd; y++) {
        const uint8_t *s0 = coarse->data + (ptrdiff_t)(y >> 1) * coarse->pitch;
        const uint8_t *s1 = s0 + coarse->pitch;
        const bool oddRow = (y & 1) != 0;
        uint8_t *row = base + (ptrdiff_t)y * target->pitch;
        int32_t x = x0;
#if PYR_HAVE_SSE2
        if (simd) {
            if ((x & 1) != 0 && x < xEnd) {
                Apply<op>(row + x, Expand(s0, s1, x, oddRow));
                x++;
            }
            // Coarse columns up to (x >> 1) + 8 must exist.
            for (; x + 16 <= xEnd && (x >> 1) + 8 < coarse->width; x += 16)
                ExpandSixteen<op>(s0, s1, x, oddRow, row + x);
        }
#else
        (void)simd;
#endif
        for (; x < xEnd; x++) Apply<op>(row + x, Expand(s0, s1, x, oddRow));
    }
    if (yEnd < y1 && y1 - 2 >= y0) {
        uint8_t *last = base + (ptrdiff_t)(y1 - 1) * target->pitch + x0;
        Mem_Copy(last, last - target->pitch, (uint32_t)(x1 - x0));
    }
}

}  // namespace

int32_t Pyr_ExpandSubtract(MemPool *, PyrPaddedPlane *band, PyrPaddedPlane *fine, PyrPaddedPlane *coarse) {
    if (fine->type == MRV_KIND_U8 && band->data != nullptr && coarse->data != nullptr)
        ExpandKernel<Op::Subtract>(band, coarse);
    Pyr_FillBorders(band);
    return 0;
}

int32_t Pyr_ExpandAdd(MemPool *, PyrPaddedPlane *destination, PyrPaddedPlane *, PyrPaddedPlane *coarse) {
    if (destination->type == MRV_KIND_U8 && destination->data != nullptr && coarse->data != nullptr)
        ExpandKernel<Op::Add>(destination, coarse);
    Pyr_FillBorders(destination);
    return 0;
}

int32_t Pyr_CollapseLevel(MemPool *mem, PyrPaddedPlane *fine, PyrPaddedPlane *band, PyrPaddedPlane *coarse) {
    PyrPaddedPlane destination = *band;
    destination.data = fine->data + ((ptrdiff_t)(fine->borderTop - band->borderTop) * fine->pitch +
                                     (fine->borderLeft - band->borderLeft)) *
                                        Pyr_SampleBytes(fine->type);
    destination.type = fine->type;
    destination.pitch = fine->pitch;
    return Pyr_ExpandAdd(mem, &destination, band, coarse);
}
