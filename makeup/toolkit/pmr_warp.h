// Affine and curve-to-curve warps: the map fixed by three point pairs, point
// and rectangle mapping, backward mask and image warps (16.16 row walkers
// with integer bilinear taps), a forward area splat for strong shrinking,
// and the placement of gray templates on the face.
#ifndef TERNAVO_MAKEUP_TOOLKIT_PMR_WARP_H
#define TERNAVO_MAKEUP_TOOLKIT_PMR_WARP_H

#include <stdint.h>

#include "makeup/toolkit/pmr_format.h"
#include "makeup/toolkit/pmr_plane.h"
#include "memory/mem.h"

enum PmrWarpStrategy : int32_t {
    PMR_WARP_DIRECT = 0,
    PMR_WARP_PRESHRINK = 3,
    PMR_WARP_SPLAT = 4,
    PMR_WARP_CURVE = 5  // template placement only
};

// (old, new) packed pixel to the pixel written.
typedef uint32_t (*PmrPixelCombine)(uint32_t old, uint32_t incoming);

// Largest coefficient of a usable map.
inline constexpr double kPmrWarpMaxCoef = 1048576.0;  // 2^20

// coef = (a, b, c, d, e, f): X = a x + b y + c, Y = d x + e y + f. True only
// when the system inverted and all six are finite and within +-2^20.
bool PmrWarp_AffineFrom3Points(const LmvPoint from[3], const LmvPoint to[3], float coef[6]);
// (0, 0) for an unusable map.
LmvPoint PmrWarp_AffinePoint(const LmvPoint *p, const LmvPoint from[3], const LmvPoint to[3]);
// Largest mapped values as right and bottom; (0, 0, 0, 0) for an unusable map.
LmvRect *PmrWarp_AffineRectBounds(LmvRect *out, const LmvRect *in, const LmvPoint from[3], const LmvPoint to[3]);
// Backward warp into dst's rectangle; null op overwrites. Nothing changes for
// an unusable map.
void PmrWarp_AffineMaskCombine(const LmvMask *src, const LmvPoint srcPts[3], const LmvPoint dstPts[3], LmvMask *dst,
                               PmrMaskCombine op);
// 0 (also for empty rectangles), -2 for an unusable map, -201.
int32_t PmrWarp_AffineMask(MemPool *pool, const LmvMask *src, const LmvPoint srcPts[3], const LmvPoint dstPts[3],
                           LmvMask *dst, PmrMaskCombine op, PmrWarpStrategy strategy);
int32_t PmrWarp_AffineMaskSplat(MemPool *pool, const LmvMask *src, const LmvPoint srcPts[3],
                                const LmvPoint dstPts[3], LmvMask *dst);
// Source pixel (0, 0) lies at (srcX, srcY) of the source point space, the
// target's at (dstX, dstY). 0, -2, -101 (unlike formats), -201.
int32_t PmrWarp_AffineImage(MemPool *pool, const PmrImage *src, int32_t srcX, int32_t srcY, const LmvPoint srcPts[3],
                            const LmvPoint dstPts[3], PmrImage *dst, int32_t dstX, int32_t dstY,
                            PmrPixelCombine combine, PmrWarpStrategy strategy);
// Creates `out` just large enough (the caller frees it, also after a failed
// warp); -2 with nothing allocated for an unusable map or a placed rectangle
// that is empty or above 32767 a side.
int32_t PmrWarp_AffineImageToNew(MemPool *pool, const PmrImage *src, const LmvRect *srcRect, const LmvPoint srcPts[3],
                                 const LmvPoint dstPts[3], PmrImage *out, LmvRect *outRect, uint8_t fill,
                                 PmrWarpStrategy strategy);
// Places a one-channel template as a new mask (freed with PmrMask_Free).
int32_t PmrWarp_TemplateMask(MemPool *pool, const LmvMask *tmpl, const LmvPoint tmplPts[3], const LmvPoint facePts[3],
                             LmvMask *out, PmrWarpStrategy strategy, uint8_t fill);
// Bends the template so the curve through its points lands on the curve
// through the face points; `out` views the deformed plane, or stays empty.
int32_t PmrWarp_CurveMask(MemPool *pool, const LmvMask *tmpl, const LmvPoint tmplPts[3], const LmvPoint facePts[3],
                          LmvMask *out, uint8_t fill);

#endif
