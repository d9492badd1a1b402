// The region loop of skin softening: walk the connected regions of the mask,
// choose a depth and level table per region, and run its tasks.
#include "engine/lumivelle.h"
#include "skin_engine/image/image.h"
#include "skin_engine/retouch/skin_soften/tss.h"

namespace {

// The walk answers 0 both for "no region left" and for "no stack": a
// candidate still waiting below the cursor tells the two apart.
bool CandidateLeft(const MrvPlane *mask, int32_t row) {
    for (int32_t y = row > 0 ? row : 0; y < mask->rect[3] && y < mask->height; y++) {
        const uint8_t *line = mask->data + (ptrdiff_t)y * mask->pitch;
        for (int32_t x = mask->rect[0] > 0 ? mask->rect[0] : 0; x < mask->rect[2] && x < mask->width; x++)
            if (line[x] != 0 && (line[x] & 1) == 0) return true;
    }
    return false;
}

}  // namespace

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
    MrvPlane_ClearMark(mask);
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
        const int32_t found = MrvPlane_NextRegion(mem, mask, &region, &row, nullptr);
        if (found <= 0) {
            // Out of memory must not read as "no more regions".
            if (CandidateLeft(mask, row)) r = LMV_ERR_NO_MEMORY;
            break;
        }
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
    MrvPlane_ClearMark(mask);
    Mem_Free(mem, run);
    MrvPlane_Free(mem, &region);
    return r;
}
