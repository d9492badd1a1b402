// Skin-engine entry points that are declared but not implemented yet.
#include "engine/common.h"
#include "skin_engine/mrv.h"

int32_t MRV_SkinMaskDetect(MrvEngine *, int32_t, MrvImage *, MrvMask *) { return LMV_ERR_NOT_BUILT; }
