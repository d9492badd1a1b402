// Drops colour samples on the eyes and mouth and away from the central face.
#include "memory/mem.h"
#include "skin_engine/skin_mask/skin_mask.h"

using namespace mrv_skin;

void MrvSkin_FillQuadBox(const LmvPoint quad[4], uint8_t *data, int32_t pitch, int32_t width, int32_t height,
                         uint8_t value) {
    int32_t x0 = quad[0].x, x1 = quad[0].x, y0 = quad[0].y, y1 = quad[0].y;
    for (int i = 1; i < 4; ++i) {
        if (quad[i].x < x0) x0 = quad[i].x;
        if (quad[i].x > x1) x1 = quad[i].x;
        if (quad[i].y < y0) y0 = quad[i].y;
        if (quad[i].y > y1) y1 = quad[i].y;
    }
    // The largest row and column are left out.
    x0 = Clamp(x0, 0, width);
    x1 = Clamp(x1, 0, width);
    y0 = Clamp(y0, 0, height);
    y1 = Clamp(y1, 0, height);
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) data[static_cast<ptrdiff_t>(pitch) * y + x] = value;
}

void MrvSkin_MarkOutsideEllipse(const LmvPoint *a, const LmvPoint *b, int32_t cx, int32_t cy, uint8_t *data,
                                int32_t pitch, int32_t width, int32_t height) {
    const int64_t ax = static_cast<int64_t>(a->x) - cx, ay = static_cast<int64_t>(a->y) - cy;
    const int64_t bx = static_cast<int64_t>(b->x) - cx, by = static_cast<int64_t>(b->y) - cy;
    const int64_t da = ax * ax + ay * ay, db = bx * bx + by * by;
    const int64_t r2 = da < db ? da : db;
    const int64_t e = 3 * r2 / 2;
    if (r2 < 1 || e < 1) return;
    int64_t t, kx, ky;
    if (r2 < e) {
        t = 256 * e;
        kx = 256 * e / r2;
        ky = 256;
    } else {
        t = 256 * r2;
        kx = 256;
        ky = 256 * r2 / e;
    }
    for (int32_t y = 0; y < height; ++y) {
        const int64_t dy = static_cast<int64_t>(y) - cy;
        const int64_t ey = ky * dy * dy;
        uint8_t *row = data + static_cast<ptrdiff_t>(pitch) * y;
        for (int32_t x = 0; x < width; ++x) {
            const int64_t dx = static_cast<int64_t>(x) - cx;
            if (kx * dx * dx + ey > t) row[x] = 255;
        }
    }
}

namespace {

// Key points far outside the sampled face only matter through their sign of
// direction; bounding them keeps every square and product inside 64 bits.
constexpr int32_t kPointLimit = 1 << 20;

LmvPoint Bound(LmvPoint p) { return LmvPoint{Clamp(p.x, -kPointLimit, kPointLimit), Clamp(p.y, -kPointLimit, kPointLimit)}; }

LmvPoint Shift(LmvPoint p, int32_t ox, int32_t oy) { return LmvPoint{p.x - ox, p.y - oy}; }

// The two other corners of an eye quad across the middle of P and Q.
void EyeQuad(LmvPoint p, LmvPoint q, LmvPoint out[4]) {
    const LmvPoint m{(p.x + q.x) / 2, (p.y + q.y) / 2};
    out[0] = p;
    out[1] = LmvPoint{m.x - (p.y - q.y) / 4, m.y + (p.x - q.x) / 4};
    out[2] = q;
    out[3] = LmvPoint{m.x + (p.y - q.y) / 4, m.y - (p.x - q.x) / 4};
}

}  // namespace

int32_t MrvSkin_DropFeatureSamples(MemPool *mem, MrvColourSamples *list, const LmvPoint *points, int32_t count,
                                   int32_t width, int32_t height) {
    if (count != 16 && count != 95) return LMV_ERR_KEYPOINT_COUNT;
    LmvPoint pt[95];
    for (int32_t i = 0; i < count; ++i) pt[i] = Bound(points[i]);
    int32_t x0 = pt[0].x, x1 = pt[0].x, y0 = pt[0].y, y1 = pt[0].y;
    for (int32_t i = 1; i < count; ++i) {
        if (pt[i].x < x0) x0 = pt[i].x;
        if (pt[i].x > x1) x1 = pt[i].x;
        if (pt[i].y < y0) y0 = pt[i].y;
        if (pt[i].y > y1) y1 = pt[i].y;
    }
    // Quads and the nose are built relative to the box's corner, where every
    // coordinate is non-negative (the midpoints truncate there).
    for (int32_t i = 0; i < count; ++i) pt[i] = Shift(pt[i], x0, y0);
    LmvPoint quads[3][4];
    LmvPoint outlineA, outlineB, nose;
    if (count == 95) {
        const int slots[3][4] = {{39, 42, 45, 48}, {51, 54, 57, 60}, {75, 78, 81, 84}};
        for (int q = 0; q < 3; ++q)
            for (int k = 0; k < 4; ++k) quads[q][k] = pt[slots[q][k]];
        outlineA = pt[3];
        outlineB = pt[15];
        nose = LmvPoint{(pt[67].x + pt[70].x) / 2, (pt[67].y + pt[70].y) / 2};
    } else {
        EyeQuad(pt[0], pt[3], quads[0]);
        EyeQuad(pt[4], pt[7], quads[1]);
        for (int k = 0; k < 4; ++k) quads[2][k] = pt[8 + k];
        outlineA = pt[12];
        outlineB = pt[13];
        nose = pt[15];
    }
    // Only the part of the box inside the sampled image can hold samples; the
    // plane covers just that.
    const int32_t cx0 = Clamp(x0, 0, width), cy0 = Clamp(y0, 0, height);
    const int32_t cx1 = Clamp(x1 + 1, 0, width), cy1 = Clamp(y1 + 1, 0, height);
    const int32_t pw = cx1 - cx0, ph = cy1 - cy0;
    if (pw < 1 || ph < 1) return 0;  // no sample lies in the box
    const int32_t pitch = Mem_Align4(pw);
    uint8_t *plane = Mem_AllocArray<uint8_t>(mem, static_cast<uint64_t>(pitch) * static_cast<uint64_t>(ph));
    if (plane == nullptr) return LMV_ERR_NO_MEMORY;
    Mem_Set(plane, 0, static_cast<uint32_t>(pitch * ph));
    const int32_t ox = cx0 - x0, oy = cy0 - y0;
    for (auto &quad : quads)
        for (auto &q : quad) q = Shift(q, ox, oy);
    outlineA = Shift(outlineA, ox, oy);
    outlineB = Shift(outlineB, ox, oy);
    nose = Shift(nose, ox, oy);
    x0 = cx0;
    y0 = cy0;
    for (auto &quad : quads) MrvSkin_FillQuadBox(quad, plane, pitch, pw, ph, 255);
    MrvSkin_MarkOutsideEllipse(&outlineA, &outlineB, nose.x, nose.y, plane, pitch, pw, ph);

    int32_t kept = 0;
    for (int32_t i = 0; i < list->count; ++i) {
        const int32_t x = list->points[i].x - x0, y = list->points[i].y - y0;
        if (x >= 0 && y >= 0 && x < pw && y < ph && plane[static_cast<ptrdiff_t>(pitch) * y + x] != 0) continue;
        list->points[kept] = list->points[i];
        list->colours[kept] = list->colours[i];
        ++kept;
    }
    list->count = kept;
    Mem_Free(mem, plane);
    return 0;
}
