// Engine exports that are declared but not implemented yet.
#include "core/common.h"
#include "engine/lumivelle.h"

// Both headers name this error code; the build stops if their values drift apart.
static_assert(TERNAVO_ERR_NO_MEMORY == LMV_ERR_NO_MEMORY, "core/common.h follows lumivelle.h");

// The stubs touch none of their arguments, so output masks and point groups keep what the caller
// had in them.
int32_t LMV_GetEyeMask(LmvEngine *, int32_t, LmvMask *, LmvMask *) { return LMV_ERR_NOT_BUILT; }

int32_t LMV_GetLipMask(LmvEngine *, int32_t, LmvMask *) { return LMV_ERR_NOT_BUILT; }

int32_t LMV_GetBrowCurve(LmvEngine *, int32_t, LmvPointGroup *, LmvPointGroup *) {
    return LMV_ERR_NOT_BUILT;
}

int32_t LMV_GetSkinMask(LmvEngine *, int32_t, LmvMask *) { return LMV_ERR_NOT_BUILT; }

int32_t LMV_SetSkinMask(LmvEngine *, int32_t, const LmvMask *) { return LMV_ERR_NOT_BUILT; }
