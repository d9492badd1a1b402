// Region search: the next 4-connected set of non-zero mask pixels, in raster
// order of its first pixel, moved with its own values into the region mask.
#include "memory/mem.h"
#include "skin_engine/seamless_clone/sea_internal.h"

namespace {

struct Point {
    int16_t x;
    int16_t y;
};

}  // namespace

int32_t SEA_NextRegion(MemPool *mem, MrvPlane *maskCopy, MrvPlane *regionMask, int32_t cursor[2]) {
    const MrvPlane &m = *maskCopy;
    const int32_t left = m.rect[0], top = m.rect[1], right = m.rect[2], bottom = m.rect[3];
    // Sides are at most 32767 (checked by the caller), so points fit int16.
    const int64_t capacity = static_cast<int64_t>(m.width) * m.height;
    MemGuard<Point> stack(mem, Mem_AllocArray<Point>(mem, static_cast<uint64_t>(capacity)));
    if (!stack) return LMV_ERR_NO_MEMORY;

    int32_t seedX = -1, seedY = -1;
    for (int32_t y = cursor[1] > top ? cursor[1] : top; y < bottom && seedX < 0; ++y) {
        const uint8_t *row = MrvPlane_At(m, 0, y);
        for (int32_t x = left; x < right; ++x) {
            if (row[x] != 0) {
                seedX = x;
                seedY = y;
                break;
            }
        }
    }
    if (seedX < 0) return 0;

    // Pushes stop a few entries short of the stack's end; what they leave out
    // comes back as a later region.
    const int64_t pushLimit = capacity - 4;
    Point *s = stack.get();
    int64_t n = 0;
    s[n++] = {static_cast<int16_t>(seedX), static_cast<int16_t>(seedY)};
    int32_t boxL = seedX, boxT = seedY, boxR = seedX, boxB = seedY;
    while (n > 0) {
        const Point p = s[--n];
        uint8_t *v = MrvPlane_At(m, p.x, p.y);
        if (*v == 0) continue;
        *MrvPlane_At(*regionMask, p.x, p.y) = *v;
        *v = 0;
        if (p.x < boxL) boxL = p.x;
        if (p.x > boxR) boxR = p.x;
        if (p.y < boxT) boxT = p.y;
        if (p.y > boxB) boxB = p.y;
        // Below, left, right, above.
        auto push = [&](int32_t qx, int32_t qy) {
            if (n >= pushLimit) return;
            if (static_cast<uint32_t>(qx - left) >= static_cast<uint32_t>(right - left) ||
                static_cast<uint32_t>(qy - top) >= static_cast<uint32_t>(bottom - top)) {
                return;
            }
            if (*MrvPlane_At(m, qx, qy) != 0) s[n++] = {static_cast<int16_t>(qx), static_cast<int16_t>(qy)};
        };
        push(p.x, p.y + 1);
        push(p.x - 1, p.y);
        push(p.x + 1, p.y);
        push(p.x, p.y - 1);
    }
    regionMask->rect[0] = boxL;
    regionMask->rect[1] = boxT;
    regionMask->rect[2] = boxR + 1 < m.width ? boxR + 1 : m.width;
    regionMask->rect[3] = boxB + 1 < m.height ? boxB + 1 : m.height;
    cursor[0] = seedX;
    cursor[1] = seedY;
    return 1;
}
