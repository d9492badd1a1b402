/*
 * Checks lipstick, gloss and lip tattoo painting, from the engine's entry points down to single
 * steps such as anchor choice, hard light and mask fading. Entry tests set levels and templates on
 * a synthetic face engine, run an effect and compare the host image before and after. The lip mask
 * cached in the engine links many of them: an effect builds and clips it, and the tests then read
 * it to know where paint was allowed. Step tests use tiny hand-made images whose results can be
 * worked out on paper. The last test fails one allocation after another and expects the picture
 * unchanged whenever a run reports the failure.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "makeup/effects/lips.h"
#include "makeup/regions.h"
#include "makeup/toolkit/pmr_image.h"
#include "tests/makeup/effects/face_engine.h"
#include "tests/support/failure_hook.h"

namespace ternavo_test {
namespace {

// Reads a mask by image coordinates. The rectangle excludes right and bottom, rows are pitch bytes
// apart, and anything outside counts as 0, so callers can scan a whole picture without clipping.
uint8_t MaskAt(const LmvMask &m, int32_t x, int32_t y) {
    if (x < m.left || x >= m.right || y < m.top || y >= m.bottom) return 0;
    return m.data[(y - m.top) * m.pitch + (x - m.left)];
}

// The lips a little red on a flat skin, so colour moves are easy to see.
Yuv444 FlatLips(const FacePalette &palette = {}) { return SyntheticPicture(palette); }

TEST(LipEffects, EntryChecks) {
    PlanesTemplate tattoo = TattooTemplate();
    struct Case {
        const char *name;
        int32_t want;
        // Whether the host image must differ after the run; it is checked in both directions, so a
        // success that paints nothing also fails.
        bool changes;
        // A plain function pointer accepts only lambdas without captures, which is why the tattoo
        // template is passed in as a parameter.
        void (*setup)(FaceEngine &f, PlanesTemplate &t);
        int32_t (*run)(PmrEngine *, const PmrImage *, int32_t, int32_t);
    };
    // The first two cases also set all levels to 0 and still expect -1203, so missing lip points
    // are reported before the level 0 exit is taken.
    const Case cases[] = {
        {"no lip points, lipstick", -1203, false,
         [](FaceEngine &f, PlanesTemplate &) { f.e->geometry.lipMode = 0, f.AllLevelsZero(); }, PMR_LipStick},
        {"no lip points, tattoo", -1203, false,
         [](FaceEngine &f, PlanesTemplate &) { f.e->geometry.lipMode = 0, f.AllLevelsZero(); }, PMR_LipTattoos},
        {"all lip levels 0", 0, false, [](FaceEngine &f, PlanesTemplate &) { f.AllLevelsZero(); }, PMR_LipStick},
        {"gloss 0, no gloss template", 0, true,
         [](FaceEngine &f, PlanesTemplate &) { f.AllLevelsZero(), f.e->lip.lipStickIntensity = 80; }, PMR_LipStick},
        {"no tattoo template", -1506, false,
         [](FaceEngine &f, PlanesTemplate &) { f.e->lip.tattooIntensity = 50; }, PMR_LipTattoos},
        {"tattoo with 5 anchors", -1202, false,
         [](FaceEngine &f, PlanesTemplate &t) {
             f.e->lip.tattooIntensity = 50;
             f.e->lip.tattooModel = t.Model();
             // One short of the six anchors that the lips use.
             f.e->lip.tattooModel.anchorCount = 5;
         },
         PMR_LipTattoos},
        {"gray tattoo", -1501, false,
         [](FaceEngine &f, PlanesTemplate &t) {
             f.e->lip.tattooIntensity = 50;
             f.e->lip.tattooModel = t.Model();
             // Only the format code is changed, so the refusal has to rest on it and not on the
             // template's data.
             f.e->lip.tattooModel.format = PMR_FMT_PLANES1;
         },
         PMR_LipTattoos},
        {"tattoo", 0, true,
         [](FaceEngine &f, PlanesTemplate &t) {
             f.e->lip.tattooIntensity = 100;
             f.e->lip.tattooModel = t.Model();
         },
         PMR_LipTattoos},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FaceEngine f(LMV_FMT_I444, FlatLips());
        c.setup(f, tattoo);
        // Taken after setup, so that only the run itself can make a difference.
        const HostImage before = f.host;
        // Zero makes no allocation fail, as the painting cases still succeed. The call sits right
        // before the run because the allocation count is read after it.
        FailAllocationAt(0);
        EXPECT_EQ(c.run(f.e, &f.image, 0, 0), c.want);
        // With nothing to paint the call must stop before any work: no allocation and no cached
        // mask.
        if (std::strcmp(c.name, "all lip levels 0") == 0) {
            EXPECT_EQ(AllocationCount(), 0);
            EXPECT_EQ(f.e->lipMask.data, nullptr);
        }
        EXPECT_EQ(!(before == f.host), c.changes);
    }
    EXPECT_EQ(PMR_LipStick(nullptr, nullptr, 0, 0), -2);
    EXPECT_EQ(PMR_LipTattoos(nullptr, nullptr, 0, 0), -2);
}

TEST(LipStick, OnlySmoothingBuildsAndClipsTheMaskAndPaintsNothing) {
    FaceEngine f(LMV_FMT_I444);
    f.AllLevelsZero();
    // Smoothing alone counts as a level above 0, so the mask is built, but this entry paints no
    // colour for it.
    f.e->lip.smoothIntensity = 30;
    const HostImage before = f.host;
    ASSERT_EQ(PMR_LipStick(f.e, &f.image, 0, 0), 0);
    EXPECT_NE(f.e->lipMask.data, nullptr);
    EXPECT_TRUE(before == f.host);
}

// A lip mask past the left and top edges: clipped in place, the sample over
// (0, 0) first, and freed whole when the cache is dropped.
TEST(LipStick, ClippedMaskKeepsItsSamplesAndIsFreedWhole) {
    FaceEngine f(LMV_FMT_I444);
    // Left corner and top of the upper lip on the image's edges: the
    // grown mask reaches past both edges.
    SyntheticFace moved = MoveFace(f.face, 1.0, -f.face.points[75].x, -f.face.points[78].y);
    // The shift puts point 75 at x = 0 and point 78 at y = 0, with the scale left at 1.
    f.SetLips(moved.points.data());
    LmvMask full{};
    ASSERT_EQ(PMR_GetLipMask(f.e, &full), 0);
    // Precondition of the test: without an overhang on both edges there would be nothing to clip.
    ASSERT_LT(full.left, 0);
    ASSERT_LT(full.top, 0);
    // Both samples are read now because the clip moves bytes within the buffer, after which the
    // old rectangle in full no longer describes them. The one at (3, 7) also covers rows and
    // columns other than the first.
    const uint8_t at00 = MaskAt(full, 0, 0), at37 = MaskAt(full, 3, 7);
    f.AllLevelsZero();
    f.e->lip.lipStickIntensity = 60;
    ASSERT_EQ(PMR_LipStick(f.e, &f.image, 0, 0), 0);
    LmvMask clipped{};
    ASSERT_EQ(PMR_GetLipMask(f.e, &clipped), 0);  // the clipped record is the cache
    EXPECT_EQ(clipped.left, 0);
    EXPECT_EQ(clipped.top, 0);
    // After the clip the buffer starts with the sample over pixel (0, 0), which used to lie some
    // rows and columns further in.
    EXPECT_EQ(clipped.data[0], at00);
    EXPECT_EQ(MaskAt(clipped, 3, 7), at37);
    moved.points[84].y += 3;  // a lip point moves: the cache goes
    f.SetLips(moved.points.data());
    // Changing the lip points drops the cached mask at once, so a stale outline cannot be used for
    // the next paint.
    EXPECT_EQ(f.e->lipMask.data, nullptr);
    ASSERT_EQ(PMR_LipStick(f.e, &f.image, 0, 0), 0);  // clipped again, freed by UninitialEngine
}

// A clip that leaves nothing over the image moves nothing and paints nothing.
TEST(LipStick, MaskOffTheImagePaintsNothing) {
    FaceEngine f(LMV_FMT_I444);
    // A shift of 2000 to the right carries the whole mask past the image. The call still returns
    // 0, as an empty clip is no error.
    const SyntheticFace moved = MoveFace(f.face, 1.0, 2000, 0);
    f.SetLips(moved.points.data());
    const HostImage before = f.host;
    ASSERT_EQ(PMR_LipStick(f.e, &f.image, 0, 0), 0);
    EXPECT_TRUE(before == f.host);
}

TEST(LipAnchors, ModesAndContourRules) {
    LmvPoint lip6[6] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}}, out[6] = {};
    LmvPoint lip14[14] = {};
    // Mode 2 copies the six points as they are and reads no contour, so null contours are fine.
    EXPECT_EQ(PmrRegion_LipAnchors(lip14, lip6, 2, nullptr, 0, nullptr, 0, out), 0);
    EXPECT_EQ(std::memcmp(out, lip6, sizeof out), 0);
    LmvPoint untouched[6] = {};
    // An unknown mode gives -4 and leaves the output alone.
    EXPECT_EQ(PmrRegion_LipAnchors(lip14, lip6, 4, nullptr, 0, nullptr, 0, untouched), -4);
    EXPECT_EQ(untouched[0].x, 0);

    // Corners (0, 0) and (100, 0); P12 (40, 20), P13 (60, 20).
    for (int k = 0; k < 14; ++k) lip14[k] = {k, k};
    lip14[0] = {0, 0}, lip14[4] = {100, 0}, lip14[12] = {40, 20}, lip14[13] = {60, 20};
    auto fixed = [](std::vector<LmvPoint> v) {
        // Contour points carry 15 fractional bits. The extra 5 checks that the fraction is
        // dropped: 10 * 32768 + 5 is still 10.
        for (LmvPoint &p : v) p = {p.x * 32768 + 5, p.y * 32768 + 5};  // truncated away again
        return v;
    };
    // Nothing below the corner line: P0; no P12/P13 on the inner contour: M.
    std::vector<LmvPoint> outer = fixed({{10, -5}, {50, -9}}), inner = fixed({{45, 18}, {55, 22}});
    // Both outer points have negative y, which is above the corner line y = 0, so anchor 3 falls
    // back to P0. Anchor 5 becomes the midpoint of P12 and P13, ((40 + 60) / 2, 20).
    ASSERT_EQ(PmrRegion_LipAnchors(lip14, lip6, 3, outer.data(), 2, inner.data(), 2, out), 0);
    EXPECT_EQ(out[3].x, 0);
    EXPECT_EQ(out[3].y, 0);
    EXPECT_EQ(out[5].x, 50);
    EXPECT_EQ(out[5].y, 20);
    // The other four anchors come straight from the 14 points: 0, 2, 4 and 9.
    EXPECT_EQ(out[0].x, lip14[0].x);
    EXPECT_EQ(out[1].x, lip14[2].x);
    EXPECT_EQ(out[2].x, lip14[4].x);
    EXPECT_EQ(out[4].x, lip14[9].x);
    // Farthest below wins, the later point on a tie.
    outer = fixed({{20, 30}, {30, 40}, {70, 40}, {80, 10}});
    // The section between P12 (index 1) and P13 (index 4): (49, 26) and
    // (51, 27) are equally near the bisector x = 50; the earlier wins.
    inner = fixed({{0, 0}, {40, 20}, {49, 26}, {51, 27}, {60, 20}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}});
    // The matches at 1 and 4 span 3 of 10 points, less than half, so the stretch between them is
    // searched as it is.
    ASSERT_EQ(PmrRegion_LipAnchors(lip14, lip6, 3, outer.data(), 4, inner.data(), 10, out), 0);
    EXPECT_EQ(out[3].x, 70);
    EXPECT_EQ(out[3].y, 40);
    EXPECT_EQ(out[5].x, 49);
    EXPECT_EQ(out[5].y, 26);
    // Reversed: matches at 1 and 8 of 10 span more than half, so the section
    // becomes 2..9, where (50, 30) lies.
    inner = fixed({{0, 0}, {40, 20}, {47, 25}, {0, 0}, {0, 0}, {0, 0}, {50, 30}, {0, 0}, {60, 20}, {0, 0}});
    // In the reversed section (47, 25) lies 3 from the bisector x = 50 and (50, 30) lies on it, so
    // the latter wins.
    ASSERT_EQ(PmrRegion_LipAnchors(lip14, lip6, 3, outer.data(), 4, inner.data(), 10, out), 0);
    EXPECT_EQ(out[5].x, 50);
    EXPECT_EQ(out[5].y, 30);
}

// Holds chroma sums and a count. Only moved counts its pixels, and that count divides the start
// sums too, since both are gathered over the same pixels.
struct LumaChroma {
    double cb = 0, cr = 0;
    int64_t n = 0;
};

TEST(LipStick, PaintsOnlyUnderTheMaskTowardTheColour) {
    for (uint32_t format : {LMV_FMT_I444, LMV_FMT_YUYV}) {
        SCOPED_TRACE(FormatName(format));
        FaceEngine f(format);
        f.AllLevelsZero();
        f.e->lip.lipStickIntensity = 80;
        // Green sits in bits 8-15: 0xC0 is 192, the value given to YuvFromRgb below.
        f.e->lip.lipStickColor = 0x00C000;  // green
        const Yuv444 before = Unpack(*f.host.get());
        ASSERT_EQ(PMR_LipStick(f.e, &f.image, 0, 0), 0);
        const Yuv444 after = Unpack(*f.host.get());
        // Read after the run, so this is the clipped mask that was painted with.
        const LmvMask m = f.e->lipMask;
        // A YUYV pair shares its chroma, so paint may reach the other half of a pair: a mask from
        // 41 to 61 may touch 40 to 62.
        const int32_t left = format == LMV_FMT_YUYV ? m.left & ~1 : m.left;
        const int32_t right = format == LMV_FMT_YUYV ? (m.right + 1) & ~1 : m.right;
        const Yuv g = YuvFromRgb(0, 192, 0);
        LumaChroma moved, start;
        for (int y = 0; y < before.height; ++y)
            for (int x = 0; x < before.width; ++x) {
                const Yuv a = before.At(x, y), b = after.At(x, y);
                const bool inside = x >= left && x < right && y >= m.top && y < m.bottom;
                // In 4:4:4 a zero sample inside the rectangle must protect its pixel. In YUYV it
                // need not, because the neighbour in the pair can change the shared chroma.
                if (!inside || (format == LMV_FMT_I444 && MaskAt(m, x, y) == 0)) {
                    ASSERT_TRUE(a.y == b.y && a.u == b.u && a.v == b.v) << x << "," << y;
                } else if (MaskAt(m, x, y) >= 128) {
                    start.cb += a.u, start.cr += a.v, moved.cb += b.u, moved.cr += b.v, ++moved.n;
                }
            }
        ASSERT_GT(moved.n, 0);
        EXPECT_LT(std::abs(moved.cb / moved.n - g.u), std::abs(start.cb / moved.n - g.u));
        EXPECT_LT(std::abs(moved.cr / moved.n - g.v), std::abs(start.cr / moved.n - g.v));
    }
}

TEST(LipGloss, RaisesLumaOnlyUnderTheHighlight) {
    FaceEngine f(LMV_FMT_I444);
    GrayTemplate gloss = LipGlossTemplate();
    const PmrModel model = gloss.Model();
    LmvMask m{};
    ASSERT_EQ(PMR_GetLipMask(f.e, &m), 0);
    LmvPoint anchors[6];
    ASSERT_EQ(PmrLip_EngineAnchors(f.e, anchors), 0);
    LmvMask highlight{};
    // The highlight is built here separately, because PaintGloss does not hand back the area it
    // lights.
    ASSERT_EQ(PmrRegion_GlossMask(f.pool.get(), &f.resolved, anchors, &m, 128, &model, &highlight), 0);
    int64_t lit = 0;
    for (int32_t y = highlight.top; y < highlight.bottom; ++y)
        for (int32_t x = highlight.left; x < highlight.right; ++x) lit += MaskAt(highlight, x, y) > 0;
    // An empty highlight would make the comparison below pass without testing anything.
    ASSERT_GT(lit, 0);
    const Yuv444 before = Unpack(*f.host.get());
    ASSERT_EQ(PmrLip_PaintGloss(f.pool.get(), &f.resolved, &m, anchors, 50, &model), 0);
    const Yuv444 after = Unpack(*f.host.get());
    int64_t raised = 0;
    for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.width; ++x) {
            const int d = after.At(x, y).y - before.At(x, y).y;
            if (MaskAt(highlight, x, y) == 0) {
                // Outside the highlight the luma must match exactly, with no rounding allowance.
                ASSERT_EQ(d, 0) << x << "," << y;
            } else {
                // Gloss may leave a pixel as it is, for instance under a faint sample, but must
                // not darken it.
                ASSERT_GE(d, 0);
                raised += d > 0;
            }
        }
    EXPECT_GT(raised, 0);
    // The highlight belongs to the test and goes back to the pool. The lip mask stays, as it is
    // the engine's cache.
    PmrMask_Free(f.pool.get(), &highlight);
    // No gloss template: no highlight, nothing painted.
    const PmrModel none{};
    EXPECT_EQ(PmrLip_PaintGloss(f.pool.get(), &f.resolved, &m, anchors, 50, &none), 0);
}

TEST(Tattoo, StrengthThicknessAndRegion) {
    // The three values fit 2.04 per level with the fraction cut: 50 gives 102, 100 gives 204 and 1
    // gives 2.
    EXPECT_EQ(PmrTattoo_Strength(50), 102);
    EXPECT_EQ(PmrTattoo_Strength(100), 204);
    EXPECT_EQ(PmrTattoo_Strength(1), 2);
    LmvPoint A[6] = {{0, 0}, {50, 10}, {0, 0}, {50, 50}, {50, 20}, {50, 30}};
    const LmvPoint T[6] = {{0, 0}, {100, 100}, {0, 0}, {100, 130}, {100, 110}, {100, 120}};
    // Both lips of the template are 10 thick (y 100 to 110 and 120 to 130), while those in A are
    // 10 and 20. The lower one is brought to the template's proportion, so point 3 moves from y 50
    // to 30 + 10 = 40. Point 1 stays.
    PmrTattoo_MatchThickness(A, T);
    EXPECT_EQ(A[3].x, 50);
    EXPECT_EQ(A[3].y, 40);
    EXPECT_EQ(A[1].y, 10);
    const LmvRect place{-1, 3, 9, 11};
    // The rectangle is clipped to the 8 x 8 image and odd edges move inward to even ones: top 3
    // becomes 4, right 9 and bottom 11 become 8.
    LmvRect r = PmrTattoo_HardLightRegion(&place, 8, 8);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 4);
    EXPECT_EQ(r.right, 8);
    EXPECT_EQ(r.bottom, 8);
    const LmvRect place4{4, 4, 7, 7};
    r = PmrTattoo_HardLightRegion(&place4, 8, 8);
    EXPECT_EQ(r.left, 4);
    // An odd right edge inside the image is rounded down, 7 to 6, so that only whole pixel pairs
    // remain.
    EXPECT_EQ(r.right, 6);
}

// The hard light on a picture of one texel value over a luma ramp.
struct HardLightBench {
    Yuv444 pic{32, 8};
    std::vector<uint8_t> tex = std::vector<uint8_t>(32 * 8 * 3);
    PmrImage picture{};
    LmvRect place{0, 0, 32, 8};
    HardLightBench(uint8_t b, uint8_t g, uint8_t r, uint8_t u = 120, uint8_t v = 140) {
        // Luma rises by 8 a column, from 0 to 248, so one row covers dark and bright pixels. Cb
        // rises by 1 a row.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 32; ++x) pic.Set(x, y, {static_cast<uint8_t>(x * 8), static_cast<uint8_t>(u + y), v});
        for (size_t i = 0; i < tex.size(); i += 3) tex[i] = b, tex[i + 1] = g, tex[i + 2] = r;
        // The picture points into tex, so tex must not be resized afterwards. The pitch of 96 is
        // 32 pixels of 3 bytes.
        picture = PmrImage{PMR_FMT_COLOR24, 32, 8, {tex.data()}, {96}};
    }
    // Packs a new host image on each call, so pic stays the reference and one bench can serve
    // several formats and strengths.
    Yuv444 Run(uint32_t format, int32_t s) {
        HostImage host = Pack(pic, format);
        PmrImage image;
        _ConvertImageForPmr(&image, host.get());
        // Resolves the format in place; the hard light needs the internal code. The view shares
        // the host's planes, which is why the result can be unpacked from host.
        PmrImg_ResolveFormat(&image, &image);
        PmrTattoo_HardLight(&image, &picture, &place, 128, s);
        return Unpack(*host.get());
    }
};

TEST(Tattoo, HardLightCases) {
    HardLightBench dark(60, 90, 200);
    // Level 1: pixels with luma below 64 keep their RGB (gray ones survive
    // the round trip), so within 1.
    HardLightBench grayRamp(60, 90, 200, 128, 128);
    // The ramp reaches 64 at column 8, so the columns 0 to 7 checked below are all dark pixels.
    const Yuv444 weak = grayRamp.Run(LMV_FMT_I444, PmrTattoo_Strength(1));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_LE(std::abs(weak.At(x, y).y - grayRamp.pic.At(x, y).y), 1) << x;
    // The pair path agrees with the per-pixel path within 1 on luma.
    const Yuv444 perPixel = dark.Run(LMV_FMT_I444, 204), pairs = dark.Run(LMV_FMT_YUYV, 204);
    int changed = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x) {
            EXPECT_LE(std::abs(perPixel.At(x, y).y - pairs.At(x, y).y), 1) << x << "," << y;
            // Agreement alone would also hold if neither path painted, so real changes are counted
            // as well.
            changed += perPixel.At(x, y).y != dark.pic.At(x, y).y;
        }
    EXPECT_GT(changed, 0);
    // A neutral picture: at most the conversion round trip.
    HardLightBench gray(128, 128, 128, 128, 128);
    const Yuv444 same = gray.Run(LMV_FMT_I444, 204);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x) EXPECT_LE(std::abs(same.At(x, y).y - gray.pic.At(x, y).y), 1);
    // Outside the YCbCr family nothing happens.
    std::vector<uint8_t> plane(32 * 8, 77);
    PmrImage grayImage{PMR_FMT_PLANES1, 32, 8, {plane.data()}, {32}};
    // A single gray plane has no chroma to work on, and its bytes must come out exactly as they
    // were.
    PmrTattoo_HardLight(&grayImage, &dark.picture, &dark.place, 128, 204);
    EXPECT_EQ(plane, std::vector<uint8_t>(32 * 8, 77));
}

TEST(Tattoo, NeutralTemplateAndOneNonNeutralCorner) {
    // All (128, 128, 128): the mouth path. The bent picture's bilinear taps
    // leave some texels a step off 128, which the strong weight of bright
    // pixels (a up to 406) amplifies; a neutral picture itself stays within
    // the round trip's 1 (HardLightCases).
    {
        FaceEngine f(LMV_FMT_I444);
        PlanesTemplate t = TattooTemplate();
        // Makes the corners neutral along with everything else, which is what selects the mouth
        // path.
        std::fill(t.planes[0].begin(), t.planes[0].end(), 128);
        f.e->lip.tattooIntensity = 100;
        f.e->lip.tattooModel = t.Model();
        const Yuv444 before = Unpack(*f.host.get());
        ASSERT_EQ(PMR_LipTattoos(f.e, &f.image, 0, 0), 0);
        const Yuv444 after = Unpack(*f.host.get());
        for (int y = 0; y < before.height; ++y)
            for (int x = 0; x < before.width; ++x) ASSERT_LE(std::abs(after.At(x, y).y - before.At(x, y).y), 4) << x << "," << y;
    }
    // One corner not neutral: the lip-mask fade; nothing changes outside the
    // lip mask's rectangle.
    FaceEngine f(LMV_FMT_I444);
    PlanesTemplate t = TattooTemplate();
    // One changed byte makes one corner non-neutral, enough to switch the whole template to the
    // other path.
    t.planes[0][0] = 10;
    f.e->lip.tattooIntensity = 100;
    f.e->lip.tattooModel = t.Model();
    const Yuv444 before = Unpack(*f.host.get());
    ASSERT_EQ(PMR_LipTattoos(f.e, &f.image, 0, 0), 0);
    const Yuv444 after = Unpack(*f.host.get());
    const LmvMask m = f.e->lipMask;
    int64_t changed = 0;
    for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.width; ++x) {
            const bool differs = after.At(x, y).y != before.At(x, y).y;
            // A zero sample still allows a step of 1, as the pixel may pass through RGB and back.
            if (MaskAt(m, x, y) == 0) {
                ASSERT_LE(std::abs(after.At(x, y).y - before.At(x, y).y), 1) << x << "," << y;
            }
            // Counts changes only under a strong mask, so rounding noise at the edge cannot
            // satisfy the check.
            changed += differs && MaskAt(m, x, y) > 128;
        }
    EXPECT_GT(changed, 0);
}

TEST(Tattoo, FadeAndMouthOpeningOnHandMadeMasks) {
    TestPool pool(1 << 20);
    std::vector<uint8_t> lip(8 * 8, 0), tex(8 * 8 * 3, 200);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) lip[y * 8 + x] = (y >= 3 && y <= 4) ? 10 : 255;  // weak band = mouth
    // The mask starts at (2, 2), so its weak rows 3 and 4 lie over image rows 5 and 6.
    const LmvMask m{lip.data(), 8, 2, 2, 10, 10};
    std::vector<uint8_t> img(16 * 16 * 3, 128);
    const PmrImage image{PMR_FMT_I444, 16, 16, {img.data(), img.data() + 256, img.data() + 512}, {16, 16, 16}};
    PmrImage picture{PMR_FMT_COLOR24, 8, 8, {tex.data()}, {24}};
    const LmvRect place{0, 0, 8, 8};
    // Works on the tattoo picture and not on the image: each texel is pulled toward 128 as the lip
    // mask weakens.
    PmrTattoo_FadeByLipMask(&image, &m, &picture, &place, 128);
    EXPECT_EQ(PmrImg_GetPixel(&picture, 0, 0), 0x808080u);   // outside the mask
    EXPECT_EQ(PmrImg_GetPixel(&picture, 3, 3), 0xC8C8C8u);   // m = 255 keeps 200
    // The weight is three times the sample, 3 * 10 = 30, so 200 becomes (6000 + 28800) / 255 =
    // 136.
    EXPECT_EQ((PmrImg_GetPixel(&picture, 3, 5) >> 16), (200u * 30 + 225 * 128) / 255);  // m = 10, a = 30
    // Mouth opening: the weak band joined to the seed goes toward gray.
    std::fill(tex.begin(), tex.end(), 200);
    // The texels are refilled first because the fade changed them. The seed (4, 5) falls on mask
    // row 3, inside the weak band.
    ASSERT_EQ(PmrTattoo_ClearMouthOpening(pool.get(), &image, &m, &picture, &place, 4, 5, 128), 0);
    EXPECT_EQ(PmrImg_GetPixel(&picture, 4, 5) >> 16, (200u * 30 + 225 * 128) / 255);
    EXPECT_EQ(PmrImg_GetPixel(&picture, 4, 7), 0xC8C8C8u);  // strong lip: weight 255
    // R is the overlap of mask and placement. Unlike the fade, this step leaves texels outside it
    // alone instead of graying them.
    EXPECT_EQ(PmrImg_GetPixel(&picture, 0, 0), 0xC8C8C8u);  // outside R: kept
    // Seed outside R: nothing filled, every weight 255.
    std::fill(tex.begin(), tex.end(), 200);
    ASSERT_EQ(PmrTattoo_ClearMouthOpening(pool.get(), &image, &m, &picture, &place, 12, 12, 128), 0);
    EXPECT_EQ(PmrImg_GetPixel(&picture, 4, 5), 0xC8C8C8u);
    // Empty intersection: nothing allocated.
    const LmvRect away{20, 20, 28, 28};
    FailAllocationAt(0);
    ASSERT_EQ(PmrTattoo_ClearMouthOpening(pool.get(), &image, &m, &picture, &away, 24, 24, 128), 0);
    EXPECT_EQ(AllocationCount(), 0);
    // Fails the first, second and third allocation in turn; each must give -201.
    for (int64_t k = 1; k <= 3; ++k) {
        FailureScope fail(k);
        EXPECT_EQ(PmrTattoo_ClearMouthOpening(pool.get(), &image, &m, &picture, &place, 4, 5, 128), -201);
    }
    // Covers the failed runs too: whatever they had taken before the failure must have been
    // returned.
    EXPECT_TRUE(pool.Whole());
}

// Every allocation failing in turn: 0 or -201, and after -201 the image as
// it was.
TEST(LipEffects, FailureSweeps) {
    PlanesTemplate tattoo = TattooTemplate();
    GrayTemplate gloss = LipGlossTemplate();
    for (int what = 0; what < 2; ++what) {
        // Has no upper bound: k grows until a run needs fewer than k allocations and succeeds. Any
        // status other than 0 or -201 stops the test.
        for (int64_t k = 1;; ++k) {
            // A new engine for each k, built before the failure is armed, so setup is unaffected
            // and no cached mask saves the run an allocation.
            FaceEngine f(what == 0 ? LMV_FMT_YUYV : LMV_FMT_I420);
            f.e->lip.glossModel = gloss.Model();
            f.e->lip.tattooIntensity = 60;
            f.e->lip.tattooModel = tattoo.Model();
            const HostImage before = f.host;
            int32_t status;
            {
                // The scope closes before the checks, so their own allocations cannot fail.
                FailureScope fail(k);
                status = what == 0 ? PMR_LipStick(f.e, &f.image, 0, 0) : PMR_LipTattoos(f.e, &f.image, 0, 0);
            }
            ASSERT_TRUE(status == 0 || status == -201) << what << " k " << k << " " << status;
            if (status == 0) {
                // The sweep is of use only if the successful run really paints.
                EXPECT_FALSE(before == f.host);
                break;
            }
            // Holds only if every allocation that can fail comes before the first pixel is
            // written, an order to keep when changing either effect.
            EXPECT_TRUE(before == f.host) << what << " k " << k;
        }
    }
}

}  // namespace
}  // namespace ternavo_test
