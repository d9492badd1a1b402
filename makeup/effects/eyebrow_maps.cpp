// Distance and index maps of a curve by neighbour propagation, their 3x3
// mean, and the template mask bent from its own curve onto the brow's.
#include <limits.h>

#include "makeup/curves.h"
#include "makeup/effects/effect_common.h"
#include "makeup/effects/eyebrow.h"
#include "makeup/toolkit/pmr_mask_ops.h"
#include "makeup/toolkit/pmr_math.h"
#include "makeup/toolkit/pmr_warp.h"

namespace {

// Differences are widened to 64 bits before squaring, and the sum saturates at INT32_MAX: a point
// 46341 away on one axis gives 2147488281, which is stored as 2147483647. Two saturated points
// compare as equal.
int32_t Dist2(const LmvPoint &p, int32_t x, int32_t y) {
    const int64_t dx = int64_t{p.x} - x, dy = int64_t{p.y} - y;
    const int64_t d = dx * dx + dy * dy;
    return d > INT32_MAX ? INT32_MAX : static_cast<int32_t>(d);
}

// The +-2 index step from a start index: only a strictly smaller distance
// replaces the candidate; both directions start from `start`.
void Step(const LmvPointGroup *curve, int32_t x, int32_t y, int32_t start, int32_t startD, int32_t *d, int32_t *n) {
    int32_t best = start, bestD = startD;
    // With start 5 the candidates are 4, 3, 6 and 7, and the ends of the curve cut that window
    // short. On a tie the start index stays, and then the lower side wins because it is tried
    // first.
    for (int32_t k = start - 1; k >= 0 && k >= start - 2; --k) {
        const int32_t v = Dist2(curve->points[k], x, y);
        if (v < bestD) best = k, bestD = v;
    }
    for (int32_t k = start + 1; k < curve->count && k <= start + 2; ++k) {
        const int32_t v = Dist2(curve->points[k], x, y);
        if (v < bestD) best = k, bestD = v;
    }
    *d = bestD;
    *n = best;
}

}  // namespace

int32_t PmrCurve_NearestPoint(const LmvPointGroup *curve, int32_t x, int32_t y, int32_t *index) {
    // Point 0 is read before the loop, so the curve must hold at least one point.
    int32_t best = 0, bestD = Dist2(curve->points[0], x, y);
    for (int32_t k = 1; k < curve->count; ++k) {
        const int32_t v = Dist2(curve->points[k], x, y);
        if (v < bestD) best = k, bestD = v;
    }
    *index = best;
    return bestD;
}

// Only the top left cell scans the whole curve. Every other cell starts from the index its left or
// upper neighbour found and looks two points either way, so the cost per pixel does not grow with
// the curve. The result is therefore a local search, and it depends on filling the rows from the
// top and each row from the left.
int32_t PmrCurve_DistanceMap(const LmvPointGroup *curve, int32_t top, int32_t bottom, int32_t left, int32_t right,
                             int32_t *d, int32_t *n) {
    // Values per row of d and n. It is 64 bits wide so that the row offsets below are computed in
    // 64 bits too.
    const int64_t w = int64_t{right} - left + 1;
    for (int32_t y = top; y <= bottom; ++y) {
        int32_t *dr = d + (y - top) * w, *nr = n + (y - top) * w;
        for (int32_t x = left; x <= right; ++x) {
            const int64_t i = x - left;
            if (y == top && x == left) {
                dr[0] = PmrCurve_NearestPoint(curve, x, y, &nr[0]);
                continue;
            }
            int32_t start;
            if (y == top) {
                start = nr[i - 1];
            } else if (x == left) {
                // With i = 0 this negative offset reaches the first cell of the row above.
                start = nr[i - w];
            } else {
                const int32_t a = nr[i - 1], b = nr[i - w];
                if (a == b) {
                    start = a;
                } else {
                    const int32_t da = Dist2(curve->points[a], x, y), db = Dist2(curve->points[b], x, y);
                    // A tie takes the index from above.
                    start = da < db ? a : b;
                }
            }
            Step(curve, x, y, start, Dist2(curve->points[start], x, y), &dr[i], &nr[i]);
        }
    }
    return 0;
}

// Replaces inner cells by the mean of their 3x3 neighbourhood, using a table of running sums so
// that each mean needs four reads. Maps under 4 cells on a side are left as they are, with status
// 0. Columns and rows 0 and 1 and the last column and row also keep their values.
int32_t PmrMap_Mean3x3(MemPool *pool, int32_t *map, int32_t width, int32_t height) {
    if (width < 4 || height < 4) return 0;
    // Sums of large maps pass 2^31.
    const int64_t bytes = PmrImg_BlockBytes(int64_t{width} * 8, height);
    int64_t *sum = bytes < 0 ? nullptr : static_cast<int64_t *>(Mem_Alloc(pool, static_cast<uint32_t>(bytes)));
    if (sum == nullptr) return LMV_ERR_NO_MEMORY;
    const int64_t w = width;
    for (int32_t y = 0; y < height; ++y) {
        int64_t run = 0;
        for (int32_t x = 0; x < width; ++x) {
            // sum[y][x] becomes the total of all cells from (0, 0) to (x, y): the run of this row
            // plus the finished total above it.
            run += map[y * w + x];
            sum[y * w + x] = run + (y > 0 ? sum[(y - 1) * w + x] : 0);
        }
    }
    auto at = [&](int64_t x, int64_t y) { return sum[y * w + x]; };
    for (int32_t y = 2; y <= height - 2; ++y)
        for (int32_t x = 2; x <= width - 2; ++x) {
            // The four corners bound columns x - 1 to x + 1 and rows y - 1 to y + 1. At x = 2 that
            // is the total up to column 3 less the total up to column 0, which leaves columns 1, 2
            // and 3.
            const int64_t s = at(x + 1, y + 1) - at(x - 2, y + 1) - at(x + 1, y - 2) + at(x - 2, y - 2);
            // Writing in place is possible because the sums were all taken beforehand. The
            // division drops the fraction.
            map[y * w + x] = static_cast<int32_t>(s / 9);
        }
    Mem_Free(pool, sum);
    return 0;
}

namespace {

// v x 65536 cut toward zero, within +-2^40 so the products stay in 64 bits.
int64_t Fixed16(float v) {
    const double f = static_cast<double>(v) * 65536.0;
    // NaN is the one value unequal to itself; it becomes 0, since converting it to an integer is
    // undefined. The limit below is applied before the cast for the same reason.
    if (!(f == f)) return 0;
    const double lim = 1099511627776.0;
    return static_cast<int64_t>(f > lim ? lim : (f < -lim ? -lim : f));
}

// The 16.16 affine of (A0, A2, A3) -> (Q0, Q2, Q3) applied to A1; false when
// the matrix does not invert.
bool MapMiddleAnchor(const LmvPoint a[3], const LmvPoint q[3], LmvPoint middle, LmvPoint *out) {
    // The source points are the columns, with a row of ones for the translation. Three points on
    // one line make the matrix singular.
    const float m[9] = {static_cast<float>(a[0].x), static_cast<float>(a[1].x), static_cast<float>(a[2].x),
                        static_cast<float>(a[0].y), static_cast<float>(a[1].y), static_cast<float>(a[2].y),
                        1.0f, 1.0f, 1.0f};
    float inv[9];
    if (!PmrMath_InvertMatrix(m, inv, 3)) return false;
    int64_t ca[3], cb[3];
    for (int32_t j = 0; j < 3; ++j) {
        float sa = 0, sb = 0;
        for (int32_t k = 0; k < 3; ++k) {
            // Multiplying the target points by the inverse gives one row of the affine for x and
            // one for y; column 2 holds the translation.
            sa += static_cast<float>(q[k].x) * inv[k * 3 + j];
            sb += static_cast<float>(q[k].y) * inv[k * 3 + j];
        }
        ca[j] = Fixed16(sa);
        cb[j] = Fixed16(sb);
    }
    // The translation is already in 16.16 and is added unscaled. The shift rounds down, so -0.5
    // (-32768) becomes -1.
    const int64_t x = (middle.x * ca[0] + middle.y * ca[1] + ca[2]) >> 16;
    const int64_t y = (middle.x * cb[0] + middle.y * cb[1] + cb[2]) >> 16;
    if (x < INT32_MIN / 2 || x > INT32_MAX / 2 || y < INT32_MIN / 2 || y > INT32_MAX / 2) return false;
    *out = LmvPoint{static_cast<int32_t>(x), static_cast<int32_t>(y)};
    return true;
}

// Owns the buffers of one warp and frees them on every return.
struct WarpWork {
    MemPool *pool;
    LmvMask placed{};
    LmvPointGroup t{}, c{};
    int32_t *d = nullptr, *n = nullptr;
    explicit WarpWork(MemPool *p) : pool(p) {}
    // A copy would free the same buffers a second time.
    WarpWork(const WarpWork &) = delete;
    WarpWork &operator=(const WarpWork &) = delete;
    ~WarpWork() {
        PmrMask_Free(pool, &placed);
        PmrCurve_FreePoints(pool, &t);
        PmrCurve_FreePoints(pool, &c);
        if (d != nullptr) Mem_Free(pool, d);
        if (n != nullptr) Mem_Free(pool, n);
    }
};

}  // namespace

int32_t PmrBrow_WarpModelMask(MemPool *pool, const LmvMask *tmplMask, const LmvPoint anchors[3],
                              const LmvPoint brow[3], int32_t imageWidth, int32_t imageHeight, LmvMask *out) {
    *out = LmvMask{};
    // The affine is fixed by the two ends and the apex derived from them. The middle anchor takes
    // no part in it; it only shapes the curves that bend the mask afterwards.
    const LmvPoint from[3] = {anchors[0], anchors[2], pmr_effect::Apex(anchors[0], anchors[2])};
    const LmvPoint to[3] = {brow[0], brow[2], pmr_effect::Apex(brow[0], brow[2])};
    const LmvRect tr = pmr_region::RectOf(*tmplMask);
    // A singular map or a placement off the picture: this brow is left as it is.
    if (!pmr_effect::PlacementUsable(tr, from, to, imageWidth, imageHeight)) return 0;
    LmvPoint middle;
    if (!MapMiddleAnchor(from, to, anchors[1], &middle)) return 0;
    WarpWork k(pool);
    int32_t status = PmrWarp_TemplateMask(pool, tmplMask, from, to, &k.placed, PMR_WARP_PRESHRINK, 0);
    if (status != 0) return status;
    // Both curves run between the brow's own ends. T passes the template's middle after placement
    // and C the brow's real middle, so their difference is the bend still missing.
    const LmvPoint tp[3] = {brow[0], middle, brow[2]};
    status = PmrCurve_Brow(pool, tp, 3, &k.t);
    if (status == 0) status = PmrCurve_Brow(pool, brow, 3, &k.c);
    if (status != 0) return status;
    // count - 1 is a divisor below, so each curve needs two points.
    if (k.t.count < 2 || k.c.count < 2) return 0;
    const LmvPointGroup &T = k.t, &C = k.c;
    int64_t ex = 0, ey = 0;
    for (int32_t i = 0; i < C.count; ++i) {
        // Pairs points by their share of the curve: with 41 points in C and 21 in T, i = 10 pairs
        // with j = 5 and i = 40 with j = 20.
        const int32_t j = static_cast<int32_t>(int64_t{i} * (T.count - 1) / (C.count - 1));
        const int64_t dx = int64_t{C.points[i].x} - T.points[j].x, dy = int64_t{C.points[i].y} - T.points[j].y;
        if ((dx < 0 ? -dx : dx) > ex) ex = dx < 0 ? -dx : dx;
        if ((dy < 0 ? -dy : dy) > ey) ey = dy < 0 ? -dy : dy;
    }
    const LmvMask &P = k.placed;
    // The placed mask grows by the largest offset on each axis, so the bent shape has room. Left
    // and top stop at 0; right and bottom are not limited to the image here.
    const int64_t l = P.left - ex < 0 ? 0 : P.left - ex, t = P.top - ey < 0 ? 0 : P.top - ey;
    const int64_t r = P.right + ex, b = P.bottom + ey;
    if (r - l > 32767 || b - t > 32767) return LMV_ERR_NO_MEMORY;
    const LmvRect rect{static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r),
                       static_cast<int32_t>(b)};
    const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
    LmvMask o{};
    pmr_region::MaskGuard guard(pool, &o);
    if (PmrMask_Alloc(pool, &o, &rect) != 0) return LMV_ERR_NO_MEMORY;
    const int64_t bytes = PmrImg_BlockBytes(int64_t{w} * 4, h);
    if (bytes < 0) return LMV_ERR_NO_MEMORY;
    k.d = static_cast<int32_t *>(Mem_Alloc(pool, static_cast<uint32_t>(bytes)));
    k.n = static_cast<int32_t *>(Mem_Alloc(pool, static_cast<uint32_t>(bytes)));
    if (k.d == nullptr || k.n == nullptr) return LMV_ERR_NO_MEMORY;
    // The rectangle excludes its right and bottom sides while the map includes them, hence the -
    // 1.
    PmrCurve_DistanceMap(&T, rect.top, rect.bottom - 1, rect.left, rect.right - 1, k.d, k.n);
    // Only the index map is read below; the distance map's mean would not
    // change the mask.
    if (o.pitch < 200 && h < 200) {
        // A mean cannot leave the range of its nine inputs, so the smoothed values are still valid
        // indices into T.
        status = PmrMap_Mean3x3(pool, k.n, w, h);
        if (status != 0) return status;
    }
    const int32_t pw = P.right - P.left, ph = P.bottom - P.top;
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        uint8_t *row = pmr_region::At(o, rect.left, y);
        const int32_t *nr = k.n + int64_t{y - rect.top} * w;
        for (int32_t x = rect.left; x < rect.right; ++x) {
            const int32_t idx = nr[x - rect.left];
            const int32_t j = static_cast<int32_t>(int64_t{C.count - 1} * idx / (T.count - 1));
            // Works backward from the output pixel. If the brow curve lies at y = 30 where T lies
            // at 36, output row 28 reads placed row 34, which moves the template up by 6. Pixels
            // whose source falls outside the placed mask are not written.
            const int64_t sx = int64_t{x} + T.points[idx].x - C.points[j].x - P.left;
            const int64_t sy = int64_t{y} + T.points[idx].y - C.points[j].y - P.top;
            if (sx >= 0 && sx < pw && sy >= 0 && sy < ph) row[x - rect.left] = P.data[sy * P.pitch + sx];
        }
    }
    status = PmrMask_BoxBlur(pool, o.data, o.pitch, PMR_SAMPLE_U8, o.data, o.pitch, PMR_SAMPLE_U8, w, h, 5);
    if (status != 0) return status;
    // Ownership passes to the caller here. On every earlier return *out is still the empty mask
    // set at the start.
    guard.release();
    *out = o;
    return 0;
}
