// Row kernels of the affine moving-least-squares map and of the thin-plate
// spline: the source positions of a run of pixels on one row, compiled for
// the baseline and for AVX2 and picked once per process. Every variant gives
// the bits of the per-pixel maps (PmrDeform_MlsPoint, PmrDeform_TpsPoint with
// a double affine part): the same IEEE operations in the same order, four
// pixels to a register.
#ifndef TERNAVO_MAKEUP_TOOLKIT_DEFORM_KERNELS_H
#define TERNAVO_MAKEUP_TOOLKIT_DEFORM_KERNELS_H

#include <stdint.h>

#include "makeup/toolkit/pmr_deform.h"

namespace pmr_deform {

// Positions of (x0 + i, y), i < count, under the affine map from `c` to `r`
// (n points) into outX[i], outY[i]; `lanes` holds 4n doubles of scratch.
// Only where RowOffsetsFit.
using MlsAffineRowFn = void (*)(const LmvPoint *c, const LmvPoint *r, int32_t n, int64_t x0, int64_t y,
                                int32_t count, PmrMlsWork *work, double *lanes, double *outX, double *outY);

// Positions of (x0 + i, y), i < count, under the spline through c (n points,
// n + 3 coefficient pairs wx, wy). Only where RowOffsetsFit.
using TpsRowFn = void (*)(const LmvPoint *c, int32_t n, const double *wx, const double *wy, int64_t x0, int64_t y,
                          int32_t count, double *outX, double *outY);

struct Kernels {
    MlsAffineRowFn mlsAffineRow;
    TpsRowFn tpsRow;
};

void MlsAffineRowBase(const LmvPoint *c, const LmvPoint *r, int32_t n, int64_t x0, int64_t y, int32_t count,
                      PmrMlsWork *work, double *lanes, double *outX, double *outY);
void MlsAffineRowAvx2(const LmvPoint *c, const LmvPoint *r, int32_t n, int64_t x0, int64_t y, int32_t count,
                      PmrMlsWork *work, double *lanes, double *outX, double *outY);
void TpsRowBase(const LmvPoint *c, int32_t n, const double *wx, const double *wy, int64_t x0, int64_t y,
                int32_t count, double *outX, double *outY);
void TpsRowAvx2(const LmvPoint *c, int32_t n, const double *wx, const double *wy, int64_t x0, int64_t y,
                int32_t count, double *outX, double *outY);

// The table using only `features` (kCpu bits of core/cpu.h), and the one
// this process runs.
Kernels KernelsFor(uint32_t features);
const Kernels &Active();

// The fast kernels take each squared distance as a double sum of squares,
// exact while every offset from a point to the box [x0, x0 + w) x [y0, y0 + h)
// stays within 2^25.
bool RowOffsetsFit(const LmvPoint *c, int32_t n, int64_t x0, int64_t y0, int64_t w, int64_t h);

}  // namespace pmr_deform

#endif
