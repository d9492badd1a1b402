// Engine exports that are declared but not implemented yet.
#include "engine/common.h"
#include "engine/lumivelle.h"

int32_t LMV_ResetFaceInImage(LmvEngine *, const LmvImage *, const LmvFaces *, const LmvPointGroup *,
                             LmvParam *, LmvOutInfo *, uint32_t) {
    return LMV_ERR_NOT_BUILT;
}

int32_t LMV_UpdateFaceInfo(LmvEngine *, const LmvImage *, const LmvFaces *, const LmvFaceUpdate *,
                           const LmvParam *, LmvParam *, LmvOutInfo *) {
    return LMV_ERR_NOT_BUILT;
}

int32_t LMV_Process(LmvEngine *, const LmvImage *, const LmvParam *, const LmvFaceUpdate *, LmvImage *,
                    LmvProgressFn, void *) {
    return LMV_ERR_NOT_BUILT;
}

int32_t LMV_LoadParamFromConfig(LmvEngine *, LmvParam *, const uint8_t *, int32_t) {
    return LMV_ERR_NOT_BUILT;
}


int32_t LMV_GetEyeMask(LmvEngine *, int32_t, LmvMask *, LmvMask *) { return LMV_ERR_NOT_BUILT; }

int32_t LMV_GetLipMask(LmvEngine *, int32_t, LmvMask *) { return LMV_ERR_NOT_BUILT; }

int32_t LMV_GetBrowCurve(LmvEngine *, int32_t, LmvPointGroup *, LmvPointGroup *) {
    return LMV_ERR_NOT_BUILT;
}

int32_t LMV_GetSkinMask(LmvEngine *, int32_t, LmvMask *) { return LMV_ERR_NOT_BUILT; }

int32_t LMV_SetSkinMask(LmvEngine *, int32_t, const LmvMask *) { return LMV_ERR_NOT_BUILT; }
