// Creation and release of the skin engine record.
#include <new>

#include "core/common.h"
#include "memory/mem.h"
#include "skin_engine/engine_record.h"

// Test builds may define this (the pool runs the jobs on the caller's thread
// for any non-zero answer). An answer of 2 also spares every skin engine its
// four workers: the pool is made with its slots but no event or thread, which
// MrvPool_Destroy frees as it frees a start that failed before its first
// thread. Production builds have no definition.
extern "C" int MrvPool_TestSerial(void) __attribute__((weak, visibility("hidden")));

namespace {

constexpr int kSerialWithoutWorkers = 2;

int32_t CreateWorkerPool(MemPool *mem, MrvPool **out) {
    if (MrvPool_TestSerial == nullptr || MrvPool_TestSerial() != kSerialWithoutWorkers)
        return MrvPool_Create(mem, out);
    MrvPool *pool = Mem_AllocArray<MrvPool>(mem, 1);
    *out = pool;
    if (pool == nullptr) return LMV_ERR_NO_MEMORY;
    Mem_Set(pool, 0, sizeof(MrvPool));
    pool->mem = mem;
    pool->slots = Mem_AllocArray<MrvPoolSlot>(mem, static_cast<uint64_t>(MrvPool_WorkerCount()));
    if (pool->slots == nullptr) return LMV_ERR_NO_MEMORY;
    pool->count = MrvPool_WorkerCount();
    for (int32_t i = 0; i < pool->count; ++i) new (&pool->slots[i]) MrvPoolSlot{};
    return 0;
}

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
        if (result != 0) {
            *out = engine;
            return result;
        }
    }
    const int32_t result = CreateWorkerPool(mem, &engine->pool);
    *out = engine;
    return result;
}

void MRV_Uninit(MrvEngine *engine) {
    if (engine == nullptr) return;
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
