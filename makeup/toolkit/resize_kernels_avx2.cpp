// The resize row loops compiled for AVX2 (x86-64 builds only).
#include "makeup/toolkit/resize_kernels.h"
#include "makeup/toolkit/resize_rows.h"

namespace pmr_resize {

// Builds the same row loops as the baseline kernels inside functions that carry the AVX2 target
// attribute. They may run only on a CPU with AVX2, which KernelsFor ensures by testing the feature
// bit first.
[[gnu::target("avx2")]] void Mean2x2Avx2(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch,
                                         int32_t dstW, int32_t dstH) {
    rows::Mean2x2Rows(src, srcPitch, dst, dstPitch, dstW, dstH);
}

[[gnu::target("avx2")]] void Bilinear3Avx2(const uint8_t *src, int32_t srcPitch, int32_t srcW, int32_t srcH,
                                           uint8_t *dst, int32_t dstPitch, int32_t dstW, int32_t dstH) {
    rows::Bilinear3Rows(src, srcPitch, srcW, srcH, dst, dstPitch, dstW, dstH);
}

}  // namespace pmr_resize
