/*
 * Converts single pixels and whole pictures between RGB and the YCbCr layouts and checks them
 * against fixed values, against the single-pixel functions, or against rounding rules rebuilt in
 * the test. The single-pixel conversions are pinned first, and later tests use them as the
 * reference for the picture converters. A table of writer and reader pairs lets one loop run the
 * same check on every layout in it. Packed words hold red or luma in the high byte, while picture
 * rows store blue first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "makeup/toolkit/pmr_format.h"
#include "makeup/toolkit/pmr_convert.h"
#include "makeup/toolkit/pmr_image.h"

namespace {

uint32_t Rgb(int r, int g, int b) { return static_cast<uint32_t>((r << 16) | (g << 8) | b); }
// The channels are not masked, so arguments must lie in 0 to 255; a larger one would spill into
// its neighbour.
uint32_t Ycc(int y, int u, int v) { return static_cast<uint32_t>((y << 16) | (u << 8) | v); }

TEST(PmrConvert, PixelConversions) {
    EXPECT_EQ(PmrConv_YCbCrToRGB(Ycc(128, 128, 128)), Rgb(128, 128, 128));
    // Chroma 0 is far from neutral: red and blue fall below zero and clamp to 0, while green gains
    // 0.344 * 128 + 0.714 * 128, about 135.
    EXPECT_EQ(PmrConv_YCbCrToRGB(Ycc(0, 0, 0)), Rgb(0, 135, 0));
    EXPECT_EQ(PmrConv_RGBToYCbCr(Rgb(255, 255, 255)), Ycc(255, 128, 128));
    EXPECT_EQ(PmrConv_RGBToYCbCr(Rgb(255, 0, 0)), Ycc(76, 85, 255));
    EXPECT_EQ(PmrConv_RGBToYCbCr(Rgb(0, 255, 0)), Ycc(150, 44, 21));
    // A colour word keeps red in its low byte.
    EXPECT_EQ(PmrConv_ColorToYCbCr(0x0000FF), Ycc(76, 85, 255));
    EXPECT_EQ(PmrConv_Luma(255, 255, 255), 255);
    // Gray has R equal to G, and the ratio 256 would not fit a byte, so 255 stands for it.
    EXPECT_EQ(PmrConv_GreenRedRatio(100, 128, 128), 255);
    const uint32_t rgb = PmrConv_YCbCrToRGB(Ycc(90, 110, 170));
    const int r = rgb >> 16, g = (rgb >> 8) & 0xFF;
    ASSERT_GT(r, g);
    EXPECT_EQ(PmrConv_GreenRedRatio(90, 110, 170), g * 256 / r);
}

TEST(PmrConvert, RatioPlanesAgreeWithTheDivision) {
    // One YUYV row of pairs with varied chroma, and the same pixels as YUV24.
    std::vector<uint8_t> yuyv, yuv24;
    // Over the 64 pairs v falls from 250 to 124, so the pixels go from strongly red, with a ratio
    // near 0, to R below G, where the ratio is 255.
    for (int p = 0; p < 64; ++p) {
        const uint8_t y0 = static_cast<uint8_t>(40 + p * 3), y1 = static_cast<uint8_t>(200 - p), u = static_cast<uint8_t>(60 + p), v = static_cast<uint8_t>(250 - p * 2);
        yuyv.insert(yuyv.end(), {y0, u, y1, v});
        yuv24.insert(yuv24.end(), {y0, u, v, y1, u, v});
    }
    std::vector<uint8_t> a(128), b(128);
    // With a single row there is no step to a next one, so the pitches can be zero.
    PmrConv_RatioYuyv(yuyv.data(), 0, a.data(), 0, 128, 1);
    PmrConv_RatioYuv24(yuv24.data(), 0, b.data(), 0, 128, 1);
    for (int x = 0; x < 128; ++x) {
        const uint8_t *px = &yuv24[3 * x];
        EXPECT_EQ(a[x], PmrConv_GreenRedRatio(px[0], px[1], px[2])) << x;
        EXPECT_EQ(b[x], a[x]);
    }
}

// Every Y over a grid of chroma, in all three layouts: the planes and the
// single-pixel ratio are G*256/R of the pixel's RGB (255 when R <= G).
TEST(PmrConvert, RatioOfEveryLayoutIsTheDivisionOverAChromaGrid) {
    std::vector<uint8_t> yuyv, y1vy0u, yuv24;
    std::vector<int> want;
    for (int cb = 0; cb < 256; cb += 5)
        for (int cr = 0; cr < 256; cr += 5)
            for (int y = 0; y < 256; y += 2) {
                const uint8_t y0 = static_cast<uint8_t>(y), y1 = static_cast<uint8_t>(y + 1);
                const uint8_t u = static_cast<uint8_t>(cb), v = static_cast<uint8_t>(cr);
                yuyv.insert(yuyv.end(), {y0, u, y1, v});
                // This layout stores the second pixel's luma first, yet the output must still be
                // in picture order, y0 before y1.
                y1vy0u.insert(y1vy0u.end(), {y1, v, y0, u});
                yuv24.insert(yuv24.end(), {y0, u, v, y1, u, v});
                for (int luma : {y, y + 1}) {
                    const uint32_t rgb = PmrConv_YCbCrToRGB(Ycc(luma, cb, cr));
                    const int r = rgb >> 16, g = (rgb >> 8) & 0xFF;
                    // Testing r <= g first also keeps r = 0 out of the division. Past that test
                    // the quotient stays below 255: R 255 and G 254 give 65024 / 255 = 254.
                    want.push_back(r <= g ? 255 : g * 256 / r);
                }
            }
    const int n = static_cast<int>(want.size());
    std::vector<uint8_t> a(n), b(n), c(n);
    PmrConv_RatioYuyv(yuyv.data(), 0, a.data(), 0, n, 1);
    PmrConv_RatioY1vy0u(y1vy0u.data(), 0, b.data(), 0, n, 1);
    PmrConv_RatioYuv24(yuv24.data(), 0, c.data(), 0, n, 1);
    // The grid holds 692224 pixels, so differences are counted and reported once.
    int mismatches = 0;
    for (int x = 0; x < n; ++x) {
        const uint8_t *px = &yuv24[3 * x];
        mismatches += a[x] != want[x] || b[x] != want[x] || c[x] != want[x] ||
                      PmrConv_GreenRedRatio(px[0], px[1], px[2]) != want[x];
    }
    EXPECT_EQ(mismatches, 0);
}

// A B, G, R test picture in one buffer.
struct Bgr {
    // Rows are packed without padding, so the pitch to pass to the converters is always 3 * w.
    int w, h;
    std::vector<uint8_t> px;
    Bgr(int w_, int h_) : w(w_), h(h_), px(static_cast<size_t>(w_) * h_ * 3) {}
    uint8_t *Row(int y) { return px.data() + static_cast<size_t>(y) * w * 3; }
    void Set(int x, int y, uint32_t rgb) {
        uint8_t *p = Row(y) + 3 * x;
        p[0] = rgb & 0xFF;
        p[1] = (rgb >> 8) & 0xFF;
        p[2] = rgb >> 16;
    }
};

// Binds a layout code to its writer and reader. Both take the source before the destination, so
// the image is the third argument of one and the first of the other, and the pitch belongs to the
// 24-bit picture.
struct LayoutCase {
    const char *name;
    uint32_t format;
    std::function<void(const uint8_t *, int32_t, PmrImage *, int32_t, int32_t)> to;
    std::function<void(const PmrImage *, uint8_t *, int32_t, int32_t, int32_t)> from;
};

// The table is built on the first call and then shared by reference. YUV24 is not in it, because
// its converters take plain pointers and pitches in place of an image.
const std::vector<LayoutCase> &Layouts() {
    static const std::vector<LayoutCase> cases = {
        {"YUYV", PMR_FMT_YUYV, PmrConv_Bgr24ToYuyv, PmrConv_YuyvToBgr24},
        {"UYVY", PMR_FMT_UYVY, PmrConv_Bgr24ToUyvy, PmrConv_UyvyToBgr24},
        {"Y1VY0U", PMR_FMT_Y1VY0U, PmrConv_Bgr24ToY1vy0u, PmrConv_Y1vy0uToBgr24},
        {"YYUV", PMR_FMT_YYUV, PmrConv_Bgr24ToYyuv, PmrConv_YyuvToBgr24},
        {"Y8U4V4", PMR_FMT_Y8U4V4, PmrConv_Bgr24ToY8u4v4, PmrConv_Y8u4v4ToBgr24},
        {"NV12", PMR_FMT_NV12, PmrConv_Bgr24ToNv12, PmrConv_Nv12ToBgr24},
        {"NV21", PMR_FMT_NV21, PmrConv_Bgr24ToNv21, PmrConv_Nv21ToBgr24},
        {"NV16", PMR_FMT_NV16, PmrConv_Bgr24ToNv16, PmrConv_Nv16ToBgr24},
        {"I422", PMR_FMT_I422, PmrConv_Bgr24ToI422, PmrConv_I422ToBgr24},
        {"I420", PMR_FMT_I420, PmrConv_Bgr24ToI420, PmrConv_I420ToBgr24},
        {"I444", PMR_FMT_I444, PmrConv_Bgr24ToI444, PmrConv_I444ToBgr24},
    };
    return cases;
}

// The mean of equal chroma values is that value, so subsampling loses nothing here and every
// layout must return the single-pixel result exactly.
TEST(PmrConvert, FlatColourGivesThePixelValueInEveryLayout) {
    const uint32_t rgb = Rgb(200, 90, 40);
    const uint32_t ycc = PmrConv_RGBToYCbCr(rgb);
    const uint32_t back = PmrConv_YCbCrToRGB(ycc);
    for (const LayoutCase &c : Layouts()) {
        Bgr pic(16, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x) pic.Set(x, y, rgb);
        PmrImage img{};
        ASSERT_EQ(PmrImg_Create(nullptr, &img, c.format, 16, 4), 0) << c.name;
        c.to(pic.px.data(), 48, &img, 16, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x) ASSERT_EQ(PmrImg_GetPixel(&img, x, y), ycc) << c.name << x << "," << y;
        Bgr out(16, 4);
        c.from(&img, out.px.data(), 48, 16, 4);
        // Reading the last row also checks the row stepping, since an error in a pitch grows with
        // each row.
        for (int x = 0; x < 16; ++x) {
            const uint8_t *p = out.Row(3) + 3 * x;
            EXPECT_EQ(Rgb(p[2], p[1], p[0]), back) << c.name;
        }
        PmrImg_Free(nullptr, &img);
    }
}

// Chroma terms before their shift, as the writers average them.
int32_t CbTerm(uint32_t rgb) {
    const int r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    const int s = 9798 * r + 19235 * g + 3736 * b;
    return ((128 * b - (s >> 8)) * 18492) >> 7;
}
int Clamp(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
int CbByte(uint32_t rgb) { return (PmrConv_RGBToYCbCr(rgb) >> 8) & 0xFF; }

TEST(PmrConvert, PairAndBlockMeansFollowTheirRoundingRules) {
    const uint32_t a = Rgb(11, 20, 202), b = Rgb(250, 30, 0), c = Rgb(0, 255, 77), d = Rgb(99, 99, 3);
    Bgr pic(8, 2);
    for (int x = 0; x < 8; x += 2) {
        pic.Set(x, 0, a);
        pic.Set(x + 1, 0, b);
        pic.Set(x, 1, c);
        pic.Set(x + 1, 1, d);
    }
    // Bytes are rounded before averaging, terms after it. Colour a has offset 92.52 and b -52.12,
    // so the bytes are 221 and 76 and their mean is (221 + 76 + 1) >> 1 = 149, while the terms
    // average 20.2 and give 148.
    const int byteMean2 = (CbByte(a) + CbByte(b) + 1) >> 1;
    const int byteMean4 = (CbByte(a) + CbByte(b) + CbByte(c) + CbByte(d) + 2) >> 2;
    const int termMean2 = Clamp(((CbTerm(a) + CbTerm(b) + 32768) >> 16) + 128);
    const int termMean4 = Clamp(((CbTerm(a) + CbTerm(b) + CbTerm(c) + CbTerm(d) + 65536) >> 17) + 128);
    const struct {
        uint32_t format;
        int expected;
    } rules[] = {{PMR_FMT_YUYV, byteMean2}, {PMR_FMT_UYVY, byteMean2}, {PMR_FMT_I422, byteMean2},
                 {PMR_FMT_I420, byteMean4}, {PMR_FMT_Y8U4V4, termMean2}, {PMR_FMT_NV16, termMean2},
                 {PMR_FMT_NV12, termMean4}, {PMR_FMT_NV21, termMean4}};
    for (const auto &rule : rules) {
        for (const LayoutCase &lc : Layouts()) {
            if (lc.format != rule.format) continue;
            PmrImage img{};
            ASSERT_EQ(PmrImg_Create(nullptr, &img, lc.format, 8, 2), 0);
            lc.to(pic.px.data(), 24, &img, 8, 2);
            EXPECT_EQ(static_cast<int>((PmrImg_GetPixel(&img, 0, 0) >> 8) & 0xFF), rule.expected) << lc.name;
            PmrImg_Free(nullptr, &img);
        }
    }
    EXPECT_NE(byteMean2, termMean2);  // the two rules differ on this pair
}

TEST(PmrConvert, PackedReadersWorkInPlace) {
    for (const LayoutCase &c : Layouts()) {
        if (PmrFmt_IsPlanar(c.format)) continue;
        const int w = 16, h = 3, pitch = 3 * w;
        Bgr pic(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) pic.Set(x, y, Rgb(x * 15, 255 - y * 40, (x * 37 + y * 11) & 0xFF));
        // Packed pixels written into the front of a buffer with rows of 3w bytes.
        std::vector<uint8_t> buffer(static_cast<size_t>(pitch) * h, 0);
        // The image borrows the local buffer and was not made by PmrImg_Create, so it must not be
        // freed.
        PmrImage img{};
        img.plane[0] = buffer.data();
        img.pitch[0] = pitch;
        c.to(pic.px.data(), pitch, &img, w, h);
        std::vector<uint8_t> outOfPlace(buffer.size());
        // This call has to come first, because the next one overwrites the packed source. In
        // place, two bytes per pixel grow to three, so a plain left-to-right loop would write over
        // pixels it has not yet read.
        c.from(&img, outOfPlace.data(), pitch, w, h);
        c.from(&img, buffer.data(), pitch, w, h);
        EXPECT_EQ(buffer, outOfPlace) << c.name;
    }
}

TEST(PmrConvert, SwapAndGray) {
    uint8_t px[6] = {1, 2, 3, 255, 255, 255};
    // Source and destination are the same buffer, so a swap that wrote one byte before saving the
    // other would lose it. The gray call below reads the swapped bytes, hence luma of 3, 2, 1.
    PmrConv_SwapRgb24(px, 6, px, 6, 2, 1);
    EXPECT_EQ(px[0], 3);
    EXPECT_EQ(px[2], 1);
    uint8_t gray[2];
    PmrConv_Rgb24ToGray(px, 6, gray, 2, 2, 1);
    EXPECT_EQ(gray[0], PmrConv_Luma(3, 2, 1));
    EXPECT_EQ(gray[1], 255);
    uint8_t bgr[3] = {40, 90, 200}, yuv[3], back[3];
    PmrConv_Bgr24ToYuv24(bgr, 3, yuv, 3, 1, 1);
    EXPECT_EQ(Ycc(yuv[0], yuv[1], yuv[2]), PmrConv_RGBToYCbCr(Rgb(200, 90, 40)));
    PmrConv_Yuv24ToBgr24(yuv, 3, back, 3, 1, 1);
    EXPECT_EQ(Rgb(back[2], back[1], back[0]), PmrConv_YCbCrToRGB(PmrConv_RGBToYCbCr(Rgb(200, 90, 40))));
}

}  // namespace
