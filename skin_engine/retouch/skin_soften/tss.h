// Skin softening: smooths the skin texture inside the skin mask while keeping
// edges, region by region, in strips that run four at a time on the engine's
// worker pool, each in its own 12 MB scratch slice.
#ifndef TERNAVO_SKIN_ENGINE_RETOUCH_SKIN_SOFTEN_TSS_H
#define TERNAVO_SKIN_ENGINE_RETOUCH_SKIN_SOFTEN_TSS_H

#include <stddef.h>
#include <stdint.h>

#include <array>

#include "skin_engine/band_filter/band.h"
#include "skin_engine/engine_record.h"
#include "skin_engine/image/plane.h"
#include "skin_engine/pyramid/pyr.h"
#include "skin_engine/skin_mask/skin_mask.h"

/* The entry points TSS_SkinSoften, TSS_SetLevel and TSS_SetMode are declared
 * with the skin engine's other entries in skin_engine/mrv.h (tss_entry.cpp). */

/* ---- records ---- */

/* Per-level parameters of one channel group: 256 = 1.0. */
typedef struct TssLevelGroup {
    int32_t maskGain[6];
    int32_t amount[6];
    int32_t bandGain[5];
    uint32_t flags; /* byte k: band-filter flags of level k; 3 and above use byte 3 */
} TssLevelGroup;

/* Group 0 luma, group 1 colour. */
typedef struct TssLevelTable {
    TssLevelGroup group[2];
} TssLevelTable;

typedef struct TssRunParams {
    MrvPool *pool;
    TssLevelTable table;
    int32_t depth;       /* luma pyramid levels, 2 .. 6 */
    int32_t colourDepth; /* colour levels; 0 or less: luma only */
} TssRunParams;

typedef struct TssStripTask {
    MemPool *mem; /* scratch pool k mod 4 */
    MrvImage *src;
    MrvImage *dst;
    MrvPlane strip; /* the region plane with the strip's rect, in mask samples */
    int32_t maskScale;
    TssRunParams *run;
    int32_t result;
    PyrPyramid *pyramid; /* kept from the load run to the store run of a batch */
} TssStripTask;

/* A rectangle in mask samples, right and bottom exclusive. */
typedef struct TssRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} TssRect;

static_assert(sizeof(TssLevelGroup) == 72 && sizeof(TssLevelTable) == 144);
static_assert(offsetof(TssRunParams, table) == 8 && offsetof(TssRunParams, depth) == 152 && sizeof(TssRunParams) == 160);
static_assert(offsetof(TssStripTask, strip) == 24 && offsetof(TssStripTask, maskScale) == 64 &&
              offsetof(TssStripTask, run) == 72 && offsetof(TssStripTask, result) == 80 &&
              offsetof(TssStripTask, pyramid) == 88 && sizeof(TssStripTask) == 96);

/* The scratch bytes a slice holds, and the margin the estimate keeps. */
#define TSS_SLICE_BYTES 12582912
#define TSS_SLICE_MARGIN 65536

/* ---- level table (tss_levels.cpp) ---- */
void TSS_SetLevelGains(TssLevelTable *table, int32_t depth, int32_t level, int32_t mode);
/* Band-mask weight by the luma of the coarsest level: 1 .. 64. */
constexpr std::array<uint8_t, 256> Tss_MakeLumaWeight() {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; v++) {
        int w = 64;
        if (v < 64) w = v / 16 + 1;
        else if (v < 80) w = v / 4 - 11;
        else if (v < 96) w = v / 2 - 31;
        else if (v < 144) w = v - 79;
        t[v] = (uint8_t)w;
    }
    return t;
}
inline constexpr std::array<uint8_t, 256> TssLumaWeight = Tss_MakeLumaWeight();
static_assert(TssLumaWeight[63] == 4 && TssLumaWeight[64] == 5 && TssLumaWeight[95] == 16 && TssLumaWeight[96] == 17 &&
              TssLumaWeight[143] == 64 && TssLumaWeight[144] == 64 && TssLumaWeight[0] == 1);
/* Byte min(level, 3) of a flags word. */
inline int32_t TSS_FlagByte(uint32_t flags, int32_t level) {
    return (int32_t)((flags >> (8 * (level < 3 ? level : 3))) & 0xFF);
}

/* ---- one strip (tss_strip.cpp) ---- */
int32_t TSS_SoftenStrip(MemPool *mem, MrvImage *dst, MrvImage *src, MrvPlane *strip, int32_t maskScale,
                        TssRunParams *run);
/* The two halves: load and process (steps 1-7), leaving the pyramid in
 * *pyramid (null for an empty strip); then store and free (8-9). */
int32_t TSS_SoftenStripLoad(MemPool *mem, MrvImage *src, MrvPlane *strip, int32_t maskScale, TssRunParams *run,
                            PyrPyramid **pyramid);
int32_t TSS_SoftenStripStore(MemPool *mem, MrvImage *dst, PyrPyramid **pyramid, int32_t loadResult);
int32_t TSS_AttenuateBands(MemPool *mem, PyrPyramid *pyramid, MrvPlane *strip, int32_t maskScale,
                           TssLevelTable *table);
void TSS_BuildBandMask(PyrPaddedPlane *coarse, int32_t step, MrvPlane *strip, int32_t maskGain, BandMask *mask);

/* ---- cutting (tss_cut.cpp) ---- */
int64_t TSS_StripScratchBytes(int32_t width, int32_t height, int32_t depth, int32_t colourDepth, int32_t scaleX,
                              int32_t scaleY, uint32_t lumaFlags, uint32_t colourFlags, uint32_t format);
int32_t TSS_NextStrip(const MrvPlane *region, TssRect *cursor, int32_t depth, int32_t colourDepth, int32_t scaleX,
                      int32_t scaleY, uint32_t lumaFlags, uint32_t colourFlags, uint32_t format);
void TSS_NextRowChunk(const MrvPlane *region, int64_t maskPixels, TssRect *cursor, int32_t chunks);
/* The task rectangles of one region, in task order: up to `capacity` are
 * written to `out` (may be null); returns how many there are. Every task's
 * estimate fits a slice, except a one-column strip that cannot be cut. */
int32_t TSS_CutTasks(const MrvPlane *region, int32_t maskScale, const TssRunParams *run, uint32_t format,
                     TssRect *out, int32_t capacity);

/* ---- running (tss_run.cpp) ---- */
int32_t TSS_RunTiles(uint8_t ***scratchSlices, MemPool ***scratchPools, MemPool *mem, MrvImage *src,
                     MrvPlane *region, int32_t maskScale, TssRunParams *run, MrvImage *dst);
void TSS_StripTask(void *task);
int32_t TSS_FirstTaskError(const TssStripTask *first, int32_t n);

/* ---- region loop (tss_regions.cpp) ---- */
int32_t TSS_SoftenSkinRegions(MrvEngine *engine, MrvPlane *mask, int32_t maskScale, MrvImage *src, MrvImage *dst);
void TSS_PadRegionEdge(MrvPlane *region);
/* Luma levels for a region box (mask samples) at scale s: 2 .. 6. */
int32_t TSS_RegionDepth(int32_t s, int32_t rectWidth, int32_t rectHeight, int32_t maskWidth, int32_t maskHeight);

#endif
