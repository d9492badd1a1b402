// Skin-engine entry points that are declared but not implemented yet.
#include "engine/common.h"
#include "skin_engine/mrv.h"

int32_t MRV_Init(MemPool *, MrvConfig, MrvEngine **out) {
    if (out != nullptr) *out = nullptr;
    return LMV_ERR_NOT_BUILT;
}

void MRV_Uninit(MrvEngine *) {}

int32_t MRV_SetInputImage(MrvEngine *, MrvImage *, MrvFaceList *) { return LMV_ERR_NOT_BUILT; }

int32_t MRV_SkinMaskSet(MrvEngine *, MrvMask *) { return LMV_ERR_NOT_BUILT; }

int32_t MRV_SkinMaskDetect(MrvEngine *, int32_t, MrvImage *, MrvMask *) { return LMV_ERR_NOT_BUILT; }
