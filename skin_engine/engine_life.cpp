// Creation and release of the skin engine record.
#include "core/common.h"
#include "memory/mem.h"
#include "skin_engine/engine_record.h"

namespace {

// The key-point loop reads faceCount, so the old faces must be freed before a new count is stored;
// otherwise copies would leak or the loop would run past the array. Each pointer is nulled once
// its block is gone, so a second call does nothing. faceCount itself is left as it was.
void FreeFaces(MrvEngine *engine) {
    MemPool *mem = engine->mem;
    if (engine->faceRects != nullptr) Mem_Free(mem, engine->faceRects);
    engine->faceRects = nullptr;
    if (engine->faceRolls != nullptr) Mem_Free(mem, engine->faceRolls);
    engine->faceRolls = nullptr;
    if (engine->faceKeyPoints != nullptr) {
        for (int32_t i = 0; i < engine->faceCount; ++i) {
            if (engine->faceKeyPoints[i].points != nullptr) Mem_Free(mem, engine->faceKeyPoints[i].points);
        }
        Mem_Free(mem, engine->faceKeyPoints);
    }
    engine->faceKeyPoints = nullptr;
}

}  // namespace

void MrvEngine_FreeFaces(MrvEngine *engine) { FreeFaces(engine); }

int32_t MRV_Init(MemPool *mem, MrvConfig config, MrvEngine **out) {
    if (out == nullptr) return LMV_ERR_INVALID_PARAM;
    MrvEngine *engine = Mem_AllocArray<MrvEngine>(mem, 1);
    if (engine == nullptr) {
        *out = nullptr;
        return LMV_ERR_NO_MEMORY;
    }
    // Nulls every pointer, which the null checks in MRV_Uninit and FreeFaces rely on when a
    // feature never ran or set-up stopped early.
    Mem_Set(engine, 0, sizeof(MrvEngine));
    engine->mem = mem;
    engine->config = config;
    engine->dePouchLevel = MRV_DEFAULT_DEPOUCH_LEVEL;
    engine->teethLevel = MRV_DEFAULT_TEETH_LEVEL;
    engine->brightLevel = MRV_DEFAULT_BRIGHT_LEVEL;
    engine->eyeBrightLevel = MRV_DEFAULT_EYE_BRIGHT_LEVEL;
    engine->softenMode = MRV_DEFAULT_SOFTEN_MODE;
    engine->softenLevel = MRV_DEFAULT_SOFTEN_LEVEL;
    engine->foundationLevel = MRV_DEFAULT_FOUNDATION_LEVEL;
    engine->foundationColour = MRV_DEFAULT_FOUNDATION_COLOUR;
    engine->shineLevel = MRV_DEFAULT_SHINE_LEVEL;
    if ((config & MRV_CFG_DLX_ENGINE) != 0) {
        const int32_t result = DLX_Create(mem, &engine->dlx);
        // The record is handed out on this failure too, and on a failed MrvPool_Create below, so a
        // non-null record has to go to MRV_Uninit even after an error code.
        if (result != 0) {
            *out = engine;
            return result;
        }
    }
    const int32_t result = MrvPool_Create(mem, &engine->pool);
    *out = engine;
    return result;
}

void MRV_Uninit(MrvEngine *engine) {
    if (engine == nullptr) return;
    // Kept in a local because the record itself is the last block returned to this pool.
    MemPool *mem = engine->mem;
    if ((engine->config & MRV_CFG_DLX_ENGINE) != 0 && engine->dlx != nullptr) DLX_Release(engine->dlx);
    engine->dlx = nullptr;
    MrvPool_Destroy(engine->pool);
    engine->pool = nullptr;
    MrvPlane_Free(mem, &engine->mask);
    if (engine->trackTable != nullptr) Mem_Free(mem, engine->trackTable);
    engine->trackTable = nullptr;
    FreeFaces(engine);
    MrvPool_ScratchFree(mem, &engine->scratchSlices, &engine->scratchPools);
    Mem_Free(mem, engine);
}
