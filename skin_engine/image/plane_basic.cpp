// Plane records, rectangles, copies and fills.
#include "memory/mem.h"
#include "skin_engine/image/plane.h"

namespace {
inline uint8_t *RowOf(const MrvPlane *p, int32_t y) { return p->data + static_cast<ptrdiff_t>(p->pitch) * y; }
}  // namespace

void MrvPlane_CopyRows(uint8_t *dst, int32_t dstPitch, const uint8_t *src, int32_t srcPitch, int32_t rowBytes,
                       int32_t rows) {
    // Equal pointers count as already copied, even if the two pitches differ.
    if (dst == src) return;
    Mem_CopyRows(dst, dstPitch, src, srcPitch, rowBytes, rows);
}

// Left and top are only raised, right and bottom only lowered. A rect wholly outside the bounds
// therefore comes out inverted: columns 10 to 20 clamped to right = 5 give left 10 and right 5.
void MrvPlane_ClampRect(int32_t rect[4], int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (rect[0] < left) rect[0] = left;
    if (rect[1] < top) rect[1] = top;
    if (rect[2] > right) rect[2] = right;
    if (rect[3] > bottom) rect[3] = bottom;
}

int32_t *MrvPlane_UnionRect(int32_t out[4], const int32_t a[4], const int32_t b[4]) {
    // Collected in r before writing, so out may be a or b. Empty boxes get no special case: {0, 0,
    // 0, 0} pulls the union to the origin.
    const int32_t r[4] = {a[0] < b[0] ? a[0] : b[0], a[1] < b[1] ? a[1] : b[1], a[2] > b[2] ? a[2] : b[2],
                          a[3] > b[3] ? a[3] : b[3]};
    for (int i = 0; i < 4; ++i) out[i] = r[i];
    return out;
}

int32_t MrvPlane_Create(MemPool *mem, MrvPlane *p, int32_t width, int32_t height) {
    if (p == nullptr) return LMV_ERR_INVALID_PARAM;
    // A buffer still held by p is not released here, so free a plane before creating it again.
    p->data = nullptr;
    // A 0-byte allocation is null, so a side below 1 cannot make a plane.
    if (width < 1 || height < 1) return LMV_ERR_NO_MEMORY;
    // Width 5 gives pitch 8. In 64 bits a width near INT32_MAX rounds up without overflow and is
    // then refused by the next check.
    const int64_t pitch = (static_cast<int64_t>(width) + 3) & ~int64_t{3};
    if (pitch > INT32_MAX) return LMV_ERR_NO_MEMORY;
    p->data = Mem_AllocArray<uint8_t>(mem, static_cast<uint64_t>(pitch) * static_cast<uint64_t>(height));
    if (p->data == nullptr) return LMV_ERR_NO_MEMORY;
    p->width = width;
    p->height = height;
    p->pitch = static_cast<int32_t>(pitch);
    for (int32_t &r : p->rect) r = 0;
    return 0;
}

void MrvPlane_Free(MemPool *mem, MrvPlane *p) {
    // Clearing data below makes a second call do nothing; the sizes and rect keep their old
    // values.
    if (p == nullptr || p->data == nullptr) return;
    Mem_Free(mem, p->data);
    p->data = nullptr;
}

int32_t MrvPlane_Copy(const MrvPlane *src, MrvPlane *dst) {
    if (src->width != dst->width || src->height != dst->height) return LMV_ERR_IMAGE_MISMATCH;
    // Sizes are compared first, so records that share data but differ in size still report a
    // mismatch.
    if (src == dst || src->data == dst->data) return 0;
    Mem_CopyRows(dst->data, dst->pitch, src->data, src->pitch, src->width, src->height);
    for (int i = 0; i < 4; ++i) dst->rect[i] = src->rect[i];
    return 0;
}

void MrvPlane_Fill(MrvPlane *p, uint8_t value) {
    // Goes row by row, so the padding between width and pitch is not written.
    for (int32_t y = 0; y < p->height; ++y) Mem_Set(RowOf(p, y), value, static_cast<uint32_t>(p->width));
}
