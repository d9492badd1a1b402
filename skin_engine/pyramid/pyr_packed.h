// Rows of the two-pixel packed 4:2:2 layouts (4-byte groups): the bytes of
// one channel moved between the image row and a plane row. An AVX2 variant
// (byte shuffles) and the per-byte plain rows, picked once.
#ifndef TERNAVO_SKIN_ENGINE_PYRAMID_PYR_PACKED_H
#define TERNAVO_SKIN_ENGINE_PYRAMID_PYR_PACKED_H

#include <stdint.h>

namespace pyr_packed {

/* plane[2g] <-> byte a of group g, plane[2g + 1] <-> byte b; direction 1
 * loads into the plane, 0 stores into the groups (other bytes kept). */
using LumaFn = void (*)(uint8_t *groups, uint8_t *plane, int32_t count, int32_t a, int32_t b, int32_t direction);
/* plane[g] <-> byte o of group g. */
using ChromaFn = void (*)(uint8_t *groups, uint8_t *plane, int32_t count, int32_t o, int32_t direction);

struct Kernels {
    LumaFn luma;
    ChromaFn chroma;
};

void LumaBytes(uint8_t *groups, uint8_t *plane, int32_t count, int32_t a, int32_t b, int32_t direction);
void ChromaBytes(uint8_t *groups, uint8_t *plane, int32_t count, int32_t o, int32_t direction);
/* pyr_packed_avx2.cpp, x86-64 builds only. */
void LumaAvx2(uint8_t *groups, uint8_t *plane, int32_t count, int32_t a, int32_t b, int32_t direction);
void ChromaAvx2(uint8_t *groups, uint8_t *plane, int32_t count, int32_t o, int32_t direction);

/* The table using only `features` (kCpu bits of core/cpu.h). */
Kernels KernelsFor(uint32_t features);
/* The variant in use. */
const Kernels &Active();

}  // namespace pyr_packed

#endif
