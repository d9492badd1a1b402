// The plain reshape row kernels and the choice of the variant.
#include "reshape/rnv_rows.h"

#include "core/cpu.h"

namespace rnv_rows {

// Wraps the shared inline loops in plain functions, so that a table of function pointers can hold
// them. KernelsFor fills such a table from CPU feature bits, and Active returns the one for this
// process.
void BoxScalePlain(const uint32_t *acc, int32_t n, uint32_t recip, uint8_t *out) {
    loops::BoxScale(acc, n, recip, out);
}

void SampleYuyvPlain(const PackedSource &src, const int32_t *xs, const int32_t *ys, int32_t n, uint8_t *out,
                     int32_t col0) {
    loops::SampleRow<core::Yuyv>(src, xs, ys, n, out, col0);
}

void SampleY1vy0uPlain(const PackedSource &src, const int32_t *xs, const int32_t *ys, int32_t n, uint8_t *out,
                       int32_t col0) {
    loops::SampleRow<core::Y1vy0u>(src, xs, ys, n, out, col0);
}

Kernels KernelsFor(uint32_t features) {
#if TERNAVO_X86_KERNELS
    // One feature bit switches all three kernels together; without it the plain set is returned.
    if (features & kCpuAvx2) return {BoxScaleAvx2, SampleYuyvAvx2, SampleY1vy0uAvx2};
#endif
    (void)features;
    return {BoxScalePlain, SampleYuyvPlain, SampleY1vy0uPlain};
}

const Kernels &Active() { return Cpu_Table<Kernels, KernelsFor>(); }

}  // namespace rnv_rows
