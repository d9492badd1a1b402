/*
 * Hands out a pointer to one constant static version record, which callers never free.
 */
#include "core/common.h"
#include "skin_segmentation/dlx.h"

namespace {
constexpr LmvVersion kDermalyxVersion = {1, 0, 0, 23, "Ternavo_Dermalyx_1.0.0.23", "3/15/2013",
                                         TERNAVO_NOTICE};
}

const LmvVersion *DLX_GetVersion(void) { return &kDermalyxVersion; }
