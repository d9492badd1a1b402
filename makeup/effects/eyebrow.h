// Eyebrow effect: reshapes each brow toward a brow template by pulling the
// skin beside it over the parts the template leaves out, and tints it
// through the template laid along the brow.
#ifndef TERNAVO_MAKEUP_EFFECTS_EYEBROW_H
#define TERNAVO_MAKEUP_EFFECTS_EYEBROW_H

#include <stdint.h>

#include "makeup/pmr.h"
#include "makeup/toolkit/pmr_convert.h"
#include "memory/mem.h"

// A brow's box, all four sides inclusive.
typedef struct PmrBrowBox {
    int32_t left, top, right, bottom;
} PmrBrowBox;

// Template mask of 255 - v over (0, 0, width, height), rows width bytes
// apart whatever the template's pitch. -1506, -1202, -1502 or -201.
int32_t PmrBrow_LoadModelMask(MemPool *pool, LmvMask *out, LmvPoint anchors[3], const PmrModel *tmpl);
int32_t PmrBrow_Apply(MemPool *pool, PmrImage *image, const LmvPoint brow0[3], const LmvPoint brow1[3],
                      const LmvPoint eye0[4], const LmvPoint eye1[4], const PmrModel *tmpl, PmrColor colour,
                      int32_t intensity, int32_t thickness);
int32_t PmrBrow_Box(const LmvPoint b[3], LmvPoint c, int32_t *left, int32_t *right, int32_t *top, int32_t *bottom,
                    int32_t widen);
// D and N over the inclusive rectangle, rows right - left + 1 values apart.
int32_t PmrCurve_DistanceMap(const LmvPointGroup *curve, int32_t top, int32_t bottom, int32_t left, int32_t right,
                             int32_t *d, int32_t *n);
// Squared distance to the first nearest point; *index gets that point.
int32_t PmrCurve_NearestPoint(const LmvPointGroup *curve, int32_t x, int32_t y, int32_t *index);
int32_t PmrMap_Mean3x3(MemPool *pool, int32_t *map, int32_t width, int32_t height);
// The template mask laid onto one brow; `out` stays empty (status 0) when
// the placement is degenerate or misses the image.
int32_t PmrBrow_WarpModelMask(MemPool *pool, const LmvMask *tmplMask, const LmvPoint anchors[3],
                              const LmvPoint brow[3], int32_t imageWidth, int32_t imageHeight, LmvMask *out);
int32_t PmrBrow_ApplyOne(MemPool *pool, PmrImage *image, const int32_t *d, const int32_t *n,
                         const LmvPointGroup *curve, const LmvMask *w, const PmrBrowBox *box, int32_t reach,
                         int32_t intensity, int32_t thickness, PmrColor colour);
// Scratch: the image region from (x0, y0) to (x1, y1), taken before painting.
typedef struct PmrBrowScratch {
    const PmrImage *image;
    int32_t x0, y0, x1, y1;
} PmrBrowScratch;
void PmrBrow_Reshape(PmrImage *image, const PmrBrowScratch *scratch, const int32_t *d, const int32_t *n,
                     const LmvPointGroup *curve, int32_t reach, int32_t intensity, const LmvMask *w,
                     const PmrBrowBox *box);
void PmrBrow_ReshapeYuyv(PmrImage *image, const PmrBrowScratch *scratch, const int32_t *d, const int32_t *n,
                         const LmvPointGroup *curve, int32_t reach, int32_t intensity, const LmvMask *w,
                         const PmrBrowBox *box);
// One channel of the four samples with the brow's weights: S01 (below)
// carries fx (256 - fy), S10 (right) (256 - fx) fy.
int32_t PmrBrow_Sample(int32_t s00, int32_t s01, int32_t s10, int32_t s11, int32_t fx, int32_t fy);
void PmrBrow_FreeMask(MemPool *pool, LmvMask *m);
// Mirrors the template mask's rows and anchors for the second brow.
void PmrBrow_MirrorModelMask(LmvMask *m, LmvPoint anchors[3]);

#endif
