// Eye liner and false lashes: one implementation of the twin effects, a
// stroke template per lid placed on each eye by its corners and lid point
// and multiplied in with the feature's colour.
#ifndef TERNAVO_MAKEUP_EFFECTS_EYE_STROKE_H
#define TERNAVO_MAKEUP_EFFECTS_EYE_STROKE_H

#include <stdint.h>

#include "makeup/pmr.h"
#include "makeup/toolkit/pmr_convert.h"
#include "memory/mem.h"

// One stroke on both eyes: the upper forms place the template by the upper
// lid point, the lower forms by the lower one.
typedef int32_t (*PmrStrokeApplyFn)(MemPool *pool, PmrImage *image, const LmvPoint leftEye[4],
                                    const LmvPoint rightEye[4], const PmrModel *tmpl, PmrColor colour,
                                    int32_t intensity);
extern const PmrStrokeApplyFn PmrLine_ApplyUpper, PmrLine_ApplyLower, PmrLash_ApplyUpper, PmrLash_ApplyLower;
// One placement; 0 with nothing painted when either triangle is degenerate
// or the placed rectangle misses the image.
int32_t PmrLine_PaintOne(MemPool *pool, PmrImage *image, const LmvMask *view, const LmvPoint templatePts[3],
                         const LmvPoint eyePts[3], PmrColor colour, int32_t a);
int32_t PmrLash_PaintOne(MemPool *pool, PmrImage *image, const LmvMask *view, const LmvPoint templatePts[3],
                         const LmvPoint eyePts[3], PmrColor colour, int32_t a);

#endif
