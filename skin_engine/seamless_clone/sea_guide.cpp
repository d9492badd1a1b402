// The guide plane of one region and channel: the output around the region
// loaded into it, the source pasted over it, and its region part stored back.
#include <assert.h>

#include "memory/mem.h"
#include "skin_engine/seamless_clone/sea_internal.h"

namespace {

inline int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
inline int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }

inline uint8_t *Px(const PyrPlane &p, int32_t x, int32_t y) {
    return p.data + static_cast<ptrdiff_t>(p.pitch) * y + x;
}

PyrPlane Window(const PyrPlane &p, int32_t x, int32_t y, int32_t w, int32_t h) {
    return {Px(p, x, y), p.type, w, h, p.pitch};
}

// Exchanges pair columns (and rows for 4:2:0) only from an even origin.
inline void AssertPairOrigin(uint32_t format, int32_t x, int32_t y) {
    assert(MrvFmt_ChromaClass(format) == 0 || (x & 1) == 0);
    assert(MrvFmt_ChromaClass(format) != 2 || (y & 1) == 0);
    (void)format, (void)x, (void)y;
}

// Guide pixels the load could not reach (beyond an image edge) take the
// nearest loaded pixel: the solve reads them as run ends.
void FillOutside(const PyrPlane &g, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y) {
        uint8_t *row = Px(g, 0, y);
        if (x0 > 0) Mem_Set(row, row[x0], static_cast<uint32_t>(x0));
        if (x1 < g.width) Mem_Set(row + x1, row[x1 - 1], static_cast<uint32_t>(g.width - x1));
    }
    for (int32_t y = 0; y < y0; ++y) Mem_Copy(Px(g, 0, y), Px(g, 0, y0), static_cast<uint32_t>(g.width));
    for (int32_t y = y1; y < g.height; ++y) Mem_Copy(Px(g, 0, y), Px(g, 0, y1 - 1), static_cast<uint32_t>(g.width));
}

}  // namespace

void SEA_BorderOf(uint32_t format, int32_t *bx, int32_t *by) {
    *bx = MrvFmt_ChromaClass(format) != 0 ? 2 : 1;
    *by = MrvFmt_ChromaClass(format) == 2 ? 2 : 1;
}

int32_t SEA_LoadGuide(SeaImage *out, int32_t dstX, int32_t dstY, SeaImage *sourceView, MrvPlane *regionView,
                      PyrPlane *guide, int32_t channel) {
    int32_t bx, by;
    SEA_BorderOf(out->format, &bx, &by);
    const int32_t W = guide->width - 2 * bx, H = guide->height - 2 * by;
    const int32_t gx0 = dstX - bx, gy0 = dstY - by;
    const int32_t xa = Max(gx0, 0), xb = Min(dstX + W + bx, out->width);
    const int32_t ya = Max(gy0, 0), yb = Min(dstY + H + by, out->height);
    const int32_t VW = xb - xa - 2 * bx, VH = yb - ya - 2 * by;
    if (VW < 1 || VH < 1) return SEA_GUIDE_EMPTY;
    AssertPairOrigin(out->format, xa, ya);

    MrvImage window = *out;
    MrvImg_Offset(&window, xa, ya);
    window.width = xb - xa;
    window.height = yb - ya;
    const int32_t lx = xa - gx0, ly = ya - gy0;
    PyrPlane loaded = Window(*guide, lx, ly, window.width, window.height);
    const int32_t r = SEA_ImageToPlane(&window, &loaded, channel);
    if (r != 0) return r;
    FillOutside(*guide, lx, ly, lx + window.width, ly + window.height);

    // Source pixel (i, j) lands on guide pixel (i + bx, j + by).
    MrvImage source = *sourceView;
    MrvImg_Offset(&source, lx, ly);
    source.width = VW;
    source.height = VH;
    MrvPlane mask = *regionView;
    mask.data += static_cast<ptrdiff_t>(mask.pitch) * ly + lx;
    mask.width = VW;
    mask.height = VH;
    PyrPlane pasted = Window(*guide, lx + bx, ly + by, VW, VH);
    SEA_PasteSource(&source, &mask, &pasted, channel);
    return 0;
}

int32_t SEA_StoreGuide(SeaImage *out, int32_t dstX, int32_t dstY, PyrPlane *guide, int32_t channel) {
    int32_t bx, by;
    SEA_BorderOf(out->format, &bx, &by);
    const int32_t W = guide->width - 2 * bx, H = guide->height - 2 * by;
    const int32_t left = Max(dstX, 0), top = Max(dstY, 0);
    const int32_t right = Min(dstX + W, out->width), bottom = Min(dstY + H, out->height);
    if (right <= left || bottom <= top) return 0;
    AssertPairOrigin(out->format, left, top);
    MrvImage window = *out;
    MrvImg_Offset(&window, left, top);
    window.width = right - left;
    window.height = bottom - top;
    const PyrPlane stored = Window(*guide, bx + left - dstX, by + top - dstY, window.width, window.height);
    return SEA_PlaneToImage(&window, &stored, channel);
}
