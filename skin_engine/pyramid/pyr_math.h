// Small numeric routines of the pyramid library.
#ifndef TERNAVO_SKIN_ENGINE_PYRAMID_PYR_MATH_H
#define TERNAVO_SKIN_ENGINE_PYRAMID_PYR_MATH_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Square root of a non-negative x from two bit-level estimates and three
 * Heron steps; 0 gives a tiny positive value, negatives are meaningless. */
double PyrMath_FastSqrt(float x);
/* Index 0..359 of the quarter-degree cosine-table entry (x1024) nearest n;
 * a tie takes the smaller index. */
int32_t PyrMath_CosIndex(int32_t n);

#ifdef __cplusplus
}
#endif

#endif
