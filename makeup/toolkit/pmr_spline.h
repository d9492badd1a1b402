// The spline every curve of the makeup engine comes from: a cubic Hermite
// spline through n points whose knot tangents come from ten Jacobi sweeps
// under a chord-length parametrisation, sampled every 4 pixels of the larger
// coordinate difference. A curve at scale 32768 holds coordinates x 32768.
#ifndef TERNAVO_MAKEUP_TOOLKIT_PMR_SPLINE_H
#define TERNAVO_MAKEUP_TOOLKIT_PMR_SPLINE_H

#include <stdint.h>

#include "engine/lumivelle.h"
#include "memory/mem.h"

// Ten Jacobi sweeps over the tridiagonal system (a below, b main, c above),
// in place on rhs; 0 or -201.
int32_t PmrCurve_SolveTridiagonal(MemPool *mem, float *rhs, int32_t n, const float *a, const float *b,
                                  const float *c);
// Spline through n >= 2 points into an empty group; 0, -2 (null points,
// n < 2, a sample beyond int32) or -201. On failure the group is empty.
int32_t PmrCurve_Spline(MemPool *mem, const LmvPoint *points, int32_t n, LmvPointGroup *out, int32_t scale);

#endif
