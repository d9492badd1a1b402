// Mask operations on hand-made planes: mouth fade, cut-outs, region moves
// and copies, box smoothing.
#include <gtest/gtest.h>

#include "skin_test_util.h"
#include "tests/support/failure_hook.h"

using namespace skin_test;
using namespace ternavo_test;

namespace {

// Paints small planes by hand, runs one mask operation on them and compares samples with values
// that can be worked out from the inputs. Block fills a rectangle that includes its corners x1 and
// y1, on a plane that is otherwise 0. Where an operation allocates, the test hands it a TestPool
// and ends by checking that the pool is whole, so a leaked block fails the test even when the
// samples are right. Results land in the plane's bytes and in its rect.
TestPlane Block(int w, int h, int x0, int y0, int x1, int y1, uint8_t v = 255) {
    TestPlane p(w, h);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) p.at(x, y) = v;
    return p;
}

}  // namespace

TEST(MouthFade, RowsDownwardFromTheMouthLine) {
    TestPool pool(1 << 20);
    TestPlane m = Block(40, 40, 5, 10, 34, 30);
    // Both corners lie on row 10, so the line is level and the fade runs over rows. With x rising
    // from a to b the walk goes down; the swapped pair in the next test goes up.
    const LmvPoint a{8, 10}, b{30, 10};
    ASSERT_EQ(MrvSkin_RefineMouthLine(pool.get(), &m.p, 1, &a, &b), 0);
    // d = 21 (row 31 is the first without samples): caps 256 - k * 256 / 21.
    for (int k = 0; k <= 20; ++k) {
        // k = 0 gives 256, which does not fit a byte, so the cap is held at 255. For k = 1 the
        // integer division 256 / 21 is 12, which leaves 244.
        const int want = std::min(255, 256 - k * 256 / 21);
        EXPECT_EQ(m.at(20, 10 + k), want) << k;
        EXPECT_EQ(m.at(5, 10 + k), want) << k;
    }
    EXPECT_EQ(m.at(20, 11), 244);
    EXPECT_EQ(m.at(20, 12), 232);
    EXPECT_EQ(m.at(20, 30), 13);
    EXPECT_TRUE(pool.Whole());
}

TEST(MouthFade, ColumnsStepAgainstTheSignAndLineZeroEnds) {
    TestPool pool(1 << 20);
    {   // |dy| > |dx| with dy > 0: the walk runs to lower columns.
        TestPlane m = Block(40, 40, 5, 10, 34, 30);
        const LmvPoint a{20, 12}, b{21, 28};
        ASSERT_EQ(MrvSkin_RefineMouthLine(pool.get(), &m.p, 1, &a, &b), 0);
        // Columns 20, 19, ..., 5 pass; column 4 fails: d = 16.
        EXPECT_EQ(m.at(20, 20), 255);
        // 256 / 16 takes 16 off per column: column 19 is k = 1 with 240, column 5 is k = 15 with
        // 16. Column 21 lies on the other side of the line and keeps its value.
        EXPECT_EQ(m.at(19, 20), 240);
        EXPECT_EQ(m.at(5, 20), 16);
        EXPECT_EQ(m.at(21, 20), 255);
    }
    {   // Upward over rows reaching row 0: the walk stops on it, row 0 keeps its value.
        TestPlane m = Block(40, 40, 5, 0, 34, 30);
        const LmvPoint a{30, 10}, b{8, 10};
        ASSERT_EQ(MrvSkin_RefineMouthLine(pool.get(), &m.p, 1, &a, &b), 0);
        EXPECT_EQ(m.at(20, 10), 255);
        EXPECT_EQ(m.at(20, 1), 256 - 9 * 256 / 10);
        EXPECT_EQ(m.at(20, 0), 255);
        EXPECT_EQ(m.at(20, 11), 255);
    }
    {   // Corners on an empty mask change nothing.
        TestPlane m(40, 40);
        const LmvPoint a{8, 10}, b{30, 10};
        ASSERT_EQ(MrvSkin_RefineMouthLine(pool.get(), &m.p, 1, &a, &b), 0);
        for (uint8_t v : m.bytes) EXPECT_EQ(v, 0);
    }
    {
        TestPlane m = Block(40, 40, 5, 10, 34, 30);
        const LmvPoint a{8, 10}, b{30, 10};
        FailureScope fail(1);
        EXPECT_EQ(MrvSkin_RefineMouthLine(pool.get(), &m.p, 1, &a, &b), LMV_ERR_NO_MEMORY);
    }
    EXPECT_TRUE(pool.Whole());
}

TEST(CutOuts, EachChainCapsItsBandExactly) {
    TestPlane m(40, 40, 255);
    MrvKeyPtSet set{};
    struct Chain { int from, to; LmvPoint a, b; uint8_t cap; } chains[] = {
        {19, 24, {5, 5}, {15, 5}, 128},  {29, 34, {25, 5}, {35, 5}, 128}, {39, 45, {5, 14}, {15, 14}, 64},
        {51, 57, {25, 14}, {35, 14}, 64}, {75, 81, {12, 28}, {28, 28}, 64}};
    for (const Chain &c : chains) {
        // Just the two end points are filled in; the points between them stay at (0, 0). The loop
        // below expects 255 at that corner, so the band must depend on the ends alone.
        set.pt[c.from] = c.a;
        set.pt[c.to] = c.b;
    }
    set.count = 95;
    MrvSkin_CutFeatures(&m.p, &set, 1);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            int want = 255;
            for (const Chain &c : chains)
                if (x >= c.a.x && x <= c.b.x && y >= c.a.y - 2 && y <= c.a.y + 2) want = std::min<int>(want, c.cap);
            EXPECT_EQ(m.at(x, y), want) << x << "," << y;
        }
    // Ends that clamp to the same sample change nothing.
    TestPlane n(40, 40, 255);
    const LmvPoint p{-50, 10}, q{-20, 10};
    MrvSkin_CutChain(&n.p, &p, &q, 1, 2, 64);
    for (uint8_t v : n.bytes) EXPECT_EQ(v, 255);
}

TEST(CutOuts, OvershootingChainsStayInsideAnExactPlane) {
    // Exactly pitch x height bytes on the heap: ASan reports any write outside.
    TestPlane m(40, 30, 255, 40);
    // The band reaches two rows above its centre line. b is on row 2, so row 0 is the last row it
    // may write; row -1 would lie in front of the buffer.
    const LmvPoint a{2, 10}, b{12, 2};  // the last step reaches row -1
    MrvSkin_CutChain(&m.p, &a, &b, 1, 2, 64);
    EXPECT_EQ(m.at(12, 0), 64);
    const LmvPoint c{37, 19}, d{20, -7};  // clamped to (20, 2); reaches column 40
    MrvSkin_CutChain(&m.p, &c, &d, 1, 2, 64);
    EXPECT_EQ(m.at(39, 19), 64);
    EXPECT_EQ(m.at(0, 29), 255);
}

TEST(FaceRegion, MovesRegionsTouchingTheEllipse) {
    TestPool pool(1 << 20);
    TestPlane mask(40, 40), dst(40, 40, 7);
    for (int y = 15; y < 25; ++y)
        for (int x = 15; x < 25; ++x) mask.at(x, y) = 200;  // in the ellipse
    mask.at(1, 1) = 90;                                      // inside the rect, outside the ellipse
    // This sample stays behind too, so the ellipse is smaller than the one inscribed in the rect:
    // there (30, 30) would score 10 / 20 squared twice, 0.5 in all, and count as inside.
    mask.at(30, 30) = 90;
    const LmvRect rect{0, 0, 40, 40};
    ASSERT_EQ(MrvSkin_FaceRegionFromMask(pool.get(), &mask.p, &dst.p, &rect), 0);
    EXPECT_EQ(dst.at(20, 20), 200);
    EXPECT_EQ(mask.at(20, 20), 0);
    EXPECT_EQ(dst.at(1, 1), 0);
    EXPECT_EQ(mask.at(1, 1), 90);
    // dst.p.rect began as the whole plane, so these numbers show that it is started afresh and not
    // joined to the old one. Right and bottom are one past the last sample, 24.
    EXPECT_EQ(dst.p.rect[0], 15);
    EXPECT_EQ(dst.p.rect[1], 15);
    EXPECT_EQ(dst.p.rect[2], 25);
    EXPECT_EQ(dst.p.rect[3], 25);
    // An empty ellipse and a rect only 3 wide: -1003, dst all 0.
    const LmvRect thin{10, 10, 13, 30};
    EXPECT_EQ(MrvSkin_FaceRegionFromMask(pool.get(), &mask.p, &dst.p, &thin), MRV_ERR_EMPTY_REGION);
    for (uint8_t v : dst.bytes) EXPECT_EQ(v, 0);
    EXPECT_EQ(dst.p.rect[0], 11);
    EXPECT_EQ(dst.p.rect[2], 11);
    // The same rect succeeded above, but its block has since moved out of mask, and the samples at
    // (1, 1) and (30, 30) do not touch the ellipse.
    EXPECT_EQ(MrvSkin_FaceRegionFromMask(pool.get(), &mask.p, &dst.p, &rect), MRV_ERR_EMPTY_REGION);
    for (uint8_t v : dst.bytes) EXPECT_EQ(v, 0);
    // A rect reaching past the plane scans only inside it.
    mask.at(39, 20) = 5;
    const LmvRect wide{20, 0, 60, 40};
    EXPECT_EQ(MrvSkin_FaceRegionFromMask(pool.get(), &mask.p, &dst.p, &wide), 0);
    EXPECT_EQ(dst.at(39, 20), 5);
    EXPECT_TRUE(pool.Whole());
}

TEST(FaceRegion, ARegionThatCannotMoveIsAFailure) {
    TestPool pool(1 << 20);
    TestPlane mask(40, 40), dst(40, 40);
    for (int y = 15; y < 25; ++y)
        for (int x = 15; x < 25; ++x) mask.at(x, y) = 200;
    const LmvRect rect{0, 0, 40, 40};
    {
        FailureScope fail(1);
        EXPECT_EQ(MrvSkin_FaceRegionFromMask(pool.get(), &mask.p, &dst.p, &rect), LMV_ERR_NO_MEMORY);
    }
    EXPECT_EQ(mask.at(20, 20), 200);  // nothing moved
    EXPECT_TRUE(pool.Whole());
}

TEST(Regions, SerpentineFillingThePlaneIsCopiedAndMovedWhole) {
    TestPool pool(4 << 20);
    const int w = 64, h = 63;
    TestPlane src(w, h), dst(w, h);
    // Even rows are full and odd rows hold one sample, at the right end of row 1, the left end of
    // row 3 and so on. That makes one connected path of 32 * 64 + 31 = 2079 samples.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((y % 2 == 0) || (y % 4 == 1 ? x == w - 1 : x == 0)) src.at(x, y) = 200;
    const std::vector<uint8_t> original = src.bytes;
    int32_t row = 0, sum = 0;
    const int32_t n = MrvPlane_NextRegion(pool.get(), &src.p, &dst.p, &row, &sum);
    int expected = 0;
    for (uint8_t v : original) expected += v != 0;
    EXPECT_EQ(n, expected);
    EXPECT_EQ(sum, expected * 200);
    EXPECT_EQ(dst.bytes, original);
    EXPECT_EQ(dst.p.rect[2], w);
    EXPECT_EQ(dst.p.rect[3], h);
    // Marked: no further region; clearing the mark restores the samples.
    EXPECT_EQ(MrvPlane_NextRegion(pool.get(), &src.p, &dst.p, &row, nullptr), 0);
    EXPECT_EQ(row, 0);
    MrvPlane_ClearMark(&src.p);
    EXPECT_EQ(src.bytes, original);

    TestPlane moved(w, h);
    moved.p.rect[0] = moved.p.rect[1] = 5;
    moved.p.rect[2] = moved.p.rect[3] = 5;
    MrvSkin_MoveRegion(pool.get(), &src.p, &moved.p, 0, 0);
    EXPECT_EQ(moved.bytes, original);
    for (uint8_t v : src.bytes) EXPECT_EQ(v, 0);
    EXPECT_EQ(moved.p.rect[0], 0);
    EXPECT_EQ(moved.p.rect[2], w);
    EXPECT_TRUE(pool.Whole());
}

TEST(Regions, OddSamplesAreNeverCandidates) {
    TestPool pool(1 << 20);
    TestPlane src(8, 8), dst(8, 8);
    // The lowest bit serves as the mark. 201 has it set and so looks already taken; the scan
    // passes row 2 and stops at the 100 on row 5, which becomes 101 while dst receives the plain
    // 100.
    src.at(2, 2) = 201;
    src.at(5, 5) = 100;
    int32_t row = 0;
    EXPECT_EQ(MrvPlane_NextRegion(pool.get(), &src.p, &dst.p, &row, nullptr), 1);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(dst.at(5, 5), 100);
    EXPECT_EQ(src.at(5, 5), 101);
    MrvPlane_ClearMark(&src.p);
    EXPECT_EQ(src.at(5, 5), 100);
    EXPECT_EQ(src.at(2, 2), 200);  // odd values lose 1
    EXPECT_TRUE(pool.Whole());
}

TEST(BoxSmooth, ConstantStaysAndRectGrowsClamped) {
    TestPool pool(1 << 20);
    TestPlane m(40, 30, 128);
    ASSERT_EQ(MrvPlane_BoxSmooth(pool.get(), &m.p, &m.p, 8), 0);
    for (uint8_t v : m.bytes) EXPECT_EQ(v, 128);
    EXPECT_EQ(m.p.rect[2], 40);
    // A block with a rect: only the grown rect changes.
    TestPlane b = Block(40, 30, 10, 10, 19, 19);
    b.p.rect[0] = 10;
    b.p.rect[1] = 10;
    b.p.rect[2] = 20;
    b.p.rect[3] = 20;
    ASSERT_EQ(MrvPlane_BoxSmooth(pool.get(), &b.p, &b.p, 8), 0);
    // The rect grows by 4, half of the 8 passed in: 10 - 4 = 6 and 20 + 4 = 24. For the constant
    // plane the rect already reached the edge, so it stayed at 40.
    EXPECT_EQ(b.p.rect[0], 6);
    EXPECT_EQ(b.p.rect[3], 24);
    EXPECT_GT(b.at(7, 15), 0);
    EXPECT_EQ(b.at(5, 15), 0);
    EXPECT_EQ(b.at(15, 15), 255);
    {
        FailureScope fail(1);
        EXPECT_EQ(MrvPlane_BoxSmooth(pool.get(), &m.p, &m.p, 8), LMV_ERR_NO_MEMORY);
    }
    EXPECT_TRUE(pool.Whole());
}
