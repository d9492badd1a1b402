// Flood fill with an explicit stack, and replacement inside a rect.
#include "memory/mem.h"
#include "skin_engine/image/plane.h"

namespace {
struct Position {
    int32_t x, y;
};
}  // namespace

int32_t MrvPlane_FloodFill(MemPool *mem, MrvPlane *p, int32_t x, int32_t y, uint8_t ref, MrvFillOp op,
                           uint8_t value) {
    const int32_t left = p->rect[0], top = p->rect[1];
    const int32_t rectW = p->rect[2] - left, rectH = p->rect[3] - top;
    int32_t boxL = x, boxT = y, boxR = x, boxB = y;
    int32_t filled = 0;
    const bool seedInside = x >= 0 && y >= 0 && x < rectW && y < rectH;
    // Every sample is written at most once and each write pushes at most four
    // while consuming one pop, so 3 * area + 1 entries always suffice.
    const uint64_t area = seedInside ? static_cast<uint64_t>(rectW) * static_cast<uint64_t>(rectH) : 0;
    Position *stack = seedInside ? Mem_AllocArray<Position>(mem, 3 * area + 1) : nullptr;
    if (stack != nullptr) {
        uint64_t depth = 0;
        stack[depth++] = {x, y};
        while (depth > 0) {
            const Position at = stack[--depth];
            uint8_t *sample = p->data + static_cast<ptrdiff_t>(p->pitch) * (top + at.y) + left + at.x;
            if (*sample != ref) continue;
            const uint8_t next = op != nullptr ? op(*sample, value) : value;
            if (next == *sample) continue;
            *sample = next;
            ++filled;
            if (at.x < boxL) boxL = at.x;
            if (at.x > boxR) boxR = at.x;
            if (at.y < boxT) boxT = at.y;
            if (at.y > boxB) boxB = at.y;
            if (at.x > 0) stack[depth++] = {at.x - 1, at.y};
            if (at.x + 1 < rectW) stack[depth++] = {at.x + 1, at.y};
            if (at.y > 0) stack[depth++] = {at.x, at.y - 1};
            if (at.y + 1 < rectH) stack[depth++] = {at.x, at.y + 1};
        }
        Mem_Free(mem, stack);
    }
    // Also after a failed allocation: the one sample at the seed.
    p->rect[0] = left + boxL;
    p->rect[1] = top + boxT;
    p->rect[2] = left + boxR + 1 < p->width ? left + boxR + 1 : p->width;
    p->rect[3] = top + boxB + 1 < p->height ? top + boxB + 1 : p->height;
    return filled;
}

int32_t MrvPlane_Replace(MrvPlane *p, uint8_t ref, uint8_t value) {
    int32_t count = 0;
    for (int32_t y = p->rect[1]; y < p->rect[3]; ++y) {
        uint8_t *row = p->data + static_cast<ptrdiff_t>(p->pitch) * y;
        for (int32_t x = p->rect[0]; x < p->rect[2]; ++x) {
            if (row[x] != ref) continue;
            row[x] = value;
            ++count;
        }
    }
    return count;
}
