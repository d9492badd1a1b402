// Reshape core entry points that are declared but not implemented yet.
#include "engine/common.h"
#include "reshape/rnv_core.h"

int32_t RnvCore_Init(const RnvVariant *, MemPool *, int32_t, RnvHandle **) { return LMV_ERR_NOT_BUILT; }
int32_t RnvCore_SetIntensity(RnvHandle *, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t RnvCore_Transform(RnvHandle *, RnvImage *, RnvFaces *, RnvImage *) { return LMV_ERR_NOT_BUILT; }
int32_t RnvCore_UnInit(RnvHandle *) { return LMV_ERR_NOT_BUILT; }
