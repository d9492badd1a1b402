// Numeric routines of the pyramid library: a bit-seeded square root, inverse
// cosine and tangent from a quarter-degree cosine table, and the
// green-to-red ratio plane of the teeth mask.
#ifndef TERNAVO_SKIN_ENGINE_PYRAMID_PYR_MATH_H
#define TERNAVO_SKIN_ENGINE_PYRAMID_PYR_MATH_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* sqrt(x) for x >= 0 from two bit-level estimates and three Heron steps; the
 * exact values are part of the contract (0 gives about 5.00196e-21). */
double PyrMath_FastSqrt(float x);
/* Index 0..359 of the cosine-table entry nearest n; ties take the smaller. */
int32_t PyrMath_CosIndex(int32_t n);
/* Inverse cosine in radians, a multiple of a quarter degree; |x| > 1 and NaN
 * give 0 or 180 degrees. */
double PyrMath_Acos(float x);
/* Inverse tangent in radians through PyrMath_Acos. */
double PyrMath_Atan(float t);
/* dst = floor(256 G / R) (255 when R <= G) of 3-byte Y, Cb, Cr pixels. */
void Pyr_GreenRedRatio(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch, int32_t width,
                       int32_t height);

/* The tables: 1024 cos(i / 4 degrees) toward zero, and floor(2^25 / i). */
const uint16_t *PyrMath_CosTable(void);
const uint32_t *PyrMath_ReciprocalTable(void);
/* The ratio of one pixel pair, as the plane routine computes it. */
uint8_t PyrMath_GreenRedValue(int32_t g, int32_t r);

#ifdef __cplusplus
}
#endif

#endif
