// The plain reshape row kernels and the choice of the variant.
#include "reshape/rnv_rows.h"

#include "core/cpu.h"

namespace rnv_rows {

void BoxScalePlain(const uint32_t *acc, int32_t n, uint32_t recip, uint8_t *out) { loops::BoxScale(acc, n, recip, out); }

Kernels KernelsFor(uint32_t features) {
#if TERNAVO_X86_KERNELS
    if (features & kCpuAvx2) return {BoxScaleAvx2};
#endif
    (void)features;
    return {BoxScalePlain};
}

const Kernels &Active() { return Cpu_Table<Kernels, KernelsFor>(); }

}  // namespace rnv_rows
