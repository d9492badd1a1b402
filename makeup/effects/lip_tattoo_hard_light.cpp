// Hard light of the bent tattoo picture over the lips, around neutral gray:
// per pixel through the accessors, and by pixel pairs on YUYV rows.
#include "makeup/effects/lips.h"
#include "core/pixel_layout.h"
#include "makeup/toolkit/pmr_image.h"

namespace {

// Hard light of image channel p under tattoo byte t; t = neutral keeps p
// for neutral 128.
inline int32_t HardLight(int32_t t, int32_t p) { return t <= 128 ? t * p / 128 : 255 - (255 - t) * (255 - p) / 128; }

// Needed because the mixing weight can pass 256: luma 255 at strength 204 gives 406. With p = 100,
// a texel byte of 255 then mixes to 345 and one of 0 to -58, which become 255 and 0.
inline int32_t Clamp255(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Channel mixed with weight a (may exceed 256), rounded half away from zero.
inline int32_t MixRounded(int32_t a, int32_t t, int32_t p) {
    // A weight above 256 makes the second factor negative, so the mix runs past the hard light
    // value instead of stopping at it.
    const int32_t sum = a * HardLight(t, p) + (256 - a) * p;
    return Clamp255((sum + (sum >= 0 ? 128 : -129)) / 256);
}

// The variant of the YUYV path: a sum of 384 gives 1 here and 2 in MixRounded, so the two paths
// may differ by one step.
inline int32_t MixTruncated(int32_t a, int32_t t, int32_t p) {
    return Clamp255((a * HardLight(t, p) + (256 - a) * p) / 256);
}

// RGB of one pixel (R in bits 16-23) mixed with texel t (blue byte first, in
// bits 16-23) at weight a, back as R, G, B bytes.
template <int32_t (*Mix)(int32_t, int32_t, int32_t)>
inline void MixPixel(uint32_t rgb, uint32_t t, int32_t a, int32_t *r, int32_t *g, int32_t *b) {
    *b = Mix(a, static_cast<int32_t>((t >> 16) & 0xFF), static_cast<int32_t>(rgb & 0xFF));
    *g = Mix(a, static_cast<int32_t>((t >> 8) & 0xFF), static_cast<int32_t>((rgb >> 8) & 0xFF));
    *r = Mix(a, static_cast<int32_t>(t & 0xFF), static_cast<int32_t>((rgb >> 16) & 0xFF));
}

}  // namespace

LmvRect PmrTattoo_HardLightRegion(const LmvRect *place, int32_t width, int32_t height) {
    // Left and top round up to even, right and bottom round down, so the region never grows past
    // place or image. A place from 3 to 11 in a wide image paints columns 4 to 9. Even edges also
    // keep the YUYV loop on whole pixel pairs.
    const int32_t x0 = ((place->left > 0 ? place->left : 0) + 1) & ~1;
    const int32_t y0 = ((place->top > 0 ? place->top : 0) + 1) & ~1;
    const int32_t x1 = (place->right < width ? place->right : width) & ~1;
    const int32_t y1 = (place->bottom < height ? place->bottom : height) & ~1;
    return LmvRect{x0, y0, x1, y1};
}

void PmrTattoo_HardLightYuyv(PmrImage *image, const PmrImage *picture, const LmvRect *place, int32_t, int32_t s) {
    using L = core::Yuyv;
    const LmvRect r = PmrTattoo_HardLightRegion(place, image->width, image->height);
    if (PmrRect_IsEmpty(r)) return;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint8_t *row = image->plane[0] + static_cast<ptrdiff_t>(y) * image->pitch[0];
        // Starts at the texel under r.left, which may lie right of the picture's first column
        // after clipping and rounding. The factor 3 relies on a picture of three bytes per texel,
        // read here without accessors.
        const uint8_t *tex = picture->plane[0] + static_cast<ptrdiff_t>(y - place->top) * picture->pitch[0] +
                             3 * static_cast<ptrdiff_t>(r.left - place->left);
        for (int32_t x = r.left; x < r.right; x += 2, tex += 6) {
            uint8_t *pair = row + 2 * static_cast<ptrdiff_t>(x);
            // Read once for both pixels; the pair is written back only after both have been mixed,
            // so the second does not see the first one's new chroma.
            const uint32_t chroma = static_cast<uint32_t>(pair[L::kU]) << 8 | pair[L::kV];
            uint32_t out[2];
            for (int32_t i = 0; i < 2; ++i) {
                const int32_t luma = pair[i ? L::kY1 : L::kY0];
                const uint32_t t = core::Pack(tex[3 * i], tex[3 * i + 1], tex[3 * i + 2]);
                int32_t cr, cg, cb;
                // The weight follows the pixel's own luma: 128 at strength 102 gives 102, and luma
                // 0 gives 0, so black pixels take on no tattoo.
                MixPixel<MixTruncated>(PmrConv_YCbCrToRGB(static_cast<uint32_t>(luma) << 16 | chroma), t, luma * s / 128,
                                       &cr, &cg, &cb);
                out[i] = PmrConv_RGBToYCbCr(static_cast<uint32_t>(cr << 16 | cg << 8 | cb));
            }
            pair[L::kY0] = core::C0(out[0]);
            pair[L::kY1] = core::C0(out[1]);
            // The pair has room for one chroma sample, so the two results are averaged, rounding
            // down: 100 and 103 store 101.
            pair[L::kU] = static_cast<uint8_t>((core::C1(out[0]) + core::C1(out[1])) / 2);
            pair[L::kV] = static_cast<uint8_t>((core::C2(out[0]) + core::C2(out[1])) / 2);
        }
    }
}

void PmrTattoo_HardLight(PmrImage *image, const PmrImage *picture, const LmvRect *place, int32_t neutral, int32_t s) {
    // Other formats are left unpainted, and the caller gets no sign of it.
    if (!PmrFmt_IsYuv(image->format)) return;
    if (image->format == PMR_FMT_YUYV) {
        PmrTattoo_HardLightYuyv(image, picture, place, neutral, s);
        return;
    }
    const LmvRect r = PmrTattoo_HardLightRegion(place, image->width, image->height);
    if (PmrRect_IsEmpty(r)) return;
    const PmrPixelOps *ops = PmrImg_PixelOps(image->format);
    // Fetched once, as the picture's format differs from the image's and does not change during
    // the loops.
    const PmrGetPixelFn texel = PmrImg_PixelOps(picture->format)->get;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        for (int32_t x = r.left; x < r.right; ++x) {
            const uint32_t p = ops->get(image, x, y);
            // Luma sits in bits 16-23 of the fetched pixel, so dark pixels take less of the tattoo
            // than bright ones.
            const int32_t a = static_cast<int32_t>((p >> 16) & 0xFF) * s / 128;
            int32_t cr, cg, cb;
            MixPixel<MixRounded>(PmrConv_YCbCrToRGB(p), texel(picture, x - place->left, y - place->top), a, &cr, &cg, &cb);
            // Packs red into the low byte, the reverse of the order PmrConv_YCbCrToRGB delivers,
            // because this conversion takes a PmrColor.
            ops->put(image, x, y, PmrConv_ColorToYCbCr(static_cast<PmrColor>(cr | cg << 8 | cb << 16)));
        }
    }
}
