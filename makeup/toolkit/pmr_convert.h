// Colour conversion of the makeup engine: full-range BT.601 in Q15, per pixel
// on packed values (first channel in bits 16-23, second 8-15, third 0-7), and
// block converters between 3-byte colour (B, G, R in memory) and every luma
// and chroma layout.
#ifndef TERNAVO_MAKEUP_TOOLKIT_PMR_CONVERT_H
#define TERNAVO_MAKEUP_TOOLKIT_PMR_CONVERT_H

#include <stdint.h>

#include "makeup/toolkit/pmr_format.h"

// R in bits 0-7, G in 8-15, B in 16-23.
typedef uint32_t PmrColor;

uint32_t PmrConv_YCbCrToRGB(uint32_t ycc);
uint32_t PmrConv_RGBToYCbCr(uint32_t rgb);
uint32_t PmrConv_ColorToYCbCr(PmrColor c);
int32_t PmrConv_Luma(int32_t r, int32_t g, int32_t b);
// 255 when R <= G, else G*256/R, from the RGB of a Y, Cb, Cr pixel.
int32_t PmrConv_GreenRedRatio(int32_t y, int32_t cb, int32_t cr);

// Green-to-red ratio planes (one byte a pixel) from YUYV, YUV24 and Y1VY0U rows.
void PmrConv_RatioYuyv(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch,
                       int32_t width, int32_t height);
void PmrConv_RatioYuv24(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch,
                        int32_t width, int32_t height);
void PmrConv_RatioY1vy0u(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch,
                         int32_t width, int32_t height);

// Packed-to-packed block converters over width x height, rows by their pitches.
void PmrConv_Yuv24ToBgr24(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch,
                          int32_t width, int32_t height);
void PmrConv_Bgr24ToYuv24(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch,
                          int32_t width, int32_t height);
// R, G, B in memory (first byte weighted as red) to one luma byte.
void PmrConv_Rgb24ToGray(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch,
                         int32_t width, int32_t height);
// Exchanges bytes 0 and 2 of every 3-byte pixel (src may equal dst).
void PmrConv_SwapRgb24(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch,
                       int32_t width, int32_t height);

// Converters between B, G, R rows and a luma and chroma image: the layout's
// planes and pitches come from the PmrImage (format word not read). Pair
// layouts convert the width rounded down to even (Y8U4V4: to a multiple of
// 8). The packed 4:2:2 readers run from the last pixel back, so they also
// work in place over a buffer with rows of 3 x width bytes.
#define PMR_DECLARE_BLOCK_CONVERTERS(Name)                                                           \
    void PmrConv_Bgr24To##Name(const uint8_t *src, int32_t srcPitch, PmrImage *dst, int32_t width, \
                               int32_t height);                                                     \
    void PmrConv_##Name##ToBgr24(const PmrImage *src, uint8_t *dst, int32_t dstPitch, int32_t width, \
                                 int32_t height);
PMR_DECLARE_BLOCK_CONVERTERS(Uyvy)
PMR_DECLARE_BLOCK_CONVERTERS(Yuyv)
PMR_DECLARE_BLOCK_CONVERTERS(Y1vy0u)
PMR_DECLARE_BLOCK_CONVERTERS(Yyuv)
PMR_DECLARE_BLOCK_CONVERTERS(Y8u4v4)
PMR_DECLARE_BLOCK_CONVERTERS(Nv12)
PMR_DECLARE_BLOCK_CONVERTERS(Nv21)
PMR_DECLARE_BLOCK_CONVERTERS(Nv16)
PMR_DECLARE_BLOCK_CONVERTERS(I422)
PMR_DECLARE_BLOCK_CONVERTERS(I420)
PMR_DECLARE_BLOCK_CONVERTERS(I444)
#undef PMR_DECLARE_BLOCK_CONVERTERS

#endif
