// Fast kernels of the plane block mean and the 3-byte bilinear enlarge, each
// compiled for the baseline and for AVX2 and picked once per process. Every
// variant gives the bytes of the plain path it stands in for; the plain paths
// are declared here so tests can hold the fast ones to them.
#ifndef TERNAVO_MAKEUP_TOOLKIT_RESIZE_KERNELS_H
#define TERNAVO_MAKEUP_TOOLKIT_RESIZE_KERNELS_H

#include <stdint.h>

#include "makeup/toolkit/pmr_format.h"

namespace pmr_resize {

// Mean of 2 x 2 blocks, dst(x, y) = (sum of src(2x..2x+1, 2y..2y+1)) >> 2:
// the block mean's reciprocal of an area of 4 is exactly 2^21.
using Mean2x2Fn = void (*)(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch, int32_t dstW,
                           int32_t dstH);

// Source-driven bilinear enlarge of 3-byte pixels, every stored byte on its
// own; only for sizes where Bilinear3Fits.
using Bilinear3Fn = void (*)(const uint8_t *src, int32_t srcPitch, int32_t srcW, int32_t srcH, uint8_t *dst,
                             int32_t dstPitch, int32_t dstW, int32_t dstH);

struct Kernels {
    Mean2x2Fn mean2x2;
    Bilinear3Fn bilinear3;
};

// The row loops compiled for the baseline and (resize_kernels_avx2.cpp,
// x86-64 builds only) for AVX2.
void Mean2x2Base(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch, int32_t dstW, int32_t dstH);
void Bilinear3Base(const uint8_t *src, int32_t srcPitch, int32_t srcW, int32_t srcH, uint8_t *dst, int32_t dstPitch,
                   int32_t dstW, int32_t dstH);
void Mean2x2Avx2(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch, int32_t dstW, int32_t dstH);
void Bilinear3Avx2(const uint8_t *src, int32_t srcPitch, int32_t srcW, int32_t srcH, uint8_t *dst, int32_t dstPitch,
                   int32_t dstW, int32_t dstH);

// The table using only `features` (kCpu bits of core/cpu.h), and the one
// this process runs.
Kernels KernelsFor(uint32_t features);
const Kernels &Active();

// The fast bilinear keeps its sums and quotients in 16-bit lanes, exact for
// cells of at most 256 pixels; sizes with larger cells take the plain path.
bool Bilinear3Fits(int32_t srcW, int32_t srcH, int32_t dstW, int32_t dstH);

// The plain paths (resize_plane.cpp, resample.cpp).
void BlockMeanPlain(const uint8_t *src, int32_t srcPitch, int32_t srcW, int32_t srcH, uint8_t *dst, int32_t dstPitch,
                    int32_t dstW, int32_t dstH);
void EnlargePlain(const PmrImage *src, PmrImage *dst);

}  // namespace pmr_resize

#endif
