/*
 * Checks the effect that paints a white dot of light into each iris, both through PmrLight_Apply
 * and through the helpers for dot size, highlight search, reflection removal and shape turning.
 * The painting tests build a Scene, hand its image and masks to the effect and judge the result on
 * an unpacked 4:4:4 picture. A test that edits pixels packs them back into s.host and calls
 * s.View() before it uses s.img again. pool.Whole() after the calls checks that the effect gave
 * back what it took from the pool.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "makeup/effects/iris_common.h"
#include "makeup/effects/iris_effects.h"
#include "makeup/pmr_engine.h"
#include "tests/makeup/effects/iris_scene.h"
#include "tests/support/pool_inspector.h"

using iris_test::Scene;
using iris_test::Texture;
using ternavo_test::TestPool;
using ternavo_test::Yuv;
using ternavo_test::Yuv444;

namespace {

// A 9 x 9 disc of 128 with a 255 core.
Texture LightDisc() {
    Texture t(PMR_FMT_PLANES1, 9, 9, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            // Squared distance from the centre pixel (4, 4): (6, 4) gives 4 and becomes 255, (7,
            // 4) gives 9 and becomes 128, the corner (0, 0) gives 32 and stays 0.
            const int d2 = (x - 4) * (x - 4) + (y - 4) * (y - 4);
            t.at(x, y) = d2 <= 4 ? 255 : d2 <= 16 ? 128 : 0;
        }
    return t;
}

Texture Solid(int w, int h, int pitch) { return Texture(PMR_FMT_PLANES1, w, h, pitch, 255); }

// White means full luma with neutral chroma, so a bright but tinted pixel does not count.
bool IsWhite(Yuv p) { return p.y == 255 && p.u == 128 && p.v == 128; }

// Bounding box of the white pixels near one centre.
LmvRect WhiteBox(const Yuv444 &pic, LmvPoint c, int r, int *count) {
    // The box is half-open and starts inverted, so the first hit sets all four sides: a single
    // white pixel at (10, 20) gives 10, 20, 11, 21. Without a hit it stays inverted, and its sides
    // mean something only when *count is above 0.
    LmvRect b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    *count = 0;
    for (int y = c.y - r; y <= c.y + r; ++y)
        for (int x = c.x - r; x <= c.x + r; ++x) {
            // The search window may run past the picture, so Inside() has to be tested before At()
            // reads the pixel.
            if (!pic.Inside(x, y) || !IsWhite(pic.At(x, y))) continue;
            ++*count;
            b = LmvRect{std::min(b.left, x), std::min(b.top, y), std::max(b.right, x + 1), std::max(b.bottom, y + 1)};
        }
    return b;
}

TEST(CatchLight, RefusalsLeaveTheImageAlone) {
    TestPool pool(1 << 20);
    // The 2 x 2 shape is solid 255 and still counts as empty: turning samples only source columns
    // below w - 2, which is 0 here, so no texel survives.
    Texture colour(PMR_FMT_COLOR24, 9, 9, 28), zero(PMR_FMT_PLANES1, 9, 9, 9), tiny = Solid(2, 2, 4),
        none(0, 0, 0, 4), disc = LightDisc();
    // Each row spoils one argument and names the code it must give. Strength 0 is the exception:
    // it is a success that paints nothing.
    struct Case {
        const char *name;
        const PmrModel *shape;
        bool masks;
        int32_t strength, expected;
    } cases[] = {
        {"no shape", &none.model, true, 100, PMR_ERR_NO_MODEL},
        {"colour shape", &colour.model, true, 100, PMR_ERR_NOT_MASK_TEMPLATE},
        {"all zero", &zero.model, true, 100, PMR_ERR_EMPTY_LIGHT_SHAPE},
        {"2 x 2 turns to nothing", &tiny.model, true, 100, PMR_ERR_EMPTY_LIGHT_SHAPE},
        {"no masks", &disc.model, false, 100, LMV_ERR_INVALID_PARAM},
        {"strength 0", &disc.model, true, 0, 0},
    };
    for (const Case &c : cases)
        iris_test::ExpectUntouched(pool, c.name, c.expected, [&](Scene &s) {
            return PmrLight_Apply(pool.get(), &s.img, c.masks ? s.masks : nullptr, &s.t, c.shape, c.strength);
        });
}

TEST(CatchLight, WhiteDotInsideEachIris) {
    for (uint32_t fmt : {LMV_FMT_I444, LMV_FMT_YUYV, LMV_FMT_I420}) {
        SCOPED_TRACE(ternavo_test::FormatName(fmt));
        TestPool pool(1 << 20);
        Scene s = iris_test::TwoEyes(fmt);
        const Yuv444 before = s.Picture();
        Texture disc = LightDisc();
        // Level 50: strength 100; on 4:4:4 L = 200 gives alpha 384.
        ASSERT_EQ(PmrLight_Apply(pool.get(), &s.img, s.masks, &s.t, &disc.model, 100), 0);
        const Yuv444 after = s.Picture();
        for (const LmvPoint &c : s.centres) {
            int white = 0;
            WhiteBox(after, c, s.radius + 4, &white);
            // Only 4:4:4 has to show fully white pixels; the other formats are held to the
            // position checks below.
            if (fmt == LMV_FMT_I444) {
                EXPECT_GT(white, 0);
            }
            for (int y = 0; y < after.height; ++y)
                for (int x = 0; x < after.width; ++x) {
                    // The 50-column limit keeps the other eye's dot from being measured against
                    // this centre, and pixels that were white before the call are not the effect's
                    // work.
                    if (std::abs(x - c.x) > 50 || !IsWhite(after.At(x, y)) || IsWhite(before.At(x, y))) continue;
                    EXPECT_LE((x - c.x) * (x - c.x) + (y - c.y) * (y - c.y), s.radius * s.radius) << x << "," << y;
                }
        }
        // I420 shares one chroma sample among 2 x 2 pixels, so a painted edge can show further
        // outside the iris once the picture is unpacked.
        const int grow = fmt == LMV_FMT_I420 ? 2 : 1;
        EXPECT_EQ(iris_test::ChangedOutside(before, after, s, grow), 0);
        EXPECT_TRUE(pool.Whole());
    }
}

// The side is capped so that 32 * side <= 7 * iris width. At width 64 the cap is 14, so 30 shrinks
// to 14 and 10 passes unchanged; at width 4 the product is 28, less than one step of 32, and no
// dot is left.
TEST(CatchLight, DotSideFollowsTheIrisWidth) {
    EXPECT_EQ(PmrLight_DotSide(30, 64), 14);  // 32 * 14 = 448 <= 7 * 64
    EXPECT_EQ(PmrLight_DotSide(10, 64), 10);
    EXPECT_EQ(PmrLight_DotSide(30, 4), 0);
    TestPool pool(1 << 20);
    Scene s = iris_test::MakeScene(LMV_FMT_I444, 240, 120, {LmvPoint{60, 60}, LmvPoint{180, 60}}, 32);
    // Masks 64 wide (a 2r + 1 = 65 square less its last column).
    for (PmrIrisMask &m : s.masks) m.right -= 1;
    Texture solid = Solid(32, 32, 32);
    ASSERT_EQ(PmrLight_Apply(pool.get(), &s.img, s.masks, &s.t, &solid.model, 100), 0);
    const Yuv444 after = s.Picture();
    for (const LmvPoint &c : s.centres) {
        int white = 0;
        const LmvRect b = WhiteBox(after, c, 34, &white);
        // The blend paints even pixel pairs of the 14-pixel square.
        EXPECT_GE(b.right - b.left, 12);
        EXPECT_LE(b.right - b.left, 14);
        EXPECT_GE(b.bottom - b.top, 12);
        EXPECT_LE(b.bottom - b.top, 14);
    }
    EXPECT_TRUE(pool.Whole());
}

// (0, 0) is the search's answer for "no highlight". When both eyes report it,
// PmrLight_MatchPositions writes each eye's default spot instead, as x, y of eye 0 and then x, y
// of eye 1.
TEST(CatchLight, DarkIrisesTakeTheDefaultSpot) {
    Scene s = iris_test::TwoEyes(LMV_FMT_I444);  // irises at Y 50
    for (const PmrIrisMask &m : s.masks) {
        const LmvPoint p = PmrLight_FindHighlight(&s.img, &m, &s.t);
        EXPECT_EQ(p.x, 0);
        EXPECT_EQ(p.y, 0);
    }
    int32_t pos[4] = {0, 0, 0, 0};
    PmrLight_MatchPositions(s.masks, pos);
    for (int e = 0; e < 2; ++e) {
        const LmvRect r{s.masks[e].left, s.masks[e].top, s.masks[e].right, s.masks[e].bottom};
        const LmvPoint d = PmrLight_DefaultPosition(&r);
        // Integer division rounds down: in a 41-pixel box the spot lies 246 / 16 = 15 columns and
        // 328 / 16 = 20 rows from the top left corner.
        EXPECT_EQ(d.x, r.left + 6 * 41 / 16);
        EXPECT_EQ(d.y, r.top + 8 * 41 / 16);
        EXPECT_EQ(pos[2 * e], d.x);
        EXPECT_EQ(pos[2 * e + 1], d.y);
    }
}

TEST(CatchLight, HighlightFoundInTheUpperIrisAndCopiedToTheOtherEye) {
    Scene s = iris_test::TwoEyes(LMV_FMT_I444);
    Yuv444 pic = s.Picture();
    pic.Set(s.centres[0].x + 3, s.centres[0].y - 4, Yuv{200, 128, 128});
    s.host = ternavo_test::Pack(pic, LMV_FMT_I444);
    s.View();
    const LmvPoint p0 = PmrLight_FindHighlight(&s.img, &s.masks[0], &s.t);
    EXPECT_EQ(p0.x, s.centres[0].x + 3);
    EXPECT_EQ(p0.y, s.centres[0].y - 4);
    const LmvPoint p1 = PmrLight_FindHighlight(&s.img, &s.masks[1], &s.t);
    int32_t pos[4] = {p0.x, p0.y, p1.x, p1.y};
    PmrLight_MatchPositions(s.masks, pos);
    EXPECT_EQ(pos[0], p0.x);
    // The offset (+3, -4) is carried over as it is, not mirrored, so both highlights sit on the
    // same side of their irises.
    EXPECT_EQ(pos[2], s.centres[1].x + 3);
    EXPECT_EQ(pos[3], s.centres[1].y - 4);
}

// A bright spot under the dot: flooded and filled from around it when it is
// under 1/32 of the iris box, left alone when larger.
TEST(CatchLight, SmallReflectionsAreFilledLargeOnesKept) {
    for (int side : {3, 12}) {
        SCOPED_TRACE(side);
        TestPool pool(1 << 20);
        Scene s = iris_test::MakeScene(LMV_FMT_I444, 200, 100, {LmvPoint{50, 50}, LmvPoint{150, 50}}, 30, 200, 60);
        Yuv444 pic = s.Picture();
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) pic.Set(45 + x, 45 + y, Yuv{230, 128, 128});
        s.host = ternavo_test::Pack(pic, LMV_FMT_I444);
        s.View();
        const ternavo_test::HostImage before = s.host;
        // The dot's box leaves one pixel around the spot: side 3 covers 45..47, and the half-open
        // box runs from 44 to 49.
        const LmvRect dot{44, 44, 46 + side, 46 + side};
        ASSERT_EQ(PmrLight_RemoveReflection(pool.get(), &s.img, &dot, &s.t, &s.masks[0]), 0);
        const Yuv444 after = s.Picture();
        // The iris box is 2 * 30 + 1 = 61 wide, 3721 pixels. Side 3 gives 9 * 32 = 288 and is
        // filled; side 12 gives 144 * 32 = 4608 and must leave every byte alone.
        if (side * side * 32 > 61 * 61) {
            EXPECT_TRUE(s.host == before);
        } else {
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) EXPECT_LT(after.At(45 + x, 45 + y).y, 120) << x << "," << y;
        }
        EXPECT_TRUE(pool.Whole());
    }
}

TEST(CatchLight, WideShapeGivesASquareDotWhateverThePoolHeld) {
    // The 8 padding bytes of each row stay 0, so reading them as shape would leave gaps in the
    // dot.
    Texture wide(PMR_FMT_PLANES1, 24, 12, 32, 0);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 24; ++x) wide.at(x, y) = 255;
    ternavo_test::HostImage results[2];
    for (int fill : {0x00, 0xA5}) {
        TestPool pool(1 << 20);
        // Nearly the whole pool is filled with a known byte and freed again, so the effect's
        // buffers start with that content. Equal results for 0x00 and 0xA5 show that no output
        // depends on memory the effect has not written.
        void *junk = Mem_Alloc(pool.get(), pool.usable() - 64);
        ASSERT_NE(junk, nullptr);
        std::memset(junk, fill, pool.usable() - 64);
        Mem_Free(pool.get(), junk);
        Scene s = iris_test::MakeScene(LMV_FMT_I444, 240, 120, {LmvPoint{60, 60}, LmvPoint{180, 60}}, 32);
        ASSERT_EQ(PmrLight_Apply(pool.get(), &s.img, s.masks, &s.t, &wide.model, 100), 0);
        const Yuv444 after = s.Picture();
        for (const LmvPoint &c : s.centres) {
            int white = 0;
            const LmvRect b = WhiteBox(after, c, 34, &white);
            ASSERT_GT(white, 0);
            EXPECT_EQ(b.right - b.left, b.bottom - b.top);
            // As many white pixels as the box has area means the dot is a filled square, without
            // holes or cut corners.
            EXPECT_EQ(white, (b.right - b.left) * (b.bottom - b.top));
        }
        results[fill ? 1 : 0] = s.host;
        EXPECT_TRUE(pool.Whole());
    }
    EXPECT_TRUE(results[0] == results[1]);
}

TEST(CatchLight, TurnedShapeBoundsAndSampling) {
    TestPool pool(1 << 16);
    Texture solid = Solid(10, 10, 10);
    PmrPlane shape{solid.bytes.data(), 10, 10, 10}, out{};
    ASSERT_EQ(PmrLight_RotateShape(pool.get(), &shape, &iris_test::kIdentity, &out), 0);
    EXPECT_EQ(out.width, 10);
    EXPECT_EQ(out.height, 10);
    const LmvRect b = PmrImg_PlaneBoundsNot(&out, 0);
    EXPECT_EQ(b.right - b.left, 8);  // only floor(sx) < w - 2 is sampled
    // The plane belongs to the pool and has to be freed before `out` is reused for the 90 degree
    // turn, or the final Whole() check would fail.
    PmrImg_FreePlane(pool.get(), &out);
    const PmrEyeTransform turned = iris_test::Turned(90);
    ASSERT_EQ(PmrLight_RotateShape(pool.get(), &shape, &turned, &out), 0);
    EXPECT_EQ(out.width, 10);
    EXPECT_EQ(out.height, 10);
    PmrImg_FreePlane(pool.get(), &out);
    EXPECT_TRUE(pool.Whole());
}

}  // namespace
