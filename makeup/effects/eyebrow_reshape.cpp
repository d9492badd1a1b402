// One brow: the skin beside it pulled over what the template leaves out
// (brightening only, faded over the box's outer eighth), then the tint.
#include "core/pixel_layout.h"
#include "makeup/effects/effect_common.h"
#include "makeup/effects/eyebrow.h"
#include "makeup/toolkit/pmr_blend.h"
#include "makeup/toolkit/pmr_image.h"

using pmr_region::Clamp;

// The four weights add up to 65536, so the shift by 16 brings the sum back to the range of the
// samples. With fx = 128, fy = 0, s00 = 100 and s01 = 200 the result is 150. The fraction is
// dropped.
int32_t PmrBrow_Sample(int32_t s00, int32_t s01, int32_t s10, int32_t s11, int32_t fx, int32_t fy) {
    const int64_t v = int64_t{s00} * (256 - fx) * (256 - fy) + int64_t{s01} * fx * (256 - fy) +
                      int64_t{s10} * (256 - fx) * fy + int64_t{s11} * fx * fy;
    return static_cast<int32_t>(v >> 16);
}

namespace {

int64_t Clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

uint32_t SampleChannels(uint32_t s00, uint32_t s01, uint32_t s10, uint32_t s11, int32_t fx, int32_t fy) {
    uint32_t out = 0;
    for (int32_t shift = 16; shift >= 0; shift -= 8) {
        auto ch = [shift](uint32_t v) { return static_cast<int32_t>((v >> shift) & 255u); };
        const int32_t c = PmrBrow_Sample(ch(s00), ch(s01), ch(s10), ch(s11), fx, fy);
        out |= static_cast<uint32_t>(c & 255) << shift;
    }
    return out;
}

// w runs from 0, which gives `before`, to 256, which gives `written` exactly. With 200 written
// over 100 and w = 64 the result is 125.
uint32_t Fade(uint32_t written, uint32_t before, int32_t w) {
    uint32_t out = 0;
    for (int32_t shift = 16; shift >= 0; shift -= 8) {
        const int32_t a = static_cast<int32_t>((written >> shift) & 255u), b = static_cast<int32_t>((before >> shift) & 255u);
        out |= static_cast<uint32_t>(((a * w + b * (256 - w)) >> 8) & 255) << shift;
    }
    return out;
}

// Both kernels: a packed 4:2:2 pair shares its chroma, which only the even
// pixel writes (EvenChroma).
template <bool EvenChroma>
void Reshape(PmrImage *image, const PmrBrowScratch *sc, const int32_t *dmap, const int32_t *nmap,
             const LmvPointGroup *curve, int32_t reach, int32_t intensity, const LmvMask *w, const PmrBrowBox *box) {
    // A format without get, put or luma leaves the image untouched. An intensity below 1 must stop
    // here because it is a divisor below.
    const PmrPixelOps *ops = PmrImg_PixelOps(image->format);
    if (ops == nullptr || ops->get == nullptr || ops->put == nullptr || ops->luma == nullptr || intensity < 1) return;
    // Row length of both maps, which include the box's right column although the loops stop before
    // it.
    const int32_t bw = box->right - box->left + 1;
    const int64_t k = (intensity >> 2) + 1;
    const int32_t ex = (box->right - box->left) >> 3, ey = (box->bottom - box->top) >> 3;
    const PmrImage *s = sc->image;
    for (int32_t y = box->top; y < box->bottom; ++y) {
        for (int32_t x = box->left; x < box->right; ++x) {
            const int64_t at = int64_t{y - box->top} * bw + (x - box->left);
            const int64_t d = dmap[at];
            // d is a squared distance, so reach is too: a reach of 400 covers 20 pixels around the
            // curve.
            if (d > reach) continue;
            const LmvPoint p = curve->points[nmap[at]];
            const bool inBrow = w->data != nullptr && w->left < x && x < w->right && w->top < y && y < w->bottom &&
                                *pmr_region::At(*w, x, y) > 200;
            // A larger dd weakens the pull. At intensity 40 k is 11, so with d = 100 and reach =
            // 400 a pixel under the mask gets dd = 500, t = 95 and sq = 35, while one outside gets
            // dd = 165, t = 164 and sq = 105.
            const int64_t dd = inBrow ? 200 * d / intensity : 200 * d / (k * k);
            // d is at most reach and dd is not negative, so the divisor is at least 1. The pull
            // fades to 0 where d equals reach.
            const int64_t t = 256 * (reach - d) / (dd - d + reach + 1);
            const int64_t sq = (t * t) >> 8;
            // The source lies on the far side of the pixel from the curve, in 1/256 pixels. With x
            // = 50, p.x = 60 and sq = 105, sx is 11750: column 45 and fraction 230.
            const int64_t sx = 256 * int64_t{x} - (int64_t{p.x} - x) * sq;
            const int64_t sy = 256 * int64_t{y} - (int64_t{p.y} - y) * sq;
            // The limit of x1 - 2 leaves room for the neighbour at ix + 1.
            const int32_t ix = Clamp(static_cast<int32_t>(sx >> 8), sc->x0, sc->x1 - 2);
            const int32_t iy = Clamp(static_cast<int32_t>(sy >> 8), sc->y0, sc->y1 - 2);
            // Limited positions leave fractions outside 0..255.
            const int32_t fx = static_cast<int32_t>(Clamp64(sx - 256 * int64_t{ix}, 0, 255));
            const int32_t fy = static_cast<int32_t>(Clamp64(sy - 256 * int64_t{iy}, 0, 255));
            const int32_t lx = ix - sc->x0, ly = iy - sc->y0;
            // Sources come from the scratch copy. Reading the image would pick up pixels this loop
            // has already moved.
            uint32_t v = SampleChannels(ops->get(s, lx, ly), ops->get(s, lx, ly + 1), ops->get(s, lx + 1, ly),
                                        ops->get(s, lx + 1, ly + 1), fx, fy);
            // A sample darker than the pixel is dropped, so dark brow hair is not dragged outward
            // over skin.
            if (ops->luma(image, x, y) > static_cast<int32_t>(core::C0(v))) continue;
            // Boxes under 8 pixels on a side have a zero margin, which would be a zero divisor, so
            // they get no fade.
            if (ex >= 1 && ey >= 1) {
                const int32_t dx = x - box->left < box->right - x ? x - box->left : box->right - x;
                const int32_t dy = y - box->top < box->bottom - y ? y - box->top : box->bottom - y;
                if (dx <= ex || dy <= ey) {
                    // The smaller of the two squared ramps counts. With ex = 10 and dx = 5, wx is
                    // 128 and the weight 64, a quarter of the new value.
                    const int64_t wx = 256 * int64_t{dx} / ex, wy = 256 * int64_t{dy} / ey;
                    const int32_t fw = static_cast<int32_t>((wx * wx < wy * wy ? wx * wx : wy * wy) >> 8);
                    v = Fade(v, ops->get(s, x - sc->x0, y - sc->y0), fw);
                }
            }
            if (EvenChroma && (x & 1) != 0) {
                // The even pixel of the pair has already written the shared chroma; the odd one
                // keeps it and changes only its luma.
                const uint32_t now = ops->get(image, x, y);
                v = (v & 0xFF0000u) | (now & 0xFFFFu);
            }
            ops->put(image, x, y, v);
        }
    }
}

}  // namespace

void PmrBrow_Reshape(PmrImage *image, const PmrBrowScratch *scratch, const int32_t *d, const int32_t *n,
                     const LmvPointGroup *curve, int32_t reach, int32_t intensity, const LmvMask *w,
                     const PmrBrowBox *box) {
    Reshape<false>(image, scratch, d, n, curve, reach, intensity, w, box);
}

void PmrBrow_ReshapeYuyv(PmrImage *image, const PmrBrowScratch *scratch, const int32_t *d, const int32_t *n,
                         const LmvPointGroup *curve, int32_t reach, int32_t intensity, const LmvMask *w,
                         const PmrBrowBox *box) {
    Reshape<true>(image, scratch, d, n, curve, reach, intensity, w, box);
}

int32_t PmrBrow_ApplyOne(MemPool *pool, PmrImage *image, const int32_t *d, const int32_t *n,
                         const LmvPointGroup *curve, const LmvMask *w, const PmrBrowBox *box, int32_t reach,
                         int32_t intensity, int32_t thickness, PmrColor colour) {
    // Without a reshape no scratch is needed, but the tint is still painted.
    if (intensity < 1) {
        PmrBlend_PaintMaskColor(image, w, colour, thickness, PMR_BLEND_MULTIPLY);
        return 0;
    }
    // The scratch reaches half a box beyond each side, with even origins so that chroma pairs stay
    // aligned. A box from 101 to 141 gives x0 = 82 and x1 = 162.
    const int32_t hw = (box->right - box->left) / 2, hh = (box->bottom - box->top) / 2;
    int32_t x0 = (box->left - hw + 1) & ~1, y0 = (box->top - hh + 1) & ~1;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    const int32_t x1 = ((box->right + hw + 1) & ~1) < image->width - 1 ? (box->right + hw + 1) & ~1 : image->width - 1;
    const int32_t y1 = ((box->bottom + hh + 1) & ~1) < image->height - 1 ? (box->bottom + hh + 1) & ~1
                                                                          : image->height - 1;
    // An odd span would leave the last shared chroma column (row) uncopied.
    const int32_t sw = (x1 - x0) + ((x1 - x0) & 1), sh = (y1 - y0) + ((y1 - y0) & 1);
    PmrImage scratch{};
    int32_t status = PmrImg_Create(pool, &scratch, image->format, sw, sh);
    if (status == 0) status = PmrImg_CopyRect(image, x0, y0, &scratch, 0, 0, sw, sh);
    if (status == 0) {
        const PmrBrowScratch sc{&scratch, x0, y0, x1, y1};
        if (image->format == PMR_FMT_YUYV)
            PmrBrow_ReshapeYuyv(image, &sc, d, n, curve, reach, intensity, w, box);
        else
            PmrBrow_Reshape(image, &sc, d, n, curve, reach, intensity, w, box);
        // The tint comes last: the reshape writes untinted scratch pixels and would cover colour
        // laid down before it.
        if (thickness != 0) PmrBlend_PaintMaskColor(image, w, colour, thickness, PMR_BLEND_MULTIPLY);
    }
    // Reached on failure as well, which is why the scratch starts zeroed.
    PmrImg_Free(pool, &scratch);
    return status;
}
