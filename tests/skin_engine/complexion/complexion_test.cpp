// Skin brightening and foundation on skin engines with host masks: weights,
// arithmetic and weight profiles in every host format, host-mask scales,
// entry codes, bands on the workers and failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "skin_engine/engine_record.h"
#include "skin_engine/image/image.h"
#include "skin_engine/retouch/complexion/complexion.h"
#include "tests/support/face_painter.h"
#include "tests/support/failure_hook.h"
#include "tests/support/images.h"
#include "tests/support/mrv_images.h"
#include "tests/support/pool_inspector.h"

// Drives the skin complexion entry point on test engines that carry a host mask, and checks the
// pixels, return codes and scratch memory it leaves. Most tests follow one path: a picture is
// packed into a host format, Engine::Input sets image and mask, Run works in place, and the
// unpacked result is compared with plain formulas, fixed numbers or another format's result. Input
// comes before Run, and levels stay on an engine until they are set again. The flag below is the
// one mutable state shared between tests; whoever raises it has to lower it again.
static int g_serial = 0;
// C linkage and this exact name make it a link-time hook. It reports the flag, which stays 0
// except around the one run that is compared with the worker run.
extern "C" int MrvPool_TestSerial(void) { return g_serial; }

namespace {

using namespace ternavo_test;

// Handed to InspectPool as the usable size of each slice, so it has to follow the slice macro when
// that changes.
constexpr uint32_t kSliceUsable = MRV_SCRATCH_SLICE_BYTES - 16;

// Rows are packed without padding, so the row stride equals width; Engine::Input passes width
// again for that reason. At does no bounds check.
struct Mask {
    int width, height;
    std::vector<uint8_t> data;
    Mask(int w, int h, uint8_t v = 0) : width(w), height(h), data((size_t)w * h, v) {}
    uint8_t &At(int x, int y) { return data[(size_t)y * width + x]; }
};

// A skin engine with room for the scratch block; each slice is empty again
// at the end.
struct Engine : MrvTestEngine {
    // The base class takes config first and bytes second, the reverse of this order. 64 MiB is
    // also the figure that the out-of-room case in the last test relies on.
    explicit Engine(uint32_t bytes = 64u << 20, MrvConfig config = MRV_CFG_ALL_FACES) : MrvTestEngine(config, bytes) {}
    // Checks every engine of every test without an explicit call. The body runs before the base
    // class is destroyed, so e and its pools can still be read here.
    ~Engine() { EXPECT_TRUE(SlicesEmpty()); }
    // The input image as `width` x `height` (guard rows below stay out of it).
    void Input(HostImage &img, Mask &mask, int height = -1) {
        // Overriding the height in the view, not in the picture, hides the trailing rows from the
        // engine while they stay in the buffer to be compared. The ASSERT macros return from this
        // helper only; after a failure here the calling test carries on.
        MrvImage v = MrvIndexView(img.image);
        if (height >= 0) v.height = height;
        MrvFaceList faces{};
        ASSERT_EQ(MRV_SetInputImage(e, &v, &faces), 0);
        MrvMask m{mask.width, mask.height, 0, mask.width, mask.data.data()};
        ASSERT_EQ(MRV_SkinMaskSet(e, &m), 0);
    }
    // Source and destination are the same record, because the entry refuses two separate records
    // even when their contents are equal. The result therefore overwrites img, and a test that
    // needs the input must copy or repack it first.
    int32_t Run(HostImage &img, int height = -1) {
        MrvImage v = MrvIndexView(img.image);
        if (height >= 0) v.height = height;
        return MRV_SkinComplexion(e, &v, &v, 0, 0);
    }
    // Takes raw levels, not weights. A level of 0 turns that half off, and a negative one keeps
    // the value already stored.
    void Levels(int32_t bright, int32_t foundation) {
        ASSERT_EQ(MRV_SetSkinComplexionLevels(e, bright, foundation), 0);
    }
    // Null pools count as empty, since an engine has none until a run has made the scratch block.
    // A pool that InspectPool finds invalid counts as not empty.
    bool SlicesEmpty() const {
        if (e == nullptr || e->scratchPools == nullptr) return true;
        for (int i = 0; i < 4; i++) {
            const PoolReport r = InspectPool(e->scratchPools[i], kSliceUsable);
            if (!r.valid || r.usedBlocks != 0) return false;
        }
        return true;
    }
};

TEST(SkinComplexion, WeightsTargetsAndSetters) {
    // The pairs sit on both sides of each step. Brightening still gives 255 at level 133 and
    // reaches its cap of 256 at 134, which is why Lift uses 134. Foundation gives 0 at 15, jumps
    // to 21 at 16 and stops at 60.
    const struct { int32_t level, weight; } bright[] = {{30, 57}, {133, 255}, {134, 256}, {1000000, 256}, {-5, 0}},
                                             foundation[] = {{15, 0},   {16, 21}, {50, 30},
                                                             {100, 60}, {1000, 60}, {-50, 0}};
    for (const auto &c : bright) EXPECT_EQ(MrvSkin_ComplexionBrightWeight(c.level), c.weight) << c.level;
    for (const auto &c : foundation) EXPECT_EQ(MrvSkin_ComplexionFoundationWeight(c.level), c.weight) << c.level;
    // Targets are packed as luma, U, V from the high byte down. The low byte of the colour is red:
    // 0x0000FF gives luma 76, which is 0.299 * 255.
    const struct { uint32_t colour, yuv; } targets[] = {
        {0xABD7EF, (217u << 16) | (102u << 8) | 144u},
        {0xEAC599, (188u << 16) | (154u << 8) | 103u},
        {0x0000FF, (76u << 16) | (85u << 8) | 255u}};
    for (const auto &c : targets) EXPECT_EQ(MrvSkin_ComplexionTarget(c.colour), c.yuv) << std::hex << c.colour;

    Engine eng;
    EXPECT_EQ(eng.e->brightLevel, 30);
    EXPECT_EQ(eng.e->foundationLevel, 50);
    EXPECT_EQ(eng.e->foundationColour, 0xABD7EFu);
    // A negative level means "keep", so each level can be set alone. The 1000 further down is
    // stored as given; limiting happens in the weight functions, not in the setter.
    EXPECT_EQ(MRV_SetSkinComplexionLevels(eng.e, -1, 80), 0);
    EXPECT_EQ(eng.e->brightLevel, 30);
    EXPECT_EQ(eng.e->foundationLevel, 80);
    EXPECT_EQ(MRV_SetSkinComplexionLevels(eng.e, 1000, -1), 0);
    EXPECT_EQ(eng.e->brightLevel, 1000);
    EXPECT_EQ(eng.e->foundationLevel, 80);
    EXPECT_EQ(MRV_SetSkinComplexionColor(eng.e, 0x123456), 0);
    EXPECT_EQ(eng.e->foundationColour, 0x123456u);
    EXPECT_EQ(MRV_SetSkinComplexionColor(nullptr, 1), LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(MRV_SetSkinComplexionLevels(nullptr, 1, 1), LMV_ERR_INVALID_PARAM);
}

int Clamp(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// The formulas as written, in 32 bits with their guards.
int PlainLuma(int y, int w, int bright, int foundation, int target) {
    // Brightening pulls luma towards 256 by a share that itself grows with luma, so black stays
    // black. Example: y 100, w 255, bright 57 gives 14535 >> 8 = 56, a = 5600 >> 8 = 21, and (235
    // * 100 + 256 * 21) >> 8 = 112.
    if (y > 0 && ((w * bright) >> 8) >= 1) {
        const int a = (((w * bright) >> 8) * y) >> 8;
        y = Clamp(((256 - a) * y + 256 * a) >> 8);
    }
    // Foundation works on the luma that brightening has already changed, so the order matters.
    // Example: 250 is first brightened to 251; with target 217, d is -34, f is 29 and (29 * 251)
    // >> 8 is 28, so 86 * 28 * -34 = -81872. The shift rounds down to -3, not towards zero, giving
    // 248.
    const int f = (w * foundation) >> 8;
    if (f >= 1) {
        const int d = target - y;
        y = Clamp(y + (((120 - std::abs(d)) * ((f * y) >> 8) * d) >> 15));
    }
    return y;
}

int PlainChroma(int v, int c, int target) {
    // The same curve as for luma, without the luma factor, so chroma moves even where luma is 0.
    // The step is 0 at distance 0 and at 120, and changes sign beyond 120. Example: v 110, target
    // 102, c 76 gives 112 * -8 * 76 = -68096, shifted to -3, so 107.
    if (c < 1) return v;
    const int d = target - v;
    return Clamp(v + (((120 - std::abs(d)) * d * c) >> 15));
}

// The narrow-typed arithmetic the kernels vectorize equals the formulas.
TEST(SkinComplexion, NarrowArithmeticEqualsTheFormulas) {
    // Mask weight and luma are covered completely; the other three take their end values and a few
    // between, among them the default weights 57 and 30 and the default target 217. An overflow in
    // a narrow type would show up as a mismatch with the 32-bit result.
    for (int bright : {0, 1, 57, 128, 255, 256})
        for (int foundation : {0, 21, 30, 45, 60})
            for (int target : {0, 76, 188, 217, 255})
                for (int w = 0; w < 256; w++)
                    for (int y = 0; y < 256; y++)
                        ASSERT_EQ(mrv_complexion::Luma((uint8_t)y, (uint16_t)w, (uint16_t)bright,
                                                       (uint16_t)foundation, (int16_t)target),
                                  PlainLuma(y, w, bright, foundation, target))
                            << y << " " << w << " " << bright << " " << foundation << " " << target;
    for (int c = 0; c <= 153; c++)
        for (int target = 0; target < 256; target++)
            for (int v = 0; v < 256; v++)
                ASSERT_EQ(mrv_complexion::Chroma((uint8_t)v, (uint16_t)c, (int16_t)target), PlainChroma(v, c, target))
                    << v << " " << c << " " << target;
}

// Flat pictures under a host mask of 255 everywhere at s 2 (w 255), default
// colour (target 217, 102, 144), through the kernel of every host format.
TEST(SkinComplexion, ArithmeticInEveryFormat) {
    // -1: not looked at.
    struct Flat {
        int in[3];
        int out[4][3];  // levels (30, 50), (30, 0), (0, 15), (0, 16)
    };
    const int levels[4][2] = {{30, 50}, {30, 0}, {0, 15}, {0, 16}};
    // Each row lists one input and its results in the order of levels. Column two leaves chroma
    // alone, as brightening touches luma only; column three equals the input, because foundation
    // 15 has weight 0; column four is the first level at which foundation acts. The last row keeps
    // luma 0 while its chroma still moves.
    const Flat flats[] = {
        {{100, 110, 150}, {{112, 107, 148}, {112, 110, 150}, {100, 110, 150}, {-1, 108, -1}}},
        {{150, 200, 130}, {{164, 194, 133}, {163, 200, 130}, {150, 200, 130}, {151, -1, -1}}},
        {{200, 60, 150}, {{209, 67, 148}, {209, 60, 150}, {200, 60, 150}, {-1, -1, -1}}},
        {{250, 110, 150}, {{248, 107, 148}, {251, 110, 150}, {250, 110, 150}, {-1, 108, -1}}},
        {{0, 110, 150}, {{0, 107, 148}, {0, 110, 150}, {0, 110, 150}, {0, 108, -1}}},
    };
    Mask mask(16, 8, 255);
    for (uint32_t f : kHostFormats) {
        // One engine serves all twenty runs of a format, so the runs after the first also cover
        // reuse of the scratch block and a repeated change of image, mask and levels.
        Engine eng;
        for (const Flat &flat : flats)
            for (int l = 0; l < 4; l++) {
                const Yuv in{(uint8_t)flat.in[0], (uint8_t)flat.in[1], (uint8_t)flat.in[2]};
                HostImage img = Pack(Yuv444(32, 16, in), f, 3);
                eng.Input(img, mask);
                eng.Levels(levels[l][0], levels[l][1]);
                ASSERT_EQ(eng.Run(img), 0);
                const Yuv444 out = Unpack(img.image);
                const int *want = flat.out[l];
                for (int y = 0; y < 16; y++)
                    for (int x = 0; x < 32; x++) {
                        const Yuv got = out.At(x, y);
                        const bool ok = (want[0] < 0 || got.y == want[0]) && (want[1] < 0 || got.u == want[1]) &&
                                        (want[2] < 0 || got.v == want[2]);
                        ASSERT_TRUE(ok) << FormatName(f) << " in " << flat.in[0] << "," << flat.in[1] << ","
                                        << flat.in[2] << " levels " << levels[l][0] << "," << levels[l][1] << " at " << x
                            << "," << y << ": " << (int)got.y << "," << (int)got.u << "," << (int)got.v;
                    }
                EXPECT_TRUE(PaddingIntact(img));
            }
        EXPECT_TRUE(eng.SlicesEmpty());
    }
    // Levels (0, 0): 0 at once, no detection on an engine without a mask.
    Engine eng;
    HostImage img = Pack(Yuv444(32, 16, {100, 110, 150}), LMV_FMT_NV12);
    MrvImage v = MrvIndexView(img.image);
    MrvFaceList faces{};
    // Called directly because Engine::Input would set a mask as well. The mask and the slices
    // still being null after the run show that it returned before detection and before making the
    // scratch block.
    ASSERT_EQ(MRV_SetInputImage(eng.e, &v, &faces), 0);
    eng.Levels(0, 0);
    EXPECT_EQ(eng.Run(img), 0);
    EXPECT_EQ(eng.e->mask.data, nullptr);
    EXPECT_EQ(eng.e->scratchSlices, nullptr);
}

// Brightening alone at B = 256 over flat luma 128 (full weight reads 191).
Yuv444 Lift(uint32_t format, int width, int height, Mask &mask) {
    // A fresh engine for each call keeps results independent. Full weight: a = (255 * 128) >> 8 =
    // 127, and (129 * 128 + 256 * 127) >> 8 = 191. The check on Run is an EXPECT because ASSERT
    // macros cannot be used in a function that returns a value.
    Engine eng;
    HostImage img = Pack(Yuv444(width, height, {128, 128, 128}), format);
    eng.Input(img, mask);
    eng.Levels(134, 0);
    EXPECT_EQ(eng.Run(img), 0) << FormatName(format);
    return Unpack(img.image);
}

// Luma 128 at levels (134, 0) on 64 x 64 under a 16 x 16 host mask (s 4).
TEST(SkinComplexion, WeightProfileInEveryFormat) {
    // Each value follows from the brightening formula at luma 128. For w 127, a is 63 and (193 *
    // 128 + 256 * 63) >> 8 = 159.
    const int expected[4] = {191, 175, 159, 143};  // w 255, 191, 127, 63
    for (bool down : {false, true}) {
        Mask mask(16, 16);
        // Samples 4 to 9 are set, as columns or, with down, as rows; at s 4 they start at pixels
        // 16 to 36.
        for (int a = 0; a < 16; a++)
            for (int b = 4; b <= 9; b++) (down ? mask.At(a, b) : mask.At(b, a)) = 255;
        for (uint32_t f : kHostFormats) {
            const Yuv444 out = Lift(f, 64, 64, mask);
            for (int across = 0; across < 64; across += 7) {
                std::vector<int> line(64);
                for (int p = 0; p < 64; p++) line[p] = down ? out.At(across, p).y : out.At(p, across).y;
                for (int p = 0; p < 64; p++) {
                    // Pixels 16 to 35 lie between two set samples and get full weight. Pixels 36
                    // to 39 run from sample 9 (255) to sample 10 (0) in quarter steps. There is no
                    // matching ramp on the other side: pixels 12 to 15 are expected to stay at
                    // 128.
                    const int want = p < 16 || p >= 40 ? 128 : (p < 36 ? 191 : expected[p - 36]);
                    ASSERT_EQ(line[p], want) << FormatName(f) << (down ? " row " : " column ") << p;
                }
            }
            // Brightening alone must leave chroma as it was. The comparison is with a picture sent
            // through the same Pack and Unpack, so any loss in the conversion is on both sides.
            EXPECT_TRUE(out.u == Unpack(Pack(Yuv444(64, 64, {128, 128, 128}), f).image).u);
        }
    }
    // The per-pixel kernel from its formula: s 2, mask [[0, 255], [0, 255]].
    Mask mask(2, 2);
    // Pixel 1 lies halfway between sample 0 (value 0) and sample 1 (value 255), so its weight is
    // 127 and luma 128 becomes 159, as in the table above.
    mask.At(1, 0) = mask.At(1, 1) = 255;
    EXPECT_EQ(Lift(LMV_FMT_I444, 4, 4, mask).At(1, 0).y, 159);
}

// Unsigned arithmetic wraps by definition, so the values repeat exactly in every run and a picture
// can be built again for comparison.
uint32_t Hash(uint32_t x, uint32_t y) { return (x * 73856093u) ^ (y * 19349663u) ^ ((x + y) * 83492791u); }

Yuv444 VariedPicture(int w, int h) {
    Yuv444 pic(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            pic.Set(x, y, {(uint8_t)(40 + Hash(x, y) % 200), (uint8_t)(70 + Hash(y, x) % 90),
                           (uint8_t)(100 + Hash(x + 7, y) % 80)});
    return pic;
}

size_t IndexOf(uint32_t f) {
    // The caller has to pass a listed format: an unknown one also returns 0 and cannot be told
    // from the first entry.
    for (size_t i = 0; i < kHostFormats.size(); i++)
        if (kHostFormats[i] == f) return i;
    return 0;
}

// NV21 runs the NV12 kernel with the pair read as V, U; formats that share
// chroma the same way give the same chroma, and luma is the same in all the
// pair kernels.
TEST(SkinComplexion, FamiliesAgreeAndNv21EqualsNv12) {
    const Yuv444 pic = VariedPicture(160, 120);
    Mask mask(40, 30);
    // A pyramid around (20, 15) that loses 14 per step and reaches 0 at distance 19, so the run
    // meets many different weights as well as untouched areas.
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 40; x++) mask.At(x, y) = (uint8_t)std::max(0, 255 - 14 * (std::abs(x - 20) + std::abs(y - 15)));
    std::vector<Yuv444> results;
    for (uint32_t f : kHostFormats) {
        // No levels are set, so the defaults 30 and 50 apply and both luma and chroma are changed.
        Engine eng;
        HostImage img = Pack(pic, f);
        eng.Input(img, mask);
        ASSERT_EQ(eng.Run(img), 0) << FormatName(f);
        results.push_back(Unpack(img.image));
    }
    const Yuv444 &nv12 = results[IndexOf(LMV_FMT_NV12)];
    EXPECT_TRUE(results[IndexOf(LMV_FMT_NV21)].y == nv12.y);
    EXPECT_TRUE(results[IndexOf(LMV_FMT_NV21)].u == nv12.u);
    EXPECT_TRUE(results[IndexOf(LMV_FMT_NV21)].v == nv12.v);
    // Without a real change of chroma the equalities around this line would hold for a run that
    // did nothing.
    EXPECT_FALSE(nv12.u == Unpack(Pack(pic, LMV_FMT_NV12).image).u);
    // Chroma is compared within each sharing group only, because 4:2:2 and 4:2:0 store different
    // chroma samples of this picture. Luma is compared across both groups.
    const uint32_t half[] = {LMV_FMT_YUYV, LMV_FMT_Y1VY0U, LMV_FMT_I422, LMV_FMT_NV16};
    const uint32_t quarter[] = {LMV_FMT_I420, LMV_FMT_NV12, LMV_FMT_NV21};
    for (uint32_t f : half) {
        EXPECT_TRUE(results[IndexOf(f)].u == results[IndexOf(half[0])].u) << FormatName(f);
        EXPECT_TRUE(results[IndexOf(f)].v == results[IndexOf(half[0])].v) << FormatName(f);
        EXPECT_TRUE(results[IndexOf(f)].y == nv12.y) << FormatName(f);
    }
    for (uint32_t f : quarter) {
        EXPECT_TRUE(results[IndexOf(f)].u == nv12.u) << FormatName(f);
        EXPECT_TRUE(results[IndexOf(f)].v == nv12.v) << FormatName(f);
        EXPECT_TRUE(results[IndexOf(f)].y == nv12.y) << FormatName(f);
    }
}

// Host masks at scales detection never makes, with two guard rows below each
// image: nothing outside the evened image changes; the packed and planar
// 4:2:2 lumas agree; 4:2:0 chroma takes the weights of its odd image row.
TEST(SkinComplexion, HostMaskScales) {
    struct Case {
        // The first case has odd sides, so its last column and row are left out. In the third, 16
        // x 15 samples at s 6 reach only 96 x 90 of the 98 x 92 pixels, so two columns and two
        // rows lie past the last cell.
        int s, width, height, maskWidth, maskHeight;
    } cases[] = {{1, 641, 481, 641, 481}, {3, 96, 84, 32, 28}, {6, 98, 92, 16, 15}};
    for (const Case &c : cases) {
        SCOPED_TRACE("s " + std::to_string(c.s));
        // Chroma constant over 2 x 2 blocks, so the I422 input repeats each
        // chroma row twice and the I420 input holds the same samples.
        Yuv444 pic(c.width, c.height + 2);
        for (int y = 0; y < pic.height; y++)
            for (int x = 0; x < pic.width; x++)
                pic.Set(x, y, {(uint8_t)(40 + Hash(x, y) % 200), (uint8_t)(70 + Hash(y / 2, x / 2) % 90),
                               (uint8_t)(100 + Hash(x / 2 + 7, y / 2) % 80)});
        Mask mask(c.maskWidth, c.maskHeight);
        // Columns 0 and 1 stay empty, about a third of the rest is 0, and other samples are 128 to
        // 255, which puts hard edges between skin and no skin all over the mask.
        for (int y = 0; y < c.maskHeight; y++)
            for (int x = 2; x < c.maskWidth; x++) mask.At(x, y) = (uint8_t)(Hash(x, y) % 3 == 0 ? 0 : 128 + Hash(x, y) % 128);
        std::vector<Yuv444> out;
        for (uint32_t f : {LMV_FMT_YUYV, LMV_FMT_I422, LMV_FMT_I420, LMV_FMT_NV12}) {
            Engine eng;
            HostImage img = Pack(pic, f, 2);
            // Taken from the packed image, not from pic, so that chroma lost in packing does not
            // count as a change made by the run.
            const Yuv444 before = Unpack(img.image);
            eng.Input(img, mask, c.height);
            ASSERT_EQ(eng.Run(img, c.height), 0) << FormatName(f);
            EXPECT_TRUE(PaddingIntact(img));
            const Yuv444 after = Unpack(img.image);
            // 641 x 481 becomes 640 x 480. Everything past that, including the two guard rows, has
            // to match the input exactly.
            const int we = c.width & ~1, he = c.height & ~1;
            int64_t changed = 0;
            for (int y = 0; y < pic.height; y++)
                for (int x = 0; x < pic.width; x++) {
                    const Yuv a = before.At(x, y), b = after.At(x, y);
                    const bool same = a.y == b.y && a.u == b.u && a.v == b.v;
                    if (x >= we || y >= he)
                        ASSERT_TRUE(same) << FormatName(f) << " changed outside at " << x << "," << y;
                    else
                        changed += !same;
                }
            // A lower bound that keeps the test from passing on a run that changes almost nothing;
            // for the first case it is 76800 pixels.
            EXPECT_GT(changed, (int64_t)we * he / 4) << FormatName(f);
            out.push_back(after);
        }
        // The indices follow the format list of the loop: 0 is YUYV, 1 I422, 2 I420 and 3 NV12.
        EXPECT_TRUE(out[0].y == out[1].y);
        EXPECT_TRUE(out[0].u == out[1].u);
        EXPECT_TRUE(out[2].y == out[1].y);
        EXPECT_TRUE(out[3].u == out[2].u && out[3].v == out[2].v);
        const int he = c.height & ~1;
        for (int y = 0; y < he; y++)
            for (int x = 0; x < c.width; x++) {
                // Rows 4 and 5 of the I420 result, for example, are both compared with row 5 of
                // I422. The input chroma is the same in both rows of a pair, so a difference could
                // only come from the weights.
                ASSERT_EQ(out[2].At(x, y).u, out[1].At(x, y | 1).u) << x << "," << y;
                ASSERT_EQ(out[2].At(x, y).v, out[1].At(x, y | 1).v) << x << "," << y;
            }
    }
}

// Skin only in the last column and last row of a mask whose width is a
// multiple of 4: the pair kernels' start cell reads that sample again, not
// past the plane. A mask one sample wide: the per-pixel kernel's cell would
// start at column -1.
TEST(SkinComplexion, CellsAtTheMaskEdgeReadTheEdge) {
    Mask corner(16, 16);
    corner.At(15, 15) = 255;
    for (uint32_t f : {LMV_FMT_YUYV, LMV_FMT_NV12, LMV_FMT_I422}) {
        const Yuv444 out = Lift(f, 64, 64, corner);
        // Sample 15 covers pixels 60 to 63 at s 4. Full weight is expected up to the border, with
        // no ramp down, since the edge sample is its own neighbour.
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++)
                ASSERT_EQ(out.At(x, y).y, x >= 60 && y >= 60 ? 191 : 128) << FormatName(f) << " " << x << "," << y;
    }
    Mask narrow(1, 4, 255);
    for (uint32_t f : kHostFormats) {
        const Yuv444 out = Lift(f, 4, 16, narrow);
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 4; x++) ASSERT_EQ(out.At(x, y).y, 191) << FormatName(f) << " " << x << "," << y;
    }
}

TEST(SkinComplexion, EntryCodes) {
    Engine eng;
    const Yuv444 pic = VariedPicture(64, 48);
    HostImage img = Pack(pic, LMV_FMT_NV12);
    const HostImage before = img;
    Mask mask(16, 12, 255);
    eng.Input(img, mask);
    // Two records with equal contents. The checks below show the order of the codes: a different
    // size or format is reported as such, although the records are also separate.
    MrvImage v = MrvIndexView(img.image), w = v;
    EXPECT_EQ(MRV_SkinComplexion(nullptr, &v, &v, 0, 0), LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(MRV_SkinComplexion(eng.e, nullptr, &v, 0, 0), LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(MRV_SkinComplexion(eng.e, &v, nullptr, 0, 0), LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(MRV_SkinComplexion(eng.e, &v, &w, 0, 0), LMV_ERR_INVALID_PARAM);  // two records
    w.height = 40;
    EXPECT_EQ(MRV_SkinComplexion(eng.e, &v, &w, 0, 0), LMV_ERR_IMAGE_MISMATCH);
    w = v;
    w.format = MRV_IDX_NV21;
    EXPECT_EQ(MRV_SkinComplexion(eng.e, &v, &w, 0, 0), LMV_ERR_UNSUPPORTED_FORMAT);
    MrvImage gray{};  // what an unsupported public format arrives as
    gray.width = 64;
    gray.height = 48;
    gray.format = MRV_IDX_GRAY;
    EXPECT_EQ(MRV_SkinComplexion(eng.e, &gray, &gray, 0, 0), LMV_ERR_UNSUPPORTED_FORMAT);
    MrvImage bad = v;
    // Only the copy is altered, so v stays usable for the later cases. The second change makes the
    // luma pitch one byte shorter than the width of 64.
    bad.plane[1] = nullptr;
    EXPECT_EQ(MRV_SkinComplexion(eng.e, &bad, &bad, 0, 0), LMV_ERR_INVALID_PARAM);
    bad = v;
    bad.pitch[0] = 63;
    EXPECT_EQ(MRV_SkinComplexion(eng.e, &bad, &bad, 0, 0), LMV_ERR_INVALID_PARAM);
    // A scale below 1 in the engine: -2, nothing changed.
    eng.e->maskScale = 0;
    EXPECT_EQ(eng.Run(img), LMV_ERR_INVALID_PARAM);
    EXPECT_TRUE(img == before);
    // An all-zero mask: 0, unchanged.
    Mask empty(16, 12);
    eng.Input(img, empty);
    EXPECT_EQ(eng.Run(img), 0);
    EXPECT_TRUE(img == before);

    // No face on a per-face engine: detection's -905.
    Engine perFace(64u << 20, 0);
    MrvFaceList none{};
    // No mask is set on this engine, so the run has to go through detection, which has no face to
    // work with.
    ASSERT_EQ(MRV_SetInputImage(perFace.e, &v, &none), 0);
    EXPECT_EQ(MRV_SkinComplexion(perFace.e, &v, &v, 0, 0), LMV_ERR_NO_FACE);

    // A face on a blue picture: detection finds nothing (-1001), 0, unchanged.
    Engine blueEngine;
    const SyntheticFace face = LoadSyntheticFace();
    // The picture holds nothing but the background colour; the face exists only as the rectangle
    // and points in the list.
    HostImage blue = Pack(Yuv444(640, 480, FacePalette{}.background), LMV_FMT_YUYV);
    const HostImage blueBefore = blue;
    MrvImage bv = MrvIndexView(blue.image);
    LmvRect rect = face.rect;
    std::vector<LmvPoint> points(face.points16.begin(), face.points16.end());
    LmvPointGroup group{points.data(), 16};
    MrvFaceList faces{&rect, nullptr, &group, 1, 0};
    ASSERT_EQ(MRV_SetInputImage(blueEngine.e, &bv, &faces), 0);
    EXPECT_EQ(MRV_SkinComplexion(blueEngine.e, &bv, &bv, 0, 0), 0);
    EXPECT_TRUE(blue == blueBefore);
}

// Skin only in the last band, and skin across every band boundary.
TEST(SkinComplexion, WorkersEqualTheSerialRunAndShareTheScratch) {
    const Yuv444 pic = VariedPicture(320, 240);
    Mask lastBand(80, 60), across(80, 60);
    for (int y = 0; y < 60; y++)
        for (int x = 0; x < 80; x++) {
            // With four bands, 60 mask rows give 15 rows each, so the last band starts at row 45
            // and this skin lies wholly inside it. The other mask reaches over all the boundaries.
            if (y >= 48 && x > 10 && x < 70) lastBand.At(x, y) = (uint8_t)(100 + Hash(x, y) % 156);
            if (x > 5 && x < 75) across.At(x, y) = (uint8_t)(Hash(x, y) % 256);
        }
    for (Mask *mask : {&lastBand, &across}) {
        for (uint32_t f : {LMV_FMT_NV12, LMV_FMT_Y1VY0U, LMV_FMT_I444}) {
            Engine eng;
            HostImage first = Pack(pic, f);
            eng.Input(first, *mask);
            ASSERT_EQ(eng.Run(first), 0);
            // Makes sure the run changed something, so that the equalities below carry weight.
            EXPECT_FALSE(first == Pack(pic, f));
            // Block address and used bytes are noted after the first run; by then the block
            // exists, and later runs must neither move it nor add memory.
            const uint8_t *block = eng.e->scratchSlices[0];
            const uint64_t used = eng.mem.UsedBytes();
            HostImage again = Pack(pic, f);
            ASSERT_EQ(eng.Run(again), 0);
            EXPECT_TRUE(again == first);
            // Lowered again before any ASSERT can leave the test, otherwise a failure would make
            // all later tests run serially.
            g_serial = 1;
            HostImage serial = Pack(pic, f);
            const int32_t r = eng.Run(serial);
            g_serial = 0;
            ASSERT_EQ(r, 0);
            EXPECT_TRUE(serial == first) << FormatName(f);
            // Softening uses the same block; no new one is made.
            HostImage soft = Pack(pic, f);
            MrvImage sv = MrvIndexView(soft.image);
            ASSERT_EQ(TSS_SkinSoften(eng.e, &sv, &sv, 0, 0), 0);
            EXPECT_EQ(eng.e->scratchSlices[0], block);
            EXPECT_EQ(eng.mem.UsedBytes(), used);
        }
    }
    // The lower bands only: the first rows stay as they were.
    Engine eng;
    HostImage img = Pack(pic, LMV_FMT_NV12);
    eng.Input(img, lastBand);
    ASSERT_EQ(eng.Run(img), 0);
    const Yuv444 out = Unpack(img.image), in = Unpack(Pack(pic, LMV_FMT_NV12).image);
    // Row 180 is mask row 45 at s 4, the start of the last band.
    for (int y = 0; y < 180; y++)
        for (int x = 0; x < 320; x++) ASSERT_EQ(out.At(x, y).y, in.At(x, y).y) << x << "," << y;
}

TEST(SkinComplexion, FailuresReportNoMemoryAndLeaveFailingBandsUnchanged) {
    const Yuv444 pic = VariedPicture(160, 120);
    Mask mask(40, 30);
    for (int y = 0; y < 30; y++)
        for (int x = 4; x < 36; x++) mask.At(x, y) = (uint8_t)(60 + Hash(x, y) % 196);
    for (uint32_t f : {LMV_FMT_YUYV, LMV_FMT_I420, LMV_FMT_I444}) {
        SCOPED_TRACE(FormatName(f));
        HostImage reference = Pack(pic, f);
        // Unpacked before the reference run, because that run overwrites the picture. Together, in
        // and full give the two states a band may end in.
        const Yuv444 in = Unpack(reference.image);
        {
            Engine eng;
            eng.Input(reference, mask);
            ASSERT_EQ(eng.Run(reference), 0);
        }
        const Yuv444 full = Unpack(reference.image);
        // Makes allocation k fail, for k = 1, 2 and so on, until a run finishes with fewer than k
        // allocations; that run met no failure and has to equal the reference.
        for (int64_t k = 1;; k++) {
            // A new engine for every k: the scratch block outlives a run, so a reused engine would
            // allocate less and k would point at another allocation.
            Engine eng;
            HostImage img = Pack(pic, f);
            eng.Input(img, mask);
            const FailedRun run = RunFailingAt(k, [&] { return eng.Run(img); });
            const int32_t r = run.result;
            if (run.allocations < k) {
                EXPECT_EQ(r, 0);
                EXPECT_TRUE(img == reference);
                EXPECT_GT(k, 6);  // five band records, the block, the slice array, the pools, the band rows
                break;
            }
            ASSERT_EQ(r, LMV_ERR_NO_MEMORY) << k;
            // Every band either wrote all its rows or none.
            const Yuv444 out = Unpack(img.image);
            // Bands run independently, so some may have finished when another fails. A band that
            // is neither all old nor all new was stopped halfway, which is what must not happen.
            for (int band = 0; band < 4; band++) {
                bool same = true, done = true;
                // hb = 7 mask rows, 28 image rows; the last band takes the rest.
                for (int y = band * 28; y < (band < 3 ? band * 28 + 28 : 120); y++)
                    for (int x = 0; x < 160; x++) {
                        const Yuv o = out.At(x, y), a = in.At(x, y), b = full.At(x, y);
                        same = same && o.y == a.y && o.u == a.u && o.v == a.v;
                        done = done && o.y == b.y && o.u == b.u && o.v == b.v;
                    }
                EXPECT_TRUE(same || done) << k << " band " << band;
            }
            EXPECT_TRUE(eng.SlicesEmpty()) << k;
            // Ends the loop if the runs keep allocating and never get past k.
            ASSERT_LT(k, 100);
        }
    }
    // No worker pool, or one without slots: -201 before anything, unchanged.
    Engine eng;
    HostImage img = Pack(pic, LMV_FMT_NV12);
    const HostImage before = img;
    eng.Input(img, mask);
    const auto results = RunWithoutWorkers(eng.e, [&] { return eng.Run(img); });
    EXPECT_EQ(results.first, LMV_ERR_NO_MEMORY);
    EXPECT_EQ(results.second, LMV_ERR_NO_MEMORY);
    EXPECT_TRUE(img == before);
    // Still null, so the workers are checked before the scratch block is made.
    EXPECT_EQ(eng.e->scratchSlices, nullptr);
    // A block that does not fit: -201, unchanged; once room is made, it runs.
    void *hog = Mem_Alloc(eng.mem.get(), 20u << 20);
    ASSERT_NE(hog, nullptr);
    EXPECT_EQ(eng.Run(img), LMV_ERR_NO_MEMORY);
    EXPECT_TRUE(img == before);
    EXPECT_EQ(eng.e->scratchSlices, nullptr);
    Mem_Free(eng.mem.get(), hog);
    EXPECT_EQ(eng.Run(img), 0);
    EXPECT_FALSE(img == before);
}

}  // namespace
