// The region loop of skin softening: walk the connected regions of the mask,
// choose a depth and level table per region, and run its tasks.
#include "engine/lumivelle.h"
#include "skin_engine/image.h"
#include "skin_engine/retouch/skin_soften/tss.h"

namespace {

inline bool Candidate(uint8_t v) { return v != 0 && (v & 1) == 0; }

// Copies the 4-connected candidates around (x, y) into dst and marks them
// in src; the stack bounds how much of a huge region one call takes.
int32_t CopyRegion(MrvPlane *src, MrvPlane *dst, int32_t x, int32_t y, int32_t *stack, int64_t capacity) {
    const int32_t gl = src->rect[0] - 4 > 0 ? src->rect[0] - 4 : 0;
    const int32_t gt = src->rect[1] - 4 > 0 ? src->rect[1] - 4 : 0;
    const int32_t gr = src->rect[2] + 4 < src->width ? src->rect[2] + 4 : src->width;
    const int32_t gb = src->rect[3] + 4 < src->height ? src->rect[3] + 4 : src->height;
    int32_t box[4] = {x, y, x, y};
    int64_t top = 0;
    int32_t count = 0;
    stack[0] = x;
    stack[1] = y;
    top = 1;
    while (top > 0) {
        top--;
        const int32_t px = stack[2 * top], py = stack[2 * top + 1];
        uint8_t *s = src->data + (ptrdiff_t)py * src->pitch + px;
        if (!Candidate(*s)) continue;
        dst->data[(ptrdiff_t)py * dst->pitch + px] = *s;
        *s |= 1;
        count++;
        if (px < box[0]) box[0] = px;
        if (py < box[1]) box[1] = py;
        if (px > box[2]) box[2] = px;
        if (py > box[3]) box[3] = py;
        const int32_t next[4][2] = {{px, py + 1}, {px - 1, py}, {px + 1, py}, {px, py - 1}};
        for (const auto &q : next) {
            if (top >= capacity - 4) break;
            if (q[0] < gl || q[0] >= gr || q[1] < gt || q[1] >= gb) continue;
            if (!Candidate(src->data[(ptrdiff_t)q[1] * src->pitch + q[0]])) continue;
            stack[2 * top] = q[0];
            stack[2 * top + 1] = q[1];
            top++;
        }
    }
    dst->rect[0] = box[0] > src->rect[0] ? box[0] : src->rect[0];
    dst->rect[1] = box[1] > src->rect[1] ? box[1] : src->rect[1];
    dst->rect[2] = box[2] + 1 < src->rect[2] ? box[2] + 1 : src->rect[2];
    dst->rect[3] = box[3] + 1 < src->rect[3] ? box[3] + 1 : src->rect[3];
    return count;
}

}  // namespace

int32_t TSS_NextMaskRegion(MemPool *mem, MrvPlane *src, MrvPlane *dst, int32_t *row) {
    const int64_t capacity = ((int64_t)src->height + 8) * ((int64_t)src->width + 8);
    int32_t *stack = Mem_AllocArray<int32_t>(mem, (uint64_t)capacity * 2);
    // Out of memory must not read as "no more regions".
    if (stack == nullptr) return LMV_ERR_NO_MEMORY;
    int32_t found = 0;
    for (int32_t y = *row; y < src->rect[3] && found == 0; y++) {
        const uint8_t *line = src->data + (ptrdiff_t)y * src->pitch;
        for (int32_t x = src->rect[0]; x < src->rect[2]; x++) {
            if (!Candidate(line[x])) continue;
            for (int32_t r = 0; r < dst->height; r++) Mem_Set(dst->data + (ptrdiff_t)r * dst->pitch, 0, (uint32_t)dst->width);
            found = CopyRegion(src, dst, x, y, stack, capacity);
            *row = y;
            break;
        }
    }
    Mem_Free(mem, stack);
    return found;
}

void TSS_ClearMaskMarks(MrvPlane *p) {
    if (p->rect[2] <= p->rect[0] || p->rect[3] <= p->rect[1]) return;
    const int32_t l = p->rect[0] - 4 > 0 ? p->rect[0] - 4 : 0, t = p->rect[1] - 4 > 0 ? p->rect[1] - 4 : 0;
    const int32_t r = p->rect[2] + 4 < p->width ? p->rect[2] + 4 : p->width;
    const int32_t b = p->rect[3] + 4 < p->height ? p->rect[3] + 4 : p->height;
    for (int32_t y = t; y < b; y++)
        for (int32_t x = l; x < r; x++) p->data[(ptrdiff_t)y * p->pitch + x] &= 0xFE;
}

void TSS_PadRegionEdge(MrvPlane *region) {
    if (region->rect[2] == region->width) {
        region->rect[2]++;
        region->width++;
        for (int32_t y = 0; y < region->height; y++) {
            uint8_t *row = region->data + (ptrdiff_t)y * region->pitch;
            row[region->width - 1] = row[region->width - 2];
        }
    }
    if (region->rect[3] == region->height) {
        region->rect[3]++;
        region->height++;
        uint8_t *last = region->data + (ptrdiff_t)(region->height - 1) * region->pitch;
        Mem_Copy(last, last - region->pitch, (uint32_t)region->pitch);
    }
}

int32_t TSS_RegionDepth(int32_t s, int32_t rectWidth, int32_t rectHeight, int32_t maskWidth, int32_t maskHeight) {
    int64_t area = (int64_t)s * s * rectWidth * rectHeight;
    const int64_t cap = (int64_t)s * s * maskWidth * maskHeight;
    if (area > cap) area = cap;
    // The coarsest luma level holds at most 65536 samples unless capped.
    int64_t d = 2;
    int32_t depth = 2;
    while (area / (d * d) > 65536 && depth < 6) {
        d *= 2;
        depth++;
    }
    return depth;
}

int32_t TSS_SoftenSkinRegions(MrvEngine *engine, MrvPlane *mask, int32_t s, MrvImage *src, MrvImage *dst) {
    if (engine == nullptr || mask == nullptr || src == nullptr || dst == nullptr) return LMV_ERR_INVALID_PARAM;
    if (src->width != dst->width || src->height != dst->height) return LMV_ERR_IMAGE_MISMATCH;
    if (src->format != dst->format) return LMV_ERR_UNSUPPORTED_FORMAT;
    MemPool *mem = engine->mem;
    MrvPlane region{};
    // The spare column and row serve the edge padding.
    int32_t r = MrvPlane_Create(mem, &region, mask->width + 1, mask->height + 1);
    if (r != 0) return r;
    region.width = mask->width;
    region.height = mask->height;
    TSS_ClearMaskMarks(mask);
    TssRunParams *run = Mem_AllocArray<TssRunParams>(mem, 1);
    if (run == nullptr) {
        MrvPlane_Free(mem, &region);
        return LMV_ERR_NO_MEMORY;
    }
    Mem_Set(run, 0, sizeof(TssRunParams));
    // Products of the level overflow above 100; the stored level stays as given.
    const int32_t level = engine->softenLevel < 0 ? 0 : (engine->softenLevel > 100 ? 100 : engine->softenLevel);
    const int32_t mode = engine->softenMode;
    int32_t row = mask->rect[1];
    for (;;) {
        const int32_t found = TSS_NextMaskRegion(mem, mask, &region, &row);
        if (found < 0) r = found;
        if (found <= 0) break;
        MrvPlane copy = region;
        TSS_PadRegionEdge(&copy);
        Mem_Set(&run->table, 0, sizeof(run->table));
        const int64_t rw = copy.rect[2] - copy.rect[0], rh = copy.rect[3] - copy.rect[1];
        if (level == 0 || rw <= 0 || rh <= 0) continue;
        const int32_t depth = TSS_RegionDepth(s, (int32_t)rw, (int32_t)rh, mask->width, mask->height);
        TSS_SetLevelGains(&run->table, depth, level, mode);
        run->depth = depth;
        if ((mode & 0xF00) != 0) {
            run->colourDepth = depth;
        } else {
            run->colourDepth = 0;
            run->table.group[1].flags = 0;
        }
        if ((src->format & 0xE0000000u) != 0) run->colourDepth--;
        run->pool = engine->pool;
        r = TSS_RunTiles(&engine->scratchSlices, &engine->scratchPools, mem, src, &copy, s, run, dst);
        if (r != 0) break;
    }
    TSS_ClearMaskMarks(mask);
    Mem_Free(mem, run);
    MrvPlane_Free(mem, &region);
    return r;
}
