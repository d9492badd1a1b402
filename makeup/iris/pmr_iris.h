// Iris detection of the makeup engine: the eye-patch frame maps, the iris
// masks the iris effects paint through, and the eye-area brightness they
// adapt to. Everything works in the eye-patch frame of PmrEyeTransform: x
// along the eye line, scaled so that one eye box covers at most 8192 pixels.
#ifndef TERNAVO_MAKEUP_IRIS_PMR_IRIS_H
#define TERNAVO_MAKEUP_IRIS_PMR_IRIS_H

#include <stdint.h>

#include "makeup/pmr_engine.h"

// Frame maps, 16.16 with 64-bit products; results saturate to int32 so
// absurd geometry stays defined and fails later at a bound check.
LmvPoint PmrEye_ImageToPatch(int32_t x, int32_t y, const PmrEyeTransform *t);
LmvPoint PmrEye_PatchToImage(int32_t x, int32_t y, const PmrEyeTransform *t);
// Bounding boxes through the four corner pixels (right - 1, bottom - 1).
LmvRect PmrEye_PatchRectToImage(const LmvRect *rect, const PmrEyeTransform *t);
LmvRect PmrEye_ImageRectToPatch(const LmvRect *rect, const PmrEyeTransform *t);
// floor(2^32 / scale + 0.5); 0 for a scale below 1.
int32_t PmrEye_InvScale(int32_t scale);

// The truncating inverse the whole-patch loops use: k = 2^31 / scale, then
// u = x*k >> 15 (64-bit, so negative frame coordinates stay right) and the
// rotation of PmrEye_PatchToImage.
struct PmrEyeFastInverse {
    int64_t k;
    int64_t sin, cos;
};
PmrEyeFastInverse PmrEye_FastInverse(const PmrEyeTransform *t);
inline LmvPoint PmrEye_PatchToImageFast(int32_t x, int32_t y, const PmrEyeFastInverse &f) {
    const int64_t u = (x * f.k) >> 15, v = (y * f.k) >> 15;
    const int64_t X = (u * f.cos - v * f.sin + 32768) >> 16;
    const int64_t Y = (u * f.sin + v * f.cos + 32768) >> 16;
    const auto narrow = [](int64_t a) {
        return static_cast<int32_t>(a < INT32_MIN ? INT32_MIN : (a > INT32_MAX ? INT32_MAX : a));
    };
    return LmvPoint{narrow(X), narrow(Y)};
}

// Masks of both irises in the eye-patch frame (detecting first when needed).
// Fills data and rectangle of each non-null output; colourIris is not
// written. The planes stay the engine's until it drops its masks.
int32_t PmrIris_GetMasks(PmrEngine *engine, PmrIrisMask *outLeft, PmrIrisMask *outRight);
// Mean luma of the whites and lids around both irises, 0..255; 200 for
// layouts without a luma reader, 100 for an eye with no usable band.
int32_t PmrIris_MeanLuminance(const PmrImage *image, const PmrIrisMask *masks, const PmrEyeTransform *t);

// Caller-set eye boxes and masks (no drops, no checks beyond records).
int32_t PmrIris_SetEyeBoxes(PmrEngine *engine, const LmvRect *left, const LmvRect *right);
int32_t PmrIris_SetMasks(PmrEngine *engine, const PmrIrisMask *left, const PmrIrisMask *right);

// Darkens the luma in a band of half-width |last - first| / 32 (1..8) along
// a polyline of the image; 0 or -201.
int32_t PmrEye_DarkenAlongCurve(MemPool *pool, PmrImage *image, const LmvPoint *points, int32_t n);
// Runs it along both eye curves (built when missing); -2, -1203, -201.
int32_t PMR_ProcessEyeRegions(PmrEngine *engine, const PmrImage *image);

#endif
