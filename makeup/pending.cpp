// Makeup entry points that are declared but not implemented yet.
#include "core/common.h"
#include "makeup/pmr.h"

int32_t PMR_IrisColor(PmrEngine *, const PmrImage *, int32_t, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_ContactLen(PmrEngine *, const PmrImage *, int32_t, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_CatchLight(PmrEngine *, const PmrImage *, int32_t, int32_t) { return LMV_ERR_NOT_BUILT; }
