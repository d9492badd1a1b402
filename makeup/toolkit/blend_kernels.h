// Shared pieces of the blend kernels: the painted region, mask samples, the
// YCbCr-direct colour matrix and the clamps.
#ifndef TERNAVO_MAKEUP_TOOLKIT_BLEND_KERNELS_H
#define TERNAVO_MAKEUP_TOOLKIT_BLEND_KERNELS_H

#include <stddef.h>
#include <stdint.h>

#include "makeup/toolkit/pmr_format.h"
#include "makeup/toolkit/pmr_format.h"
#include "makeup/toolkit/pixel_layouts.h"
#include "makeup/toolkit/pmr_blend.h"

namespace pmr_blend {

// Branch-free: the clamped values of the kernels are data-dependent.
inline int32_t Clamp255(int64_t v) {
    v = v < 0 ? 0 : v;
    return static_cast<int32_t>(v > 255 ? 255 : v);
}

// Channel k of a colour word by name: 0 red (bits 0-7), 1 green, 2 blue.
inline int32_t ColourChannel(PmrColor c, int k) { return static_cast<int32_t>((c >> (8 * k)) & 0xFF); }

// Pixels [x0, x1) x [y0, y1) of the image, the mask sample of (x, y) at
// mask.data[(y - top) * pitch + (x - left)].
struct Region {
    int32_t x0, y0, x1, y1;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

inline const uint8_t *MaskRow(const LmvMask *m, int32_t y) {
    return m->data + static_cast<ptrdiff_t>(y - m->top) * m->pitch - m->left;
}

// The mask rectangle clipped to the image, in 64 bits so far edges cannot wrap.
Region ClippedRegion(const PmrImage *image, const LmvMask *mask);
// The same shrunk to even coordinates.
Region EvenRegion(Region r);

// Nine Q15 coefficients: multiplying a pixel by (r, g, b) in RGB, written on
// Y, u, v directly.
struct ColourMatrix {
    int32_t ly, kyu, kyv, lu, kuu, kuv, lv, kvu, kvv;
};
// Inline, so a kernel that needs one row pays for that row only.
inline ColourMatrix MatrixOf(int32_t r, int32_t g, int32_t b) {
    return ColourMatrix{9797 * r + 19234 * g + 3735 * b,  -7578 * g + 7590 * b, 11169 * r - 11175 * g,
                        -4816 * r - 9469 * g + 14286 * b, 3731 * g + 29030 * b, -5491 * r + 5502 * g,
                        20152 * r - 16875 * g - 3276 * b, 6648 * g - 6658 * b,  22973 * r + 9804 * g};
}

// Calls body.template operator()<L>() with the pair layout of the format;
// false for a format outside the six camera layouts.
template <typename Body>
bool WithPairLayout(uint32_t format, Body &&body) {
    using namespace pmr_pixel;
    switch (format) {
    case PMR_FMT_YUYV: body.template operator()<pairs::Yuyv>(); return true;
    case PMR_FMT_Y1VY0U: body.template operator()<pairs::Y1vy0u>(); return true;
    case PMR_FMT_I422: body.template operator()<pairs::I422>(); return true;
    case PMR_FMT_NV16: body.template operator()<pairs::Nv16>(); return true;
    case PMR_FMT_I420: body.template operator()<pairs::I420>(); return true;
    case PMR_FMT_NV12: body.template operator()<pairs::Nv12>(); return true;
    default: return false;
    }
}

// Pair kernels of the six camera layouts, picked once per call by format;
// false when the format has none.
bool PairMultiply(PmrImage *image, const LmvMask *mask, Region r, PmrColor colour, int32_t intensity);
bool PairRatio(PmrImage *image, const LmvMask *mask, Region r, PmrColor colour, int32_t intensity);
// Screen, add and dodge of YUYV.
void YuyvMix(PmrImage *image, const LmvMask *mask, Region r, PmrColor colour, int32_t intensity, int32_t mode);

}  // namespace pmr_blend

#endif
