// Makeup entry points that are declared but not implemented yet.
#include "core/common.h"
#include "makeup/pmr.h"

// Seven effects return LMV_ERR_NOT_BUILT before looking at an argument, so a null engine gives the
// same result as a valid one and the image keeps its pixels; their C linkage comes from the
// declarations in pmr.h.
int32_t PMR_Eyebrow(PmrEngine *, const PmrImage *, int32_t, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_EyeLine(PmrEngine *, const PmrImage *, int32_t, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_EyeShadow(PmrEngine *, const PmrImage *, int32_t, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_EyeLash(PmrEngine *, const PmrImage *, int32_t, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_Blush(PmrEngine *, const PmrImage *, int32_t, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_LipStick(PmrEngine *, const PmrImage *, int32_t, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_LipTattoos(PmrEngine *, const PmrImage *, int32_t, int32_t) { return LMV_ERR_NOT_BUILT; }
