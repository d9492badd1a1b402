// Region growth of the colour model: from each kept sample, flood the
// samples of similar colour inside the face ellipse, scoring closeness.
#include "memory/mem.h"
#include "skin_engine/skin_mask/skin_mask.h"

using namespace mrv_skin;

// Floods from `pos` with an explicit stack, raising `mask` to the closeness score wherever the
// colour matches. `ax2` and `ay2` must be at least 1, since both serve as divisors, and `visited`
// must match the mask's size.
void MrvSkin_GrowRegion(const MrvImage *reduced, MrvSamplePos pos, uint32_t colour, MrvSamplePos centre,
                        int64_t ax2, int64_t ay2, MrvPlane *mask, void *stackMem, int32_t stackBytes,
                        MrvPlane *visited, int32_t *visitedCount) {
    int64_t t, kx, ky;
    // Integer form of dx²/ax2 + dy²/ay2 < 1, scaled by 64 times the larger axis. With ax2 = 400
    // and ay2 = 100, t = 25600, kx = 64, ky = 256: straight below the centre, dy = 9 gives 20736
    // (inside) and dy = 10 gives 25600 (outside).
    if (ax2 > ay2) {
        t = 64 * ax2;
        kx = 64;
        ky = 64 * ax2 / ay2;
    } else {
        t = 64 * ay2;
        ky = 64;
        kx = 64 * ay2 / ax2;
    }
    Cell *stack = static_cast<Cell *>(stackMem);
    const int64_t capacity = stackBytes / static_cast<int32_t>(sizeof(Cell));
    const int32_t w = mask->width, h = mask->height;
    int32_t count = 0;
    int64_t top = 0;
    // Visited and counted when pushed: each sample enters the stack once.
    auto visit = [&](int32_t x, int32_t y) {
        uint8_t *v = At(*visited, x, y);
        if (*v != 0 || top >= capacity) return;
        *v = 255;
        ++count;
        stack[top++] = Cell{x, y};
    };
    if (pos.x >= 0 && pos.y >= 0 && pos.x < w && pos.y < h) visit(pos.x, pos.y);
    while (top > 0) {
        const Cell c = stack[--top];
        uint8_t *s = At(*mask, c.x, c.y);
        // Samples already at 220 or more end the flood here: they are neither rescored nor
        // expanded.
        if (*s >= 220) continue;
        const int64_t dx = c.x - centre.x, dy = c.y - centre.y;
        if (kx * dx * dx + ky * dy * dy >= t) continue;
        const uint8_t *p = reduced->data + static_cast<ptrdiff_t>(reduced->pitch[0]) * c.y + 3 * static_cast<ptrdiff_t>(c.x);
        const int32_t score = 255 - Distance(p[0], p[1], p[2], colour);
        // The score stays signed because a large distance makes it negative. Differences of 16, 3
        // and 4 in Y, U and V give 8 + 18 + 64 = 90, so 165. A lower score than the stored one
        // stops the flood, so overlapping growths keep the maximum; a tie carries on.
        if (score < 64 || score < *s) continue;
        *s = static_cast<uint8_t>(score);
        if (c.y + 1 < h) visit(c.x, c.y + 1);
        if (c.x > 0) visit(c.x - 1, c.y);
        if (c.x + 1 < w) visit(c.x + 1, c.y);
        if (c.y > 0) visit(c.x, c.y - 1);
    }
    *visitedCount = count;
}

int32_t MrvSkin_GrowRegions(MemPool *mem, const MrvImage *reduced, MrvPlane *mask, const MrvColourSamples *list,
                            MrvSamplePos centre, int64_t ax2, int64_t ay2) {
    if (list->count < 1) return LMV_ERR_NOTHING_TO_DO;
    // Keeps zero divisors out of the growth; the mask stays as it was.
    if (ax2 < 1 || ay2 < 1 || mask->width < 1 || mask->height < 1) return 0;
    const uint64_t cells = static_cast<uint64_t>(mask->width) * static_cast<uint64_t>(mask->height);
    Cell *stack = Mem_AllocArray<Cell>(mem, cells);
    MrvPlane visited{};
    if (stack == nullptr || MrvPlane_Create(mem, &visited, mask->width, mask->height) != 0) {
        Mem_Free(mem, stack);
        return LMV_ERR_NO_MEMORY;
    }
    const int64_t bytes = static_cast<int64_t>(cells * sizeof(Cell));
    // One cell per sample is enough for a growth, as none is pushed twice; the byte count is
    // capped to fit the int32 parameter.
    const int32_t stackBytes = static_cast<int32_t>(bytes < INT32_MAX ? bytes : INT32_MAX);
    // A growth that stopped at its seed leaves its mark for the next one.
    int32_t visitedCount = 255;
    for (int32_t i = 0; i < list->count; ++i) {
        // The starting 255 forces a clear before the first growth.
        if (visitedCount > 1) MrvPlane_Fill(&visited, 0);
        MrvSkin_GrowRegion(reduced, list->points[i], list->colours[i], centre, ax2, ay2, mask, stack, stackBytes,
                           &visited, &visitedCount);
    }
    MrvPlane_Free(mem, &visited);
    Mem_Free(mem, stack);
    return 0;
}
