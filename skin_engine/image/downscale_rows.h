// Row kernels of the reduced copies for the square steps 2, 4, 8 and 16 of
// the planar and semi-planar sources, and 2 and 4 of the packed ones. One
// call writes one YUV24 destination row from the S source rows of its
// blocks, with the same exact block mean as the general kernel:
// Y = sum(luma) / (S*S), U, V = 2 * sum(chroma samples of the block's rows)
// / (S*S).
#ifndef TERNAVO_SKIN_ENGINE_IMAGE_DOWNSCALE_ROWS_H
#define TERNAVO_SKIN_ENGINE_IMAGE_DOWNSCALE_ROWS_H

#include <stddef.h>
#include <stdint.h>

namespace mrv_down {

constexpr int kMaxReduceRows = 16;

// The S source rows of one destination row. u[i], v[i] are the chroma rows
// that source row i reads (4:2:0 layouts give the same row twice); with
// chromaStep 2 they point at the U and V bytes of one interleaved row. With
// chromaStep 4 (packed pairs) luma[i], u[i], v[i] all point into one row:
// luma[i] at its first byte, every other byte being luma (the two lumas of a
// pair are only ever summed together, so their order does not matter), and
// u[i], v[i] at the first U and V byte of the row.
struct ReduceRows {
    const uint8_t *luma[kMaxReduceRows];
    const uint8_t *u[kMaxReduceRows];
    const uint8_t *v[kMaxReduceRows];
    int32_t chromaStep;  // 1 planar, 2 interleaved, 4 packed
};

// Bytes from one luma sample to the next.
inline int32_t LumaStep(const ReduceRows &rows) { return rows.chromaStep == 4 ? 2 : 1; }

using ReduceRowFn = void (*)(const ReduceRows &rows, uint8_t *dst, int32_t width);

// One row of the I444 nearest copy: Y, U, V of every step-th sample, the
// row's first included.
using NearestRowFn = void (*)(const uint8_t *y, const uint8_t *u, const uint8_t *v, uint8_t *dst, int32_t width);

// step8 and step16 take chromaStep 1 and 2 only.
struct ReduceKernels {
    ReduceRowFn step2, step4, step8, step16;
    NearestRowFn nearestI444Step2;
};

// The plain nearest row for any step; a constant step lets the compiler
// turn the strided reads into shuffles.
template <int32_t kStep>
void NearestI444Row(const uint8_t *y, const uint8_t *u, const uint8_t *v, int32_t sX, uint8_t *o, int32_t n) {
    const int32_t step = kStep > 0 ? kStep : sX;
    for (int32_t x = 0; x < n; ++x) {
        const ptrdiff_t i = static_cast<ptrdiff_t>(x) * step;
        o[3 * x] = y[i];
        o[3 * x + 1] = u[i];
        o[3 * x + 2] = v[i];
    }
}

// The plain rows, written for clarity; every fast variant matches them bit
// for bit on any width.
void ReduceRow2_C(const ReduceRows &rows, uint8_t *dst, int32_t width);
void ReduceRow4_C(const ReduceRows &rows, uint8_t *dst, int32_t width);
void ReduceRow8_C(const ReduceRows &rows, uint8_t *dst, int32_t width);
void ReduceRow16_C(const ReduceRows &rows, uint8_t *dst, int32_t width);
void NearestI444Row2_C(const uint8_t *y, const uint8_t *u, const uint8_t *v, uint8_t *dst, int32_t width);
// AVX2 rows (downscale_rows_avx2.cpp, x86-64 builds only): 32 destination
// pixels at a time, the rest through the plain row.
void ReduceRow2_Avx2(const ReduceRows &rows, uint8_t *dst, int32_t width);
void ReduceRow4_Avx2(const ReduceRows &rows, uint8_t *dst, int32_t width);
void ReduceRow8_Avx2(const ReduceRows &rows, uint8_t *dst, int32_t width);
void ReduceRow16_Avx2(const ReduceRows &rows, uint8_t *dst, int32_t width);
void NearestI444Row2_Avx2(const uint8_t *y, const uint8_t *u, const uint8_t *v, uint8_t *dst, int32_t width);

// The table using only `features` (kCpu bits of core/cpu.h), and the one for
// this process.
ReduceKernels KernelsFor(uint32_t features);
const ReduceKernels &ChosenKernels();

// The rows shifted to destination column x (for the remainder of a row).
ReduceRows ShiftRows(const ReduceRows &rows, int32_t step, int32_t x);

}  // namespace mrv_down

#endif
