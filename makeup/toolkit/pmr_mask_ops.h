// Plane operations of the region masks: separable maximum and minimum
// filters, edge feathering, the box mean through a 16-bit integral image,
// seed fills, replacement by predicate, hole filling, a convex-outline tracer
// and three line rasterisers. All work in place on planes the caller owns and
// allocate only scratch memory from the pool, freed before they return.
#ifndef TERNAVO_MAKEUP_TOOLKIT_PMR_MASK_OPS_H
#define TERNAVO_MAKEUP_TOOLKIT_PMR_MASK_OPS_H

#include <stdint.h>

#include "makeup/toolkit/pmr_plane.h"

// Sample types of the integral image and the box mean.
enum { PMR_SAMPLE_U8 = 16, PMR_SAMPLE_S8 = 272 };

// Maximum (Dilate) or minimum (Erode) over the (2r + 1)-square, the window
// clipped to the plane. 0; -201 when the scratch plane cannot be had (plane
// unchanged). A radius below 1 or an empty plane changes nothing.
int32_t PmrMask_Dilate(MemPool *pool, uint8_t *data, int32_t pitch, int32_t width, int32_t height, int32_t radius);
int32_t PmrMask_Erode(MemPool *pool, uint8_t *data, int32_t pitch, int32_t width, int32_t height, int32_t radius);
// Copy src into dst, then filter dst. -1 (dst unchanged) when the copy fails.
int32_t PmrMask_CopyDilate(MemPool *pool, const PmrPlane *src, PmrPlane *dst, int32_t radius);
int32_t PmrMask_CopyErode(MemPool *pool, const PmrPlane *src, PmrPlane *dst, int32_t radius);
// Lowers values near the edges of the non-zero runs of rows and columns by
// multiples of step over `ramp` pixels. 0 or -201 (plane unchanged).
int32_t PmrMask_Feather(MemPool *pool, uint8_t *data, int32_t pitch, int32_t width, int32_t height, int32_t step,
                        int32_t ramp);

// Integral image wrapping mod 65536 (sums of squares mod 2^32 when sqsum is
// given), sumPitch entries a row, height + 1 rows; sample types 16 and 272.
void PmrMask_IntegralImage(const uint8_t *src, int32_t srcPitch, int32_t sampleType, uint16_t *sum, uint32_t *sqsum,
                           int32_t sumPitch, int32_t width, int32_t height);
// Mean of the size x size box (zeros outside the source); src may be dst.
// 0 with nothing written for a size below 1 or above the plane, or a sample
// type other than 16 (dst) or 16/272 (src); -201 when scratch is short.
int32_t PmrMask_BoxBlur(MemPool *pool, const uint8_t *src, int32_t srcPitch, int32_t srcType, uint8_t *dst,
                        int32_t dstPitch, int32_t dstType, int32_t width, int32_t height, int32_t size);

// Scanline seed fill with a span stack of 2 * height entries (a full stack
// ends the fill early). Returns the pixels written besides the seed; 0 when
// the seed is outside or does not match, or a plane is over 32767 a side.
int32_t PmrMask_ScanFill(MemPool *pool, const PmrPlane *src, PmrPlane *dst, LmvRect *extent, int32_t seedX,
                         int32_t seedY, PmrMaskPredicate pred, int32_t reference, PmrMaskMap map, int32_t fillValue);
// PmrMask_ScanFill for callers that build on the fill: a span stack that
// cannot be had answers LMV_ERR_NO_MEMORY (only the seed written) instead of
// passing for a fill that matched nothing.
int32_t PmrMask_ScanFillChecked(MemPool *pool, const PmrPlane *src, PmrPlane *dst, LmvRect *extent, int32_t seedX,
                                int32_t seedY, PmrMaskPredicate pred, int32_t reference, PmrMaskMap map,
                                int32_t fillValue);
// 4-connected fill; limit (data and pitch only) optional. Returns the pixels
// written; 0 with nothing written for a seed outside, a plane over 32767 a
// side, or a stack that cannot be had. extent gets the inclusive bounds.
int32_t PmrMask_FloodFill(MemPool *pool, const PmrPlane *src, PmrPlane *dst, LmvRect *extent, const PmrPlane *limit,
                          int32_t seedX, int32_t seedY, PmrMaskPredicate pred, int32_t reference, PmrMaskMap map,
                          int32_t fillValue);
// Replaces every matching pixel by map(pixel) or value; returns the count.
int32_t PmrMask_ReplaceMatching(PmrPlane *p, PmrMaskPredicate pred, int32_t reference, PmrMaskMap map, int32_t value);
// Sets every matching pixel that cannot be reached from the border through
// matching pixels to value. 0; -201 (plane unchanged) when memory is short;
// -2 for a plane over 32767 a side.
int32_t PmrMask_FillHoles(MemPool *pool, uint8_t *data, int32_t pitch, int32_t width, int32_t height,
                          PmrMaskPredicate pred, int32_t reference, uint8_t value);

// Joins the extreme points of the matching pixels with lines of map(p) or value.
void PmrMask_DrawConvexOutline(PmrPlane *p, PmrMaskPredicate pred, int32_t reference, PmrMaskMap map, int32_t value);
// Lines; pixels outside the plane are skipped.
void PmrMask_DrawLine(uint8_t *data, int32_t pitch, int32_t width, int32_t height, const LmvPoint *p0,
                      const LmvPoint *p1, uint8_t value);
// Ends in units of 1/scale pixel (scale below 1 draws nothing).
void PmrMask_DrawScaledLine(uint8_t *data, int32_t pitch, int32_t width, int32_t height, const LmvPoint *p0,
                            const LmvPoint *p1, int32_t scale, uint8_t value);
void PmrMask_DrawThickLine(uint8_t *data, int32_t pitch, int32_t width, int32_t height, const LmvPoint *p0,
                           const LmvPoint *p1, uint8_t value, int32_t halfWidth);

#endif
