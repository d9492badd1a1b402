// The flag blend (plain alpha blend with adaptive intensity, luma weight and
// keep-texture flags) in a generic per-pixel form and one plane form over the
// pair layouts; and the local-mean blend.
#include <algorithm>
#include <cstdlib>

#include "makeup/toolkit/pmr_format.h"
#include "makeup/toolkit/blend_kernels.h"
#include "makeup/toolkit/pixel_layouts.h"
#include "makeup/toolkit/pmr_image.h"

namespace {

using namespace pmr_blend;
using namespace pmr_pixel;

// Blends a YCbCr colour, or a local average, into the masked part of an image in place. The flag
// blend clips the mask, measures the mask-weighted mean luma when the adaptive or keep-texture
// flag needs it, settles the level, and then paints. Measuring and painting each try a template
// over the pair layouts first and fall back to the format's pixel getter and setter. FlagMath
// holds the arithmetic for both painting paths, so they weigh a pixel alike. The local-mean blend
// stands apart: it refuses a mask outside the image instead of clipping it.
int64_t Round256(int64_t t) { return t >= 0 ? (t + 128) / 256 : (t - 129) / 256; }

// Per-pixel arithmetic of one call; the intensity is 64-bit because the
// adaptive step can lift it past int32.
struct FlagMath {
    int64_t level;
    int32_t yc, cbc, crc, ym;
    bool lumaWeight, keepTexture;

    // 0 when the pixel is left alone, else 1..256.
    int32_t Alpha(int32_t m, int32_t y) const {
        // Mask 128 at level 256 gives 128; with the luma weight, a pixel of luma 64 then gets 32.
        // A negative level ends as 0, and one above 256 is cut only after the weighting.
        int64_t a = m * level / 256;
        if (lumaWeight) a = a * y / 256;
        return a <= 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(a, 256));
    }
    uint8_t Luma(int32_t y, int32_t a) const {
        // Keep-texture shifts the pixel by the distance from mean to target, so differences
        // between neighbours survive. With y = 120, yc = 60, ym = 100 and a = 128 it gives 100,
        // while the plain blend gives 90. The shift can leave the byte range, hence the clamp
        // below.
        const int64_t t = keepTexture ? int64_t{y} * 256 + int64_t{yc - ym} * a : int64_t{y} * (256 - a) + int64_t{yc} * a;
        return static_cast<uint8_t>(Clamp255(Round256(t)));
    }
    static uint8_t Chroma(int32_t c, int32_t target, int32_t a) {
        // No clamp is needed: a lies in 1..256, so the result stays between two bytes.
        return static_cast<uint8_t>(Round256(int64_t{c} * (256 - a) + int64_t{target} * a));
    }
};

// Sum of Y * m and of m over the samples above 1, in 64 bits.
struct MeanSums {
    int64_t s = 0, w = 0;
    void Add(int32_t y, int32_t m) {
        if (m <= 1) return;
        s += int64_t{y} * m;
        w += m;
    }
};

template <typename LumaAt>
MeanSums SumUnder(const LmvMask *mask, Region r, LumaAt lumaAt) {
    MeanSums sums;
    for (int32_t y = r.y0; y < r.y1; ++y) {
        const uint8_t *m = MaskRow(mask, y);
        for (int32_t x = r.x0; x < r.x1; ++x) sums.Add(lumaAt(x, y), m[x]);
    }
    return sums;
}

// Packed layouts paint every pixel and blend the pair's chroma once per
// painted pixel; planar layouts start on an even column and row and blend
// chroma by the right pixel of the pair (4:2:0: the lower right of the block).
template <typename L>
void FlagPlanes(PmrImage *image, const LmvMask *mask, Region clip, const FlagMath fm) {
    // Rounding up skips a leading odd column or row: a planar region starting at x = 3 is painted
    // from x = 4.
    const int32_t xs = L::kPacked ? clip.x0 : (clip.x0 + 1) & ~1;
    const int32_t ys = L::kPacked ? clip.y0 : (clip.y0 + 1) & ~1;
    for (int32_t y = ys; y < clip.y1; ++y) {
        uint8_t *luma = L::Luma(image, y), *u = L::U(image, y), *v = L::V(image, y);
        const uint8_t *m = MaskRow(mask, y);
        const bool chromaRow = L::kPacked || L::ChromaRow(y);
        for (int32_t x = xs; x < clip.x1; ++x) {
            const ptrdiff_t i = x >> 1;
            uint8_t &yv = luma[i * L::kYStep + ((x & 1) ? L::kY1 : L::kY0)];
            const int32_t a = fm.Alpha(m[x], yv);
            // On planar layouts a right pixel with alpha 0 also leaves the pair's chroma alone,
            // even if the left pixel was painted.
            if (a == 0) continue;
            yv = fm.Luma(yv, a);
            if (!L::kPacked && !(chromaRow && (x & 1))) continue;
            uint8_t &cu = u[i * L::kCStep], &cv = v[i * L::kCStep];
            // In a packed pair with both pixels painted the chroma moves twice: from 100 towards
            // 200 at a = 128 it becomes 150, then 175.
            cu = FlagMath::Chroma(cu, fm.cbc, a);
            cv = FlagMath::Chroma(cv, fm.crc, a);
        }
    }
}

void FlagGeneric(PmrImage *image, const LmvMask *mask, Region clip, const FlagMath &fm) {
    const PmrPixelOps *ops = PmrImg_PixelOps(image->format);
    for (int32_t y = clip.y0; y < clip.y1; ++y) {
        const uint8_t *m = MaskRow(mask, y);
        for (int32_t x = clip.x0; x < clip.x1; ++x) {
            const uint32_t p = ops->get(image, x, y);
            const int32_t yv = C0(p), a = fm.Alpha(m[x], yv);
            // Skipping the put spares untouched pixels a needless rewrite.
            if (a == 0) continue;
            ops->put(image, x, y,
                     Pack(fm.Luma(yv, a), FlagMath::Chroma(C1(p), fm.cbc, a), FlagMath::Chroma(C2(p), fm.crc, a)));
        }
    }
}

template <typename L>
MeanSums PlaneSums(const PmrImage *image, const LmvMask *mask, Region clip) {
    return SumUnder(mask, clip, [&](int32_t x, int32_t y) {
        // Must address luma exactly as FlagPlanes does, or the mean would describe other pixels
        // than those painted.
        return L::Luma(image, y)[(x >> 1) * L::kYStep + ((x & 1) ? L::kY1 : L::kY0)];
    });
}

}  // namespace

void PmrBlend_FlagBlend(PmrImage *image, const LmvMask *mask, uint32_t colourYCbCr, int32_t intensity,
                        PmrBlendMode mode) {
    if (image == nullptr || mask == nullptr || mask->data == nullptr) return;
    if (intensity == 0 || !PmrFmt_IsYuv(image->format)) return;
    const Region clip = ClippedRegion(image, mask);
    if (clip.Empty()) return;
    // ym starts at 0 as a placeholder; it is read only under the two flags that fill it below.
    FlagMath fm{intensity, C0(colourYCbCr), C1(colourYCbCr), C2(colourYCbCr), 0,
                (mode & PMR_BLEND_LUMA_WEIGHT) != 0, (mode & PMR_BLEND_KEEP_TEXTURE) != 0};
    const bool adaptive = (mode & PMR_BLEND_ADAPTIVE) != 0;
    if (adaptive || fm.keepTexture) {
        MeanSums sums;
        if (!WithPairLayout(image->format, [&]<typename L>() { sums = PlaneSums<L>(image, mask, clip); })) {
            const PmrGetPixelFn get = PmrImg_PixelOps(image->format)->get;
            sums = SumUnder(mask, clip, [&](int32_t x, int32_t y) { return C0(get(image, x, y)); });
        }
        // No mask sample above 1 means there is no mean to take; returning here also keeps the
        // division from dividing by zero.
        if (sums.w == 0) return;
        fm.ym = static_cast<int32_t>((sums.s + sums.w / 2) / sums.w);
    }
    // Bright skin under the mask raises the level, distance from the target luma lowers it. Level
    // 100 with ym = 128 becomes 150 for yc = 128 and 50 for yc = 64. This must follow the mean and
    // precede the painting.
    if (adaptive) fm.level = fm.level * (fm.ym + 64) * 64 / ((std::abs(fm.ym - fm.yc) + 32) * 256);
    if (!WithPairLayout(image->format, [&]<typename L>() { FlagPlanes<L>(image, mask, clip, fm); }))
        FlagGeneric(image, mask, clip, fm);
}

int32_t PmrBlend_LocalMeanBlend(MemPool *, PmrImage *image, const LmvMask *mask, int32_t radius, int32_t strength) {
    if (image == nullptr || mask == nullptr) return 0;
    // Comes before the strength and radius tests, so a mask outside the image is reported even
    // when there is nothing to blend.
    if (mask->left < 0 || mask->top < 0 || mask->right > image->width || mask->bottom > image->height)
        return PMR_ERR_MASK_OUTSIDE;
    if (strength < 1 || radius < 1 || mask->data == nullptr) return 0;
    // Copied, so that swapping the YUYV accessors does not alter the shared table.
    PmrPixelOps ops = *PmrImg_PixelOps(image->format);
    if (image->format == PMR_FMT_YUYV) {
        ops.get = &PmrImg_GetPixelYuyv;
        ops.put = &PmrImg_PutPixelYuyv;
    }
    for (int32_t y = mask->top; y < mask->bottom; ++y) {
        const uint8_t *m = MaskRow(mask, y);
        // The window is cut to the mask rectangle, not the image; 64 bits keep a huge radius from
        // overflowing the sum.
        const int32_t r0 = static_cast<int32_t>(std::max<int64_t>(int64_t{y} - radius, mask->top));
        const int32_t r1 = static_cast<int32_t>(std::min<int64_t>(int64_t{y} + radius, mask->bottom - 1));
        for (int32_t x = mask->left; x < mask->right; ++x) {
            // A full mask sample of 255 counts as 159, so strength 100 gives a = 62.
            const int64_t a = (((m[x] * 160) >> 8) * int64_t{strength}) / 256;
            if (a < 2) continue;
            const int32_t c0 = static_cast<int32_t>(std::max<int64_t>(int64_t{x} - radius, mask->left));
            const int32_t c1 = static_cast<int32_t>(std::min<int64_t>(int64_t{x} + radius, mask->right - 1));
            int64_t sum[3] = {0, 0, 0};
            // Reads the image being written, so the window holds already blended pixels above and
            // to the left; another scan order would change the result.
            for (int32_t wy = r0; wy <= r1; ++wy)
                for (int32_t wx = c0; wx <= c1; ++wx) {
                    const uint32_t q = ops.get(image, wx, wy);
                    sum[0] += C0(q);
                    sum[1] += C1(q);
                    sum[2] += C2(q);
                }
            // At least 1, because the window contains the pixel itself.
            const int64_t n = int64_t{r1 - r0 + 1} * (c1 - c0 + 1);
            const uint32_t p = ops.get(image, x, y);
            const int32_t pc[3] = {C0(p), C1(p), C2(p)};
            int32_t out[3];
            // a above 256 would push a channel out of range and into its neighbour.
            for (int k = 0; k < 3; ++k) out[k] = Clamp255(Round256(a * ((sum[k] + n / 2) / n) + (256 - a) * pc[k]));
            ops.put(image, x, y, Pack(static_cast<uint32_t>(out[0]), static_cast<uint32_t>(out[1]), static_cast<uint32_t>(out[2])));
        }
    }
    return 0;
}
