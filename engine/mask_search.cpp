// Nearest set sample and region copy on 8-bit masks.
#include "engine/mask_search.h"

#include <stddef.h>

#include "memory/mem.h"

namespace {

// Finds a set sample by trying rows ever further above and below a start point, and copies the
// connected region around a seed from one 8-bit mask to another. The position the search writes
// serves as the seed of the copy, which checks it against the mask because the search can also end
// without a hit.
inline const uint8_t *RowOf(const uint8_t *data, int32_t pitch, int32_t y) {
    return data + static_cast<ptrdiff_t>(pitch) * y;
}

struct Cell {
    int32_t x, y;
};

}  // namespace

void _FindNearestMaskPixel(const uint8_t *data, int32_t pitch, int32_t width, int32_t height, int32_t x,
                           int32_t y, int32_t *outX, int32_t *outY) {
    int32_t ansX = x;
    const int32_t rings = width / 2;
    if (rings >= 1) {
        int32_t c = x;
        // Pass k reads rows y - k and y + k over columns x - k to x + k, clipped to the mask: x =
        // 5 and k = 2 give columns 3 to 7. The leftmost hit of a pass wins, and the upper row wins
        // within a column.
        for (int32_t k = 0; k < rings; ++k) {
            const int64_t lo = static_cast<int64_t>(x) - k;
            const int64_t hi = static_cast<int64_t>(x) + k + 1;
            c = static_cast<int32_t>(lo > 0 ? lo : 0);
            const int32_t end = static_cast<int32_t>(hi < width ? hi : width);
            // Both rows must lie inside the mask: a centre outside it reads nothing.
            const int64_t top = static_cast<int64_t>(y) - k;
            const int64_t bottom = static_cast<int64_t>(y) + k;
            const bool topInside = top >= 0 && top < height;
            const bool bottomInside = bottom >= 0 && bottom < height;
            const uint8_t *topRow = topInside ? RowOf(data, pitch, static_cast<int32_t>(top)) : nullptr;
            const uint8_t *bottomRow = bottomInside ? RowOf(data, pitch, static_cast<int32_t>(bottom)) : nullptr;
            for (; c < end; ++c) {
                if (topRow != nullptr && topRow[c] != 0) {
                    *outX = c;
                    *outY = static_cast<int32_t>(top);
                    return;
                }
                if (bottomRow != nullptr && bottomRow[c] != 0) {
                    *outX = c;
                    *outY = static_cast<int32_t>(bottom);
                    return;
                }
            }
        }
        ansX = c;
    }
    *outX = ansX;
    *outY = y;
}

int32_t _FloodCopyMaskRegion(MemPool *mem, const uint8_t *src, int32_t srcPitch, int32_t width, int32_t height,
                             int32_t seedX, int32_t seedY, uint8_t *dst, int32_t dstPitch, LmvRect *bounds) {
    if (height > 0 && dstPitch > 0) {
        // The clearing must come first: visit takes a nonzero dst sample as already copied, so
        // leftovers from an earlier face would block the fill.
        for (int32_t y = 0; y < height; ++y) Mem_Set(dst + static_cast<ptrdiff_t>(dstPitch) * y, 0, static_cast<uint32_t>(dstPitch));
    }
    int32_t minX = seedX, minY = seedY, maxX = seedX, maxY = seedY;
    // An empty mask still asks for one cell, so a null result can be read as lack of memory.
    const uint64_t cells = (width > 0 && height > 0) ? static_cast<uint64_t>(width) * static_cast<uint64_t>(height) : 1;
    Cell *stack = Mem_AllocArray<Cell>(mem, cells);
    if (stack == nullptr) return LMV_ERR_NO_MEMORY;

    // A sample is marked (copied) when it is pushed, so each enters the stack
    // once and the stack never needs more than one entry per sample.
    uint64_t top = 0;
    auto visit = [&](int32_t cx, int32_t cy) {
        const uint8_t s = RowOf(src, srcPitch, cy)[cx];
        uint8_t *d = dst + static_cast<ptrdiff_t>(dstPitch) * cy + cx;
        if (s == 0 || *d != 0) return;
        *d = s;
        stack[top++] = Cell{cx, cy};
    };
    // A search without a hit can give a seed outside the mask: width 8 and x = 6 end the last pass
    // (k = 3) at column 8. Nothing is pushed then, dst stays cleared and the result is still 0.
    if (seedX >= 0 && seedY >= 0 && seedX < width && seedY < height) visit(seedX, seedY);
    while (top > 0) {
        const Cell c = stack[--top];
        if (c.x < minX) minX = c.x;
        if (c.x > maxX) maxX = c.x;
        if (c.y < minY) minY = c.y;
        if (c.y > maxY) maxY = c.y;
        if (c.x > 0) visit(c.x - 1, c.y);
        if (c.x + 1 < width) visit(c.x + 1, c.y);
        if (c.y > 0) visit(c.x, c.y - 1);
        if (c.y + 1 < height) visit(c.x, c.y + 1);
    }
    Mem_Free(mem, stack);
    // Right and bottom are exclusive, hence the + 1.
    if (bounds != nullptr) *bounds = LmvRect{minX, minY, maxX + 1, maxY + 1};
    return 0;
}
