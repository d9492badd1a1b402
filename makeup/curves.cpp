// Closed contours put together from two or three splines.
#include <cstdint>

#include "makeup/curves.h"
#include "makeup/toolkit/pmr_plane.h"

namespace {

// Every exit frees the group and leaves it empty unless released.
struct GroupGuard {
    MemPool *mem;
    LmvPointGroup *group;
    // Runs on success too, since the contour builders copy the points into a new array. Groups
    // start out zeroed, so a spline that was never built costs nothing here.
    ~GroupGuard() {
        if (group != nullptr) PmrCurve_FreePoints(mem, group);
    }
};

// The sum is taken in 64 bits so that two large coordinates cannot overflow. Halves round up: 3
// and 4 give 4, -3 and -4 give -3.
int32_t Mean(int32_t a, int32_t b) { return static_cast<int32_t>((int64_t{a} + b + 1) >> 1); }

// A, B through (Q0, Q1, Q2), (Q2, Q3, Q0): all of A, B without its ends, a
// closing point; first = last and the junction are means of the meeting ends.
int32_t FourPointContour(MemPool *mem, const LmvPoint *q, LmvPointGroup *out, int32_t scale, int32_t *split) {
    LmvPointGroup a{}, b{};
    GroupGuard ga{mem, &a}, gb{mem, &b};
    const LmvPoint first[3] = {q[0], q[1], q[2]};
    const LmvPoint second[3] = {q[2], q[3], q[0]};
    int32_t status = PmrCurve_Spline(mem, first, 3, &a, scale);
    if (status == 0) status = PmrCurve_Spline(mem, second, 3, &b, scale);
    if (status != 0) return status;
    // B loses both its ends and one closing point is added. With 5 points in A and 4 in B the
    // count is 8: A fills 0 to 4, B's inner points fill 5 and 6, and the closing point goes to 7.
    const int32_t count = a.count + b.count - 1;
    LmvPoint *pts = Mem_AllocArray<LmvPoint>(mem, static_cast<uint64_t>(count));
    if (pts == nullptr) return LMV_ERR_NO_MEMORY;
    for (int32_t i = 0; i < a.count; ++i) pts[i] = a.points[i];
    for (int32_t i = 1; i + 1 < b.count; ++i) pts[a.count + i - 1] = b.points[i];
    const LmvPoint &aFirst = a.points[0], &aLast = a.points[a.count - 1];
    const LmvPoint &bFirst = b.points[0], &bLast = b.points[b.count - 1];
    const LmvPoint closing{Mean(aFirst.x, bLast.x), Mean(aFirst.y, bLast.y)};
    pts[0] = closing;
    pts[count - 1] = closing;
    pts[a.count - 1] = LmvPoint{Mean(aLast.x, bFirst.x), Mean(aLast.y, bFirst.y)};
    // Index of the first point after the junction: in a contour with 5 points from A, split is 5
    // and points 0 to 4 form the first arc.
    if (split != nullptr) *split = a.count;
    // Written only once everything has succeeded, so a failure leaves `out` as it came in.
    // Ownership of the array passes to the caller's group, to be freed from the same pool.
    out->points = pts;
    out->count = count;
    return 0;
}

// A, B, C through (Q0, Q1, Q2), (Q2, Q3, Q4), (Q4, Q5, Q6, Q0), one after another.
int32_t SevenPointContour(MemPool *mem, const LmvPoint *q, LmvPointGroup *out, int32_t scale) {
    LmvPointGroup parts[3] = {};
    GroupGuard g0{mem, &parts[0]}, g1{mem, &parts[1]}, g2{mem, &parts[2]};
    // The last arc has to return to Q0, which does not follow Q6 in memory, so its points are
    // gathered in a local array. The other two arcs are read straight from `q`.
    const LmvPoint third[4] = {q[4], q[5], q[6], q[0]};
    int32_t status = PmrCurve_Spline(mem, q, 3, &parts[0], scale);
    if (status == 0) status = PmrCurve_Spline(mem, q + 2, 3, &parts[1], scale);
    if (status == 0) status = PmrCurve_Spline(mem, third, 4, &parts[2], scale);
    if (status != 0) return status;
    // Added up in 64 bits so that the check against INT32_MAX sees the true total. That check
    // comes after the allocation, which is why the failure path may have a block to free.
    const uint64_t count = static_cast<uint64_t>(parts[0].count) + parts[1].count + parts[2].count;
    LmvPoint *pts = Mem_AllocArray<LmvPoint>(mem, count);
    if (pts == nullptr || count > INT32_MAX) {
        if (pts != nullptr) Mem_Free(mem, pts);
        return LMV_ERR_NO_MEMORY;
    }
    int32_t at = 0;
    // Unlike the four-point contour, the parts keep both their ends and nothing is averaged: parts
    // of 5, 5 and 7 points give 17.
    for (const LmvPointGroup &p : parts)
        for (int32_t i = 0; i < p.count; ++i) pts[at++] = p.points[i];
    out->points = pts;
    out->count = at;
    return 0;
}

int32_t LipContour(MemPool *mem, const LmvPoint *points, int32_t n, LmvPointGroup *out, int32_t scale) {
    if (points == nullptr || out == nullptr) return LMV_ERR_INVALID_PARAM;
    // Any other count returns 0 before the free below, so `out` keeps the points it had.
    if (n != 4 && n != 7) return 0;
    // Reads the old pointer, so `out` must be initialised, either empty or holding points from
    // `mem`. If building then fails, the group stays empty.
    PmrCurve_FreePoints(mem, out);
    return n == 4 ? FourPointContour(mem, points, out, scale, nullptr) : SevenPointContour(mem, points, out, scale);
}

}  // namespace

int32_t PmrCurve_LipOuter(MemPool *mem, const LmvPoint *points, int32_t n, LmvPointGroup *out, int32_t scale) {
    return LipContour(mem, points, n, out, scale);
}

int32_t PmrCurve_LipInner(MemPool *mem, const LmvPoint *points, int32_t n, LmvPointGroup *out, int32_t scale) {
    return LipContour(mem, points, n, out, scale);
}

int32_t PmrCurve_Eye(MemPool *mem, const LmvPoint *points, int32_t n, LmvPointGroup *out, int32_t *split) {
    if (points == nullptr || out == nullptr) return LMV_ERR_INVALID_PARAM;
    if (n != 4) return PMR_ERR_BAD_POINT_COUNT;
    // Does not free what `out` holds but overwrites its pointer, so the group must come in empty;
    // PMR_GetEyeCurves calls this only when the slot has no points.
    return FourPointContour(mem, points, out, 1, split);
}

int32_t PmrCurve_Brow(MemPool *mem, const LmvPoint *points, int32_t n, LmvPointGroup *out) {
    if (points == nullptr || out == nullptr) return LMV_ERR_INVALID_PARAM;
    if (n != 3) return PMR_ERR_BAD_POINT_COUNT;
    // One open curve through the three points, with no closing point added.
    return PmrCurve_Spline(mem, points, n, out, 1);
}

// Needs at least one point, as the first is read before the loop. Right and bottom end up one past
// the largest coordinate: (2,3) and (5,1) give left 2, top 1, right 6, bottom 4, and a single
// point gives a box of 1 by 1.
LmvRect *PmrCurve_BoundingBox(LmvRect *out, const LmvPoint *points, int32_t n) {
    LmvRect r{points[0].x, points[0].y, points[0].x, points[0].y};
    for (int32_t i = 1; i < n; ++i) {
        if (points[i].x < r.left) r.left = points[i].x;
        if (points[i].y < r.top) r.top = points[i].y;
        if (points[i].x > r.right) r.right = points[i].x;
        if (points[i].y > r.bottom) r.bottom = points[i].y;
    }
    r.right += 1;
    r.bottom += 1;
    *out = r;
    return out;
}
