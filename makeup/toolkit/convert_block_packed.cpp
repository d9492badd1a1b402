// Block converters between B, G, R rows and the packed layouts.
#include "makeup/toolkit/convert_block_common.h"

using namespace pmr_convert;

namespace {

// Chroma is rounded to a byte for both pixels and then averaged, unlike the Y8U4V4 converter
// below, which averages first. The two can differ by one for the same pixels.
template <typename L>
void BgrToPairs(const uint8_t *src, int32_t srcPitch, PmrImage *dst, int32_t width, int32_t height) {
    // An odd last column is dropped: width 5 makes two pairs and writes 8 bytes per row.
    const int32_t pairs = width / 2;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *s = Row(src, srcPitch, y);
        uint8_t *d = Row(dst->plane[0], dst->pitch[0], y);
        for (int32_t p = 0; p < pairs; ++p, s += 6, d += 4) {
            // Both pixels are read before the four bytes are written, and d advances by 4 while s
            // advances by 6, so a row can be packed over itself.
            const Terms a = TermsOfBgr(s), b = TermsOfBgr(s + 3);
            d[L::kY0] = static_cast<uint8_t>(a.y);
            d[L::kY1] = static_cast<uint8_t>(b.y);
            d[L::kU] = Mean2(Chroma1(a.cb), Chroma1(b.cb));
            d[L::kV] = Mean2(Chroma1(a.cr), Chroma1(b.cr));
        }
    }
}

// Last pair first, each pair read whole before it is written: works in place.
template <typename L>
void PairsToBgr(const PmrImage *src, uint8_t *dst, int32_t dstPitch, int32_t width, int32_t height) {
    const int32_t pairs = width / 2;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *s = Row(src->plane[0], src->pitch[0], y);
        uint8_t *d = Row(dst, dstPitch, y);
        // Pair p is read at byte 4p and written at 6p. Going forward in place, pair 1 would write
        // bytes 6 to 11 and destroy pair 2 at bytes 8 to 11 before it was read.
        for (int32_t p = pairs - 1; p >= 0; --p) {
            const uint8_t *q = s + 4 * p;
            const uint8_t y0 = q[L::kY0], y1 = q[L::kY1], u = q[L::kU], v = q[L::kV];
            StoreBgr(d + 6 * p, y0, u, v);
            StoreBgr(d + 6 * p + 3, y1, u, v);
        }
    }
}

}  // namespace

void PmrConv_Yuv24ToBgr24(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch,
                          int32_t width, int32_t height) {
    EachPixel(src, srcPitch, dst, dstPitch, width, height, [](const uint8_t *s, uint8_t *d, int32_t x) {
        // The three source bytes are passed by value, so they are read before StoreBgr writes the
        // pixel.
        StoreBgr(d + 3 * x, s[3 * x], s[3 * x + 1], s[3 * x + 2]);
    });
}

void PmrConv_Bgr24ToYuv24(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch,
                          int32_t width, int32_t height) {
    EachPixel(src, srcPitch, dst, dstPitch, width, height, [](const uint8_t *s, uint8_t *d, int32_t x) {
        // The whole pixel is turned into terms before the first store, which in-place use depends
        // on.
        const Terms t = TermsOfBgr(s + 3 * x);
        d[3 * x] = static_cast<uint8_t>(t.y);
        d[3 * x + 1] = Chroma1(t.cb);
        d[3 * x + 2] = Chroma1(t.cr);
    });
}

void PmrConv_Rgb24ToGray(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch,
                         int32_t width, int32_t height) {
    EachPixel(src, srcPitch, dst, dstPitch, width, height, [](const uint8_t *s, uint8_t *d, int32_t x) {
        // The first source byte goes in as red here, while the other converters to luma and chroma
        // in this group expect blue first. Swapping the order would exchange the weights of red
        // and blue.
        d[x] = static_cast<uint8_t>(PmrConv_Luma(s[3 * x], s[3 * x + 1], s[3 * x + 2]));
    });
}

void PmrConv_SwapRgb24(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch,
                       int32_t width, int32_t height) {
    EachPixel(src, srcPitch, dst, dstPitch, width, height, [](const uint8_t *s, uint8_t *d, int32_t x) {
        // All three bytes are held in locals, otherwise the first store would lose b0 when src
        // equals dst. Applying the swap twice restores the row.
        const uint8_t b0 = s[3 * x], b1 = s[3 * x + 1], b2 = s[3 * x + 2];
        d[3 * x] = b2;
        d[3 * x + 1] = b1;
        d[3 * x + 2] = b0;
    });
}

// One expansion defines both directions, here PmrConv_Bgr24ToYuyv and PmrConv_YuyvToBgr24. The
// four layouts share the same kernels and differ just in the byte positions they supply.
PMR_DEFINE_BLOCK_CONVERTERS(Yuyv, BgrToPairs, PairsToBgr, YuyvPair)
PMR_DEFINE_BLOCK_CONVERTERS(Uyvy, BgrToPairs, PairsToBgr, UyvyPair)
PMR_DEFINE_BLOCK_CONVERTERS(Y1vy0u, BgrToPairs, PairsToBgr, Y1vy0uPair)
PMR_DEFINE_BLOCK_CONVERTERS(Yyuv, BgrToPairs, PairsToBgr, YyuvPair)

// Y8U4V4: groups of 16 bytes for 8 pixels, Y0..Y7 U0..U3 V0..V3; chroma as
// the mean of the unshifted terms of each pixel pair.
void PmrConv_Bgr24ToY8u4v4(const uint8_t *src, int32_t srcPitch, PmrImage *dst, int32_t width,
                           int32_t height) {
    // Incomplete groups are left out: width 20 converts 16 pixels and leaves the last four
    // unwritten.
    const int32_t groups = width / 8;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *s = Row(src, srcPitch, y);
        uint8_t *d = Row(dst->plane[0], dst->pitch[0], y);
        for (int32_t g = 0; g < groups; ++g, s += 24, d += 16) {
            for (int32_t p = 0; p < 4; ++p) {
                const Terms a = TermsOfBgr(s + 6 * p), b = TermsOfBgr(s + 6 * p + 3);
                d[2 * p] = static_cast<uint8_t>(a.y);
                d[2 * p + 1] = static_cast<uint8_t>(b.y);
                // With terms 16384 and 0 this gives (16384 + 32768) >> 16 = 0, so 128, while
                // rounding each to a byte first would give 129 and 128 and a mean of 129.
                d[8 + p] = Chroma2(a.cb, b.cb);
                d[12 + p] = Chroma2(a.cr, b.cr);
            }
        }
    }
}

void PmrConv_Y8u4v4ToBgr24(const PmrImage *src, uint8_t *dst, int32_t dstPitch, int32_t width,
                           int32_t height) {
    const int32_t groups = width / 8;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *s = Row(src->plane[0], src->pitch[0], y);
        uint8_t *d = Row(dst, dstPitch, y);
        for (int32_t g = groups - 1; g >= 0; --g) {
            uint8_t group[16];
            // The group is copied out because its 24 output bytes can cover its 16 input bytes;
            // group 0 writes bytes 0 to 23 over its own source. The groups run from last to first
            // for the same reason as the pairs above. Pixels 6 and 7 share bytes 11 and 15.
            for (int32_t i = 0; i < 16; ++i) group[i] = s[16 * g + i];
            for (int32_t x = 0; x < 8; ++x)
                StoreBgr(d + 24 * g + 3 * x, group[x], group[8 + x / 2], group[12 + x / 2]);
        }
    }
}
