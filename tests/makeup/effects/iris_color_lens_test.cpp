/*
 * Runs the iris recolouring and contact lens effects on painted two-iris scenes and checks status
 * codes, pixels and pool state. Most tests build a scene and a texture, snapshot the picture,
 * apply one effect straight to hand-made masks and compare the unpacked result with the snapshot.
 * The engine's public entry points are tried just on their early exits, since no detection has run
 * there. Smaller tests call the tone, table, alpha and pixel helpers with numbers worked out by
 * hand. Pool checks come after a call, so memory it kept would show.
 */
#include <gtest/gtest.h>

#include <functional>
#include <numeric>

#include "makeup/effects/iris_common.h"
#include "makeup/effects/iris_effects.h"
#include "makeup/pmr_engine.h"
#include "makeup/toolkit/pmr_convert.h"
#include "tests/makeup/effects/iris_scene.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/pool_inspector.h"

using iris_test::MeanIn;
using iris_test::Scene;
using iris_test::Texture;
using ternavo_test::TestPool;
using ternavo_test::Yuv444;

namespace {

constexpr PmrColor kBlue = 0xFF0000;  // B in bits 16-23

// The pitch is the width rounded up to a multiple of 4, so 30 pixels would take 32 bytes a row.
Texture Gray(int w, int h, uint8_t fill) { return Texture(PMR_FMT_PLANES1, w, h, (w + 3) & ~3, fill); }
Texture Colour(int w, int h, uint8_t b0, uint8_t b1, uint8_t b2) {
    // Three bytes a pixel, then rounded up to 4: 16 pixels give 48 bytes, 5 pixels give 16.
    Texture t(PMR_FMT_COLOR24, w, h, (3 * w + 3) & ~3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            t.at(x, y, 0, 3) = b0;
            t.at(x, y, 1, 3) = b1;
            t.at(x, y, 2, 3) = b2;
        }
    return t;
}

// ExpectUntouched gives each case a scene of its own, so a case that did write could not spoil the
// next one.
TEST(IrisEffects, RefusalsLeaveTheImageAlone) {
    TestPool pool(1 << 20);
    Texture gray = Gray(16, 16, 0), colour = Colour(16, 16, 10, 20, 30);
    // The empty texture still has a non-null plane pointer, because Texture adds 16 spare bytes.
    // Its refusal therefore has to come from the zero format or size.
    Texture planes3(PMR_FMT_PLANES3, 16, 16, 16), empty(0, 0, 0, 4);
    struct Case {
        const char *name;
        // The scene is a parameter because it is rebuilt for each case, while the pool and
        // textures are captured by reference and shared.
        std::function<int32_t(Scene &)> call;
        int32_t expected;
    } cases[] = {
        {"iris: no texture", [&](Scene &s) { return PmrIrisColor_Apply(pool.get(), &s.img, s.masks, &s.t, &empty.model, kBlue, 50); }, PMR_ERR_NO_MODEL},
        {"iris: colour texture", [&](Scene &s) { return PmrIrisColor_Apply(pool.get(), &s.img, s.masks, &s.t, &colour.model, kBlue, 50); }, PMR_ERR_BAD_MODEL_CHANNELS},
        {"iris: no masks", [&](Scene &s) { return PmrIrisColor_Apply(pool.get(), &s.img, nullptr, &s.t, &gray.model, kBlue, 50); }, LMV_ERR_INVALID_PARAM},
        {"iris: level 0", [&](Scene &s) { return PmrIrisColor_Apply(pool.get(), &s.img, s.masks, &s.t, &gray.model, kBlue, 0); }, 0},
        {"lens: no texture", [&](Scene &s) { return PmrLens_Apply(pool.get(), &s.img, s.masks, &s.t, &empty.model, 50, 0); }, PMR_ERR_NO_MODEL},
        {"lens: gray texture", [&](Scene &s) { return PmrLens_Apply(pool.get(), &s.img, s.masks, &s.t, &gray.model, 50, 0); }, PMR_ERR_BAD_MODEL_CHANNELS},
        {"lens: three gray planes", [&](Scene &s) { return PmrLens_Apply(pool.get(), &s.img, s.masks, &s.t, &planes3.model, 50, 0); }, PMR_ERR_BAD_MODEL_CHANNELS},
        {"lens: level 1", [&](Scene &s) { return PmrLens_Apply(pool.get(), &s.img, s.masks, &s.t, &colour.model, 1, 0); }, 0},
        {"lens: no masks", [&](Scene &s) { return PmrLens_Apply(pool.get(), &s.img, nullptr, &s.t, &colour.model, 50, 0); }, LMV_ERR_INVALID_PARAM},
    };
    for (const Case &c : cases) iris_test::ExpectUntouched(pool, c.name, c.expected, c.call);
}

// Status order at the public entries: null arguments are refused first, and a level of 0 or less
// then ends the call with 0.
TEST(IrisEffects, EntriesBeforeDetection) {
    TestPool pool(1 << 20);
    PmrEngine *e = nullptr;
    ASSERT_EQ(PMR_InitialEngine(pool.get(), &e), 0);
    Scene s = iris_test::TwoEyes(LMV_FMT_I444);
    PmrImage api = s.img;
    // The scene's own view carries the internal format code, but the public entries are given the
    // PMR_API_ one. Only this copy is relabelled.
    api.format = PMR_API_I444;
    const ternavo_test::HostImage before = s.host;
    for (auto effect : {PMR_IrisColor, PMR_ContactLen, PMR_CatchLight}) {
        EXPECT_EQ(effect(nullptr, &api, 0, 0), LMV_ERR_INVALID_PARAM);
        EXPECT_EQ(effect(e, nullptr, 0, 0), LMV_ERR_INVALID_PARAM);
    }
    // Level 0 returns before any detection runs: no image was ever given.
    e->irisColor.intensity = 0;
    e->lens.intensity = 0;
    // A negative level has to behave like 0 and not be refused.
    e->catchLight.intensity = -5;
    EXPECT_EQ(PMR_IrisColor(e, &api, 0, 0), 0);
    EXPECT_EQ(PMR_ContactLen(e, &api, 0, 0), 0);
    EXPECT_EQ(PMR_CatchLight(e, &api, 0, 0), 0);
    // Still null, so none of the three calls stored iris masks in the engine.
    EXPECT_EQ(e->iris.irisMasks, nullptr);
    EXPECT_TRUE(s.host == before);
    // The engine was set up from this pool, so it must be torn down before the pool can be
    // expected whole.
    PMR_UninitialEngine(e);
    EXPECT_TRUE(pool.Whole());
}

TEST(IrisColor, BlueThroughADarkTextureOnEveryPairFamily) {
    // The colour is converted with the library's own routine, so the bounds below follow its
    // rounding.
    const uint32_t ycc = PmrConv_ColorToYCbCr(kBlue);
    const int cbBlue = core::C1(ycc), crBlue = core::C2(ycc);
    for (uint32_t fmt : {LMV_FMT_I444, LMV_FMT_YUYV, LMV_FMT_I420, LMV_FMT_NV12, LMV_FMT_Y1VY0U}) {
        SCOPED_TRACE(ternavo_test::FormatName(fmt));
        TestPool pool(1 << 20);
        Scene s = iris_test::TwoEyes(fmt);
        const Yuv444 before = s.Picture();
        Texture tex = Gray(32, 32, 0);
        ASSERT_EQ(PmrIrisColor_Apply(pool.get(), &s.img, s.masks, &s.t, &tex.model, kBlue, 80), 0);
        const Yuv444 after = s.Picture();
        for (const LmvPoint &c : s.centres) {
            // Radius 15 inside an iris of radius 20 keeps the rim, where iris and ground mix, out
            // of the means.
            const auto b = MeanIn(before, c, 15), a = MeanIn(after, c, 15);
            EXPECT_GT(a.u, b.u + 20);
            // The blend may approach the target Cb but must not overshoot it.
            EXPECT_LE(a.u, cbBlue);
            // Cr is compared by distance because the target may lie on either side of the start
            // value.
            EXPECT_LT(std::abs(a.v - crBlue), std::abs(b.v - crBlue));
        }
        // I420 and NV12 share a chroma sample over 2 x 2 pixels, so a change may spill further
        // past the footprint than in the other formats.
        const int grow = fmt == LMV_FMT_I420 || fmt == LMV_FMT_NV12 ? 2 : 1;
        EXPECT_EQ(iris_test::ChangedOutside(before, after, s, grow), 0);
        EXPECT_TRUE(pool.Whole());
    }
}

// The histogram has all its weight in one bin, first the darkest used and then bin 168, which
// pushes the derived values to their limits.
TEST(IrisColor, ToneValuesAtTheEnds) {
    int32_t hist[512] = {};
    hist[0] = 100;
    const PmrToneValues dark = PmrIrisColor_ToneValues(hist, 0);
    EXPECT_EQ(dark.lo, 0);
    EXPECT_EQ(dark.hi, 15);
    EXPECT_EQ(dark.m0, 0);
    // Eight (x, y) pairs laid flat: (0, 0), (0, 0), (100, 50), (120, 120), (160, 190), (190, 220),
    // (245, 250), (255, 255). This is the point layout PmrMath_PiecewiseLut takes.
    const int32_t expected[16] = {0, 0, 0, 0, 100, 50, 120, 120, 160, 190, 190, 220, 245, 250, 255, 255};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(dark.points[i], expected[i]) << i;
    hist[0] = 0;
    hist[168] = 100;
    const PmrToneValues bright = PmrIrisColor_ToneValues(hist, 168);
    // hi may pass the byte range, here 257, while m2, hm and v stop at 255.
    EXPECT_EQ(bright.hi, 257);
    EXPECT_EQ(bright.m2, 255);
    EXPECT_EQ(bright.hm, 255);
    EXPECT_EQ(bright.v, 255);
}

TEST(IrisColor, PiecewiseTableAndItsSmoothing) {
    int32_t table[300];
    const int32_t line[4] = {0, 0, 255, 255};
    // Two points, (0, 0) and (255, 255), over 256 entries must give the identity.
    ASSERT_EQ(PmrMath_PiecewiseLut(table, 2, 256, line), 0);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(table[i], i) << i;
    // Smoothing works in place. On the identity it leaves entries 0 to 254 alone and lowers the
    // last from 255 to 254.
    PmrIrisColor_SmoothTable(table);
    for (int i = 0; i < 255; ++i) ASSERT_EQ(table[i], i) << i;
    EXPECT_EQ(table[255], 254);
    // Points need not increase: each entry takes the first point at or past it.
    const int32_t back[8] = {0, 0, 200, 100, 100, 200, 255, 255};
    // The x values run 0, 200, 100, 255. Entry 150 stops at the point with x = 200, though a
    // smaller x follows it. The checks ask only for a zero start and no negative entry.
    PmrMath_PiecewiseLut(table, 4, 256, back);
    for (int i = 1; i < 256; ++i) EXPECT_GE(table[i], 0);
    EXPECT_EQ(table[0], 0);
}

TEST(IrisColor, AlphaFromBrightness) {
    Scene s = iris_test::TwoEyes(LMV_FMT_I444);
    // The masks cover irises of luma 50, so 200 is a fixed fallback and not a measurement, even
    // though the ground is also 200.
    EXPECT_EQ(PmrIris_MeanLuminance(&s.img, s.masks, &s.t), 200);  // no luma reader for 4:4:4
    // Neighbouring levels pin the step: 79 gives 180 and 78 gives 177.
    EXPECT_EQ(PmrIrisColor_Alpha(200, 79), 180);
    EXPECT_EQ(PmrIrisColor_Alpha(200, 78), 177);
    EXPECT_EQ(PmrIrisColor_Alpha(255, 1000), 180);  // levels clamp to 100
}

TEST(IrisColor, SecondEyeTakesTheMirroredTexture) {
    TestPool pool(1 << 20);
    Scene s = iris_test::TwoEyes(LMV_FMT_I444);
    const Yuv444 before = s.Picture();
    // Dark left half, white right half. Dark texels let more colour through, so the side with the
    // larger Cb gain shows which way round the texture lies.
    Texture tex = Gray(32, 32, 255);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x) tex.at(x, y) = 0;
    ASSERT_EQ(PmrIrisColor_Apply(pool.get(), &s.img, s.masks, &s.t, &tex.model, kBlue, 80), 0);
    const Yuv444 after = s.Picture();
    // Both filters skip the five columns from -2 to 2, where the texture's seam falls.
    auto left = [](int dx) { return dx < -2; };
    auto right = [](int dx) { return dx > 2; };
    // Indexed by eye, then by side (0 left, 1 right); each entry is the rise in mean Cb.
    const double gain[2][2] = {
        {MeanIn(after, s.centres[0], 15, left).u - MeanIn(before, s.centres[0], 15, left).u,
         MeanIn(after, s.centres[0], 15, right).u - MeanIn(before, s.centres[0], 15, right).u},
        {MeanIn(after, s.centres[1], 15, left).u - MeanIn(before, s.centres[1], 15, left).u,
         MeanIn(after, s.centres[1], 15, right).u - MeanIn(before, s.centres[1], 15, right).u}};
    EXPECT_GT(gain[0][0], gain[0][1] + 20);
    // The second eye gains more on its right, the reverse of the first, which is what mirroring
    // means here.
    EXPECT_GT(gain[1][1], gain[1][0] + 20);
    EXPECT_TRUE(pool.Whole());
}

TEST(IrisColor, ToneCurveRefusesNonLumaImagesUntouched) {
    TestPool pool(1 << 16);
    Scene s = iris_test::TwoEyes(LMV_FMT_I444);
    // Only the format code changes; the planes behind it stay 4:4:4. The refusal must come before
    // any byte is written.
    s.img.format = PMR_FMT_COLOR24;
    const ternavo_test::HostImage before = s.host;
    Texture tex = Gray(8, 8, 0);
    EXPECT_EQ(PmrIrisColor_Apply(pool.get(), &s.img, s.masks, &s.t, &tex.model, kBlue, 50),
              LMV_ERR_UNSUPPORTED_FORMAT);
    EXPECT_TRUE(s.host == before);
    EXPECT_TRUE(pool.Whole());
}

// 4 x 2 I420: one chroma row shared by both luma rows, blended from row 0,
// then again from row 1 starting at row 0's result.
TEST(ContactLens, SharedChromaBlendsOncePerLumaRow) {
    TestPool pool(1 << 16);
    Scene s = iris_test::MakeScene(LMV_FMT_I420, 4, 2, {LmvPoint{2, 1}, LmvPoint{2, 1}}, 0, 100, 100, 50, 60);
    for (int e = 0; e < 2; ++e) {
        // Replaces the disc masks of MakeScene with one even mask over the whole 4 x 2 image, so
        // each pixel gets the same weight.
        s.data[e].assign(4 * 2, 128);
        s.masks[e] = PmrIrisMask{0, s.data[e].data(), 0, 0, 4, 2};
    }
    std::fill(s.data[1].begin(), s.data[1].end(), 0);  // the second eye changes nothing
    Texture tex = Colour(4, 2, 40, 90, 200);
    // The texture's first byte goes to bits 16-23 and its third to the low bits, matching the
    // order PmrColor uses.
    const uint32_t texel = PmrConv_ColorToYCbCr((40u << 16) | (90u << 8) | 200u);
    ASSERT_EQ(PmrLens_Apply(pool.get(), &s.img, s.masks, &s.t, &tex.model, 100, 1), 0);
    const int a = 128;  // mask 128, s2 256
    // Rounded blend of texel t over image value c. With a = 128 it is their mean: t = 100 and c =
    // 50 give (12800 + 6400 + 128) >> 8 = 75.
    auto blend = [a](int t, int c) { return (t * a + c * (256 - a) + 128) >> 8; };
    // State after luma row 0. Blending again from here, as the checks below do, takes chroma about
    // three quarters of the way to the texel.
    const int cb1 = blend(core::C1(texel), 50), cr1 = blend(core::C2(texel), 60);
    const uint8_t *u = s.host.image.plane[1], *v = s.host.image.plane[2];
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(u[i], blend(core::C1(texel), cb1)) << i;
        EXPECT_EQ(v[i], blend(core::C2(texel), cr1)) << i;
    }
    // A luma sample belongs to one row only, so it is blended once, about halfway.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(s.host.image.plane[0][y * s.host.image.pitch[0] + x], blend(core::C0(texel), 100));
    EXPECT_TRUE(pool.Whole());
}

TEST(ContactLens, NormalModeDarkensThePupilActualModeKeepsTheTexel) {
    Texture tex = Colour(32, 32, 60, 120, 180);
    const int texelY = core::C0(PmrConv_ColorToYCbCr((60u << 16) | (120u << 8) | 180u));
    for (int actual : {0, 1}) {
        SCOPED_TRACE(actual);
        TestPool pool(1 << 20);
        Scene s = iris_test::TwoEyes(LMV_FMT_I444);
        const Yuv444 before = s.Picture();
        ASSERT_EQ(PmrLens_Apply(pool.get(), &s.img, s.masks, &s.t, &tex.model, 100, actual), 0);
        const Yuv444 after = s.Picture();
        for (const LmvPoint &c : s.centres) {
            if (!actual) {
                // In normal mode the texel's luma is scaled by the distance from the centre, so at
                // full level the centre itself goes black.
                EXPECT_EQ(after.At(c.x, c.y).y, 0);
                continue;
            }
            for (int dy = -14; dy <= 14; ++dy)
                for (int dx = -14; dx <= 14; ++dx) {
                    // Radius 14 stays well inside the mask disc of 20, so its rim has no say in
                    // the result.
                    if (dx * dx + dy * dy > 14 * 14) continue;
                    ASSERT_LE(std::abs(after.At(c.x + dx, c.y + dy).y - texelY), 1);
                }
        }
        EXPECT_EQ(iris_test::ChangedOutside(before, after, s, 1), 0);
        EXPECT_TRUE(pool.Whole());
    }
}

// Unlike the iris colour, the lens is not mirrored for the second eye.
TEST(ContactLens, BothEyesShowTheTextureTheSameWayRound) {
    for (uint32_t fmt : {LMV_FMT_I444, LMV_FMT_YUYV, LMV_FMT_I420}) {
        SCOPED_TRACE(ternavo_test::FormatName(fmt));
        TestPool pool(1 << 20);
        Scene s = iris_test::TwoEyes(fmt);
        Texture tex = Colour(32, 32, 250, 250, 250);
        // Left half near black, right half near white, so the orientation shows as a large luma
        // difference.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 16; ++x) tex.at(x, y, 0, 3) = tex.at(x, y, 1, 3) = tex.at(x, y, 2, 3) = 10;
        ASSERT_EQ(PmrLens_Apply(pool.get(), &s.img, s.masks, &s.t, &tex.model, 100, 1), 0);
        const Yuv444 after = s.Picture();
        for (const LmvPoint &c : s.centres)
            EXPECT_LT(MeanIn(after, c, 15, [](int dx) { return dx < -2; }).y + 100,
                      MeanIn(after, c, 15, [](int dx) { return dx > 2; }).y);
        EXPECT_TRUE(pool.Whole());
    }
}

TEST(ContactLens, BrightTexelsBeyondTheRadiusDoNotWrap) {
    // 250 * 61 / 50 is 305, which must be held at 255; cut to a byte it would become 49 and leave
    // a dark speck.
    EXPECT_EQ(PmrLens_PixelLuma(200, 250, 61, 50, 255, 0), 255);
    // Near the centre the scaled texel is also quartered: 250 * 10 / 50 = 50, then 12, and the
    // blend over 200 gives 13.
    EXPECT_EQ(PmrLens_PixelLuma(200, 250, 10, 50, 255, 0), ((250 * 10 / 50 / 4) * 255 + 200 + 128) >> 8);
    // Counts the pixels really checked over both angles, so the test cannot pass on an empty set.
    int far = 0;
    for (double degrees : {0.0, 30.0}) {
        SCOPED_TRACE(degrees);
        TestPool pool(1 << 20);
        Scene s = iris_test::MakeScene(LMV_FMT_YUYV, 200, 100, {LmvPoint{51, 50}, LmvPoint{151, 50}}, 20, 200, 50,
                                       128, 128, iris_test::Turned(degrees));
        // Even-sided masks: the pair start and the rounded centre put some
        // mask pixels at or past the radius.
        for (int e = 0; e < 2; ++e) {
            const LmvPoint c = PmrEye_ImageToPatch(s.centres[e].x, s.centres[e].y, &s.t);
            // A full square instead of a disc: its corners lie about 28 from the centre, past the
            // iris radius of 20.
            s.data[e].assign(40 * 40, 255);
            s.masks[e] = PmrIrisMask{0, s.data[e].data(), c.x - 20, c.y - 20, c.x + 20, c.y + 20};
        }
        const Yuv444 before = s.Picture();
        Texture tex = Colour(32, 32, 255, 255, 255);
        ASSERT_EQ(PmrLens_Apply(pool.get(), &s.img, s.masks, &s.t, &tex.model, 100, 0), 0);
        const Yuv444 after = s.Picture();
        for (int e = 0; e < 2; ++e) {
            PmrIrisFootprint f;
            ASSERT_TRUE(PmrIris_Footprint(&s.masks[e], &s.t, &f));
            for (int y = f.cy - f.hh; y < f.cy + f.hh; ++y)
                for (int x = (f.cx - f.hw) & ~1; x < f.cx + f.hw; ++x) {
                    const int64_t d2 = int64_t{x - f.cx} * (x - f.cx) + int64_t{y - f.cy} * (y - f.cy);
                    // Skips pixels inside the radius and those for which the mask has no sample,
                    // reported as a negative value.
                    if (d2 < f.r2 || PmrIris_MaskSampleAt(&s.masks[e], &s.t, x, y) < 0) continue;
                    ++far;
                    // A white texel must not darken anything out here, so a drop in luma would
                    // mean a wrapped value.
                    EXPECT_GE(after.At(x, y).y, before.At(x, y).y) << x << "," << y;
                }
        }
        EXPECT_TRUE(pool.Whole());
    }
    EXPECT_GT(far, 0);
}

TEST(ContactLens, LowestLevelMovesByOne) {
    TestPool pool(1 << 20);
    Scene s = iris_test::TwoEyes(LMV_FMT_I444);
    const Yuv444 before = s.Picture();
    Texture tex = Colour(32, 32, 60, 120, 180);
    // Level 2 is the lowest that paints, as level 1 returns 0 without touching the image.
    ASSERT_EQ(PmrLens_Apply(pool.get(), &s.img, s.masks, &s.t, &tex.model, 2, 0), 0);
    const Yuv444 after = s.Picture();
    int moved = 0, most = 0;
    for (int i = 0; i < after.width * after.height; ++i) {
        const int d = std::abs(after.y[i] - before.y[i]);
        moved += d > 0;
        most = std::max(most, d);
    }
    EXPECT_GT(moved, 0);
    // Together with the check above: something moves, and no luma moves by more than one step.
    EXPECT_EQ(most, 1);
    EXPECT_TRUE(pool.Whole());
}

}  // namespace
