// The steps of iris detection, for the detector and its tests: the circle
// search on eye patches, the mask segmentation and refit, the mask shaping
// and the plausibility tests. Coordinates are eye-patch coordinates unless
// image pixels are named; planes are 8-bit with rows (width + 3) & ~3 apart.
#ifndef TERNAVO_MAKEUP_IRIS_IRIS_CORE_H
#define TERNAVO_MAKEUP_IRIS_IRIS_CORE_H

#include <stdint.h>

#include "makeup/iris/pmr_iris.h"

inline int32_t PmrIris_Pitch(int32_t w) { return (w + 3) & ~3; }
// floor(sqrt(n)) for every 64-bit n.
int64_t PmrIris_ISqrt64(uint64_t n);
int32_t PmrIris_ClampI32(int64_t v);

// Frame set-up.
float PmrIris_EyeLineAngle(const LmvPoint *a, const LmvPoint *b);
void PmrIris_EyeBoxes(const LmvPoint *a, const LmvPoint *b, LmvRect *boxA, LmvRect *boxB);
// Twice the centres' distance (D), and the eye-box width 5D / 32 before growth.
int64_t PmrIris_EyeDistance2(const LmvPoint *a, const LmvPoint *b);
int64_t PmrIris_EyeBoxWidth(const LmvPoint *a, const LmvPoint *b);
int32_t PmrIris_ScaleForBoxArea(const LmvPoint *a, const LmvPoint *b);
// Pixels of the s-scaled w x h box: ((w*s + 32768) >> 16) * ((h*s + 32768) >> 16).
int64_t PmrIris_ScaledArea(int64_t w, int64_t h, int64_t s);

// 10 % and 90 % levels of a 256-entry histogram of n samples: lo the last v
// with 10*cum < n, hi the last v with n <= 10*cum < 9n (0 and 255 when none).
// flatWhenNoBand: hi = lo when no value lies in the band.
void PmrIris_Percentiles(const int32_t *hist, int64_t n, bool flatWhenNoBand, int32_t *lo, int32_t *hi);

// Circle search.
int32_t PmrIris_ExtractEyePatches(MemPool *pool, PmrEyePatch *patches, const PmrImage *image, const LmvMask *eyeAreaA,
                                  const LmvMask *eyeAreaB, const LmvPoint *a, const LmvPoint *b,
                                  const PmrEyeTransform *t);
int32_t PmrIris_LocateCircles(MemPool *pool, const PmrEyePatch *patches, PmrIrisCircle *circles);
void PmrIris_AddVoteLine(uint8_t *plane, int32_t pitch, LmvPoint p1, LmvPoint p2, int32_t v);
// The four strongest vote regions, strongest first.
struct PmrVoteRegion {
    int32_t weight, meanQ, cx, cy;
};
int32_t PmrIris_VoteLevel(const uint8_t *vote, int32_t pitch, int32_t w, int32_t h);
int32_t PmrIris_VotePeaks(MemPool *pool, const uint8_t *vote, int32_t pitch, int32_t w, int32_t h, int32_t rMax,
                          PmrVoteRegion *slots);

// Segmentation and refit.
void PmrIris_PixelMeasure(uint32_t rgb, int32_t L, int32_t C, int32_t *a, int32_t *b);
void PmrIris_StretchPlanes(uint8_t *A, uint8_t *B, int32_t pitch, const LmvRect *region, int32_t *histA,
                           int32_t *histB, int64_t n);
int32_t PmrIris_ChooseMeasure(const uint8_t *A, const uint8_t *B, int32_t pitch, const LmvRect *region);
int32_t PmrIris_SegmentEye(MemPool *pool, const PmrImage *image, const PmrEyePatch *patch, const PmrIrisCircle *circle,
                           PmrIrisMask *mask, const PmrEyeTransform *t);
int32_t PmrIris_SegmentEyes(MemPool *pool, const PmrImage *image, const PmrEyePatch *patches,
                            const PmrIrisCircle *circles, PmrIrisMask *masks, const PmrEyeTransform *t);
int32_t PmrIris_RefineCircles(MemPool *pool, PmrIrisMask *masks, PmrIrisCircle *circles);
void PmrIris_FadeTopRows(PmrIrisMask *mask);
PmrIrisCircle PmrIris_FitCircle(const uint8_t *plane, int32_t pitch, int32_t w, int32_t h, int32_t r);
int64_t PmrIris_DiscMass(const uint8_t *plane, int32_t pitch, int32_t w, int32_t h, int32_t cx, int32_t cy, int32_t r);
// pad = (r1 + r2) / 32 + 1, at most 8.
int32_t PmrIris_MaskPad(const PmrIrisCircle *circles);

// Shaping.
struct PmrLidCoverage {
    int32_t top, massAbove, massBelow, bottom, total, halfBand;
};
int32_t PmrIris_ShapeMasks(MemPool *pool, const PmrIrisCircle *circles, PmrIrisMask *masks);
PmrLidCoverage PmrIris_LidCoverage(const PmrIrisMask *mask);
void PmrIris_ShapeLids(PmrIrisMask *masks);
void PmrIris_FadeAboveLid(PmrIrisMask *mask, int32_t start, int32_t limit, int32_t len);
void PmrIris_FadeBelowLid(PmrIrisMask *mask, int32_t limit, int32_t end, int32_t len);
int32_t PmrIris_RegulariseMask(MemPool *pool, uint8_t *plane, int32_t pitch, int32_t w, int32_t h, int32_t r);

// Plausibility tests (1 = passes; the skin test: 1 = skin found).
int32_t PmrIris_DarknessTest(const PmrEyePatch *patch, const PmrIrisCircle *circle, const PmrIrisMask *mask);
int32_t PmrIris_AreaTest(const PmrIrisMask *mask, int32_t r);
int32_t PmrIris_SkinTest(const PmrImage *image, const PmrIrisMask *mask, const PmrEyeTransform *t);

#endif
