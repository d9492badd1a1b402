// Hermite splines with chord-length tangents. Single precision in the
// documented order, so samples are exact.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "makeup/toolkit/pmr_math.h"
#include "makeup/toolkit/pmr_spline.h"

namespace {

// Each segment between neighbouring points becomes a cubic in t from 0 to 1, written as start
// point, chord and two end tangents. Matching second derivatives at the joints gives one
// tridiagonal system per axis. Both systems share coefficients built from chord-length ratios and
// are solved by a fixed number of sweeps, so tangents are close approximations. The curve is then
// sampled into a pool-allocated group that passes to the caller only on success.
constexpr float kTiny = 0.000001f;
constexpr int kSweeps = 10;

// Every exit frees the group and leaves it empty unless released.
struct GroupGuard {
    MemPool *mem;
    LmvPointGroup *group;
    ~GroupGuard() {
        if (group == nullptr) return;
        if (group->points != nullptr) Mem_Free(mem, group->points);
        group->points = nullptr;
        group->count = 0;
    }
};

// Sample to integer, refusing what int32 cannot hold.
bool ToInt(float v, int32_t *out) {
    // The upper bound is exclusive because 2^31 is exact in float while 2^31 - 1 is not; casting a
    // value outside the range would be undefined.
    if (!std::isfinite(v) || v < -2147483648.0f || v >= 2147483648.0f) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

}  // namespace

// Jacobi iteration that overwrites rhs with the solution. It needs n >= 2, since the end rows read
// prev[1] and prev[n - 2]. If allocation fails, rhs is untouched.
int32_t PmrCurve_SolveTridiagonal(MemPool *mem, float *rhs, int32_t n, const float *a, const float *b,
                                  const float *c) {
    float *x = Mem_AllocArray<float>(mem, 2 * static_cast<uint64_t>(n));
    if (x == nullptr) return LMV_ERR_NO_MEMORY;
    MemGuard<float> guard(mem, x);
    float *prev = x + n;
    for (int32_t i = 0; i < n; ++i) {
        x[i] = std::fabs(b[i]) > kTiny ? rhs[i] / b[i] : rhs[i];
        prev[i] = x[i];
    }
    // Each sweep reads only prev, so row order does not matter. For two points the first tangent
    // goes 1.5 dx, 0.75 dx, 1.125 dx, halving its error around dx.
    for (int sweep = 0; sweep < kSweeps; ++sweep) {
        if (std::fabs(b[0]) > kTiny) x[0] = (rhs[0] - c[0] * prev[1]) / b[0];
        for (int32_t i = 1; i < n - 1; ++i) {
            const float v = rhs[i] - a[i] * prev[i - 1] - c[i] * prev[i + 1];
            x[i] = std::fabs(b[i]) > kTiny ? v / b[i] : v;
        }
        const float v = rhs[n - 1] - a[n - 1] * prev[n - 2];
        x[n - 1] = std::fabs(b[n - 1]) > kTiny ? v / b[n - 1] : v;
        for (int32_t i = 0; i < n; ++i) prev[i] = x[i];
    }
    for (int32_t i = 0; i < n; ++i) rhs[i] = x[i];
    return 0;
}

int32_t PmrCurve_Spline(MemPool *mem, const LmvPoint *points, int32_t n, LmvPointGroup *out, int32_t scale) {
    if (points == nullptr || out == nullptr || n < 2) return LMV_ERR_INVALID_PARAM;
    out->points = nullptr;
    out->count = 0;
    const uint64_t un = static_cast<uint64_t>(n);
    float *work = Mem_AllocArray<float>(mem, 10 * un);
    if (work == nullptr) return LMV_ERR_NO_MEMORY;
    MemGuard<float> guard(mem, work);
    float *dx = work, *dy = work + un, *tx = work + 2 * un, *ty = work + 3 * un, *ex = work + 4 * un,
          *ey = work + 5 * un, *r = work + 6 * un, *a = work + 7 * un, *b = work + 8 * un, *c = work + 9 * un;
    for (int32_t i = 0; i + 1 < n; ++i) {
        dx[i] = static_cast<float>(int64_t{points[i + 1].x} - points[i].x);
        dy[i] = static_cast<float>(int64_t{points[i + 1].y} - points[i].y);
    }
    auto chord = [&](int32_t i) { return PmrMath_Sqrt(dx[i] * dx[i] + dy[i] * dy[i]); };
    for (int32_t i = 0; i + 2 < n; ++i) {
        const float next = chord(i + 1);
        // A repeated point makes the next chord zero; the ratio 0 then zeroes the following row's
        // diagonal, which the solver handles by not dividing.
        r[i] = next >= kTiny ? chord(i) / next : 0.0f;
    }
    r[n - 2] = 1.0f;

    // First and last rows set the second derivative to zero at the curve's ends.
    b[0] = 2.0f;
    c[0] = r[0];
    a[0] = 0.0f;
    for (int32_t k = 1; k + 1 < n; ++k) {
        a[k] = 1.0f;
        b[k] = 2.0f * r[k - 1] * (1.0f + r[k - 1]);
        c[k] = r[k - 1] * r[k - 1] * r[k];
    }
    a[n - 1] = 1.0f;
    b[n - 1] = 2.0f * r[n - 2];
    c[n - 1] = 0.0f;
    tx[0] = 3.0f * dx[0];
    ty[0] = 3.0f * dy[0];
    for (int32_t k = 1; k + 1 < n; ++k) {
        tx[k] = 3.0f * (r[k - 1] * r[k - 1] * dx[k] + dx[k - 1]);
        ty[k] = 3.0f * (r[k - 1] * r[k - 1] * dy[k] + dy[k - 1]);
    }
    tx[n - 1] = 3.0f * dx[n - 2];
    ty[n - 1] = 3.0f * dy[n - 2];
    int32_t status = PmrCurve_SolveTridiagonal(mem, tx, n, a, b, c);
    if (status == 0) status = PmrCurve_SolveTridiagonal(mem, ty, n, a, b, c);
    if (status != 0) return status;
    for (int32_t i = 0; i + 1 < n; ++i) {
        // Tangents are stored in the units of the segment they start, so the end tangent is
        // rescaled by the chord ratio to this segment's t.
        ex[i] = r[i] * tx[i + 1];
        ey[i] = r[i] * ty[i + 1];
    }

    // Steps per segment: one per 4 pixels of the larger difference.
    auto steps = [&](int32_t i) {
        const int64_t mx = std::llabs(int64_t{points[i + 1].x} - points[i].x);
        const int64_t my = std::llabs(int64_t{points[i + 1].y} - points[i].y);
        const int64_t s = (mx > my ? mx : my) / 4;
        // At least one step keeps the division for t valid. Differences of 10 and 3 give 2 steps,
        // hence samples at t = 0, 0.5 and 1.
        return s > 1 ? s : int64_t{1};
    };
    uint64_t total = 0;
    // Must count exactly what the sampling loop writes; both ends are included, so inner points
    // appear twice.
    for (int32_t i = 0; i + 1 < n; ++i) total += static_cast<uint64_t>(steps(i)) + 1;
    LmvPoint *pts = Mem_AllocArray<LmvPoint>(mem, total);
    if (pts == nullptr) return LMV_ERR_NO_MEMORY;
    out->points = pts;
    out->count = static_cast<int32_t>(total);
    GroupGuard drop{mem, out};
    const float fscale = static_cast<float>(scale);
    uint64_t at = 0;
    for (int32_t i = 0; i + 1 < n; ++i) {
        const int64_t s = steps(i);
        const float fs = static_cast<float>(s);
        const float px = static_cast<float>(points[i].x), py = static_cast<float>(points[i].y);
        for (int64_t k = 0; k <= s; ++k) {
            const float t = static_cast<float>(k) / fs;
            // At t = 0 all three weights vanish, leaving the start point; at t = 1 only h1
            // remains, as 1, giving the next point.
            const float h1 = t * t * (3.0f - 2.0f * t);
            const float h2 = t * ((t - 1.0f) * (t - 1.0f));
            const float h3 = t * t * (t - 1.0f);
            const float x = px + dx[i] * h1 + tx[i] * h2 + ex[i] * h3;
            const float y = py + dy[i] * h1 + ty[i] * h2 + ey[i] * h3;
            if (!ToInt(x * fscale + 0.5f, &pts[at].x) || !ToInt(y * fscale + 0.5f, &pts[at].y))
                return LMV_ERR_INVALID_PARAM;
            ++at;
        }
    }
    // Disarms the guard, so the caller now owns the points.
    drop.group = nullptr;
    return 0;
}

