// Row kernels of the reshape library, each compiled for the baseline
// (rnv_rows.cpp) and for AVX2 (rnv_rows_avx2.cpp, x86-64 builds only) from
// the loops below, and picked once per process through core/cpu.h. Every
// variant gives the bytes of the plain one.
#ifndef TERNAVO_RESHAPE_RNV_ROWS_H
#define TERNAVO_RESHAPE_RNV_ROWS_H

#include <stdint.h>

namespace rnv_rows {

// out[x] = (acc[x] * recip) >> 23 for 0 <= x < n: a box mean's columns whose
// windows hold the same number of samples (acc[x] * recip stays below 2^32).
using BoxScaleFn = void (*)(const uint32_t *acc, int32_t n, uint32_t recip, uint8_t *out);

struct Kernels {
    BoxScaleFn boxScale;
};

void BoxScalePlain(const uint32_t *acc, int32_t n, uint32_t recip, uint8_t *out);
void BoxScaleAvx2(const uint32_t *acc, int32_t n, uint32_t recip, uint8_t *out);

// The table using only `features` (kCpu bits of core/cpu.h), and the one
// this process runs.
Kernels KernelsFor(uint32_t features);
const Kernels &Active();

namespace loops {

[[gnu::always_inline]] inline void BoxScale(const uint32_t *acc, int32_t n, uint32_t recip, uint8_t *out) {
    for (int32_t x = 0; x < n; ++x) out[x] = static_cast<uint8_t>((acc[x] * recip) >> 23);
}

}  // namespace loops

}  // namespace rnv_rows

#endif
