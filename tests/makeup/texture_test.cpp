/*
 * Checks how PmrBlend_MultiplyTexture paints a colour or gray texture onto images of several pixel
 * layouts, and how PmrBlend_LayerColoursToTexture folds mask planes and their colours into one
 * colour texture. Texture, Layers and Out own their bytes and lend them out through a PmrImage, so
 * they must outlive the calls that use it. The usual pattern is to keep the expected bytes, make
 * the call and compare: with a copy taken before, with a second call that should be equivalent, or
 * with the formula written out in integers. In the layer tests, filler bytes beyond the painted
 * width reveal writes that go too far.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "makeup/toolkit/pmr_blend.h"
#include "tests/makeup/blend_fixture.h"

namespace {

using namespace blend_test;

// A texture the test owns: one gray plane or B, G, R texels, padded rows.
struct Texture {
    // img.plane[0] points into this vector, so a copied Texture would still refer to the bytes of
    // the one it was copied from.
    std::vector<uint8_t> bytes;
    PmrImage img{};
    template <typename F>
    Texture(uint32_t format, int w, int h, F texel) {
        // The 3 spare bytes make the pitch differ from the row size: 6 colour texels take 18 bytes
        // and the pitch is 21. Code that steps by width instead of pitch reads shifted rows.
        const int bpp = format == PMR_FMT_COLOR24 ? 3 : 1, pitch = bpp * w + 3;
        bytes.assign(static_cast<size_t>(pitch) * h, 0xEE);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int b = 0; b < bpp; ++b) bytes[static_cast<size_t>(y) * pitch + bpp * x + b] = static_cast<uint8_t>(texel(x, y, b));
        img.format = format;
        img.width = w;
        img.height = h;
        img.plane[0] = bytes.data();
        img.pitch[0] = pitch;
    }
};

// Values run from 40 to 239, below the 254 at which a texel counts as white, so no texel of this
// pattern is skipped and a comparison covers the whole painted area.
auto Varied = [](int x, int y, int b) { return 40 + (x * 23 + y * 11 + b * 70) % 200; };

TEST(PmrTexture, ColourTextureLayoutsAndSkips) {
    Texture tex(PMR_FMT_COLOR24, 6, 4, Varied);
    for (uint32_t f : {PMR_FMT_I444, PMR_FMT_NV21, PMR_FMT_UYVY, PMR_FMT_YUV24}) {
        Img im(Ramp(10, 8), f);
        const std::vector<uint8_t> before = im.Bytes();
        // Mode and opacity are the ones that paint in the tests below, so the layout alone is the
        // reason that nothing changes here.
        PmrBlend_MultiplyTexture(&im.img, &tex.img, 2, 2, 256, 0, PMR_BLEND_MULTIPLY);
        EXPECT_EQ(im.Bytes(), before) << std::hex << f;
    }
    // Only mode 16 pastes a colour texture.
    Img other(Ramp(10, 8), PMR_FMT_YUYV);
    const std::vector<uint8_t> otherBefore = other.Bytes();
    for (int32_t mode : {0, 48, 5, 80}) PmrBlend_MultiplyTexture(&other.img, &tex.img, 2, 2, 256, 0, mode);
    EXPECT_EQ(other.Bytes(), otherBefore);

    // White texels (all bytes >= 254) are skipped by the left texel alone.
    Texture white(PMR_FMT_COLOR24, 6, 4, [](int x, int, int b) { return x % 2 == 1 ? 0 : (b == 1 ? 254 : 255); });
    // Placed at column 2, the texture meets the image in pairs (2,3), (4,5) and so on, with an
    // even texel on the left each time. The odd texels are black and would show at once if the
    // right one were looked at or painted. Green at 254 puts the white test right on its limit.
    Img im(Ramp(10, 8), PMR_FMT_I422);
    const std::vector<uint8_t> before = im.Bytes();
    PmrBlend_MultiplyTexture(&im.img, &white.img, 2, 2, 256, 0, PMR_BLEND_MULTIPLY);
    EXPECT_EQ(im.Bytes(), before);
    // One byte at 253 is enough to make a texel paint. The image is still unchanged at this point,
    // so the earlier copy serves as the reference again.
    Texture almost(PMR_FMT_COLOR24, 6, 4, [](int, int, int b) { return b == 2 ? 253 : 255; });
    PmrBlend_MultiplyTexture(&im.img, &almost.img, 2, 2, 256, 0, PMR_BLEND_MULTIPLY);
    EXPECT_NE(im.Bytes(), before);
    // Column 1 lies left of the placement at column 2 and must keep its start value although its
    // neighbours were painted.
    EXPECT_EQ(im.Get(1, 3), Img(Ramp(10, 8), PMR_FMT_I422).Get(1, 3));
    EXPECT_TRUE(im.PaddingIntact());
}

TEST(PmrTexture, ColourTexturePixelValues) {
    // Black texels (all zero) at full opacity: luma (op * 0 + 0) >> 16 = 0, chroma 128.
    Texture black(PMR_FMT_COLOR24, 2, 2, [](int, int, int) { return 0; });
    // The layouts that do take a colour texture: 4:2:2 and 4:2:0, packed, planar and with
    // interleaved chroma.
    for (uint32_t f : {PMR_FMT_YUYV, PMR_FMT_Y1VY0U, PMR_FMT_I422, PMR_FMT_NV16, PMR_FMT_I420, PMR_FMT_NV12}) {
        Img im(Flat(4, 4, 180, 90, 200), f);
        PmrBlend_MultiplyTexture(&im.img, &black.img, 2, 2, 256, 0, PMR_BLEND_MULTIPLY);
        // The pixel is on an odd row on purpose: in the two 4:2:0 layouts chroma is painted from
        // odd rows, as a later test shows. Pixel (1, 1) is outside the texture and proves that the
        // paint starts at (2, 2).
        EXPECT_EQ(im.Get(2, 3), Ycc(0, 128, 128)) << std::hex << f;
        EXPECT_EQ(im.Get(1, 1), Ycc(180, 90, 200));
        EXPECT_TRUE(im.PaddingIntact());
    }
    // Half opacity on a texel of (B, G, R) = (64, 128, 255): the formula on Y, u, v.
    Texture t(PMR_FMT_COLOR24, 2, 2, [](int, int, int b) { return b == 0 ? 64 : b == 1 ? 128 : 255; });
    // Chroma enters the formula centred on 128, so u = 100 - 128 = -28 and v = 170 - 128 = 42
    // below.
    Img im(Flat(2, 2, 150, 100, 170), PMR_FMT_YUYV);
    PmrBlend_MultiplyTexture(&im.img, &t.img, 0, 0, 128, 0, PMR_BLEND_MULTIPLY);
    const int64_t ly = 9797 * 255 + 19234 * 128 + 3735 * 64, kyu = -7578 * 128 + 7590 * 64, kyv = 11169 * 255 - 11175 * 128;
    const int64_t lu = -4816 * 255 - 9469 * 128 + 14286 * 64, kuu = 3731 * 128 + 29030 * 64, kuv = -5491 * 255 + 5502 * 128;
    const int64_t u = -28, v = 42;
    // The texel's weights are scaled by 2^15. With ly = 5199227, kyu = -484224 and kyv = 1417695
    // the sum is 852985512, and the shift gives ty = 26031, which is the painted luma times 256.
    const int64_t ty = (150 * ly + u * kyu + v * kyv) >> 15;
    const int64_t tu = (150 * lu + u * kuu + v * kuv) >> 15;
    // Opacity 128 of 256 mixes the painted and the old luma: (128 * 26031 + 128 * 256 * 150) >> 16
    // = 125.
    const int64_t y = std::clamp<int64_t>((128 * ty + 128 * 256 * 150) >> 16, 0, 255);
    // The shift rounds down for negative chroma too: tu = -9873 gives -2181248 >> 16 = -34, and
    // adding 128 back makes 94. A division cutting toward zero would give 95.
    const int64_t uo = std::clamp<int64_t>(((128 * tu + 128 * 256 * u) >> 16) + 128, 0, 255);
    EXPECT_EQ(YOf(im.Get(1, 1)), y);
    EXPECT_EQ(UOf(im.Get(0, 0)), uo);
}

TEST(PmrTexture, PlacementAndOpacity) {
    for (uint32_t f : {PMR_FMT_YUYV, PMR_FMT_NV12}) {
        // At x = -3 painting starts at column 0 with texel column 3: the same
        // as the texture cut by three columns placed at 0.
        Texture tex(PMR_FMT_COLOR24, 9, 6, Varied);
        // Same rows and same y = 1 as the full texture, so a difference could come from the column
        // handling alone.
        Texture cut(PMR_FMT_COLOR24, 6, 6, [](int x, int y, int b) { return Varied(x + 3, y, b); });
        Img a(Ramp(12, 8), f), b(Ramp(12, 8), f);
        PmrBlend_MultiplyTexture(&a.img, &tex.img, -3, 1, 200, 0, PMR_BLEND_MULTIPLY);
        PmrBlend_MultiplyTexture(&b.img, &cut.img, 0, 1, 200, 0, PMR_BLEND_MULTIPLY);
        EXPECT_EQ(a.Bytes(), b.Bytes()) << std::hex << f;
        // At x = 3 it starts at column 4 with texel column 1.
        Texture from1(PMR_FMT_COLOR24, 8, 5, [](int x, int y, int b) { return Varied(x + 1, y + 1, b); });
        Img c(Ramp(12, 8), f), d(Ramp(12, 8), f);
        PmrBlend_MultiplyTexture(&c.img, &tex.img, 3, 1, 200, 0, PMR_BLEND_MULTIPLY);
        // Both axes move to the next even position: (3, 1) becomes (4, 2), and the texel column
        // and row passed over are dropped, which leaves 8 x 5 of the 9 x 6 texels.
        PmrBlend_MultiplyTexture(&d.img, &from1.img, 4, 2, 200, 0, PMR_BLEND_MULTIPLY);
        EXPECT_EQ(c.Bytes(), d.Bytes()) << std::hex << f;
        // Column 3 is inside the placement as asked for but before the even start column, so it
        // stays as it was.
        EXPECT_EQ(c.Get(3, 3), Img(Ramp(12, 8), f).Get(3, 3));
        // Opacity above 256 is 256.
        Img e(Ramp(12, 8), f), g(Ramp(12, 8), f);
        PmrBlend_MultiplyTexture(&e.img, &tex.img, 1, 1, 1000, 0, PMR_BLEND_MULTIPLY);
        PmrBlend_MultiplyTexture(&g.img, &tex.img, 1, 1, 256, 0, PMR_BLEND_MULTIPLY);
        EXPECT_EQ(e.Bytes(), g.Bytes());
        // Any opacity runs clean (UBSan) and keeps the padding.
        for (int32_t op : {INT32_MIN, -(1 << 30), 257}) PmrBlend_MultiplyTexture(&e.img, &tex.img, 1, 1, op, 0, PMR_BLEND_MULTIPLY);
        EXPECT_TRUE(e.PaddingIntact());
    }
}

TEST(PmrTexture, FourTwoZeroChromaOnOddRowsOnly) {
    Texture tex(PMR_FMT_COLOR24, 8, 4, Varied);
    ternavo_test::Yuv444 a = Ramp(8, 4), b = Ramp(8, 4);
    // The two sources differ in the luma of row 2 alone. The chroma formula also reads luma, so
    // chroma taken from row 2 would come out different in the two images.
    for (int x = 0; x < 8; ++x) b.Set(x, 2, {static_cast<uint8_t>(10 + x), a.At(x, 2).u, a.At(x, 2).v});
    for (uint32_t f : {PMR_FMT_I420, PMR_FMT_NV12}) {
        Img ia(a, f), ib(b, f);
        PmrBlend_MultiplyTexture(&ia.img, &tex.img, 0, 0, 256, 0, PMR_BLEND_MULTIPLY);
        PmrBlend_MultiplyTexture(&ib.img, &tex.img, 0, 0, 256, 0, PMR_BLEND_MULTIPLY);
        for (int x = 0; x < 8; ++x) {
            // Rows 2 and 3 share one chroma row in 4:2:0; equal results mean that row 3, identical
            // in both sources, decided it.
            EXPECT_EQ(UOf(ia.Get(x, 2)), UOf(ib.Get(x, 2))) << std::hex << f;
            EXPECT_EQ(VOf(ia.Get(x, 3)), VOf(ib.Get(x, 3)));
        }
        // Guards against an empty comparison: the two runs really did have different luma in row
        // 2.
        EXPECT_NE(YOf(ia.Get(0, 2)), YOf(ib.Get(0, 2)));
    }
}

TEST(PmrTexture, GrayTextureIsTheMaskOfThePaint) {
    Texture gray(PMR_FMT_PLANES1, 7, 5, [](int x, int y, int) { return (x * 40 + y * 25) % 256; });
    for (uint32_t f : {PMR_FMT_YUYV, PMR_FMT_I420, PMR_FMT_I444, PMR_FMT_COLOR24}) {
        for (int32_t mode : {48, 16, 0, 5}) {
            Img a(Ramp(12, 8), f), b(Ramp(12, 8), f);
            // Opacity 700 must act like the full strength 256 passed to the mask paint below.
            // Unlike a colour texture, a gray one paints in the passed colour and in the other
            // modes as well.
            PmrBlend_MultiplyTexture(&a.img, &gray.img, 3, 1, 700, 0x3080F0, mode);
            // The mask borrows the texture's bytes and pitch; its rectangle is the placement plus
            // the size, 3 + 7 = 10 and 1 + 5 = 6, with right and bottom exclusive.
            const LmvMask mask{gray.img.plane[0], gray.img.pitch[0], 3, 1, 10, 6};
            PmrBlend_PaintMaskColor(&b.img, &mask, 0x3080F0, 256, mode);
            EXPECT_EQ(a.Bytes(), b.Bytes()) << std::hex << f << std::dec << " " << mode;
        }
    }
}

TEST(PmrTexture, UnusableTexturesChangeNothing) {
    Texture tex(PMR_FMT_COLOR24, 6, 4, Varied);
    Texture gray(PMR_FMT_PLANES1, 6, 4, [](int, int, int) { return 200; });
    // One image takes all the calls, so a single comparison at the end covers them; a failure
    // there does not tell which call painted.
    Img im(Ramp(10, 8), PMR_FMT_YUYV);
    const std::vector<uint8_t> before = im.Bytes();
    for (Texture *t : {&tex, &gray}) {
        // Copies the header while the pixels stay shared. It is taken afresh before each case, so
        // that just one field is unusable at a time.
        PmrImage bad = t->img;
        bad.plane[0] = nullptr;
        PmrBlend_MultiplyTexture(&im.img, &bad, 0, 0, 256, 0, PMR_BLEND_MULTIPLY);
        bad = t->img;
        bad.width = 0;
        PmrBlend_MultiplyTexture(&im.img, &bad, 0, 0, 256, 0, PMR_BLEND_MULTIPLY);
        bad = t->img;
        // One byte short of a row: 17 for 6 colour texels, 5 for 6 gray ones.
        bad.pitch[0] = t->img.width * (t == &tex ? 3 : 1) - 1;
        PmrBlend_MultiplyTexture(&im.img, &bad, 0, 0, 256, 0, PMR_BLEND_MULTIPLY);
        bad = t->img;
        bad.format = PMR_FMT_PLANES2;
        PmrBlend_MultiplyTexture(&im.img, &bad, 0, 0, 256, 0, PMR_BLEND_MULTIPLY);
        // Far placements, the sums of position and size included.
        PmrBlend_MultiplyTexture(&im.img, &t->img, INT32_MAX - 2, 0, 256, 0, PMR_BLEND_MULTIPLY);
        PmrBlend_MultiplyTexture(&im.img, &t->img, 0, INT32_MIN, 256, 0, PMR_BLEND_MULTIPLY);
        PmrBlend_MultiplyTexture(&im.img, &t->img, 9, 0, 256, 0, PMR_BLEND_MULTIPLY);  // one column: shrinks away
    }
    EXPECT_EQ(im.Bytes(), before);
}

// ---- Layered colour texture ----

struct Layers {
    std::vector<std::vector<uint8_t>> planes;
    PmrImage img{};
    Layers(int n, int w, int h, int pitchPad = 2) {
        img.format = 0x10100010u | static_cast<uint32_t>(n);
        img.width = w;
        img.height = h;
        // Growing the outer vector moves the inner ones, which keep their heap buffers, so the
        // plane pointers stored in earlier rounds stay valid. Planes past the fourth are not
        // created, whatever count the format states.
        for (int k = 0; k < std::min(n, 4); ++k) {
            planes.emplace_back(static_cast<size_t>(w + pitchPad) * h, 0);
            img.plane[k] = planes.back().data();
            img.pitch[k] = w + pitchPad;
        }
    }
    uint8_t &at(int k, int x, int y) { return planes[k][static_cast<size_t>(y) * img.pitch[k] + x]; }
};

struct Out {
    std::vector<uint8_t> bytes;
    PmrImage img{};
    // The filler 0xAB marks bytes that the call has not written; the tests look for it beyond the
    // painted width.
    Out(int w, int h, int pitch) : bytes(static_cast<size_t>(pitch) * h, 0xAB) {
        img.format = PMR_FMT_COLOR24;
        img.width = w;
        img.height = h;
        img.plane[0] = bytes.data();
        img.pitch[0] = pitch;
    }
    const uint8_t *px(int x, int y) const { return &bytes[static_cast<size_t>(y) * img.pitch[0] + 3 * x]; }
};

TEST(PmrLayerTexture, ProductsOfFadedLayers) {
    const PmrColor colours[4] = {0x00102030, 0x00FF8000, 0x004080C0, 0x00000000};
    {
        Layers one(1, 2, 1);
        one.at(0, 1, 0) = 255;
        Out out(2, 1, 8);
        const PmrColor c[1] = {0x00FFFF00};  // byte 0 of the colour is 0
        ASSERT_EQ(PmrBlend_LayerColoursToTexture(&one.img, c, &out.img), 0);
        EXPECT_EQ(std::vector<uint8_t>(out.px(0, 0), out.px(0, 0) + 3), (std::vector<uint8_t>{255, 255, 255}));
        // Mask 255 is not quite full cover: ((256 - 255) * 255 + 0 * 255 + 128) / 256 = 1, so a
        // colour byte of 0 ends at 1. The bytes that are 255 in the colour stay 255.
        EXPECT_EQ(std::vector<uint8_t>(out.px(1, 0), out.px(1, 0) + 3), (std::vector<uint8_t>{255, 255, 1}));
        EXPECT_EQ(out.bytes[6], 0xAB);  // past the row
    }
    for (int n : {2, 4}) {
        Layers zeros(n, 3, 2);
        // The pitch of 9 equals the row size, so the loop over all bytes meets no padding.
        Out out(3, 2, 9);
        ASSERT_EQ(PmrBlend_LayerColoursToTexture(&zeros.img, colours, &out.img), 0);
        for (uint8_t b : out.bytes) EXPECT_EQ(b, 255) << n;
    }
    // Mixed planes against the layer product written out.
    for (int n = 1; n <= 4; ++n) {
        Layers mixed(n, 5, 3);
        for (int k = 0; k < n; ++k)
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x) mixed.at(k, x, y) = static_cast<uint8_t>((x * 60 + y * 90 + k * 45) % 256);
        // The output may be larger than the template; just the template's 5 x 3 area is written.
        Out out(6, 4, 20);
        ASSERT_EQ(PmrBlend_LayerColoursToTexture(&mixed.img, colours, &out.img), 0);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                for (int byte = 0; byte < 3; ++byte) {
                    uint64_t acc = 1;
                    for (int k = 0; k < n; ++k) {
                        const uint64_t a = mixed.at(k, x, y), c = (colours[k] >> (16 - 8 * byte)) & 0xFF;
                        // One layer fades from white to its colour: a = 128 with c = 16 gives (128
                        // * 255 + 2048 + 128) / 256 = 136.
                        acc *= ((256 - a) * 255 + c * a + 128) / 256;
                    }
                    const int s = 8 * (n - 1);
                    // Adding n - 1 makes up for white being 255 and not 256. Two empty layers give
                    // 255 * 255 = 65025, rounded and shifted 254, plus 1 is 255. A single layer
                    // bypasses this, since s = 0 would ask for a shift by -1.
                    const uint64_t want = n == 1 ? acc : ((acc + (1ull << (s - 1))) >> s) + n - 1;
                    ASSERT_EQ(out.px(x, y)[byte], std::min<uint64_t>(want, 255)) << n << " " << x << "," << y;
                }
        EXPECT_EQ(out.px(5, 0)[0], 0xAB);
    }
}

TEST(PmrLayerTexture, RefusedTemplatesAndOutputs) {
    const PmrColor colours[4] = {1, 2, 3, 4};
    // Takes both headers by value, but the output's pixels are still the caller's, so a write by a
    // refused call would show in the first three bytes. A null plane gives an empty copy.
    auto refused = [&](PmrImage templ, PmrImage out) {
        std::vector<uint8_t> before(out.plane[0] != nullptr ? out.plane[0] : nullptr,
                                    out.plane[0] != nullptr ? out.plane[0] + 3 : nullptr);
        const int32_t rc = PmrBlend_LayerColoursToTexture(&templ, colours, &out);
        if (out.plane[0] != nullptr) {
            EXPECT_EQ(std::vector<uint8_t>(out.plane[0], out.plane[0] + 3), before);
        }
        return rc == LMV_ERR_UNSUPPORTED_FORMAT;
    };
    Layers two(2, 4, 3);
    Out ok(4, 3, 12);
    // The unaltered pair is accepted first, which ties each refusal below to the field changed for
    // it.
    ASSERT_EQ(PmrBlend_LayerColoursToTexture(&two.img, colours, &ok.img), 0);
    Out fresh(4, 3, 12);
    PmrImage t = two.img;
    t.format = PMR_FMT_COLOR24;  // a colour template
    EXPECT_TRUE(refused(t, fresh.img));
    t = two.img;
    t.format = 0x10100010u;  // no planes
    EXPECT_TRUE(refused(t, fresh.img));
    t.format = 0x10100015u;  // five
    EXPECT_TRUE(refused(t, fresh.img));
    t.format = 0x1010001Fu;
    EXPECT_TRUE(refused(t, fresh.img));
    t = two.img;
    t.plane[1] = nullptr;
    EXPECT_TRUE(refused(t, fresh.img));
    t = two.img;
    // Plane 1 alone gets a pitch below the width of 4: the planes after the first are checked too.
    t.pitch[1] = 3;
    EXPECT_TRUE(refused(t, fresh.img));
    PmrImage o = fresh.img;
    o.format = PMR_FMT_YUV24;
    EXPECT_TRUE(refused(two.img, o));
    o = fresh.img;
    o.width = 3;
    EXPECT_TRUE(refused(two.img, o));
    o = fresh.img;
    o.height = 2;
    EXPECT_TRUE(refused(two.img, o));
    o = fresh.img;
    // One byte less than the 12 that four colour texels need.
    o.pitch[0] = 11;
    EXPECT_TRUE(refused(two.img, o));
    o = fresh.img;
    o.plane[0] = nullptr;
    EXPECT_TRUE(refused(two.img, o));
    EXPECT_EQ(PmrBlend_LayerColoursToTexture(&two.img, colours, nullptr), LMV_ERR_UNSUPPORTED_FORMAT);
}

}  // namespace
