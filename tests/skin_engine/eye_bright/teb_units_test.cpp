// Eye brightening: gains, geometry, weight tables, the boost kernel and the
// mask steps, each on small hand-made inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "skin_engine/retouch/eye_bright/teb.h"
#include "tests/support/mrv_images.h"
#include "tests/support/pool_inspector.h"

namespace {

using ternavo_test::TestPool;

using Plane = ternavo_test::OwnedPlane;

TEST(EyeBrightGains, FollowTheLevelAndTheScale) {
    struct Case {
        int level, s, band0, band1, level2;
    };
    const Case cases[] = {{1, 1, 4, 0, 0},     {50, 1, 4, 12, 8},     {100, 1, 4, 24, 16},
                          {1, 2, 0, 0, 0},     {50, 2, 0, 12, 7},     {100, 2, 0, 24, 14},
                          {50, 4, 0, 12, 8}};
    for (const Case &c : cases) {
        const TebBoostParams p = TEB_BoostParamsFor(c.level, c.s);
        EXPECT_EQ(p.gain[0], c.band0) << c.level << " " << c.s;
        EXPECT_EQ(p.gain[1], c.band1) << c.level << " " << c.s;
        EXPECT_EQ(p.gain[2], c.level2) << c.level << " " << c.s;
        EXPECT_EQ(p.levelCount, 3);
        EXPECT_EQ(p.channelCount, 1);
    }
}

TEST(EyeBrightTables, EveryEntryIsTheRoundedPower) {
    for (int d = 0; d < 256; ++d) {
        const double x = (255.0 - d) / 255.0;
        EXPECT_EQ(T_SOFT[d], static_cast<int>(std::lround(255.0 * x * x))) << d;
        EXPECT_EQ(T_STEEP[d], static_cast<int>(std::lround(255.0 * std::pow(x, 6)))) << d;
    }
    EXPECT_EQ(T_SOFT[74], 128);
    EXPECT_EQ(T_STEEP[28], 127);
}

TEST(EyeBrightGeometry, ScaleRoundingCentresAndOrientation) {
    EXPECT_EQ(TEB_WorkScale(256, 256), 1);
    EXPECT_EQ(TEB_WorkScale(257, 256), 2);
    EXPECT_EQ(TEB_WorkScale(300, 300), 2);
    EXPECT_EQ(TEB_WorkScale(1024, 1024), 4);
    EXPECT_GT(TEB_WorkScale(20000, 20000), 32);  // no gains defined: skipped

    const LmvRect r = TEB_RoundFace(LmvRect{101, 101, 303, 303});
    EXPECT_EQ(r.left, 104);
    EXPECT_EQ(r.right, 300);

    LmvPoint p16[16] = {};
    p16[0] = {3, -3};
    p16[3] = {4, -5};
    p16[4] = {10, 0};
    p16[7] = {12, 0};
    const LmvPointGroup g16{p16, 16};
    TebEyeCentres c;
    ASSERT_EQ(TEB_EyeCentres(&g16, &c), 0);
    EXPECT_EQ(c.eye[0].x, 4);   // (3 + 4 + 1) / 2
    EXPECT_EQ(c.eye[0].y, -3);  // (-3 - 5 + 1) / 2 truncates toward zero
    LmvPoint p4[4] = {};
    const LmvPointGroup g4{p4, 4};
    EXPECT_NE(TEB_EyeCentres(&g4, &c), 0);

    struct Dir {
        int dx, dy, code;
    };
    for (const Dir d : {Dir{10, 3, 1}, Dir{0, -5, 2}, Dir{0, 5, 3}, Dir{0, 0, 4}, Dir{-10, 0, 4}, Dir{5, 5, 1}}) {
        const TebEyeCentres e{{{100, 100}, {100 + d.dx, 100 + d.dy}}};
        EXPECT_EQ(TEB_Orientation(&e), d.code) << d.dx << "," << d.dy;
    }
}

TEST(EyeBrightGeometry, ExtremeKeyPointsDoNotOverflow) {
    LmvPoint p[95];
    for (LmvPoint &q : p) q = {INT32_MAX, INT32_MIN};
    const LmvPointGroup g{p, 95};
    TebEyeCentres c;
    ASSERT_EQ(TEB_EyeCentres(&g, &c), 0);
    EXPECT_EQ(c.eye[0].x, INT32_MAX);
    EXPECT_EQ(c.eye[0].y, INT32_MIN + 1);  // (4 INT32_MIN + 2) / 4 truncates toward zero
    EXPECT_EQ(TEB_Orientation(&c), 4);
}

TEST(EyeBrightGeometry, EyeBoxes) {
    const LmvRect face{220, 140, 420, 340};
    const TebEyeCentres c{{{280, 210}, {360, 210}}};
    LmvRect a, b;
    ASSERT_EQ(TEB_EyeBoxes(face, 1, &c, &a, &b), 0);
    EXPECT_EQ(a.left, 248);
    EXPECT_EQ(a.right, 312);
    EXPECT_EQ(a.top, 192);
    EXPECT_EQ(a.bottom, 228);
    EXPECT_EQ(b.left, 328);
    EXPECT_EQ(b.right, 392);
    // Sideways half sizes for codes 2 and 3: W = H = 200 gives 20 and 25.
    ASSERT_EQ(TEB_EyeBoxes(face, 2, &c, &a, &b), 0);
    EXPECT_EQ(a.left, 260);  // 280 - 20
    EXPECT_EQ(a.top, 188);   // 210 - 25 rounded up
    // The right edge is inside, one pixel beyond is not.
    const TebEyeCentres edge{{{280, 210}, {420, 210}}};
    EXPECT_EQ(TEB_EyeBoxes(face, 1, &edge, &a, &b), 0);
    const TebEyeCentres beyond{{{280, 210}, {421, 210}}};
    EXPECT_EQ(TEB_EyeBoxes(face, 1, &beyond, &a, &b), TEB_ERR_EYE_OUTSIDE);
}

struct KernelCase {
    std::vector<int> in, out;
};

TEST(EyeBrightKernel, LevelBoostWorkedByHand) {
    TestPool mem(1 << 16);
    Plane mask(1, 1, 255);
    const KernelCase cases[] = {
        {{200, 200, 200, 200, 200, 200, 200, 200, 200, 200}, {203, 203, 204, 204, 205, 205, 204, 204, 203, 203}},
        {{100, 100, 100, 100, 100, 200, 200, 200, 200, 200}, {100, 100, 100, 100, 100, 220, 215, 212, 210, 209}},
    };
    for (const KernelCase &c : cases) {
        std::vector<uint8_t> row(c.in.begin(), c.in.end());
        ASSERT_EQ(TEB_BoostLevel(mem.get(), row.data(), 10, 10, 1, 8, &mask.p), 0);
        EXPECT_EQ(std::vector<int>(row.begin(), row.end()), c.out);
    }
    std::vector<uint8_t> row(10, 200);
    Plane zero(1, 1, 0);
    ASSERT_EQ(TEB_BoostLevel(mem.get(), row.data(), 10, 10, 1, 8, &zero.p), 0);
    EXPECT_EQ(row, std::vector<uint8_t>(10, 200));  // m = 0 is unchanged
    std::vector<int8_t> band(10, 0);
    ASSERT_EQ(TEB_BoostBand(mem.get(), band.data(), 10, 10, 1, 8, &mask.p), 0);
    EXPECT_EQ(band, std::vector<int8_t>(10, 0));
    EXPECT_TRUE(mem.Whole());
}

TEST(EyeBrightMasks, BlueRedRatio) {
    EXPECT_EQ(TEB_BlueRedRatio(150, 108, 159), 152);  // R 193, B 115
    EXPECT_EQ(TEB_BlueRedRatio(128, 200, 60), 255);   // B above R
}

TEST(EyeBrightMasks, MarkHoles) {
    TestPool mem(1 << 16);
    // U open below: the inside pixel sees skin left, right and above.
    Plane u(7, 7, 0), corner(7, 7, 0), ring(7, 7, 0);
    for (int i = 1; i <= 5; ++i) u.At(i, 1) = corner.At(i, 1) = 100;
    for (int y = 1; y <= 4; ++y) u.At(1, y) = u.At(5, y) = corner.At(5, y) = 100;
    for (int i = 1; i <= 5; ++i) ring.At(i, 1) = ring.At(i, 5) = ring.At(1, i) = ring.At(5, i) = 100;
    for (Plane *p : {&u, &corner, &ring}) ASSERT_EQ(TEB_MarkHoles(mem.get(), &p->p), 0);
    EXPECT_EQ(u.At(3, 3), 0);
    EXPECT_EQ(corner.At(3, 3), 255);  // open to the left and below
    EXPECT_EQ(ring.At(3, 3), 0);
    EXPECT_EQ(ring.At(0, 0), 255);    // background outside
    EXPECT_EQ(ring.At(1, 1), 100);    // skin keeps its value
    // The counts come from the map before any change: (0, 3) of the U opens,
    // and (6, 3) beside it still sees the U's skin to its left only.
    EXPECT_EQ(u.At(0, 3), 255);
    EXPECT_EQ(u.At(6, 3), 255);
    EXPECT_TRUE(mem.Whole());
}

TEST(EyeBrightMasks, LocalContrastThresholdAndMean) {
    TestPool mem(1 << 16);
    const int w = 10, h = 10;
    std::vector<uint8_t> face(static_cast<size_t>(w) * 3 * h);
    for (size_t i = 0; i < face.size(); i += 3) face[i] = 150, face[i + 1] = 108, face[i + 2] = 159;  // ratio 152
    MrvImage reduced{};
    reduced.width = w;
    reduced.height = h;
    reduced.format = MRV_FMT_YUV24;
    reduced.pitch[0] = 3 * w;
    reduced.data = face.data();
    Plane m(w, h, 0);
    m.At(5, 5) = 180;
    m.At(4, 4) = 179;
    const LmvRect eye{0, 0, w, h};
    ASSERT_EQ(TEB_LocalContrast(mem.get(), &reduced, &eye, &m.p), 0);
    // Window [0, 9) x [0, 9): 81 samples summing 359, mean 4.
    EXPECT_EQ(m.At(5, 5), 152 - 359 / 81);
    EXPECT_EQ(m.At(4, 4), 0);
    EXPECT_TRUE(mem.Whole());
}

TEST(EyeBrightMasks, ClearEdgesByWhereTheBoxStarts) {
    Plane from2(16, 16, 0), from3(16, 16, 0);
    for (int y = 6; y < 10; ++y)
        for (int x = 2; x < 8; ++x) from2.At(x, y) = 200, from3.At(x + 1, y) = 200;
    TEB_ClearEdges(&from2.p, 4);
    TEB_ClearEdges(&from3.p, 4);
    EXPECT_EQ(from2.At(2, 7), 0);
    EXPECT_EQ(from2.At(3, 7), 0);
    EXPECT_EQ(from2.At(4, 7), 200);
    EXPECT_EQ(from3.At(3, 7), 200);
    EXPECT_EQ(from2.p.rect[2], 16);  // the rectangle is restored
}

TEST(EyeBrightMasks, FadeRimUsesWideSums) {
    // 86 x 52 of 255: Q = 3,760,907,280 passes 2^31.
    Plane m(86, 52, 255);
    TEB_FadeRim(&m.p);
    EXPECT_EQ(m.At(0, 26), 64);
    EXPECT_EQ(m.At(5, 26), 128);
    EXPECT_EQ(m.At(10, 26), 255);
    EXPECT_EQ(m.At(0, 0), 64);
    EXPECT_EQ(m.At(43, 26), 255);
}

TEST(EyeBrightMasks, SelectBlobsByCentreBlobSize) {
    TestPool mem(1 << 20);
    // 20 x 20: the limit is (5 * 400 + 50) / 100 = 20 samples and the centre
    // (10, 10). The 3 x 3 widening turns an a x b block into (a + 2) x (b + 2).
    Plane atLimit(20, 20, 0), overLimit(20, 20, 0);
    for (int y = 9; y < 12; ++y) {
        for (int x = 10; x < 12; ++x) atLimit.At(x, y) = 100;  // 4 x 5 = 20
        for (int x = 9; x < 12; ++x) overLimit.At(x, y) = 100;  // 5 x 5 = 25
    }
    ASSERT_EQ(TEB_SelectBlobs(mem.get(), &atLimit.p), 0);
    ASSERT_EQ(TEB_SelectBlobs(mem.get(), &overLimit.p), 0);
    EXPECT_EQ(atLimit.At(10, 10), 100);  // distance-weighted: the centre blob keeps its values
    EXPECT_EQ(atLimit.At(9, 8), 0);
    EXPECT_EQ(overLimit.At(10, 10), 220);  // flat over the widened blob
    EXPECT_EQ(overLimit.At(8, 8), 220);
    EXPECT_EQ(overLimit.At(7, 7), 0);
    EXPECT_TRUE(mem.Whole());
}

TEST(EyeBrightMasks, SelectBlobsWeighsOtherBlobsByDistance) {
    TestPool mem(1 << 20);
    // R2 = 7 * 7 = 49. A ring round the centre has its centroid there: 255.
    Plane ring(20, 20, 0);
    for (int i = 6; i <= 14; ++i) ring.At(i, 6) = ring.At(i, 14) = ring.At(6, i) = ring.At(14, i) = 100;
    ASSERT_EQ(TEB_SelectBlobs(mem.get(), &ring.p), 0);
    EXPECT_EQ(ring.At(6, 10), 255);
    EXPECT_EQ(ring.At(5, 10), 255);  // widened samples of the blob too
    EXPECT_EQ(ring.At(10, 10), 0);  // the centre blob (the seed alone) keeps its value
    // Single samples: d2 = 36 gives 255 - (255 * 36 + 24) / 49 = 68; d2 = 49 gives 0.
    Plane spots(20, 20, 0);
    spots.At(16, 10) = 100;
    spots.At(3, 10) = 100;
    ASSERT_EQ(TEB_SelectBlobs(mem.get(), &spots.p), 0);
    EXPECT_EQ(spots.At(16, 10), 68);
    EXPECT_EQ(spots.At(17, 11), 68);
    EXPECT_EQ(spots.At(3, 10), 0);
    EXPECT_TRUE(mem.Whole());
}

}  // namespace
