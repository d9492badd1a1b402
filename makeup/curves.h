// Curves of a face: engine-owned point lists.
#ifndef TERNAVO_MAKEUP_CURVES_H
#define TERNAVO_MAKEUP_CURVES_H

#include "makeup/pmr.h"
#include "memory/mem.h"

// Frees the points when there are any; leaves the group null with count 0.
void PmrCurve_FreePoints(MemPool *mem, LmvPointGroup *group);

#endif
