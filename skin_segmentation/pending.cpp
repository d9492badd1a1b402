// Segmentation entry points that are declared but not implemented yet.
#include "engine/common.h"
#include "skin_segmentation/dlx.h"

int32_t DLX_Create(MemPool *, DlxHandle **) { return LMV_ERR_NOT_BUILT; }

void DLX_Release(DlxHandle *) {}

int32_t DLX_ComputeMask(DlxHandle *, DlxImage *, DlxFaceList *, DlxMask *) { return LMV_ERR_NOT_BUILT; }

int32_t DLX_ComputeMaskTracked(DlxHandle *, DlxImage *, DlxFaceList *, DlxMask *) {
    return LMV_ERR_NOT_BUILT;
}
