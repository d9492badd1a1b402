// The map rows for AVX2 (x86-64 builds only): four pixels per register
// through the per-pixel maps' operations in their order; the last pixels of
// a row take the per-pixel map itself.
#include <immintrin.h>

#include "core/tables.h"
#include "makeup/toolkit/deform_kernels.h"

namespace pmr_deform {

namespace {

// Computes both maps in blocks of four pixels, then hands the zero to three pixels left over to
// the per-pixel functions. The affine row makes three passes over the points for each block, and
// the weights of the first pass reach the later two through the caller's lanes buffer. The spline
// row starts from its affine part and adds one TpsKernel4 term per point. The grouping and order
// of the floating-point operations are part of the contract, since regrouping a sum or fusing a
// multiply with an add can change the last bits.
constexpr double kEps = 1e-6;  // as the per-pixel map

}  // namespace

// Builds the weighted centroids of c and r, then the 2x2 moment matrix of c about its centroid,
// inverts it, and applies the result to the pixel's offset. Cases that differ between pixels are
// computed both ways and chosen per lane with a blend, so a division by zero may occur in a lane
// whose quotient is then dropped.
[[gnu::target("avx2")]] void MlsAffineRowAvx2(const LmvPoint *c, const LmvPoint *r, int32_t n, int64_t x0, int64_t y,
                                              int32_t count, PmrMlsWork *work, double *lanes, double *outX,
                                              double *outY) {
    const __m256d zero = _mm256_setzero_pd(), eps = _mm256_set1_pd(kEps), negEps = _mm256_set1_pd(-kEps);
    const __m256d one = _mm256_set1_pd(1.0), sign = _mm256_set1_pd(-0.0);
    const __m256d yv = _mm256_set1_pd(static_cast<double>(y));
    // The arguments run from the highest lane to the lowest, so lane 0 gets 0.0. With x0 = 100 and
    // i = 4 the lanes of xv hold 104, 105, 106 and 107, which matches the order of the store to
    // outX.
    const __m256d step = _mm256_set_pd(3.0, 2.0, 1.0, 0.0);
    int32_t i = 0;
    // With count = 10 the blocks start at 0 and 4, and pixels 8 and 9 go to the loop at the end.
    for (; i + 4 <= count; i += 4) {
        const __m256d xv = _mm256_add_pd(_mm256_set1_pd(static_cast<double>(x0 + i)), step);
        __m256d sw = zero, cx = zero, cy = zero, rx = zero, ry = zero;
        for (int32_t k = 0; k < n; ++k) {
            const __m256d ckx = _mm256_set1_pd(c[k].x), cky = _mm256_set1_pd(c[k].y);
            const __m256d dx = _mm256_sub_pd(xv, ckx), dy = _mm256_sub_pd(yv, cky);
            const __m256d d2 = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
            // The weight is the inverse squared distance. A pixel lying exactly on a control point
            // has d2 = 0, and the blend replaces the infinite quotient with 0, so that point drops
            // out of every sum.
            const __m256d w = _mm256_blendv_pd(_mm256_div_pd(one, d2), zero, _mm256_cmp_pd(d2, zero, _CMP_EQ_OQ));
            // Keeps four weights per point for the two later passes, which is why lanes needs 4n
            // doubles. The unaligned store puts no alignment demand on the caller.
            _mm256_storeu_pd(lanes + 4 * k, w);
            sw = _mm256_add_pd(sw, w);
            cx = _mm256_add_pd(cx, _mm256_mul_pd(w, ckx));
            cy = _mm256_add_pd(cy, _mm256_mul_pd(w, cky));
            rx = _mm256_add_pd(rx, _mm256_mul_pd(w, _mm256_set1_pd(r[k].x)));
            ry = _mm256_add_pd(ry, _mm256_mul_pd(w, _mm256_set1_pd(r[k].y)));
        }
        // Marks lanes whose total weight is too small to divide by; their centroids become 0. This
        // happens with no points, with a single point under the pixel, or with one 2000 pixels
        // away, whose weight is 2.5e-7.
        const __m256d few = _mm256_cmp_pd(sw, eps, _CMP_LT_OQ);
        cx = _mm256_blendv_pd(_mm256_div_pd(cx, sw), zero, few);
        cy = _mm256_blendv_pd(_mm256_div_pd(cy, sw), zero, few);
        rx = _mm256_blendv_pd(_mm256_div_pd(rx, sw), zero, few);
        ry = _mm256_blendv_pd(_mm256_div_pd(ry, sw), zero, few);
        const __m256d vx = _mm256_sub_pd(xv, cx), vy = _mm256_sub_pd(yv, cy);
        __m256d m00 = zero, m01 = zero, m10 = zero, m11 = zero;
        // m01 and m10 are equal in exact arithmetic but multiply in a different order, so they may
        // round differently. Both are kept for that reason.
        for (int32_t k = 0; k < n; ++k) {
            const __m256d w = _mm256_loadu_pd(lanes + 4 * k);
            const __m256d hx = _mm256_sub_pd(_mm256_set1_pd(c[k].x), cx);
            const __m256d hy = _mm256_sub_pd(_mm256_set1_pd(c[k].y), cy);
            const __m256d whx = _mm256_mul_pd(w, hx), why = _mm256_mul_pd(w, hy);
            m00 = _mm256_add_pd(m00, _mm256_mul_pd(whx, hx));
            m01 = _mm256_add_pd(m01, _mm256_mul_pd(whx, hy));
            m10 = _mm256_add_pd(m10, _mm256_mul_pd(why, hx));
            m11 = _mm256_add_pd(m11, _mm256_mul_pd(why, hy));
        }
        const __m256d det = _mm256_sub_pd(_mm256_mul_pd(m00, m11), _mm256_mul_pd(m01, m10));
        // Clearing the sign bit gives |det|. Where it is below eps, as with collinear points, the
        // lane keeps the matrix itself instead of an inverse. Otherwise a matrix with diagonal 2,
        // 4 and zeros elsewhere has det 8 and inverts to diagonal 0.5, 0.25.
        const __m256d invert = _mm256_cmp_pd(_mm256_andnot_pd(sign, det), eps, _CMP_GE_OQ);
        const __m256d i00 = _mm256_blendv_pd(m00, _mm256_div_pd(m11, det), invert);
        const __m256d i01 = _mm256_blendv_pd(m01, _mm256_div_pd(_mm256_xor_pd(m01, sign), det), invert);
        const __m256d i10 = _mm256_blendv_pd(m10, _mm256_div_pd(_mm256_xor_pd(m10, sign), det), invert);
        const __m256d i11 = _mm256_blendv_pd(m11, _mm256_div_pd(m00, det), invert);
        const __m256d px = _mm256_add_pd(_mm256_mul_pd(vx, i00), _mm256_mul_pd(vy, i10));
        const __m256d py = _mm256_add_pd(_mm256_mul_pd(vx, i01), _mm256_mul_pd(vy, i11));
        __m256d fx = zero, fy = zero;
        // Each point's scalar a is the transformed offset dotted with the point's weighted offset
        // from the c centroid. It scales how far the matching r point lies from the r centroid.
        for (int32_t k = 0; k < n; ++k) {
            const __m256d w = _mm256_loadu_pd(lanes + 4 * k);
            const __m256d hx = _mm256_sub_pd(_mm256_set1_pd(c[k].x), cx);
            const __m256d hy = _mm256_sub_pd(_mm256_set1_pd(c[k].y), cy);
            const __m256d a = _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(px, w), hx),
                                            _mm256_mul_pd(_mm256_mul_pd(py, w), hy));
            fx = _mm256_add_pd(fx, _mm256_mul_pd(a, _mm256_sub_pd(_mm256_set1_pd(r[k].x), rx)));
            fy = _mm256_add_pd(fy, _mm256_mul_pd(a, _mm256_sub_pd(_mm256_set1_pd(r[k].y), ry)));
        }
        // A lane counts as still only when both components lie strictly between -eps and eps. It
        // then yields the r centroid alone; if either component is larger, both sums are added in
        // full.
        const __m256d still = _mm256_and_pd(
            _mm256_and_pd(_mm256_cmp_pd(fx, negEps, _CMP_GT_OQ), _mm256_cmp_pd(fx, eps, _CMP_LT_OQ)),
            _mm256_and_pd(_mm256_cmp_pd(fy, negEps, _CMP_GT_OQ), _mm256_cmp_pd(fy, eps, _CMP_LT_OQ)));
        _mm256_storeu_pd(outX + i, _mm256_blendv_pd(_mm256_add_pd(fx, rx), rx, still));
        _mm256_storeu_pd(outY + i, _mm256_blendv_pd(_mm256_add_pd(fy, ry), ry, still));
    }
    for (; i < count; ++i) PmrDeform_MlsPoint(c, r, n, PMR_DEFORM_MLS_AFFINE, x0 + i, y, work, &outX[i], &outY[i]);
}

// U(d^2) of the spline for four squared distances (exact doubles): the
// table logarithm of min(d^2, 2^31 - 1) in double, rounded to float, times
// d^2 in float; 0 where d^2 <= 1.
[[gnu::target("avx2")]] static inline __m256d TpsKernel4(__m256d d2) {
    // The cap must come before the conversion, because a value beyond the int32 range would
    // convert to the most negative integer.
    const __m128i n = _mm256_cvttpd_epi32(_mm256_min_pd(d2, _mm256_set1_pd(2147483647.0)));
    const __m128i used = _mm_cmpgt_epi32(n, _mm_set1_epi32(1));
    // Least e with 2^e >= n: the exponent of n - 1 plus one.
    const __m256i bits = _mm256_srli_epi64(_mm256_castpd_si256(_mm256_cvtepi32_pd(_mm_sub_epi32(n, _mm_set1_epi32(1)))), 52);
    // Gathers the low halves of the four 64-bit lanes. Subtracting 1022 removes the exponent bias
    // of 1023 and adds the one: n = 5 has n - 1 = 4, biased exponent 1025, and so e = 3.
    const __m128i e = _mm_sub_epi32(
        _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(bits, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6))),
        _mm_set1_epi32(1022));
    const __m128i thirteen = _mm_set1_epi32(13), none = _mm_setzero_si128();
    // Scales n so that 2^e lands on 8192; at most one of the two shifts is nonzero. For n = 5, e =
    // 3 gives 5 << 10 = 5120, and for n = 20000, e = 15 gives 20000 >> 2 = 5000.
    const __m128i m = _mm_srlv_epi32(_mm_sllv_epi32(n, _mm_max_epi32(_mm_sub_epi32(thirteen, e), none)),
                                     _mm_max_epi32(_mm_sub_epi32(e, thirteen), none));
    const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    // Used lanes index 0 to 4096 inclusive, the top being reached when n is a small power of two
    // such as 8. The gather reads all four lanes, so the mask sends unused ones to entry 0 to keep
    // them inside the table.
    const __m128i index = _mm_and_si128(_mm_sub_epi32(m, _mm_set1_epi32(4096)), used);
    // Each of the e - 1 doublings contributes ln 2, and the table supplies the rest. For n = 5
    // that is 2 * 0.693147 plus entry 1024, for the remaining factor 1.25.
    const __m256d log = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm_sub_epi32(e, _mm_set1_epi32(1))),
                                                    _mm256_set1_pd(0.693147)),
                                      _mm256_mask_i32gather_pd(_mm256_setzero_pd(), core::kLog, index, all, 8));
    // Multiplies by the uncapped d2, so only the logarithm stops growing at the cap.
    const __m128 u = _mm_and_ps(_mm_mul_ps(_mm256_cvtpd_ps(log), _mm256_cvtpd_ps(d2)), _mm_castsi128_ps(used));
    return _mm256_cvtps_pd(u);
}

// The first n coefficients weight the points; entries n, n + 1 and n + 2 are the constant, x and y
// terms of the affine part.
[[gnu::target("avx2")]] void TpsRowAvx2(const LmvPoint *c, int32_t n, const double *wx, const double *wy, int64_t x0,
                                        int64_t y, int32_t count, double *outX, double *outY) {
    const __m256d yv = _mm256_set1_pd(static_cast<double>(y));
    const __m256d step = _mm256_set_pd(3.0, 2.0, 1.0, 0.0);
    const __m256d ax0 = _mm256_set1_pd(wx[n]), ax1 = _mm256_set1_pd(wx[n + 1]), ax2 = _mm256_set1_pd(wx[n + 2]);
    const __m256d ay0 = _mm256_set1_pd(wy[n]), ay1 = _mm256_set1_pd(wy[n + 1]), ay2 = _mm256_set1_pd(wy[n + 2]);
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m256d xv = _mm256_add_pd(_mm256_set1_pd(static_cast<double>(x0 + i)), step);
        __m256d fx = _mm256_add_pd(_mm256_add_pd(ax0, _mm256_mul_pd(xv, ax1)), _mm256_mul_pd(yv, ax2));
        __m256d fy = _mm256_add_pd(_mm256_add_pd(ay0, _mm256_mul_pd(xv, ay1)), _mm256_mul_pd(yv, ay2));
        // Points are added in index order on top of the affine part, since a floating-point sum
        // depends on its order.
        for (int32_t k = 0; k < n; ++k) {
            const __m256d dx = _mm256_sub_pd(xv, _mm256_set1_pd(c[k].x)), dy = _mm256_sub_pd(yv, _mm256_set1_pd(c[k].y));
            const __m256d u = TpsKernel4(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)));
            fx = _mm256_add_pd(fx, _mm256_mul_pd(u, _mm256_set1_pd(wx[k])));
            fy = _mm256_add_pd(fy, _mm256_mul_pd(u, _mm256_set1_pd(wy[k])));
        }
        _mm256_storeu_pd(outX + i, fx);
        _mm256_storeu_pd(outY + i, fy);
    }
    for (; i < count; ++i) PmrDeform_TpsPoint(c, n, wx, wy, x0 + i, y, 0, &outX[i], &outY[i]);
}

}  // namespace pmr_deform
