// Numeric layer of the makeup engine: exact integer and fast float square
// roots, table sine, cosine, arc cosine and arc tangent in quarter degrees,
// a table logarithm and small-matrix inversion. Angles are radians.
#ifndef TERNAVO_MAKEUP_TOOLKIT_PMR_MATH_H
#define TERNAVO_MAKEUP_TOOLKIT_PMR_MATH_H

#include <stdint.h>

// Single-precision pi and ln 2 as the engine uses them.
inline constexpr float kPmrPi = 3.1415927f;
inline constexpr double kPmrLn2 = 0.693147;

// floor(sqrt(n)) for every 32-bit n.
int32_t PmrMath_ISqrt(uint32_t n);
// Bit-seeded estimate and three Heron steps; meant for x > 0.
float PmrMath_Sqrt(float x);
// Table sine and cosine; a non-finite argument gives 0.
float PmrMath_Sin(float x);
float PmrMath_Cos(float x);
// A quarter-degree multiple; NaN gives 0.
float PmrMath_Acos(float x);
float PmrMath_Atan(float x);
// Index 0..359 of the cosine-table entry nearest v (ties to the smaller index).
int32_t PmrMath_CosIndex(int32_t v);
// ln n from the 4096-step table; 0 for n <= 1.
float PmrMath_Log(int32_t n);
// Inverts the row-major n x n matrix `a` into `out` (may be the same array).
// False, with `out` unwritten (n = 2, 3, or n outside 1..256) or partly
// reduced (Gauss-Jordan), when the matrix is singular.
bool PmrMath_InvertMatrix(const float *a, float *out, int32_t n);
// Three linear-congruential steps folded into one value.
uint32_t PmrMath_Random(uint32_t *state);

#endif
