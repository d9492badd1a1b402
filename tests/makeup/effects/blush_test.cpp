/*
 * Checks the blush effect from its opacity curve up to the full PMR_Blush call on an engine with a
 * face. The opacity and PmrBlush_PaintGray are tested alone, the latter with hand-made masks; the
 * other tests put a template model into a FaceEngine, set levels and colours where needed, and run
 * PMR_Blush on f.image. Painting changes f.host in place, so tests compare the host with a copy or
 * an unpacked picture taken before the call. A status of 0 alone does not tell whether anything
 * was painted.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "makeup/effects/blush.h"
#include "makeup/toolkit/pmr_image.h"
#include "makeup/toolkit/pmr_warp.h"
#include "tests/makeup/effects/face_engine.h"
#include "tests/support/failure_hook.h"

namespace ternavo_test {
namespace {

TEST(Blush, Opacity) {
    // The wanted values fit two straight pieces: up to 64 at level 50, then 3.84 a level up to 256
    // at 100, cut down to whole numbers. Level 51 gives 67.84 and so 67, level 75 gives 160, and
    // 150 stays at 256.
    const int32_t levels[] = {0, 50, 51, 75, 100, 150}, want[] = {0, 64, 67, 160, 256, 256};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(PmrBlush_Opacity(levels[i]), want[i]) << levels[i];
}

TEST(Blush, EntryChecks) {
    PlanesTemplate one = BlushTemplate(1), zero = BlushTemplate(1);
    std::fill(zero.planes[0].begin(), zero.planes[0].end(), 0);
    struct Case {
        const char *name;
        uint32_t format;
        int32_t want;
        // Needed beside the status because 0 covers two outcomes: zero levels and an all-zero
        // template succeed and leave the picture as it was.
        bool changes;
    };
    const Case cases[] = {
        {"levels 0", LMV_FMT_I444, 0, false},
        {"no template", LMV_FMT_I444, -1506, false},
        {"one plane, two colours", LMV_FMT_I444, -1507, false},
        {"eyes without eye template", LMV_FMT_I444, -1504, false},
        {"26 points", LMV_FMT_I444, -1203, false},
        {"all-zero template", LMV_FMT_I444, 0, false},
        {"all-zero template", LMV_FMT_YUYV, 0, false},
        {"one plane", LMV_FMT_I444, 0, true},
        {"one plane", LMV_FMT_YUYV, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << FormatName(c.format));
        FaceEngine f(c.format);
        // The name picks the set-up below, so renaming a case changes what it tests.
        const std::string name = c.name;
        if (name == "levels 0") f.AllLevelsZero();
        if (name != "no template") f.e->blush.model = (name == "all-zero template" ? zero : one).Model();
        if (name == "one plane, two colours") {
            const int32_t colours[2] = {0x6D80E1, 0x203040};
            ASSERT_EQ(PMR_SetBlushMultiColor(f.e, colours, 2), 0);
        }
        if (name == "eyes without eye template") f.e->eyeAreaTemplate = PmrModel{};
        if (name == "26 points") {
            ASSERT_EQ(PMR_SetInputFaceOutline(f.e, f.face.points.data(), 26), 0);
        }
        const HostImage before = f.host;
        EXPECT_EQ(PMR_Blush(f.e, &f.image, 0, 0), c.want);
        EXPECT_EQ(!(before == f.host), c.changes);
    }
    EXPECT_EQ(PMR_Blush(nullptr, nullptr, 0, 0), -2);
}

// A flat gray picture with the face's cheeks placed on it.
Yuv444 Flat(uint8_t y) { return Yuv444(640, 480, Yuv{y, 128, 128}); }

TEST(Blush, ColourZeroAtLevel50TakesLuma200To150) {
    TestPool pool(1 << 22);
    HostImage host = Pack(Flat(200), LMV_FMT_YUYV);
    PmrImage image;
    // image is set up anew for each host: converted from it, then its format resolved in place
    // before painting.
    _ConvertImageForPmr(&image, host.get());
    PmrImg_ResolveFormat(&image, &image);
    std::vector<uint8_t> full(64 * 64, 255);
    const LmvMask view{full.data(), 64, 0, 0, 64, 64};
    // The anchor pairs differ by 100 in x and y, so the mask is moved without turning or scaling:
    // picture (120, 120) takes mask (20, 20), and (50, 50) lies outside.
    const LmvPoint pts[3] = {{0, 0}, {63, 0}, {0, 63}}, cheek[3] = {{100, 100}, {163, 100}, {100, 163}};
    ASSERT_EQ(PmrBlush_PaintGray(pool.get(), &image, &view, pts, cheek, nullptr, 0x000000, 50), 0);
    const Yuv444 after = Unpack(*host.get());
    // Level 50 means opacity 64 of 256, and a mask of 255 does not weaken it: 200 * 192 / 256 =
    // 150.
    EXPECT_EQ(after.At(120, 120).y, 150);
    EXPECT_EQ(after.At(50, 50).y, 200);
    // The default pink tints toward red: Cr up, Cb down.
    for (uint32_t format : {LMV_FMT_YUYV, LMV_FMT_I444}) {
        HostImage tint = Pack(Flat(200), format);
        _ConvertImageForPmr(&image, tint.get());
        PmrImg_ResolveFormat(&image, &image);
        ASSERT_EQ(PmrBlush_PaintGray(pool.get(), &image, &view, pts, cheek, nullptr, 0x6D80E1, 100), 0);
        const Yuv p = Unpack(*tint.get()).At(120, 120);
        EXPECT_GT(p.v, 128) << FormatName(format);
        EXPECT_LT(p.u, 128) << FormatName(format);
    }
    // Under an eye mask of 255 nothing is painted.
    HostImage again = Pack(Flat(200), LMV_FMT_YUYV);
    _ConvertImageForPmr(&image, again.get());
    PmrImg_ResolveFormat(&image, &image);
    std::vector<uint8_t> eye(64 * 64, 255);
    const LmvMask eyeMask{eye.data(), 64, 100, 100, 164, 164};
    ASSERT_EQ(PmrBlush_PaintGray(pool.get(), &image, &view, pts, cheek, &eyeMask, 0x000000, 50), 0);
    EXPECT_TRUE(again == Pack(Flat(200), LMV_FMT_YUYV));
    EXPECT_TRUE(pool.Whole());
}

TEST(Blush, ZeroLevelLayerIsPaintedAtOpacityZero) {
    PlanesTemplate three = BlushTemplate(3), cleared = BlushTemplate(3);
    // One run keeps the middle plane and the other has it zeroed. With level 0 for that layer both
    // must end in the same bytes, so its shape has no influence.
    std::fill(cleared.planes[1].begin(), cleared.planes[1].end(), 0);
    HostImage results[2];
    for (int i = 0; i < 2; ++i) {
        FaceEngine f(LMV_FMT_YUYV);
        f.e->blush.model = (i == 0 ? three : cleared).Model();
        const int32_t levels[3] = {50, 0, 80}, colours[3] = {0x6D80E1, 0x102030, 0x4060C0};
        ASSERT_EQ(PMR_SetBlushMultiIntensity(f.e, levels, 3), 0);
        ASSERT_EQ(PMR_SetBlushMultiColor(f.e, colours, 3), 0);
        const HostImage before = f.host;
        ASSERT_EQ(PMR_Blush(f.e, &f.image, 0, 0), 0);
        // Without this, two runs that painted nothing would pass as equal.
        EXPECT_FALSE(before == f.host);
        results[i] = f.host;
    }
    EXPECT_TRUE(results[0] == results[1]);
}

// Only the two placed cheek rectangles change, each darker on average, and
// the right one mirrors the left on the symmetric face.
TEST(Blush, PaintsBothCheeksMirrored) {
    PlanesTemplate t = BlushTemplate(1);
    for (int outline : {95, 16}) {
        SCOPED_TRACE(outline);
        FaceEngine f(LMV_FMT_I444);
        if (outline == 16) {
            ASSERT_EQ(PMR_SetInputFaceOutline(f.e, f.face.points16.data(), 16), 0);
        }
        f.e->blush.model = t.Model();
        const Yuv444 before = Unpack(*f.host.get());
        ASSERT_EQ(PMR_Blush(f.e, &f.image, 0, 0), 0);
        const Yuv444 after = Unpack(*f.host.get());
        PmrPlane plane{t.planes[0].data(), t.width, t.width, t.height};
        // The expected place is worked out from the template: the box around its pixels that are
        // not 0, carried by the three anchors onto the cheek points.
        const LmvRect box = PmrImg_PlaneBoundsNot(&plane, 0);
        LmvPoint a[3] = {t.anchors[0], t.anchors[1], t.anchors[2]};
        LmvRect placed[2];
        PmrWarp_AffineRectBounds(&placed[0], &box, a, f.e->geometry.cheeks[0]);
        // Edges mirror with width and anchors with width - 1, because right is exclusive while an
        // anchor names a pixel. At width 64, box 10..30 becomes 34..54 and anchor column 10
        // becomes 53, the last column inside.
        const LmvRect mirrored{t.width - box.right, box.top, t.width - box.left, box.bottom};
        for (LmvPoint &p : a) p.x = t.width - 1 - p.x;
        PmrWarp_AffineRectBounds(&placed[1], &mirrored, a, f.e->geometry.cheeks[1]);
        int64_t sum[2] = {0, 0}, n[2] = {0, 0};
        for (int y = 0; y < before.height; ++y)
            for (int x = 0; x < before.width; ++x) {
                int side = -1;
                for (int s = 0; s < 2; ++s)
                    if (x >= placed[s].left && x < placed[s].right && y >= placed[s].top && y < placed[s].bottom) side = s;
                // Outside both boxes a single changed pixel ends the test. Inside, sum adds up the
                // luma change and n counts the changed pixels, so an unchanged pixel there is
                // allowed.
                const int d = after.At(x, y).y - before.At(x, y).y;
                if (side < 0) {
                    ASSERT_EQ(d, 0) << x << "," << y;
                } else {
                    sum[side] += d, n[side] += d != 0;
                }
            }
        EXPECT_LT(sum[0], 0);
        EXPECT_LT(sum[1], 0);
        // The mirror check is kept to the 95-point outline. In the 640-wide picture the first
        // box's left edge must be as far from its border as the second box's right edge is from
        // the other, give or take a pixel.
        if (outline == 95) {
            EXPECT_LE(std::abs(placed[0].left - (640 - placed[1].right)), 1);
            EXPECT_LE(std::abs(placed[0].top - placed[1].top), 1);
            EXPECT_NEAR(static_cast<double>(n[0]), static_cast<double>(n[1]), 0.05 * n[0]);
        }
    }
}

TEST(Blush, ColourTemplatePaintsPairLayoutsOnly) {
    PlanesTemplate colour;
    colour.type = 0, colour.format = 51, colour.width = 48, colour.height = 32;
    colour.planes.push_back(std::vector<uint8_t>(3 * 48 * 32, 255));
    for (int y = 8; y < 24; ++y)
        for (int x = 8; x < 40; ++x) {
            uint8_t *p = &colour.planes[0][3 * (y * 48 + x)];
            p[0] = 150, p[1] = 120, p[2] = 230;
        }
    colour.anchors = {{0, 16}, {30, 0}, {47, 31}};
    for (uint32_t format : {LMV_FMT_YUYV, LMV_FMT_I444}) {
        FaceEngine f(format);
        f.e->blush.model = colour.Model();
        const HostImage before = f.host;
        ASSERT_EQ(PMR_Blush(f.e, &f.image, 0, 0), 0);
        // Both layouts return 0, but the I444 picture must stay untouched.
        EXPECT_EQ(!(before == f.host), format == LMV_FMT_YUYV) << FormatName(format);
    }
}

TEST(Blush, FailureSweep) {
    PlanesTemplate gray = BlushTemplate(2), one = BlushTemplate(1);
    for (int what = 0; what < 2; ++what)
        for (int64_t k = 1;; ++k) {
            // A new engine for each k keeps a failed run from affecting the next, and as it is
            // built outside the FailureScope its own allocations are not counted.
            FaceEngine f(LMV_FMT_YUYV);
            f.e->blush.model = (what == 0 ? one : gray).Model();
            const int32_t levels[2] = {60, 40}, colours[2] = {0x6D80E1, 0x4060C0};
            PMR_SetBlushMultiIntensity(f.e, levels, what + 1);
            PMR_SetBlushMultiColor(f.e, colours, what + 1);
            int32_t status;
            {
                FailureScope fail(k);
                status = PMR_Blush(f.e, &f.image, 0, 0);
            }
            // Any other status stops the test here; the loop itself ends only on 0.
            ASSERT_TRUE(status == 0 || status == -201) << what << " k " << k << " " << status;
            if (status == 0) break;
        }
}

}  // namespace
}  // namespace ternavo_test
