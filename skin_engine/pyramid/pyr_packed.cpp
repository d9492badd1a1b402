// Channel bytes of two-pixel packed 4:2:2 rows, byte by byte, and the
// choice of the variant.
#include "skin_engine/pyramid/pyr_packed.h"

#include "core/cpu.h"

namespace pyr_packed {

// Moves one channel between packed 4-byte groups and a plane row, one byte at a time, and picks
// the row functions for the processor. With a = 0 and b = 2, group 1 pairs bytes 4 and 6 with
// plane[2] and plane[3].
void LumaBytes(uint8_t *groups, uint8_t *plane, int32_t count, int32_t a, int32_t b, int32_t direction) {
    for (int32_t g = 0; g < count; g++) {
        uint8_t *q = groups + 4 * g;
        if (direction == 1) {
            plane[2 * g] = q[a];
            plane[2 * g + 1] = q[b];
        } else {
            q[a] = plane[2 * g];
            q[b] = plane[2 * g + 1];
        }
    }
}

void ChromaBytes(uint8_t *groups, uint8_t *plane, int32_t count, int32_t o, int32_t direction) {
    for (int32_t g = 0; g < count; g++) {
        if (direction == 1) plane[g] = groups[4 * g + o];
        else groups[4 * g + o] = plane[g];
    }
}

Kernels KernelsFor(uint32_t features) {
#if TERNAVO_X86_KERNELS
    // Both functions come from the same variant; without the feature bit the plain rows serve.
    if (features & kCpuAvx2) return {LumaAvx2, ChromaAvx2};
#endif
    (void)features;
    return {LumaBytes, ChromaBytes};
}

const Kernels &Active() { return Cpu_Table<Kernels, KernelsFor>(); }

}  // namespace pyr_packed
