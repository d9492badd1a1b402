// SSE2 kernels of the band filter over the sample kind (x86-64 builds only).
// They give the plain kernels' results; shapes outside their limits go to
// the plain entries.
#include <emmintrin.h>
#include <string.h>

#include "skin_engine/band_filter/band.h"
#include "skin_engine/band_filter/band_walk.h"

namespace {

// psadbw; signed bytes are biased by 0x80 first, which keeps |a - b|.
template <class T>
inline __m128i Bias() {
    // XOR with 0x80 maps -128..127 onto 0..255 in order, so the unsigned psadbw also serves signed
    // samples: -3 and 5 become 125 and 133, still 8 apart. For unsigned kinds the mask is zero and
    // changes nothing.
    return _mm_set1_epi8(T::kSigned ? (char)0x80 : 0);
}

// Rows y and y + 1 of a patch, biased.
template <class T>
[[gnu::always_inline]] inline __m128i TwoRows(const uint8_t *p, int32_t pitch, int32_t y) {
    // Each load reads exactly 8 bytes, so nothing beyond the patch is touched. Row y fills the low
    // half and row y + 1 the high half.
    return _mm_xor_si128(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + y * pitch)),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + (y + 1) * pitch))),
                         Bias<T>());
}

// psadbw leaves one sum in each 64-bit half. An 8 x 8 patch sums to at most 64 * 255 = 16320, so
// the low 32 bits of each half are enough.
inline int32_t Total(__m128i t) { return _mm_cvtsi128_si32(t) + _mm_cvtsi128_si32(_mm_srli_si128(t, 8)); }

template <class T>
int32_t Sad(const uint8_t *a, int32_t pa, const uint8_t *b, int32_t pb) {
    __m128i total = _mm_setzero_si128();
    // Four passes of two rows cover the 8 x 8 patch; the two patches may have different pitches.
    for (int32_t y = 0; y < 8; y += 2)
        total = _mm_add_epi64(total, _mm_sad_epu8(TwoRows<T>(a, pa, y), TwoRows<T>(b, pb, y)));
    return Total(total);
}

// The one distance loop: the centre loaded once, every patch of the walk
// against it.
template <class T, bool Distance, class Walk>
void SadWalk(const uint8_t *O, int32_t S, const Walk &walk, int32_t *out) {
    // The centre must be biased exactly like the patches below, or the signed differences would be
    // wrong.
    const __m128i c0 = TwoRows<T>(O, S, 0), c1 = TwoRows<T>(O, S, 2), c2 = TwoRows<T>(O, S, 4),
                  c3 = TwoRows<T>(O, S, 6);
    int32_t n = 0;
    // Results land in out in the order the walk visits its patches, so whoever reads out must step
    // through the offsets in that same order.
    walk.Each(O, S, [&](const uint8_t *p) {
        __m128i t = _mm_add_epi64(_mm_sad_epu8(TwoRows<T>(p, S, 0), c0), _mm_sad_epu8(TwoRows<T>(p, S, 2), c1));
        t = _mm_add_epi64(t,
                          _mm_add_epi64(_mm_sad_epu8(TwoRows<T>(p, S, 4), c2), _mm_sad_epu8(TwoRows<T>(p, S, 6), c3)));
        const int32_t sad = Total(t);
        out[n++] = Distance ? Band_Distance(sad) : sad;
    });
}

template <class T>
void Sads(const uint8_t *O, int32_t S, const int32_t (*offsets)[2], int32_t n, int32_t *out) {
    // These are raw sums. Distances in band_match.cpp applies Band_Distance to them afterwards, so
    // converting here as well would apply it twice.
    SadWalk<T, false>(O, S, band_walk::List{offsets, n}, out);
}

template <class T>
void SearchDistances(const uint8_t *O, int32_t S, int32_t r, int32_t *out) {
    // Unlike Sads, this delivers finished distances, which SearchOffsets stores without further
    // conversion.
    SadWalk<T, true>(O, S, band_walk::Square{r}, out);
}

// Samples as 16-bit lanes (zero or sign extended).
template <class T>
inline __m128i Widen8(__m128i bytes) {
    // Pairing a byte with itself puts it in the top half of the lane, and the arithmetic shift
    // then extends its sign: 0xFE becomes 0xFEFE, then 0xFFFE, which is -2.
    if (T::kSigned) return _mm_srai_epi16(_mm_unpacklo_epi8(bytes, bytes), 8);
    return _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
}

// Samples of entries k .. k + 7 of a B x B patch (row-major), B = 4 or 8;
// two 4-sample rows for B = 4.
inline __m128i LoadEight(const uint8_t *p, int32_t pitch, int32_t B, int32_t k) {
    // k is a multiple of 8, so for B = 8 it selects one whole row.
    if (B == 8) return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + (k / 8) * pitch));
    int32_t lo, hi;
    // For B = 4 eight entries span two rows: k = 8 gives rows 2 and 3. The 4-byte copies need no
    // alignment and read nothing to the right of the patch.
    const int32_t row = k / 4;
    memcpy(&lo, p + row * pitch, 4);
    memcpy(&hi, p + (row + 1) * pitch, 4);
    return _mm_unpacklo_epi32(_mm_cvtsi32_si128(lo), _mm_cvtsi32_si128(hi));
}

// Eight output bytes back into rows of B = 4 or 8.
inline void StoreEight(uint8_t *dst, int32_t dstPitch, int32_t B, int32_t k, __m128i out8) {
    // Exactly B bytes are written per row, so output next to the block stays untouched.
    if (B == 8) {
        _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + (k / 8) * dstPitch), out8);
        return;
    }
    const int32_t row = k / 4;
    const int32_t lo4 = _mm_cvtsi128_si32(out8), hi4 = _mm_cvtsi128_si32(_mm_srli_si128(out8, 4));
    memcpy(dst + row * dstPitch, &lo4, 4);
    memcpy(dst + (row + 1) * dstPitch, &hi4, 4);
}

// The loops below take eight entries at a time and LoadEight knows only these two row lengths, so
// every other B has to go to the plain kernels.
inline bool Vector(int32_t B) { return B == 4 || B == 8; }

// acc16[k] += wa * a[k] (+ wb * b[k]), wrapping in 16 bits.
template <class T, bool Pair>
void Accumulate16(uint8_t *acc, const uint8_t *a, int32_t pitch, int32_t wa, const uint8_t *b, int32_t wb, int32_t B) {
    // Only the low 16 bits of a weight are used. The low half of a product is the same for signed
    // and unsigned factors, so one multiply serves both sample kinds.
    const __m128i va = _mm_set1_epi16((int16_t)wa), vb = _mm_set1_epi16((int16_t)wb);
    for (int32_t k = 0; k < B * B; k += 8) {
        // Entry k of the 16-bit accumulator lies at byte 2 * k; unaligned loads and stores put no
        // alignment demand on acc.
        __m128i sum = _mm_loadu_si128(reinterpret_cast<const __m128i *>(acc + 2 * k));
        sum = _mm_add_epi16(sum, _mm_mullo_epi16(Widen8<T>(LoadEight(a, pitch, B, k)), va));
        if (Pair) sum = _mm_add_epi16(sum, _mm_mullo_epi16(Widen8<T>(LoadEight(b, pitch, B, k)), vb));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(acc + 2 * k), sum);
    }
}

template <class T>
void Acc16(uint8_t *acc, const uint8_t *p, int32_t pitch, int32_t w, int32_t B) {
    if (!Vector(B)) return Band_PlainKernels<T>().acc16(acc, p, pitch, w, B);
    // p and 0 merely fill the second patch's parameters; with Pair false they are never read.
    Accumulate16<T, false>(acc, p, pitch, w, p, 0, B);
}

template <class T>
void Acc16Pair(uint8_t *acc, const uint8_t *a, int32_t pitch, int32_t wa, const uint8_t *b, int32_t wb, int32_t B) {
    if (!Vector(B)) return Band_PlainKernels<T>().acc16Pair(acc, a, pitch, wa, b, wb, B);
    Accumulate16<T, true>(acc, a, pitch, wa, b, wb, B);
}

// acc32[k] += w * p[k].
template <class T>
void Acc32(uint8_t *acc, const uint8_t *p, int32_t pitch, int32_t w, int32_t B) {
    if (!Vector(B)) return Band_PlainKernels<T>().acc32(acc, p, pitch, w, B);
    // pmaddwd multiplies signed 16-bit lanes and adds neighbours. With a zero beside each sample,
    // a 32-bit lane becomes sample * w + 0, so w has to fit a signed 16-bit value.
    const __m128i vw = _mm_set1_epi32(w & 0xFFFF);
    for (int32_t k = 0; k < B * B; k += 8) {
        const __m128i s16 = Widen8<T>(LoadEight(p, pitch, B, k));
        const __m128i zero = _mm_setzero_si128();
        const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(s16, zero), vw);
        const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(s16, zero), vw);
        // Eight 32-bit entries fill two registers, hence the byte offset 4 * k and the second
        // store at d + 1.
        __m128i *d = reinterpret_cast<__m128i *>(acc + 4 * k);
        _mm_storeu_si128(d, _mm_add_epi32(_mm_loadu_si128(d), lo));
        _mm_storeu_si128(d + 1, _mm_add_epi32(_mm_loadu_si128(d + 1), hi));
    }
}

template <class T>
void Acc32Pair(uint8_t *acc, const uint8_t *a, int32_t pitch, int32_t wa, const uint8_t *b, int32_t wb, int32_t B) {
    if (!Vector(B)) return Band_PlainKernels<T>().acc32Pair(acc, a, pitch, wa, b, wb, B);
    // wa sits in the low half and wb in the high half, matching the unpack order of sa and sb.
    // Samples 10 and 20 with weights 3 and 5 add 30 + 100 = 130 to their entry.
    const __m128i w = _mm_set1_epi32((wa & 0xFFFF) | (wb << 16));
    for (int32_t k = 0; k < B * B; k += 8) {
        const __m128i sa = Widen8<T>(LoadEight(a, pitch, B, k));
        const __m128i sb = Widen8<T>(LoadEight(b, pitch, B, k));
        __m128i *d = reinterpret_cast<__m128i *>(acc + 4 * k);
        _mm_storeu_si128(d, _mm_add_epi32(_mm_loadu_si128(d), _mm_madd_epi16(_mm_unpacklo_epi16(sa, sb), w)));
        _mm_storeu_si128(d + 1, _mm_add_epi32(_mm_loadu_si128(d + 1), _mm_madd_epi16(_mm_unpackhi_epi16(sa, sb), w)));
    }
}

// (diff * strength + avg * 256 + 128) >> 8 on eight 16-bit lanes, packed.
template <class T>
inline __m128i BlendEight(__m128i v16, __m128i avg, int32_t strength) {
    // Strength 256 returns the sample itself and 0 returns the average. For v = 100, avg = 90 and
    // strength 128 the sum is 1280 + 23040 + 128 = 24448, and the shift by 8 gives 95.
    const __m128i coef = _mm_set1_epi32((strength & 0xFFFF) | (256 << 16)), round = _mm_set1_epi32(128);
    const __m128i diff = _mm_sub_epi16(v16, avg);
    const __m128i lo = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(diff, avg), coef), round), 8);
    const __m128i hi = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(diff, avg), coef), round), 8);
    // Both packs saturate, so a result outside the sample range is clamped instead of wrapping.
    const __m128i out16 = _mm_packs_epi32(lo, hi);
    return T::kSigned ? _mm_packs_epi16(out16, out16) : _mm_packus_epi16(out16, out16);
}

// Levels over 16-bit sums: acc + W / 2 stays below 2^16 under the filter's
// limits (at most 16 candidates of weight 16), so the reciprocal product is
// mulhi.
void NormReciprocal(const uint8_t *v, int32_t pitch, int32_t W, int32_t strength, int32_t B, uint8_t *dst,
                    int32_t dstPitch, const uint8_t *acc) {
    // r is rounded down, so this is not an exact division: W = 256 gives r = 255, and a sum of
    // 65280 averages to 254, where NormDivide would give 255. The two are not interchangeable. W
    // must not be zero.
    const uint32_t r = 65535u / (uint32_t)W;
    // For small W, r exceeds the signed 16-bit range, but the unsigned mulhi below reads the same
    // bits as the intended value.
    const __m128i half = _mm_set1_epi16((int16_t)((uint32_t)W >> 1)), rv = _mm_set1_epi16((int16_t)r);
    for (int32_t k = 0; k < B * B; k += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(acc + 2 * k));
        const __m128i avg = _mm_mulhi_epu16(_mm_add_epi16(a, half), rv);
        StoreEight(dst, dstPitch, B, k, BlendEight<BandU8>(Widen8<BandU8>(LoadEight(v, pitch, B, k)), avg, strength));
    }
}

// Division of every entry by W in single precision: for |acc| < 2^24 and
// W < 2^11 the correctly rounded quotient truncates exactly like the integer
// division toward zero.
template <class T, bool Wide>
void NormDivide(const uint8_t *v, int32_t pitch, int32_t W, int32_t strength, int32_t B, uint8_t *dst, int32_t dstPitch,
                const uint8_t *acc) {
    const __m128 w = _mm_set1_ps((float)W);
    // Half of W is added before truncating toward zero, also for negative sums: with W = 4, a sum
    // of 7 gives 9 / 4 = 2 and -7 gives -5 / 4 = -1.
    const __m128i half = _mm_set1_epi32(W >> 1);
    for (int32_t k = 0; k < B * B; k += 8) {
        __m128i a0, a1;
        // Wide must match how acc was filled: 32-bit entries after widening, otherwise 16-bit
        // entries that are extended here.
        if (Wide) {
            a0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(acc + 4 * k));
            a1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(acc + 4 * k + 16));
        } else {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(acc + 2 * k));
            if (T::kSigned) {
                a0 = _mm_srai_epi32(_mm_unpacklo_epi16(a, a), 16);
                a1 = _mm_srai_epi32(_mm_unpackhi_epi16(a, a), 16);
            } else {
                a0 = _mm_unpacklo_epi16(a, _mm_setzero_si128());
                a1 = _mm_unpackhi_epi16(a, _mm_setzero_si128());
            }
        }
        const __m128i q0 = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(_mm_add_epi32(a0, half)), w));
        const __m128i q1 = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(_mm_add_epi32(a1, half)), w));
        const __m128i avg = _mm_packs_epi32(q0, q1);
        StoreEight(dst, dstPitch, B, k, BlendEight<T>(Widen8<T>(LoadEight(v, pitch, B, k)), avg, strength));
    }
}

// W > 0 keeps zero out of the divisor, and the upper bound keeps W in the range where the float
// quotient truncates exactly.
inline bool VectorDivide(int32_t W, int32_t B) { return Vector(B) && W > 0 && W < 2048; }

template <class T>
void Norm16(const uint8_t *v, int32_t pitch, int32_t W, int32_t strength, int32_t B, uint8_t *dst, int32_t dstPitch,
            const uint8_t *acc) {
    // Unsigned sums use the reciprocal, whose multiply is unsigned. Signed sums can be negative
    // and take the division instead.
    if (!T::kSigned && Vector(B)) return NormReciprocal(v, pitch, W, strength, B, dst, dstPitch, acc);
    if (T::kSigned && VectorDivide(W, B)) return NormDivide<T, false>(v, pitch, W, strength, B, dst, dstPitch, acc);
    Band_PlainKernels<T>().norm16(v, pitch, W, strength, B, dst, dstPitch, acc);
}

template <class T>
void Norm32(const uint8_t *v, int32_t pitch, int32_t W, int32_t strength, int32_t B, uint8_t *dst, int32_t dstPitch,
            const uint8_t *acc) {
    // Once the sums are 32 bits wide, both kinds divide, so unsigned averages are computed
    // differently here than in Norm16.
    if (VectorDivide(W, B)) return NormDivide<T, true>(v, pitch, W, strength, B, dst, dstPitch, acc);
    Band_PlainKernels<T>().norm32(v, pitch, W, strength, B, dst, dstPitch, acc);
}

}  // namespace

// Overwrites only the entries assigned below. Others, such as widen, keep their previous value, so
// the table has to be filled before this call.
template <class T>
void Band_AddSse2Kernels(BandKernels *k) {
    k->sad = Sad<T>;
    k->sads = Sads<T>;
    k->searchDistances = SearchDistances<T>;
    k->acc16 = Acc16<T>;
    k->acc16Pair = Acc16Pair<T>;
    k->acc32 = Acc32<T>;
    k->acc32Pair = Acc32Pair<T>;
    k->norm16 = Norm16<T>;
    k->norm32 = Norm32<T>;
}

// The template body is visible only in this source file, so these instantiations are what other
// files link against.
template void Band_AddSse2Kernels<BandU8>(BandKernels *);
template void Band_AddSse2Kernels<BandS8>(BandKernels *);
