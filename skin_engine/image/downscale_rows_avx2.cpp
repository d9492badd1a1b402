// AVX2 row kernels of the reduced copies for steps 2 to 16. Sums stay within
// 16 or 32-bit lanes (at most 256 * 255), and every division is by a power
// of two, so a shift gives the plain rows' truncating quotient exactly.
#include <immintrin.h>
#include <stddef.h>

#include "core/triplets_avx2.h"
#include "skin_engine/image/downscale_rows.h"

#define MRV_AVX2 [[gnu::target("avx2"), gnu::always_inline]] inline

namespace mrv_down {

namespace {

constexpr int32_t kPixels = 32;  // destination pixels per step of the loop

MRV_AVX2 __m256i Load(const uint8_t *p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)); }

MRV_AVX2 void Store(uint8_t *p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v); }

// 32 pixels of Y, U, V (each in order) to 96 bytes of YUV24.
MRV_AVX2 void StoreYuv24(__m256i y, __m256i u, __m256i v, uint8_t *dst) {
    mrv_triplets::Store(y, u, v, dst);
}

// Two vectors of 16 words (pixels 0..15, 16..31) to 32 bytes in order.
MRV_AVX2 __m256i PackWords(__m256i lo, __m256i hi) {
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8);
}

// Sums of adjacent word pairs of four vectors of 16 words, shifted and
// packed to 32 bytes in order.
template <int Shift>
MRV_AVX2 __m256i PackPairSums(const __m256i w[4]) {
    const __m256i lo = _mm256_srli_epi16(_mm256_hadd_epi16(w[0], w[1]), Shift);
    const __m256i hi = _mm256_srli_epi16(_mm256_hadd_epi16(w[2], w[3]), Shift);
    // hadd and packus work per lane: dwords come as pixels 0,8,16,24,4,12,20,28 (x4).
    return _mm256_permutevar8x32_epi32(_mm256_packus_epi16(lo, hi), _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// (a + b) >> 1 per byte: the rounding-up average less the lost low bit.
MRV_AVX2 __m256i FloorAverage(__m256i a, __m256i b) {
    return _mm256_sub_epi8(_mm256_avg_epu8(a, b), _mm256_and_si256(_mm256_xor_si256(a, b), _mm256_set1_epi8(1)));
}

// The even and odd bytes of 64 bytes, each as 32 bytes in order.
MRV_AVX2 void Deinterleave(__m256i a, __m256i b, __m256i &even, __m256i &odd) {
    const __m256i low = _mm256_set1_epi16(0x00FF);
    even = PackWords(_mm256_and_si256(a, low), _mm256_and_si256(b, low));
    odd = PackWords(_mm256_srli_epi16(a, 8), _mm256_srli_epi16(b, 8));
}

// The interleaved row's first byte: the lower of the U and V pointers.
inline const uint8_t *PairBase(const ReduceRows &r, int i, bool &uFirst) {
    uFirst = r.u[i] < r.v[i];
    return uFirst ? r.u[i] : r.v[i];
}

// Whether every odd row reads the chroma of the row before it (4:2:0
// layouts): those rows' chroma is then summed once and counted twice.
inline bool SharedChroma(const ReduceRows &r, int rows) {
    for (int i = 0; i + 1 < rows; i += 2)
        if (r.u[i + 1] != r.u[i] || r.v[i + 1] != r.v[i]) return false;
    return true;
}

// Four vectors of 8 dwords (pixels 0..7, .., 24..31, each at most 255) to 32
// bytes in order.
MRV_AVX2 __m256i PackDwords(const __m256i d[4]) {
    const __m256i b = _mm256_packus_epi16(_mm256_packus_epi32(d[0], d[1]), _mm256_packus_epi32(d[2], d[3]));
    // Per lane: dwords of pixels 0, 8, 16, 24 (lane 0), 4, 12, 20, 28 (lane 1), x4.
    return _mm256_permutevar8x32_epi32(b, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// Packed pairs Y C Y C: the lumas as words, and the chroma bytes 1 and 3 as
// dwords.
MRV_AVX2 __m256i PackedLuma(__m256i a) { return _mm256_and_si256(a, _mm256_set1_epi16(0x00FF)); }
MRV_AVX2 __m256i PackedByte1(__m256i a) { return _mm256_and_si256(_mm256_srli_epi32(a, 8), _mm256_set1_epi32(0xFF)); }
MRV_AVX2 __m256i PackedByte3(__m256i a) { return _mm256_srli_epi32(a, 24); }

// Two vectors of 8 dwords (pairs 0..7, 8..15) to 16 words in order.
MRV_AVX2 __m256i DwordsToWords(__m256i a, __m256i b) {
    return _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
}

// Whether a packed row has U at byte 1 (else at byte 3).
inline bool PackedUFirst(const ReduceRows &r) { return r.u[0] < r.v[0]; }

// Packed rows, 2 x 2: pixel x is pair x of both rows.
[[gnu::target("avx2")]] void PackedRow2(const ReduceRows &r, uint8_t *dst, int32_t width) {
    const bool uFirst = PackedUFirst(r);
    int32_t x = 0;
    for (; x + kPixels <= width; x += kPixels) {
        const uint8_t *p0 = r.luma[0] + 4 * static_cast<ptrdiff_t>(x), *p1 = r.luma[1] + 4 * static_cast<ptrdiff_t>(x);
        __m256i w[4], c1[4], c3[4];
        for (int q = 0; q < 4; ++q) {
            const __m256i a = Load(p0 + 32 * q), b = Load(p1 + 32 * q);
            w[q] = _mm256_add_epi16(PackedLuma(a), PackedLuma(b));
            // 2 * (c0 + c1) / 4 is the floor average of the two rows' samples.
            const __m256i f = FloorAverage(a, b);
            c1[q] = PackedByte1(f);
            c3[q] = PackedByte3(f);
        }
        const __m256i y = PackPairSums<2>(w), e = PackDwords(c1), o = PackDwords(c3);
        StoreYuv24(y, uFirst ? e : o, uFirst ? o : e, dst + 3 * static_cast<ptrdiff_t>(x));
    }
    if (x < width) ReduceRow2_C(ShiftRows(r, 2, x), dst + 3 * static_cast<ptrdiff_t>(x), width - x);
}

// Packed rows, 4 x 4: pixel x is pairs 2x, 2x+1 of the four rows.
[[gnu::target("avx2")]] void PackedRow4(const ReduceRows &r, uint8_t *dst, int32_t width) {
    const bool uFirst = PackedUFirst(r);
    int32_t x = 0;
    for (; x + kPixels <= width; x += kPixels) {
        __m256i w[8], c1[8], c3[8];
        for (int q = 0; q < 8; ++q) w[q] = c1[q] = c3[q] = _mm256_setzero_si256();
        for (int i = 0; i < 4; ++i) {
            const uint8_t *p = r.luma[i] + 8 * static_cast<ptrdiff_t>(x);
            for (int q = 0; q < 8; ++q) {
                const __m256i a = Load(p + 32 * q);
                w[q] = _mm256_add_epi16(w[q], PackedLuma(a));
                c1[q] = _mm256_add_epi32(c1[q], PackedByte1(a));
                c3[q] = _mm256_add_epi32(c3[q], PackedByte3(a));
            }
        }
        // Per-pair sums as words in order, then pairs of pairs.
        __m256i pl[4], p1[4], p3[4];
        for (int k = 0; k < 4; ++k) {
            pl[k] = _mm256_permute4x64_epi64(_mm256_hadd_epi16(w[2 * k], w[2 * k + 1]), 0xD8);
            p1[k] = DwordsToWords(c1[2 * k], c1[2 * k + 1]);
            p3[k] = DwordsToWords(c3[2 * k], c3[2 * k + 1]);
        }
        // Chroma: 2 * (8 samples) / 16 = their sum >> 3.
        const __m256i y = PackPairSums<4>(pl), e = PackPairSums<3>(p1), o = PackPairSums<3>(p3);
        StoreYuv24(y, uFirst ? e : o, uFirst ? o : e, dst + 3 * static_cast<ptrdiff_t>(x));
    }
    if (x < width) ReduceRow4_C(ShiftRows(r, 4, x), dst + 3 * static_cast<ptrdiff_t>(x), width - x);
}

// Steps 8 and 16 sum 8-byte groups with psadbw into 64-bit lanes.
MRV_AVX2 __m256i GroupSums(__m256i a) { return _mm256_sad_epu8(a, _mm256_setzero_si256()); }

// Two vectors of 4 group sums (groups 0..3, 4..7) to 8 dwords in order.
MRV_AVX2 __m256i OrderGroups(__m256i a, __m256i b) {
    // or gives groups 0, 4, 1, 5 (lane 0), 2, 6, 3, 7 (lane 1).
    return _mm256_permutevar8x32_epi32(_mm256_or_si256(a, _mm256_slli_epi64(b, 32)), _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
}

// Two vectors of 8 dwords (groups 0..7, 8..15) to the 8 sums of group pairs.
MRV_AVX2 __m256i SumGroupPairs(__m256i a, __m256i b) {
    // hadd gives pairs 0, 1, 4, 5 (lane 0), 2, 3, 6, 7 (lane 1).
    return _mm256_permutevar8x32_epi32(_mm256_hadd_epi32(a, b), _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
}

// The per-pixel sums of S/4 accumulated vectors of group sums: a pixel is
// one group at S = 8 and two at S = 16.
template <int S>
MRV_AVX2 __m256i PixelSums(const __m256i *acc) {
    if constexpr (S == 8) {
        return OrderGroups(acc[0], acc[1]);
    } else {
        return SumGroupPairs(OrderGroups(acc[0], acc[1]), OrderGroups(acc[2], acc[3]));
    }
}

// 8 destination pixels at x of an S x S row, as dword sums: luma, and the
// chroma of the planar rows or the even and odd bytes of the interleaved.
template <int S, int ChromaStep, bool kShared>
MRV_AVX2 void WideBlocks(const ReduceRows &r, const uint8_t *const *pairs, int32_t x, __m256i &y, __m256i &c0, __m256i &c1) {
    constexpr int kLoads = S / 4;  // 32-byte loads of luma per row for 8 pixels
    __m256i acc[kLoads], a0[kLoads], a1[kLoads];
    for (int j = 0; j < kLoads; ++j) acc[j] = a0[j] = a1[j] = _mm256_setzero_si256();
    for (int i = 0; i < S; ++i) {
        const uint8_t *l = r.luma[i] + static_cast<ptrdiff_t>(S) * x;
        for (int j = 0; j < kLoads; ++j) acc[j] = _mm256_add_epi64(acc[j], GroupSums(Load(l + 32 * j)));
        if (kShared && (i & 1)) continue;
        if constexpr (ChromaStep == 1) {
            const ptrdiff_t c = static_cast<ptrdiff_t>(S / 2) * x;
            if constexpr (S == 8) {
                // 4 samples a pixel: the low and high halves of each group.
                const __m256i lowHalf = _mm256_set1_epi64x(0xFFFFFFFF);
                const __m256i u = Load(r.u[i] + c), v = Load(r.v[i] + c);
                a0[0] = _mm256_add_epi64(a0[0], GroupSums(_mm256_and_si256(u, lowHalf)));
                a0[1] = _mm256_add_epi64(a0[1], GroupSums(_mm256_srli_epi64(u, 32)));
                a1[0] = _mm256_add_epi64(a1[0], GroupSums(_mm256_and_si256(v, lowHalf)));
                a1[1] = _mm256_add_epi64(a1[1], GroupSums(_mm256_srli_epi64(v, 32)));
            } else {
                for (int j = 0; j < 2; ++j) {
                    a0[j] = _mm256_add_epi64(a0[j], GroupSums(Load(r.u[i] + c + 32 * j)));
                    a1[j] = _mm256_add_epi64(a1[j], GroupSums(Load(r.v[i] + c + 32 * j)));
                }
            }
        } else {
            const uint8_t *p = pairs[i] + static_cast<ptrdiff_t>(S) * x;
            const __m256i low = _mm256_set1_epi16(0x00FF);
            for (int j = 0; j < kLoads; ++j) {
                const __m256i b = Load(p + 32 * j);
                a0[j] = _mm256_add_epi64(a0[j], GroupSums(_mm256_and_si256(b, low)));
                a1[j] = _mm256_add_epi64(a1[j], GroupSums(_mm256_srli_epi16(b, 8)));
            }
        }
    }
    constexpr int kLumaShift = S == 8 ? 6 : 8;  // S*S
    y = _mm256_srli_epi32(PixelSums<S>(acc), kLumaShift);
    if constexpr (ChromaStep == 1 && S == 8) {
        c0 = _mm256_or_si256(a0[0], _mm256_slli_epi64(a0[1], 32));
        c1 = _mm256_or_si256(a1[0], _mm256_slli_epi64(a1[1], 32));
    } else if constexpr (ChromaStep == 1) {
        c0 = OrderGroups(a0[0], a0[1]);
        c1 = OrderGroups(a1[0], a1[1]);
    } else {
        c0 = PixelSums<S>(a0);
        c1 = PixelSums<S>(a1);
    }
    // 2 * sum / (S*S), the sum of shared rows being twice the one taken.
    constexpr int kChromaShift = kShared ? kLumaShift - 2 : kLumaShift - 1;
    c0 = _mm256_srli_epi32(c0, kChromaShift);
    c1 = _mm256_srli_epi32(c1, kChromaShift);
}

template <int S, int ChromaStep, bool kShared>
[[gnu::target("avx2")]] void WideRowOf(const ReduceRows &r, uint8_t *dst, int32_t width) {
    bool uFirst = true;
    const uint8_t *pairs[S] = {};
    if (ChromaStep == 2)
        for (int i = 0; i < S; ++i) pairs[i] = PairBase(r, i, uFirst);
    int32_t x = 0;
    for (; x + kPixels <= width; x += kPixels) {
        __m256i y[4], c0[4], c1[4];
        for (int k = 0; k < 4; ++k) WideBlocks<S, ChromaStep, kShared>(r, pairs, x + 8 * k, y[k], c0[k], c1[k]);
        const __m256i e = PackDwords(c0), o = PackDwords(c1);
        StoreYuv24(PackDwords(y), uFirst ? e : o, uFirst ? o : e, dst + 3 * static_cast<ptrdiff_t>(x));
    }
    if (x < width) {
        const ReduceRows rest = ShiftRows(r, S, x);
        if (S == 8) {
            ReduceRow8_C(rest, dst + 3 * static_cast<ptrdiff_t>(x), width - x);
        } else {
            ReduceRow16_C(rest, dst + 3 * static_cast<ptrdiff_t>(x), width - x);
        }
    }
}

template <int S, int ChromaStep>
[[gnu::target("avx2")]] void WideRow(const ReduceRows &r, uint8_t *dst, int32_t width) {
    if (SharedChroma(r, S)) {
        WideRowOf<S, ChromaStep, true>(r, dst, width);
    } else {
        WideRowOf<S, ChromaStep, false>(r, dst, width);
    }
}

}  // namespace

[[gnu::target("avx2")]] void ReduceRow2_Avx2(const ReduceRows &r, uint8_t *dst, int32_t width) {
    if (r.chromaStep == 4) {
        PackedRow2(r, dst, width);
        return;
    }
    const __m256i ones = _mm256_set1_epi8(1);
    bool uFirst = true;
    const uint8_t *pair0 = r.chromaStep == 2 ? PairBase(r, 0, uFirst) : nullptr;
    const uint8_t *pair1 = r.chromaStep == 2 ? PairBase(r, 1, uFirst) : nullptr;
    // Two rows reading one chroma row: their floor average is that row.
    const bool shared = SharedChroma(r, 2);
    int32_t x = 0;
    for (; x + kPixels <= width; x += kPixels) {
        const uint8_t *l0 = r.luma[0] + 2 * static_cast<ptrdiff_t>(x), *l1 = r.luma[1] + 2 * static_cast<ptrdiff_t>(x);
        const __m256i s0 = _mm256_add_epi16(_mm256_maddubs_epi16(Load(l0), ones), _mm256_maddubs_epi16(Load(l1), ones));
        const __m256i s1 = _mm256_add_epi16(_mm256_maddubs_epi16(Load(l0 + 32), ones), _mm256_maddubs_epi16(Load(l1 + 32), ones));
        const __m256i y = PackWords(_mm256_srli_epi16(s0, 2), _mm256_srli_epi16(s1, 2));
        // 2 * (c0 + c1) / 4 is the floor average of the two rows' samples.
        __m256i u, v;
        if (r.chromaStep == 1 && shared) {
            u = Load(r.u[0] + x);
            v = Load(r.v[0] + x);
        } else if (r.chromaStep == 1) {
            u = FloorAverage(Load(r.u[0] + x), Load(r.u[1] + x));
            v = FloorAverage(Load(r.v[0] + x), Load(r.v[1] + x));
        } else {
            const ptrdiff_t c = 2 * static_cast<ptrdiff_t>(x);
            __m256i even, odd;
            if (shared) {
                Deinterleave(Load(pair0 + c), Load(pair0 + c + 32), even, odd);
            } else {
                Deinterleave(FloorAverage(Load(pair0 + c), Load(pair1 + c)),
                             FloorAverage(Load(pair0 + c + 32), Load(pair1 + c + 32)), even, odd);
            }
            u = uFirst ? even : odd;
            v = uFirst ? odd : even;
        }
        StoreYuv24(y, u, v, dst + 3 * static_cast<ptrdiff_t>(x));
    }
    if (x < width) ReduceRow2_C(ShiftRows(r, 2, x), dst + 3 * static_cast<ptrdiff_t>(x), width - x);
}

namespace {

// Rows sharing chroma (kShared): rows 0 and 2 taken once each, counted twice.
template <bool kShared>
[[gnu::target("avx2")]] void SeparateRow4(const ReduceRows &r, uint8_t *dst, int32_t width) {
    constexpr int kChromaRowStep = kShared ? 2 : 1;
    const __m256i ones = _mm256_set1_epi8(1);
    const __m256i low = _mm256_set1_epi16(0x00FF);
    bool uFirst = true;
    const uint8_t *pairs[4] = {};
    if (r.chromaStep == 2)
        for (int i = 0; i < 4; ++i) pairs[i] = PairBase(r, i, uFirst);
    int32_t x = 0;
    for (; x + kPixels <= width; x += kPixels) {
        // Luma: word pair sums of the four rows, then pairs of pairs.
        __m256i w[4] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
        for (int i = 0; i < 4; ++i) {
            const uint8_t *l = r.luma[i] + 4 * static_cast<ptrdiff_t>(x);
            for (int q = 0; q < 4; ++q) w[q] = _mm256_add_epi16(w[q], _mm256_maddubs_epi16(Load(l + 32 * q), ones));
        }
        const __m256i y = PackPairSums<4>(w);
        // Chroma: 2 * (8 samples) / 16 = their sum >> 3.
        __m256i u, v;
        if (r.chromaStep == 1) {
            __m256i su[2] = {_mm256_setzero_si256(), _mm256_setzero_si256()}, sv[2] = {su[0], su[1]};
            for (int i = 0; i < 4; i += kChromaRowStep) {
                const uint8_t *pu = r.u[i] + 2 * static_cast<ptrdiff_t>(x), *pv = r.v[i] + 2 * static_cast<ptrdiff_t>(x);
                for (int q = 0; q < 2; ++q) {
                    su[q] = _mm256_add_epi16(su[q], _mm256_maddubs_epi16(Load(pu + 32 * q), ones));
                    sv[q] = _mm256_add_epi16(sv[q], _mm256_maddubs_epi16(Load(pv + 32 * q), ones));
                }
            }
            // (2 * s) >> 3 is s >> 2.
            constexpr int kShift = kShared ? 2 : 3;
            u = PackWords(_mm256_srli_epi16(su[0], kShift), _mm256_srli_epi16(su[1], kShift));
            v = PackWords(_mm256_srli_epi16(sv[0], kShift), _mm256_srli_epi16(sv[1], kShift));
        } else {
            __m256i even[4], odd[4];
            for (int q = 0; q < 4; ++q) even[q] = odd[q] = _mm256_setzero_si256();
            for (int i = 0; i < 4; i += kChromaRowStep) {
                const uint8_t *p = pairs[i] + 4 * static_cast<ptrdiff_t>(x);
                for (int q = 0; q < 4; ++q) {
                    const __m256i b = Load(p + 32 * q);
                    even[q] = _mm256_add_epi16(even[q], _mm256_and_si256(b, low));
                    odd[q] = _mm256_add_epi16(odd[q], _mm256_srli_epi16(b, 8));
                }
            }
            const __m256i e = PackPairSums<kShared ? 2 : 3>(even), o = PackPairSums<kShared ? 2 : 3>(odd);
            u = uFirst ? e : o;
            v = uFirst ? o : e;
        }
        StoreYuv24(y, u, v, dst + 3 * static_cast<ptrdiff_t>(x));
    }
    if (x < width) ReduceRow4_C(ShiftRows(r, 4, x), dst + 3 * static_cast<ptrdiff_t>(x), width - x);
}

}  // namespace

[[gnu::target("avx2")]] void ReduceRow4_Avx2(const ReduceRows &r, uint8_t *dst, int32_t width) {
    if (r.chromaStep == 4) {
        PackedRow4(r, dst, width);
    } else if (SharedChroma(r, 4)) {
        SeparateRow4<true>(r, dst, width);
    } else {
        SeparateRow4<false>(r, dst, width);
    }
}

[[gnu::target("avx2")]] void ReduceRow8_Avx2(const ReduceRows &r, uint8_t *dst, int32_t width) {
    if (r.chromaStep == 1) {
        WideRow<8, 1>(r, dst, width);
    } else {
        WideRow<8, 2>(r, dst, width);
    }
}

[[gnu::target("avx2")]] void ReduceRow16_Avx2(const ReduceRows &r, uint8_t *dst, int32_t width) {
    if (r.chromaStep == 1) {
        WideRow<16, 1>(r, dst, width);
    } else {
        WideRow<16, 2>(r, dst, width);
    }
}

namespace {

// Every other byte of 64 source bytes, in order, is the low byte of each
// 16-bit word: one mask and one pack give the 32 samples.
MRV_AVX2 __m256i EvenBytes(const uint8_t *p) {
    const __m256i low = _mm256_set1_epi16(0xFF);
    return PackWords(_mm256_and_si256(Load(p), low), _mm256_and_si256(Load(p + 32), low));
}

}  // namespace

[[gnu::target("avx2")]] void NearestI444Row2_Avx2(const uint8_t *y, const uint8_t *u, const uint8_t *v, uint8_t *dst,
                                                  int32_t width) {
    int32_t x = 0;
    // Strictly below: the last group reads no byte past the last sample the
    // row takes (2 * (width - 1)).
    for (; x + kPixels < width; x += kPixels) {
        const ptrdiff_t s = 2 * static_cast<ptrdiff_t>(x);
        StoreYuv24(EvenBytes(y + s), EvenBytes(u + s), EvenBytes(v + s), dst + 3 * static_cast<ptrdiff_t>(x));
    }
    const ptrdiff_t s = 2 * static_cast<ptrdiff_t>(x);
    NearestI444Row<2>(y + s, u + s, v + s, 2, dst + 3 * static_cast<ptrdiff_t>(x), width - x);
}

}  // namespace mrv_down
