// Texture paste (a gray texture as mask, a colour texture multiplied texel by
// texel) and the layered colour texture of a gray multi-plane template.
#include <algorithm>

#include "makeup/toolkit/pmr_format.h"
#include "makeup/toolkit/blend_kernels.h"

namespace {

using namespace pmr_blend;

// Texels are B, G, R; each pair takes the matrix of its own texels, chroma
// that of the left one. The opacity is at most 256 but may be negative.
template <typename L>
void MultiplyColourTexture(PmrImage *image, const PmrImage *texture, int32_t tx, int32_t ty, Region r, int64_t op) {
    for (int32_t y = r.y0; y < r.y1; ++y) {
        uint8_t *luma = L::Luma(image, y), *u = L::U(image, y), *v = L::V(image, y);
        // Texture row y - ty and texel x - tx are read with no bounds test here, so r must already
        // be clipped to the texture placed at (tx, ty) and to the image. PmrBlend_MultiplyTexture
        // does that clipping.
        const uint8_t *texRow = texture->plane[0] + static_cast<ptrdiff_t>(y - ty) * texture->pitch[0];
        const bool chroma = L::ChromaRow(y);
        for (int32_t x = r.x0; x < r.x1; x += 2) {
            const uint8_t *t0 = texRow + 3 * static_cast<ptrdiff_t>(x - tx), *t1 = t0 + 3;
            // The left texel alone decides, and the pair is skipped whole, luma and chroma alike.
            if (t0[0] >= 254 && t0[1] >= 254 && t0[2] >= 254) continue;  // white: nothing to multiply
            const ptrdiff_t i = x >> 1;
            uint8_t &y0 = luma[i * L::kYStep + L::kY0], &y1 = luma[i * L::kYStep + L::kY1];
            uint8_t &cu = u[i * L::kCStep], &cv = v[i * L::kCStep];
            // The old values are copied out first because y0, y1, cu and cv are references into
            // the image. Both lumas and the chroma below must all be computed from the pixels as
            // they were before this pair was written.
            const int64_t uu = cu - 128, vv = cv - 128, ya = y0, yb = y1;
            // (op*T + (256 - op)*256*Y) >> 16 as Y + ((op*(T - 256*Y)) >> 16): the
            // same value, 65536*Y keeping the shift exact.
            auto lumaOf = [&](int64_t yv, const uint8_t *t) {
                const ColourMatrix k = MatrixOf(t[2], t[1], t[0]);
                // tY is 256 times the multiplied luma. For yv 100, tY 12800 (luma 50) and op 128
                // the next line adds 128 * (12800 - 25600) >> 16 = -25 and gives 75; op 256 gives
                // tY >> 8.
                const int64_t tY = (yv * k.ly + uu * k.kyu + vv * k.kyv) >> 15;
                return static_cast<uint8_t>(Clamp255(yv + ((op * (tY - 256 * yv)) >> 16)));
            };
            y0 = lumaOf(ya, t0);
            y1 = lumaOf(yb, t1);
            if (!chroma) continue;
            const ColourMatrix k = MatrixOf(t0[2], t0[1], t0[0]);
            // The chroma takes the mean of the two old lumas, rounded down, not the values just
            // stored.
            const int64_t yA = (ya + yb) >> 1;
            const int64_t tu = (yA * k.lu + uu * k.kuu + vv * k.kuv) >> 15;
            const int64_t tv = (yA * k.lv + uu * k.kvu + vv * k.kvv) >> 15;
            cu = static_cast<uint8_t>(Clamp255(uu + ((op * (tu - 256 * uu)) >> 16) + 128));
            cv = static_cast<uint8_t>(Clamp255(vv + ((op * (tv - 256 * vv)) >> 16) + 128));
        }
    }
}

// The pitch must cover a full row, so a negative pitch fails too. The product is taken in 64 bits
// and cannot wrap for a huge width.
bool TextureUsable(const PmrImage *t, int64_t bytesPerTexel) {
    return t->plane[0] != nullptr && t->width >= 1 && t->height >= 1 && t->pitch[0] >= bytesPerTexel * t->width;
}

}  // namespace

void PmrBlend_MultiplyTexture(PmrImage *image, const PmrImage *texture, int32_t x, int32_t y, int32_t opacity,
                              PmrColor colour, PmrBlendMode mode) {
    if (image == nullptr || texture == nullptr) return;
    const bool gray = texture->format == PMR_FMT_PLANES1;
    // A gray texture works in any mode, as the mode is handed to the mask painter. A colour
    // texture is accepted for multiply alone, and then the colour argument has no effect.
    const bool colourTexture = texture->format == PMR_FMT_COLOR24 && mode == PMR_BLEND_MULTIPLY;
    if (!gray && !colourTexture) return;
    if (!TextureUsable(texture, gray ? 1 : 3)) return;
    // The far edges are summed in 64 bits: x 2147483600 with width 100 would wrap a 32-bit sum and
    // look like a position left of the image.
    const int64_t right = int64_t{x} + texture->width, bottom = int64_t{y} + texture->height;
    if (right > INT32_MAX || bottom > INT32_MAX) return;  // cannot overlap a 32-bit image
    // With x -3 and width 10 the clipped span is 0 to 7 before EvenRegion, and the first texel
    // read is column 3.
    const Region r = EvenRegion(Region{std::max(x, 0), std::max(y, 0), static_cast<int32_t>(std::min<int64_t>(right, image->width)),
                                       static_cast<int32_t>(std::min<int64_t>(bottom, image->height))});
    if (r.Empty()) return;
    // Above 256 the weight of the old pixel, 256 - opacity, would turn negative. There is no lower
    // limit.
    opacity = std::min(opacity, 256);
    if (gray) {
        // The mask gets the unclipped placement, since its first byte belongs to (x, y). The
        // clipped region serves this branch just for the test for emptiness.
        const LmvMask mask{texture->plane[0], texture->pitch[0], x, y, static_cast<int32_t>(right),
                           static_cast<int32_t>(bottom)};
        PmrBlend_PaintMaskColor(image, &mask, colour, opacity, mode);
        return;
    }
    WithPairLayout(image->format, [&]<typename L>() { MultiplyColourTexture<L>(image, texture, x, y, r, opacity); });
}

int32_t PmrBlend_LayerColoursToTexture(const PmrImage *templ, const PmrColor colours[], PmrImage *out) {
    if (templ == nullptr || colours == nullptr || out == nullptr) return LMV_ERR_UNSUPPORTED_FORMAT;
    if (!PmrFmt_IsGray(templ->format) || !PmrFmt_IsPlanar(templ->format)) return LMV_ERR_UNSUPPORTED_FORMAT;
    // More than four layers would read past the plane array and overflow the product.
    const int32_t n = PmrFmt_Count(templ->format), w = templ->width, h = templ->height;
    if (n < 1 || n > 4) return LMV_ERR_UNSUPPORTED_FORMAT;
    for (int32_t k = 0; k < n; ++k)
        if (templ->plane[k] == nullptr || templ->pitch[k] < w) return LMV_ERR_UNSUPPORTED_FORMAT;
    // The output may be larger than the template; the texels beyond w and h are left as they were.
    if (out->format != PMR_FMT_COLOR24 || out->plane[0] == nullptr || out->width < w || out->height < h ||
        out->pitch[0] < 3 * int64_t{out->width})
        return LMV_ERR_UNSUPPORTED_FORMAT;
    // A product of n byte factors is about 8n bits wide, so shifting by 8(n - 1) brings it back to
    // one byte: 8 for two layers, 24 for four.
    const uint32_t s = 8u * static_cast<uint32_t>(n - 1);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t *dst = out->plane[0] + static_cast<ptrdiff_t>(y) * out->pitch[0];
        for (int32_t x = 0; x < w; ++x) {
            for (int32_t byte = 0; byte < 3; ++byte) {
                // Byte 0 is blue and comes from bits 16 to 23 of the colour; byte 2 is red and
                // comes from the lowest bits.
                const uint32_t shift = 16u - 8u * static_cast<uint32_t>(byte);
                uint64_t acc = 1;
                for (int32_t k = 0; k < n; ++k) {
                    const uint32_t a = templ->plane[k][static_cast<ptrdiff_t>(y) * templ->pitch[k] + x];
                    const uint32_t c = (colours[k] >> shift) & 0xFFu;
                    // Coverage 0 gives 65408 / 256 = 255, so an absent layer does not darken.
                    // Coverage 255 with c 0 gives 383 / 256 = 1.
                    acc *= ((256 - a) * 255 + c * a + 128) / 256;  // the layer faded toward white
                }
                // The added n - 1 makes up for 255 standing for one while the shift divides by
                // 256. Two white layers give (65025 + 128) >> 8 = 254, plus 1 is 255. One layer is
                // kept apart because s is 0 there and s - 1 would be no valid shift count.
                const uint64_t value = n == 1 ? acc : ((acc + (uint64_t{1} << (s - 1))) >> s) + (n - 1);
                dst[3 * x + byte] = static_cast<uint8_t>(std::min<uint64_t>(value, 255));
            }
        }
    }
    return 0;
}
