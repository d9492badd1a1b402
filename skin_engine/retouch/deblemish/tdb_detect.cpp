// Candidate detection of one face: the features cleared from the work skin
// mask, then edges, texture, spot responses, region growth and the blob
// filters, leaving 100 on the dark spots to heal.
#include "core/common.h"
#include "memory/mem.h"
#include "skin_engine/retouch/deblemish/tdb.h"

namespace {

bool Inside(const LmvPoint &p, int32_t w, int32_t h) { return p.x >= 0 && p.y >= 0 && p.x < w && p.y < h; }

// Clamps in 64 bits before narrowing, so a corner pushed far off the plane lands on 0 or hi
// instead of wrapping.
int32_t ClampTo(int64_t v, int32_t hi) { return static_cast<int32_t>(v < 0 ? 0 : (v > hi ? hi : v)); }

// The diamond over a segment: its ends and the two points half its L1
// length apart on its bisector.
int32_t FillDiamond(uint8_t *plane, int32_t pitch, int32_t w, int32_t h, const LmvPoint &p, const LmvPoint &q,
                    uint8_t value) {
    LmvPoint a{}, b{};
    TDB_PerpendicularPoints(p.x, p.y, q.x, q.y, &a, &b, TDB_L1Distance(p.x, p.y, q.x, q.y) / 2);
    // The bisector points can leave the plane even when the segment lies inside it, so they are
    // tested before the fill and a failure draws nothing of this diamond.
    if (!Inside(a, w, h) || !Inside(b, w, h)) return TDB_ERR_FEATURE_OUTSIDE;
    // The corners alternate end, side, end, side so that the outline runs around the shape; the
    // order p, q, a, b would cross itself.
    const LmvPoint quad[4] = {p, a, q, b};
    TDB_FillPolygon(plane, pitch, w, h, quad, 4, value);
    return 0;
}

// Lengthens the segment by a quarter at both ends, then widens it to each side by a quarter of the
// new length. With a = (40, 20) and b = (80, 20) the ends move to x = 30 and x = 90 and the
// rectangle covers y from 5 to 35. Corners beyond the plane are clamped, so unlike FillDiamond
// this cannot fail.
void FillBrow(uint8_t *plane, int32_t pitch, int32_t w, int32_t h, const LmvPoint &a, const LmvPoint &b,
              uint8_t value) {
    const int64_t ax = a.x + (static_cast<int64_t>(a.x) - b.x) / 4, ay = a.y + (static_cast<int64_t>(a.y) - b.y) / 4;
    const int64_t bx = b.x + (static_cast<int64_t>(b.x) - a.x) / 4, by = b.y + (static_cast<int64_t>(b.y) - a.y) / 4;
    const int64_t nx = (by - ay) / 4, ny = (ax - bx) / 4, mx = (ay - by) / 4, my = (bx - ax) / 4;
    const LmvPoint quad[4] = {{ClampTo(ax + nx, w - 1), ClampTo(ay + ny, h - 1)},
                              {ClampTo(bx + nx, w - 1), ClampTo(by + ny, h - 1)},
                              {ClampTo(bx + mx, w - 1), ClampTo(by + my, h - 1)},
                              {ClampTo(ax + mx, w - 1), ClampTo(ay + my, h - 1)}};
    TDB_FillPolygon(plane, pitch, w, h, quad, 4, value);
}

// Integer square root rounded down: the floating-point estimate may be off by one, and the two
// loops correct it until r * r <= v < (r + 1) * (r + 1). It needs v >= 0, which the sum of squares
// in TDB_MarkNoseBridge gives.
int64_t ISqrt(int64_t v) {
    int64_t r = static_cast<int64_t>(__builtin_sqrtl(static_cast<long double>(v)));
    while (r > 0 && r * r > v) --r;
    while ((r + 1) * (r + 1) <= v) ++r;
    return r;
}

}  // namespace

// Reads points 0 to 15 without looking at the group's count, so the caller must pass the set that
// TDB_ToSixteenPoints lays out. A missing group is no error and leaves the plane unchanged. After
// TDB_ERR_FEATURE_OUTSIDE the shapes drawn so far stay in the plane.
int32_t TDB_ExcludeFeatures(uint8_t *plane, int32_t pitch, int32_t w, int32_t h, const LmvPointGroup *points,
                            uint8_t value) {
    if (points == nullptr || points->points == nullptr) return 0;
    const LmvPoint *p = points->points;
    int32_t r = FillDiamond(plane, pitch, w, h, p[0], p[1], value);
    if (r == 0) r = FillDiamond(plane, pitch, w, h, p[2], p[3], value);
    if (r != 0) return r;
    FillBrow(plane, pitch, w, h, p[4], p[5], value);
    FillBrow(plane, pitch, w, h, p[6], p[7], value);
    TDB_FillPolygon(plane, pitch, w, h, p + 8, 4, value);
    // The ellipse's first axis runs a third of the p[10] to p[8] vector to both sides of p[12].
    // With p[8] = (50, 90), p[10] = (50, 120) and p[12] = (50, 70) it goes from (50, 60) to (50,
    // 80).
    const int32_t dvx = (p[8].x - p[10].x) / 3, dvy = (p[8].y - p[10].y) / 3;
    const LmvPoint n0{p[12].x + dvx, p[12].y + dvy}, n2{p[12].x - dvx, p[12].y - dvy};
    LmvPoint n1{}, n3{};
    TDB_PerpendicularPoints(n0.x, n0.y, n2.x, n2.y, &n1, &n3, TDB_L1Distance(n0.x, n0.y, n2.x, n2.y) / 2);
    if (!Inside(n1, w, h) || !Inside(n3, w, h)) return TDB_ERR_FEATURE_OUTSIDE;
    const LmvPoint axes[4] = {n0, n1, n2, n3};
    TDB_FillEllipse(plane, pitch, w, h, axes, value);
    // Chin: the chin point moved toward the face by an eighth of the
    // outline-to-nose vector turned by a right angle; the line through it
    // parallel to the outline points cuts off everything beyond.
    const LmvPoint &P = p[13], &Q = p[14], &C = p[15];
    const int64_t cx = C.x - (static_cast<int64_t>(P.y) - n2.y) / 8, cy = C.y - (static_cast<int64_t>(n2.x) - P.x) / 8;
    const int64_t ex = (static_cast<int64_t>(P.x) - Q.x) / 2, ey = (static_cast<int64_t>(P.y) - Q.y) / 2;
    const int64_t l1x = cx + ex, l1y = cy + ey, l2x = cx - ex, l2y = cy - ey;
    // Which side is filled depends on the order of P and Q. With the line through l1 = (11, 95)
    // and l2 = (91, 95) rhs is 7600 and the test becomes 80 * y > 7600, so rows from 96 down are
    // filled and row 95 is kept; swapping l1 and l2 would fill the upper side.
    const int64_t rhs = l2x * l1y - l2y * l1x;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (x * (l1y - l2y) - y * (l1x - l2x) > rhs) plane[static_cast<ptrdiff_t>(pitch) * y + x] = value;
    return 0;
}

void TDB_MarkNoseBridge(uint8_t *plane, int32_t pitch, int32_t w, int32_t h, const LmvPoint *p) {
    const LmvPoint &a = p[1], &b = p[2], &n = p[12];
    const int64_t dx = static_cast<int64_t>(a.x) - b.x, dy = static_cast<int64_t>(a.y) - b.y;
    const int64_t D2 = dx * dx + dy * dy, D = ISqrt(D2);
    const int64_t t = D >= 6 ? 6 : (D + 1) / 2;
    const int64_t ka = static_cast<int64_t>(b.y) - a.y, kb = static_cast<int64_t>(b.x) - a.x;
    const int64_t kc = static_cast<int64_t>(b.x) * a.y - static_cast<int64_t>(b.y) * a.x;
    // L is zero on the line through a and b, and elsewhere the signed distance from it times the
    // length of ab. This is why t is multiplied by D before it is combined with L.
    auto L = [&](int64_t x, int64_t y) { return ka * x - kb * y + kc; };
    // For faces numbered left to right the nose gives L < 0: the band's
    // half-width is then its distance plus t, a little wider than the text
    // suggests, which only spares more samples beside the nose.
    const int64_t Ln = L(n.x, n.y) - D * t;
    const int64_t T = Ln * Ln;
    // D was rounded down, so the extra sample keeps the whole disc inside the scanned box. If the
    // box lies off the plane, the clipped limits cross and the loops do not run.
    const int64_t r = D / 2 + 1;
    const int64_t x0 = n.x - r < 0 ? 0 : n.x - r, x1 = n.x + r >= w ? w - 1 : n.x + r;
    const int64_t y0 = n.y - r < 0 ? 0 : n.y - r, y1 = n.y + r >= h ? h - 1 : n.y + r;
    for (int64_t y = y0; y <= y1; ++y)
        for (int64_t x = x0; x <= x1; ++x) {
            const int64_t ux = x - n.x, uy = y - n.y, l = L(x, y);
            // Both tests compare squares and need no root: within D / 2 of the nose point, and
            // inside the band on either side of the line.
            if (4 * (ux * ux + uy * uy) <= D2 && l * l <= T) plane[pitch * y + x] = 128;
        }
}

// The skin plane shares maskPitch with candidates, and cost is filled on the way as the gradient
// magnitude that healing later sums.
int32_t TDB_DetectBlemishes(MemPool *mem, const uint8_t *gray, int32_t grayPitch, const uint8_t *skin,
                            uint8_t *candidates, int32_t maskPitch, uint16_t *cost, int32_t costPitch, int32_t w,
                            int32_t h, const TdbDetectParams *params) {
    const int32_t p4 = (w + 3) & ~3;
    const uint64_t bytes = static_cast<uint64_t>(p4) * static_cast<uint64_t>(h);
    uint8_t *edges = Mem_AllocArray<uint8_t>(mem, bytes);
    MemGuard<uint8_t> edgesGuard(mem, edges);
    uint8_t *texture = edges != nullptr ? Mem_AllocArray<uint8_t>(mem, bytes) : nullptr;
    MemGuard<uint8_t> textureGuard(mem, texture);
    if (texture == nullptr) return LMV_ERR_NO_MEMORY;
    int32_t r = TDB_CannyEdges(mem, gray, grayPitch, skin, maskPitch, texture, p4, edges, p4, cost, costPitch, w, h);
    if (r == 0) r = TDB_DilateValue(mem, texture, p4, w, h, 3, 3, 0);
    if (r == 0) r = TDB_DilateValue(mem, edges, p4, w, h, 3, 3, 2);
    if (r != 0) return r;
    // One list entry per 64 samples and at least one, so 320 x 240 gives 1200. The same list
    // serves the edge, growth and spot filters in turn.
    int32_t capacity = static_cast<int32_t>((static_cast<int64_t>(w) * h) >> 6);
    capacity = capacity < 1 ? 1 : capacity;
    auto *list = static_cast<int32_t(*)[2]>(Mem_Alloc(mem, static_cast<uint32_t>(capacity) * 8));
    MemGuard<int32_t[2]> listGuard(mem, list);
    if (list == nullptr) return LMV_ERR_NO_MEMORY;
    TDB_FilterEdgeBlobs(edges, p4, w, h, list, capacity, 2, 1, 30, 50, params->orientation);
    r = TDB_DilateValue(mem, edges, p4, w, h, 3, 3, 1);
    if (r != 0) return r;
    TDB_MarkWhere(texture, p4, edges, p4, 1, w, h);
    r = TDB_DetectSpots(mem, gray, grayPitch, w, h, texture, p4, candidates, maskPitch, 18, 20, 8);
    if (r == 0) r = TDB_GrowSpots(mem, candidates, maskPitch, w, h, list, capacity, 148, 133, 80, 0);
    if (r != 0) return r;
    TDB_FilterSpots(candidates, maskPitch, w, h, list, capacity, 0, 90, params->spotAreaLimit, 50,
                    params->orientation);
    // This comes after the spots are filtered, since the 128 it writes replaces candidate values;
    // on skin the last loop turns what is left of it into TDB_SKIN.
    if (params->points != nullptr && params->points->points != nullptr)
        TDB_MarkNoseBridge(candidates, maskPitch, w, h, params->points->points);
    TDB_FilterOffSkin(candidates, maskPitch, w, h, skin, maskPitch, list, capacity, 0, 90, 100, 50);
    // Reduces the mask to three values: 0, TDB_SKIN and TDB_BLEMISH. The skin and edge test goes
    // first, so it overrides a blemish found at the same sample.
    for (int32_t y = 0; y < h; ++y) {
        uint8_t *c = candidates + static_cast<ptrdiff_t>(maskPitch) * y;
        const uint8_t *s = skin + static_cast<ptrdiff_t>(maskPitch) * y, *e = edges + static_cast<ptrdiff_t>(p4) * y;
        for (int32_t x = 0; x < w; ++x) {
            if (s[x] == 0 || e[x] == 1)
                c[x] = 0;
            else if (c[x] != TDB_BLEMISH)
                c[x] = TDB_SKIN;
        }
    }
    return 0;
}
