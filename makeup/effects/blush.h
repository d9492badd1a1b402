// Blush on both cheeks of one face: a template drawn for the cheek on the
// image's left, placed by the affine map from its three anchors to the
// face's cheek points, mirrored for the other cheek, kept off the eyes and
// multiplied in (gray layers tinted by their colours, or a colour texture).
#ifndef TERNAVO_MAKEUP_EFFECTS_BLUSH_H
#define TERNAVO_MAKEUP_EFFECTS_BLUSH_H

#include <stdint.h>

#include "makeup/pmr_engine.h"
#include "makeup/toolkit/pmr_convert.h"
#include "memory/mem.h"

// Opacity of a 0..100 level (clamped): 64 at 50, then steeper to 256 at 100.
int32_t PmrBlush_Opacity(int32_t level);

// One gray layer (one plane, three anchors) on both cheeks. 0; -1506 no
// template; -1202 not three anchors; -1502 not one gray plane; -201; a
// placement error. An all-zero template paints nothing.
int32_t PmrBlush_ApplyGray(MemPool *pool, PmrImage *image, const LmvPoint cheeksL[3], const LmvPoint cheeksR[3],
                           const LmvMask *eyeMaskL, const LmvMask *eyeMaskR, const PmrModel *tmpl, PmrColor colour,
                           int32_t level);
// One PmrBlush_ApplyGray per plane k with colours[k] and levels[k]; stops at
// the first error (what was painted stays).
int32_t PmrBlush_ApplyLayers(MemPool *pool, PmrImage *image, const LmvPoint cheeksL[3], const LmvPoint cheeksR[3],
                             const LmvMask *eyeMaskL, const LmvMask *eyeMaskR, const PmrModel *tmpl,
                             const PmrColor colours[4], const int32_t levels[4]);
// Places `view` (template coordinates) on one cheek, cuts the eye out and
// multiplies the colour in at PmrBlush_Opacity(level).
int32_t PmrBlush_PaintGray(MemPool *pool, PmrImage *image, const LmvMask *view, const LmvPoint templatePts[3],
                           const LmvPoint cheekPts[3], const LmvMask *eyeMask, PmrColor colour, int32_t level);
// The colour-texture path: a 3-byte colour picture with three anchors.
int32_t PmrBlush_ApplyTexture(MemPool *pool, PmrImage *image, const LmvPoint cheeksL[3], const LmvPoint cheeksR[3],
                              const LmvMask *eyeMaskL, const LmvMask *eyeMaskR, const PmrModel *tmpl, int32_t level);
int32_t PmrBlush_PaintTexture(MemPool *pool, PmrImage *image, const PmrImage *texture, const LmvPoint templatePts[3],
                              const LmvPoint cheekPts[3], const LmvMask *eyeMask, int32_t level);

#endif
