// Lip mask from the lip-shape template: the lower lip, the upper lip (whole,
// or as two halves around the inner upper point when it is nearly flat) and
// the mouth opening are cut from the template along lines between anchors
// and placed by affine maps onto the six lip points.
#include <string.h>

#include "makeup/region_common.h"
#include "makeup/regions.h"
#include "makeup/toolkit/pmr_mask_ops.h"
#include "makeup/toolkit/pmr_warp.h"

using pmr_region::At;
using pmr_region::Cross;
using pmr_region::MaskGuard;

// Compares the height of lips[1] over the line from lips[0] to lips[2] with 1/16 of that line's
// length, using a cross product to avoid a root. For corners 160 apart, a height of 10 still
// counts as flat and 11 does not. A middle point on or below the line is flat too.
int32_t PmrRegion_UpperLipFlat(const LmvPoint lips[3]) {
    const int64_t ax = int64_t{lips[0].x} - lips[2].x, ay = int64_t{lips[0].y} - lips[2].y;
    const int64_t cross = (int64_t{lips[1].x} - lips[2].x) * ay - (int64_t{lips[1].y} - lips[2].y) * ax;
    return 16 * cross >= -(ax * ax + ay * ay) ? 1 : 0;
}

namespace {

// table[x] for columns outside [from, to] on the line toward the anchor.
int32_t Extrapolate(int64_t x, int64_t edge, int64_t edgeValue, LmvPoint anchor) {
    // An anchor in the edge column gives no slope and would divide by zero, so the edge value is
    // carried on.
    if (anchor.x == edge) return static_cast<int32_t>(edgeValue);
    // With the edge at column 20 and row 50 and an anchor at (0, 40), column 10 gets 50 + 100 /
    // -20 = 45.
    const int64_t v = edgeValue + (x - edge) * (int64_t{anchor.y} - edgeValue) / (int64_t{anchor.x} - edge);
    return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v));
}

}  // namespace

// Fills table, which needs one entry per column, with the row midway between the lips. Reading a
// column downwards, it expects background, upper lip (65 or more), a gap and then the lower lip.
// Returns 0 when no column shows this, leaving the table unset.
int32_t PmrRegion_TemplateMouthLine(int32_t *table, const LmvMask *b, const LmvPoint anchors[6]) {
    const int32_t w = pmr_region::Width(*b), h = pmr_region::Height(*b);
    int32_t first = -1, last = -1;
    for (int32_t x = 0; x < w; ++x) {
        const uint8_t *col = b->data + x;
        auto v = [&](int32_t y) { return col[static_cast<ptrdiff_t>(y) * b->pitch]; };
        int32_t y = 0;
        while (y < h && v(y) <= 64) ++y;
        while (y < h && v(y) >= 65) ++y;
        if (y >= h) continue;
        const int32_t y0 = y;
        while (y < h && v(y) <= 64) ++y;
        if (y >= h) continue;
        // y0 is the first row of the gap and y the first of the lower lip: a gap over rows 30 to
        // 39 gives (30 + 40) / 2 = 35.
        table[x] = (y0 + y) / 2;
        // A column without a gap between two found ones keeps the last value.
        for (int32_t k = last + 1; last >= 0 && k < x; ++k) table[k] = table[last];
        if (first < 0) first = x;
        last = x;
    }
    if (first < 0) return 0;
    // Columns left of the first gap follow the line to anchors[0] and those right of the last gap
    // the line to anchors[2], so the mouth line heads for the two corners.
    for (int32_t x = 0; x < first; ++x) table[x] = Extrapolate(x, first, table[first], anchors[0]);
    for (int32_t x = last + 1; x < w; ++x) table[x] = Extrapolate(x, last, table[last], anchors[2]);
    return 1;
}

namespace {

// Clears rows [from, to) of column x, clipped to the mask.
void ClearColumn(LmvMask *m, int32_t x, int64_t from, int64_t to) {
    const int64_t h = pmr_region::Height(*m);
    from = from < 0 ? 0 : from;
    to = to > h ? h : to;
    for (int64_t y = from; y < to; ++y) m->data[y * m->pitch + x] = 0;
}

// Clears [from, to) of row y, clipped to the mask.
void ClearRow(LmvMask *m, int32_t y, int64_t from, int64_t to) {
    const int64_t w = pmr_region::Width(*m);
    from = from < 0 ? 0 : from;
    to = to > w ? w : to;
    // The test keeps an empty or reversed range from turning into a huge unsigned length.
    if (to > from) memset(m->data + static_cast<ptrdiff_t>(y) * m->pitch + from, 0, static_cast<size_t>(to - from));
}

}  // namespace

// The row in the table itself survives, and PmrRegion_ClearAboveLine keeps it as well: for a value
// of 35 this clears from 36 down and the other clears 0 to 34. The lip pieces thus share a row and
// leave no gap. The sum is 64-bit because table values may be saturated.
void PmrRegion_ClearBelowLine(LmvMask *m, const int32_t *table) {
    for (int32_t x = 0; x < pmr_region::Width(*m); ++x) ClearColumn(m, x, int64_t{table[x]} + 1, INT64_MAX);
}

void PmrRegion_ClearAboveLine(LmvMask *m, const int32_t *table) {
    for (int32_t x = 0; x < pmr_region::Width(*m); ++x) ClearColumn(m, x, 0, table[x]);
}

// Searches growing squares around the centre for a pixel of exactly 0. If there is none it returns
// the last pixel tested, for a 40 by 30 template (34, 29), so the result lies inside the template
// either way.
LmvPoint PmrRegion_FindMouthSeed(const uint8_t *tmpl, int32_t pitch, int32_t w, int32_t h) {
    const int32_t cx = w / 2, cy = h / 2;
    LmvPoint last{cx, cy};
    const int32_t limit = (w < h ? w : h) / 2;
    for (int32_t d = 0; d < limit; ++d)
        for (int32_t y = cy - d; y <= cy + d; ++y)
            for (int32_t x = cx - d; x <= cx + d; ++x) {
                last = LmvPoint{x, y};
                if (tmpl[static_cast<ptrdiff_t>(y) * pitch + x] == 0) return last;
            }
    return last;
}

// Clears one side of the endless line through p and q, and the order of the points picks the side:
// walking from p to q, with y pointing down, the right-hand side is kept. Swapping them keeps the
// other side.
void PmrRegion_CutBeyondLine(LmvMask *m, LmvPoint p, LmvPoint q, const LmvMask *s, int32_t restore) {
    const int32_t w = pmr_region::Width(*m), h = pmr_region::Height(*m);
    for (int32_t y = 0; y < h; ++y) {
        if (p.y == q.y) {
            if ((p.x <= q.x) ? y < p.y : y >= p.y) ClearRow(m, y, 0, w);
            continue;
        }
        // For p = (10, 0) and q = (20, 40), row 20 crosses at x = 15; the line runs downwards, so
        // columns 15 and up are cleared. Rows past the two points use the same line.
        const int64_t x = int64_t{p.x} + (int64_t{y} - p.y) * (int64_t{p.x} - q.x) / (int64_t{p.y} - q.y);
        if (p.y < q.y) ClearRow(m, y, x, w);
        else ClearRow(m, y, 0, x);
    }
    if (restore == 0 || s == nullptr) return;
    // Restoring copies back from s the disc that has p and q as its diameter, so a piece reaches
    // across its cut there and overlaps its neighbour. The same x and y index both masks, so s
    // must match m in size.
    const int64_t cx = (int64_t{p.x} + q.x) / 2, cy = (int64_t{p.y} + q.y) / 2;
    const int64_t r2 = (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy);
    const int64_t dx = int64_t{p.x} - q.x, dy = int64_t{p.y} - q.y;
    // Half the sum of the two side lengths is at least the radius, so the box holds the disc
    // without a root. For sides 30 and 40 it is 35, and the radius is 25.
    const int64_t half = ((dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy)) / 2;
    const int64_t y0 = cy - half < 0 ? 0 : cy - half, y1 = cy + half >= h ? h - 1 : cy + half;
    const int64_t x0 = cx - half < 0 ? 0 : cx - half, x1 = cx + half >= w ? w - 1 : cx + half;
    for (int64_t y = y0; y <= y1; ++y)
        for (int64_t x = x0; x <= x1; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r2)
                m->data[y * m->pitch + x] = s->data[y * s->pitch + x];
}

namespace {

// Three point pairs that fix an affine map: from is in template coordinates, to in the coordinates
// of the lip points.
struct Map {
    LmvPoint from[3], to[3];
};

// The piece's non-zero box under the map, as a part of `out`.
bool PlacedBox(const LmvMask &piece, const Map &map, const LmvMask &out, LmvRect *box) {
    LmvRect nz;
    PmrMask_BoundsWhere(&nz, &piece, PmrMask_OpGreater, 0);
    // A piece that is all zero, or that lands entirely outside the output, has nothing to place;
    // callers treat this as success.
    if (PmrRect_IsEmpty(nz)) return false;
    PmrWarp_AffineRectBounds(box, &nz, map.from, map.to);
    *box = PmrMath_RectIntersect(*box, pmr_region::RectOf(out));
    return !PmrRect_IsEmpty(*box);
}

// Warps a piece straight into the part of out it can reach. The maximum joins lip pieces that
// overlap without adding them up, and the saturating subtraction cuts the opening.
int32_t Place(MemPool *mem, const LmvMask &piece, const Map &map, LmvMask *out, PmrMaskCombine op) {
    LmvRect box;
    if (!PlacedBox(piece, map, *out, &box)) return 0;
    LmvMask part;
    PmrMask_SubView(&part, out, &box);
    return PmrWarp_AffineMask(mem, &piece, map.from, map.to, &part, op, PMR_WARP_DIRECT);
}

// Cuts one half of the opening into `out` through a copy D, written back on
// the half's side of the inner line.
int32_t CutOpening(MemPool *mem, const LmvMask &piece, const Map &map, LmvMask *out, const LmvPoint lips[6],
                   bool leftSide) {
    LmvRect box;
    if (!PlacedBox(piece, map, *out, &box)) return 0;
    LmvMask d{};
    MaskGuard guard(mem, &d);
    if (PmrMask_Alloc(mem, &d, &box) != 0) return LMV_ERR_NO_MEMORY;
    // The subtraction runs on a copy of the output, so what the warped half does beyond the inner
    // line can be thrown away.
    PmrMask_CopyOverlap(out, &d);
    const int32_t status = PmrWarp_AffineMask(mem, &piece, map.from, map.to, &d, PmrMask_OpSubSat, PMR_WARP_DIRECT);
    if (status != 0) return status;
    const LmvPoint p4 = lips[4], p5 = lips[5];
    for (int32_t y = d.top; y < d.bottom; ++y)
        for (int32_t x = d.left; x < d.right; ++x) {
            // Compares the two products of a cross product to tell on which side of the line from
            // p4 to p5 a pixel lies. With p4 = (50, 40) and p5 = (50, 60), x = 40 gives 0 > -200
            // and belongs to the left half; x = 50 is on the line and goes to the right half.
            const int64_t lhs = (int64_t{y} - p4.y) * (int64_t{p5.x} - p4.x);
            const int64_t rhs = (int64_t{x} - p4.x) * (int64_t{p5.y} - p4.y);
            if ((lhs > rhs) == leftSide) *At(*out, x, y) = *At(d, x, y);
        }
    return 0;
}

// Takes the size from src alone, so dst must be at least as large; the two work masks share one
// rectangle.
void CopyMask(const LmvMask &src, LmvMask *dst) {
    PmrImg_CopyPlaneRows(dst->data, dst->pitch, src.data, src.pitch, pmr_region::Width(src), pmr_region::Height(src));
}

// Keeps b as the master copy and cuts each piece from a fresh copy in a. The lower lip comes
// first, then the upper lip, and the opening is subtracted last, since a lip piece placed later
// with the maximum would fill it again.
int32_t WarpLipTemplate(MemPool *mem, const LmvPoint p[6], LmvMask *out, const PmrPlane *tmpl,
                        const LmvPoint t[6], bool sideTest) {
    if (tmpl == nullptr || tmpl->data == nullptr || tmpl->width < 1 || tmpl->height < 1 || out == nullptr)
        return LMV_ERR_INVALID_PARAM;
    const int32_t w = tmpl->width, h = tmpl->height;
    const LmvRect rect{0, 0, w, h};
    LmvMask a{}, b{};
    MaskGuard aGuard(mem, &a), bGuard(mem, &b);
    if (PmrMask_Alloc(mem, &a, &rect) != 0 || PmrMask_Alloc(mem, &b, &rect) != 0) return LMV_ERR_NO_MEMORY;
    PmrImg_CopyPlaneRows(b.data, b.pitch, tmpl->data, tmpl->pitch, w, h);
    int32_t *table = nullptr;
    bool flat = PmrRegion_UpperLipFlat(p) != 0;
    if (flat) {
        table = Mem_AllocArray<int32_t>(mem, static_cast<uint64_t>(w));
        if (table == nullptr) return LMV_ERR_NO_MEMORY;
    }
    MemGuard<int32_t> tableGuard(mem, table);
    // Without a gap in any column the lip counts as not flat.
    if (flat && PmrRegion_TemplateMouthLine(table, &b, t) == 0) flat = false;
    // The mouth line has to be measured before this point: the fill that starts at this seed
    // raises the opening in b to 255, and no gap would be left to find.
    const LmvPoint seed = PmrRegion_FindMouthSeed(tmpl->data, tmpl->pitch, w, h);
    PmrPlane bPlane;
    PmrMask_AsPlane(&bPlane, &b);
    LmvRect extent;
    if (PmrMask_ScanFillChecked(mem, &bPlane, &bPlane, &extent, seed.x, seed.y, PmrMask_OpLess, 128, nullptr, 255) < 0)
        return LMV_ERR_NO_MEMORY;

    // Both maps share the two mouth corners, so upper and lower lip agree along the line that
    // joins them.
    const Map upper{{t[0], t[1], t[2]}, {p[0], p[1], p[2]}};
    const Map lower{{t[0], t[3], t[2]}, {p[0], p[3], p[2]}};
    float coef[6];
    // Both maps are tried before out is allocated, so lip points that define no map leave it
    // untouched.
    if (!PmrWarp_AffineFrom3Points(upper.from, upper.to, coef) || !PmrWarp_AffineFrom3Points(lower.from, lower.to, coef))
        return LMV_ERR_INVALID_PARAM;
    LmvRect ru, rl;
    PmrWarp_AffineRectBounds(&ru, &rect, upper.from, upper.to);
    PmrWarp_AffineRectBounds(&rl, &rect, lower.from, lower.to);
    LmvRect r = PmrMath_RectUnion(ru, rl);
    // The output keeps to non-negative coordinates; if nothing is left, the call succeeds without
    // allocating a mask.
    if (r.left < 0) r.left = 0;
    if (r.top < 0) r.top = 0;
    if (PmrRect_IsEmpty(r)) return 0;
    if (PmrMask_Alloc(mem, out, &r) != 0) return LMV_ERR_NO_MEMORY;

    CopyMask(b, &a);
    // A flat lip is split along the measured mouth line, any other along the straight line between
    // the corners, where going from t[0] to t[2] keeps the lower side.
    if (flat) PmrRegion_ClearAboveLine(&a, table);
    else PmrRegion_CutBeyondLine(&a, t[0], t[2], nullptr, 0);
    int32_t status = Place(mem, a, lower, out, PmrMask_OpMax);
    if (status != 0) return status;
    if (flat) {
        // With the upper point almost on the corner line, the triangle of the upper map is too
        // thin to fix the lip's height well. Each half uses its corner, the upper point and the
        // inner upper point instead.
        const Map halves[2] = {{{t[0], t[1], t[4]}, {p[0], p[1], p[4]}}, {{t[2], t[1], t[4]}, {p[2], p[1], p[4]}}};
        for (int32_t k = 0; k < 2; ++k) {
            CopyMask(b, &a);
            PmrRegion_ClearBelowLine(&a, table);
            // The reversed points make the first half keep one side of the seam and the second
            // half the other. The disc restored from b makes them overlap, and the maximum hides
            // the join.
            PmrRegion_CutBeyondLine(&a, k == 0 ? t[1] : t[4], k == 0 ? t[4] : t[1], &b, 1);
            status = Place(mem, a, halves[k], out, PmrMask_OpMax);
            if (status != 0) return status;
        }
    } else {
        CopyMask(b, &a);
        // The corners in reverse order keep the side that the lower lip's cut removed.
        PmrRegion_CutBeyondLine(&a, t[2], t[0], nullptr, 0);
        status = Place(mem, a, upper, out, PmrMask_OpMax);
        if (status != 0) return status;
    }
    // The opening alone: 255 minus the template inside the fill, 0 elsewhere.
    for (int32_t y = 0; y < h; ++y) {
        // This overwrites the master copy, so it must follow the last lip piece. Outside the fill
        // b still equals the template and the difference is 0; inside, a template value of 30
        // gives 225.
        uint8_t *row = b.data + static_cast<ptrdiff_t>(y) * b.pitch;
        const uint8_t *src = tmpl->data + static_cast<ptrdiff_t>(y) * tmpl->pitch;
        for (int32_t x = 0; x < w; ++x) row[x] = static_cast<uint8_t>(row[x] > src[x] ? row[x] - src[x] : 0);
    }
    const Map opening[2] = {{{t[0], t[4], t[5]}, {p[0], p[4], p[5]}}, {{t[2], t[4], t[5]}, {p[2], p[4], p[5]}}};
    for (int32_t k = 0; k < 2; ++k) {
        CopyMask(b, &a);
        PmrRegion_CutBeyondLine(&a, k == 0 ? t[4] : t[5], k == 0 ? t[5] : t[4], &b, 1);
        // With the side test each half changes only its own side of the inner line. Without it
        // both are subtracted straight from the output, and pixels that both reach get both
        // subtractions.
        status = sideTest ? CutOpening(mem, a, opening[k], out, p, k == 0)
                          : Place(mem, a, opening[k], out, PmrMask_OpSubSat);
        if (status != 0) return status;
    }
    return 0;
}

}  // namespace

int32_t PmrRegion_WarpLipTemplate(MemPool *mem, const LmvPoint lips[6], LmvMask *out, const PmrPlane *tmpl,
                                  const LmvPoint anchors[6]) {
    return WarpLipTemplate(mem, lips, out, tmpl, anchors, true);
}

// Same as PmrRegion_WarpLipTemplate, but without the side test on the two halves of the opening.
int32_t PmrRegion_WarpLipTemplateDirect(MemPool *mem, const LmvPoint lips[6], LmvMask *out, const PmrPlane *tmpl,
                                        const LmvPoint anchors[6]) {
    return WarpLipTemplate(mem, lips, out, tmpl, anchors, false);
}

int32_t PmrRegion_LipMaskFromTemplate(MemPool *mem, const LmvPoint lips[6], LmvMask *out, const PmrModel *tmpl) {
    if (tmpl == nullptr || tmpl->format == 0 || tmpl->plane[0] == nullptr || tmpl->width < 1 || tmpl->height < 1)
        return PMR_ERR_NO_MODEL;
    // The warp reads anchors 0 to 5 without a check of its own, so the count must be exact.
    if (tmpl->anchorCount != 6) return PMR_ERR_BAD_POINT_COUNT;
    if (!PmrFmt_IsMaskTemplate(tmpl->format)) return PMR_ERR_NOT_MASK_TEMPLATE;
    pmr_region::TemplateCopy copy;
    if (pmr_region::CopySixAnchorTemplate(mem, tmpl, &copy) != 0) return LMV_ERR_NO_MEMORY;
    // The guard covers the template's copy, which the warp reads through copy.plane and which must
    // therefore last until it returns.
    MaskGuard guard(mem, &copy.mask);
    return PmrRegion_WarpLipTemplate(mem, lips, out, &copy.plane, copy.anchors);
}
