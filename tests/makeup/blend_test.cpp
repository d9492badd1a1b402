/*
 * Paints masks onto small flat and ramp pictures and a synthetic face, in many pixel layouts, and
 * compares the outcome with arithmetic redone in the test, with a second image painted another
 * way, or with untouched bytes. A case packs a picture into an Img, lays a Mask over a rectangle,
 * hands both to PmrBlend_PaintMaskColor or PmrBlend_LocalMeanBlend, and reads pixels back with Get
 * or the whole storage with Bytes. Painting works in place on top of what is already there, so a
 * reference needs an Img of its own. Tests share no images, just constant tables and the rounding
 * helper.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "makeup/toolkit/pmr_blend.h"
#include "tests/makeup/blend_fixture.h"
#include "tests/support/face_painter.h"

namespace {

using namespace blend_test;
using ternavo_test::Yuv444;

// The order is used by the synthetic face test: entries 0 to 3 are 4:2:2 and are compared with
// entry 0, entries 4 and 5 are 4:2:0 and are compared with each other. A layout added here must
// join its group, and the indexes in that test must follow.
constexpr uint32_t kPairLayouts[] = {PMR_FMT_YUYV, PMR_FMT_Y1VY0U, PMR_FMT_I422, PMR_FMT_NV16, PMR_FMT_I420, PMR_FMT_NV12};
constexpr uint32_t kPerPixelLayouts[] = {PMR_FMT_UYVY, PMR_FMT_YUV24, PMR_FMT_I444, PMR_FMT_NV21};
// Sweeps over this table check properties that hold whatever the mode does, such as no change
// under a mask without data, or equal pixels on I444 and YUV24.
constexpr int32_t kModes[] = {0, 1, 2, 3, 4, 5, 6, 7, 16, 32, 48, 64, 80, 8, 17};

// Nearest whole number to t / 256. Integer division cuts toward zero, so negative totals need a
// bias of their own: 384 gives 512 / 256 = 2, and -384 gives -513 / 256 = -2.
int32_t Round256(int64_t t) { return static_cast<int32_t>(t >= 0 ? (t + 128) / 256 : (t - 129) / 256); }

// ---- Flag blend ----

TEST(PmrFlagBlend, NormalBlendValues) {
    // a = 256 (m 255, I 300) gives exactly the colour in generic and plane forms.
    const uint32_t colour = 0x3050C0, ycc = PmrConv_ColorToYCbCr(colour);
    // The mask covers the whole image and its sides are even, so chroma samples shared by a pair
    // or a 2 x 2 block are replaced in full too, and a ramp ends as one flat colour in subsampled
    // layouts as well.
    for (uint32_t f : {PMR_FMT_I444, PMR_FMT_YUYV, PMR_FMT_I420, PMR_FMT_NV16, PMR_FMT_UYVY}) {
        Img im(Ramp(8, 6), f);
        Mask mask({0, 0, 8, 6}, 255);
        // 255 * 300 / 256 is 298, so the exact colour comes out only if the share is capped at
        // 256. An intensity of 256 would give a share of 255 and leave a trace of the old pixel.
        PmrBlend_PaintMaskColor(&im.img, mask.get(), colour, 300, PMR_BLEND_NORMAL);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) ASSERT_EQ(im.Get(x, y), ycc) << std::hex << f << std::dec << " " << x << "," << y;
        EXPECT_TRUE(im.PaddingIntact());
    }
    // a = 128 on Y 100 under white: round256(100 * 128 + 255 * 128) = 178.
    Img grey(Flat(4, 2, 100, 90, 170), PMR_FMT_I444);
    Mask half({0, 0, 4, 2}, 128);
    PmrBlend_PaintMaskColor(&grey.img, half.get(), 0xFFFFFF, 256, PMR_BLEND_NORMAL);
    // White has chroma 128, so with a half share u goes from 90 to (90 + 128) / 2 = 109 and v from
    // 170 to 149.
    const uint32_t white = PmrConv_ColorToYCbCr(0xFFFFFF);
    EXPECT_EQ(grey.Get(3, 1), Ycc(178, Round256(90 * 128 + UOf(white) * 128), Round256(170 * 128 + VOf(white) * 128)));
}

TEST(PmrFlagBlend, AdaptiveAndKeepTextureUseTheMeanLuma) {
    // A gray colour of luma 128 over an area of mean 128: flag 1 lifts I by 1.5.
    const uint32_t grey = 0x808080;
    ASSERT_EQ(YOf(PmrConv_ColorToYCbCr(grey)), 128);
    for (uint32_t f : {PMR_FMT_I444, PMR_FMT_YUYV, PMR_FMT_NV12}) {
        // On a flat picture the mean luma is 128 however the mask weighs the pixels, so the
        // expected lift from 100 to 150 does not depend on the mask samples, which run from 40 to
        // 183 to cover many shares.
        Img adaptive(Flat(8, 4, 128, 70, 190), f), plain(Flat(8, 4, 128, 70, 190), f);
        Mask mask({0, 0, 8, 4}, [](int x, int y) { return 40 + 20 * x + y; });
        PmrBlend_PaintMaskColor(&adaptive.img, mask.get(), grey, 100, PMR_BLEND_ADAPTIVE);
        PmrBlend_PaintMaskColor(&plain.img, mask.get(), grey, 150, PMR_BLEND_NORMAL);
        EXPECT_EQ(adaptive.Bytes(), plain.Bytes()) << std::hex << f;
        // Guards against a false pass in which both modes paint nothing.
        EXPECT_NE(adaptive.Bytes(), Img(Flat(8, 4, 128, 70, 190), f).Bytes());

        // Samples of only 0 and 1 carry no weight: nothing is painted.
        Img weightless(Ramp(8, 4), f);
        // The huge intensity makes the check sharp: a sample of 1 would still give a share of
        // millions if it were not dropped, so a single pixel painted by mistake would show.
        Mask ones({0, 0, 8, 4}, [](int x, int) { return x & 1; });
        PmrBlend_PaintMaskColor(&weightless.img, ones.get(), grey, INT32_MAX, PMR_BLEND_ADAPTIVE);
        EXPECT_EQ(weightless.Bytes(), Img(Ramp(8, 4), f).Bytes());
    }
    // Keep-texture with the mean equal to the colour's luma keeps every luma.
    const int yc = YOf(PmrConv_ColorToYCbCr(0x2040D0));
    Yuv444 pic(8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) pic.Set(x, y, {static_cast<uint8_t>(yc + ((x + y) & 1 ? 9 : -9)), 100, 150});
    for (uint32_t f : {PMR_FMT_I444, PMR_FMT_YUYV, PMR_FMT_I422}) {
        Img im(pic, f);
        Mask mask({0, 0, 8, 4}, 200);
        PmrBlend_PaintMaskColor(&im.img, mask.get(), 0x2040D0, 256, PMR_BLEND_KEEP_TEXTURE);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) EXPECT_EQ(YOf(im.Get(x, y)), pic.At(x, y).y) << std::hex << f << " " << x;
        // Chroma still moves to the colour, which proves that the mask was painted and the lumas
        // were not kept by skipping the area.
        EXPECT_NE(UOf(im.Get(1, 1)), 100);
    }
}

TEST(PmrFlagBlend, MeanOfALargeAreaIsExact) {
    // 300 x 200 at 255: S is above 2^31. A full keep-texture shift shows Ym.
    Yuv444 pic(300, 200);
    // Same weighted mean as the blend takes, in 64 bits. The sum is about 3.06 billion, which
    // wraps in a signed 32-bit integer and would yield a wrong mean.
    int64_t s = 0, w = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            const int luma = 190 + (x * 7 + y * 3) % 21;
            pic.Set(x, y, {static_cast<uint8_t>(luma), 128, 128});
            s += int64_t{luma} * 255;
            w += 255;
        }
    ASSERT_GT(s, int64_t{INT32_MAX});
    // Adding half the weight rounds to nearest. The lumas average 199.995, so Ym is 200; plain
    // truncation would give 199 and put every expected luma off by one.
    const int ym = static_cast<int>((s + w / 2) / w);
    const uint32_t colour = 0x808080;  // luma 128: the shifted lumas stay in range
    const int yc = YOf(PmrConv_ColorToYCbCr(colour));
    for (uint32_t f : {PMR_FMT_I444, PMR_FMT_YUYV, PMR_FMT_I420}) {
        Img im(pic, f);
        Mask mask({0, 0, 300, 200}, 255);
        PmrBlend_PaintMaskColor(&im.img, mask.get(), colour, 300, PMR_BLEND_KEEP_TEXTURE);
        // Both strides are odd, so the sparse samples fall on even and odd rows and columns and
        // still reach across the large area.
        for (int y = 0; y < 200; y += 7)
            for (int x = 0; x < 300; x += 11) {
                // With colour luma 128 and mean 200, a pixel of 190 must become 118 and one of 210
                // must become 138: the texture keeps its contrast around a new level.
                const int want = std::min(255, std::max(0, pic.At(x, y).y + yc - ym));
                ASSERT_EQ(YOf(im.Get(x, y)), want) << std::hex << f << std::dec << " " << x << "," << y;
            }
    }
}

TEST(PmrFlagBlend, RegionAndChromaRuleByLayout) {
    const uint32_t colour = 0x10E020, ycc = PmrConv_ColorToYCbCr(colour);
    // A rectangle from an odd column: painted there on YUYV, from the next
    // even column on I420.
    for (uint32_t f : {PMR_FMT_YUYV, PMR_FMT_I420}) {
        Img im(Flat(8, 4, 60, 128, 128), f);
        // Right and bottom edges are exclusive, so columns 1 to 6 and rows 1 to 3 are covered. On
        // I420 the start moves up to column 2 and row 2, because a chroma block cannot be entered
        // halfway.
        Mask mask({1, 1, 7, 4}, 255);
        PmrBlend_PaintMaskColor(&im.img, mask.get(), colour, 300, PMR_BLEND_NORMAL);
        const bool packed = f == PMR_FMT_YUYV;
        EXPECT_EQ(YOf(im.Get(1, 2)), packed ? YOf(ycc) : 60) << std::hex << f;
        EXPECT_EQ(YOf(im.Get(1, 1)), packed ? YOf(ycc) : 60) << std::hex << f;
        EXPECT_EQ(YOf(im.Get(2, 2)), YOf(ycc)) << std::hex << f;
        EXPECT_EQ(YOf(im.Get(0, 2)), 60);
        EXPECT_EQ(YOf(im.Get(7, 2)), 60);
        EXPECT_TRUE(im.PaddingIntact());
    }
    // Chroma blended by each painted pixel on YUYV, once by the right pixel on I422.
    const int u0 = 40, v0 = 220, ml = 100, mr = 200;
    // At intensity 256 the share equals the mask sample, 100 for the left pixel of the pair and
    // 200 for the right one.
    const int al = ml * 256 / 256, ar = mr * 256 / 256;
    auto blend = [](int c, int t, int a) { return Round256(int64_t{c} * (256 - a) + int64_t{t} * a); };
    Img yuyv(Flat(4, 2, 90, u0, v0), PMR_FMT_YUYV), i422(Flat(4, 2, 90, u0, v0), PMR_FMT_I422);
    Img i420(Flat(4, 2, 90, u0, v0), PMR_FMT_I420);
    Mask mask({0, 0, 3, 2}, [&](int x, int) { return x == 1 ? mr : ml; });
    for (Img *im : {&yuyv, &i422, &i420}) PmrBlend_PaintMaskColor(&im->img, mask.get(), colour, 256, PMR_BLEND_NORMAL);
    // YUYV blends the shared chroma twice, left pixel first, and the second step works on the
    // rounded result of the first. About 156/256 * 56/256 = 13 percent of the old chroma is left,
    // against 56/256 = 22 percent where only the right pixel blends. Swapping the steps could
    // change the rounding.
    EXPECT_EQ(UOf(yuyv.Get(0, 0)), blend(blend(u0, UOf(ycc), al), UOf(ycc), ar));
    EXPECT_EQ(VOf(yuyv.Get(0, 1)), blend(blend(v0, VOf(ycc), al), VOf(ycc), ar));
    EXPECT_EQ(UOf(i422.Get(0, 0)), blend(u0, UOf(ycc), ar));
    EXPECT_EQ(VOf(i422.Get(1, 1)), blend(v0, VOf(ycc), ar));
    EXPECT_EQ(UOf(i420.Get(0, 0)), blend(u0, UOf(ycc), ar));  // once, by the lower right pixel
    // The pair (2, 3) has only its left pixel inside: its chroma stays.
    EXPECT_EQ(YOf(i422.Get(2, 0)), blend(90, YOf(ycc), al));
    EXPECT_EQ(UOf(i422.Get(2, 0)), u0);
    EXPECT_EQ(VOf(i420.Get(3, 1)), v0);
    // On YUYV the left pixel alone is enough to move the chroma, so column 3, although outside the
    // mask, changes its hue while keeping its luma.
    EXPECT_NE(UOf(yuyv.Get(2, 0)), u0);
}

TEST(PmrFlagBlend, DodgeWithoutAKernelIsThePlainBlend) {
    for (uint32_t f : {PMR_FMT_I420, PMR_FMT_NV16, PMR_FMT_Y1VY0U, PMR_FMT_I444}) {
        Img dodge(Ramp(10, 6), f), normal(Ramp(10, 6), f);
        // Samples run from 0 to 185, so the two modes are compared on unpainted, faint and strong
        // pixels alike.
        Mask mask({0, 0, 10, 6}, [](int x, int y) { return 20 * x + y; });
        PmrBlend_PaintMaskColor(&dodge.img, mask.get(), 0x4080C0, 200, PMR_BLEND_DODGE);
        PmrBlend_PaintMaskColor(&normal.img, mask.get(), 0x4080C0, 200, PMR_BLEND_NORMAL);
        EXPECT_EQ(dodge.Bytes(), normal.Bytes()) << std::hex << f;
    }
}

TEST(PmrLocalMeanBlend, OutsideFlatAndSaturating) {
    Img im(Ramp(6, 4), PMR_FMT_YUYV);
    const std::vector<uint8_t> before = im.Bytes();
    // Each rectangle passes one edge by a single pixel: left, top, right, then bottom. Unlike the
    // paint call, which clips to the overlap, this one refuses the whole mask and must return
    // before it writes.
    for (LmvRect r : {LmvRect{-1, 0, 4, 4}, LmvRect{0, -1, 4, 4}, LmvRect{0, 0, 7, 4}, LmvRect{0, 0, 4, 5}}) {
        Mask m(r, 255);
        EXPECT_EQ(PmrBlend_LocalMeanBlend(nullptr, &im.img, m.get(), 1, 256), PMR_ERR_MASK_OUTSIDE);
    }
    Mask inside({0, 0, 6, 4}, 255);
    // Zero strength and a zero window are successful calls that do nothing, not errors. The byte
    // comparison after them also covers the four refused masks.
    EXPECT_EQ(PmrBlend_LocalMeanBlend(nullptr, &im.img, inside.get(), 1, 0), 0);
    EXPECT_EQ(PmrBlend_LocalMeanBlend(nullptr, &im.img, inside.get(), 0, 256), 0);
    EXPECT_EQ(im.Bytes(), before);
    // On a flat image the window mean equals the pixel, so no strength can move it. This also
    // holds at the borders, where counting missing neighbours as zero would pull the mean down and
    // darken the edge.
    for (uint32_t f : {PMR_FMT_YUYV, PMR_FMT_I444, PMR_FMT_NV12}) {
        Img flat(Flat(6, 4, 77, 99, 160), f);
        const std::vector<uint8_t> flatBytes = flat.Bytes();
        EXPECT_EQ(PmrBlend_LocalMeanBlend(nullptr, &flat.img, inside.get(), 2, 1000), 0);
        EXPECT_EQ(flat.Bytes(), flatBytes) << std::hex << f;
    }
    // A window mean of ordinary strength: pixel 0 of a two-pixel row.
    Yuv444 two(2, 1);
    two.Set(0, 0, {100, 100, 100});
    two.Set(1, 0, {200, 50, 150});
    Img mild(two, PMR_FMT_I444);
    Mask both({0, 0, 2, 1}, 255);
    EXPECT_EQ(PmrBlend_LocalMeanBlend(nullptr, &mild.img, both.get(), 1, 256), 0);
    // The share is 40800 >> 8 = 159. The means of the two pixels are 150, 75 and 125, so luma
    // becomes (159 * 150 + 97 * 100) / 256, rounded to 131, and the chroma 84 and 116.
    const int a = ((255 * 160) >> 8);
    EXPECT_EQ(mild.Get(0, 0), Ycc(Round256(a * 150 + (256 - a) * 100), Round256(a * 75 + (256 - a) * 100),
                                  Round256(a * 125 + (256 - a) * 100)));
    // A strength far above 256 saturates each channel on its own.
    Img strong(two, PMR_FMT_I444);
    EXPECT_EQ(PmrBlend_LocalMeanBlend(nullptr, &strong.img, both.get(), 1, 100000), 0);
    EXPECT_EQ(strong.Get(0, 0), Ycc(255, 0, 255));
    // Pixel 1 gives the same result because its window reads pixel 0 after that was written: the
    // luma mean is (255 + 200) / 2 = 227, above its own 200, so it is driven up to 255. With the
    // original 100 the mean would be 150 and the luma would fall to 0.
    EXPECT_EQ(strong.Get(1, 0), Ycc(255, 0, 255));
}

// ---- Paint dispatch and kernels ----

TEST(PmrPaint, RegionClippingAndEvenShrink) {
    // The sample depends on image coordinates and not on the mask's corner, so two masks with
    // different rectangles agree wherever they overlap.
    auto sample = [](int x, int y) { return (x * 37 + y * 11) % 256; };
    for (uint32_t f : {PMR_FMT_YUYV, PMR_FMT_I420, PMR_FMT_I444}) {
        for (int32_t mode : {16, 48, 0}) {
            // An odd start paints from the next even column, each pixel with
            // the sample at its own position: the same as a mask that starts
            // even and carries nothing on the skipped column.
            Img odd(Ramp(12, 8), f), even(Ramp(12, 8), f);
            Mask a({3, 1, 10, 8}, sample), b({4, 2, 10, 8}, sample);
            PmrBlend_PaintMaskColor(&odd.img, a.get(), 0x3366CC, 220, mode);
            PmrBlend_PaintMaskColor(&even.img, b.get(), 0x3366CC, 220, mode);
            // Mode 0 is left out for YUYV and I444 because the flag blend may start on an odd
            // column or row there; on I420 it moves to the even start as the paint kernels do.
            if (mode != 0 || f == PMR_FMT_I420) {
                EXPECT_EQ(odd.Bytes(), even.Bytes()) << std::hex << f << " " << mode;
            }
            // Partly outside: only the overlap.
            Img out(Ramp(12, 8), f), in(Ramp(12, 8), f);
            // Clipping c to the image gives columns 0 to 4 and rows 0 to 2. The kernels then drop
            // the odd last column and row, which leaves exactly d. Mode 0 does not shrink the far
            // edges, so it is not compared.
            Mask c({-3, -5, 5, 3}, sample), d({0, 0, 4, 2}, sample);
            PmrBlend_PaintMaskColor(&out.img, c.get(), 0x3366CC, 220, mode);
            PmrBlend_PaintMaskColor(&in.img, d.get(), 0x3366CC, 220, mode);
            if (mode != 0) {
                EXPECT_EQ(out.Bytes(), in.Bytes()) << std::hex << f << " " << mode;
            }
            EXPECT_TRUE(out.PaddingIntact());
            // Narrower than two columns after the shrink: nothing.
            Img thin(Ramp(12, 8), f);
            // Clipped and rounded inward to even edges, every one of these is empty: columns 3 to
            // 4 start at 4 and end at 4, and 11 to 20 is clipped at 12 and starts at 12. The same
            // image takes all four, so one stray pixel is enough to fail.
            for (LmvRect r : {LmvRect{3, 0, 5, 8}, LmvRect{0, 3, 12, 4}, LmvRect{11, 0, 20, 8}, LmvRect{-9, 0, 1, 8}}) {
                Mask e(r, 255);
                PmrBlend_PaintMaskColor(&thin.img, e.get(), 0x3366CC, 220, mode);
            }
            EXPECT_EQ(thin.Bytes(), Img(Ramp(12, 8), f).Bytes()) << std::hex << f << " " << mode;
        }
    }
}

TEST(PmrPaint, FormatsAndModesWithoutKernels) {
    // These pairs must leave the image alone and must not fall back to the plain blend, as dodge
    // does on some layouts. A full mask at intensity 256 would make such a fallback plain to see.
    const struct {
        uint32_t format;
        int32_t mode;
    } unchanged[] = {{PMR_FMT_I420, 32},    {PMR_FMT_I420, 64},    {PMR_FMT_NV12, 32},  {PMR_FMT_Y1VY0U, 64},
                     {PMR_FMT_I422, 32},    {PMR_FMT_NV16, 64},    {PMR_FMT_COLOR24, 80}, {PMR_FMT_COLOR24, 0},
                     {PMR_FMT_COLOR24, 5},  {PMR_FMT_PLANES1, 16}, {PMR_FMT_PLANES1, 0}, {PMR_FMT_COLOR24_ALT, 16}};
    for (const auto &c : unchanged) {
        Img im(Ramp(6, 4), c.format);
        const std::vector<uint8_t> before = im.Bytes();
        Mask mask({0, 0, 6, 4}, 255);
        PmrBlend_PaintMaskColor(&im.img, mask.get(), 0x204060, 256, c.mode);
        EXPECT_EQ(im.Bytes(), before) << std::hex << c.format << std::dec << " " << c.mode;
    }
    // A mask without data changes nothing.
    Img im(Ramp(6, 4), PMR_FMT_UYVY);
    const std::vector<uint8_t> before = im.Bytes();
    // The rectangle and pitch are valid, so the null data pointer is the sole reason to stop, and
    // it has to be tested before any mode reads a sample.
    LmvMask empty{nullptr, 8, 0, 0, 6, 4};
    for (int32_t mode : kModes) PmrBlend_PaintMaskColor(&im.img, &empty, 0x204060, 256, mode);
    EXPECT_EQ(im.Bytes(), before);
}

TEST(PmrPaint, MultiplyPairExactValues) {
    for (uint32_t f : kPairLayouts) {
        const bool half = f == PMR_FMT_I420 || f == PMR_FMT_NV12;
        // Luma 200 halves to 100, and chroma shrinks around 128: 178 is 50 above and ends at 128 +
        // 25 = 153. The two v values tell the rounding apart: 78 gives -50 / 2 = -25, so 103,
        // while 77 gives -25.5, which a shift floors to -26, so 102.
        for (int v : {78, 77}) {
            Img im(Flat(4, 2, 200, 178, v), f);
            Mask mask({0, 0, 4, 2}, [](int x, int) { return x < 2 ? 128 : 1; });
            PmrBlend_PaintMaskColor(&im.img, mask.get(), 0, 256, PMR_BLEND_MULTIPLY);
            EXPECT_EQ(im.Get(0, 1), Ycc(100, 153, v == 78 ? 103 : 102)) << std::hex << f;  // a shift, not a division
            EXPECT_EQ(YOf(im.Get(1, 0)), 100);
            EXPECT_EQ(im.Get(2, 0), Ycc(200, 178, v)) << std::hex << f;  // masks (1, 1) leave the pair
            EXPECT_EQ(im.Get(3, 1), Ycc(200, 178, v));
            // In 4:2:0 rows 0 and 1 share their chroma, so the check at (0, 1) has covered it. The
            // other layouts store chroma for row 0 separately.
            if (!half) {
                EXPECT_EQ(UOf(im.Get(0, 0)), 153);
            }
            EXPECT_TRUE(im.PaddingIntact());
        }
        Img two(Flat(2, 2, 200, 178, 78), f);
        // One sample above 1 is enough to process the pair, yet each pixel keeps its own share:
        // the neighbour with sample 0 stays at 200.
        Mask twoZero({0, 0, 2, 2}, [](int x, int) { return x == 0 ? 2 : 0; });
        PmrBlend_PaintMaskColor(&two.img, twoZero.get(), 0, 256, PMR_BLEND_MULTIPLY);
        EXPECT_EQ(YOf(two.Get(0, 0)), 198);  // (256 * 254 * 200) >> 16
        EXPECT_EQ(YOf(two.Get(1, 0)), 200);
    }
}

TEST(PmrPaint, PerPixelKernelsRoundTripWhereTheMaskIsZero) {
    // Multiply with mask 0: the pairs are skipped on YUYV, every pixel goes
    // to RGB and back on UYVY. Ratio with mask 0 leaves q = P.
    Img yuyv(Ramp(6, 2), PMR_FMT_YUYV);
    const std::vector<uint8_t> yuyvBefore = yuyv.Bytes();
    Mask zero({0, 0, 6, 2}, 0);
    PmrBlend_PaintMaskColor(&yuyv.img, zero.get(), 0x102030, 256, PMR_BLEND_MULTIPLY);
    EXPECT_EQ(yuyv.Bytes(), yuyvBefore);
    for (int32_t mode : {16, 48}) {
        Img im(Ramp(6, 2), PMR_FMT_I444);
        PmrBlend_PaintMaskColor(&im.img, zero.get(), 0x102030, 256, mode);
        const Img ref(Ramp(6, 2), PMR_FMT_I444);
        // The expected value is the round trip and not the original pixel, since rounding and
        // clamping in RGB can shift it even when the mask adds no colour.
        for (int x = 0; x < 6; ++x) EXPECT_EQ(im.Get(x, 1), PmrConv_RGBToYCbCr(PmrConv_YCbCrToRGB(ref.Get(x, 1)))) << mode;
    }
    // UYVY rewrites shared chroma once per pixel, in raster order.
    Img uyvy(Ramp(6, 2), PMR_FMT_UYVY), expect(Ramp(6, 2), PMR_FMT_UYVY);
    PmrBlend_PaintMaskColor(&uyvy.img, zero.get(), 0x102030, 256, PMR_BLEND_MULTIPLY);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x)
            PmrImg_PutPixel(&expect.img, x, y, PmrConv_RGBToYCbCr(PmrConv_YCbCrToRGB(expect.Get(x, y))));
    EXPECT_EQ(uyvy.Bytes(), expect.Bytes());
    // The YUYV add processes every pair whatever its mask.
    Img add(Ramp(6, 2), PMR_FMT_YUYV), addRef(Ramp(6, 2), PMR_FMT_YUYV);
    PmrBlend_PaintMaskColor(&add.img, zero.get(), 0x102030, 256, PMR_BLEND_ADD);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; x += 2) {
            // Here both pixels of a pair are converted from the original chroma, taken from an
            // image that is never painted, and the two chroma results are averaged with
            // truncation.
            const uint32_t a = PmrConv_RGBToYCbCr(PmrConv_YCbCrToRGB(addRef.Get(x, y)));
            const uint32_t b = PmrConv_RGBToYCbCr(PmrConv_YCbCrToRGB(addRef.Get(x + 1, y)));
            EXPECT_EQ(add.Get(x, y), Ycc(YOf(a), (UOf(a) + UOf(b)) / 2, (VOf(a) + VOf(b)) / 2)) << x;
            EXPECT_EQ(YOf(add.Get(x + 1, y)), YOf(b));
        }
}

TEST(PmrPaint, RatioFullMaskUsesTheRatioColour) {
    const uint32_t colour = 0x405080;  // R 0x80, G 0x50, B 0x40
    const int c[3] = {0x80, 0x50, 0x40};
    Img im(Flat(2, 2, 120, 110, 150), PMR_FMT_I444);
    Mask full({0, 0, 2, 2}, 255);  // even rows and columns: a 2 x 2 region
    const int32_t level = 200;
    PmrBlend_PaintMaskColor(&im.img, full.get(), colour, level, PMR_BLEND_RATIO);
    const uint32_t rgb = PmrConv_YCbCrToRGB(Ycc(120, 110, 150));
    // The divisions must stay in this order because each one truncates. The mean is 272 / 3 = 90,
    // the base (200 * 165 / 255) / 3 = 43, and the term with the pixel luma of 120 adds 127, so
    // alpha is 170.
    const int64_t mean = (c[0] + c[1] + c[2]) / 3, base = (level * (255 - mean) / 255) / 3;
    const int64_t alpha = base + ((mean + 255) * level * 120 / 255) / 255;
    uint32_t out = 0;
    for (int k = 0; k < 3; ++k) {
        const int64_t p = (rgb >> (16 - 8 * k)) & 0xFF;
        // The divisor cannot reach zero, as p is at least 0 and c at most 128. For p = 150 and c =
        // 128 the target is 19200 / 278 = 69.
        const int64_t r = std::min<int64_t>(c[k] * p / (p - c[k] + 256), 255);
        out |= static_cast<uint32_t>(std::clamp<int64_t>((p * (256 - alpha) + r * alpha) / 256, 0, 255)) << (16 - 8 * k);
    }
    EXPECT_EQ(im.Get(1, 0), PmrConv_RGBToYCbCr(out));
}

TEST(PmrPaint, FourTwoZeroChromaComesFromTheSecondRow) {
    for (uint32_t f : {PMR_FMT_I420, PMR_FMT_NV12}) {
        for (int32_t mode : {16, 48}) {
            Yuv444 a = Ramp(8, 4), b = Ramp(8, 4);
            // The two pictures differ in the luma of row 0 alone. If that row took part in the
            // chroma of its block, the two results would part; lumas are not compared, since they
            // do differ.
            for (int x = 0; x < 8; ++x) b.Set(x, 0, {static_cast<uint8_t>(250 - x), a.At(x, 0).u, a.At(x, 0).v});
            Img ia(a, f), ib(b, f);
            Mask mask({0, 0, 8, 4}, [](int x, int y) { return 100 + 15 * x + 10 * y; });
            PmrBlend_PaintMaskColor(&ia.img, mask.get(), 0x20A040, 256, mode);
            PmrBlend_PaintMaskColor(&ib.img, mask.get(), 0x20A040, 256, mode);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 8; ++x) {
                    EXPECT_EQ(UOf(ia.Get(x, y)), UOf(ib.Get(x, y))) << std::hex << f << " " << mode;
                    EXPECT_EQ(VOf(ia.Get(x, y)), VOf(ib.Get(x, y)));
                }
            // Shows that chroma was painted at all, without which the comparison above would hold
            // trivially.
            EXPECT_NE(UOf(ia.Get(0, 0)), UOf(Img(a, f).Get(0, 0)));
        }
    }
}

TEST(PmrPaint, LayoutsAgreeOnTheSyntheticFace) {
    // Chroma shared by each 2 x 2 block, so all six layouts hold the same samples.
    Yuv444 pic = ternavo_test::SyntheticPicture();
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            const ternavo_test::Yuv block = pic.At(x & ~1, y & ~1);
            pic.Set(x, y, {pic.At(x, y).y, block.u, block.v});
        }
    const LmvRect r{250, 180, 390, 330};
    // The mask is 255 at the centre (320, 255) and fades to 0 at the edges of the rectangle, so
    // the kernels meet every strength; halfway, at d = 0.5, it is 127.
    auto ellipse = [&](int x, int y) {
        const double dx = (x - 320) / 70.0, dy = (y - 255) / 75.0, d = dx * dx + dy * dy;
        return d >= 1 ? 0 : static_cast<int>(255 * (1 - d));
    };
    Mask mask(r, ellipse);
    for (int32_t mode : {16, 48}) {
        std::vector<std::vector<uint32_t>> results;
        for (uint32_t f : kPairLayouts) {
            Img im(pic, f, 2);
            PmrBlend_PaintMaskColor(&im.img, mask.get(), 0x5060D0, 230, mode);
            EXPECT_TRUE(im.PaddingIntact());
            std::vector<uint32_t> px;
            // The two extra pixels on every side bring unpainted neighbours into the comparison,
            // so a layout that paints past the rectangle is caught.
            for (int y = r.top - 2; y < r.bottom + 2; ++y)
                for (int x = r.left - 2; x < r.right + 2; ++x) px.push_back(im.Get(x, y));
            results.push_back(px);
        }
        for (size_t i = 1; i < results.size(); ++i)
            for (size_t p = 0; p < results[0].size(); ++p) ASSERT_EQ(YOf(results[i][p]), YOf(results[0][p])) << mode << " " << i;
        // 4:2:2 layouts 0..3 agree in chroma, and so do the 4:2:0 ones.
        for (size_t i : {1, 2, 3}) EXPECT_EQ(results[i], results[0]) << mode << " " << i;
        EXPECT_EQ(results[5], results[4]) << mode;
    }
    // I444 and YUV24 share the per-pixel and generic forms in every mode.
    const Yuv444 small = Ramp(30, 20);
    // The left, right and bottom edges are odd, so both layouts must also make the same choice
    // about partial pairs and rows.
    Mask m({3, 2, 27, 19}, [](int x, int y) { return (x * 29 + y * 17) % 256; });
    for (int32_t mode : kModes) {
        Img a(small, PMR_FMT_I444), b(small, PMR_FMT_YUV24);
        PmrBlend_PaintMaskColor(&a.img, m.get(), 0x8040C0, 180, mode);
        PmrBlend_PaintMaskColor(&b.img, m.get(), 0x8040C0, 180, mode);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) ASSERT_EQ(a.Get(x, y), b.Get(x, y)) << mode << " " << x << "," << y;
    }
}

TEST(PmrPaint, ThreeByteColourAndSpillingIntensities) {
    // Byte 0 plays red: a red-only multiply keeps byte 0 and clears the rest.
    Img c24(Flat(2, 2, 100, 100, 100), PMR_FMT_COLOR24);
    Mask full({0, 0, 2, 2}, 255);  // even rows and columns: a 2 x 2 region
    PmrBlend_PaintMaskColor(&c24.img, full.get(), 0x0000FF, 256, PMR_BLEND_MULTIPLY);
    EXPECT_EQ(c24.Get(0, 0), Ycc(100, 0, 0));
    // A negative intensity drives the mix past 255: clamped, not spilled.
    const ternavo_test::Yuv light = ternavo_test::YuvFromRgb(250, 250, 250);
    ASSERT_EQ(PmrConv_YCbCrToRGB(Ycc(light.y, light.u, light.v)), Ycc(250, 250, 250));
    Img i444(Flat(2, 2, light.y, light.u, light.v), PMR_FMT_I444);
    // With a negative share, black pushes the pixel away from itself: 250 goes to roughly 500 and
    // has to be held at 255. Unclamped, the excess bits would run into the next channel of the
    // packed word.
    PmrBlend_PaintMaskColor(&i444.img, full.get(), 0, -256, PMR_BLEND_MULTIPLY);
    EXPECT_EQ(i444.Get(0, 0), Ycc(255, 128, 128));
    Img bright(Flat(2, 2, 250, 250, 250), PMR_FMT_COLOR24);
    PmrBlend_PaintMaskColor(&bright.img, full.get(), 0, -256, PMR_BLEND_MULTIPLY);
    EXPECT_EQ(bright.Get(1, 0), Ycc(255, 255, 255));
    // YUYV screen at an over-driving intensity stays in range per channel.
    Img screen(Flat(2, 2, 200, 60, 200), PMR_FMT_YUYV);
    PmrBlend_PaintMaskColor(&screen.img, full.get(), 0xFFFFFF, 100000, PMR_BLEND_SCREEN);
    EXPECT_EQ(screen.Get(0, 0), PmrConv_RGBToYCbCr(0xFFFFFF));

    // Any level in every layout and mode: no overflow (UBSan), padding intact.
    for (int32_t level : {1 << 30, INT32_MAX, INT32_MIN, -(1 << 30)})
        for (uint32_t f : {PMR_FMT_YUYV, PMR_FMT_Y1VY0U, PMR_FMT_I422, PMR_FMT_NV16, PMR_FMT_I420, PMR_FMT_NV12,
                           PMR_FMT_UYVY, PMR_FMT_YUV24, PMR_FMT_I444, PMR_FMT_NV21, PMR_FMT_COLOR24})
            for (int32_t mode : kModes) {
                Img im(Ramp(8, 6), f);
                Mask m({0, 0, 8, 6}, [](int x, int y) { return x * 30 + y; });
                PmrBlend_PaintMaskColor(&im.img, m.get(), 0xC08040, level, mode);
                ASSERT_TRUE(im.PaddingIntact());
            }
}

}  // namespace
