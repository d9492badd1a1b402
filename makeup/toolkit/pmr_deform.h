// Control-point deformation: bends a template so that n control points land
// on n target points, by moving least squares (affine, similarity, rigid) or
// a thin-plate spline, evaluated backward per texel with bilinear sampling.
#ifndef TERNAVO_MAKEUP_TOOLKIT_PMR_DEFORM_H
#define TERNAVO_MAKEUP_TOOLKIT_PMR_DEFORM_H

#include <stdint.h>

#include "makeup/toolkit/pmr_format.h"
#include "memory/mem.h"

enum PmrDeformType : int32_t {
    PMR_DEFORM_MLS_AFFINE = 0,
    PMR_DEFORM_MLS_SIMILARITY = 1,
    PMR_DEFORM_MLS_RIGID = 2,
    PMR_DEFORM_TPS = 3
};

// Largest system the spline inverts (n + 3 unknowns).
inline constexpr int32_t kPmrDeformMaxTpsPoints = 256 - 3;

// Creates `dst` (the source's format, owned by the caller, also after a
// failure) just large enough for the bent template; `origin` is the image
// position of its texel (0, 0). 0; 0 with nothing created for a type outside
// 0..3; -2 for unusable arguments or a box that is not finite, beyond
// +-2^30, empty or above 32767 a side (nothing created); -101 at the first
// texel of a source that is neither one gray plane nor 3-byte colour; -201.
int32_t PmrDeform_ControlPoints(MemPool *pool, const PmrImage *src, PmrImage *dst, LmvPoint *origin,
                                const LmvPoint *srcPts, const LmvPoint *dstPts, int32_t n, uint8_t fill,
                                PmrDeformType type);
int32_t PmrDeform_MovingLeastSquares(MemPool *pool, const PmrImage *src, PmrImage *dst, LmvPoint *origin,
                                     const LmvPoint *srcPts, const LmvPoint *dstPts, int32_t n, uint8_t fill,
                                     PmrDeformType type);
int32_t PmrDeform_ThinPlateSpline(MemPool *pool, const PmrImage *src, PmrImage *dst, LmvPoint *origin,
                                  const LmvPoint *srcPts, const LmvPoint *dstPts, int32_t n, uint8_t fill);

// Working arrays of the moving-least-squares map: n weights, 2n offsets.
typedef struct PmrMlsWork {
    double *w;
    double *hat;
} PmrMlsWork;

// The thin-plate spline through points c with n + 3 coefficient pairs
// (wx, wy) at (x, y); `affineAsFloat` rounds the affine part to float first.
void PmrDeform_TpsPoint(const LmvPoint *c, int32_t n, const double *wx, const double *wy, int64_t x, int64_t y,
                        int32_t affineAsFloat, double *outX, double *outY);

// The moving-least-squares map from `domain` to `range` at (x, y).
void PmrDeform_MlsPoint(const LmvPoint *domain, const LmvPoint *range, int32_t n, PmrDeformType type, int64_t x,
                        int64_t y, PmrMlsWork *work, double *outX, double *outY);

#endif
