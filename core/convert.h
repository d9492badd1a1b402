// Colour conversion of the skin engine: full-range BT.601 in 15-bit fixed
// point. The single-pixel converters and the row kernels give bit-identical
// results for the same pixel.
#ifndef TERNAVO_CORE_CONVERT_H
#define TERNAVO_CORE_CONVERT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 0x00YYUUVV -> 0x00RRGGBB */
void MrvCvt_PixelYuvToRgb(uint32_t yuv, uint32_t *out);
/* 0x00RRGGBB -> 0x00YYUUVV */
void MrvCvt_PixelRgbToYuv(uint32_t rgb, uint32_t *out);
/* 3-byte Y,U,V -> B,G,R; in place allowed. */
void MrvCvt_Yuv24ToBgr(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch,
                       int32_t width, int32_t height);
/* 3-byte B,G,R -> Y,U,V; in place allowed. */
void MrvCvt_BgrToYuv24(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch,
                       int32_t width, int32_t height);

#ifdef __cplusplus
}

namespace mrv_cvt {

constexpr int32_t Clamp255(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

struct Yuv { int32_t y, u, v; };
struct Rgb { int32_t r, g, b; };

// Every shift is arithmetic (C++20 defines >> of negatives that way).
constexpr Yuv RgbToYuv(int32_t r, int32_t g, int32_t b) {
    const int32_t ysum = 9798 * r + 19235 * g + 3736 * b;
    const int32_t u = 128 * b - (ysum >> 8);
    const int32_t v = 128 * r - (ysum >> 8);
    return {(ysum + 16384) >> 15, Clamp255(((((4623 * u) >> 5) + 16384) >> 15) + 128),
            Clamp255(((((5843 * v) >> 5) + 16384) >> 15) + 128)};
}

constexpr Rgb YuvToRgb(int32_t y, int32_t u, int32_t v) {
    const int32_t cb = u - 128;
    const int32_t cr = v - 128;
    return {Clamp255((32768 * y + 45941 * cr + 16384) >> 15),
            Clamp255((32768 * y - 11277 * cb - 23401 * cr + 16384) >> 15),
            Clamp255((32768 * y + 58065 * cb + 16384) >> 15)};
}

static_assert(RgbToYuv(255, 0, 0).y == 76 && RgbToYuv(255, 0, 0).u == 85 && RgbToYuv(255, 0, 0).v == 255);
static_assert(RgbToYuv(200, 100, 50).y == 124 && RgbToYuv(200, 100, 50).u == 86 &&
              RgbToYuv(200, 100, 50).v == 182);

// The compiled variants of the row kernels, so tests can check each one
// against the single-pixel converters.
using RowsFn = void (*)(const uint8_t *, int32_t, uint8_t *, int32_t, int32_t, int32_t);
struct RowKernels {
    RowsFn yuv24ToBgr, bgrToYuv24;
};
void Yuv24ToBgrBase(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch, int32_t width,
                    int32_t height);
void BgrToYuv24Base(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch, int32_t width,
                    int32_t height);
// The same loops for AVX2 (convert_avx2.cpp, x86-64 builds only).
void Yuv24ToBgrAvx2(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch, int32_t width,
                    int32_t height);
void BgrToYuv24Avx2(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch, int32_t width,
                    int32_t height);
// The table using only `features` (kCpu bits of core/cpu.h), and the one
// this process runs.
RowKernels KernelsFor(uint32_t features);
const RowKernels &Active();

}  // namespace mrv_cvt
#endif

#endif
