// AVX2 row kernels of the reduced copies for steps 2 and 4. Sums stay in
// 16-bit lanes (at most 16 * 255), and every division is by a power of two,
// so a shift gives the plain rows' truncating quotient exactly.
#include <immintrin.h>
#include <stddef.h>

#include "skin_engine/downscale_rows.h"

#define MRV_AVX2 [[gnu::target("avx2"), gnu::always_inline]] inline

namespace mrv_down {

namespace {

constexpr int32_t kPixels = 32;  // destination pixels per step of the loop

// pshufb masks that spread 16 pixels of Y, U and V over 48 bytes:
// [part][channel] picks the bytes of output part 0..2 from one channel.
struct InterleaveMasks {
    alignas(16) uint8_t bytes[3][3][16];
};

constexpr InterleaveMasks MakeInterleaveMasks() {
    InterleaveMasks m{};
    for (int part = 0; part < 3; ++part)
        for (int channel = 0; channel < 3; ++channel)
            for (int j = 0; j < 16; ++j) {
                const int byte = 16 * part + j;
                m.bytes[part][channel][j] = byte % 3 == channel ? static_cast<uint8_t>(byte / 3) : 0x80;
            }
    return m;
}

constexpr InterleaveMasks kInterleave = MakeInterleaveMasks();

MRV_AVX2 __m256i Load(const uint8_t *p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)); }

MRV_AVX2 void Store(uint8_t *p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v); }

MRV_AVX2 __m256i Mask(int part, int channel) {
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(kInterleave.bytes[part][channel])));
}

// 32 pixels of Y, U, V (each in order) to 96 bytes of YUV24. Each 128-bit
// lane spreads its 16 pixels; the lanes' parts are then put in order.
MRV_AVX2 void StoreYuv24(__m256i y, __m256i u, __m256i v, uint8_t *dst) {
    __m256i part[3];
    for (int k = 0; k < 3; ++k) {
        part[k] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(y, Mask(k, 0)), _mm256_shuffle_epi8(u, Mask(k, 1))),
                                  _mm256_shuffle_epi8(v, Mask(k, 2)));
    }
    Store(dst, _mm256_permute2x128_si256(part[0], part[1], 0x20));
    Store(dst + 32, _mm256_permute2x128_si256(part[2], part[0], 0x30));
    Store(dst + 64, _mm256_permute2x128_si256(part[1], part[2], 0x31));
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

}  // namespace

[[gnu::target("avx2")]] void ReduceRow2_Avx2(const ReduceRows &r, uint8_t *dst, int32_t width) {
    const __m256i ones = _mm256_set1_epi8(1);
    bool uFirst = true;
    const uint8_t *pair0 = r.chromaStep == 2 ? PairBase(r, 0, uFirst) : nullptr;
    const uint8_t *pair1 = r.chromaStep == 2 ? PairBase(r, 1, uFirst) : nullptr;
    int32_t x = 0;
    for (; x + kPixels <= width; x += kPixels) {
        const uint8_t *l0 = r.luma[0] + 2 * static_cast<ptrdiff_t>(x), *l1 = r.luma[1] + 2 * static_cast<ptrdiff_t>(x);
        const __m256i s0 = _mm256_add_epi16(_mm256_maddubs_epi16(Load(l0), ones), _mm256_maddubs_epi16(Load(l1), ones));
        const __m256i s1 = _mm256_add_epi16(_mm256_maddubs_epi16(Load(l0 + 32), ones), _mm256_maddubs_epi16(Load(l1 + 32), ones));
        const __m256i y = PackWords(_mm256_srli_epi16(s0, 2), _mm256_srli_epi16(s1, 2));
        // 2 * (c0 + c1) / 4 is the floor average of the two rows' samples.
        __m256i u, v;
        if (r.chromaStep == 1) {
            u = FloorAverage(Load(r.u[0] + x), Load(r.u[1] + x));
            v = FloorAverage(Load(r.v[0] + x), Load(r.v[1] + x));
        } else {
            const ptrdiff_t c = 2 * static_cast<ptrdiff_t>(x);
            __m256i even, odd;
            Deinterleave(FloorAverage(Load(pair0 + c), Load(pair1 + c)), FloorAverage(Load(pair0 + c + 32), Load(pair1 + c + 32)),
                         even, odd);
            u = uFirst ? even : odd;
            v = uFirst ? odd : even;
        }
        StoreYuv24(y, u, v, dst + 3 * static_cast<ptrdiff_t>(x));
    }
    if (x < width) ReduceRow2_C(ShiftRows(r, 2, x), dst + 3 * static_cast<ptrdiff_t>(x), width - x);
}

[[gnu::target("avx2")]] void ReduceRow4_Avx2(const ReduceRows &r, uint8_t *dst, int32_t width) {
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
            for (int i = 0; i < 4; ++i) {
                const uint8_t *pu = r.u[i] + 2 * static_cast<ptrdiff_t>(x), *pv = r.v[i] + 2 * static_cast<ptrdiff_t>(x);
                for (int q = 0; q < 2; ++q) {
                    su[q] = _mm256_add_epi16(su[q], _mm256_maddubs_epi16(Load(pu + 32 * q), ones));
                    sv[q] = _mm256_add_epi16(sv[q], _mm256_maddubs_epi16(Load(pv + 32 * q), ones));
                }
            }
            u = PackWords(_mm256_srli_epi16(su[0], 3), _mm256_srli_epi16(su[1], 3));
            v = PackWords(_mm256_srli_epi16(sv[0], 3), _mm256_srli_epi16(sv[1], 3));
        } else {
            __m256i even[4], odd[4];
            for (int q = 0; q < 4; ++q) even[q] = odd[q] = _mm256_setzero_si256();
            for (int i = 0; i < 4; ++i) {
                const uint8_t *p = pairs[i] + 4 * static_cast<ptrdiff_t>(x);
                for (int q = 0; q < 4; ++q) {
                    const __m256i b = Load(p + 32 * q);
                    even[q] = _mm256_add_epi16(even[q], _mm256_and_si256(b, low));
                    odd[q] = _mm256_add_epi16(odd[q], _mm256_srli_epi16(b, 8));
                }
            }
            const __m256i e = PackPairSums<3>(even), o = PackPairSums<3>(odd);
            u = uFirst ? e : o;
            v = uFirst ? o : e;
        }
        StoreYuv24(y, u, v, dst + 3 * static_cast<ptrdiff_t>(x));
    }
    if (x < width) ReduceRow4_C(ShiftRows(r, 4, x), dst + 3 * static_cast<ptrdiff_t>(x), width - x);
}

}  // namespace mrv_down
