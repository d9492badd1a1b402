// Curves of a face: engine-owned point lists built from key points with the
// toolkit's spline, and closed contours put together from two or three
// splines. A curve at scale 32768 holds image coordinates times 32768.
#ifndef TERNAVO_MAKEUP_CURVES_H
#define TERNAVO_MAKEUP_CURVES_H

#include "makeup/pmr.h"
#include "makeup/toolkit/pmr_spline.h"
#include "memory/mem.h"

// Frees the points when there are any; leaves the group null with count 0.
void PmrCurve_FreePoints(MemPool *mem, LmvPointGroup *group);

// Closed lip contours through 4 or 7 points; any other n leaves `out` alone.
// Both free what `out` held first.
int32_t PmrCurve_LipOuter(MemPool *mem, const LmvPoint *points, int32_t n, LmvPointGroup *out, int32_t scale);
int32_t PmrCurve_LipInner(MemPool *mem, const LmvPoint *points, int32_t n, LmvPointGroup *out, int32_t scale);
// Closed eye contour through 4 points at scale 1; *split gets the points of
// the upper-lid part.
int32_t PmrCurve_Eye(MemPool *mem, const LmvPoint *points, int32_t n, LmvPointGroup *out, int32_t *split);
int32_t PmrCurve_Brow(MemPool *mem, const LmvPoint *points, int32_t n, LmvPointGroup *out);
// Smallest x and y; largest x and y plus 1. n >= 1.
LmvRect *PmrCurve_BoundingBox(LmvRect *out, const LmvPoint *points, int32_t n);

// Cached lip contours at scale 32768 (Fixed) or 1, built when empty.
int32_t PmrCurve_LipCurvesFixed(PmrEngine *engine, LmvPointGroup *outer, LmvPointGroup *inner);
int32_t PMR_GetLipCurves(PmrEngine *engine, LmvPointGroup *outer, LmvPointGroup *inner);
int32_t PMR_GetEyeCurves(PmrEngine *engine, LmvPointGroup *left, LmvPointGroup *right);
int32_t PMR_GetJawCurve(PmrEngine *engine, LmvPointGroup *out);

// Lip points as handed out: (first four, 4) and (last two, 2) for mode 2,
// (first seven, 7) and (last seven, 7) for mode 3; -4 for another mode.
int32_t PMR_GetLipKeyPts(PmrEngine *engine, LmvPointGroup *upper, LmvPointGroup *lower, int32_t mode);
// For 95 points: moves the lower-lid points 48 and 60 across their eye line.
int32_t PmrGeom_ShiftLowerLids(int32_t reserved, LmvPoint *points, int32_t count);

#endif
