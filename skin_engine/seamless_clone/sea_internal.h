// Inside the seamless-clone engine: the handle's record, region plans and
// run sets, and the stages of SEA_Process (region search, plan, guide load
// and store, membrane solve, channel exchange by pixel format).
#ifndef TERNAVO_SKIN_ENGINE_SEAMLESS_CLONE_SEA_INTERNAL_H
#define TERNAVO_SKIN_ENGINE_SEAMLESS_CLONE_SEA_INTERNAL_H

#include <stddef.h>
#include <stdint.h>

#include "skin_engine/image/plane.h"
#include "skin_engine/pyramid/pyr.h"
#include "skin_engine/seamless_clone/sea.h"

/* SEA_LoadGuide: the channel's window holds no pixel to paste. Not an error. */
#define SEA_GUIDE_EMPTY 1

/* Mask values: above 64 pasted, 65..192 also blended. */
#define SEA_PASTE_ABOVE 64
#define SEA_BLEND_MAX 192
constexpr bool SEA_IsBlended(uint8_t v) { return v > SEA_PASTE_ABOVE && v <= SEA_BLEND_MAX; }

/* One run of blended cells along a row or a column, end exclusive. */
typedef struct SeaRun {
    int16_t start;
    int16_t end;
} SeaRun;

typedef struct SeaRunSet {
    SeaRun *rowRuns;  /* by row, then by start */
    int16_t *rowOf;   /* row of each row run */
    int32_t rowCount;
    SeaRun *colRuns;  /* by column, then by start */
    int16_t *colOf;   /* column of each column run */
    int32_t colCount;
    MrvPlane *maskPlane;
} SeaRunSet;

typedef struct SeaBlockPlan {
    SeaRunSet coarseRuns; /* the coarse grid's runs, or the only run set */
    SeaRunSet fineRuns;   /* with blocks only */
    MrvPlane coarseMask;  /* cw x ch; without blocks a copy of the view's record */
    MrvPlane fineMask;    /* the view with its full blocks cleared (blocks only) */
    MrvPlane blockFlags;  /* cw x ch, 128 for a full block (blocks only) */
    int32_t blockW;
    int32_t blockH;
    MrvPlane *view;
} SeaBlockPlan;

typedef struct SeaEngine {
    MemPool *mem;
    SeaImage mask;       /* resolved; all zero until SEA_SetMask */
    SeaImage source;     /* resolved; all zero until SEA_SetSourceImage */
    MrvPlane regionMask; /* during SEA_Process: the current region's mask values */
    int32_t mode;        /* 1 coarse then fine, 0 fine only, else no membrane */
    int32_t solveLevel;  /* the current region's first solve; negative skips the membrane */
    SeaBlockPlan plan;   /* the current region's plan, with its block size */
} SeaEngine;

static_assert(sizeof(SeaRun) == 4 && offsetof(SeaRun, end) == 2, "SeaRun layout");
static_assert(sizeof(SeaRunSet) == 56 && offsetof(SeaRunSet, rowCount) == 16 && offsetof(SeaRunSet, colRuns) == 24 &&
                  offsetof(SeaRunSet, colCount) == 40 && offsetof(SeaRunSet, maskPlane) == 48,
              "SeaRunSet layout");
static_assert(sizeof(SeaBlockPlan) == 248 && offsetof(SeaBlockPlan, fineRuns) == 56 &&
                  offsetof(SeaBlockPlan, coarseMask) == 112 && offsetof(SeaBlockPlan, fineMask) == 152 &&
                  offsetof(SeaBlockPlan, blockFlags) == 192 && offsetof(SeaBlockPlan, blockW) == 232 &&
                  offsetof(SeaBlockPlan, view) == 240,
              "SeaBlockPlan layout");
static_assert(sizeof(SeaEngine) == 448 && offsetof(SeaEngine, mask) == 8 && offsetof(SeaEngine, source) == 80 &&
                  offsetof(SeaEngine, regionMask) == 152 && offsetof(SeaEngine, mode) == 192 &&
                  offsetof(SeaEngine, solveLevel) == 196 && offsetof(SeaEngine, plan) == 200,
              "SeaEngine layout");

/* ---- regions and plans (sea_region.cpp, sea_plan.cpp) ---- */

/* Moves the next 4-connected region of maskCopy into regionMask (its rect =
 * the region's box) and returns 1; 0 when none is left; -201. */
int32_t SEA_NextRegion(MemPool *mem, MrvPlane *maskCopy, MrvPlane *regionMask, int32_t cursor[2]);
/* Block size of a W x H region view: 1 x 1 in mode 0, at most 50 blocks a
 * side in mode 1, -1 otherwise; the level only gates the solve (>= 0 runs). */
void SEA_PlanBlocks(int32_t W, int32_t H, int32_t mode, int32_t *blockW, int32_t *blockH, int32_t *level);
/* Runs of blended pixels inside mask's rect: 0, -201, or -1201 when there is
 * no row or no column run. */
int32_t SEA_BuildRuns(MemPool *mem, SeaRunSet *runs, MrvPlane *mask);
void SEA_FreeRuns(MemPool *mem, SeaRunSet *runs);
/* Without blocks the view's own runs; with blocks also the coarse mask, the
 * full blocks' flags and the fine mask without them. 0, -201, -1201. */
int32_t SEA_BuildPlan(MemPool *mem, SeaBlockPlan *plan, MrvPlane *view, int32_t blockW, int32_t blockH);
void SEA_FreePlan(MemPool *mem, SeaBlockPlan *plan);

/* ---- guide and solve (sea_guide.cpp, sea_solve.cpp) ---- */

/* Guide border of an output format: bx 2 with a chroma class else 1; by 2
 * for 4:2:0 else 1. */
void SEA_BorderOf(uint32_t format, int32_t *bx, int32_t *by);
/* 0; SEA_GUIDE_EMPTY when nothing of the region can be pasted (then the
 * channel is neither solved nor stored); an exchange failure. */
int32_t SEA_LoadGuide(SeaImage *out, int32_t dstX, int32_t dstY, SeaImage *sourceView, MrvPlane *regionView,
                      PyrPlane *guide, int32_t channel);
int32_t SEA_StoreGuide(SeaImage *out, int32_t dstX, int32_t dstY, PyrPlane *guide, int32_t channel);
/* The membrane of one channel in the inner view (the region with a border of
 * one pixel), through the coarse grid when the plan has blocks. 0, -201. */
int32_t SEA_SolveChannel(MemPool *mem, PyrPlane *inner, SeaBlockPlan *plan, int32_t level);
/* One level: every column run, then every row run averaged with it; run cell
 * (i, j) is plane pixel (i + 1, j + 1). plane and result are the same. */
int32_t SEA_SolveRegion(MemPool *mem, PyrPlane *plane, SeaRunSet *runs, int32_t level, PyrPlane *result);
/* One run: b[0..L) right-hand sides in, x[0..L) unclamped values out;
 * sums is scratch of L entries. */
void SEA_SolveRun(const int16_t *b, int32_t L, int64_t *sums, int32_t *x);
/* Bilinear fill of one full block of the inner view from the coarse
 * solution: (c, r) its top-left inner pixel, (j, i) its coarse cell. */
void SEA_InterpolateBlock(PyrPlane *inner, const PyrPlane *coarse, int32_t c, int32_t r, int32_t j, int32_t i,
                          int32_t bw, int32_t bh);

/* ---- channel exchange by pixel format (sea_exchange.cpp) ---- */

/* Records are moved to the window's origin and carry its size; planes are
 * 8-bit. 0; -102 for different sizes; -701 for a format that is not 8-bit;
 * -101 for a format or channel without a kernel. A failing call writes
 * nothing. */
int32_t SEA_ImageToPlane(const SeaImage *image, PyrPlane *plane, int32_t channel);
int32_t SEA_PlaneToImage(SeaImage *image, const PyrPlane *plane, int32_t channel);
/* Cells whose mask value is above 64 take the source's sample. Called only
 * after a successful load of the same format and channel. */
void SEA_PasteSource(const SeaImage *source, const MrvPlane *mask, PyrPlane *plane, int32_t channel);
/* `plane` has the mask's size: 0, -101 for a packed 4:2:2 mask, -701. */
int32_t SEA_MaskToPlane(const SeaImage *mask, MrvPlane *plane);

#endif
