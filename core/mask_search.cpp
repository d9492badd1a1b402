// Nearest set sample and region copy on 8-bit masks.
#include "core/mask_search.h"

#include <stddef.h>

#include "core/flood4.h"
#include "core/common.h"
#include "memory/mem.h"

namespace {

// The pitch is widened before the multiply, so the row offset of a large mask is not computed in
// 32 bits.
inline const uint8_t *RowOf(const uint8_t *data, int32_t pitch, int32_t y) {
    return data + static_cast<ptrdiff_t>(pitch) * y;
}

}  // namespace

void _FindNearestMaskPixel(const uint8_t *data, int32_t pitch, int32_t width, int32_t height, int32_t x,
                           int32_t y, int32_t *outX, int32_t *outY) {
    int32_t ansX = x;
    // A mask narrower than two columns has no rings: nothing is read and the centre itself is
    // returned.
    const int32_t rings = width / 2;
    if (rings >= 1) {
        int32_t c = x;
        for (int32_t k = 0; k < rings; ++k) {
            // The column span x - k to x + k is computed in 64 bits and then clipped, so a centre
            // near the int32 limits does not overflow. A span wholly outside the mask leaves the
            // scan loop empty.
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
                // Within a ring the smaller column wins, and at equal columns the upper row does;
                // the first hit ends the search.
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
        // The stop column is one past the last one scanned. With width 8 and x = 4 the last ring
        // has k = 3, its end is 8 and outX becomes 8, which is no valid column, so callers must
        // not take the result for a set sample.
        ansX = c;
    }
    *outX = ansX;
    *outY = y;
}

int32_t _FloodCopyMaskRegion(MemPool *mem, const uint8_t *src, int32_t srcPitch, int32_t width, int32_t height,
                             int32_t seedX, int32_t seedY, uint8_t *dst, int32_t dstPitch, LmvRect *bounds) {
    if (height > 0 && dstPitch > 0) {
        // The clear is required, since a nonzero byte in dst is what marks a sample as visited. It
        // covers the whole pitch, so row padding is zeroed too.
        for (int32_t y = 0; y < height; ++y) Mem_Set(dst + static_cast<ptrdiff_t>(dstPitch) * y, 0, static_cast<uint32_t>(dstPitch));
    }
    // An empty mask still asks for one cell; _Flood4 then rejects any seed and copies nothing.
    const uint64_t cells = (width > 0 && height > 0) ? static_cast<uint64_t>(width) * static_cast<uint64_t>(height) : 1;
    FloodCell *stack = Mem_AllocArray<FloodCell>(mem, cells);
    if (stack == nullptr) return TERNAVO_ERR_NO_MEMORY;
    // A sample is marked by its copy, so a copied one is not taken again.
    const FloodBounds b = _Flood4(width, height, seedX, seedY, stack, static_cast<int64_t>(cells),
                                  [&](int32_t x, int32_t y) {
                                      const uint8_t s = RowOf(src, srcPitch, y)[x];
                                      uint8_t *d = dst + static_cast<ptrdiff_t>(dstPitch) * y + x;
                                      // Unset samples stop the flood, and copied ones are refused
                                      // because their value in dst is nonzero.
                                      if (s == 0 || *d != 0) return false;
                                      *d = s;
                                      return true;
                                  });
    Mem_Free(mem, stack);
    // The flood's inclusive maxima become exclusive edges: a seed at (5, 3) with nothing copied
    // gives {5, 3, 6, 4}.
    if (bounds != nullptr) *bounds = LmvRect{b.minX, b.minY, b.maxX + 1, b.maxY + 1};
    return 0;
}
