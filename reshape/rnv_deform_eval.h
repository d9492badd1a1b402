// The inverse map of the region deformation, term by term, inline: the
// per-pixel SourcePosition and the renderers' loops over flat copies of the
// constraints sum the same terms.
#ifndef TERNAVO_RESHAPE_RNV_DEFORM_EVAL_H
#define TERNAVO_RESHAPE_RNV_DEFORM_EVAL_H

#include <algorithm>

#include "reshape/rnv_fixed.h"
#include "reshape/rnv_internal.h"

namespace rnv {

// Weighted sums of the constraints' pulls at one position.
struct DeformSums {
    int64_t W, Sx, Sy;
};

// ((d >> 5)^2 >> 15) per axis plus 128: the squared distance term of a weight.
inline int64_t DistanceTerm(int64_t dx, int64_t dy) {
    const int64_t a = dx >> 5, b = dy >> 5;
    return ((a * a) >> 15) + ((b * b) >> 15) + 128;
}

inline void AddPointTerm(const PointConstraint &p, int32_t x, int32_t y, DeformSums *s) {
    const int64_t w = WeightReciprocal(DistanceTerm(static_cast<int64_t>(x) - p.x1, static_cast<int64_t>(y) - p.y1));
    s->W += w;
    s->Sx += w * p.dx;
    s->Sy += w * p.dy;
}

// A point's terms over m positions of a grid row (x0 + j * 2^16, y0) when
// the point sits on whole pixels of the row's frame: the offsets are whole
// pixels, so the distance term is 32 s + 128 with s their squared length,
// which steps by 4 ex + 4 as ex grows by 2. False when it does not apply.
inline bool AddGridPointTerms(const PointConstraint &p, int32_t m, int32_t x0, int32_t y0, DeformSums *s) {
    const int64_t dx0 = static_cast<int64_t>(x0) - p.x1, dy0 = static_cast<int64_t>(y0) - p.y1;
    if (((dx0 | dy0) & 0x7FFF) != 0) return false;
    const int64_t ex = dx0 >> 15, ey = dy0 >> 15;
    int64_t sq = ex * ex + ey * ey, step = 4 * ex + 4;
    for (int32_t j = 0; j < m; ++j) {
        const int64_t w = PixelWeightReciprocal(sq);
        s[j].W += w;
        s[j].Sx += w * p.dx;
        s[j].Sy += w * p.dy;
        sq += step, step += 8;
    }
    return true;
}

// The weight of a line beside its segment (0 <= u <= 1), from v alone.
inline int64_t LineBandWeight(int64_t v) { return WeightReciprocal(((v >> 5) * (v >> 5) >> 15) + 128); }

// A line's pull of weight w at a position with projections u and v.
inline void AddLinePull(const LineConstraint &l, int32_t x, int32_t y, int64_t u, int64_t v, int64_t w,
                        DeformSums *s) {
    const int64_t srcX = l.ax + ((l.nax * v) >> 15) + l.dirX * u;
    const int64_t srcY = l.ay + ((l.nay * v) >> 15) + l.dirY * u;
    s->W += w;
    s->Sx += w * ((srcX - x) >> 15);
    s->Sy += w * ((srcY - y) >> 15);
}

// A line's term from the position's projections u (along CD) and v (across).
inline void AddLineTermAt(const LineConstraint &l, int32_t x, int32_t y, int64_t u, int64_t v, DeformSums *s) {
    constexpr int64_t kOne = 0x8000;
    int64_t w;
    if (u < 0) w = WeightReciprocal(DistanceTerm(static_cast<int64_t>(x) - l.cx, static_cast<int64_t>(y) - l.cy));
    else if (u > kOne) w = WeightReciprocal(DistanceTerm(static_cast<int64_t>(x) - l.dx, static_cast<int64_t>(y) - l.dy));
    else w = LineBandWeight(v);
    AddLinePull(l, x, y, u, v, w, s);
}

// The projections' sums: u before its shift, and v.
inline int64_t LineAlong(const LineConstraint &l, int64_t qx, int64_t qy) {
    return static_cast<int64_t>(l.py) * qy + static_cast<int64_t>(l.px) * qx;
}
inline int64_t LineAcross(const LineConstraint &l, int64_t qx, int64_t qy) {
    return static_cast<int64_t>(l.ncy) * qy + static_cast<int64_t>(l.ncx) * qx;
}

inline void AddLineTerm(const LineConstraint &l, int32_t x, int32_t y, DeformSums *s) {
    const int64_t qx = (static_cast<int64_t>(x) - l.cx) >> 15, qy = (static_cast<int64_t>(y) - l.cy) >> 15;
    AddLineTermAt(l, x, y, LineAlong(l, qx, qy) >> 4, LineAcross(l, qx, qy), s);
}

// A line's terms over m positions of a grid row (x[j] = x[0] + j * 2^16,
// y[j] = y[0]): its whole-pixel offsets and projections grow by fixed steps.
// Off the segment's ends, when the ends sit on whole pixels of the row's
// frame, the distance term is 32 s + 128 with s stepped as for points.
inline void AddGridLineTerms(const LineConstraint &l, int32_t m, const int32_t *x, const int32_t *y, DeformSums *s) {
    constexpr int64_t kOne = 0x8000;
    const int64_t cdx = static_cast<int64_t>(x[0]) - l.cx, cdy = static_cast<int64_t>(y[0]) - l.cy;
    const int64_t ddx = static_cast<int64_t>(x[0]) - l.dx, ddy = static_cast<int64_t>(y[0]) - l.dy;
    const int64_t qx = cdx >> 15, qy = cdy >> 15;
    int64_t along = LineAlong(l, qx, qy), across = LineAcross(l, qx, qy);
    const int64_t alongStep = 2 * static_cast<int64_t>(l.px), acrossStep = 2 * static_cast<int64_t>(l.ncx);
    if (((cdx | cdy | ddx | ddy) & 0x7FFF) != 0) {
        for (int32_t j = 0; j < m; ++j) {
            AddLineTermAt(l, x[j], y[j], along >> 4, across, &s[j]);
            along += alongStep, across += acrossStep;
        }
        return;
    }
    const int64_t rx = ddx >> 15, ry = ddy >> 15;
    int64_t sqC = qx * qx + qy * qy, stepC = 4 * qx + 4, sqD = rx * rx + ry * ry, stepD = 4 * rx + 4;
    for (int32_t j = 0; j < m; ++j) {
        const int64_t u = along >> 4;
        const int64_t w = u < 0 ? PixelWeightReciprocal(sqC) : u > kOne ? PixelWeightReciprocal(sqD) : LineBandWeight(across);
        AddLinePull(l, x[j], y[0], u, across, w, &s[j]);
        along += alongStep, across += acrossStep;
        sqC += stepC, stepC += 8, sqD += stepD, stepD += 8;
    }
}

// The border weight of a position, from its whole-pixel distances to the
// region's sides; a negative distance (outside the rectangle) counts as 0.
inline int64_t BorderSide(int64_t d) {
    const int64_t k = std::max<int64_t>(d, 0);
    return k < 256 ? kBorderWeight[k] : 0;
}

// The part of the border weight that only depends on y.
inline int64_t BorderRowTerm(const Shade &sh, int32_t y) {
    return 2052 + BorderSide((static_cast<int64_t>(y) - sh.topQ) >> 15) +
           BorderSide((static_cast<int64_t>(sh.bottomQ) - y) >> 15);
}

inline int64_t BorderTerm(const Shade &sh, int32_t x, int32_t y) {
    return BorderRowTerm(sh, y) + BorderSide((static_cast<int64_t>(x) - sh.leftQ) >> 15) +
           BorderSide((static_cast<int64_t>(sh.rightQ) - x) >> 15);
}

inline void FinishPosition(const DeformSums &s, int64_t E, int32_t x, int32_t y, int32_t *sx, int32_t *sy) {
    int32_t qx, qy;
    FixDivide2(SaturateInt32(s.Sx), SaturateInt32(s.Sy), SaturateInt32(s.W + E), &qx, &qy);
    *sx = SaturateInt32(static_cast<int64_t>(x) + qx);
    *sy = SaturateInt32(static_cast<int64_t>(y) + qy);
}

// A node's constraints copied into arrays (the list order kept), so inner
// loops neither chase pointers nor reload them after byte stores.
struct FlatConstraints {
    static constexpr int32_t kCapacity = 16;
    int32_t pointCount, lineCount;
    PointConstraint points[kCapacity];
    LineConstraint lines[kCapacity];
};

// False when the node has more constraints than the arrays hold.
inline bool FlattenConstraints(const Constraints &c, FlatConstraints *out) {
    out->pointCount = out->lineCount = 0;
    for (const PointConstraint *p = c.points; p != nullptr; p = p->next) {
        if (out->pointCount == FlatConstraints::kCapacity) return false;
        out->points[out->pointCount++] = *p;
    }
    for (const LineConstraint *l = c.lines; l != nullptr; l = l->next) {
        if (out->lineCount == FlatConstraints::kCapacity) return false;
        out->lines[out->lineCount++] = *l;
    }
    return true;
}

// SourcePosition of n positions over the flat copy, in place: each term runs
// over all positions before the next, so a term's constraint stays in
// registers. The sums are the same integers in another order. kGridRow:
// the positions are one row's, two pixels apart (x[j] = x[0] + j * 2^16),
// so a line's whole-pixel offsets and its projections grow by fixed steps.
template <bool kGridRow = false>
inline void FlatSourcePositions(const FlatConstraints &c, const Shade &sh, int32_t n, int32_t *xs, int32_t *ys) {
    constexpr int32_t kBlock = 64;
    DeformSums sums[kBlock];
    for (int32_t b0 = 0; b0 < n; b0 += kBlock) {
        const int32_t m = n - b0 < kBlock ? n - b0 : kBlock;
        int32_t *x = xs + b0, *y = ys + b0;
        for (int32_t j = 0; j < m; ++j) sums[j] = {0, 0, 0};
        for (int32_t i = 0; i < c.pointCount; ++i) {
            const PointConstraint p = c.points[i];
            if constexpr (kGridRow) {
                if (AddGridPointTerms(p, m, x[0], y[0], sums)) continue;
            }
            for (int32_t j = 0; j < m; ++j) AddPointTerm(p, x[j], y[j], &sums[j]);
        }
        for (int32_t i = 0; i < c.lineCount; ++i) {
            const LineConstraint l = c.lines[i];
            if constexpr (kGridRow) {
                AddGridLineTerms(l, m, x, y, sums);
            } else {
                for (int32_t j = 0; j < m; ++j) AddLineTerm(l, x[j], y[j], &sums[j]);
            }
        }
        if constexpr (kGridRow) {
            // Two pixels a step: the whole-pixel side distances move by 2.
            const int32_t y0 = y[0];  // y[0] is overwritten by the first result
            const int64_t rowE = BorderRowTerm(sh, y0);
            int64_t dl = (static_cast<int64_t>(x[0]) - sh.leftQ) >> 15, dr = (static_cast<int64_t>(sh.rightQ) - x[0]) >> 15;
            for (int32_t j = 0; j < m; ++j, dl += 2, dr -= 2)
                FinishPosition(sums[j], rowE + BorderSide(dl) + BorderSide(dr), x[j], y0, &x[j], &y[j]);
        } else {
            for (int32_t j = 0; j < m; ++j) FinishPosition(sums[j], BorderTerm(sh, x[j], y[j]), x[j], y[j], &x[j], &y[j]);
        }
    }
}

}  // namespace rnv

#endif
