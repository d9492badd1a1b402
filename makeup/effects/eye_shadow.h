// Eye shadow: up to four gray layers tinted by the ratio blend, then sparkle
// and glitter added in white, each placed over the eye from its corners and
// lids with the eye itself cut out by the eye-area mask.
#ifndef TERNAVO_MAKEUP_EFFECTS_EYE_SHADOW_H
#define TERNAVO_MAKEUP_EFFECTS_EYE_SHADOW_H

#include <stdint.h>

#include "makeup/pmr.h"
#include "makeup/toolkit/pmr_convert.h"
#include "memory/mem.h"

// Per-eye inputs every layer kind reads: the two eye-area masks and the eye
// points (corner, upper lid, corner, lower lid) of each eye.
typedef struct PmrShadowEyes {
    const LmvMask *mask[2];
    const LmvPoint *points[2];
} PmrShadowEyes;

int32_t PmrShadow_ApplyLayers(MemPool *pool, PmrImage *image, const PmrShadowEyes *eyes, const PmrModel *shadow,
                              const PmrColor colours[4], const int32_t levels[4], const PmrImage *sparkle,
                              const int32_t sparkleLevels[4]);
int32_t PmrShadow_ApplyLayer(MemPool *pool, PmrImage *image, const PmrShadowEyes *eyes, const PmrModel *layer,
                             PmrColor colour, int32_t level, const PmrImage *sparkle, int32_t sparkleLevel);
int32_t PmrShadow_PaintLayer(MemPool *pool, PmrImage *image, const LmvMask *layer, const LmvPoint tmplPts[4],
                             const LmvPoint eyePts[4], const LmvMask *eyeMask, int32_t s, PmrColor colour);
// The part above the corner line placed by (S0, S1, S2), the part below by
// (S0, S3, S2); the box is cut to the image. `out` stays empty when the
// upper placement is degenerate or misses the image.
int32_t PmrShadow_PlaceFourPoints(MemPool *pool, const LmvPoint tmplPts[4], const LmvMask *layer,
                                  const LmvPoint eyePts[4], int32_t imageWidth, int32_t imageHeight, LmvMask *out);
void PmrShadow_SparkleIntoLayer(LmvMask *layer, const PmrImage *sparkle, int32_t a);
int32_t PmrShadow_ApplySparkle(MemPool *pool, PmrImage *image, const PmrShadowEyes *eyes, const PmrModel *shadow,
                               PmrImage *sparkle, const int32_t sparkleLevels[4]);
// -101 for a shadow template outside the gray planes, -102 for one of
// another size than the sparkle mask.
int32_t PmrShadow_SparkleStrength(MemPool *pool, const PmrModel *shadow, const PmrImage *sparkle, const int32_t t[4],
                                  PmrImage *out);
int32_t PmrShadow_ApplyGlitter(MemPool *pool, PmrImage *image, const PmrShadowEyes *eyes, const PmrModel *glitter,
                               int32_t level);
// Largest value over the planes into the one-plane `out`; -101 outside the
// gray planes.
int32_t PmrShadow_MergePlanes(const PmrModel *tmpl, PmrImage *out);
int32_t PmrShadow_PaintAdd(MemPool *pool, PmrImage *image, const LmvMask *mask, const LmvPoint tmplPts[2],
                           const LmvPoint eyePts[2], const LmvMask *eyeMask, int32_t intensity, PmrColor colour);

#endif
