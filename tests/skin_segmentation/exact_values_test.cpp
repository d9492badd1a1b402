// Worked values of the region, table, histogram and trimap routines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/convert.h"
#include "skin_engine/pyramid/pyr_math.h"
#include "skin_segmentation/dlx_internal.h"
#include "tests/skin_segmentation/dlx_fixture.h"

namespace {

using namespace dlx_test;

// Radians per degree, for writing the angles below in degrees.
constexpr float kDeg = 3.14159265358979f / 180.0f;

// The tables hold 1024 times the sine or cosine in steps of a quarter degree, so entry 120 is 30
// degrees and entry 360 is 90 degrees.
TEST(TableMath, TablesFromExactValues) {
    const uint16_t *s = DLX_SineTable();
    const uint16_t *c = DLX_CosineTable();
    EXPECT_EQ(s[120], 512);
    EXPECT_EQ(s[360], 1024);
    EXPECT_EQ(c[240], 512);
    EXPECT_EQ(c[360], 0);
    EXPECT_EQ(c[0], 1024);
    for (int i = 0; i <= 360; ++i) {
        // The cosine of an angle is the sine of 90 degrees minus it, so one table is the other
        // read backwards.
        EXPECT_EQ(s[i], c[360 - i]) << i;
        // Away from the exact cases a double floor agrees.
        if (i != 0 && i != 120 && i != 360) {
            // Entries are rounded down, not to nearest. Entry 120 is left out because a double
            // sine of 30 degrees can fall just below 0.5, and the floor would then give 511
            // instead of 512.
            EXPECT_EQ(s[i], static_cast<int>(std::floor(1024.0 * std::sin(i / 4.0 * M_PI / 180.0)))) << i;
        }
    }
}

TEST(TableMath, SinCosAndReduction) {
    EXPECT_EQ(DLX_Sin(90.0f * kDeg), 1.0f);
    // 89.9 degrees is 359.6 quarter degrees and lands on entry 360, so the index is rounded to the
    // nearest entry and not cut off.
    EXPECT_EQ(DLX_Sin(89.9f * kDeg), 1024 / 1024.0f);  // entry 360
    EXPECT_EQ(DLX_Sin(0.0f), 0.0f);
    EXPECT_EQ(DLX_Sin(30.0f * kDeg), 0.5f);
    EXPECT_EQ(DLX_Sin(-30.0f * kDeg), -0.5f);
    EXPECT_NEAR(DLX_Cos(60.0f * kDeg), 0.5f, 0.002f);
    EXPECT_LT(DLX_Cos(120.0f * kDeg), 0.0f);
    // Reduction by one fmod equals repeated subtraction for ordinary angles.
    for (int deg = -1000; deg <= 1000; deg += 7) {
        // The reference brings the angle into 0 to 360 degrees by whole turns, then goes back to
        // radians for the same lookup. The factor is repeated exactly so that both sides meet the
        // same float rounding.
        float d = deg * kDeg * 57.2957763671875f;
        while (d > 360) d -= 360;
        while (d < 0) d += 360;
        float ref = DLX_Sin(d / 57.2957763671875f);
        EXPECT_EQ(DLX_Sin(deg * kDeg), ref) << deg;
    }
    // Host rolls near 2^31 degrees finish at once and stay in range.
    for (int64_t roll : {int64_t{2147483647}, int64_t{-2147483647} - 1}) {
        const float x = static_cast<float>(roll) * kDeg;
        EXPECT_LE(std::fabs(DLX_Sin(x)), 1.0f);
        EXPECT_LE(std::fabs(DLX_Cos(x)), 1.0001f);
    }
}

TEST(TableMath, CosIndexIsTheNearestEntry) {
    const uint16_t *c = DLX_CosineTable();
    for (int v = 0; v <= 1100; ++v) {
        // Neighbouring entries can be equal: compare distances, not indices.
        int best = 0;
        // The search ends at entry 359, as the results must stay below 360. For v = 0 the best
        // distance is therefore 4, from entry 359, although entry 360 holds 0. Values above 1024
        // settle on entry 0.
        for (int i = 1; i < 360; ++i)
            if (std::abs(c[i] - v) < std::abs(c[best] - v)) best = i;
        const int dlx = DLX_CosIndex(v), pyr = PyrMath_CosIndex(v);
        ASSERT_TRUE(dlx >= 0 && dlx < 360 && pyr >= 0 && pyr < 360);
        EXPECT_EQ(std::abs(c[dlx] - v), std::abs(c[best] - v)) << v;
        EXPECT_EQ(pyr, dlx) << v;
    }
    // Entry 180 holds 724 and entry 179 holds 727, so 725 is nearer to entry 180, which is 45
    // degrees.
    EXPECT_EQ(DLX_CosIndex(725), 180);
    // 0.708 * 1024 is just under 725, which leads to entry 180 as well. The expected value is 45
    // degrees in radians, written as a float product because the comparison is exact.
    EXPECT_EQ(DLX_Acos(0.708f), 45 * 0.25f * 4 * 0.01745329238474369f);
    EXPECT_EQ(PyrMath_CosIndex(724), 180);
    EXPECT_EQ(PyrMath_CosIndex(10), 358);
    EXPECT_EQ(PyrMath_CosIndex(3), 359);
}

TEST(TableMath, LogIntAndFastSqrt) {
    EXPECT_EQ(DLX_LogInt(1), 0.0);
    // Zero has no logarithm; the routine returns 0.0 for it, the same as for 1.
    EXPECT_EQ(DLX_LogInt(0), 0.0);
    EXPECT_EQ(DLX_LogInt(2), 0.693147);
    EXPECT_EQ(DLX_LogInt(4), 0.693147 + 0.693147);
    // 3 is 2 * 1.5, so the result is the sum of two logarithms with six decimals each. Those
    // rounded terms are why the large inputs below get a tolerance of 1e-3.
    EXPECT_EQ(DLX_LogInt(3), 0.693147 + 0.405465);  // ln(1.5) to six decimals
    EXPECT_NEAR(DLX_LogInt(1000000), std::log(1000000.0), 1e-3);
    EXPECT_NEAR(DLX_LogInt(2147483647), std::log(2147483647.0), 1e-3);
    // These pin the approximation down to its last digits. Even a more exact square root would
    // fail here, since it returns 2.0 for 4.
    EXPECT_EQ(PyrMath_FastSqrt(4.0f), 2.0000000000000013);
    EXPECT_EQ(PyrMath_FastSqrt(1.0f), 1.0000000000000007);
    EXPECT_EQ(PyrMath_FastSqrt(100.0f), 10.0);
    // The result for 0 is tiny but above zero, so a caller can divide by it.
    EXPECT_GT(PyrMath_FastSqrt(0.0f), 0.0);
    EXPECT_LT(PyrMath_FastSqrt(0.0f), 1e-20);
}

TEST(SkinEngineConvert, BgrToYuv24) {
    const uint8_t bgr[6] = {50, 100, 200, 5, 0, 0};  // B, G, R
    uint8_t out[6];
    MrvCvt_BgrToYuv24(bgr, 6, out, 6, 2, 1);
    // Luma rounds to nearest: 0.299 * 200 + 0.587 * 100 + 0.114 * 50 is 124.2 and gives 124. For
    // the second pixel 0.114 * 5 is 0.57 and gives 1.
    EXPECT_EQ(out[0], 124);
    EXPECT_EQ(out[1], 86);
    EXPECT_EQ(out[2], 182);
    EXPECT_EQ(out[3], 1);
    EXPECT_EQ(out[4], 131);
    EXPECT_EQ(out[5], 128);
}

TEST(FaceRegion, BoxesAndTolerance) {
    const LmvRect face{300, 100, 400, 220};
    LmvRect box;
    ASSERT_EQ(DLX_RotatedFaceRoi(&face, 0, 640, 480, 15, &box), 0);
    // The face is 100 wide and 120 high. An upright box grows by a quarter of the width on each
    // side (25), by 0.6 of the height at the top (72) and by the full height at the bottom (120).
    EXPECT_EQ(box.left, 275);
    EXPECT_EQ(box.right, 425);
    EXPECT_EQ(box.top, 28);
    EXPECT_EQ(box.bottom, 340);
    LmvRect upright;
    // A roll of 14 lies within the tolerance of 15, so both routines must agree. At 16 the box has
    // to change, and 19 passes again once the tolerance is 20.
    DLX_FaceRoi(&face, 14, 640, 480, &upright);
    DLX_RotatedFaceRoi(&face, 14, 640, 480, 15, &box);
    EXPECT_EQ(box.left, upright.left);
    EXPECT_EQ(box.bottom, upright.bottom);
    DLX_RotatedFaceRoi(&face, 16, 640, 480, 15, &box);
    EXPECT_FALSE(box.left == upright.left && box.right == upright.right && box.bottom == upright.bottom);
    DLX_RotatedFaceRoi(&face, 19, 640, 480, 20, &box);
    EXPECT_EQ(box.right, upright.right);
    EXPECT_EQ(box.bottom, upright.bottom);
    // Clipped at the image corner.
    const LmvRect corner{0, 0, 100, 100};
    DLX_RotatedFaceRoi(&corner, 0, 120, 150, 15, &box);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    // The right and bottom limits are the last column and row, 119 and 149, not the image size.
    // Unclipped, the sides would be at 125 and 200.
    EXPECT_EQ(box.right, 119);
    EXPECT_EQ(box.bottom, 149);
    // Sideways: roll 90 grows left by 0.6 w and right by w.
    DLX_FaceRoi(&face, 90, 640, 480, &box);
    EXPECT_EQ(box.left, 240);
    EXPECT_EQ(box.right, 500);
    // Turned sideways, the quarter margin applies to the height: 30 rows above and below.
    EXPECT_EQ(box.top, 70);
    EXPECT_EQ(box.bottom, 250);
}

TEST(FaceRegion, WorkScaleAndCrop) {
    const LmvRect box{0, 0, 200, 200};
    float s = 0;
    // The box has 40000 pixels against a limit of 20000, which alone asks for a scale of sqrt(2).
    // The face size of 130 asks for more and wins with 2.0; with 65 the area decides.
    DLX_WorkScale(&box, 130, 0, 20000, &s);
    EXPECT_EQ(s, 2.0f);
    DLX_WorkScale(&box, 65, 0, 20000, &s);
    EXPECT_NEAR(s, 1.41421, 1e-5);
    const LmvRect small{0, 0, 100, 100};
    DLX_WorkScale(&small, 40, 0, 20000, &s);
    // A box of 10000 pixels is under the limit, and the scale does not drop below 1, so nothing is
    // enlarged.
    EXPECT_EQ(s, 1.0f);
    std::vector<uint8_t> px(300 * 3 * 300, 9);
    DlxImage src{DLX_FMT_BGR24, 300, 300, {px.data()}, {900}};
    DlxImage dst{};
    // The box is 201 x 90, so at scale 2 the half column is dropped and the result is 100 x 45.
    const LmvRect wide{10, 10, 211, 100};
    ASSERT_EQ(DLX_CropResample(nullptr, &src, 2.0f, &wide, &dst), 0);
    EXPECT_EQ(dst.width, 100);
    EXPECT_EQ(dst.height, 45);
    EXPECT_EQ(dst.pitch[0], 300);
    DLX_ImageDataFree(nullptr, &dst);
    EXPECT_EQ(DLX_CropResample(nullptr, &src, 0.0f, &wide, &dst), DLX_ERR_BADARG);
    // Every ordered comparison with NaN is false, so a plain test for scale <= 0 would let it
    // through.
    EXPECT_EQ(DLX_CropResample(nullptr, &src, NAN, &wide, &dst), DLX_ERR_BADARG);
    const LmvRect thin{10, 10, 11, 200};
    EXPECT_EQ(DLX_CropResample(nullptr, &src, 2.0f, &thin, &dst), DLX_ERR_BADARG);  // dw = 0
}

TEST(FaceRegion, CropRowsStayInsideTheImage) {
    // The 3-byte rows follow the column step: 3 columns at scale 2 give one
    // work column with step 3, so row 18 would read image row 54 of 40.
    std::vector<uint8_t> px(10 * 3 * 40);
    // The first byte of each row holds its row number, so an output byte tells which source row it
    // came from.
    for (int y = 0; y < 40; ++y) px[y * 30] = static_cast<uint8_t>(y);
    DlxImage src{DLX_FMT_BGR24, 10, 40, {px.data()}, {30}};
    DlxImage dst{};
    const LmvRect box{0, 0, 3, 39};
    ASSERT_EQ(DLX_CropResample(nullptr, &src, 2.0f, &box, &dst), 0);
    ASSERT_EQ(dst.height, 19);
    // The last output row must fall back to the last image row, 39, instead of reading row 54.
    EXPECT_EQ(dst.plane[0][18 * dst.pitch[0]], 39);
    DLX_ImageDataFree(nullptr, &dst);
}

TEST(FaceRegion, MadeMaskSizes) {
    std::vector<uint8_t> px(700 * 700 * 3);
    DlxImage img{DLX_FMT_BGR24, 700, 700, {px.data()}, {2100}};
    LmvRect rects[2] = {{0, 0, 140, 100}, {100, 100, 450, 400}};
    DlxFaceList faces{rects, nullptr, nullptr, 2};
    int32_t w, h;
    DLX_MadeMaskSize(&img, &faces, &w, &h);
    // The widest face of the list counts, here 350 and not 140, so the factor is about 5. The
    // float for 1 / 70 is slightly too large, which turns 700 / 5 into just under 140 and, cut
    // off, into 139. A factor of about 1 gives 639 and 479 below in the same way.
    EXPECT_EQ(w, 139);
    EXPECT_EQ(h, 139);
    img.width = 640;
    img.height = 480;
    LmvRect one[1] = {{10, 10, 80, 90}};
    DlxFaceList single{one, nullptr, nullptr, 1};
    DLX_MadeMaskSize(&img, &single, &w, &h);
    EXPECT_EQ(w, 639);
    EXPECT_EQ(h, 479);
    // Widest side in 64 bits; a huge face still leaves a mask of 1 x 1.
    LmvRect huge[1] = {{-2147483647 - 1, 0, 2147483647, 10}};
    DlxFaceList big{huge, nullptr, nullptr, 1};
    DLX_MadeMaskSize(&img, &big, &w, &h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
}

TEST(FaceRegion, RollFromEyes) {
    struct Case {
        LmvPoint e1a, e1b, e2a, e2b;
        // Inclusive bounds for the roll. In the third case the eye centres are (105, 100) and
        // (155, 120), a slope of about 22 degrees downwards. Since y grows downwards, that counts
        // as about 338 and not 22.
        int lo, hi;
    } cases[] = {
        {{100, 100}, {110, 100}, {150, 100}, {160, 100}, 0, 0},      // level: 0
        {{150, 100}, {160, 100}, {100, 100}, {110, 100}, 180, 180},  // second eye left: 180
        {{100, 100}, {110, 100}, {150, 120}, {160, 120}, 271, 359},  // second lower, dx > 0
        {{150, 100}, {160, 100}, {100, 120}, {110, 120}, 91, 269},   // dx < 0
        {{100, 100}, {100, 110}, {100, 150}, {100, 160}, 270, 270},  // dx = 0, e < 0
    };
    for (const Case &c : cases) {
        LmvPoint pts[16] = {};
        pts[0] = c.e1a;
        pts[3] = c.e1b;
        pts[4] = c.e2a;
        pts[7] = c.e2b;
        // Keeps the points that the roll does not use inside the face rectangle instead of at (0,
        // 0).
        for (int i : {1, 2, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15}) pts[i] = {120, 130};
        LmvRect rect{90, 90, 170, 170};
        // 33 lies outside the expected range of every case, so a roll that was never written is
        // noticed.
        int32_t roll = 33;
        LmvPointGroup g{pts, 16};
        DlxFaceList list{&rect, &roll, &g, 1};
        ASSERT_EQ(DLX_PrepareFaces(&list, 640, 480), 0);
        EXPECT_GE(roll, c.lo);
        EXPECT_LE(roll, c.hi);
    }
    // Four points keep the caller's roll.
    LmvPoint four[4] = {{100, 100}, {150, 130}, {110, 160}, {140, 160}};
    LmvRect rect{90, 90, 170, 170};
    int32_t roll = 33;
    LmvPointGroup g{four, 4};
    DlxFaceList list{&rect, &roll, &g, 1};
    DLX_PrepareFaces(&list, 640, 480);
    EXPECT_EQ(roll, 33);
}

TEST(Histogram, BinAndVotes) {
    std::vector<uint8_t> px = {200, 100, 50};
    DlxImage img{DLX_FMT_BGR24, 1, 1, {px.data()}, {4}};
    DlxBuffer *labels = DLX_BufferCreate(nullptr, 1, 1, 8, 1);
    labels->rows[0][0] = 255;
    // bg is copied while bins is still null, so each histogram then gets an allocation of its own.
    DlxHistogram fg{16, 16, 16, 0, nullptr}, bg = fg;
    ASSERT_EQ(DLX_HistAlloc(nullptr, &fg), 0);
    ASSERT_EQ(DLX_HistAlloc(nullptr, &bg), 0);
    ASSERT_EQ(DLX_HistBuildBgr(&img, labels, 255, 0, &fg, &bg), 0);
    // Each channel has 16 bins of width 16, taken in memory order: 200, 100 and 50 fall into bins
    // 12, 6 and 3, and (12 * 16 + 6) * 16 + 3 is 3171.
    EXPECT_EQ(fg.bins[(12 * 16 + 6) * 16 + 3], 1u);
    EXPECT_EQ(fg.bins[3171], 1u);
    EXPECT_EQ(fg.total, 1);
    EXPECT_EQ(bg.total, 0);
    img.format = DLX_FMT_YUV24;  // refused: the bins stay cleared
    EXPECT_EQ(DLX_HistBuildBgr(&img, labels, 255, 0, &fg, &bg), DLX_ERR_BADARG);
    DLX_HistFree(nullptr, &fg);
    DLX_HistFree(nullptr, &bg);
    DLX_BufferFree(nullptr, &labels);

    std::vector<uint32_t> bins(16 * 32 * 32, 0);
    const int32_t axes[3] = {16, 32, 32};
    // The first axis sits in the highest byte: luma 100 with both chroma values at 128.
    const uint32_t colour = (100u << 16) | (128u << 8) | 128u;
    DLX_HistSplat(colour, bins.data(), 255, axes);
    auto bin = [](int c0, int c1, int c2) { return (((c0 * 16) >> 8) * 32 + ((c1 * 32) >> 8)) * 32 + ((c2 * 32) >> 8); };
    // A vote is shared between neighbouring bin centres by distance. Luma 100 is 12 from centre 88
    // and 4 from 104, so the weights are 4 and 12 of 16; chroma 128 gives 4 of 8 on each axis.
    // That makes 4 * 4 * 4 * 255 >> 10 = 15 and 12 * 4 * 4 * 255 >> 10 = 47.
    EXPECT_EQ(bins[bin(88, 124, 124)], 15u);
    EXPECT_EQ(bins[bin(104, 124, 124)], 47u);
    // No lower centre on the luma axis for luma 3.
    std::fill(bins.begin(), bins.end(), 0);
    DLX_HistSplat((3u << 16) | (128u << 8) | 128u, bins.data(), 255, axes);
    uint64_t sum = 0;
    for (uint32_t b : bins) sum += b;
    // The share of the missing lower neighbour is dropped and not given to the upper one, so the
    // bins do not add up to the full vote.
    EXPECT_LT(sum, 255u);
    // Luma 3 is 5 away from the first centre, 8, which leaves a weight of 11 of 16.
    EXPECT_EQ(bins[bin(8, 124, 124)], (11u * 4 * 4 * 255) >> 10);
    // Bin widths whose product is not a power of two vote nothing.
    std::fill(bins.begin(), bins.end(), 0);
    const int32_t odd[3] = {3, 32, 32};
    EXPECT_EQ(DLX_HistSplat(colour, bins.data(), 255, odd), 0);
    for (uint32_t b : bins) ASSERT_EQ(b, 0u);
}

TEST(Trimap, FaceModelPointsAndPolygonMove) {
    DlxFaceRecord face{{0, 0, 60, 90}, 0, 0, nullptr};
    LmvPoint e1, e2, chin;
    int32_t o;
    DLX_FaceModelPoints(&face, &e1, &e2, &chin, &o);
    EXPECT_EQ(o, 0);
    // The model follows from the rectangle alone: the eyes stand one sixth of the width in from
    // each side, and the chin is centred at nine tenths of the height.
    EXPECT_EQ(e1.x, 10);
    EXPECT_EQ(e1.y, 40);
    EXPECT_EQ(e2.x, 50);
    EXPECT_EQ(e2.y, 40);
    EXPECT_EQ(chin.x, 30);
    EXPECT_EQ(chin.y, 81);
    // Eyes one column apart: nothing filled, bounds empty.
    DlxBuffer *t = DLX_BufferCreate(nullptr, 60, 90, 8, 1);
    // Starts with a width of 2, so bounds that the fill leaves untouched would fail the check for
    // an empty result.
    LmvRect bounds{1, 2, 3, 4};
    const LmvPoint a{30, 40}, b{31, 40}, c{30, 80};
    DLX_FaceModelFill(t, 0, &a, &b, &c, &face, &bounds);
    EXPECT_EQ(bounds.right - bounds.left, 0);
    for (int i = 0; i < t->size; ++i) ASSERT_EQ(t->data[i], 0);
    // The model fill sits between the eye line and the chin.
    ASSERT_EQ(DLX_FaceModelTrimap(&face, t, &bounds), 0);
    EXPECT_EQ(bounds.top, 40);
    EXPECT_EQ(bounds.bottom, 81);
    EXPECT_EQ(t->rows[45][30], 255);
    EXPECT_EQ(t->rows[30][30], 0);
    EXPECT_EQ(t->rows[85][30], 0);
    // 95 points: outline ends 100 px apart move 4 px inward each.
    std::vector<LmvPoint> p(95, LmvPoint{50, 50});
    DlxBuffer *big = DLX_BufferCreate(nullptr, 200, 200, 8, 1);
    // Points 0 to 18 trace the lower half of an ellipse around (100, 60), 50 wide and 80 high to
    // each side. The other points stay at (50, 50).
    for (int i = 0; i <= 18; ++i) {
        const double ang = M_PI * i / 18.0;
        p[i] = {100 - static_cast<int>(50 * std::cos(ang)), 60 + static_cast<int>(80 * std::sin(ang))};
    }
    p[0] = {50, 60};
    p[18] = {150, 60};
    DlxFaceRecord rec{{40, 40, 160, 160}, 0, 95, p.data()};
    ASSERT_EQ(DLX_PolygonTrimap(nullptr, &rec, big, &bounds), 0);

    // The ends at columns 50 and 150 move in by 4 to 54 and 146.
    EXPECT_EQ(bounds.left, 54);
    EXPECT_EQ(bounds.right, 146);
    EXPECT_EQ(big->rows[100][100], 255);
    EXPECT_EQ(big->rows[100][30], 0);
    // Points 8 and 10 on one pixel: the outline model stands in (no division by 0).
    std::vector<LmvPoint> q(16, LmvPoint{100, 100});
    DlxFaceRecord r16{{40, 40, 160, 160}, 0, 16, q.data()};
    std::vector<uint8_t> px(200 * 200 * 3, 128);
    DlxImage work{DLX_FMT_YUV24, 200, 200, {px.data()}, {600}};
    // Spreads the bytes over 120 to 132 in a fixed pattern, so the image is not flat and each run
    // sees the same data.
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(120 + (i * 7919) % 13);
    EXPECT_EQ(DLX_BuildTrimap(nullptr, &work, &r16, big), 0);
    DlxBuffer *model = DLX_BufferCreate(nullptr, 200, 200, 8, 1);
    DlxFaceRecord r0 = r16;
    // The same face without points takes the model road directly. Its trimap must equal the one
    // made from the unusable points, pixel by pixel.
    r0.pointCount = 0;
    r0.points = nullptr;
    ASSERT_EQ(DLX_FaceModelTrimap(&r0, model, &bounds), 0);
    // Needs the bounds that DLX_FaceModelTrimap has just written, so the two calls cannot change
    // places.
    DLX_MarkTrimap(&work, &r0, &bounds, model);
    int skin = 0;
    for (int i = 0; i < big->size; ++i) {
        ASSERT_EQ(big->data[i], model->data[i]);
        skin += big->data[i] == 255;
    }
    // Guards against two empty trimaps passing as equal.
    EXPECT_GT(skin, 1000);
    DLX_BufferFree(nullptr, &model);
    DLX_BufferFree(nullptr, &t);
    DLX_BufferFree(nullptr, &big);
}

TEST(Trimap, BandsAndBinarise) {
    DlxBuffer *thin = DLX_BufferCreate(nullptr, 4, 100, 8, 1);
    EXPECT_EQ(DLX_MarkUncertainBand(nullptr, thin), DLX_ERR_BADARG);
    DLX_BufferFree(nullptr, &thin);
    DlxBuffer *l = DLX_BufferCreate(nullptr, 30, 30, 8, 1);
    for (int y = 5; y < 25; ++y)
        for (int x = 5; x < 25; ++x) l->rows[y][x] = 255;
    ASSERT_EQ(DLX_MarkUncertainBand(nullptr, l), 0);
    EXPECT_EQ(l->rows[15][15], 255);  // more than four from the edge
    EXPECT_EQ(l->rows[10][15], 255);
    // The square's first row is 5. Rows 5 to 9 inside it become uncertain and row 10 is the first
    // to stay 255, while outside the band ends at row 1.
    EXPECT_EQ(l->rows[9][15], 128);
    EXPECT_EQ(l->rows[5][15], 128);
    EXPECT_EQ(l->rows[1][15], 128);   // the cross reaches four beyond
    EXPECT_EQ(l->rows[0][15], 0);
    DLX_BufferFree(nullptr, &l);
    uint8_t px[4] = {120, 121, 0, 255};
    DlxMask m{px, 4, 4, 1};
    // The threshold itself counts as background: 120 becomes 0 and 121 becomes 255. The mask is
    // changed in place.
    ASSERT_EQ(DLX_BinariseMask(&m, 120), 0);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[1], 255);
    EXPECT_EQ(px[3], 255);
}

}  // namespace
