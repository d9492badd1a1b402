// The engine handle and the internal records of the engine interface.
#ifndef TERNAVO_ENGINE_ENGINE_H
#define TERNAVO_ENGINE_ENGINE_H

#include <stddef.h>
#include <stdint.h>

#include "engine/lumivelle.h"
#include "makeup/pmr.h"
#include "skin_engine/mrv.h"

constexpr int kLmvMaxFaces = 8;
constexpr int kLmvMaxKeyPoints = 95;
constexpr int kLmvModelSlots = 14;
constexpr int kLmvStyleNameBytes = 64;

// Orientation code of a face from its roll (0 for any angle not in the table).
typedef int32_t LmvOrientation;

// The engine's own key points of one face (internal slot order).
struct LmvKeyPtSet {
    LmvPoint pt[kLmvMaxKeyPoints];
    int32_t count; // 95, 16, 4, or 0 for a face without key points
};

struct LmvEngine {
    MemPool *mem;
    int32_t faceCount;
    LmvRect rect[kLmvMaxFaces];
    int32_t roll[kLmvMaxFaces];
    LmvOrientation orient[kLmvMaxFaces];
    LmvImage input;
    LmvCreateParam createParam;
    LmvKeyPtSet keyPts[kLmvMaxFaces];
    MrvImage skinMask;
    uint32_t flags;
    MrvConfig mrvConfig;
    LmvParam param;
    LmvFaceKeyPoints *keyPtBlock;
    LmvIris *irisBlock;
    int32_t outFaceCount;
    char styleName[kLmvStyleNameBytes];
    LmvModel model[kLmvModelSlots];
    MrvEngine *mrv[kLmvMaxFaces];
    PmrEngine *pmr[kLmvMaxFaces];
};

static_assert(alignof(LmvEngine) <= 8, "the pool hands out 8-byte aligned blocks");

// Model slots.
void _FreeModelPlanes(MemPool *mem, LmvModel *model);
void _FreeModel(MemPool *mem, LmvModel *model);
int32_t _FreeModelSlots(LmvEngine *engine);

// Caller-visible key-point records, laid out by the reset's layout nibble.
int32_t _AllocCallerKeyPts(MemPool *mem, LmvFaceKeyPoints *record, uint32_t flags);
void _FreeCallerKeyPts(MemPool *mem, LmvFaceKeyPoints *record);

#endif
