// Arithmetic kernels of the band filter, for unsigned (levels) and signed
// (bands) 8-bit samples. The vector paths give the byte paths' results.
#include <string.h>

#include "skin_engine/band_filter/band.h"
#include "skin_engine/pyramid/pyr_simd.h"

namespace {

inline int32_t Sample(const uint8_t *p, bool sign) { return sign ? (int32_t)(int8_t)*p : (int32_t)*p; }
inline int32_t Abs(int32_t v) { return v < 0 ? -v : v; }
inline int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int32_t Distance(int32_t sad) { return (int32_t)(((int64_t)sad * sad) >> 6); }

template <bool Signed>
int32_t SadBytes(const uint8_t *a, int32_t pa, const uint8_t *b, int32_t pb) {
    int32_t sad = 0;
    for (int32_t y = 0; y < 8; y++)
        for (int32_t x = 0; x < 8; x++) sad += Abs(Sample(a + y * pa + x, Signed) - Sample(b + y * pb + x, Signed));
    return sad;
}

#if PYR_HAVE_SSE2
// psadbw; signed bytes are biased by 0x80 first, which keeps |a - b|.
template <bool Signed>
int32_t SadVector(const uint8_t *a, int32_t pa, const uint8_t *b, int32_t pb) {
    const __m128i bias = _mm_set1_epi8((char)0x80);
    __m128i total = _mm_setzero_si128();
    for (int32_t y = 0; y < 8; y += 2) {
        __m128i ra = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(a + y * pa)),
                                        _mm_loadl_epi64(reinterpret_cast<const __m128i *>(a + (y + 1) * pa)));
        __m128i rb = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(b + y * pb)),
                                        _mm_loadl_epi64(reinterpret_cast<const __m128i *>(b + (y + 1) * pb)));
        if (Signed) {
            ra = _mm_xor_si128(ra, bias);
            rb = _mm_xor_si128(rb, bias);
        }
        total = _mm_add_epi64(total, _mm_sad_epu8(ra, rb));
    }
    return _mm_cvtsi128_si32(total) + _mm_cvtsi128_si32(_mm_srli_si128(total, 8));
}
#endif

template <bool Signed>
int32_t Sad(const uint8_t *a, int32_t pa, const uint8_t *b, int32_t pb) {
#if PYR_HAVE_SSE2
    if (Pyr_UseSimd()) return SadVector<Signed>(a, pa, b, pb);
#endif
    return SadBytes<Signed>(a, pa, b, pb);
}

// Sums of absolute differences of the patches at O + offset against the one
// at O, the centre loaded once.
template <bool Signed>
void SadMany(const uint8_t *O, int32_t S, const int32_t (*offsets)[2], int32_t n, int32_t *out) {
#if PYR_HAVE_SSE2
    if (Pyr_UseSimd()) {
        const __m128i bias = _mm_set1_epi8(Signed ? (char)0x80 : 0);
        auto rows = [&](const uint8_t *p, int32_t y) {
            return _mm_xor_si128(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + y * S)),
                                                    _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + (y + 1) * S))),
                                 bias);
        };
        const __m128i c0 = rows(O, 0), c1 = rows(O, 2), c2 = rows(O, 4), c3 = rows(O, 6);
        for (int32_t i = 0; i < n; i++) {
            const uint8_t *p = O + offsets[i][1] * S + offsets[i][0];
            __m128i t = _mm_add_epi64(_mm_sad_epu8(rows(p, 0), c0), _mm_sad_epu8(rows(p, 2), c1));
            t = _mm_add_epi64(t, _mm_add_epi64(_mm_sad_epu8(rows(p, 4), c2), _mm_sad_epu8(rows(p, 6), c3)));
            out[i] = _mm_cvtsi128_si32(t) + _mm_cvtsi128_si32(_mm_srli_si128(t, 8));
        }
        return;
    }
#endif
    for (int32_t i = 0; i < n; i++) out[i] = SadBytes<Signed>(O + offsets[i][1] * S + offsets[i][0], S, O, S);
}

template <bool Signed>
inline void SadPair(const uint8_t *O, int32_t S, int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t *first,
                    int32_t *second, bool distance) {
    const int32_t offsets[2][2] = {{ax, ay}, {bx, by}};
    int32_t sads[2];
    SadMany<Signed>(O, S, offsets, 2, sads);
    *first = distance ? Distance(sads[0]) : sads[0];
    *second = distance ? Distance(sads[1]) : sads[1];
}

inline uint32_t Load16(const uint8_t *acc, int32_t k) {
    uint16_t v;
    memcpy(&v, acc + 2 * k, 2);
    return v;
}
inline void Store16(uint8_t *acc, int32_t k, uint32_t v) {
    const uint16_t s = (uint16_t)v;
    memcpy(acc + 2 * k, &s, 2);
}
inline int32_t Load32(const uint8_t *acc, int32_t k) {
    int32_t v;
    memcpy(&v, acc + 4 * k, 4);
    return v;
}
inline void Store32(uint8_t *acc, int32_t k, int32_t v) { memcpy(acc + 4 * k, &v, 4); }

#if PYR_HAVE_SSE2
// Four samples of one row as 16-bit lanes (zero or sign extended); B is 4
// or 8, so rows of two 4-sample rows are combined for B = 4.
template <bool Signed>
inline __m128i Widen8(__m128i bytes) {
    if (Signed) return _mm_srai_epi16(_mm_unpacklo_epi8(bytes, bytes), 8);
    return _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
}

// Samples of entries k .. k + 7 of a B x B patch (row-major), B = 4 or 8.
inline __m128i LoadEight(const uint8_t *p, int32_t pitch, int32_t B, int32_t k) {
    if (B == 8) return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + (k / 8) * pitch));
    int32_t lo, hi;
    const int32_t row = k / 4;
    memcpy(&lo, p + row * pitch, 4);
    memcpy(&hi, p + (row + 1) * pitch, 4);
    return _mm_unpacklo_epi32(_mm_cvtsi32_si128(lo), _mm_cvtsi32_si128(hi));
}

// acc16[k] += wa * a[k] (+ wb * b[k]), wrapping in 16 bits.
template <bool Signed, bool Pair>
void AccumulateVector16(uint8_t *acc, const uint8_t *a, int32_t pitch, int32_t wa, const uint8_t *b, int32_t wb,
                        int32_t B) {
    const __m128i va = _mm_set1_epi16((int16_t)wa), vb = _mm_set1_epi16((int16_t)wb);
    for (int32_t k = 0; k < B * B; k += 8) {
        __m128i sum = _mm_loadu_si128(reinterpret_cast<const __m128i *>(acc + 2 * k));
        sum = _mm_add_epi16(sum, _mm_mullo_epi16(Widen8<Signed>(LoadEight(a, pitch, B, k)), va));
        if (Pair) sum = _mm_add_epi16(sum, _mm_mullo_epi16(Widen8<Signed>(LoadEight(b, pitch, B, k)), vb));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(acc + 2 * k), sum);
    }
}

// acc32[k] += w * p[k].
template <bool Signed>
void AccumulateVector32(uint8_t *acc, const uint8_t *p, int32_t pitch, int32_t w, int32_t B) {
    const __m128i vw = _mm_set1_epi32(w & 0xFFFF);
    for (int32_t k = 0; k < B * B; k += 8) {
        const __m128i s16 = Widen8<Signed>(LoadEight(p, pitch, B, k));
        const __m128i zero = _mm_setzero_si128();
        const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(s16, zero), vw);
        const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(s16, zero), vw);
        __m128i *d = reinterpret_cast<__m128i *>(acc + 4 * k);
        _mm_storeu_si128(d, _mm_add_epi32(_mm_loadu_si128(d), lo));
        _mm_storeu_si128(d + 1, _mm_add_epi32(_mm_loadu_si128(d + 1), hi));
    }
}
#endif

template <bool Signed>
void Acc16(uint8_t *acc, const uint8_t *p, int32_t pitch, int32_t weight, int32_t B) {
#if PYR_HAVE_SSE2
    if (Pyr_UseSimd() && (B == 4 || B == 8)) return AccumulateVector16<Signed, false>(acc, p, pitch, weight, p, 0, B);
#endif
    for (int32_t y = 0; y < B; y++)
        for (int32_t x = 0; x < B; x++) {
            const int32_t k = y * B + x;
            Store16(acc, k, Load16(acc, k) + (uint32_t)(weight * Sample(p + y * pitch + x, Signed)));
        }
}

template <bool Signed>
void Acc32(uint8_t *acc, const uint8_t *p, int32_t pitch, int32_t weight, int32_t B) {
#if PYR_HAVE_SSE2
    if (Pyr_UseSimd() && (B == 4 || B == 8)) return AccumulateVector32<Signed>(acc, p, pitch, weight, B);
#endif
    for (int32_t y = 0; y < B; y++)
        for (int32_t x = 0; x < B; x++) {
            const int32_t k = y * B + x;
            Store32(acc, k, Load32(acc, k) + weight * Sample(p + y * pitch + x, Signed));
        }
}

// out = ((v - avg) * strength + avg * 256 + 128) >> 8
inline int32_t Blend(int32_t v, int32_t avg, int32_t strength) {
    return ((v - avg) * strength + avg * 256 + 128) >> 8;
}

}  // namespace

int32_t Band_Sad8x8U8Bytes(const uint8_t *a, int32_t pa, const uint8_t *b, int32_t pb) {
    return SadBytes<false>(a, pa, b, pb);
}

int32_t Band_Sad8x8S8Bytes(const uint8_t *a, int32_t pa, const uint8_t *b, int32_t pb) {
    return SadBytes<true>(a, pa, b, pb);
}

int32_t Band_SumAbs8x8(const uint8_t *a, int32_t pa, const uint8_t *b, int32_t pb, int32_t kind) {
    if (kind == MRV_KIND_U8) return Sad<false>(a, pa, b, pb);
    if (kind == MRV_KIND_S8) return Sad<true>(a, pa, b, pb);
    return 0;
}

int32_t Band_Sad8x8(const uint8_t *a, int32_t pa, const uint8_t *b, int32_t pb, int32_t kind) {
    return Distance(Band_SumAbs8x8(a, pa, b, pb, kind));
}

// D of every offset with -r <= dy, dx <= r but (0, 0), rows outer; the
// centre patch is loaded once.
void Band_SearchDistances(const uint8_t *O, int32_t S, int32_t r, int32_t kind, int32_t *out) {
    if (kind != MRV_KIND_U8 && kind != MRV_KIND_S8) return;
    const bool sign = kind == MRV_KIND_S8;
#if PYR_HAVE_SSE2
    if (Pyr_UseSimd()) {
        const __m128i bias = _mm_set1_epi8(sign ? (char)0x80 : 0);
        auto rows = [&](const uint8_t *p, int32_t y) {
            return _mm_xor_si128(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + y * S)),
                                                    _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + (y + 1) * S))),
                                 bias);
        };
        const __m128i c0 = rows(O, 0), c1 = rows(O, 2), c2 = rows(O, 4), c3 = rows(O, 6);
        int32_t n = 0;
        for (int32_t dy = -r; dy <= r; dy++)
            for (int32_t dx = -r; dx <= r; dx++) {
                if (dx == 0 && dy == 0) continue;
                const uint8_t *p = O + dy * S + dx;
                __m128i t = _mm_add_epi64(_mm_sad_epu8(rows(p, 0), c0), _mm_sad_epu8(rows(p, 2), c1));
                t = _mm_add_epi64(t, _mm_add_epi64(_mm_sad_epu8(rows(p, 4), c2), _mm_sad_epu8(rows(p, 6), c3)));
                out[n++] = Distance(_mm_cvtsi128_si32(t) + _mm_cvtsi128_si32(_mm_srli_si128(t, 8)));
            }
        return;
    }
#endif
    int32_t n = 0;
    for (int32_t dy = -r; dy <= r; dy++)
        for (int32_t dx = -r; dx <= r; dx++) {
            if (dx == 0 && dy == 0) continue;
            const uint8_t *p = O + dy * S + dx;
            out[n++] = Distance(sign ? SadBytes<true>(p, S, O, S) : SadBytes<false>(p, S, O, S));
        }
}

// Pair distances: the patch at O against the window moved by one sample.
void Band_PairDistHU8(const uint8_t *O, int32_t S, int32_t *f, int32_t *s) { SadPair<false>(O, S, -1, 0, 1, 0, f, s, true); }
void Band_PairDistHS8(const uint8_t *O, int32_t S, int32_t *f, int32_t *s) { SadPair<true>(O, S, -1, 0, 1, 0, f, s, true); }
void Band_PairDistVU8(const uint8_t *O, int32_t S, int32_t *f, int32_t *s) { SadPair<false>(O, S, 0, -1, 0, 1, f, s, true); }
void Band_PairDistVS8(const uint8_t *O, int32_t S, int32_t *f, int32_t *s) { SadPair<true>(O, S, 0, -1, 0, 1, f, s, true); }
void Band_PairDistDU8(const uint8_t *O, int32_t S, int32_t *f, int32_t *s) { SadPair<false>(O, S, -1, -1, 1, 1, f, s, false); }
void Band_PairDistDS8(const uint8_t *O, int32_t S, int32_t *f, int32_t *s) { SadPair<true>(O, S, -1, -1, 1, 1, f, s, false); }
void Band_PairDistAU8(const uint8_t *O, int32_t S, int32_t *f, int32_t *s) { SadPair<false>(O, S, 1, -1, -1, 1, f, s, false); }
void Band_PairDistAS8(const uint8_t *O, int32_t S, int32_t *f, int32_t *s) { SadPair<true>(O, S, 1, -1, -1, 1, f, s, false); }

void Band_OffsetDistances(const uint8_t *O, int32_t S, const int32_t (*offsets)[2], int32_t n, int32_t kind,
                          int32_t *out) {
    if (kind == MRV_KIND_U8) SadMany<false>(O, S, offsets, n, out);
    else if (kind == MRV_KIND_S8) SadMany<true>(O, S, offsets, n, out);
    else for (int32_t i = 0; i < n; i++) out[i] = 0;
    for (int32_t i = 0; i < n; i++) out[i] = Distance(out[i]);
}

void Band_BlockStats(const uint8_t *window, int32_t pitch, int32_t *sum, int32_t *var, int32_t kind) {
    if (kind != MRV_KIND_U8 && kind != MRV_KIND_S8) return;
    const bool sign = kind == MRV_KIND_S8;
    int32_t s = 0;
    int64_t squares = 0;
    for (int32_t y = 0; y < 8; y++)
        for (int32_t x = 0; x < 8; x++) {
            const int32_t v = Sample(window + y * pitch + x, sign);
            s += v;
            squares += v * v;
        }
    *sum = s;
    *var = (int32_t)(64 * squares - (int64_t)s * s);
}

void Band_PullToMean(uint8_t *block, int32_t pitch, int32_t t, int32_t strength, int32_t B, int32_t kind) {
    if (kind != MRV_KIND_U8 && kind != MRV_KIND_S8) return;
    const bool sign = kind == MRV_KIND_S8;
    const int32_t lo = sign ? -128 : 0, hi = sign ? 127 : 255;
    for (int32_t y = 0; y < B; y++)
        for (int32_t x = 0; x < B; x++) {
            uint8_t *p = block + y * pitch + x;
            *p = (uint8_t)Clamp(Blend(Sample(p, sign), t, strength), lo, hi);
        }
}

void Band_PullToCoarse(const uint8_t *c, int32_t cp, uint8_t *block, int32_t pitch, int32_t strength, int32_t B,
                       int32_t kind) {
    if (kind != MRV_KIND_U8) return;
    for (int32_t i = 0; i < B / 2; i++)
        for (int32_t j = 0; j < B / 2; j++) {
            const int32_t c00 = c[i * cp + j], c01 = c[i * cp + j + 1];
            const int32_t c10 = c[(i + 1) * cp + j], c11 = c[(i + 1) * cp + j + 1];
            const int32_t t[4] = {
                c00, (c00 + c01 + 1) >> 1, (c00 + c10 + 1) >> 1,
                B == 8 ? (c10 + c11 + 2 * ((c00 + c01 + 1) >> 1) + 2) >> 2 : (c00 + c01 + c10 + c11 + 2) >> 2};
            for (int32_t q = 0; q < 4; q++) {
                uint8_t *p = block + (2 * i + (q >> 1)) * pitch + 2 * j + (q & 1);
                *p = (uint8_t)((*p * strength + t[q] * (256 - strength) + 128) >> 8);
            }
        }
}

void Band_AccPair16U8(uint8_t *acc, const uint8_t *a, int32_t pitch, int32_t weightA, const uint8_t *b,
                      int32_t weightB, int32_t B) {
#if PYR_HAVE_SSE2
    if (Pyr_UseSimd() && (B == 4 || B == 8)) return AccumulateVector16<false, true>(acc, a, pitch, weightA, b, weightB, B);
#endif
    for (int32_t y = 0; y < B; y++)
        for (int32_t x = 0; x < B; x++) {
            const int32_t k = y * B + x;
            Store16(acc, k, Load16(acc, k) + (uint32_t)(weightA * a[y * pitch + x] + weightB * b[y * pitch + x]));
        }
}

void Band_Acc16U8(uint8_t *acc, const uint8_t *p, int32_t pitch, int32_t w, int32_t B) { Acc16<false>(acc, p, pitch, w, B); }
void Band_Acc16S8(uint8_t *acc, const uint8_t *p, int32_t pitch, int32_t w, int32_t B) { Acc16<true>(acc, p, pitch, w, B); }
void Band_Acc32U8(uint8_t *acc, const uint8_t *p, int32_t pitch, int32_t w, int32_t B) { Acc32<false>(acc, p, pitch, w, B); }
void Band_Acc32S8(uint8_t *acc, const uint8_t *p, int32_t pitch, int32_t w, int32_t B) { Acc32<true>(acc, p, pitch, w, B); }

namespace {
template <bool Signed>
void Acc32Pair(uint8_t *acc, const uint8_t *a, int32_t pitch, int32_t wa, const uint8_t *b, int32_t wb, int32_t B) {
#if PYR_HAVE_SSE2
    if (Pyr_UseSimd() && (B == 4 || B == 8)) {
        const __m128i w = _mm_set1_epi32((wa & 0xFFFF) | (wb << 16));
        for (int32_t k = 0; k < B * B; k += 8) {
            const __m128i sa = Widen8<Signed>(LoadEight(a, pitch, B, k));
            const __m128i sb = Widen8<Signed>(LoadEight(b, pitch, B, k));
            __m128i *d = reinterpret_cast<__m128i *>(acc + 4 * k);
            _mm_storeu_si128(d, _mm_add_epi32(_mm_loadu_si128(d), _mm_madd_epi16(_mm_unpacklo_epi16(sa, sb), w)));
            _mm_storeu_si128(d + 1, _mm_add_epi32(_mm_loadu_si128(d + 1), _mm_madd_epi16(_mm_unpackhi_epi16(sa, sb), w)));
        }
        return;
    }
#endif
    Acc32<Signed>(acc, a, pitch, wa, B);
    Acc32<Signed>(acc, b, pitch, wb, B);
}
}  // namespace

void Band_Acc32Pair(uint8_t *acc, const uint8_t *a, int32_t pitch, int32_t wa, const uint8_t *b, int32_t wb,
                    int32_t B, int32_t kind) {
    if (kind == MRV_KIND_U8) Acc32Pair<false>(acc, a, pitch, wa, b, wb, B);
    else if (kind == MRV_KIND_S8) Acc32Pair<true>(acc, a, pitch, wa, b, wb, B);
}

// Last entry first, so no 16-bit entry is overwritten before it is read.
void Band_WidenU16(uint8_t *acc, int32_t n) {
    for (int32_t k = n - 1; k >= 0; k--) Store32(acc, k, (int32_t)Load16(acc, k));
}
void Band_WidenS16(uint8_t *acc, int32_t n) {
    for (int32_t k = n - 1; k >= 0; k--) Store32(acc, k, (int32_t)(int16_t)(uint16_t)Load16(acc, k));
}

// The reciprocal rounds down at exact multiples (W 17, 1700 gives 99); the
// result lies between v and avg, so it needs no clamp.
void Band_Norm16U8(const uint8_t *v, int32_t pitch, int32_t W, int32_t strength, int32_t B, uint8_t *dst,
                   int32_t dstPitch, const uint8_t *acc) {
    const uint32_t r = 65535u / (uint32_t)W;
#if PYR_HAVE_SSE2
    if (Pyr_UseSimd() && (B == 4 || B == 8)) {
        // acc + W / 2 stays below 2^16 under the filter's limits (at most 16
        // candidates of weight 16), so the reciprocal product is mulhi.
        const __m128i half = _mm_set1_epi16((int16_t)((uint32_t)W >> 1)), rv = _mm_set1_epi16((int16_t)r);
        const __m128i coef = _mm_set1_epi32((strength & 0xFFFF) | (256 << 16)), round = _mm_set1_epi32(128);
        for (int32_t k = 0; k < B * B; k += 8) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(acc + 2 * k));
            const __m128i avg = _mm_mulhi_epu16(_mm_add_epi16(a, half), rv);
            const __m128i vv = Widen8<false>(LoadEight(v, pitch, B, k));
            const __m128i diff = _mm_sub_epi16(vv, avg);
            const __m128i lo = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(diff, avg), coef), round), 8);
            const __m128i hi = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(diff, avg), coef), round), 8);
            const __m128i out16 = _mm_packs_epi32(lo, hi);
            const __m128i out8 = _mm_packus_epi16(out16, out16);
            if (B == 8) {
                _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + (k / 8) * dstPitch), out8);
            } else {
                const int32_t row = k / 4;
                const int32_t lo4 = _mm_cvtsi128_si32(out8), hi4 = _mm_cvtsi128_si32(_mm_srli_si128(out8, 4));
                memcpy(dst + row * dstPitch, &lo4, 4);
                memcpy(dst + (row + 1) * dstPitch, &hi4, 4);
            }
        }
        return;
    }
#endif
    for (int32_t y = 0; y < B; y++)
        for (int32_t x = 0; x < B; x++) {
            const int32_t avg = (int32_t)(((Load16(acc, y * B + x) + ((uint32_t)W >> 1)) * r) >> 16);
            dst[y * dstPitch + x] = (uint8_t)Blend(v[y * pitch + x], avg, strength);
        }
}

namespace {
#if PYR_HAVE_SSE2
// Division of every entry by W in single precision: for |acc| < 2^24 and
// W < 2^11 the correctly rounded quotient truncates exactly like the integer
// division toward zero.
template <bool Signed, bool Wide>
void NormVector(const uint8_t *v, int32_t pitch, int32_t W, int32_t strength, int32_t B, uint8_t *dst,
                int32_t dstPitch, const uint8_t *acc) {
    const __m128 w = _mm_set1_ps((float)W);
    const __m128i half = _mm_set1_epi32(W >> 1);
    const __m128i coef = _mm_set1_epi32((strength & 0xFFFF) | (256 << 16)), round = _mm_set1_epi32(128);
    for (int32_t k = 0; k < B * B; k += 8) {
        __m128i a0, a1;
        if (Wide) {
            a0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(acc + 4 * k));
            a1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(acc + 4 * k + 16));
        } else {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(acc + 2 * k));
            if (Signed) {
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
        const __m128i diff = _mm_sub_epi16(Widen8<Signed>(LoadEight(v, pitch, B, k)), avg);
        const __m128i lo = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(diff, avg), coef), round), 8);
        const __m128i hi = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(diff, avg), coef), round), 8);
        const __m128i out16 = _mm_packs_epi32(lo, hi);
        const __m128i out8 = Signed ? _mm_packs_epi16(out16, out16) : _mm_packus_epi16(out16, out16);
        if (B == 8) {
            _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + (k / 8) * dstPitch), out8);
        } else {
            const int32_t row = k / 4;
            const int32_t lo4 = _mm_cvtsi128_si32(out8), hi4 = _mm_cvtsi128_si32(_mm_srli_si128(out8, 4));
            memcpy(dst + row * dstPitch, &lo4, 4);
            memcpy(dst + (row + 1) * dstPitch, &hi4, 4);
        }
    }
}
#endif
inline bool VectorNorm(int32_t W, int32_t B) { return Pyr_UseSimd() && (B == 4 || B == 8) && W > 0 && W < 2048; }
}  // namespace

void Band_Norm32U8(const uint8_t *v, int32_t pitch, int32_t W, int32_t strength, int32_t B, uint8_t *dst,
                   int32_t dstPitch, const uint8_t *acc) {
#if PYR_HAVE_SSE2
    if (VectorNorm(W, B)) return NormVector<false, true>(v, pitch, W, strength, B, dst, dstPitch, acc);
#endif
    for (int32_t y = 0; y < B; y++)
        for (int32_t x = 0; x < B; x++) {
            const int32_t avg = (int32_t)(((uint32_t)Load32(acc, y * B + x) + ((uint32_t)W >> 1)) / (uint32_t)W);
            dst[y * dstPitch + x] = (uint8_t)Clamp(Blend(v[y * pitch + x], avg, strength), 0, 255);
        }
}

namespace {
template <bool Wide>
void NormSigned(const uint8_t *v, int32_t pitch, int32_t W, int32_t strength, int32_t B, uint8_t *dst,
                int32_t dstPitch, const uint8_t *acc) {
    for (int32_t y = 0; y < B; y++)
        for (int32_t x = 0; x < B; x++) {
            const int32_t k = y * B + x;
            const int32_t a = Wide ? Load32(acc, k) : (int32_t)(int16_t)(uint16_t)Load16(acc, k);
            const int32_t avg = (a + (W >> 1)) / W;  // truncates toward zero
            dst[y * dstPitch + x] = (uint8_t)(int8_t)Clamp(Blend((int8_t)v[y * pitch + x], avg, strength), -128, 127);
        }
}
}  // namespace

void Band_Norm16S8(const uint8_t *v, int32_t pitch, int32_t W, int32_t strength, int32_t B, uint8_t *dst,
                   int32_t dstPitch, const uint8_t *acc) {
#if PYR_HAVE_SSE2
    if (VectorNorm(W, B)) return NormVector<true, false>(v, pitch, W, strength, B, dst, dstPitch, acc);
#endif
    NormSigned<false>(v, pitch, W, strength, B, dst, dstPitch, acc);
}

void Band_Norm32S8(const uint8_t *v, int32_t pitch, int32_t W, int32_t strength, int32_t B, uint8_t *dst,
                   int32_t dstPitch, const uint8_t *acc) {
#if PYR_HAVE_SSE2
    if (VectorNorm(W, B)) return NormVector<true, true>(v, pitch, W, strength, B, dst, dstPitch, acc);
#endif
    NormSigned<true>(v, pitch, W, strength, B, dst, dstPitch, acc);
}
