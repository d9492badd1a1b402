// The colour model's maths: grown box, gate, distance, mean, pruning,
// dominant colour, key-point spreading, sampling and feature drops.
#include <gtest/gtest.h>

#include "skin_test_util.h"
#include "tests/support/failure_hook.h"

using namespace skin_test;
using namespace ternavo_test;

namespace {

// Checks the colour model's functions one at a time on small inputs whose results can be worked
// out by hand, so limits, rounding and tie cases are pinned to exact values. Colours travel as one
// packed word, Y above U above V in eight bits each, and nothing masks the parts, so each must
// stay within 0 to 255. Samples supplies the position and colour arrays that the sampling, pruning
// and growing functions read or rewrite in place. Functions that need scratch memory take it from
// a TestPool, which must be whole again at the end, also after a forced allocation failure.
uint32_t C(uint32_t y, uint32_t u, uint32_t v) { return (y << 16) | (u << 8) | v; }

// The list points into the two vectors, so they must be declared before it, and a copied Samples
// would still point at the arrays of the original. Entries past list.count are stale. Add relies
// on the count staying below MRV_SKIN_MAX_SAMPLES.
struct Samples {
    std::vector<MrvSamplePos> pos = std::vector<MrvSamplePos>(MRV_SKIN_MAX_SAMPLES);
    std::vector<uint32_t> col = std::vector<uint32_t>(MRV_SKIN_MAX_SAMPLES);
    MrvColourSamples list{pos.data(), col.data(), 0};
    void Add(uint32_t c, int16_t x = 0, int16_t y = 0) {
        pos[list.count] = {x, y};
        col[list.count++] = c;
    }
};

}  // namespace

TEST(ColourModel, GrowFaceRect) {
    // The box is 128 on a side: upright it grows by 4 * 128 / 32 = 16 to the left and right and by
    // 40 above and below. A roll of exactly 90 or 270 swaps the two; 89 still counts as upright.
    const LmvRect r{100, 100, 228, 228};
    struct Case { int roll; LmvRect want; } cases[] = {
        {0, {84, 60, 244, 268}}, {90, {60, 84, 268, 244}}, {270, {60, 84, 268, 244}},
        {89, {84, 60, 244, 268}}, {180, {84, 60, 244, 268}}};
    for (const Case &c : cases) {
        LmvRect out{};
        MrvSkin_GrowFaceRect(&out, &r, c.roll);
        EXPECT_EQ(out.left, c.want.left) << c.roll;
        EXPECT_EQ(out.top, c.want.top) << c.roll;
        EXPECT_EQ(out.right, c.want.right) << c.roll;
        EXPECT_EQ(out.bottom, c.want.bottom) << c.roll;
    }
    // Truncation toward zero of a negative width.
    const LmvRect inv{10, 10, 5, 10};
    LmvRect out{};
    MrvSkin_GrowFaceRect(&out, &inv, 0);
    EXPECT_EQ(out.left, 10);  // -20/32 truncates to 0
}

// The limits are inclusive: Y from 32, U from 75 to 140, V from 128 to 189, and U no greater than
// V. Each pair of calls steps over one limit while the other values stay well inside theirs.
TEST(ColourModel, GateBoundaries) {
    using mrv_skin::PassesGate;
    EXPECT_FALSE(PassesGate(100, 74, 150));
    EXPECT_TRUE(PassesGate(100, 75, 150));
    EXPECT_TRUE(PassesGate(100, 140, 150));
    EXPECT_FALSE(PassesGate(100, 141, 150));
    EXPECT_FALSE(PassesGate(100, 100, 127));
    EXPECT_TRUE(PassesGate(100, 100, 128));
    EXPECT_TRUE(PassesGate(100, 100, 189));
    EXPECT_FALSE(PassesGate(100, 100, 190));
    EXPECT_FALSE(PassesGate(31, 100, 150));
    EXPECT_TRUE(PassesGate(32, 100, 150));
    EXPECT_TRUE(PassesGate(100, 130, 131));   // U = V - 1
    EXPECT_TRUE(PassesGate(100, 130, 130));   // U = V
    EXPECT_FALSE(PassesGate(100, 131, 130));  // U = V + 1
    EXPECT_TRUE(PassesGate(32, 128, 128));    // neutral grey passes at Y >= 32
    EXPECT_FALSE(PassesGate(31, 128, 128));
}

TEST(ColourModel, DistanceShiftsLumaTermFirst) {
    // dY = 7: 49 >> 5 = 1; dU = 3: 18; dV = -2: 16.
    EXPECT_EQ(mrv_skin::Distance(107, 103, 148, C(100, 100, 150)), 1 + 18 + 16);
    // The largest difference sums to 392182, far beyond 16 bits. 65025 >> 5 is 2032, so luma
    // weighs little next to chroma.
    EXPECT_EQ(mrv_skin::Distance(0, 0, 0, C(255, 255, 255)), 2032 + 2 * 65025 + 4 * 65025);
}

TEST(ColourModel, MeanColourCases) {
    // The sample with Y = 250 must not count: with it the mean would be (153, 106, 146) instead of
    // (105, 95, 155).
    const uint32_t mixed[] = {C(100, 90, 150), C(110, 100, 160), C(250, 128, 128)};
    EXPECT_EQ(MrvSkin_MeanColour(mixed, 3), C(105, 95, 155));
    // Halves are cut off, not rounded: 101.5 gives 101 and 90.5 gives 90.
    const uint32_t dark[] = {C(100, 90, 150), C(103, 91, 151)};
    EXPECT_EQ(MrvSkin_MeanColour(dark, 2), C(101, 90, 150));
    // Here both samples count, although they are brighter than the ones above: (220 + 231) / 2 =
    // 225.
    const uint32_t bright[] = {C(220, 90, 150), C(231, 91, 151)};
    EXPECT_EQ(MrvSkin_MeanColour(bright, 2), C(225, 90, 150));
}

TEST(ColourModel, PruneKeepsNearestAndBright) {
    TestPool pool(1 << 16);
    const uint32_t ref = C(100, 100, 150);
    {   // Nearest 90 %: indices 0..8 of 10 after sorting; within 512: dU <= 16.
        Samples s;
        const int du[] = {40, 0, 10, 30, 16, 20, 50, 60, 70, 2};
        // Only U differs, so the distance is 2 * dU * dU: 16 gives 512 and stays, 20 gives 800 and
        // goes. x carries the original index, which shows that positions are sorted along with
        // their colours.
        for (int i = 0; i < 10; ++i) s.Add(C(100, 100 + du[i], 150), static_cast<int16_t>(i));
        ASSERT_EQ(MrvSkin_PruneColourSamples(pool.get(), ref, &s.list), 0);
        ASSERT_EQ(s.list.count, 4);
        EXPECT_EQ(s.pos[0].x, 1);
        EXPECT_EQ(s.pos[1].x, 9);
        EXPECT_EQ(s.pos[2].x, 2);
        EXPECT_EQ(s.pos[3].x, 4);
    }
    {   // Nothing within 512: the nearest sample plus the bright ones of the 90 %.
        // 90 % of 4 samples is 3.6, cut to 3, so the fourth in order is lost although it is
        // bright.
        Samples s;
        s.Add(C(100, 125, 150), 0);  // 1250: the nearest
        s.Add(C(245, 100, 165), 1);  // 657 + 900: bright, within the 90 %
        s.Add(C(100, 100, 180), 2);  // 3600
        s.Add(C(250, 100, 120), 3);  // 4303: bright, beyond c = 3
        ASSERT_EQ(MrvSkin_PruneColourSamples(pool.get(), ref, &s.list), 0);
        ASSERT_EQ(s.list.count, 2);
        EXPECT_EQ(s.pos[0].x, 0);
        EXPECT_EQ(s.pos[1].x, 1);
    }
    {   // Empty list stays empty.
        Samples s;
        ASSERT_EQ(MrvSkin_PruneColourSamples(pool.get(), ref, &s.list), 0);
        EXPECT_EQ(s.list.count, 0);
    }
    {
        Samples s;
        s.Add(C(100, 100, 150));
        // The first allocation fails, and the list must come back as it was rather than half
        // pruned.
        FailureScope fail(1);
        EXPECT_EQ(MrvSkin_PruneColourSamples(pool.get(), ref, &s.list), LMV_ERR_NO_MEMORY);
        EXPECT_EQ(s.list.count, 1);
    }
    EXPECT_TRUE(pool.Whole());
}

TEST(ColourModel, DominantColour) {
    TestPool pool(1 << 16);
    const uint32_t three[] = {C(50, 100, 140), C(90, 101, 141), C(70, 200, 200)};
    // The result need not be a sample's colour: U of 100 and 101 comes back as 102, V of 140 and
    // 141 as 142. The lone third sample has no say in the chroma.
    EXPECT_EQ(MrvSkin_DominantColour(pool.get(), three, 3), C(70, 102, 142));
    std::vector<uint32_t> many(512);
    for (int i = 0; i < 512; ++i) many[i] = C(i & 255, 120, 160);
    // Y runs twice through 0 to 255, a mean of 127.5, which is expected as 128.
    EXPECT_EQ(MrvSkin_DominantColour(pool.get(), many.data(), 512), C(128, 122, 162));
    EXPECT_EQ(MrvSkin_DominantColour(pool.get(), many.data(), 0), 0u);
    {
        FailureScope fail(1);
        // A failed allocation gives the same 0 as an empty list, so the caller cannot tell the two
        // apart.
        EXPECT_EQ(MrvSkin_DominantColour(pool.get(), three, 3), 0u);
    }
    EXPECT_TRUE(pool.Whole());
}

TEST(ColourModel, MapKeyPoints16) {
    MrvKeyPtSet set{};
    set.pt[0] = {-5, -6};  // a slot outside the table keeps its value
    LmvPoint p[16];
    for (int i = 0; i < 16; ++i) p[i] = {10 * i + 1, 100 - i};
    p[0] = {100, 200};
    p[7] = {117, 191};  // span (17, -9): /8 truncates to (2, -1)
    p[15] = {300, 400};
    MrvSkin_MapKeyPoints16(&set, p);
    // slots[i] is the place of point i in the larger set. Point 15 is missing here because it is
    // spread over two slots, checked below.
    const int slots[15] = {39, 19, 24, 45, 51, 29, 34, 57, 75, 78, 81, 84, 3, 15, 9};
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(set.pt[slots[i]].x, p[i].x) << i;
        EXPECT_EQ(set.pt[slots[i]].y, p[i].y) << i;
    }
    // Slots 67 and 70 lie on either side of point 15, at minus and plus the offset (2, -1): 300 -
    // 2 = 298 and 400 + 1 = 401, then 302 and 399.
    EXPECT_EQ(set.pt[67].x, 298);
    EXPECT_EQ(set.pt[67].y, 401);
    EXPECT_EQ(set.pt[70].x, 302);
    EXPECT_EQ(set.pt[70].y, 399);
    EXPECT_EQ(set.pt[0].x, -5);
}

TEST(ColourModel, SamplingGridMarginOnColumnsOnly) {
    const Yuv skin{150, 110, 160};
    Yuv24 img(64, 64, skin);
    LmvRect r{0, 0, 64, 64};  // gx = gy = 4
    Samples s;
    ASSERT_EQ(MrvSkin_SampleSkinColours(&img.img, &r, &s.list, 2), 0);
    int minX = 99, maxX = -1, minY = 99;
    for (int i = 0; i < s.list.count; ++i) {
        minX = std::min<int>(minX, s.pos[i].x);
        maxX = std::max<int>(maxX, s.pos[i].x);
        minY = std::min<int>(minY, s.pos[i].y);
        EXPECT_EQ(s.pos[i].x % 4, 0);
    }
    // The 64 columns hold 16 grid steps of 4. A margin of 2 steps leaves steps 2 to 13, that is x
    // from 8 to 52: 12 columns by 16 rows, hence at most 192 samples.
    EXPECT_EQ(minX, 8);
    EXPECT_EQ(maxX, 52);
    EXPECT_EQ(minY, 0);  // no margin on rows: the top row is on the ellipse
    EXPECT_LE(s.list.count, 192);
    // Outside the gate everywhere: -1001.
    Yuv24 blue(64, 64, Yuv{60, 200, 100});
    EXPECT_EQ(MrvSkin_SampleSkinColours(&blue.img, &r, &s.list, 2), LMV_ERR_NOTHING_TO_DO);
    // Degenerate rect: empty list, 0.
    LmvRect thin{10, 10, 12, 40};
    // A box too narrow to sample is no error, unlike a box whose samples all fail the gate.
    EXPECT_EQ(MrvSkin_SampleSkinColours(&img.img, &thin, &s.list, 2), 0);
    EXPECT_EQ(s.list.count, 0);
}

TEST(ColourModel, FaceColoursAverage4x4AndStayInside) {
    Yuv24 img(40, 40, Yuv{150, 110, 160});
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if ((x + y) % 2) img.Set(x, y, Yuv{151, 111, 161});
    LmvRect r{0, 0, 40, 40};
    Samples s;
    ASSERT_EQ(MrvSkin_SampleFaceColours(&img.img, &r, &s.list, 2), 0);
    ASSERT_GT(s.list.count, 0);
    for (int i = 0; i < s.list.count; ++i) {
        // Any 4 x 4 block of the checkerboard holds 8 pixels of each colour, so the expected mean
        // is the same wherever a sample lands; 150.5 rounds up.
        EXPECT_EQ(s.col[i], C(151, 111, 161));  // (8 * 150 + 8 * 151 + 8) >> 4
        // A block reaches from x - 2 up to but not including x + 2, so these bounds keep it within
        // the 40 columns.
        EXPECT_GE(s.pos[i].x, 2);
        EXPECT_LE(s.pos[i].x + 2, 40);
    }
}

TEST(ColourModel, DropFeatureSamplesWithHostPointsFarAway) {
    TestPool pool(1 << 20);
    // 16-point set: eyes, mouth, outline 12/13, nose 15.
    LmvPoint p[16] = {{10, 20}, {0, 0}, {0, 0}, {20, 20}, {30, 20}, {0, 0}, {0, 0}, {40, 20},
                      {18, 40}, {25, 36}, {32, 40}, {25, 44}, {5, 30}, {45, 30}, {0, 0}, {25, 30}};
    Samples s;
    s.Add(0, 15, 20);  // first eye box
    s.Add(0, 25, 40);  // mouth box
    s.Add(0, 25, 30);  // nose: kept
    s.Add(0, 25, 2);   // above the ellipse (half-axes 20, ~24.5): dropped
    s.Add(0, 60, 60);  // outside the key points' box: kept
    ASSERT_EQ(MrvSkin_DropFeatureSamples(pool.get(), &s.list, p, 16, 64, 64), 0);
    // Survivors close up to the front in their old order: the nose sample, then the one far
    // outside.
    ASSERT_EQ(s.list.count, 2);
    EXPECT_EQ(s.pos[0].x, 25);
    EXPECT_EQ(s.pos[1].x, 60);
    // Points reaching far outside the image: the plane covers only the box
    // inside the image and nothing overflows.
    p[1] = {INT32_MIN, INT32_MIN};
    p[2] = {INT32_MAX, INT32_MAX};
    Samples t;
    t.Add(0, 25, 30);
    ASSERT_EQ(MrvSkin_DropFeatureSamples(pool.get(), &t.list, p, 16, 64, 64), 0);
    EXPECT_EQ(t.list.count, 1);
    // A 4-point set is refused and changes nothing.
    EXPECT_EQ(MrvSkin_DropFeatureSamples(pool.get(), &t.list, p, 4, 64, 64), LMV_ERR_KEYPOINT_COUNT);
    EXPECT_TRUE(pool.Whole());
}

TEST(ColourModel, GrowthScoresAndStaysInEllipse) {
    TestPool pool(1 << 20);
    const Yuv skin{150, 110, 160};
    Yuv24 img(40, 30, skin);
    // The wall runs the full height, so growth cannot get round it and the right part of the
    // ellipse stays unreached.
    for (int y = 0; y < 30; ++y) img.Set(14, y, Yuv{150, 200, 100});  // a wall of non-skin
    img.Set(5, 15, Yuv{154, 111, 161});  // dist 0 + 2 + 4 = 6 -> score 249
    TestPlane mask(40, 30);
    Samples s;
    s.Add(C(150, 110, 160), 10, 15);
    // A pixel at offset (dx, dy) from the centre is inside while 98 * dx * dx + 64 * dy * dy < 64
    // * 98. The rim itself is outside, as the checks at dx = 8 show.
    ASSERT_EQ(MrvSkin_GrowRegions(pool.get(), &img.img, &mask.p, &s.list, MrvSamplePos{10, 15}, 64, 2 * 49), 0);
    EXPECT_EQ(mask.at(10, 15), 255);
    EXPECT_EQ(mask.at(5, 15), 249);
    EXPECT_EQ(mask.at(13, 15), 255);
    EXPECT_EQ(mask.at(14, 15), 0);  // the wall
    EXPECT_EQ(mask.at(16, 15), 0);  // inside the ellipse, behind the wall
    EXPECT_EQ(mask.at(10, 24), 255);  // 64 * 81 < 64 * 98
    EXPECT_EQ(mask.at(10, 25), 0);    // 64 * 100 >= 64 * 98
    EXPECT_EQ(mask.at(2, 15), 0);     // 98 * 64 >= 64 * 98
    Samples none;
    EXPECT_EQ(MrvSkin_GrowRegions(pool.get(), &img.img, &mask.p, &none.list, MrvSamplePos{10, 15}, 64, 98),
              LMV_ERR_NOTHING_TO_DO);
    EXPECT_TRUE(pool.Whole());
}
