/*
 * Hands out pointers to constant version data: one record kept here, the other obtained from the
 * segmentation library.
 */
#include "core/common.h"
#include "skin_engine/mrv.h"
#include "skin_segmentation/dlx.h"

namespace {
constexpr LmvVersion kMorvaneVersion = {3, 1, 0, 45, "Ternavo_Morvane_3.1.0.45", "03/28/2013",
                                        TERNAVO_NOTICE};
}

const LmvVersion *MRV_GetVersion(void) { return &kMorvaneVersion; }

const LmvVersion *MRV_GetDermalyxVersion(void) { return DLX_GetVersion(); }
