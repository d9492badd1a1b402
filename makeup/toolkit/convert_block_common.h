// Shared pieces of the per-pixel and block converters: one B, G, R pixel to
// Y and the unshifted Q15 chroma terms, and back; packed pair layouts; the
// row walk of the one-pixel-at-a-time converters.
#ifndef TERNAVO_MAKEUP_TOOLKIT_CONVERT_BLOCK_COMMON_H
#define TERNAVO_MAKEUP_TOOLKIT_CONVERT_BLOCK_COMMON_H

#include <stddef.h>
#include <stdint.h>

#include "core/pixel_layout.h"
#include "makeup/toolkit/pmr_convert.h"

namespace pmr_convert {

inline int32_t Clamp255(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Luma and the chroma terms before their rounding shift, so pair and block
// means can be taken on them.
struct Terms {
    int32_t y, cb, cr;
};

inline Terms TermsOfBgr(const uint8_t *bgr) {
    const int32_t b = bgr[0], g = bgr[1], r = bgr[2];
    const int32_t s = 9798 * r + 19235 * g + 3736 * b;
    const int32_t y7 = s >> 8;
    return {(s + 16384) >> 15, ((128 * b - y7) * 18492) >> 7, ((128 * r - y7) * 23372) >> 7};
}

// Chroma byte of one term, the mean of two, the mean of four.
inline uint8_t Chroma1(int32_t t) { return static_cast<uint8_t>(Clamp255(((t + 16384) >> 15) + 128)); }
inline uint8_t Chroma2(int32_t a, int32_t b) { return static_cast<uint8_t>(Clamp255(((a + b + 32768) >> 16) + 128)); }
inline uint8_t Chroma4(int32_t a, int32_t b, int32_t c, int32_t d) {
    return static_cast<uint8_t>(Clamp255(((a + b + c + d + 65536) >> 17) + 128));
}
// Rounded means of chroma bytes.
inline uint8_t Mean2(uint8_t a, uint8_t b) { return static_cast<uint8_t>((a + b + 1) >> 1); }
inline uint8_t Mean4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return static_cast<uint8_t>((a + b + c + d + 2) >> 2);
}

inline void StoreBgr(uint8_t *bgr, uint32_t y, uint32_t u, uint32_t v) {
    const uint32_t rgb = PmrConv_YCbCrToRGB((y << 16) | (u << 8) | v);
    bgr[0] = static_cast<uint8_t>(rgb);
    bgr[1] = static_cast<uint8_t>(rgb >> 8);
    bgr[2] = static_cast<uint8_t>(rgb >> 16);
}

inline const uint8_t *Row(const uint8_t *base, int32_t pitch, int32_t y) {
    return base + static_cast<ptrdiff_t>(y) * pitch;
}
inline uint8_t *Row(uint8_t *base, int32_t pitch, int32_t y) { return base + static_cast<ptrdiff_t>(y) * pitch; }

// Byte positions of a packed 4:2:2 pair (4 bytes, two pixels).
using YuyvPair = core::Yuyv;
using UyvyPair = core::Uyvy;
using Y1vy0uPair = core::Y1vy0u;
using YyuvPair = core::Yyuv;

// pixel(s, d, x) for every x of every row, s and d the rows' starts. One
// pixel is read and written at a time, so src may equal dst.
template <typename Pixel>
inline void EachPixel(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch, int32_t width,
                      int32_t height, Pixel pixel) {
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *s = Row(src, srcPitch, y);
        uint8_t *d = Row(dst, dstPitch, y);
        for (int32_t x = 0; x < width; ++x) pixel(s, d, x);
    }
}

}  // namespace pmr_convert

// The two converters of one layout (declared by PMR_DECLARE_BLOCK_CONVERTERS)
// over its `To` and `From` kernels.
#define PMR_DEFINE_BLOCK_CONVERTERS(Name, To, From, Layout)                                            \
    void PmrConv_Bgr24To##Name(const uint8_t *src, int32_t srcPitch, PmrImage *dst, int32_t width,    \
                               int32_t height) {                                                       \
        To<Layout>(src, srcPitch, dst, width, height);                                                 \
    }                                                                                                  \
    void PmrConv_##Name##ToBgr24(const PmrImage *src, uint8_t *dst, int32_t dstPitch, int32_t width,  \
                                 int32_t height) {                                                     \
        From<Layout>(src, dst, dstPitch, width, height);                                               \
    }

#endif
