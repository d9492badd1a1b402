/*
 * Converts between YUV and RGB, for a single pixel packed in a 32-bit word and for whole images of
 * three bytes per pixel. The functions here only unpack, reorder and repack the channels; the
 * arithmetic is in mrv_cvt::YuvToRgb and mrv_cvt::RgbToYuv, which the packed and image forms
 * share. The packed forms hold the first channel in bits 16 to 23 and ignore the input's top byte.
 */
#include "skin_engine/convert.h"

#include <cstddef>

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

void MrvCvt_Yuv24ToBgr(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch,
                       int32_t width, int32_t height) {
    // Each pixel is converted before its three bytes are written, so src and dst may be the same
    // buffer with equal pitches.
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t *s = src + static_cast<ptrdiff_t>(row) * srcPitch;
        uint8_t *d = dst + static_cast<ptrdiff_t>(row) * dstPitch;
        for (int32_t x = 0; x < width; ++x, s += 3, d += 3) {
            const Rgb c = mrv_cvt::YuvToRgb(s[0], s[1], s[2]);
            d[0] = static_cast<uint8_t>(c.b);
            d[1] = static_cast<uint8_t>(c.g);
            d[2] = static_cast<uint8_t>(c.r);
        }
    }
}

void MrvCvt_BgrToYuv24(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch,
                       int32_t width, int32_t height) {
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t *s = src + static_cast<ptrdiff_t>(row) * srcPitch;
        uint8_t *d = dst + static_cast<ptrdiff_t>(row) * dstPitch;
        for (int32_t x = 0; x < width; ++x, s += 3, d += 3) {
            const Yuv c = mrv_cvt::RgbToYuv(s[2], s[1], s[0]);
            d[0] = static_cast<uint8_t>(c.y);
            d[1] = static_cast<uint8_t>(c.u);
            d[2] = static_cast<uint8_t>(c.v);
        }
    }
}
