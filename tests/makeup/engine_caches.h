// Engine caches filled with pool blocks, so a test sees a drop as a null
// pointer and freed bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "makeup/pmr_engine.h"
#include "makeup/toolkit/pmr_plane.h"

namespace ternavo_test {

// Zeroing matters for element types that hold pointers: an eye patch starts with null pixels and
// eyeArea until they are filled in. n counts elements, not bytes.
template <typename T>
inline T *Block(MemPool *pool, size_t n) {
    T *p = static_cast<T *>(Mem_Alloc(pool, static_cast<uint32_t>(sizeof(T) * n)));
    std::memset(p, 0, sizeof(T) * n);
    return p;
}

// Overwrites the iris pointers without freeing what they held, so call it only while these caches
// are empty. circlesGiven is set to 1 so that a later drop shows as a change back to 0.
inline void FillIrisCaches(PmrEngine *e) {
    MemPool *pool = e->memHandle;
    e->iris.circles = Block<PmrIrisCircle>(pool, 2);
    e->iris.circlesGiven = 1;
    e->iris.eyePatches = Block<PmrEyePatch>(pool, 2);
    for (int i = 0; i < 2; ++i) {
        e->iris.eyePatches[i].pixels = Block<uint32_t>(pool, 16);
        e->iris.eyePatches[i].eyeArea = Block<uint8_t>(pool, 16);
    }
    e->iris.irisMasks = Block<PmrIrisMask>(pool, 2);
    for (int i = 0; i < 2; ++i) e->iris.irisMasks[i].data = Block<uint8_t>(pool, 24);
}

inline void FillEveryCache(PmrEngine *e) {
    MemPool *pool = e->memHandle;
    FillIrisCaches(e);
    const LmvRect r{1, 2, 9, 7};
    // ASSERT_EQ returns from this helper only: the calling test records the failure but runs on,
    // with the remaining caches still empty.
    for (LmvMask *m : {&e->eyeMask[0], &e->eyeMask[1], &e->lipMask, &e->lipMaskPlain, &e->brow.browMask[0],
                       &e->brow.browMask[1]})
        ASSERT_EQ(PmrMask_Alloc(pool, m, &r), 0);
    for (LmvPointGroup *g : {&e->eyeCurve[0], &e->eyeCurve[1], &e->jawCurve, &e->lipCurve[0], &e->lipCurve[1],
                             &e->lipCurveFixed[0], &e->lipCurveFixed[1], &e->brow.browCurve[0], &e->brow.browCurve[1]}) {
        g->points = Block<LmvPoint>(pool, 5);
        g->count = 5;
    }
}

}  // namespace ternavo_test
