// Face inputs of the makeup engine: the outline and lip setters compare what
// they receive with what the engine holds and drop exactly the caches built
// from what changed.
#include <cmath>

#include "makeup/curves.h"
#include "makeup/pmr_engine.h"
#include "makeup/toolkit/model_validate.h"
#include "makeup/toolkit/pmr_math.h"
#include "makeup/toolkit/pmr_plane.h"

namespace {

// Frees everything derived from the lip points, for callers that have changed the points or the
// mode. The points themselves and lipMode are left alone.
void DropLipCaches(PmrEngine *e) {
    MemPool *pool = e->memHandle;
    PmrLip_DropMask(e);
    PmrMask_Free(pool, &e->lipMaskPlain);
    for (LmvPointGroup &g : e->lipCurve) PmrCurve_FreePoints(pool, &g);
    for (LmvPointGroup &g : e->lipCurveFixed) PmrCurve_FreePoints(pool, &g);
}

// Drops one eye's curve and mask, so a change on one side leaves the other side's caches usable.
void DropEye(PmrEngine *e, int side) {
    PmrCurve_FreePoints(e->memHandle, &e->eyeCurve[side]);
    PmrMask_Free(e->memHandle, &e->eyeMask[side]);
}

// Cross products, squared distances and x32768 curves stay within 64 bits
// only for coordinates the template anchors may also take.
bool InRange(const LmvPoint *points, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        if (points[i].x < -PMR_MODEL_MAX_SIDE || points[i].x > PMR_MODEL_MAX_SIDE ||
            points[i].y < -PMR_MODEL_MAX_SIDE || points[i].y > PMR_MODEL_MAX_SIDE)
            return false;
    }
    return true;
}

// Integer division truncates toward zero, so 3 and 4 give 3 while -3 and -4 give -3.
LmvPoint MeanOf(const LmvPoint &a, const LmvPoint &b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// Right and bottom are exclusive, hence the +1 that keeps both points inside. Points (5,9) and
// (2,9) give {2,9,6,10}, and two equal points still give a box of one pixel.
LmvRect BoxOfTwo(const LmvPoint &a, const LmvPoint &b) {
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, (a.x > b.x ? a.x : b.x) + 1, (a.y > b.y ? a.y : b.y) + 1};
}

bool SameBoxes(const LmvRect *a, const LmvRect *b) {
    for (int i = 0; i < 2; ++i) {
        if (a[i].left != b[i].left || a[i].top != b[i].top || a[i].right != b[i].right || a[i].bottom != b[i].bottom)
            return false;
    }
    return true;
}

// Changed boxes move the eye patches: drop them, the iris masks and (unless
// the caller gave them) the circles.
void StoreBoxes(PmrEngine *e, const LmvRect *boxes) {
    // The comparison has to come before the two stores below, which overwrite the boxes the
    // patches were built from.
    if (!SameBoxes(boxes, e->geometry.eyeBox)) {
        PmrIris_DropPatches(e);
        if (e->iris.circlesGiven == 0) PmrIris_DropCircles(e);
        PmrIris_DropMasks(e);
    }
    e->geometry.eyeBox[0] = boxes[0];
    e->geometry.eyeBox[1] = boxes[1];
}

// A 16-point outline supplies only cheeks and eye boxes, so the flags of all other features are
// cleared and their caches freed without comparing. The old g.eyes and g.jaw values stay in place;
// a later outline that happens to match them finds no stale curve, because the curves went here.
void Outline16(PmrEngine *e, const LmvPoint *p) {
    PmrFaceGeometry &g = e->geometry;
    const int cheek[2][3] = {{12, 0, 8}, {13, 7, 10}};
    for (int s = 0; s < 2; ++s)
        for (int k = 0; k < 3; ++k) g.cheeks[s][k] = p[cheek[s][k]];
    g.cheeksSet = 1;
    g.browsSet = 0;
    g.eyesSet = 0;
    g.jawSet = 0;
    g.lipMode = 0;
    DropEye(e, 0);
    DropEye(e, 1);
    // Done whatever circlesGiven says, unlike in StoreBoxes.
    PmrIris_DropCircles(e);
    PmrCurve_FreePoints(e->memHandle, &e->jawCurve);
    DropLipCaches(e);
    const LmvRect boxes[2] = {BoxOfTwo(p[0], p[3]), BoxOfTwo(p[4], p[7])};
    StoreBoxes(e, boxes);
}

// Picks brow, cheek, eye, jaw and lip points out of the outline by fixed index. Each group is
// compared with the stored one before being overwritten, so sending the same face again keeps its
// caches.
void Outline26Or95(PmrEngine *e, const LmvPoint *p, int32_t count) {
    PmrFaceGeometry &g = e->geometry;
    LmvPoint eyes[2][4];
    if (count == 95) {
        const LmvPoint browsNew[2][3] = {{p[19], MeanOf(p[21], p[26]), p[24]}, {p[29], MeanOf(p[32], p[37]), p[34]}};
        for (int s = 0; s < 2; ++s)
            for (int k = 0; k < 3; ++k) g.brows[s][k] = browsNew[s][k];
        g.browsSet = 1;
        const int cheek[2][3] = {{3, 39, 75}, {15, 57, 81}};
        for (int s = 0; s < 2; ++s)
            for (int k = 0; k < 3; ++k) g.cheeks[s][k] = p[cheek[s][k]];
        g.cheeksSet = 1;
        // The outer corners move a sixteenth toward the inner ones.
        const LmvPoint c39{p[39].x + (p[45].x - p[39].x) / 16, p[39].y + (p[45].y - p[39].y) / 16};
        // The second eye's outer corner is its right-hand one, so the step is subtracted: with
        // p[57].x = 200 and p[51].x = 152 the corner lands at 197. Corners less than 16 apart on
        // an axis do not move on it.
        const LmvPoint c57{p[57].x - (p[57].x - p[51].x) / 16, p[57].y - (p[57].y - p[51].y) / 16};
        // Slots 0 and 2 hold the corners and 1 and 3 the points between them. Both eyes start at
        // the corner with the lower index, so slot 0 is the outer corner of the first eye but the
        // inner corner of the second.
        const LmvPoint e95[2][4] = {{c39, p[42], p[45], p[48]}, {p[51], p[54], c57, p[60]}};
        for (int s = 0; s < 2; ++s)
            for (int k = 0; k < 4; ++k) eyes[s][k] = e95[s][k];
    } else {
        g.browsSet = 0;
        g.cheeksSet = 0;
        const int idx[2][4] = {{4, 22, 6, 23}, {8, 24, 10, 25}};
        for (int s = 0; s < 2; ++s)
            for (int k = 0; k < 4; ++k) eyes[s][k] = p[idx[s][k]];
    }
    for (int s = 0; s < 2; ++s) {
        // Moved eye points also drop the iris circles, even those the caller gave.
        if (!PmrCurve_PointsEqual(eyes[s], g.eyes[s], 4)) {
            DropEye(e, s);
            PmrIris_DropCircles(e);
        }
        for (int k = 0; k < 4; ++k) g.eyes[s][k] = eyes[s][k];
    }
    g.eyesSet = 1;
    // 26 points carry neither jaw nor lips, so what an earlier outline or PMR_SetLipKeyPts left
    // for them is switched off and its caches go.
    if (count == 26) {
        g.jawSet = 0;
        PmrCurve_FreePoints(e->memHandle, &e->jawCurve);
        g.lipMode = 0;
        DropLipCaches(e);
    } else {
        LmvPoint jaw[7];
        // Every second point from 3 to 15.
        for (int k = 0; k < 7; ++k) jaw[k] = p[3 + 2 * k];
        if (!PmrCurve_PointsEqual(jaw, g.jaw, 7)) PmrCurve_FreePoints(e->memHandle, &e->jawCurve);
        for (int k = 0; k < 7; ++k) g.jaw[k] = jaw[k];
        g.jawSet = 1;
        // Mode 2 is only the default after mode 0; a mode chosen through PMR_SetLipKeyPts survives
        // a new 95-point outline, though its points are overwritten below.
        if (g.lipMode == 0) g.lipMode = 2;
        const int idx6[6] = {75, 78, 81, 84, 89, 93};
        const int idx14[14] = {75, 77, 78, 79, 81, 83, 85, 87, 88, 89, 90, 91, 92, 94};
        LmvPoint lip6[6], lip14[14];
        for (int k = 0; k < 6; ++k) lip6[k] = p[idx6[k]];
        for (int k = 0; k < 14; ++k) lip14[k] = p[idx14[k]];
        // Both lip sets are stored, but only the one in use decides whether caches go. The other
        // may change unnoticed, because switching modes in PMR_SetLipKeyPts drops the caches
        // anyway.
        if (g.lipMode == 2 && !PmrCurve_PointsEqual(lip6, g.lip6, 6)) DropLipCaches(e);
        for (int k = 0; k < 6; ++k) g.lip6[k] = lip6[k];
        if (g.lipMode == 3 && !PmrCurve_PointsEqual(lip14, g.lip14, 14)) DropLipCaches(e);
        for (int k = 0; k < 14; ++k) g.lip14[k] = lip14[k];
    }
    LmvRect boxes[2];
    // Taken from the stored eyes, so for 95 points the boxes already reflect the shifted outer
    // corners.
    PmrCurve_BoundingBox(&boxes[0], g.eyes[0], 4);
    PmrCurve_BoundingBox(&boxes[1], g.eyes[1], 4);
    StoreBoxes(e, boxes);
}

// Stores `n` points at `dst`; true when they differed.
bool StoreChanged(LmvPoint *dst, const LmvPoint *src, int32_t n) {
    if (PmrCurve_PointsEqual(src, dst, n)) return false;
    for (int32_t i = 0; i < n; ++i) dst[i] = src[i];
    return true;
}

// Floor of the square root. Values within 32 bits take the integer routine.
int64_t ISqrt64(int64_t v) {
    if (v <= 0xFFFFFFFFll) return PmrMath_ISqrt(static_cast<uint32_t>(v));
    // A double holds 53 significant bits, so for large v this is only an estimate; the two loops
    // move it to the exact floor.
    int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(v)));
    while (r * r > v) --r;
    while ((r + 1) * (r + 1) <= v) ++r;
    return r;
}

// Moves the point at right angles to the line from a to b, by the squared length over 4096. With a
// = (0,0) and b = (64,0) y grows by 1, and with b = (128,0) by 4.
void ShiftAcross(LmvPoint *moved, const LmvPoint &a, const LmvPoint &b) {
    const int64_t ux = int64_t{b.x} - a.x, uy = int64_t{b.y} - a.y;
    const int64_t d = ISqrt64(ux * ux + uy * uy);
    // Each product divided separately, truncating toward zero.
    moved->x = static_cast<int32_t>(moved->x + (-uy) * d / 4096);
    moved->y = static_cast<int32_t>(moved->y + ux * d / 4096);
}

}  // namespace

// The count is checked before InRange reads that many points, and a rejected outline leaves the
// engine untouched.
int32_t PMR_SetInputFaceOutline(PmrEngine *engine, const LmvPoint *points, int32_t count) {
    if (engine == nullptr || points == nullptr) return LMV_ERR_INVALID_PARAM;
    if (count != 16 && count != 26 && count != 95) return PMR_ERR_BAD_POINT_COUNT;
    if (!InRange(points, count)) return LMV_ERR_INVALID_PARAM;
    if (count == 16)
        Outline16(engine, points);
    else
        Outline26Or95(engine, points, count);
    return 0;
}

int32_t PMR_SetLipKeyPts(PmrEngine *engine, const LmvPointGroup *upper, const LmvPointGroup *lower, int32_t mode) {
    if (engine == nullptr || upper == nullptr || lower == nullptr || upper->points == nullptr ||
        lower->points == nullptr)
        return LMV_ERR_INVALID_PARAM;
    // All checks before anything is stored, so masks never outlive their points.
    int32_t nUpper = 0, nLower = 0;
    if (mode == 2) {
        nUpper = 4;
        nLower = 2;
    } else if (mode == 3) {
        nUpper = 7;
        nLower = 7;
    } else {
        return PMR_ERR_LIP_MODE;
    }
    if (upper->count != nUpper || lower->count != nLower) return PMR_ERR_LIP_MODE;
    if (!InRange(upper->points, nUpper) || !InRange(lower->points, nLower)) return LMV_ERR_INVALID_PARAM;
    PmrFaceGeometry &g = engine->geometry;
    // Either set is one array with the upper points first: 4 + 2 for mode 2, 7 + 7 for mode 3.
    LmvPoint *set = mode == 2 ? g.lip6 : g.lip14;
    bool changed = StoreChanged(set, upper->points, nUpper);
    // StoreChanged stands left of the || on purpose: the other way round, a changed upper lip
    // would skip storing the lower one.
    changed = StoreChanged(set + nUpper, lower->points, nLower) || changed;
    // A new mode counts as a change even with equal points, since the caches came from the other
    // set.
    if (g.lipMode != mode) {
        g.lipMode = mode;
        changed = true;
    }
    if (changed) DropLipCaches(engine);
    return 0;
}

// Hands out pointers into the engine's lipPointsOut, so the caller frees nothing and edits there
// do not reach the stored points. Both modes share that buffer, so the next successful call
// overwrites the previous answer. The mode argument picks the set, whatever lipMode is current.
int32_t PMR_GetLipKeyPts(PmrEngine *engine, LmvPointGroup *upper, LmvPointGroup *lower, int32_t mode) {
    if (engine == nullptr || upper == nullptr || lower == nullptr) return LMV_ERR_INVALID_PARAM;
    PmrFaceGeometry &g = engine->geometry;
    if (mode == 2) {
        for (int k = 0; k < 6; ++k) g.lipPointsOut[k] = g.lip6[k];
        *upper = {g.lipPointsOut, 4};
        *lower = {g.lipPointsOut + 4, 2};
        return 0;
    }
    if (mode == 3) {
        for (int k = 0; k < 14; ++k) g.lipPointsOut[k] = g.lip14[k];
        *upper = {g.lipPointsOut, 7};
        *lower = {g.lipPointsOut + 7, 7};
        return 0;
    }
    return PMR_ERR_LIP_MODE;
}

// Edits the caller's array in place, and only for 95 points; other input is left as is and still
// returns 0. The corners do not move, so a second call shifts the lids again by the same amount.
int32_t PmrGeom_ShiftLowerLids(int32_t, LmvPoint *points, int32_t count) {
    if (count != 95 || points == nullptr) return 0;
    ShiftAcross(&points[48], points[39], points[45]);
    ShiftAcross(&points[60], points[51], points[57]);
    return 0;
}
