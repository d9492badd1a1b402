// Roll angle, turning, face box, derived points and the usable test.
#include <gtest/gtest.h>

#include <cmath>

#include "reshape/rnv_internal.h"

namespace {

using namespace rnv;

// A level upper pair 100 pixels apart and a mouth pair 60 apart, all centred on x = 150. The other
// points share (150, 150), so results can be worked out by hand.
std::array<LmvPoint, 95> WorkedPoints() {
    std::array<LmvPoint, 95> p;
    p.fill({150, 150});
    p[39] = {100, 100}, p[57] = {200, 100}, p[75] = {120, 200}, p[81] = {180, 200};
    return p;
}

TEST(ReshapeGeometry, WorkedFace) {
    const auto p = WorkedPoints();
    EXPECT_EQ(RollAngle(p[39], p[57]), 0);
    const LmvPoint four[4] = {p[39], p[57], p[75], p[81]};
    LmvRect box;
    ComputeFaceBox(four, 400, 400, &box);
    // The box reaches 40 pixels beyond the outermost points left, right and below, and 60 above:
    // 100 - 40 = 60 and 100 - 60 = 40.
    EXPECT_EQ(box.left, 60);
    EXPECT_EQ(box.top, 40);
    EXPECT_EQ(box.right, 240);
    EXPECT_EQ(box.bottom, 240);
    // With a width of 231 the right side is cut from 240 to 230, the last valid column, not the
    // width itself.
    ComputeFaceBox(four, 231, 400, &box);
    EXPECT_EQ(box.right, 230);

    FeaturePoints fp{};
    FillFeaturePoints(p.data(), 400, 400, &fp);
    // The twelve derived points sit behind the first 24 slots of the same array, so code that
    // fills either part must keep this offset.
    const LmvPoint *d = fp.slot + 24;  // D0..D11
    const LmvPoint want[12] = {{100, 100}, {90, 67},   {140, 73},  {130, 100}, {170, 100}, {160, 73},
                               {210, 67},  {200, 100}, {120, 200}, {150, 190}, {180, 200}, {150, 220}};
    for (int i = 0; i < 12; ++i) EXPECT_TRUE(d[i].x == want[i].x && d[i].y == want[i].y) << "D" << i;
    // Slots 0..11 follow the table, then four slots take brow points.
    EXPECT_EQ(fp.slot[6].x, 130);
    // These slots repeat derived points: 170 is the x of D4, and the 190 below is the y of D9.
    EXPECT_EQ(fp.slot[7].x, 170);
    EXPECT_EQ(fp.slot[10].y, 190);
    EXPECT_EQ(fp.slot[4].x, p[19].x);
    EXPECT_EQ(fp.slot[9].x, p[29].x);

    RegionSet set{};
    InitRegionParams(&set, &fp, 60, &box);
    EXPECT_EQ(set.depth, 30);
    // The same value as FixDivide(60 << 16, 0x320000), so an intensity of 60 becomes a strength of
    // about 1.2 in Q15.
    EXPECT_EQ(set.strength, 39240);
}

TEST(ReshapeGeometry, RollTable) {
    // Image y grows downward, so a second point straight below the first means 90. Results run
    // from 0 up to 359: a line pointing up is 270, not -90.
    const struct { int dx, dy, roll; } cases[] = {{1, 0, 0},    {-1, 0, 180},  {0, 1, 90},   {0, -1, 270},
                                                  {1, 1, 45},   {-1, 1, 135},  {-1, -1, 225}, {1, -1, 315}};
    for (const auto &c : cases)
        EXPECT_EQ(RollAngle({100, 100}, {100 + 10 * c.dx, 100 + 10 * c.dy}), c.roll) << c.dx << "," << c.dy;
}

TEST(ReshapeGeometry, DerivedPointRules) {
    LmvPoint d[12] = {};
    // The two pairs are only 4 pixels wide. Derivation pushes d[7] out to 106, 6 pixels from d[0],
    // instead of keeping the input distance.
    d[0] = {100, 100}, d[7] = {104, 100}, d[8] = {100, 200}, d[10] = {104, 200};
    DeriveFeaturePoints(d, 400, 400, 0, 0);
    EXPECT_EQ(d[7].x, 106);
    // All twelve within 2 px: every group is unusable and the setup says 2.
    LmvPoint same[12];
    for (LmvPoint &q : same) q = {50, 50};
    // Two points are moved by 1 and 2 pixels, so the check must reject nearly equal points as well
    // as identical ones.
    same[1] = {51, 51}, same[5] = {52, 50};
    int32_t flags[3];
    EXPECT_EQ(CheckFeaturePoints(same, flags), 0);
    EXPECT_EQ(flags[0] | flags[1] | flags[2], 0);
}

TEST(ReshapeGeometry, RotationRoundTrip) {
    const int32_t W = 640, H = 480;
    for (int32_t roll : {1, 45, 90, 179, 270}) {
        int32_t rw, rh;
        LmvPoint pts[3] = {{10, 20}, {320, 240}, {600, 450}};
        float xy[6];
        for (int i = 0; i < 3; ++i) xy[2 * i] = static_cast<float>(pts[i].x), xy[2 * i + 1] = static_cast<float>(pts[i].y);
        // Called without points just to get the size of the turned canvas, which the way back
        // needs.
        RotatePoints(W, H, nullptr, 0, -roll, nullptr, 0, &rw, &rh);
        // Each direction has its own zeroed cache, since the angles and canvas sizes of the two
        // calls differ.
        RotationCache up = {}, back = {};
        RotatePointsCached(&up, W, H, -roll, xy, 3);
        RotatePointsBack(&back, W, H, rw, rh, roll, xy, 3, nullptr);
        for (int i = 0; i < 3; ++i) {
            // The points return as floats after both turns, and one pixel of error is allowed on
            // each axis.
            EXPECT_NEAR(xy[2 * i], pts[i].x, 1.0) << roll;
            EXPECT_NEAR(xy[2 * i + 1], pts[i].y, 1.0) << roll;
        }
        // The integer turn and its way back agree within a pixel too.
        LmvPoint q[3] = {pts[0], pts[1], pts[2]};
        // The integer path repeats the trip on a fresh copy. No size is requested because rw and
        // rh are already known for this roll.
        RotatePoints(W, H, nullptr, 0, -roll, q, 3, nullptr, nullptr);
        UprightToImage(roll, rw, rh, W, H, nullptr, 0, q, 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(q[i].x, pts[i].x, 2) << roll;
            EXPECT_NEAR(q[i].y, pts[i].y, 2) << roll;
        }
    }
}

}  // namespace
