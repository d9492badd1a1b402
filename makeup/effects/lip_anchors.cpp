// The six lip anchors: the six-point set as it is, or, from fourteen points,
// the lowest outer contour point below the corner line and the inner contour
// point of the lower lip's section nearest the middle between P12 and P13.
#include <stdlib.h>

#include "makeup/effects/lips.h"
#include "makeup/toolkit/pmr_plane.h"

namespace {

constexpr int32_t kContourScale = 32768;

LmvPoint Reduced(LmvPoint p) { return LmvPoint{p.x / kContourScale, p.y / kContourScale}; }

bool Same(LmvPoint a, LmvPoint b) { return a.x == b.x && a.y == b.y; }

// The contour point farthest below the line P0 -> P4; P0 when none lies below.
LmvPoint LowestBelowCorners(const LmvPoint *p, const LmvPoint *outer, int32_t n) {
    const int64_t dx = int64_t{p[4].x} - p[0].x, dy = int64_t{p[4].y} - p[0].y;
    LmvPoint best = p[0];
    int64_t bestDistance = 0;
    for (int32_t i = 0; i < n; ++i) {
        const LmvPoint q = Reduced(outer[i]);
        const int64_t along = (int64_t{q.x} - p[0].x) * dy, across = (int64_t{q.y} - p[0].y) * dx;
        if (!(along < across)) continue;
        const int64_t v = across - along;
        if (v >= bestDistance) bestDistance = v, best = q;  // a later point wins a tie
    }
    return best;
}

// The inner contour point between P12 and P13 nearest their perpendicular
// bisector; their midpoint when the section is empty.
LmvPoint MiddleOfLowerInner(const LmvPoint *p, const LmvPoint *inner, int32_t n) {
    const LmvPoint a = p[12], b = p[13];
    int32_t first = 0, second = 0;
    for (int32_t i = 0; i < n; ++i) {
        const LmvPoint q = Reduced(inner[i]);
        if (!Same(q, a) && !Same(q, b)) continue;
        if (first != 0) second = i;
        else first = i;
    }
    if (2 * (int64_t{second} - first) > n) {
        const int32_t from = n - second, to = n - first;
        first = from, second = to;
    }
    const LmvPoint mid{static_cast<int32_t>((int64_t{a.x} + b.x) / 2), static_cast<int32_t>((int64_t{a.y} + b.y) / 2)};
    const int64_t ex = int64_t{b.x} - a.x, ey = int64_t{b.y} - a.y;
    auto offBisector = [&](LmvPoint q) { return llabs((int64_t{q.x} - mid.x) * ex + (int64_t{q.y} - mid.y) * ey); };
    int64_t best = offBisector(a);
    LmvPoint out = mid;
    for (int32_t i = first; i < second; ++i) {
        const LmvPoint q = Reduced(inner[i]);
        const int64_t v = offBisector(q);
        if (v < best) best = v, out = q;  // the earlier point wins a tie
    }
    return out;
}

}  // namespace

int32_t PmrRegion_LipAnchors(const LmvPoint lip14[14], const LmvPoint lip6[6], int32_t lipMode, const LmvPoint *outer,
                             int32_t outerCount, const LmvPoint *inner, int32_t innerCount, LmvPoint out[6]) {
    if (lipMode == 2) {
        for (int32_t i = 0; i < 6; ++i) out[i] = lip6[i];
        return 0;
    }
    if (lipMode != 3) return PMR_ERR_LIP_MODE;
    if (outer == nullptr) outerCount = 0;
    if (inner == nullptr) innerCount = 0;
    out[0] = lip14[0];
    out[1] = lip14[2];
    out[2] = lip14[4];
    out[4] = lip14[9];
    out[3] = LowestBelowCorners(lip14, outer, outerCount);
    out[5] = MiddleOfLowerInner(lip14, inner, innerCount);
    return 0;
}
