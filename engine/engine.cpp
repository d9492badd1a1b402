// Engine handle life: create, release, and the small getters on it.
#include "engine/engine.h"

#include "engine/log.h"
#include "memory/mem.h"
#include "reshape/renuvo.h"

// Nulling each pointer after its free lets this run again on the same slot without freeing a plane
// twice.
void _FreeModelPlanes(MemPool *mem, LmvModel *model) {
    for (uint8_t *&plane : model->model.plane) {
        if (plane != nullptr) Mem_FreeBuffer(mem, plane);
        plane = nullptr;
    }
}

// Planes, blob and anchors are separate pool blocks, so each is freed through its own pointer
// before the pointers are wiped. The LmvModel record is cleared and not freed, because the engine
// holds its slots by value.
void _FreeModel(MemPool *mem, LmvModel *model) {
    _FreeModelPlanes(mem, model);
    if (model->blob != nullptr) Mem_FreeBuffer(mem, model->blob);
    if (model->model.anchors != nullptr) Mem_FreeBuffer(mem, model->model.anchors);
    // Clear the whole slot: a freed slot must not claim a format without planes.
    Mem_SetBuffer(model, 0, sizeof *model);
}

int32_t _FreeModelSlots(LmvEngine *engine) {
    for (LmvModel &slot : engine->model) _FreeModel(engine->mem, &slot);
    return 0;
}

// A failed call can still hand out an engine: *out is set before the face blocks are allocated, so
// after LMV_ERR_NO_MEMORY the caller has to look at *out and pass a non-null handle to
// LMV_Release. A null param leaves createParam all zero.
int32_t LMV_Create(MemPool *mem, const LmvCreateParam *param, LmvEngine **out) {
    _LogPrintf("\n=============LMV_Create============\n");
    if (out == nullptr) return LMV_ERR_INVALID_PARAM;
    // Records holding pointers need 8-byte blocks: a pool off that grid is
    // refused before any of it is read.
    if (Mem_PoolAligned(mem) == 0) {
        *out = nullptr;
        _LogPrintf("Error: %s=%d!!!\n", "LMV_Create", LMV_ERR_INVALID_PARAM);
        return LMV_ERR_INVALID_PARAM;
    }
    auto *engine = static_cast<LmvEngine *>(Mem_AllocBuffer(mem, sizeof(LmvEngine)));
    if (engine == nullptr) {
        *out = nullptr;
        return LMV_ERR_NO_MEMORY;
    }
    // LMV_Release and the reset tell by null pointers what exists, and the model slots, engines
    // and skinMask get no other initial value here.
    Mem_SetBuffer(engine, 0, sizeof *engine);
    engine->mem = mem;
    if (param != nullptr) engine->createParam = *param;
    *out = engine;

    engine->keyPtBlock = Mem_AllocArray<LmvFaceKeyPoints>(mem, kLmvMaxFaces);
    if (engine->keyPtBlock == nullptr) return LMV_ERR_NO_MEMORY;
    // The first reset frees the groups of all eight records before allocating new ones, so the
    // records have to start as zeros and not as leftover pool bytes.
    Mem_SetBuffer(engine->keyPtBlock, 0, kLmvMaxFaces * sizeof(LmvFaceKeyPoints));
    engine->irisBlock = Mem_AllocArray<LmvIris>(mem, kLmvMaxFaces);
    if (engine->irisBlock == nullptr) return LMV_ERR_NO_MEMORY;
    Mem_SetBuffer(engine->irisBlock, 0, kLmvMaxFaces * sizeof(LmvIris));

    LmvVersion reshape;
    RNV_GetVersion(&reshape);
    _LogPrintf("Lumivelle - %s\n", LMV_GetHalvernVersion()->version);
    _LogPrintf("%s\n", MRV_GetVersion()->version);
    _LogPrintf("Pigmora - %s\n", PMR_GetVersion()->version);
    _LogPrintf("Renuvo - %s\n", reshape.version);
    return 0;
}

int32_t LMV_Release(LmvEngine *engine) {
    _LogPrintf("\n=============LMV_Release============\n");
    if (engine == nullptr) return 0;
    // Copied out first because the pool pointer is stored in the engine, whose own block is the
    // last one freed.
    MemPool *mem = engine->mem;
    _FreeModelSlots(engine);
    if (engine->keyPtBlock != nullptr) {
        for (int f = 0; f < kLmvMaxFaces; ++f) _FreeCallerKeyPts(mem, &engine->keyPtBlock[f]);
        Mem_FreeBuffer(mem, engine->keyPtBlock);
        engine->keyPtBlock = nullptr;
    }
    if (engine->irisBlock != nullptr) {
        Mem_FreeBuffer(mem, engine->irisBlock);
        engine->irisBlock = nullptr;
    }
    for (MrvEngine *&mrv : engine->mrv) {
        MRV_Uninit(mrv);
        mrv = nullptr;
    }
    for (PmrEngine *&pmr : engine->pmr) {
        PMR_UninitialEngine(pmr);
        pmr = nullptr;
    }
    if (engine->skinMask.data != nullptr) {
        Mem_FreeBuffer(mem, engine->skinMask.data);
        engine->skinMask.data = nullptr;
    }
    Mem_FreeBuffer(mem, engine);
    return 0;
}

char *LMV_GetModelName(LmvEngine *, const LmvModel *model) {
    if (model == nullptr) return nullptr;
    return const_cast<char *>(model->name);
}

// Each output is optional, and a face outside 0 to 7 leaves them all untouched. The bound is the
// slot count and not faceCount, so a slot beyond the current faces answers with whatever it holds.
// points needs room for up to 95 entries.
void LMV_GetFeaturePoints(LmvEngine *engine, int32_t face, LmvPoint *points, int32_t *count,
                          LmvRect *rect) {
    if (engine == nullptr || face < 0 || face >= kLmvMaxFaces) return;
    const LmvKeyPtSet &set = engine->keyPts[face];
    if (count != nullptr) *count = set.count;
    if (points != nullptr && set.count > 0 && set.count <= kLmvMaxKeyPoints)
        Mem_CopyBuffer(points, set.pt, static_cast<uint32_t>(set.count * sizeof(LmvPoint)));
    if (rect != nullptr) *rect = engine->rect[face];
}
