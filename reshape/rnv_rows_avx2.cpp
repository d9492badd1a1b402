// The reshape row loops compiled for AVX2 (x86-64 builds only), and the
// packed sampler on eight pixels at a time.
#include <immintrin.h>

#include "reshape/rnv_rows.h"

namespace rnv_rows {

[[gnu::target("avx2")]] void BoxScaleAvx2(const uint32_t *acc, int32_t n, uint32_t recip, uint8_t *out) {
    loops::BoxScale(acc, n, recip, out);
}

namespace {

// Byte `shift / 8` of each lane.
[[gnu::target("avx2")]] inline __m256i Byte(__m256i v, __m256i shift) {
    return _mm256_and_si256(_mm256_srlv_epi32(v, shift), _mm256_set1_epi32(0xFF));
}

// Eight pixels from an even column on, all of whose neighbours are inside:
// the pairs holding each pixel and its right neighbour are gathered whole
// (within the row: the width is even), the bytes picked by column parity.
// Every product fits in 32 bits (weights below 2^15, samples below 2^8).
template <typename L>
[[gnu::target("avx2")]] inline void Sample8(const PackedSource &s, __m256i x, __m256i y, uint8_t *out) {
    const __m256i low = _mm256_set1_epi32(0x7FFF), one = _mm256_set1_epi32(0x8000), lane1 = _mm256_set1_epi32(1);
    const __m256i sx = _mm256_srai_epi32(x, 15), sy = _mm256_srai_epi32(y, 15);
    const __m256i fx = _mm256_and_si256(x, low), fy = _mm256_and_si256(y, low);
    const __m256i fxy = _mm256_srli_epi32(_mm256_mullo_epi32(fx, fy), 15);
    const __m256i odd = _mm256_and_si256(sx, lane1), oddMask = _mm256_cmpeq_epi32(odd, lane1);
    const __m256i p0 = _mm256_add_epi32(_mm256_mullo_epi32(sy, _mm256_set1_epi32(s.pitch)),
                                        _mm256_slli_epi32(_mm256_srai_epi32(sx, 1), 2));
    const __m256i p1 = _mm256_add_epi32(p0, _mm256_slli_epi32(odd, 2));
    const int *row0 = reinterpret_cast<const int *>(s.data), *row1 = reinterpret_cast<const int *>(s.data + s.pitch);
    const __m256i a0 = _mm256_i32gather_epi32(row0, p0, 1), a1 = _mm256_i32gather_epi32(row0, p1, 1);
    const __m256i b0 = _mm256_i32gather_epi32(row1, p0, 1), b1 = _mm256_i32gather_epi32(row1, p1, 1);
    // The pixel's luma is Y0 of its pair when even, Y1 when odd; its right
    // neighbour's the other one.
    const __m256i y0 = _mm256_set1_epi32(8 * L::kY0), dy = _mm256_set1_epi32(8 * (L::kY1 - L::kY0));
    const __m256i here = _mm256_add_epi32(y0, _mm256_and_si256(oddMask, dy));
    const __m256i right = _mm256_sub_epi32(_mm256_add_epi32(y0, dy), _mm256_and_si256(oddMask, dy));
    const __m256i tl = Byte(a0, here), tr = Byte(a1, right), bl = Byte(b0, here), br = Byte(b1, right);
    const __m256i wTL = _mm256_sub_epi32(_mm256_add_epi32(one, fxy), _mm256_add_epi32(fx, fy));
    const __m256i wTR = _mm256_sub_epi32(fx, fxy), wBL = _mm256_sub_epi32(fy, fxy);
    __m256i luma = _mm256_add_epi32(_mm256_mullo_epi32(wTL, tl), _mm256_mullo_epi32(wTR, tr));
    luma = _mm256_add_epi32(luma, _mm256_add_epi32(_mm256_mullo_epi32(wBL, bl), _mm256_mullo_epi32(fxy, br)));
    luma = _mm256_srli_epi32(luma, 15);
    const __m256i uShift = _mm256_set1_epi32(8 * L::kU), vShift = _mm256_set1_epi32(8 * L::kV);
    const __m256i gy = _mm256_sub_epi32(one, fy);
    const __m256i u = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(gy, Byte(a0, uShift)), _mm256_mullo_epi32(fy, Byte(b0, uShift))), 15);
    const __m256i v = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(gy, Byte(a0, vShift)), _mm256_mullo_epi32(fy, Byte(b0, vShift))), 15);
    // Even lanes give their pair's Y0, odd lanes Y1 and the chroma; each
    // pair of lanes sums to one output pair.
    const __m256i even = _mm256_slli_epi32(luma, 8 * L::kY0);
    const __m256i chroma = _mm256_or_si256(_mm256_slli_epi32(u, 8 * L::kU), _mm256_slli_epi32(v, 8 * L::kV));
    const __m256i oddOut = _mm256_or_si256(_mm256_slli_epi32(luma, 8 * L::kY1), chroma);
    const __m256i pairs = _mm256_hadd_epi32(_mm256_blend_epi32(even, oddOut, 0xAA), _mm256_setzero_si256());
    const __m256i packed = _mm256_permute4x64_epi64(pairs, 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm256_castsi256_si128(packed));
}

template <typename L>
[[gnu::target("avx2")]] void SampleRowAvx2(const PackedSource &s, const int32_t *xs, const int32_t *ys, int32_t n,
                                           uint8_t *out, int32_t col0) {
    // Row offsets in 32-bit lanes; larger images take the plain loop.
    if (s.pitch <= 0 || static_cast<int64_t>(s.pitch) * ((s.heightQ >> 15) + 1) > INT32_MAX) {
        loops::SampleRow<L>(s, xs, ys, n, out, col0);
        return;
    }
    int32_t j = 0;
    if ((col0 & 1) && n > 0) loops::SamplePacked<L>(s, xs[0], ys[0], out, col0), j = 1;
    const __m256i minQ = _mm256_set1_epi32(0x8000 - 1);
    const __m256i maxX = _mm256_set1_epi32(s.widthQ - 0x8000), maxY = _mm256_set1_epi32(s.heightQ - 0x8000);
    for (; j + 8 <= n; j += 8) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(xs + j));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(ys + j));
        const __m256i inside = _mm256_and_si256(
            _mm256_and_si256(_mm256_cmpgt_epi32(x, minQ), _mm256_cmpgt_epi32(maxX, x)),
            _mm256_and_si256(_mm256_cmpgt_epi32(y, minQ), _mm256_cmpgt_epi32(maxY, y)));
        if (_mm256_movemask_epi8(inside) == -1) {
            Sample8<L>(s, x, y, out + core::PairOffset(col0 + j));
        } else {
            for (int32_t k = j; k < j + 8; ++k) loops::SamplePacked<L>(s, xs[k], ys[k], out, col0 + k);
        }
    }
    for (int32_t k = j; k < n; ++k) loops::SamplePacked<L>(s, xs[k], ys[k], out, col0 + k);
}

}  // namespace

void SampleYuyvAvx2(const PackedSource &src, const int32_t *xs, const int32_t *ys, int32_t n, uint8_t *out,
                    int32_t col0) {
    SampleRowAvx2<core::Yuyv>(src, xs, ys, n, out, col0);
}

void SampleY1vy0uAvx2(const PackedSource &src, const int32_t *xs, const int32_t *ys, int32_t n, uint8_t *out,
                      int32_t col0) {
    SampleRowAvx2<core::Y1vy0u>(src, xs, ys, n, out, col0);
}

}  // namespace rnv_rows
