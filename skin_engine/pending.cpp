// Skin-engine entry points that are declared but not implemented yet.
#include "core/common.h"
#include "skin_engine/mrv.h"

int32_t TDB_Deblemish(MrvEngine *, MrvImage *, MrvImage *, int32_t, int32_t) { return LMV_ERR_NOT_BUILT; }
