// Region operations on a finished mask: box smoothing, cutting one face's
// regions out, and walking the regions one by one with a visited bit.
#include "memory/mem.h"
#include "skin_engine/skin_mask/skin_mask.h"

using namespace mrv_skin;

// Smooths dst in place, after copying src into it when the two differ. The rect grows by n / 2 on
// each side because the mean spreads values that far: n = 5 adds 2 samples, clipped to the plane.
int32_t MrvPlane_BoxSmooth(MemPool *mem, MrvPlane *src, MrvPlane *dst, int32_t n) {
    if (src != dst) {
        const int32_t r = MrvPlane_Copy(src, dst);
        if (r != 0) return r;
    }
    const int32_t h = n / 2;
    dst->rect[0] -= h;
    dst->rect[1] -= h;
    dst->rect[2] += h;
    dst->rect[3] += h;
    MrvPlane_ClampRect(dst->rect, 0, 0, dst->width, dst->height);
    const int32_t w = dst->rect[2] - dst->rect[0], hh = dst->rect[3] - dst->rect[1];
    // An empty rect has nothing to smooth and counts as success.
    if (w < 1 || hh < 1) return 0;
    // Windows are clipped at the rect: the area outside it is not mixed in.
    uint8_t *origin = At(*dst, dst->rect[0], dst->rect[1]);
    return MrvPlane_BoxMean(mem, origin, dst->pitch, MRV_KIND_U8, origin, dst->pitch, MRV_KIND_U8, w, hh, n);
}

// Moves the region around (x, y) with its values unchanged, then widens dst's rect to include it.
// Samples land at the same coordinates, so dst must be at least as large as src. A seed off the
// plane or on a zero sample moves nothing and returns 0.
int32_t MrvSkin_MoveRegion(MemPool *mem, MrvPlane *src, MrvPlane *dst, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= src->width || y >= src->height || *At(*src, x, y) == 0) return 0;
    Cell *stack = Mem_AllocArray<Cell>(mem, static_cast<uint64_t>(src->width) * static_cast<uint64_t>(src->height));
    if (stack == nullptr) return LMV_ERR_NO_MEMORY;
    // Moved, and so cleared in src, when taken.
    const int64_t cells = static_cast<int64_t>(src->width) * src->height;
    // Clearing the source sample doubles as the visited mark, so no second buffer is needed.
    const FloodBounds b = _Flood4(src->width, src->height, x, y, stack, cells, [&](int32_t cx, int32_t cy) {
        uint8_t *s = At(*src, cx, cy);
        if (*s == 0) return false;
        *At(*dst, cx, cy) = *s;
        *s = 0;
        return true;
    });
    Mem_Free(mem, stack);
    const int32_t box[4] = {b.minX, b.minY, b.maxX + 1, b.maxY + 1};
    // Copied first, because the union writes to dst->rect, which is also one of its inputs.
    const int32_t old[4] = {dst->rect[0], dst->rect[1], dst->rect[2], dst->rect[3]};
    MrvPlane_UnionRect(dst->rect, old, box);
    return 0;
}

// Scans an ellipse around the rect's centre, with a quarter of each side as its half axes. A
// non-zero sample there pulls its whole region into dst, even the parts beyond the ellipse or the
// rect, and mask loses that region.
int32_t MrvSkin_FaceRegionFromMask(MemPool *mem, MrvPlane *mask, MrvPlane *dst, const LmvRect *rect) {
    const int64_t ax = (static_cast<int64_t>(rect->right) - rect->left) / 4;
    const int64_t ay = (static_cast<int64_t>(rect->bottom) - rect->top) / 4;
    const int32_t cx = static_cast<int32_t>((static_cast<int64_t>(rect->left) + rect->right) / 2);
    const int32_t cy = static_cast<int32_t>((static_cast<int64_t>(rect->top) + rect->bottom) / 2);
    MrvPlane_Fill(dst, 0);
    // The rect starts empty at the centre. If nothing is moved it stays empty, and the check at
    // the end reports that.
    dst->rect[0] = cx;
    dst->rect[1] = cy;
    dst->rect[2] = cx;
    dst->rect[3] = cy;
    // A rect under 4 samples on a side has no inner ellipse.
    if (ax < 1 || ay < 1) return MRV_ERR_EMPTY_REGION;
    // The ellipse test runs in integers, with the smaller factor fixed at 256. A 40 x 80 rect
    // gives ax = 10, ay = 20, t = 102400, kx = 1024 and ky = 256. An offset of 9 along x gives
    // 82944 and passes; 10 gives exactly t and does not.
    const int64_t a2 = ax * ax, b2 = ay * ay;
    int64_t t, kx, ky;
    if (a2 < b2) {
        t = 256 * b2;
        kx = t / a2;
        ky = 256;
    } else {
        t = 256 * a2;
        kx = 256;
        ky = t / b2;
    }
    const int32_t x0 = rect->left > 0 ? rect->left : 0, y0 = rect->top > 0 ? rect->top : 0;
    const int32_t x1 = rect->right < mask->width ? rect->right : mask->width;
    const int32_t y1 = rect->bottom < mask->height ? rect->bottom : mask->height;
    for (int32_t y = y0; y < y1; ++y) {
        const int64_t ey = ky * (y - cy) * (y - cy);
        for (int32_t x = x0; x < x1; ++x) {
            // Samples moved earlier are zero by now, so a region is not moved a second time.
            if (kx * (x - cx) * (x - cx) + ey >= t || *At(*mask, x, y) == 0) continue;
            // A region that could not be moved is a failure, not an empty face.
            if (MrvSkin_MoveRegion(mem, mask, dst, x, y) != 0) return LMV_ERR_NO_MEMORY;
        }
    }
    if (dst->rect[2] <= dst->rect[0] || dst->rect[3] <= dst->rect[1]) return MRV_ERR_EMPTY_REGION;
    return 0;
}

namespace {

// The lowest bit is the visited mark, so only even, non-zero values are open. 254 can be taken and
// becomes 255; an odd value reads as already visited.
inline bool Candidate(uint8_t s) { return s != 0 && (s & 1) == 0; }

}  // namespace

// Copies one region of even samples into dst and sets the mark bit on them in src. Returns the
// number of samples, 0 if the seed is refused, and puts the sum of their unmarked values in *sum
// when that is given. The caller supplies the stack and its size in bytes.
int32_t MrvPlane_CopyRegion(MrvPlane *src, MrvPlane *dst, int32_t x, int32_t y, int32_t *sum, void *stackMem,
                            int32_t stackBytes) {
    Cell *stack = static_cast<Cell *>(stackMem);
    const int64_t capacity = stackBytes / static_cast<int32_t>(sizeof(Cell));
    // Neighbours are taken inside src's rect grown by 4 and inside the plane.
    const int32_t lx = src->rect[0] - 4 > 0 ? src->rect[0] - 4 : 0;
    const int32_t ly = src->rect[1] - 4 > 0 ? src->rect[1] - 4 : 0;
    const int32_t hx = src->rect[2] + 4 < src->width ? src->rect[2] + 4 : src->width;
    const int32_t hy = src->rect[3] + 4 < src->height ? src->rect[3] + 4 : src->height;
    int32_t count = 0, total = 0;
    // Inclusive corners while the region grows; 1 is added to the far ones when the rect is
    // written.
    int32_t box[4] = {x, y, x, y};
    int64_t top = 0;
    // Copied and marked when pushed, so each sample enters the stack once.
    auto take = [&](int32_t cx, int32_t cy) {
        // Tested before the mark is set, so a sample refused by a full stack stays unmarked.
        if (top >= capacity) return;
        uint8_t *s = At(*src, cx, cy);
        if (!Candidate(*s)) return;
        *At(*dst, cx, cy) = *s;
        ++count;
        total += *s;
        *s = static_cast<uint8_t>(*s | 1);
        stack[top++] = Cell{cx, cy};
    };
    // The seed is checked against the plane alone, while its neighbours must also lie within the
    // grown rect.
    if (x >= 0 && y >= 0 && x < src->width && y < src->height) take(x, y);
    while (top > 0) {
        const Cell c = stack[--top];
        if (c.x < box[0]) box[0] = c.x;
        if (c.y < box[1]) box[1] = c.y;
        if (c.x > box[2]) box[2] = c.x;
        if (c.y > box[3]) box[3] = c.y;
        if (c.y + 1 < hy) take(c.x, c.y + 1);
        if (c.x - 1 >= lx) take(c.x - 1, c.y);
        if (c.x + 1 < hx) take(c.x + 1, c.y);
        if (c.y - 1 >= ly) take(c.x, c.y - 1);
    }
    dst->rect[0] = box[0];
    dst->rect[1] = box[1];
    dst->rect[2] = box[2] + 1;
    dst->rect[3] = box[3] + 1;
    // Samples from the margin of 4 may have been copied, but the reported rect stays within src's
    // own.
    MrvPlane_ClampRect(dst->rect, src->rect[0], src->rect[1], src->rect[2], src->rect[3]);
    if (sum != nullptr) *sum = total;
    return count;
}

// Call it repeatedly with the same row variable to visit one region after another. It returns the
// region's sample count, or 0 when none is left or the stack cannot be allocated. Marks stay in
// src between calls, which keeps earlier regions from being found again; MrvPlane_ClearMark
// removes them.
int32_t MrvPlane_NextRegion(MemPool *mem, MrvPlane *src, MrvPlane *dst, int32_t *row, int32_t *sum) {
    const uint64_t entries = (static_cast<uint64_t>(src->height) + 8) * (static_cast<uint64_t>(src->width) + 8);
    Cell *stack = Mem_AllocArray<Cell>(mem, entries);
    if (stack == nullptr) return 0;
    const int32_t x0 = src->rect[0] > 0 ? src->rect[0] : 0;
    const int32_t x1 = src->rect[2] < src->width ? src->rect[2] : src->width;
    const int32_t y1 = src->rect[3] < src->height ? src->rect[3] : src->height;
    int32_t found = 0;
    // Resumes on the row of the last find, not the one after it, since another region may start
    // further along that row.
    for (int32_t y = *row > 0 ? *row : 0; y < y1 && found == 0; ++y) {
        for (int32_t x = x0; x < x1; ++x) {
            if (!Candidate(*At(*src, x, y))) continue;
            // dst is cleared only once a region is found, so a call that returns 0 leaves the
            // previous contents there.
            MrvPlane_Fill(dst, 0);
            const int64_t bytes = static_cast<int64_t>(entries * sizeof(Cell));
            found = MrvPlane_CopyRegion(src, dst, x, y, sum, stack,
                                        static_cast<int32_t>(bytes < INT32_MAX ? bytes : INT32_MAX));
            *row = y;
            break;
        }
    }
    Mem_Free(mem, stack);
    return found;
}

// Drops the mark bit over the rect plus the same margin of 4 that MrvPlane_CopyRegion may enter.
// Taken samples were even, so their values come back exactly: 200 was marked as 201 and is 200
// again.
void MrvPlane_ClearMark(MrvPlane *plane) {
    if (plane->rect[2] <= plane->rect[0] || plane->rect[3] <= plane->rect[1]) return;
    int32_t r[4] = {plane->rect[0] - 4, plane->rect[1] - 4, plane->rect[2] + 4, plane->rect[3] + 4};
    MrvPlane_ClampRect(r, 0, 0, plane->width, plane->height);
    for (int32_t y = r[1]; y < r[3]; ++y) {
        uint8_t *s = At(*plane, 0, y);
        for (int32_t x = r[0]; x < r[2]; ++x) s[x] = static_cast<uint8_t>(s[x] & 0xFE);
    }
}

// Creates out at the image size divided by targetScale and fills it by picking single mask
// samples, without blending. With scale 4 and targetScale 2, out column 5 stands for image column
// 10 and reads mask column 2.
int32_t MrvSkin_ResampleMask(MemPool *mem, const MrvPlane *mask, int32_t scale, int32_t targetScale, int32_t width,
                             int32_t height, MrvPlane *out) {
    if (targetScale < 1) return LMV_ERR_INVALID_PARAM;
    const int32_t r = MrvPlane_Create(mem, out, width / targetScale, height / targetScale);
    if (r != 0) return r;
    // A scale below 1 is taken as 1, which also keeps the divisions valid.
    const int64_t from = scale >= 1 ? scale : 1;
    for (int32_t y = 0; y < out->height; y++) {
        const int64_t my = static_cast<int64_t>(y) * targetScale / from;
        uint8_t *row = out->data + static_cast<ptrdiff_t>(y) * out->pitch;
        for (int32_t x = 0; x < out->width; x++) {
            const int64_t mx = static_cast<int64_t>(x) * targetScale / from;
            // Positions past the mask's edge, which rounding of the sizes can produce, read as 0.
            row[x] = (mx < mask->width && my < mask->height) ? mask->data[static_cast<ptrdiff_t>(my) * mask->pitch + mx]
                                                             : 0;
        }
    }
    out->rect[0] = out->rect[1] = 0;
    out->rect[2] = out->width;
    out->rect[3] = out->height;
    return 0;
}
