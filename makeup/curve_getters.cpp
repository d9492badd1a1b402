// Cached curves of a face, built on demand from the stored key points; the
// groups handed out stay owned by the engine.
#include "makeup/curves.h"
#include "makeup/pmr_engine.h"
#include "makeup/toolkit/pmr_plane.h"

namespace {

// Copies only the pointer and the count, so the caller's group shares its array with the cache and
// must not be freed by the caller. A null `out` is skipped.
void CopyOut(LmvPointGroup *out, const LmvPointGroup &cached) {
    if (out != nullptr) *out = cached;
}

// Outer then inner contour into `cache` at `scale`, each built when empty.
int32_t LipCurves(PmrEngine *engine, LmvPointGroup *cache, int32_t scale, LmvPointGroup *outer,
                  LmvPointGroup *inner) {
    if (engine == nullptr) return LMV_ERR_INVALID_PARAM;
    const PmrFaceGeometry &g = engine->geometry;
    if (g.lipMode == 0) return PMR_ERR_NO_KEYPOINTS;
    if (g.lipMode != 2 && g.lipMode != 3) return PMR_ERR_LIP_MODE;
    MemPool *mem = engine->memHandle;
    // Mode 2's inner contour: corner, inner upper, other corner, inner lower.
    const LmvPoint inner6[4] = {g.lip6[0], g.lip6[4], g.lip6[2], g.lip6[5]};
    // Mode 2 takes the first four points of lip6 as the outer contour, and the inner one reuses
    // corners 0 and 2. Mode 3 splits lip14 into seven outer points followed by seven inner ones.
    const LmvPoint *outerPts = g.lipMode == 2 ? g.lip6 : g.lip14;
    const LmvPoint *innerPts = g.lipMode == 2 ? inner6 : g.lip14 + 7;
    const int32_t n = g.lipMode == 2 ? 4 : 7;
    // A non-null pointer is the only sign that a slot is filled. Neither the key points nor the
    // scale are compared, so a slot has to be emptied before a change in either can show up.
    if (cache[0].points == nullptr) {
        const int32_t status = PmrCurve_LipOuter(mem, outerPts, n, &cache[0], scale);
        if (status != 0) return status;
    }
    CopyOut(outer, cache[0]);
    // If this step fails, the outer contour is already cached and handed out; the next call reuses
    // it and tries only the inner one again.
    if (cache[1].points == nullptr) {
        const int32_t status = PmrCurve_LipInner(mem, innerPts, n, &cache[1], scale);
        if (status != 0) return status;
    }
    CopyOut(inner, cache[1]);
    return 0;
}

}  // namespace

int32_t PMR_GetBrowCurves(PmrEngine *engine, LmvPointGroup *left, LmvPointGroup *right) {
    if (engine == nullptr) return LMV_ERR_INVALID_PARAM;
    if (engine->geometry.browsSet == 0) return PMR_ERR_NO_KEYPOINTS;
    LmvPointGroup *outs[2] = {left, right};
    for (int side = 0; side < 2; ++side) {
        if (outs[side] == nullptr) continue;
        // A group handed out by an earlier call shares the array freed here, so it must not be
        // used after the same side is asked for again. A side with a null output is neither freed
        // nor rebuilt.
        LmvPointGroup &curve = engine->brow.browCurve[side];
        // Rebuilt on every call; a side that cannot be built goes out empty.
        PmrCurve_FreePoints(engine->memHandle, &curve);
        PmrCurve_Brow(engine->memHandle, engine->geometry.brows[side], 3, &curve);
        *outs[side] = curve;
    }
    return 0;
}

int32_t PmrCurve_LipCurvesFixed(PmrEngine *engine, LmvPointGroup *outer, LmvPointGroup *inner) {
    // Has its own cache because a slot does not record its scale; sharing lipCurve would return
    // points built at whichever scale came first. The null test avoids reading a member through a
    // null engine, and LipCurves then reports the error.
    return LipCurves(engine, engine != nullptr ? engine->lipCurveFixed : nullptr, 32768, outer, inner);
}

int32_t PMR_GetLipCurves(PmrEngine *engine, LmvPointGroup *outer, LmvPointGroup *inner) {
    return LipCurves(engine, engine != nullptr ? engine->lipCurve : nullptr, 1, outer, inner);
}

int32_t PMR_GetEyeCurves(PmrEngine *engine, LmvPointGroup *left, LmvPointGroup *right) {
    if (engine == nullptr) return LMV_ERR_INVALID_PARAM;
    if (engine->geometry.eyesSet == 0) return PMR_ERR_NO_KEYPOINTS;
    LmvPointGroup *outs[2] = {left, right};
    for (int side = 0; side < 2; ++side) {
        if (outs[side] == nullptr) continue;
        // The split index is stored together with the curve, so both stay valid for as long as the
        // slot is filled. If the right eye fails, the left one has already been handed out.
        if (engine->eyeCurve[side].points == nullptr) {
            const int32_t status = PmrCurve_Eye(engine->memHandle, engine->geometry.eyes[side], 4,
                                                &engine->eyeCurve[side], &engine->eyeCurveSplit[side]);
            if (status != 0) return status;
        }
        *outs[side] = engine->eyeCurve[side];
    }
    return 0;
}

int32_t PMR_GetJawCurve(PmrEngine *engine, LmvPointGroup *out) {
    if (engine == nullptr) return LMV_ERR_INVALID_PARAM;
    if (engine->geometry.jawSet == 0) return PMR_ERR_NO_KEYPOINTS;
    // Without an output nothing is built, whereas the lip getters fill their cache even when both
    // outputs are null.
    if (out == nullptr) return 0;
    if (engine->jawCurve.points == nullptr) {
        const int32_t status = PmrCurve_Spline(engine->memHandle, engine->geometry.jaw, 7, &engine->jawCurve, 1);
        if (status != 0) return status;
    }
    *out = engine->jawCurve;
    return 0;
}
