// PmrBlend_PaintMaskColor: clipping, the kernel table by format and mode, and
// the per-pixel kernels of the layouts without pair kernels.
#include <algorithm>

#include "makeup/toolkit/pmr_format.h"
#include "makeup/toolkit/blend_kernels.h"
#include "makeup/toolkit/pmr_image.h"

namespace pmr_blend {

// Paints a colour through a mask, choosing the kernel from the image's format family and the blend
// mode. PmrBlend_PaintMaskColor clips the mask and shrinks it to even coordinates, then hands the
// six camera layouts to the pair kernels and other formats to PerPixel, which runs one small
// operator per channel. What no kernel takes ends in PmrBlend_FlagBlend, apart from a few
// combinations that return unpainted. Each operator yields a byte, which PerPixel relies on when
// it packs the channels.
Region ClippedRegion(const PmrImage *image, const LmvMask *mask) {
    return Region{std::max(mask->left, 0), std::max(mask->top, 0), std::min(mask->right, image->width),
                  std::min(mask->bottom, image->height)};
}

// Starts round up and ends round down, so [3, 9) becomes [4, 8) and [3, 4) becomes empty.
Region EvenRegion(Region r) { return Region{(r.x0 + 1) & ~1, (r.y0 + 1) & ~1, r.x1 & ~1, r.y1 & ~1}; }

}  // namespace pmr_blend

namespace {

using namespace pmr_blend;

// One channel of the per-pixel kernels: pixel channel p, colour channel c,
// mask m; the mix uses a = min(I, 256) and is clamped so no channel spills.
struct Mix {
    int64_t a;
    // At a = 256 the target replaces the pixel; at 128, p = 100 and t = 50 give 75.
    int32_t Out(int64_t p, int64_t t) const { return Clamp255((p * (256 - a) + t * a) / 256); }
};

struct Multiply {
    Mix mix;
    int32_t operator()(int32_t p, int32_t c, int32_t m, int32_t) const {
        // The mask fades the factor towards 255, which leaves p unchanged at m = 0. With c = 128
        // and m = 128 the factor is 191, so p = 200 gives a target of 149.
        const int32_t f = (c * m + 255 * (256 - m)) / 256;  // bytes: 32 bits suffice
        return mix.Out(p, p * f / 255);
    }
};

struct Screen {
    Mix mix;
    int32_t operator()(int32_t p, int32_t c, int32_t m, int32_t) const {
        // The mask scales the colour first: c = 200 at m = 128 gives s = 100, and p = 100 then
        // screens to 161. At s = 0 the target is p itself.
        const int32_t s = c * m / 255;
        return mix.Out(p, 255 - (255 - p) * (255 - s) / 255);
    }
};

struct Add {
    Mix mix;
    int32_t operator()(int32_t p, int32_t c, int32_t m, int32_t) const {
        return mix.Out(p, std::min(p + ((c * m) >> 8), 255));
    }
};

// The ratio colour mixed in by the mask, then by a brightness-driven alpha.
struct Ratio {
    int64_t intensity, mean, base;
    int32_t operator()(int32_t p, int32_t c, int32_t m, int32_t luma) const {
        // For bytes the divisor runs from 1 to 511, so it is never zero. With p = 100, c = 200
        // gives 128.
        const int32_t r = std::min(c * p / (p - c + 256), 255);  // bytes: 32 bits suffice
        const int64_t q = (p * (255 - m) + r * m) / 255;
        // Brighter pixels take more colour: with intensity 100 and mean 105, base is 19 and alpha
        // runs from 19 at luma 0 to 160 at luma 255. It can pass 256, hence the clamp on the
        // result.
        const int64_t alpha = base + ((mean + 255) * intensity * luma / 255) / 255;
        return Clamp255((p * (256 - alpha) + q * alpha) / 256);
    }
};


// Every pixel of the region is read, converted and written, in raster order,
// so shared chroma is rewritten by each pixel that covers it.
template <typename Op>
void PerPixel(PmrImage *image, const LmvMask *mask, Region r, PmrColor colour, bool yuv, const Op &op) {
    const PmrPixelOps *ops = PmrImg_PixelOps(image->format);
    const int32_t c[3] = {ColourChannel(colour, 0), ColourChannel(colour, 1), ColourChannel(colour, 2)};
    for (int32_t y = r.y0; y < r.y1; ++y) {
        const uint8_t *m = MaskRow(mask, y);
        for (int32_t x = r.x0; x < r.x1; ++x) {
            const uint32_t raw = ops->get(image, x, y);
            const uint32_t p = yuv ? PmrConv_YCbCrToRGB(raw) : raw;
            // Taken from the raw pixel, before the RGB conversion: for a YCbCr format these bits
            // are Y, for a 3-byte colour image the channel that plays red.
            const int32_t luma = static_cast<int32_t>((raw >> 16) & 0xFF);
            uint32_t out = 0;
            for (int k = 0; k < 3; ++k) {  // k = 0 red in bits 16-23
                const int32_t pk = static_cast<int32_t>((p >> (16 - 8 * k)) & 0xFF);
                // The shifts run opposite to ColourChannel, which has red in the low byte. The
                // values are ORed together, so an operator result outside 0..255 would corrupt a
                // neighbouring channel.
                out |= static_cast<uint32_t>(op(pk, c[k], m[x], luma)) << (16 - 8 * k);
            }
            ops->put(image, x, y, yuv ? PmrConv_RGBToYCbCr(out) : out);
        }
    }
}

void PerPixelMode(PmrImage *image, const LmvMask *mask, Region r, PmrColor colour, int32_t intensity, int32_t mode,
                  bool yuv) {
    const Mix mix{std::min<int64_t>(intensity, 256)};
    switch (mode) {
    case PMR_BLEND_MULTIPLY: PerPixel(image, mask, r, colour, yuv, Multiply{mix}); break;
    case PMR_BLEND_SCREEN: PerPixel(image, mask, r, colour, yuv, Screen{mix}); break;
    case PMR_BLEND_ADD: PerPixel(image, mask, r, colour, yuv, Add{mix}); break;
    case PMR_BLEND_RATIO: {
        const int64_t mean = (int64_t{ColourChannel(colour, 0)} + ColourChannel(colour, 1) + ColourChannel(colour, 2)) / 3;
        // Darker colours get a larger floor for alpha; it depends only on the colour and
        // intensity, so it is worked out once per call.
        const int64_t base = (int64_t{intensity} * (255 - mean) / 255) / 3;
        PerPixel(image, mask, r, colour, yuv, Ratio{intensity, mean, base});
        break;
    }
    default: break;
    }
}

bool IsPairLayout(uint32_t f) {
    // Keep in step with WithPairLayout: a format listed only here would be left unpainted, since
    // the results of PairMultiply and PairRatio are ignored below.
    return f == PMR_FMT_YUYV || f == PMR_FMT_Y1VY0U || f == PMR_FMT_I422 || f == PMR_FMT_NV16 || f == PMR_FMT_I420 ||
           f == PMR_FMT_NV12;
}

}  // namespace

void PmrBlend_PaintMaskColor(PmrImage *image, const LmvMask *mask, PmrColor colour, int32_t intensity,
                             PmrBlendMode mode) {
    if (image == nullptr || mask == nullptr || mask->data == nullptr) return;
    const uint32_t f = image->format, family = f & 0xF00000u;
    if (family != 0x200000u && family != 0x700000u) return;
    // The pair kernels read the mask at x and x + 1 and share one chroma sample, so a half pair at
    // an edge must go.
    const Region r = EvenRegion(ClippedRegion(image, mask));
    if (r.Empty()) return;
    const bool kernelMode = mode == PMR_BLEND_MULTIPLY || mode == PMR_BLEND_SCREEN || mode == PMR_BLEND_RATIO ||
                            mode == PMR_BLEND_ADD || mode == PMR_BLEND_DODGE;
    if (family == 0x700000u) {  // 3-byte colour: byte 0 plays red
        if (kernelMode && mode != PMR_BLEND_DODGE) PerPixelMode(image, mask, r, colour, intensity, mode, false);
        return;
    }
    if (IsPairLayout(f)) {
        if (mode == PMR_BLEND_MULTIPLY) {
            PairMultiply(image, mask, r, colour, intensity);
            return;
        }
        if (mode == PMR_BLEND_RATIO) {
            PairRatio(image, mask, r, colour, intensity);
            return;
        }
        // Multiply and ratio have already returned, so YuyvMix sees only screen, add and dodge.
        if (f == PMR_FMT_YUYV && kernelMode) {
            YuyvMix(image, mask, r, colour, intensity, mode);
            return;
        }
        // Screen and add leave the other five camera layouts unpainted; without this return they
        // would reach the flag blend, which reads mode as a set of bits.
        if (mode == PMR_BLEND_SCREEN || mode == PMR_BLEND_ADD) return;
    } else if (kernelMode && mode != PMR_BLEND_DODGE) {
        PerPixelMode(image, mask, r, colour, intensity, mode, true);
        return;
    }
    // Gets the full mask and clips it again itself, without the even shrink.
    PmrBlend_FlagBlend(image, mask, PmrConv_ColorToYCbCr(colour), intensity, mode);
}
