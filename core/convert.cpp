/*
 * Converts packed pixels one at a time and 3-byte images row by row between YUV and RGB. Image
 * calls go through a table of two function pointers that Active picks by CPU features, while the
 * pixel calls use the scalar formulas directly. The plain kernels instantiate the shared block
 * loop and serve where AVX2 is absent.
 */
#include "core/convert.h"

#include <cstddef>

#include "core/cpu.h"
#include "core/convert_rows.h"

using mrv_cvt::Rgb;
using mrv_cvt::Yuv;

void MrvCvt_PixelYuvToRgb(uint32_t yuv, uint32_t *out) {
    const Rgb c = mrv_cvt::YuvToRgb((yuv >> 16) & 0xFF, (yuv >> 8) & 0xFF, yuv & 0xFF);
    *out = (static_cast<uint32_t>(c.r) << 16) | (static_cast<uint32_t>(c.g) << 8) | static_cast<uint32_t>(c.b);
}

void MrvCvt_PixelRgbToYuv(uint32_t rgb, uint32_t *out) {
    const Yuv c = mrv_cvt::RgbToYuv((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    *out = (static_cast<uint32_t>(c.y) << 16) | (static_cast<uint32_t>(c.u) << 8) | static_cast<uint32_t>(c.v);
}

namespace mrv_cvt {

void Yuv24ToBgrBase(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch, int32_t width,
                    int32_t height) {
    rows::ConvertRows<rows::YuvBlockToBgr>(src, srcPitch, dst, dstPitch, width, height);
}

void BgrToYuv24Base(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch, int32_t width,
                    int32_t height) {
    rows::ConvertRows<rows::BgrBlockToYuv>(src, srcPitch, dst, dstPitch, width, height);
}

// Returns both entries from the same variant; with features 0 this is the plain pair, which
// Cpu_Table relies on for its test switch.
RowKernels KernelsFor(uint32_t features) {
#if TERNAVO_X86_KERNELS
    if (features & kCpuAvx2) return {Yuv24ToBgrAvx2, BgrToYuv24Avx2};
#endif
    (void)features;
    return {Yuv24ToBgrBase, BgrToYuv24Base};
}

const RowKernels &Active() { return Cpu_Table<RowKernels, KernelsFor>(); }

}  // namespace mrv_cvt

void MrvCvt_Yuv24ToBgr(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch,
                       int32_t width, int32_t height) {
    // Active is asked on each call, so a change of the switch takes effect at the next image.
    mrv_cvt::Active().yuv24ToBgr(src, srcPitch, dst, dstPitch, width, height);
}

void MrvCvt_BgrToYuv24(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch,
                       int32_t width, int32_t height) {
    mrv_cvt::Active().bgrToYuv24(src, srcPitch, dst, dstPitch, width, height);
}
