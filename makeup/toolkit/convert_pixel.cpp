// Per-pixel Q15 colour conversion and the green-to-red ratio planes.
#include "makeup/toolkit/convert_block_common.h"
#include "core/pixel_layout.h"
#include "core/tables.h"

using namespace pmr_convert;

namespace {

using core::Pack;

// G*256/R of a pixel's RGB through the reciprocal table (equal to the
// division for every G < R), 255 when R <= G.
uint8_t TableRatio(uint32_t ycc) {
    const uint32_t rgb = PmrConv_YCbCrToRGB(ycc);
    // Red needs no mask, since PmrConv_YCbCrToRGB leaves the top byte zero.
    return core::GreenRedRatio(static_cast<int32_t>((rgb >> 8) & 0xFF), static_cast<int32_t>(rgb >> 16));
}

// Pixel x of a row of packed pairs as Y, Cb, Cr.
template <typename L>
uint32_t PairPixel(const uint8_t *row, int32_t x) {
    // x / 2 finds the pair and the low bit picks the luma: pixel 5 reads bytes 8 to 11 and takes
    // Y1.
    const uint8_t *pair = row + 4 * (x / 2);
    return Pack(pair[(x & 1) ? L::kY1 : L::kY0], pair[L::kU], pair[L::kV]);
}

}  // namespace

uint32_t PmrConv_YCbCrToRGB(uint32_t ycc) {
    const int32_t y = static_cast<int32_t>((ycc >> 16) & 0xFF);
    const int32_t cb = static_cast<int32_t>((ycc >> 8) & 0xFF) - 128;
    const int32_t cr = static_cast<int32_t>(ycc & 0xFF) - 128;
    // The terms are scaled by 32768 and 16384 rounds them. For y 100, cb 128, cr 228 red is
    // 7887284 >> 15 = 240, green 29 and blue 100. The clamp comes after the shift, as strong
    // chroma can push a channel below 0 or above 255.
    const int32_t r = Clamp255((y * 32768 + 45941 * cr + 16384) >> 15);
    const int32_t g = Clamp255((y * 32768 - 11277 * cb - 23401 * cr + 16384) >> 15);
    const int32_t b = Clamp255((y * 32768 + 58065 * cb + 16384) >> 15);
    return static_cast<uint32_t>((r << 16) | (g << 8) | b);
}

uint32_t PmrConv_RGBToYCbCr(uint32_t rgb) {
    const int32_t r = static_cast<int32_t>((rgb >> 16) & 0xFF);
    const int32_t g = static_cast<int32_t>((rgb >> 8) & 0xFF);
    const int32_t b = static_cast<int32_t>(rgb & 0xFF);
    // This is the arithmetic of TermsOfBgr followed by Chroma1, so a single colour and a converted
    // image agree byte for byte; change both together. The weights sum to 32769, yet white still
    // gives 255, so y needs no clamp.
    const int32_t s = 9798 * r + 19235 * g + 3736 * b;
    const int32_t y = (s + 16384) >> 15;
    // Luma times 128 is precise enough for chroma and small enough for 32 bits: the largest
    // product, 32640 * 23372, stays below 2^31.
    const int32_t y7 = s >> 8;
    const int32_t cb = Clamp255((((((128 * b - y7) * 18492) >> 7) + 16384) >> 15) + 128);
    const int32_t cr = Clamp255((((((128 * r - y7) * 23372) >> 7) + 16384) >> 15) + 128);
    return static_cast<uint32_t>((y << 16) | (cb << 8) | cr);
}

uint32_t PmrConv_ColorToYCbCr(PmrColor c) {
    // PmrColor keeps red in its lowest byte, so the outer bytes change places: 0x102030 becomes
    // 0x302010.
    const uint32_t rgb = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    return PmrConv_RGBToYCbCr(rgb);
}

// The weights and rounding match the Y of PmrConv_RGBToYCbCr, so gray conversion and colour
// conversion give the same luma.
int32_t PmrConv_Luma(int32_t r, int32_t g, int32_t b) { return (9798 * r + 19235 * g + 3736 * b + 16384) >> 15; }

int32_t PmrConv_GreenRedRatio(int32_t y, int32_t cb, int32_t cr) {
    // The masks stop an out-of-range argument from spilling into the neighbouring field; 256 is
    // taken as 0.
    return TableRatio(Pack(static_cast<uint32_t>(y & 0xFF), static_cast<uint32_t>(cb & 0xFF),
                           static_cast<uint32_t>(cr & 0xFF)));
}

void PmrConv_RatioYuyv(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch,
                       int32_t width, int32_t height) {
    EachPixel(src, srcPitch, dst, dstPitch, width, height,
              [](const uint8_t *s, uint8_t *d, int32_t x) { d[x] = TableRatio(PairPixel<YuyvPair>(s, x)); });
}

void PmrConv_RatioYuv24(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch,
                        int32_t width, int32_t height) {
    EachPixel(src, srcPitch, dst, dstPitch, width, height, [](const uint8_t *s, uint8_t *d, int32_t x) {
        // Three bytes per pixel in Y, Cb, Cr order, so no chroma is shared between neighbours.
        d[x] = TableRatio(Pack(s[3 * x], s[3 * x + 1], s[3 * x + 2]));
    });
}

void PmrConv_RatioY1vy0u(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch,
                         int32_t width, int32_t height) {
    EachPixel(src, srcPitch, dst, dstPitch, width, height,
              [](const uint8_t *s, uint8_t *d, int32_t x) { d[x] = TableRatio(PairPixel<Y1vy0uPair>(s, x)); });
}
