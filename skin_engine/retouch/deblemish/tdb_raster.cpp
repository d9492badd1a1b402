// Lines, perpendicular points, polygons, disks and ellipses on 8-bit planes:
// what the feature exclusion draws with.
#include <assert.h>

#include "skin_engine/pyramid/pyr_math.h"
#include "skin_engine/retouch/deblemish/tdb.h"

namespace {

inline int64_t Min64(int64_t a, int64_t b) { return a < b ? a : b; }
inline int64_t Max64(int64_t a, int64_t b) { return a > b ? a : b; }
inline int32_t Clamp32(int64_t v, int64_t lo, int64_t hi) {
    return static_cast<int32_t>(v < lo ? lo : (v > hi ? hi : v));
}
inline int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

// Truncation of a value that work coordinates keep far inside int32.
inline int32_t Trunc(long double v) {
    assert(v > -2147483648.0L && v < 2147483648.0L);
    // Written as a negated comparison so that NaN, which fails every comparison, also takes this
    // exit instead of reaching an undefined cast.
    if (!(v > -2147483648.0L)) return INT32_MIN;
    if (!(v < 2147483647.0L)) return INT32_MAX;
    return static_cast<int32_t>(v);
}

// Does no bounds check; callers clip x and y first.
inline void Put(uint8_t *plane, int32_t pitch, int32_t x, int32_t y, uint8_t value) {
    plane[static_cast<ptrdiff_t>(pitch) * y + x] = value;
}

}  // namespace

int32_t TDB_L1Distance(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    return static_cast<int32_t>(Abs64(static_cast<int64_t>(ax) - bx) + Abs64(static_cast<int64_t>(ay) - by));
}

// Draws a one-pixel line with both end points included and clips it to the plane. Vertical and
// horizontal lines are handled first, so the slope below is finite and not zero.
void TDB_DrawLine(uint8_t *plane, int32_t pitch, int32_t w, int32_t h, uint8_t value, int32_t x0, int32_t y0,
                  int32_t x1, int32_t y1) {
    if (w < 1 || h < 1) return;
    if (x0 == x1) {
        if (x0 < 0 || x0 >= w) return;
        const int32_t a = Clamp32(Min64(y0, y1), 0, h - 1), b = Clamp32(Max64(y0, y1), 0, h - 1);
        for (int32_t y = a; y <= b; ++y) Put(plane, pitch, x0, y, value);
        return;
    }
    if (y0 == y1) {
        if (y0 < 0 || y0 >= h) return;
        const int32_t a = Clamp32(Min64(x0, x1), 0, w - 1), b = Clamp32(Max64(x0, x1), 0, w - 1);
        for (int32_t x = a; x <= b; ++x) Put(plane, pitch, x, y0, value);
        return;
    }
    const float k = static_cast<float>(static_cast<long double>(static_cast<int64_t>(y0) - y1) /
                                       static_cast<long double>(static_cast<int64_t>(x0) - x1));
    const float b = static_cast<float>(static_cast<long double>(y0) - static_cast<long double>(x0) * k);
    // Steps along the axis with the larger extent so that the line has no gaps: a flat line sets
    // one pixel per column, a steep one one pixel per row. From (0,0) to (10,4) the slope is 0.4
    // and column 6 gets row 2.
    if (k > -1.0f && k < 1.0f) {
        const int32_t a = Clamp32(Min64(x0, x1), 0, w - 1), e = Clamp32(Max64(x0, x1), 0, w - 1);
        for (int32_t x = a; x <= e; ++x) {
            const long double v = static_cast<long double>(x) * k + b;
            // Tested before the conversion so that far-off values never reach Trunc. Values
            // between -1 and 0 pass and truncate to row 0.
            if (!(v > -1.0L && v < h)) continue;
            const int32_t y = Trunc(v);
            if (y >= 0 && y < h) Put(plane, pitch, x, y, value);
        }
    } else {
        const int32_t a = Clamp32(Min64(y0, y1), 0, h - 1), e = Clamp32(Max64(y0, y1), 0, h - 1);
        for (int32_t y = a; y <= e; ++y) {
            // The line equation solved for x; the slope is at least 1 in magnitude here, so the
            // division is harmless.
            const long double v = (static_cast<long double>(y) - b) / k;
            if (!(v > -1.0L && v < w)) continue;
            const int32_t x = Trunc(v);
            if (x >= 0 && x < w) Put(plane, pitch, x, y, value);
        }
    }
}

// Finds two points on the perpendicular through the midpoint, half / 2 to each side, so they lie
// about half apart. Each is the crossing of that perpendicular with a line parallel to the
// segment. For (100,100) to (120,120) and half = 20 the results are (103,117) and (117,103).
void TDB_PerpendicularPoints(int32_t x0, int32_t y0, int32_t x1, int32_t y1, LmvPoint *a, LmvPoint *b, int32_t half) {
    if (a == nullptr || b == nullptr) return;
    const int32_t d = half / 2;
    const int32_t mx = static_cast<int32_t>((static_cast<int64_t>(x0) + x1) / 2);
    const int32_t my = static_cast<int32_t>((static_cast<int64_t>(y0) + y1) / 2);
    // A vertical segment has no finite slope and a horizontal one has no finite perpendicular
    // slope, so both are answered directly. Coincident points also land here and get a horizontal
    // pair.
    if (x0 == x1) {
        *a = {mx - d, my};
        *b = {mx + d, my};
        return;
    }
    if (y0 == y1) {
        *a = {mx, my - d};
        *b = {mx, my + d};
        return;
    }
    using LD = long double;
    const LD k = static_cast<LD>(static_cast<int64_t>(y0) - y1) / static_cast<LD>(static_cast<int64_t>(x0) - x1);
    const float c = static_cast<float>(static_cast<LD>(my) - static_cast<LD>(mx) * k);
    const float m = static_cast<float>(-1.0L / k);
    const LD c2 = static_cast<LD>(my) - static_cast<LD>(mx) * m;
    // Shifting a line of slope k by distance d changes its intercept by d * sqrt(k * k + 1).
    const float s = static_cast<float>(static_cast<LD>(d) * __builtin_sqrtl(k * k + 1.0L));
    // k and m have opposite signs, so m - k cannot be zero. Each y is then computed from the
    // already rounded x, which keeps the point close to its parallel line.
    a->x = Trunc((c + s - c2) / (m - k) + 0.5L);
    a->y = Trunc(static_cast<LD>(a->x) * k + c + s + 0.5L);
    b->x = Trunc((c - s - c2) / (m - k) + 0.5L);
    b->y = Trunc(static_cast<LD>(b->x) * k + c - s + 0.5L);
}

// Draws the closed outline, then fills each row from its first to its last pixel of value inside
// the bounding box. Dents in a concave outline are thus filled too, and pixels that already held
// value inside the box count as outline.
void TDB_FillPolygon(uint8_t *plane, int32_t pitch, int32_t w, int32_t h, const LmvPoint *points, int32_t n,
                     uint8_t value) {
    if (points == nullptr || n < 1 || w < 1 || h < 1) return;
    if (n == 1) {
        if (points[0].x >= 0 && points[0].x < w && points[0].y >= 0 && points[0].y < h)
            Put(plane, pitch, points[0].x, points[0].y, value);
        return;
    }
    if (n == 2) {
        TDB_DrawLine(plane, pitch, w, h, value, points[0].x, points[0].y, points[1].x, points[1].y);
        return;
    }
    // The closing edge; the loop adds the others. The whole outline must be in place before the
    // rows are scanned.
    TDB_DrawLine(plane, pitch, w, h, value, points[0].x, points[0].y, points[n - 1].x, points[n - 1].y);
    int64_t minX = w, maxX = 0, minY = h, maxY = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (i > 0)
            TDB_DrawLine(plane, pitch, w, h, value, points[i].x, points[i].y, points[i - 1].x, points[i - 1].y);
        minX = Min64(minX, points[i].x), maxX = Max64(maxX, points[i].x);
        minY = Min64(minY, points[i].y), maxY = Max64(maxY, points[i].y);
    }
    const int32_t x0 = Clamp32(minX, 0, w - 1), x1 = Clamp32(maxX, 0, w - 1);
    const int32_t y0 = Clamp32(minY, 0, h - 1), y1 = Clamp32(maxY, 0, h - 1);
    for (int32_t y = y0; y <= y1; ++y) {
        uint8_t *row = plane + static_cast<ptrdiff_t>(pitch) * y;
        int32_t first = x0;
        while (first <= x1 && row[first] != value) ++first;
        if (first > x1) continue;
        // Needs no lower bound, because the search from the left has already found a matching
        // pixel in this row.
        int32_t last = x1;
        while (row[last] != value) --last;
        for (int32_t x = first; x <= last; ++x) row[x] = value;
    }
}

// The test is strict, so a pixel exactly r away stays out, which agrees with the exclusive right
// and bottom bounds. For r = 3 the offset (2,2) is set (8 < 9) and (3,0) is not; r = 0 sets
// nothing.
void TDB_FillDisk(uint8_t *plane, int32_t pitch, int32_t w, int32_t h, int32_t cx, int32_t cy, int32_t r,
                  uint8_t value) {
    const int64_t r2 = static_cast<int64_t>(r) * r;
    const int32_t x0 = Clamp32(Max64(static_cast<int64_t>(cx) - r, 0), 0, w);
    const int32_t x1 = Clamp32(Min64(static_cast<int64_t>(cx) + r, w), 0, w);
    const int32_t y0 = Clamp32(Max64(static_cast<int64_t>(cy) - r, 0), 0, h);
    const int32_t y1 = Clamp32(Min64(static_cast<int64_t>(cy) + r, h), 0, h);
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            const int64_t dx = static_cast<int64_t>(x) - cx, dy = static_cast<int64_t>(y) - cy;
            if (dx * dx + dy * dy < r2) Put(plane, pitch, x, y, value);
        }
}

namespace {

int64_t Dist2(const LmvPoint &p, const LmvPoint &q) {
    const int64_t dx = static_cast<int64_t>(p.x) - q.x, dy = static_cast<int64_t>(p.y) - q.y;
    return dx * dx + dy * dy;
}

double Sqrt(int64_t v) { return PyrMath_FastSqrt(static_cast<float>(v)); }

// Half an axis: trunc(sqrt(|p - q|^2) / 2).
int64_t HalfAxis(const LmvPoint &p, const LmvPoint &q) {
    const double v = Sqrt(Dist2(p, q)) * 0.5;
    // The cap keeps the conversion to int64 in range.
    return v < 4.0e18 ? static_cast<int64_t>(v) : int64_t{4000000000000000000};
}

}  // namespace

// Takes P[0] and P[2] as the ends of one axis and P[1] and P[3] as the ends of the other, at any
// tilt. A pixel belongs to the ellipse when its distances to the two foci add up to at most the
// long axis.
void TDB_FillEllipse(uint8_t *plane, int32_t pitch, int32_t w, int32_t h, const LmvPoint *P, uint8_t value) {
    const int64_t a = HalfAxis(P[0], P[2]), b = HalfAxis(P[1], P[3]);
    if (a == 0 && b == 0) return;
    LmvPoint e0 = P[0], e1 = P[2];
    int64_t R = a, f2 = a * a - b * b;
    if (a == b) {
        TDB_FillDisk(plane, pitch, w, h, static_cast<int32_t>((static_cast<int64_t>(P[0].x) + P[2].x) / 2),
                     static_cast<int32_t>((static_cast<int64_t>(P[0].y) + P[2].y) / 2), static_cast<int32_t>(a),
                     value);
    }
    if (a <= b) {
        // e0 and e1 become the ends of the longer axis, which keeps f2 from going negative. R is
        // then above zero, since the case of two zero axes has already returned, and can serve as
        // a divisor.
        e0 = P[1], e1 = P[3];
        R = b, f2 = b * b - a * a;
    }
    // The centre comes from the long axis only; the other pair contributes just its length.
    const int64_t cx = (static_cast<int64_t>(e0.x) + e1.x) / 2, cy = (static_cast<int64_t>(e0.y) + e1.y) / 2;
    // Distance from the centre to a focus. Half axes of 50 and 30 give f2 = 1600 and f near 40, so
    // each focus sits about four fifths of the way to its axis end.
    const int64_t f = static_cast<int64_t>(Sqrt(f2));
    const LmvPoint F1{static_cast<int32_t>(cx + (e0.x - cx) * f / R), static_cast<int32_t>(cy + (e0.y - cy) * f / R)};
    const LmvPoint F2{static_cast<int32_t>(cx + (e1.x - cx) * f / R), static_cast<int32_t>(cy + (e1.y - cy) * f / R)};
    const double limit = static_cast<double>(static_cast<float>(2 * R));
    // The circle of radius R around the centre encloses the ellipse whatever its tilt, so this box
    // is enough to scan.
    const int32_t x0 = Clamp32(Max64(cx - R, 0), 0, w), x1 = Clamp32(Min64(cx + R, w), 0, w);
    const int32_t y0 = Clamp32(Max64(cy - R, 0), 0, h), y1 = Clamp32(Min64(cy + R, h), 0, h);
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            const LmvPoint p{x, y};
            const double d = static_cast<double>(static_cast<float>(Sqrt(Dist2(p, F2)))) + Sqrt(Dist2(p, F1));
            if (d <= limit) Put(plane, pitch, x, y, value);
        }
}
