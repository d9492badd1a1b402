// Block matching in one pass for AVX2: distances two offsets at a time,
// weights, and the weighted sum kept in registers. The window has a pitch of
// 16, so one 32-byte load holds two rows of a patch. Results equal
// Band_MatchBlock's; blocks outside these limits go there. Built for x86-64
// only.
#include <immintrin.h>
#include <stdint.h>

#include "skin_engine/band_filter/band.h"

namespace {

// Candidates: at most 1 + 80 + 3 * 4; arrays rounded up for 8-lane stores.
constexpr int32_t kMaxCandidates = 104;

inline int32_t Distance(int32_t sad) { return (int32_t)(((int64_t)sad * sad) >> 6); }
inline int32_t Sign(int32_t v) { return (v > 0) - (v < 0); }
inline int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

// Offsets as dy * 16 + dx (the window pitch) with their distances.
struct List {
    int32_t off[kMaxCandidates], d[kMaxCandidates];
    int32_t count;
    void Add(int32_t x, int32_t y, int32_t dist) {
        off[count] = y * 16 + x;
        d[count] = dist;
        count++;
    }
};

// Centre rows for distances: each row pair with the row repeated in both
// halves of its lane, biased for signed samples.
struct Centre {
    __m256i rows[4];
};

template <bool Signed>
[[gnu::target("avx2")]] inline __m256i Bias(__m256i v) {
    return Signed ? _mm256_xor_si256(v, _mm256_set1_epi8((char)0x80)) : v;
}

[[gnu::target("avx2")]] inline __m256i Load2(const uint8_t *p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

template <bool Signed>
[[gnu::target("avx2")]] inline void LoadCentre(const uint8_t *O, Centre *c) {
    for (int32_t k = 0; k < 4; k++) {
        const __m256i v = Load2(O + 32 * k);
        c->rows[k] = Bias<Signed>(_mm256_unpacklo_epi64(v, v));
    }
}

// Sums of absolute differences of the patches at p and q against the centre.
template <bool Signed>
[[gnu::target("avx2")]] inline void Sad2(const Centre &c, const uint8_t *p, const uint8_t *q, int32_t *sp,
                                         int32_t *sq) {
    __m256i t = _mm256_setzero_si256();
    for (int32_t k = 0; k < 4; k++) {
        const __m256i x = Bias<Signed>(_mm256_unpacklo_epi64(Load2(p + 32 * k), Load2(q + 32 * k)));
        t = _mm256_add_epi64(t, _mm256_sad_epu8(x, c.rows[k]));
    }
    const __m128i s = _mm_add_epi64(_mm256_castsi256_si128(t), _mm256_extracti128_si256(t, 1));
    *sp = _mm_cvtsi128_si32(s);
    *sq = _mm_cvtsi128_si32(_mm_srli_si128(s, 8));
}

// Distances of n offsets: sums two at a time, then D = SAD^2 >> 6 on eight
// lanes (SAD^2 < 2^28).
template <bool Signed>
[[gnu::target("avx2")]] inline void Distances(const Centre &c, const uint8_t *O, const int32_t (*off)[2], int32_t n,
                                              int32_t *out) {
    int32_t i = 0;
    for (; i + 1 < n; i += 2)
        Sad2<Signed>(c, O + off[i][1] * 16 + off[i][0], O + off[i + 1][1] * 16 + off[i + 1][0], &out[i], &out[i + 1]);
    if (i < n) {
        int32_t unused;
        const uint8_t *p = O + off[i][1] * 16 + off[i][0];
        Sad2<Signed>(c, p, p, &out[i], &unused);
    }
    for (i = 0; i + 8 <= n; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(out + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), _mm256_srli_epi32(_mm256_mullo_epi32(v, v), 6));
    }
    for (; i < n; i++) out[i] = Distance(out[i]);
}

// The search offsets of radius 2 to 4, rows outer, without (0, 0).
struct Offsets {
    int32_t v[80][2];
    int32_t packed[80];  // dy * 16 + dx
    int32_t n;
};
constexpr Offsets MakeOffsets(int32_t r) {
    Offsets o{};
    for (int32_t dy = -r; dy <= r; dy++)
        for (int32_t dx = -r; dx <= r; dx++)
            if (dx != 0 || dy != 0) {
                o.v[o.n][0] = dx;
                o.v[o.n][1] = dy;
                o.packed[o.n] = dy * 16 + dx;
                o.n++;
            }
    return o;
}
constexpr Offsets kOffsets[3] = {MakeOffsets(2), MakeOffsets(3), MakeOffsets(4)};

// For each 8-bit mask, the positions of its set bits in order.
struct Compress {
    uint8_t v[256][8];
};
constexpr Compress MakeCompress() {
    Compress c{};
    for (int32_t m = 0; m < 256; m++) {
        int32_t n = 0;
        for (int32_t b = 0; b < 8; b++)
            if (m & (1 << b)) c.v[m][n++] = (uint8_t)b;
    }
    return c;
}
constexpr Compress kCompressTable = MakeCompress();
constexpr const uint8_t (&kCompress)[256][8] = kCompressTable.v;

inline void Consider(BandBest *best, int32_t dx, int32_t dy, int32_t d) {
    if (best != nullptr && d < best->distance) *best = {dx, dy, d};
}

// Distances of every offset of radius r <= 3 but (0, 0), rows outer, by
// multiple sums: for each row offset dy one vmpsadbw per half patch and row
// pair gives the sums at dx = -4 .. 3 at once (window rows start at dx = -4;
// sums of 8 x 8 samples stay below 2^16).
template <bool Signed>
[[gnu::target("avx2")]] inline void SearchDistances(const uint8_t *O, int32_t r, int32_t *out) {
    __m256i centre[4];
    for (int32_t k = 0; k < 4; k++) centre[k] = Bias<Signed>(Load2(O - 4 + 32 * k));
    int32_t n = 0;
    for (int32_t dy = -r; dy <= r; dy++) {
        __m256i sums = _mm256_setzero_si256();
        for (int32_t k = 0; k < 4; k++) {
            const __m256i a = Bias<Signed>(Load2(O - 4 + (ptrdiff_t)dy * 16 + 32 * k));
            // Left half: centre bytes 4..7 of the row against a from byte 0;
            // right half: bytes 8..11 against a from byte 4.
            sums = _mm256_add_epi16(sums, _mm256_mpsadbw_epu8(a, centre[k], 0x09));
            sums = _mm256_add_epi16(sums, _mm256_mpsadbw_epu8(a, centre[k], 0x36));
        }
        const __m128i both = _mm_add_epi16(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
        const __m256i sad = _mm256_cvtepu16_epi32(both);
        alignas(32) int32_t d[8];  // dx = -4 .. 3
        _mm256_store_si256(reinterpret_cast<__m256i *>(d), _mm256_srli_epi32(_mm256_mullo_epi32(sad, sad), 6));
        for (int32_t dx = -r; dx <= r; dx++)
            if (dx != 0 || dy != 0) out[n++] = d[dx + 4];
    }
}

// The candidate list in Band_MatchBlock's order with its distances.
template <bool Signed>
[[gnu::target("avx2")]] void Collect(const uint8_t *O, int32_t radius, int32_t steps, List *list) {
    Centre c;
    LoadCentre<Signed>(O, &c);
    list->count = 0;
    list->Add(0, 0, 0);
    BandBest best{0, 0, 0x7FFFFFFF};
    BandBest *track = steps > 0 ? &best : nullptr;
    int32_t dist[80];
    if (radius == 1) {
        static const int32_t kPairs[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, 1}, {1, -1}, {-1, 1}};
        Distances<Signed>(c, O, kPairs, 8, dist);
        for (int32_t i = 0; i < 8; i++) {
            list->Add(kPairs[i][0], kPairs[i][1], dist[i]);
            Consider(track, kPairs[i][0], kPairs[i][1], dist[i]);
        }
    } else if (radius >= 2) {
        const Offsets &o = kOffsets[radius - 2];
        if (radius <= 3) SearchDistances<Signed>(O, radius, list->d + 1);
        else Distances<Signed>(c, O, o.v, o.n, list->d + 1);
        for (int32_t i = 0; i < o.n; i++) list->off[1 + i] = o.packed[i];
        list->count = 1 + o.n;
        if (track != nullptr)
            for (int32_t i = 0; i < o.n; i++)
                if (Abs(o.v[i][0]) == radius || Abs(o.v[i][1]) == radius)
                    Consider(track, o.v[i][0], o.v[i][1], list->d[1 + i]);
    }
    int32_t x = best.dx, y = best.dy;
    for (int32_t s = 0; s < steps; s++) {
        x += Sign(x);
        y += Sign(y);
        int32_t pts[3][2] = {{x, y}, {x, y}, {x, y}};
        if (Abs(y) < Abs(x)) {
            pts[1][1] = y - 1;
            pts[2][1] = y + 1;
        } else if (Abs(y) > Abs(x)) {
            pts[1][0] = x - 1;
            pts[2][0] = x + 1;
        } else {
            pts[1][0] = x != 0 ? x - Sign(x) : -1;
            pts[2][1] = y != 0 ? y - Sign(y) : -1;
        }
        int32_t d[3];
        Distances<Signed>(c, O, pts, 3, d);
        int32_t nx = x, ny = y;
        if (d[1] < d[0]) nx = pts[1][0], ny = pts[1][1];
        if (d[2] < (d[1] < d[0] ? d[1] : d[0])) nx = pts[2][0], ny = pts[2][1];
        for (int32_t k = 0; k < 3; k++) list->Add(pts[k][0], pts[k][1], d[k]);
        x = nx;
        y = ny;
    }
}

// Weighted sums of the B x B patches (B / 2 row pairs): pair sums in 16 bits
// (at most 8 pairs of weight 16 and samples below 256 stay below 2^16), then
// 32-bit sums. Signed samples are summed biased by 128. Then the means and
// the blend toward them, as the levels' norm16 (reciprocal) and norm32 and the
// bands' norms (division toward zero, here in single precision, exact for
// these magnitudes) of the kernel tables compute them.
template <bool Signed, int32_t Pairs>
[[gnu::target("avx2")]] inline void Blend(const uint8_t *block, const List &list, const int32_t *weight,
                                          const int32_t *kept, int32_t n, int32_t W, int32_t strength, uint8_t *dst,
                                          int32_t dstPitch) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i acc[2 * Pairs];
#pragma GCC unroll 8
    for (int32_t k = 0; k < 2 * Pairs; k++) acc[k] = zero;
    for (int32_t i = 0; i < n;) {
        __m256i part[Pairs];
#pragma GCC unroll 4
        for (int32_t k = 0; k < Pairs; k++) part[k] = zero;
        for (int32_t g = 0; g < 8 && i < n; g++, i += 2) {
            const int32_t a = kept[i], b = i + 1 < n ? kept[i + 1] : kept[i];
            const int32_t wb = i + 1 < n ? weight[b] : 0;
            const __m256i w = _mm256_set1_epi16((int16_t)((wb << 8) | weight[a]));
            const uint8_t *pa = block + list.off[a];
            const uint8_t *pb = block + list.off[b];
#pragma GCC unroll 4
            for (int32_t k = 0; k < Pairs; k++) {
                const __m256i x = Bias<Signed>(_mm256_unpacklo_epi8(Load2(pa + 32 * k), Load2(pb + 32 * k)));
                part[k] = _mm256_add_epi16(part[k], _mm256_maddubs_epi16(x, w));
            }
        }
#pragma GCC unroll 4
        for (int32_t k = 0; k < Pairs; k++) {
            acc[2 * k] = _mm256_add_epi32(acc[2 * k], _mm256_unpacklo_epi16(part[k], zero));
            acc[2 * k + 1] = _mm256_add_epi32(acc[2 * k + 1], _mm256_unpackhi_epi16(part[k], zero));
        }
    }
    const __m256i half = _mm256_set1_epi32(W >> 1);
    const __m256i bias = _mm256_set1_epi32(128 * W);
    const __m256i recip = _mm256_set1_epi32((int32_t)(65535u / (uint32_t)W));
    const __m256 wf = _mm256_set1_ps((float)W);
    const __m256i st = _mm256_set1_epi32(strength), round = _mm256_set1_epi32(128);
    const bool reciprocal = !Signed && n <= 16;
#pragma GCC unroll 4
    for (int32_t k = 0; k < Pairs; k++) {
        const __m256i bytes = Load2(block + 32 * k);
        const __m256i v16 = Signed ? _mm256_srai_epi16(_mm256_unpacklo_epi8(bytes, bytes), 8)
                                   : _mm256_unpacklo_epi8(bytes, zero);
        __m256i out[2];
#pragma GCC unroll 2
        for (int32_t h = 0; h < 2; h++) {
            __m256i a = acc[2 * k + h];
            if (Signed) a = _mm256_sub_epi32(a, bias);
            a = _mm256_add_epi32(a, half);
            __m256i avg;
            if (reciprocal) avg = _mm256_srli_epi32(_mm256_mullo_epi32(a, recip), 16);
            else avg = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(a), wf));
            const __m256i v = h == 0 ? _mm256_unpacklo_epi16(v16, v16) : _mm256_unpackhi_epi16(v16, v16);
            const __m256i v32 = _mm256_srai_epi32(_mm256_slli_epi32(v, 16), 16);
            __m256i r = _mm256_mullo_epi32(_mm256_sub_epi32(v32, avg), st);
            r = _mm256_add_epi32(_mm256_add_epi32(r, _mm256_slli_epi32(avg, 8)), round);
            out[h] = _mm256_srai_epi32(r, 8);
        }
        const __m256i w16 = _mm256_packs_epi32(out[0], out[1]);
        const __m256i w8 = Signed ? _mm256_packs_epi16(w16, w16) : _mm256_packus_epi16(w16, w16);
        const __m128i lo = _mm256_castsi256_si128(w8), hi = _mm256_extracti128_si256(w8, 1);
        uint8_t *d0 = dst + (ptrdiff_t)(2 * k) * dstPitch, *d1 = d0 + dstPitch;
        if (Pairs == 4) {
            _mm_storel_epi64(reinterpret_cast<__m128i *>(d0), lo);
            _mm_storel_epi64(reinterpret_cast<__m128i *>(d1), hi);
        } else {
            const int32_t l4 = _mm_cvtsi128_si32(lo), h4 = _mm_cvtsi128_si32(hi);
            __builtin_memcpy(d0, &l4, 4);
            __builtin_memcpy(d1, &h4, 4);
        }
    }
}

template <bool Signed>
[[gnu::target("avx2")]] void Match(const uint8_t *O, int32_t B, int32_t steps, int32_t radius, int32_t strength,
                                   int32_t m, int32_t threshold, const BandWeights *weights, uint8_t *dst,
                                   int32_t dstPitch) {
    List list;
    Collect<Signed>(O, radius, steps, &list);
    // Band_ComputeWeights' rule: idx < 64 exactly when D <= limit.
    const int32_t h = ((threshold << 8) + m / 2) / m;
    const int64_t limit = h > 0 ? ((64 << 14) - 8192 - 1) / h : INT32_MAX;
    alignas(32) int32_t weight[kMaxCandidates], kept[kMaxCandidates], table[64];
    for (int32_t k = 0; k < 64; k += 8)
        _mm256_store_si256(reinterpret_cast<__m256i *>(table + k),
                           _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(weights->table + k))));
    // Eight candidates at a time; the kept ones' indices are packed by a
    // permutation chosen by the mask of non-zero weights.
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), zero = _mm256_setzero_si256();
    const __m256i lim = _mm256_set1_epi32((int32_t)limit), hv = _mm256_set1_epi32(h);
    __m256i sum = zero;
    int32_t n = 0;
    for (int32_t i = 0; i < list.count; i += 8) {
        const __m256i valid = _mm256_cmpgt_epi32(_mm256_set1_epi32(list.count - i), lanes);
        const __m256i d = _mm256_maskload_epi32(list.d + i, valid);
        const __m256i ok = _mm256_andnot_si256(_mm256_or_si256(_mm256_cmpgt_epi32(d, lim), _mm256_cmpgt_epi32(zero, d)),
                                               valid);
        // Kept distances times h stay below 2^20.
        const __m256i idx = _mm256_srli_epi32(
            _mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(d, ok), hv), _mm256_set1_epi32(8192)), 14);
        const __m256i w = _mm256_and_si256(_mm256_i32gather_epi32(table, idx, 4), ok);
        _mm256_store_si256(reinterpret_cast<__m256i *>(weight + i), w);
        sum = _mm256_add_epi32(sum, w);
        const uint32_t mask = (uint32_t)_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(w, zero)));
        const __m256i perm = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(kCompress[mask])));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(kept + n),
                            _mm256_permutevar8x32_epi32(_mm256_add_epi32(_mm256_set1_epi32(i), lanes), perm));
        n += __builtin_popcount(mask);
    }
    __m128i s4 = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    s4 = _mm_add_epi32(s4, _mm_srli_si128(s4, 8));
    const int32_t W = _mm_cvtsi128_si32(_mm_add_epi32(s4, _mm_srli_si128(s4, 4)));
    const int32_t inset = (8 - B) / 2;
    const uint8_t *block = O + inset * 16 + inset;
    if (B == 8) Blend<Signed, 4>(block, list, weight, kept, n, W, strength, dst, dstPitch);
    else Blend<Signed, 2>(block, list, weight, kept, n, W, strength, dst, dstPitch);
}

}  // namespace

[[gnu::target("avx2")]] void Band_MatchBlockAvx2(const uint8_t *src, int32_t srcPitch, uint8_t *dst,
                                                 int32_t dstPitch, int32_t kind, int32_t B, int32_t steps,
                                                 int32_t radius, int32_t strength, int32_t m, int32_t threshold,
                                                 const BandWeights *weights, uint8_t *work, int32_t workBytes) {
    const int32_t R = radius + steps;
    // Pitch 16 windows (R up to 4), weight sums below 2048 and blends that
    // stay within the sample range.
    // Band_MatchBlock's own layout check decides whether a block is matched.
    const bool fits = (kind == MRV_KIND_U8 || kind == MRV_KIND_S8) && (B == 4 || B == 8) && radius >= 0 &&
                      steps >= 0 && R >= 1 && R <= 4 && strength >= 0 && strength <= 256 && m > 0 &&
                      threshold >= 0 && threshold < (1 << 20) && weights->count >= 64 &&
                      256 + 3 * 16 * 16 * 4 + (8 + 2 * R) * 16 <= workBytes;
    if (!fits) {
        Band_MatchBlock(src, srcPitch, dst, dstPitch, kind, B, steps, radius, strength, m, threshold, weights, work,
                        workBytes);
        return;
    }
    const int32_t inset = (8 - B) / 2;
    const uint8_t *area = src - inset * srcPitch - inset;
    uint8_t *window = work;
    for (int32_t y = -R; y < 8 + R; y++)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(window + (ptrdiff_t)(y + R) * 16),
                         _mm_loadu_si128(reinterpret_cast<const __m128i *>(area + (ptrdiff_t)y * srcPitch - 4)));
    // The last loads reach up to 16 bytes past the window: keep them defined.
    _mm_storeu_si128(reinterpret_cast<__m128i *>(window + (ptrdiff_t)(8 + 2 * R) * 16), _mm_setzero_si128());
    const uint8_t *O = window + R * 16 + 4;
    if (kind == MRV_KIND_U8) Match<false>(O, B, steps, radius, strength, m, threshold, weights, dst, dstPitch);
    else Match<true>(O, B, steps, radius, strength, m, threshold, weights, dst, dstPitch);
}
