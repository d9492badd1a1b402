/*
 * Frees a group's points and resets it to empty, so that a repeated call frees nothing.
 */
#include "makeup/curves.h"

void PmrCurve_FreePoints(MemPool *mem, LmvPointGroup *group) {
    if (group->points != nullptr) Mem_Free(mem, group->points);
    group->points = nullptr;
    group->count = 0;
}
