// Region masks of a face: the eye-area masks laid from the eye-area template,
// the lip mask from the lip-shape template or from the lip contours, its
// colour refinement, and the lip-gloss highlight. Masks are placed at image
// rectangles and may reach past the image; their users clip them.
#ifndef TERNAVO_MAKEUP_REGIONS_H
#define TERNAVO_MAKEUP_REGIONS_H

#include <stdint.h>

#include "makeup/pmr.h"
#include "makeup/toolkit/pmr_plane.h"
#include "memory/mem.h"

// Template faults of the region builders.
enum {
    PMR_ERR_NOT_MASK_TEMPLATE = -1502,  // not one gray plane
    PMR_ERR_NO_EYE_TEMPLATE = -1504,    // eye-area template missing or empty
    PMR_ERR_NO_MODEL = -1506            // an effect's template missing
};

// Eye-area masks; `out` must be empty and is empty again after a failure.
int32_t PmrRegion_EyeMaskLeft(MemPool *mem, const LmvPoint eye[4], LmvMask *out, const PmrModel *eyeAreaTemplate);
int32_t PmrRegion_EyeMaskRight(MemPool *mem, const LmvPoint eye[4], LmvMask *out, const PmrModel *eyeAreaTemplate);
// Eye mask from a closed contour whose first `split` points are the upper lid.
int32_t PmrRegion_ContourMask(MemPool *mem, const LmvPointGroup *contour, int32_t split, LmvMask *out);

// 255 between the outer and the inner contour (inside the outer one without
// an inner), 0 elsewhere; points in units of 1/scale pixel.
int32_t PmrRegion_LipMaskFromCurves(MemPool *mem, const LmvPointGroup *outer, const LmvPointGroup *inner,
                                    int32_t scale, LmvMask *out);
// Weights the mask by how red the image is under it; -2 without an image.
int32_t PmrRegion_AdaptLipMask(MemPool *mem, const PmrImage *image, LmvMask *mask);
// Depth-first fill that stores 255 - v and moves only to values >= v.
int32_t PmrMask_SeedFill(MemPool *mem, PmrPlane *plane, uint16_t x, uint16_t y);
// The first four anchors of the model; fewer than four clear `out`.
int32_t PmrRegion_TemplateAnchors(LmvPoint out[4], const PmrModel *model);

// Lip mask from the lip-shape template placed piece by piece on six points.
int32_t PmrRegion_LipMaskFromTemplate(MemPool *mem, const LmvPoint lips[6], LmvMask *out, const PmrModel *tmpl);
int32_t PmrRegion_WarpLipTemplate(MemPool *mem, const LmvPoint lips[6], LmvMask *out, const PmrPlane *tmpl,
                                  const LmvPoint anchors[6]);
// The same with the mouth opening cut straight into `out` (no side test).
int32_t PmrRegion_WarpLipTemplateDirect(MemPool *mem, const LmvPoint lips[6], LmvMask *out, const PmrPlane *tmpl,
                                        const LmvPoint anchors[6]);
int32_t PmrRegion_UpperLipFlat(const LmvPoint lips[3]);
// Middle of the template's mouth gap per column, extended to the corners;
// 0 when no column shows a gap (table then undefined).
int32_t PmrRegion_TemplateMouthLine(int32_t *table, const LmvMask *b, const LmvPoint anchors[6]);
void PmrRegion_ClearBelowLine(LmvMask *m, const int32_t *table);
void PmrRegion_ClearAboveLine(LmvMask *m, const int32_t *table);
LmvPoint PmrRegion_FindMouthSeed(const uint8_t *tmpl, int32_t pitch, int32_t w, int32_t h);
void PmrRegion_CutBeyondLine(LmvMask *m, LmvPoint p, LmvPoint q, const LmvMask *s, int32_t restore);

// Lip-gloss highlight over the lip mask's rectangle (freed by the caller).
int32_t PmrRegion_GlossMask(MemPool *mem, const PmrImage *image, const LmvPoint anchors[6], const LmvMask *lipMask,
                            int32_t level, const PmrModel *tmpl, LmvMask *out);
int32_t PmrRegion_GlossTemplateWarp(MemPool *mem, const LmvPoint anchors[6], LmvMask *out, const PmrPlane *tmpl,
                                    const LmvPoint templateAnchors[6]);
// Turns each 1 that two of its four straight walks over values in (0, mean)
// take to a 0 into 0, then each remaining 1 into the lip mask's value; -201.
int32_t PmrRegion_DropEnclosedDark(MemPool *mem, LmvMask *mask, const LmvMask *lipMask, int32_t mean);
// hi and top of the highlight stretch from a 256-bin histogram of n pixels.
void PmrRegion_GlossThresholds(const uint32_t hist[256], int64_t n, int32_t level, int32_t *hi, int32_t *top);

// Offered by the engine; no operation calls them.
int32_t PMR_GetPlainLipMask(PmrEngine *engine, LmvMask *out);
void PMR_DrawRectFrame(PmrImage *image, const LmvRect *rect, int32_t thickness, uint32_t value);

#endif
