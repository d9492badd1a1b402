// The skin engine record that every retouching feature reads.
#ifndef TERNAVO_SKIN_ENGINE_ENGINE_RECORD_H
#define TERNAVO_SKIN_ENGINE_ENGINE_RECORD_H

#include <stddef.h>
#include <stdint.h>

#include "skin_engine/mrv.h"
#include "skin_engine/image/plane.h"
#include "skin_engine/pool/pool.h"
#include "skin_segmentation/dlx.h"

/* Defaults of the retouching levels (the MrvFeatureSettings group, from
 * dePouchLevel to shineLevel), set together by MRV_Init. */
#define MRV_DEFAULT_DEPOUCH_LEVEL 100
#define MRV_DEFAULT_TEETH_LEVEL 50
#define MRV_DEFAULT_BRIGHT_LEVEL 30
#define MRV_DEFAULT_EYE_BRIGHT_LEVEL 50
#define MRV_DEFAULT_SOFTEN_MODE 0x103
#define MRV_DEFAULT_SOFTEN_LEVEL 50
#define MRV_DEFAULT_FOUNDATION_LEVEL 50
#define MRV_DEFAULT_FOUNDATION_COLOUR 0xABD7EFu /* 0x00BBGGRR: red 239, green 215, blue 171 */
#define MRV_DEFAULT_SHINE_LEVEL 50

struct MrvEngine {
    MemPool *mem;
    DlxHandle *dlx;           /* with MRV_CFG_DLX_ENGINE */
    MrvPool *pool;
    uint8_t **scratchSlices;  /* MrvPool_WorkerCount() slices of one block, or null */
    MemPool **scratchPools;   /* one pool per slice, or null */
    MrvConfig config;
    MrvImage image;           /* resolved format; the caller's pixels */
    int32_t faceCount;
    int32_t *faceRolls;
    LmvRect *faceRects;
    LmvPointGroup *faceKeyPoints; /* each group with its own copy of its points */
    uint32_t *trackTable;
    MrvPlane mask;            /* null data: no mask for the current input */
    int32_t maskScale;        /* image width / mask width */
    /* MrvFeatureSettings */
    int32_t dePouchLevel;
    int32_t teethLevel;
    int32_t brightLevel;
    int32_t eyeBrightLevel;
    int32_t softenMode;
    int32_t softenLevel;
    int32_t foundationLevel;
    uint32_t foundationColour;
    int32_t shineLevel;
};

static_assert(offsetof(MrvEngine, config) == 40 && offsetof(MrvEngine, image) == 48 &&
                  offsetof(MrvEngine, faceCount) == 120 && offsetof(MrvEngine, faceRolls) == 128 &&
                  offsetof(MrvEngine, mask) == 160 && offsetof(MrvEngine, maskScale) == 200 &&
                  offsetof(MrvEngine, shineLevel) == 236 && sizeof(MrvEngine) == 240,
              "MrvEngine layout");

/* Frees the face arrays and key-point copies for faceCount faces. */
void MrvEngine_FreeFaces(MrvEngine *engine);

/* The shared scratch of skin softening and complexion, made on first use. */
inline int32_t MrvEngine_EnsureScratch(MrvEngine *engine) {
    return MrvPool_ScratchEnsure(engine->mem, &engine->scratchSlices, &engine->scratchPools);
}

#endif
