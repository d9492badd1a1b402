// Region masks: a plane placed at an image rectangle.
#include "makeup/toolkit/pmr_plane.h"

// Keeps 8-bit masks that carry their own image rectangle, so that masks placed differently can be
// matched up in image coordinates. PmrMask_Alloc sets up the pixel block and the rectangle, and
// PmrMask_Free releases the block and clears the mask. The sub-view, shift and plane calls share
// the pixels of the mask they are given, so the block must outlive their results and be freed
// once, through its owner. Right and bottom are exclusive throughout.
int32_t PmrMask_Alloc(MemPool *pool, LmvMask *m, const LmvRect *r) {
    const int64_t width = static_cast<int64_t>(r->right) - r->left;
    const int64_t rows = static_cast<int64_t>(r->bottom) - r->top;
    // Rows are padded to a multiple of 4 bytes, so a width of 5 gets a pitch of 8.
    const int64_t pitch = (width + 3) & ~int64_t{3};
    const int64_t bytes = width < 1 ? -1 : PmrImg_BlockBytes(pitch, rows);
    uint8_t *data = bytes < 0 ? nullptr : static_cast<uint8_t *>(Mem_Alloc(pool, static_cast<uint32_t>(bytes)));
    if (data == nullptr) {
        // The pitch is set before the allocation is tried; the rectangle stays.
        if (width >= 1 && pitch <= INT32_MAX) m->pitch = static_cast<int32_t>(pitch);
        m->data = nullptr;
        return LMV_ERR_NO_MEMORY;
    }
    Mem_Set(data, 0, static_cast<uint32_t>(bytes));  // padding the host may see stays defined
    m->data = data;
    m->pitch = static_cast<int32_t>(pitch);
    m->left = r->left;
    m->top = r->top;
    m->right = r->right;
    m->bottom = r->bottom;
    return 0;
}

void PmrMask_Free(MemPool *pool, LmvMask *m) {
    if (m->data != nullptr) Mem_Free(pool, m->data);
    *m = LmvMask{};
}

void PmrMask_Fill(LmvMask *m, uint8_t value) {
    const int64_t bytes = static_cast<int64_t>(m->pitch) * (static_cast<int64_t>(m->bottom) - m->top);
    // The fill is one run over pitch times rows, padding included; an empty mask or an oversized
    // product leaves the pixels as they were.
    if (m->data == nullptr || bytes <= 0 || bytes > static_cast<int64_t>(MEM_MAX_REQUEST)) return;
    Mem_Set(m->data, value, static_cast<uint32_t>(bytes));
}

namespace {

uint8_t *MaskAt(const LmvMask *m, int32_t x, int32_t y) {
    // Takes image coordinates: with left 10, top 20 and pitch 8, pixel (12, 21) is at offset 1 * 8
    // + 2 = 10. Nothing is checked, so the pixel must lie in the mask.
    return m->data + static_cast<ptrdiff_t>(y - m->top) * m->pitch + (x - m->left);
}

}  // namespace

void PmrMask_CopyOverlap(const LmvMask *src, LmvMask *dst) {
    const LmvRect r = PmrMath_RectIntersect({src->left, src->top, src->right, src->bottom},
                                            {dst->left, dst->top, dst->right, dst->bottom});
    // Pixels of dst outside the overlap keep their values.
    if (PmrRect_IsEmpty(r)) return;
    PmrImg_CopyPlaneRows(MaskAt(dst, r.left, r.top), dst->pitch, MaskAt(src, r.left, r.top), src->pitch,
                         r.right - r.left, r.bottom - r.top);
}

PmrPlane *PmrMask_AsPlane(PmrPlane *out, const LmvMask *m) {
    *out = PmrPlane{m->data, m->pitch, m->right - m->left, m->bottom - m->top};
    return out;
}

LmvMask *PmrMask_SubView(LmvMask *out, const LmvMask *m, const LmvRect *r) {
    const LmvRect in = PmrMath_RectIntersect({m->left, m->top, m->right, m->bottom}, *r);
    // Built in a local first, so out may be the same mask as m.
    LmvMask view;
    view.data = MaskAt(m, in.left, in.top);
    view.pitch = m->pitch;
    view.left = in.left;
    view.top = in.top;
    view.right = in.right;
    view.bottom = in.bottom;
    *out = view;
    return out;
}

LmvMask *PmrMask_ShiftTopLeft(LmvMask *out, const LmvMask *m, int32_t dx, int32_t dy) {
    // Only the corner moves; data, pitch, right and bottom stay, so a dx of 2 makes the mask 2
    // columns narrower.
    LmvMask shifted = *m;
    shifted.left += dx;
    shifted.top += dy;
    *out = shifted;
    return out;
}

LmvRect *PmrMask_BoundsWhere(LmvRect *out, const LmvMask *m, PmrMaskPredicate pred, int32_t value) {
    const int32_t w = m->right - m->left, h = m->bottom - m->top;
    int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = -1, maxY = -1;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t *row = m->data + static_cast<ptrdiff_t>(y) * m->pitch;
        for (int32_t x = 0; x < w; ++x) {
            const bool counts = pred != nullptr ? pred(row[x], value) != 0 : row[x] == value;
            if (!counts) continue;
            if (x < minX) minX = x;
            if (x > maxX) maxX = x;
            if (y < minY) minY = y;
            if (y > maxY) maxY = y;
        }
    }
    if (maxX < 0)
        *out = LmvRect{m->right, m->bottom, m->left + 1, m->top + 1};
    else
        *out = LmvRect{m->left + minX, m->top + minY, m->left + maxX + 1, m->top + maxY + 1};
    return out;
}
