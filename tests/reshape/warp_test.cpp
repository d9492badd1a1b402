// Local warp: strengths, eye rectangles, the mirrored renderers and the luma
// sharpening.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "reshape/rnv_layout.h"
#include "tests/reshape/reshape_fixture.h"

namespace frozen {

// The sharpening as first written, pixel by pixel.
template <typename L>
void Sharpen(const uint8_t *src, int32_t width, int32_t height, int32_t srcPitch, uint8_t *dst, int32_t dstPitch) {
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *s = src + static_cast<int64_t>(y) * srcPitch;
        uint8_t *d = dst + static_cast<int64_t>(y) * dstPitch;
        const bool copyRow = y < 4 || y >= height - 4;
        for (int32_t x = 0; x < width; ++x) {
            const int32_t o = rnv::LumaOffset<L>(x);
            const int32_t f = s[o];
            if (copyRow || x < 4 || x >= width - 4) {
                d[o] = static_cast<uint8_t>(f);
                continue;
            }
            auto at = [&](int32_t dx, int32_t dy) {
                return static_cast<int32_t>(s[static_cast<int64_t>(dy) * srcPitch + rnv::LumaOffset<L>(x + dx)]);
            };
            const int32_t l1 = at(-1, 0), r1 = at(1, 0), a1 = at(0, -1), b1 = at(0, 1);
            if ((std::abs(r1 - l1) | std::abs(b1 - a1)) < 6) {
                d[o] = static_cast<uint8_t>(f);
                continue;
            }
            const int32_t ring = 2 * (l1 + r1 + a1 + b1) + at(-2, 0) + at(2, 0) + at(-3, 0) + at(3, 0) + at(0, -2) +
                                 at(0, 2);
            const int32_t v = f + (((14 * f - ring) * 146) >> 12);
            d[o] = static_cast<uint8_t>(std::clamp(v, 0, 255));
        }
    }
}

}  // namespace frozen

namespace {

using namespace rnv;
using rnv_test::Picture;

TEST(ReshapeWarp, Strengths) {
    Warp w{};
    SetEyeStrength(60, &w);
    EXPECT_EQ(w.strengthA, 9830);
    EXPECT_EQ(w.strengthB, 9830);
    SetSlenderStrength(60, &w);
    EXPECT_EQ(w.strengthA, 7864);
    EXPECT_EQ(w.strengthB, 15728);
}

TEST(ReshapeWarp, EyeRectangleSize) {
    LmvRect r;
    EyeRect({100, 50}, {200, 50}, &r);  // d = 102400 (Q10 of 100 px)
    EXPECT_EQ(r.right - r.left, 120);   // 102400 * 1229 >> 20
    EXPECT_EQ(r.bottom - r.top, 79);    // 102400 * 819 >> 20
    EXPECT_EQ(r.left, (300 - 120 + 1) >> 1);
}

// A warp record over a w x h rectangle at the origin, steps as the renderer
// preparation sets them.
Warp EyeWarp(int32_t w, int32_t h) {
    Warp warp{};
    warp.right = w, warp.bottom = h;
    warp.mirror = 1;
    SetEyeStrength(60, &warp);
    warp.profile = EyeProfile;
    return warp;
}

TEST(ReshapeWarp, MirroredRenderingKeepsEdgesAndSymmetry) {
    std::mt19937 rng(3);
    for (int32_t format : {1, 3}) {
        const int32_t w = format == 1 ? 21 : 20, h = 16;
        Picture src(w, h, format);
        const int bpp = BytesPerPixel(format);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * bpp; ++x) src.Row(y)[x] = static_cast<uint8_t>(rng());
        Picture dst = src;
        Warp warp = EyeWarp(w, h);
        ASSERT_EQ(RenderWarp(nullptr, &warp, &src.img, &dst.img, 2), 0);
        EXPECT_FALSE(dst == src);
        for (int y = 0; y < h; ++y)
            for (int x : {0, 1, w - 1})
                for (int b = 0; b < bpp; ++b) ASSERT_EQ(dst.Row(y)[x * bpp + b], src.Row(y)[x * bpp + b]) << x << "," << y;
        for (int x = 0; x < w * bpp; ++x) ASSERT_EQ(dst.Row(h - 1)[x], src.Row(h - 1)[x]);
    }
    // Input symmetric about w / 2 (column c equals column w - c) stays so.
    const int32_t w = 21, h = 16;
    Picture src(w, h, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 1; x <= w / 2; ++x)
            for (int b = 0; b < 3; ++b) {
                const uint8_t v = static_cast<uint8_t>(rng());
                src.Row(y)[x * 3 + b] = v;
                src.Row(y)[(w - x) * 3 + b] = v;
            }
    Picture dst = src;
    Warp warp = EyeWarp(w, h);
    ASSERT_EQ(RenderWarp(nullptr, &warp, &src.img, &dst.img, 2), 0);
    EXPECT_FALSE(dst == src);
    for (int y = 0; y < h; ++y)
        for (int x = 1; x < w; ++x)
            for (int b = 0; b < 3; ++b) ASSERT_EQ(dst.Row(y)[x * 3 + b], dst.Row(y)[(w - x) * 3 + b]) << x << "," << y;
}

// One pixel by hand. 8 x 8 YUYV, luma 16x + 8y, strength 9830 (level 60).
// stepX = stepY = 0x10000 / 8 + 1 = 8193; scale = FixReciprocal(8193):
//   seed 2 * 16384 << 2 = 131072; h = 32772, y = 131056; h = 32767,
//   y = 32769 * 131056 >> 15 = 131059.
// Pixel (5, 4): x = 4096 + 8193 = 12289 (half-step start), y = -32768 + 4 * 8193 = 4;
//   r2 = 12289^2 >> 15 = 4608; f = 32768 - 9830 + (4608 * 9830 >> 15) = 24320;
//   x' = 12289 * 24320 >> 15 = 9120, y' = 4 * 24320 >> 15 = 2.
//   u = (9120 - 4096) * 131059 >> 15 = 20094: column 4 + 0, fx = 20094;
//   v = (2 + 32768) * 131059 >> 15 = 131067: row 3, fy = 32763.
//   a = 88 * 32768 + 16 * 20094 = 3205088, b = 96 * 32768 + 16 * 20094 = 3467232,
//   a + ((b - a) * fy >> 15) = 3467192, >> 15 = 105.
TEST(ReshapeWarp, OnePixelByHand) {
    Picture src(8, 8, 3);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            src.Row(y)[2 * x] = static_cast<uint8_t>(16 * x + 8 * y);
            src.Row(y)[2 * x + 1] = 128;
        }
    Picture dst = src;
    Warp warp = EyeWarp(8, 8);
    ASSERT_EQ(RenderWarp(nullptr, &warp, &src.img, &dst.img, 2), 0);
    EXPECT_EQ(warp.scaleX, 131059);
    EXPECT_EQ(dst.Row(4)[2 * 5], 105);
}

Picture Flat(int32_t format, uint8_t luma) {
    Picture p(16, 16, format);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) p.Row(y)[x] = (x % 2 == 0) ? luma : 128;
    return p;
}

TEST(ReshapeWarp, SharpeningThreshold) {
    for (int32_t format : {3, 4}) {
        auto set = [&](Picture &p, int x, int y, uint8_t v) {
            p.Row(y)[format == 3 ? LumaOffset<LayoutYuyv>(x) : LumaOffset<LayoutY1vy0u>(x)] = v;
        };
        auto get = [&](const Picture &p, int x, int y) {
            return p.Row(y)[format == 3 ? LumaOffset<LayoutYuyv>(x) : LumaOffset<LayoutY1vy0u>(x)];
        };
        Picture src = Flat(format, 100);
        set(src, 7, 6, 105);  // right1 - left1 = 5, vertical 0: OR 5, copied
        Picture out = Flat(format, 0);
        SharpenLuma(format, src.Row(0), 16, 16, src.img.pitch, out.Row(0), out.img.pitch);
        EXPECT_EQ(get(out, 6, 6), 100);
        EXPECT_EQ(out.Row(6)[1], 128);  // chroma of the output kept
        src = Flat(format, 100);
        set(src, 7, 6, 104);  // 4 | 2 = 6: sharpened
        set(src, 6, 7, 102);
        SharpenLuma(format, src.Row(0), 16, 16, src.img.pitch, out.Row(0), out.img.pitch);
        EXPECT_EQ(get(out, 6, 6), 99);
        EXPECT_EQ(get(out, 2, 6), 100);  // border columns copied
    }
}

// The strip-wise sharpening against the pixel-by-pixel form: sizes around
// the border and strip widths (odd ones too), textures that keep it flat,
// clamp it at both ends or mix both; the output's chroma must stay.
TEST(ReshapeWarp, SharpeningMatchesPerPixelForm) {
    std::mt19937 rng(5151);
    const int32_t sizes[][2] = {{1, 1}, {8, 8}, {9, 9}, {10, 13}, {17, 9}, {263, 11}, {257, 20}, {520, 7}, {531, 12}};
    for (int32_t format : {3, 4})
        for (const auto &size : sizes)
            for (int texture = 0; texture < 5; ++texture) {
                const int32_t w = size[0], h = size[1];
                Picture src(w, h, format, 2), fast(w, h, format, 2);  // whole pairs at odd widths
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < src.img.pitch; ++x) {
                        const int v = rng() & 255;
                        src.Row(y)[x] = static_cast<uint8_t>(texture == 0   ? 0
                                                             : texture == 1 ? 255
                                                             : texture == 2 ? ((x ^ y) & 2 ? 255 : 0)
                                                             : texture == 3 ? 100 + (v & 7)
                                                                            : v);
                        fast.Row(y)[x] = static_cast<uint8_t>(rng());
                    }
                Picture slow = fast;
                SharpenLuma(format, src.Row(0), w, h, src.img.pitch, fast.Row(0), fast.img.pitch);
                if (format == 3)
                    frozen::Sharpen<LayoutYuyv>(src.Row(0), w, h, src.img.pitch, slow.Row(0), slow.img.pitch);
                else
                    frozen::Sharpen<LayoutY1vy0u>(src.Row(0), w, h, src.img.pitch, slow.Row(0), slow.img.pitch);
                EXPECT_TRUE(fast == slow) << format << " " << w << "x" << h << " texture " << texture;
            }
}

}  // namespace
