// SSE2 row kernels of the pyramid (x86-64 builds only): vector groups in
// the middle of a row, the ends through the plain rows' per-sample code.
#include <emmintrin.h>

#include "skin_engine/pyramid/pyr_rows.h"

namespace pyr_rows {

namespace {

// Eight coarse samples from fine columns u - 2 ... u + 15 of three rows.
inline void ReduceEight(const uint8_t *a, const uint8_t *b, const uint8_t *c, int32_t u, uint8_t *out) {
    const __m128i lowByte = _mm_set1_epi16(0x00FF);
    const __m128i ra = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + u));
    const __m128i rb = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + u));
    const __m128i rc = _mm_loadu_si128(reinterpret_cast<const __m128i *>(c + u));
    // Loading two bytes earlier puts column u - 1 in the high byte of the first lane, so the left
    // neighbours come out of the same odd-byte extraction as the right ones. It also means u must
    // be at least 2.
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
        // A lane holds at most 4 * 255 = 1020, so 16 bits are enough.
        return _mm_add_epi16(_mm_add_epi16(x, z), _mm_slli_epi16(y, 1));
    };
    const __m128i even = vsum(ra, rb, rc, false);   // columns u, u + 2, ...
    const __m128i odd = vsum(ra, rb, rc, true);     // columns u + 1, u + 3, ...
    const __m128i before = vsum(pa, pb, pc, true);  // columns u - 1, u + 1, ...
    __m128i s = _mm_add_epi16(_mm_add_epi16(before, odd), _mm_slli_epi16(even, 1));
    // The full kernel sum peaks at 16 * 255 = 4080; with the rounding 8 it shifts down to 255, so
    // the pack below never saturates.
    s = _mm_srli_epi16(_mm_add_epi16(s, _mm_set1_epi16(8)), 4);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(s, s));
}
// Floor average of unsigned bytes.
inline __m128i FloorAvg(__m128i a, __m128i b) {
    // SSE2 has no byte shift, so the shift runs in 16-bit lanes and the 0x7F mask removes the bit
    // that slips in from the neighbouring byte. For 3 and 6 the common bits give 2 and half the
    // difference gives 2, so the result is 4. _mm_avg_epu8 would round up to 5 and disagree with
    // Expand.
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
        // The rows are averaged before the columns, in the nesting of Expand. The order matters:
        // columns (0, 1) and (1, 2) give 0 and 1, then 0, while a single sum of four shifted by 2
        // would give 1.
        a = FloorAvg(a, _mm_loadl_epi64(reinterpret_cast<const __m128i *>(s1 + c)));
        b = FloorAvg(b, _mm_loadl_epi64(reinterpret_cast<const __m128i *>(s1 + c + 1)));
    }
    // Even kernel columns take the coarse sample itself and odd ones the average with its right
    // neighbour; interleaving the two puts them in column order. This is why x must be even.
    const __m128i e = _mm_unpacklo_epi8(a, FloorAvg(a, b));
    const __m128i zero = _mm_setzero_si128();
    const __m128i eLo = _mm_unpacklo_epi8(e, zero), eHi = _mm_unpackhi_epi8(e, zero);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(dst));
    __m128i out;
    if constexpr (op == Op::Subtract) {
        const __m128i lo = _mm_sub_epi16(_mm_unpacklo_epi8(v, zero), eLo);
        const __m128i hi = _mm_sub_epi16(_mm_unpackhi_epi8(v, zero), eHi);
        // Signed saturation does the work of Clamp to -128..127: 200 - 20 = 180 is stored as 127.
        out = _mm_packs_epi16(lo, hi);
    } else {
        // Pairing each byte with itself and shifting right arithmetically sign-extends it: 0xF6
        // becomes 0xF6F6, then -10.
        const __m128i lo = _mm_add_epi16(_mm_srai_epi16(_mm_unpacklo_epi8(v, v), 8), eLo);
        const __m128i hi = _mm_add_epi16(_mm_srai_epi16(_mm_unpackhi_epi8(v, v), 8), eHi);
        // Unsigned saturation clamps the sum to 0..255, as Apply does for Add.
        out = _mm_packus_epi16(lo, hi);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), out);
}
}  // namespace

void ReduceSse2(const uint8_t *a, const uint8_t *b, const uint8_t *c, uint8_t *out, int32_t x0, int32_t x1, int32_t W) {
    int32_t x = x0;
    // Column 0 goes alone, since a group starting there would read fine column -2.
    for (; x < x1 && x < 1; x++) out[x] = ReduceSample(a, b, c, 2 * x, W);
    // Vector groups read fine columns 2x - 2 ... 2x + 15.
    for (; x + 8 <= x1 && 2 * x + 15 < W; x += 8) ReduceEight(a, b, c, 2 * x, out + x);
    // With x0 = 0, x1 = 20 and W = 40 the groups start at 1 and 9, and this loop finishes 17 to
    // 19.
    for (; x < x1; x++) out[x] = ReduceSample(a, b, c, 2 * x, W);
}

namespace {

template <Op op>
void ExpandRow(const uint8_t *s0, const uint8_t *s1, int32_t oddRow, uint8_t *row, int32_t x0, int32_t xEnd,
               int32_t coarseWidth) {
    int32_t x = x0;
    // An odd start is handled singly so that the groups begin on an even column.
    if ((x & 1) != 0 && x < xEnd) {
        Apply<op>(row + x, Expand(s0, s1, x, oddRow != 0));
        x++;
    }
    // Coarse columns up to (x >> 1) + 8 must exist.
    for (; x + 16 <= xEnd && (x >> 1) + 8 < coarseWidth; x += 16) ExpandSixteen<op>(s0, s1, x, oddRow != 0, row + x);
    for (; x < xEnd; x++) Apply<op>(row + x, Expand(s0, s1, x, oddRow != 0));
}

}  // namespace

void ExpandSubtractSse2(const uint8_t *s0, const uint8_t *s1, int32_t oddRow, uint8_t *row, int32_t x0, int32_t xEnd,
                        int32_t coarseWidth) {
    ExpandRow<Op::Subtract>(s0, s1, oddRow, row, x0, xEnd, coarseWidth);
}

void ExpandAddSse2(const uint8_t *s0, const uint8_t *s1, int32_t oddRow, uint8_t *row, int32_t x0, int32_t xEnd,
                   int32_t coarseWidth) {
    ExpandRow<Op::Add>(s0, s1, oddRow, row, x0, xEnd, coarseWidth);
}

// One byte of each interleaved pair: 16 samples per step, then the rest.
void InterleavedSse2(uint8_t *px, uint8_t *s, int32_t width, int32_t channel, int32_t direction) {
    int32_t x = 0;
    const __m128i low = _mm_set1_epi16(0x00FF);
    for (; x + 16 <= width; x += 16) {
        __m128i *pp = reinterpret_cast<__m128i *>(px + 2 * x);
        __m128i a = _mm_loadu_si128(pp), b = _mm_loadu_si128(pp + 1);
        if (direction == 1) {
            // On x86 byte 1 of a pair is the high half of its 16-bit lane, so a shift extracts it
            // and a mask extracts byte 0.
            if (channel == 1) {
                a = _mm_srli_epi16(a, 8);
                b = _mm_srli_epi16(b, 8);
            } else {
                a = _mm_and_si128(a, low);
                b = _mm_and_si128(b, low);
            }
            // Every lane is at most 255 here, so the pack only narrows.
            _mm_storeu_si128(reinterpret_cast<__m128i *>(s + x), _mm_packus_epi16(a, b));
        } else {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + x));
            const __m128i zero = _mm_setzero_si128();
            __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
            // `keep` selects the byte that must survive the store: the high one for channel 0, the
            // low one for channel 1.
            const __m128i keep = channel == 0 ? _mm_andnot_si128(low, _mm_set1_epi8(-1)) : low;
            if (channel == 1) {
                lo = _mm_slli_epi16(lo, 8);
                hi = _mm_slli_epi16(hi, 8);
            }
            _mm_storeu_si128(pp, _mm_or_si128(_mm_and_si128(a, keep), lo));
            _mm_storeu_si128(pp + 1, _mm_or_si128(_mm_and_si128(b, keep), hi));
        }
    }
    for (; x < width; x++) {
        if (direction == 1)
            s[x] = px[2 * x + channel];
        else
            px[2 * x + channel] = s[x];
    }
}

}  // namespace pyr_rows
