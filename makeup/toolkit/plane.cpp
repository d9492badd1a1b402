// 8-bit planes: allocation, copy, fill, bounds and views.
#include "makeup/toolkit/pmr_plane.h"

int64_t PmrImg_BlockBytes(int64_t pitch, int64_t rows) {
    if (pitch < 1 || rows < 1) return -1;
    const int64_t bytes = pitch * rows;  // both fit 32 bits, so this cannot wrap
    return bytes > static_cast<int64_t>(MEM_MAX_REQUEST) ? -1 : bytes;
}

int32_t PmrImg_AllocPlane(MemPool *pool, PmrPlane *out, int32_t width, int32_t height) {
    // Widening to 64 bits comes first because rounding up a width near the 32-bit maximum would
    // overflow; a width of 5 gives a pitch of 8.
    const int64_t pitch = (static_cast<int64_t>(width) + 3) & ~int64_t{3};
    const int64_t bytes = width < 1 ? -1 : PmrImg_BlockBytes(pitch, height);
    uint8_t *data = bytes < 0 ? nullptr : static_cast<uint8_t *>(Mem_Alloc(pool, static_cast<uint32_t>(bytes)));
    if (data == nullptr) {
        // Only data is reset on failure; pitch, width and height keep their previous values, so
        // callers must test data or the result.
        out->data = nullptr;
        return LMV_ERR_NO_MEMORY;
    }
    Mem_Set(data, 0, static_cast<uint32_t>(bytes));
    out->data = data;
    out->pitch = static_cast<int32_t>(pitch);
    out->width = width;
    out->height = height;
    return 0;
}

void PmrImg_FreePlane(MemPool *pool, PmrPlane *p) {
    if (p == nullptr) return;
    if (p->data != nullptr) Mem_Free(pool, p->data);
    p->data = nullptr;
}

int32_t PmrImg_CopyPlane(const PmrPlane *src, PmrPlane *dst) {
    if (src->width != dst->width || src->height != dst->height) return PMR_ERR_PLANE_COPY;
    // Tested after the sizes, so planes sharing a buffer still fail when their dimensions differ.
    if (src == dst || src->data == dst->data) return 0;
    PmrImg_CopyPlaneRows(dst->data, dst->pitch, src->data, src->pitch, src->width, src->height);
    return 0;
}

void PmrImg_FillPlane(PmrPlane *p, uint8_t value) {
    // A negative width would become a huge unsigned length in Mem_Set.
    if (p->width <= 0) return;
    // Going row by row leaves the bytes between width and pitch untouched, which matters when the
    // plane is a window into a wider buffer.
    for (int32_t y = 0; y < p->height; ++y)
        Mem_Set(p->data + static_cast<ptrdiff_t>(y) * p->pitch, value, static_cast<uint32_t>(p->width));
}

namespace {

bool RowDiffers(const uint8_t *row, int32_t width, int32_t background) {
    for (int32_t x = 0; x < width; ++x)
        if (row[x] != background) return true;
    return false;
}

}  // namespace

LmvRect PmrImg_PlaneBoundsNot(const PmrPlane *p, int32_t background) {
    const int32_t w = p->width, h = p->height;
    auto row = [&](int32_t y) { return p->data + static_cast<ptrdiff_t>(y) * p->pitch; };
    int32_t top = 0;
    while (top < h && !RowDiffers(row(top), w, background)) ++top;
    // Bottom equals top here, so PmrRect_IsEmpty reports the box as empty.
    if (top == h) return {w, h, 1, h};
    int32_t bottom = h - 1;
    while (bottom > top && !RowDiffers(row(bottom), w, background)) --bottom;
    // Both start values get replaced, since row top holds at least one differing pixel. Differing
    // pixels at (2, 1) and (5, 3) alone give {2, 1, 6, 4}.
    int32_t left = w, right = -1;
    for (int32_t y = top; y <= bottom; ++y) {
        const uint8_t *r = row(y);
        for (int32_t x = 0; x < w; ++x) {
            if (r[x] == background) continue;
            if (x < left) left = x;
            if (x > right) right = x;
        }
    }
    return {left, top, right + 1, bottom + 1};
}

// The image borrows the plane's pixels, and entries 1 to 3 of plane and pitch are not written.
void PmrImg_PlaneAsImage(const PmrPlane *p, PmrImage *out) {
    out->format = 0x10100011u;
    out->width = p->width;
    out->height = p->height;
    out->plane[0] = p->data;
    out->pitch[0] = p->pitch;
}

void PmrImg_ImageAsPlane(const PmrImage *img, PmrPlane *out) {
    // Compares the internal code, so an unresolved 0x11 also yields the empty plane with null
    // data.
    if (img->format != 0x10100011u) {
        *out = PmrPlane{};
        return;
    }
    out->data = img->plane[0];
    out->pitch = img->pitch[0];
    out->width = img->width;
    out->height = img->height;
}

void PmrImg_CopyPlaneRows(uint8_t *dst, int32_t dstPitch, const uint8_t *src, int32_t srcPitch,
                          int32_t rowBytes, int32_t rows) {
    Mem_CopyRows(dst, dstPitch, src, srcPitch, rowBytes, rows);
}
