// Teeth whitening: the colour change, gains and angles, the inner-mouth
// steps, the clustering and region filters, and the kernels' units.
#include <gtest/gtest.h>

#include <vector>

#include "skin_engine/retouch/teeth_white/ttw.h"
#include "tests/support/images.h"
#include "tests/support/mrv_images.h"
#include "tests/support/pool_inspector.h"

namespace {

using ternavo_test::OwnedPlane;
using ternavo_test::TestPool;

TEST(TeethColour, ChangeTable) {
    struct Case {
        int y, u, v, dY, a;
        bool changes;
    };
    const Case cases[] = {
        {120, 100, 150, 42, 39, true},  // Y 162, U 139, V 131
        {120, 100, 180, 42, 2, true},   // V > 170 and V - Y >= 48: 39 >> 2 >> 2
        {120, 130, 150, 0, -3, true},   // f = 0; a negative
        {120, 131, 150, 0, 0, false},
    };
    for (const Case &c : cases) {
        int32_t dY = 0, a = 0;
        EXPECT_EQ(TTW_ColourChange(c.y, c.u, c.v, 255, 180, &dY, &a), c.changes) << c.u;
        if (!c.changes) continue;
        EXPECT_EQ(dY, c.dY) << c.u << "," << c.v;
        EXPECT_EQ(a, c.a) << c.u << "," << c.v;
    }
    // a above 40 is compressed: (43 * 255 * 360) >> 15 = 120 becomes 40 + (80 >> 4).
    int32_t dY = 0, a = 0;
    ASSERT_TRUE(TTW_ColourChange(100, 85, 120, 255, 360, &dY, &a));
    EXPECT_EQ(a, 45);
    for (const auto &[level, gain] : {std::pair{1, 3}, {50, 180}, {100, 360}}) EXPECT_EQ(TTW_Gain(level), gain);
}

TEST(TeethColour, KernelsApplyTheUnitRules) {
    // One 2 x 2 block of I420 and of YUYV under a full mask: one change for
    // the block, decided by the top-left luma (I420) or the upper group.
    const ternavo_test::Yuv base{120, 100, 150};
    ternavo_test::Yuv444 pic(4, 4, base);
    pic.Set(0, 1, {40, 100, 150});  // lower luma differs: not deciding
    OwnedPlane mask(2, 2, 255);
    mask.p.rect[0] = 0, mask.p.rect[1] = 0, mask.p.rect[2] = 1, mask.p.rect[3] = 1;
    for (const uint32_t format : {LMV_FMT_I420, LMV_FMT_YUYV, LMV_FMT_NV21, LMV_FMT_I444}) {
        ternavo_test::HostImage img = ternavo_test::Pack(pic, format);
        MrvImage crop = ternavo_test::MrvView(img.image);
        MrvImg_Normalize(&crop);
        ASSERT_EQ(TTW_WhitenTeeth(&crop, &mask.p, 50), 0);
        const ternavo_test::Yuv444 out = ternavo_test::Unpack(img.image);
        EXPECT_EQ(out.At(0, 0).y, 162) << ternavo_test::FormatName(format);
        EXPECT_EQ(out.At(1, 1).y, 162) << ternavo_test::FormatName(format);
        EXPECT_EQ(out.At(0, 1).y, 82) << ternavo_test::FormatName(format);
        EXPECT_EQ(out.At(0, 0).u, 139) << ternavo_test::FormatName(format);
        EXPECT_EQ(out.At(0, 0).v, 131) << ternavo_test::FormatName(format);
    }
    // The 3-byte default kernel: each pixel its own unit.
    std::vector<uint8_t> yuv = {120, 100, 150, 120, 131, 150, 120, 100, 150, 120, 131, 150};
    MrvImage y24{};
    y24.width = 2, y24.height = 2, y24.format = MRV_FMT_YUV24, y24.pitch[0] = 6, y24.data = yuv.data();
    OwnedPlane one(1, 1, 255);
    one.p.rect[2] = 1, one.p.rect[3] = 1;
    ASSERT_EQ(TTW_WhitenTeeth(&y24, &one.p, 50), 0);
    EXPECT_EQ(yuv, (std::vector<uint8_t>{162, 139, 131, 120, 131, 150, 162, 139, 131, 120, 131, 150}));
}

TEST(TeethGeometry, AnglesAndOrientation) {
    const LmvPoint flat[2] = {{10, 20}, {30, 20}}, down[2] = {{10, 20}, {10, 40}};
    EXPECT_EQ(TTW_MouthAngle(flat, 2), 0);
    EXPECT_EQ(TTW_MouthAngle(down, 2), 270);
    const LmvPoint four[4] = {{10, 20}, {20, 10}, {30, 20}, {20, 30}};
    EXPECT_EQ(TTW_MouthAngle(four, 4), 0);
    const LmvPoint rising[2] = {{10, 20}, {30, 10}};  // up to the right on screen
    EXPECT_EQ(TTW_MouthAngle(rising, 2), 26);
    EXPECT_EQ(TTW_MouthAngle(flat, 3), 0);
    struct Case {
        int roll, code;
    };
    for (const Case c : {Case{14, 1}, {15, 5}, {44, 5}, {45, 6}, {90, 2}, {180, 4}, {270, 3}, {344, 12}, {345, 1},
                         {-10, 1}, {360, 1}})
        EXPECT_EQ(TTW_AngleToOrientation(c.roll), c.code) << c.roll;
    struct Half {
        int code;
        int32_t want[4];
    };
    const int32_t box[4] = {0, 0, 10, 20};
    for (const Half h : {Half{1, {0, 10, 10, 20}}, {2, {5, 0, 10, 20}}, {3, {0, 0, 5, 20}}, {4, {0, 0, 10, 10}},
                         {7, {5, 0, 10, 20}}, {10, {0, 0, 5, 20}}, {9, {0, 0, 10, 10}}, {0, {0, 10, 10, 20}}}) {
        int32_t out[4];
        TTW_MouthHalf(h.code, box, out);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], h.want[i]) << h.code;
    }
}

TEST(TeethMouth, GrowAcceptsDifferencesUpToTwelve) {
    EXPECT_EQ(255 - TTW_SimilarityCost(100, 112), 75);
    EXPECT_EQ(255 - TTW_SimilarityCost(100, 113), 44);
    OwnedPlane ratio(5, 1), grow(5, 1);
    const uint8_t values[5] = {100, 112, 100, 100, 100};
    for (int x = 0; x < 5; ++x) ratio.At(x, 0) = values[x];
    grow.At(3, 0) = 230;  // locked: marked, not grown through
    std::vector<LmvPoint> stack(16);
    TTW_GrowSimilar(&ratio.p, {0, 0}, &grow.p, stack.data(), 16);
    EXPECT_EQ(grow.At(0, 0), 255);
    EXPECT_EQ(grow.At(1, 0), 75);
    EXPECT_EQ(grow.At(2, 0), 255);
    EXPECT_EQ(grow.At(3, 0), 231);
    EXPECT_EQ(grow.At(4, 0), 0);
    EXPECT_EQ(grow.p.rect[0], 0);
    EXPECT_EQ(grow.p.rect[2], 2);  // inclusive maximum
    // A difference of 13 is rejected but keeps its visited mark.
    OwnedPlane far(2, 1), g2(2, 1);
    far.At(0, 0) = 100, far.At(1, 0) = 113;
    TTW_GrowSimilar(&far.p, {0, 0}, &g2.p, stack.data(), 16);
    EXPECT_EQ(g2.At(1, 0), 1);
}

TEST(TeethMouth, EnclosedSamplesNeedThreeSides) {
    // Row 2: grown, 3 background, grown; row 1 above grown: enclosed. The same
    // run without the row above: only left and right, not enclosed.
    for (const bool above : {true, false}) {
        OwnedPlane t(9, 6);
        for (int x = 0; x < 9; ++x)
            if (x < 3 || x > 5) t.At(x, 2) = 200;
        if (above)
            for (int x = 0; x < 9; ++x) t.At(x, 1) = 200;
        ASSERT_EQ(TTW_EnclosedSamples(&t.p), 0);
        EXPECT_EQ(t.At(4, 2), above ? 255 : 0) << above;
        EXPECT_EQ(t.At(0, 2), 0);  // grown samples are not part of the region
    }
}

TEST(TeethMouth, PickTheNearestOrTheLargestRegion) {
    TestPool mem(1 << 20);
    // Two regions in a 64 x 64 plane (minimum area / 128 = 32): a small one
    // near the points and a large one far away; and one of exactly 32.
    OwnedPlane t(64, 64);
    for (int y = 4; y < 10; ++y)
        for (int x = 4; x < 10; ++x) t.At(x, y) = 255;  // 36 samples
    for (int y = 30; y < 60; ++y)
        for (int x = 30; x < 60; ++x) t.At(x, y) = 255;  // 900 samples
    for (int x = 20; x < 52; ++x) t.At(x, 20) = 255;     // exactly 32: rejected
    const LmvPoint pts[4] = {{6, 6}, {8, 6}, {8, 8}, {6, 8}};
    OwnedPlane near(64, 64), large(64, 64);
    ASSERT_EQ(TTW_PickMouthRegion(mem.get(), &t.p, pts, 4, &near.p), 0);
    ASSERT_EQ(TTW_PickMouthRegion(mem.get(), &t.p, nullptr, 0, &large.p), 0);
    EXPECT_EQ(near.At(5, 5), 255);
    EXPECT_EQ(near.At(40, 40), 0);
    EXPECT_EQ(large.At(40, 40), 255);
    EXPECT_EQ(large.At(5, 5), 0);
    EXPECT_EQ(near.At(25, 20), 0);
    // With the 32-sample line alone nothing qualifies.
    OwnedPlane line(64, 64), none(64, 64);
    for (int x = 20; x < 52; ++x) line.At(x, 20) = 255;
    ASSERT_EQ(TTW_PickMouthRegion(mem.get(), &line.p, nullptr, 0, &none.p), 0);
    for (uint8_t v : none.bytes) ASSERT_EQ(v, 0);
    EXPECT_TRUE(mem.Whole());
}

TEST(TeethClusters, RandomStartAndSeparatedClouds) {
    EXPECT_EQ(TTW_RandMinstd(1), 48271);
    EXPECT_EQ(TTW_RandMinstd(48271), 182605794);
    EXPECT_EQ(TTW_RandMinstd(182605794), 1291394886);
    TestPool mem(1 << 20);
    // Three clouds far apart in (x, y, v^2); and two clusters at v^2 0 and
    // 65025, which 32-bit distances would confuse.
    std::vector<int32_t> samples;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 20; ++i) samples.insert(samples.end(), {c * 1000 + i % 5, c * 1000 + i / 5, 0});
    std::vector<uint8_t> labels(60);
    int32_t counts[3] = {};
    ASSERT_EQ(TTW_KMeans(mem.get(), samples.data(), 60, 3, 3, labels.data(), 10, 2, counts), 0);
    for (int c = 0; c < 3; ++c)
        for (int i = 1; i < 20; ++i) EXPECT_EQ(labels[c * 20 + i], labels[c * 20]) << c;
    EXPECT_NE(labels[0], labels[20]);
    EXPECT_NE(labels[20], labels[40]);
    EXPECT_NE(labels[0], labels[40]);
    std::vector<int32_t> split;
    for (int i = 0; i < 40; ++i) split.insert(split.end(), {i % 4, i / 4, i < 20 ? 0 : 65025});
    std::vector<uint8_t> two(40);
    ASSERT_EQ(TTW_KMeans(mem.get(), split.data(), 40, 3, 3, two.data(), 10, 2, counts), 0);
    for (int i = 0; i < 20; ++i) EXPECT_NE(two[i], two[20 + i]) << i;
    EXPECT_TRUE(mem.Whole());
}

TEST(TeethClusters, HighPass) {
    TestPool mem(1 << 16);
    OwnedPlane flat(12, 12, 90), out(12, 12, 7);
    ASSERT_EQ(TTW_HighPass(mem.get(), flat.p.data, flat.p.pitch, out.p.data, out.p.pitch, 12, 12, 2), 0);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) EXPECT_EQ(out.At(x, y), 0);
    EXPECT_EQ(TTW_HighPass(mem.get(), flat.p.data, flat.p.pitch, out.p.data, out.p.pitch, 12, 12, 0), -1);
    EXPECT_TRUE(mem.Whole());
}

TEST(TeethRegions, SizeBounds) {
    TestPool mem(1 << 22);
    // 256 x 192 = 49152: minimum 6, maximum 3072. Regions of 6 and 7 samples.
    for (const auto &[w, h, minimum] : {std::tuple{256, 192, 6}, {251, 195, 5}}) {
        OwnedPlane mask(w, h), labels(w, h);
        for (int x = 0; x < minimum; ++x) mask.At(10 + x, 10) = 100;
        for (int x = 0; x <= minimum; ++x) mask.At(10 + x, 20) = 100;
        ASSERT_EQ(TTW_KeepMidSizeRegions(mem.get(), &mask.p, w * h, &labels.p), 0);
        EXPECT_EQ(mask.At(10, 10), 0) << w;  // equal to the minimum: removed
        EXPECT_EQ(mask.At(10, 20), 100) << w;
    }
    EXPECT_TRUE(mem.Whole());
}

TEST(TeethRegions, InsideTheMouthQuad) {
    // Edge vectors of length 5 per unit: a cross product of -5 is one step
    // outside the edge p0 -> p1 and still counts as inside.
    const LmvPoint quad[4] = {{0, 5}, {5, 0}, {10, 5}, {5, 10}};
    EXPECT_FALSE(TTW_OutsideMouthQuad(quad, 5, 5));
    EXPECT_FALSE(TTW_OutsideMouthQuad(quad, 3, 2));  // on the edge
    EXPECT_FALSE(TTW_OutsideMouthQuad(quad, 2, 2));  // cross -5
    EXPECT_TRUE(TTW_OutsideMouthQuad(quad, 1, 2));   // cross -10
    TestPool mem(1 << 20);
    // Row 1 is inside for x in 3..7. A line of 4 with 2 outside is exactly
    // half outside and dropped; with 1 outside it stays.
    for (const int start : {1, 2}) {
        OwnedPlane mask(12, 12), labels(12, 12);
        for (int x = start; x < start + 4; ++x) mask.At(x, 1) = 100;
        ASSERT_EQ(TTW_KeepInsideMouth(mem.get(), &mask.p, quad, 4, &labels.p, 50), 0);
        EXPECT_EQ(mask.At(start + 2, 1), start == 1 ? 0 : 100) << start;
    }
    // Two mouth corners only: nothing is judged.
    OwnedPlane mask(12, 12, 100), labels(12, 12);
    ASSERT_EQ(TTW_KeepInsideMouth(mem.get(), &mask.p, quad, 2, &labels.p, 50), 0);
    EXPECT_EQ(mask.At(0, 0), 100);
    EXPECT_TRUE(mem.Whole());
}

TEST(TeethRegions, LumaWeights) {
    TestPool mem(1 << 20);
    struct Case {
        uint8_t luma, want;
    };
    for (const Case c : {Case{32, 0}, {33, 0}, {39, 0}, {48, 4}, {64, 16}, {65, 100}}) {
        const int w = 40, h = 40;
        std::vector<uint8_t> yuv(static_cast<size_t>(w) * h * 3, 128);
        for (size_t i = 0; i < yuv.size(); i += 3) yuv[i] = c.luma;
        MrvImage small{};
        small.width = w, small.height = h, small.format = MRV_FMT_YUV24, small.pitch[0] = 3 * w, small.data = yuv.data();
        OwnedPlane mask(w, h), labels(w, h);
        mask.At(20, 20) = 100;
        labels.At(20, 20) = 1;
        ASSERT_EQ(TTW_LumaWeights(mem.get(), &small, w * h, &labels.p, &mask.p), 0);
        // Softened afterwards: the sample's value spreads, its peak shows the weight.
        int peak = 0;
        for (uint8_t v : mask.bytes) peak = std::max<int>(peak, v);
        EXPECT_EQ(peak > 0, c.want > 0) << int(c.luma);
    }
    EXPECT_TRUE(mem.Whole());
}

}  // namespace
