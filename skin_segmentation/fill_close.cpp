// Hole filling inside the skin and the closing of the outline.
#include "skin_segmentation/dlx_internal.h"

namespace {
}  // namespace

// Labels the connected regions whose value is 255 - v and paints 255 over those that stay clear of
// the border, editing mask32 in place through 32-bit rows. With v = 255 the zero-valued regions
// are the candidates.
int32_t DLX_FillHoles(MemPool *mem, DlxBuffer *mask32, int32_t v) {
    if (mask32 == nullptr) return DLX_ERR_NULLARG;
    const int32_t W = mask32->width, H = mask32->height;
    DlxBuffer *labels = DLX_BufferCreate(mem, W, H, 32, 1);
    if (labels == nullptr) return DLX_ERR_NOMEM;
    DlxComponent *comps = nullptr;
    const int32_t count = DLX_LabelComponents(mem, mask32, 255 - v, labels, &comps);
    for (int32_t i = 0; i < count; ++i) {
        const DlxComponent &c = comps[i];
        // A region reaching into the outer two rows or columns is left alone. With W = 100, maxX =
        // 97 can still be filled while maxX = 98 is skipped.
        if (c.minX < 2 || c.minY < 2 || c.maxX >= W - 2 || c.maxY >= H - 2) continue;
        for (int32_t y = c.minY; y <= c.maxY; ++y) {
            const int32_t *l = DlxRow32(labels, y);
            int32_t *m = DlxRow32(mask32, y);
            for (int32_t x = c.minX; x <= c.maxX; ++x)
                if (l[x] == c.label) m[x] = 255;
        }
    }
    Mem_Free(mem, comps);
    DLX_BufferFree(mem, &labels);
    // A negative count is an error code from the labelling. The loop above does not run for it,
    // and the code goes to the caller once both allocations are released.
    return count < 0 ? count : 0;
}

int32_t DLX_CloseMask(MemPool *mem, DlxBuffer *mask, int32_t r) {
    if (mask == nullptr) return DLX_ERR_NULLARG;
    if (r < 0) r = 0;
    const int32_t W = mask->width, H = mask->height;
    // The margin of r on every side keeps the dilation from being cut off at the image edge and
    // gives the erosion a full window for every image pixel. W = 10 with r = 3 gives PW = 16.
    const int32_t PW = W + 2 * r, PH = H + 2 * r;
    DlxBuffer *a = DLX_BufferCreate(mem, PW, PH, 8, 1);
    DlxBuffer *b = DLX_BufferCreate(mem, PW, PH, 8, 1);
    if (a == nullptr || b == nullptr) {
        DLX_BufferFree(mem, &a);
        DLX_BufferFree(mem, &b);
        return DLX_ERR_NOMEM;
    }
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) a->rows[y + r][x + r] = mask->rows[y][x];
    auto window = [&](const DlxBuffer *src, DlxBuffer *dst, bool dilate) {
        for (int32_t y = 0; y < PH; ++y) {
            for (int32_t x = 0; x < PW; ++x) {
                uint8_t best = dilate ? 0 : 255;
                for (int32_t yy = DlxMax(0, y - r); yy <= DlxMin(PH - 1, y + r); ++yy)
                    for (int32_t xx = DlxMax(0, x - r); xx <= DlxMin(PW - 1, x + r); ++xx) {
                        const uint8_t s = src->rows[yy][xx];
                        best = dilate ? (s > best ? s : best) : (s < best ? s : best);
                    }
                dst->rows[y][x] = best;
            }
        }
    };
    // Dilating before eroding is what closes gaps, up to 2 * r pixels between straight edges; the
    // reverse order would remove thin parts instead. Two buffers are needed because a window still
    // reads neighbours that an in-place pass would have overwritten.
    window(a, b, true);
    window(b, a, false);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) mask->rows[y][x] = a->rows[y + r][x + r];
    DLX_BufferFree(mem, &a);
    DLX_BufferFree(mem, &b);
    return 0;
}
