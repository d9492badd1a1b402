// Internal operations of the iris-colour, contact-lens and catch-light
// effects, on the engine's iris masks (eye-patch frame) and eye transform.
#ifndef TERNAVO_MAKEUP_EFFECTS_IRIS_EFFECTS_H
#define TERNAVO_MAKEUP_EFFECTS_IRIS_EFFECTS_H

#include <stdint.h>

#include "makeup/effects/effect_common.h"
#include "makeup/pmr_engine.h"
#include "makeup/regions.h"
#include "makeup/toolkit/pmr_plane.h"

enum {
    PMR_ERR_EMPTY_LIGHT_SHAPE = -1409,
    PMR_ERR_BAD_MODEL_CHANNELS = -1501  // a texture with the wrong channel layout
};

// Iris colour. Levels are clamped to 0..100.
int32_t PmrIrisColor_Apply(MemPool *pool, PmrImage *image, const PmrIrisMask masks[2], const PmrEyeTransform *t,
                           const PmrModel *texture, PmrColor colour, int32_t intensity);
int32_t PmrIrisColor_ToneCurve(MemPool *pool, PmrImage *image, const PmrIrisMask *mask, const PmrEyeTransform *t);
// Tone table from n control points in list order (x_0 = 0); 0.
int32_t PmrMath_PiecewiseLut(int32_t *table, int32_t n, int32_t size, const int32_t *points);
// The tone values of one eye from its 256-entry luma histogram and mean.
struct PmrToneValues {
    int32_t lo, hi, m0, m1, m2, hm, v;
    int32_t points[16];  // eight (x, y) control points in order
};
PmrToneValues PmrIrisColor_ToneValues(const int32_t *histogram, int32_t mean);
// 1-2-1 smoothing of entries 0..254 (the one before 0 taken as entry 0), then
// entry 255 = 254.
void PmrIrisColor_SmoothTable(int32_t *table);
// alpha of the tint from the eye-area brightness and the level.
int32_t PmrIrisColor_Alpha(int32_t meanLuma, int32_t intensity);

// Contact lens.
int32_t PmrLens_Apply(MemPool *pool, PmrImage *image, const PmrIrisMask masks[2], const PmrEyeTransform *t,
                      const PmrModel *texture, int32_t intensity, int32_t actual);
// Target luma of one lens pixel, then its blend: the normal-mode rule with
// the result clamped to a byte.
int32_t PmrLens_PixelLuma(int32_t y, int32_t yt, int64_t d2, int64_t r2, int32_t a, int32_t actual);

// Catch light, strength = 2 * level.
int32_t PmrLight_Apply(MemPool *pool, PmrImage *image, const PmrIrisMask masks[2], const PmrEyeTransform *t,
                       const PmrModel *shape, int32_t strength);
int32_t PmrLight_RotateShape(MemPool *pool, const PmrPlane *shape, const PmrEyeTransform *t, PmrPlane *out);
LmvPoint PmrLight_FindHighlight(const PmrImage *image, const PmrIrisMask *mask, const PmrEyeTransform *t);
void PmrLight_MatchPositions(const PmrIrisMask masks[2], int32_t positions[4]);
LmvPoint PmrLight_DefaultPosition(const LmvRect *r);
int32_t PmrLight_FitPositions(MemPool *pool, const PmrIrisMask masks[2], int32_t positions[4], int32_t dotW,
                              int32_t dotH);
int32_t PmrLight_CountIris(const uint8_t *plane, const LmvRect *r, LmvPoint p, int32_t dotW, int32_t dotH);
// The dot mask in image orientation from a patch-frame mask under the turn
// (s, c) alone: centred copies the source unturned into the middle, else
// each pixel maps back to its nearest source sample.
int32_t PmrLight_MapMask(MemPool *pool, LmvMask *out, const LmvMask *source, int32_t s, int32_t c, int32_t centred);
int32_t PmrLight_RemoveReflection(MemPool *pool, PmrImage *image, const LmvRect *dot, const PmrEyeTransform *t,
                                  const PmrIrisMask *mask);
void PmrLight_InterpolateRow(PmrImage *image, int32_t y, int32_t x0, int32_t x1);
void PmrLight_InterpolateColumn(PmrImage *image, int32_t x, int32_t y0, int32_t y1);
// Side of the square dot for irises of image width D: the bounds width ws
// lowered while 32 * w > 7 * D.
int32_t PmrLight_DotSide(int32_t ws, int32_t irisWidth);

#endif
