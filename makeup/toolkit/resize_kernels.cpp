// The plain resize kernels and the choice of the variant.
#include "makeup/toolkit/resize_kernels.h"

#include "core/cpu.h"
#include "makeup/toolkit/resize_rows.h"

namespace pmr_resize {

// Wraps the shared row loops for the baseline target and chooses between them and the AVX2 pair by
// CPU feature bits. Callers take the table from Active and must ask Bilinear3Fits before running
// its bilinear kernel.
void Mean2x2Base(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch, int32_t dstW, int32_t dstH) {
    rows::Mean2x2Rows(src, srcPitch, dst, dstPitch, dstW, dstH);
}

void Bilinear3Base(const uint8_t *src, int32_t srcPitch, int32_t srcW, int32_t srcH, uint8_t *dst, int32_t dstPitch,
                   int32_t dstW, int32_t dstH) {
    rows::Bilinear3Rows(src, srcPitch, srcW, srcH, dst, dstPitch, dstW, dstH);
}

Kernels KernelsFor(uint32_t features) {
#if TERNAVO_X86_KERNELS
    if (features & kCpuAvx2) return {Mean2x2Avx2, Bilinear3Avx2};
#endif
    (void)features;
    return {Mean2x2Base, Bilinear3Base};
}

const Kernels &Active() { return Cpu_Table<Kernels, KernelsFor>(); }

bool Bilinear3Fits(int32_t srcW, int32_t srcH, int32_t dstW, int32_t dstH) {
    if (srcW < 1 || srcH < 1 || dstW < 1 || dstH < 1) return false;
    // Cell sides rounded up give the largest cell: enlarging 16 times both ways makes 256 pixels
    // and fits, while 17 by 16 makes 272 and does not.
    const int64_t widest = (int64_t{dstW} + srcW - 1) / srcW, tallest = (int64_t{dstH} + srcH - 1) / srcH;
    // Byte offsets of a row stay in 32 bits.
    return widest * tallest <= 256 && 3 * int64_t{srcW} <= INT32_MAX;
}

}  // namespace pmr_resize
