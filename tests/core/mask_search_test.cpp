// Nearest set sample and region copy on small hand-made masks.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/flood4.h"
#include "core/mask_search.h"
#include "engine/lumivelle.h"
#include "tests/support/failure_hook.h"
#include "tests/support/pool_inspector.h"

using namespace ternavo_test;

namespace {

struct Mask {
    int w, h, pitch;
    std::vector<uint8_t> d;
    Mask(int w_, int h_) : w(w_), h(h_), pitch((w_ + 3) & ~3), d(static_cast<size_t>(pitch) * h_, 0) {}
    uint8_t &at(int x, int y) { return d[static_cast<size_t>(y) * pitch + x]; }
};

using Cells = std::vector<std::pair<int, int>>;

LmvPoint Nearest(Mask &m, int x, int y) {
    LmvPoint p{-1, -1};
    _FindNearestMaskPixel(m.d.data(), m.pitch, m.w, m.h, x, y, &p.x, &p.y);
    return p;
}

}  // namespace

TEST(FindNearestMaskPixel, RowOfCentreIsNeverSearchedBeyondRingZero) {
    for (int x : {0, 4, 12, 16}) {
        Mask m(20, 12);
        m.at(x + 3, 5) = 9;
        const LmvPoint p = Nearest(m, x, 5);
        EXPECT_EQ(p.x, std::min(x + 10, 20)) << x;
        EXPECT_EQ(p.y, 5);
    }
}

TEST(FindNearestMaskPixel, RingOrderTopRowFirstColumnsIncreasing) {
    Mask m(20, 20);
    m.at(12, 13) = 1;  // bottom row of ring 3, column 12
    m.at(11, 7) = 1;   // top row of ring 3, column 11
    m.at(9, 7) = 1;    // top row of ring 3, column 9 -> first
    EXPECT_EQ(Nearest(m, 10, 10).x, 9);
    EXPECT_EQ(Nearest(m, 10, 10).y, 7);
    m.at(9, 7) = 0;
    m.at(8, 13) = 1;   // bottom row, column 8: earlier column than 11 wins
    const LmvPoint p = Nearest(m, 10, 10);
    EXPECT_EQ(p.x, 8);
    EXPECT_EQ(p.y, 13);
    m.at(10, 10) = 5;  // ring 0
    EXPECT_EQ(Nearest(m, 10, 10).x, 10);
    EXPECT_EQ(Nearest(m, 10, 10).y, 10);
}

TEST(FindNearestMaskPixel, NarrowMaskAndCentresOutside) {
    Mask one(1, 4);
    one.at(0, 0) = 1;
    EXPECT_EQ(Nearest(one, 0, 2).x, 0);
    EXPECT_EQ(Nearest(one, 0, 2).y, 2);
    // A centre below the mask: rings only read rows that exist (ASan checks).
    Mask m(16, 10);
    m.at(3, 9) = 1;
    const LmvPoint below = Nearest(m, 3, 10 + 5);
    EXPECT_EQ(below.x, 3);
    EXPECT_EQ(below.y, 9);  // ring 6 reaches row 9
    Mask empty(16, 10);
    const LmvPoint none = Nearest(empty, 4, 10 + 5);
    EXPECT_EQ(none.x, 12);
    EXPECT_EQ(none.y, 15);
    const LmvPoint above = Nearest(empty, 4, -30);
    EXPECT_EQ(above.y, -30);
}

TEST(FloodCopyMaskRegion, CopiesRegionWithValuesAndBounds) {
    TestPool pool(1 << 16);
    Mask src(9, 7), dst(9, 7);
    for (auto &b : dst.d) b = 0x77;
    for (int x = 1; x <= 5; ++x) src.at(x, 2) = static_cast<uint8_t>(10 + x);
    src.at(5, 3) = 40;
    src.at(5, 4) = 41;
    src.at(7, 4) = 99;  // not connected
    src.at(6, 3) = 0;
    LmvRect b{};
    ASSERT_EQ(_FloodCopyMaskRegion(pool.get(), src.d.data(), src.pitch, 9, 7, 3, 2, dst.d.data(), dst.pitch, &b), 0);
    EXPECT_EQ(b.left, 1);
    EXPECT_EQ(b.top, 2);
    EXPECT_EQ(b.right, 6);
    EXPECT_EQ(b.bottom, 5);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            const bool in = (y == 2 && x >= 1 && x <= 5) || (x == 5 && (y == 3 || y == 4));
            EXPECT_EQ(dst.at(x, y), in ? src.at(x, y) : 0) << x << "," << y;
        }
    // Seed on 0 or outside: nothing, bounds the seed sample alone.
    ASSERT_EQ(_FloodCopyMaskRegion(pool.get(), src.d.data(), src.pitch, 9, 7, 0, 0, dst.d.data(), dst.pitch, &b), 0);
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.right, 1);
    ASSERT_EQ(_FloodCopyMaskRegion(pool.get(), src.d.data(), src.pitch, 9, 7, 20, -3, dst.d.data(), dst.pitch, nullptr), 0);
    for (uint8_t v : dst.d) EXPECT_EQ(v, 0);
    EXPECT_TRUE(pool.Whole());
}

TEST(FloodCopyMaskRegion, SerpentineFillingThePlaneIsCopiedWhole) {
    TestPool pool(1 << 20);
    const int w = 64, h = 63;
    Mask src(w, h), dst(w, h);
    int count = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows of samples joined at alternating ends.
            const bool on = (y % 2 == 0) || (y % 4 == 1 ? x == w - 1 : x == 0);
            if (on) { src.at(x, y) = 200; ++count; }
        }
    LmvRect b{};
    ASSERT_EQ(_FloodCopyMaskRegion(pool.get(), src.d.data(), src.pitch, w, h, 0, 0, dst.d.data(), dst.pitch, &b), 0);
    EXPECT_EQ(dst.d, src.d);
    EXPECT_EQ(b.right, w);
    EXPECT_EQ(b.bottom, h);
    EXPECT_TRUE(pool.Whole());
}

TEST(FloodCopyMaskRegion, StackFailureLeavesDestinationCleared) {
    TestPool pool(1 << 16);
    Mask src(8, 8), dst(8, 8);
    for (auto &b : src.d) b = 1;
    for (auto &b : dst.d) b = 0x55;
    FailureScope fail(1);
    EXPECT_EQ(_FloodCopyMaskRegion(pool.get(), src.d.data(), src.pitch, 8, 8, 1, 1, dst.d.data(), dst.pitch, nullptr),
              LMV_ERR_NO_MEMORY);
    for (uint8_t v : dst.d) EXPECT_EQ(v, 0);
    EXPECT_TRUE(pool.Whole());
}

// The shared flood's own order: the seed, then per popped sample its left,
// right, upper and lower neighbour; the last pushed is popped first.
TEST(Flood4, TriesNeighboursLeftRightUpDownAndPopsTheLastFirst) {
    const int w = 3, h = 3;
    std::vector<uint8_t> marked(w * h, 0);
    Cells tries;
    std::vector<FloodCell> stack(w * h);
    const FloodBounds b = _Flood4(w, h, 1, 1, stack.data(), w * h, [&](int32_t x, int32_t y) {
        tries.emplace_back(x, y);
        if (marked[y * w + x] != 0) return false;
        marked[y * w + x] = 1;
        return true;
    });
    ASSERT_GE(tries.size(), 5u);
    const Cells first = {{1, 1}, {0, 1}, {2, 1}, {1, 0}, {1, 2}};
    EXPECT_EQ(Cells(tries.begin(), tries.begin() + 5), first);
    // (1, 2) was pushed last: its neighbours come next.
    EXPECT_EQ(tries[5], std::make_pair(0, 2));
    EXPECT_EQ(tries[6], std::make_pair(2, 2));
    EXPECT_EQ(tries[7], std::make_pair(1, 1));
    for (uint8_t m : marked) EXPECT_EQ(m, 1);
    EXPECT_EQ(b.minX, 0);
    EXPECT_EQ(b.minY, 0);
    EXPECT_EQ(b.maxX, 2);
    EXPECT_EQ(b.maxY, 2);
}

TEST(Flood4, FullStackRefusesWithoutAskingAndBoundsStartAtTheSeed) {
    const int w = 4, h = 4;
    std::vector<uint8_t> marked(w * h, 0);
    Cells tries;
    auto take = [&](int32_t x, int32_t y) {
        tries.emplace_back(x, y);
        if (marked[y * w + x] != 0) return false;
        marked[y * w + x] = 1;
        return true;
    };
    std::vector<FloodCell> stack(1);
    // One entry: while a sample is on the stack the other tries are refused
    // unasked; each pop frees the entry again.
    _Flood4(w, h, 2, 1, stack.data(), 1, take);
    ASSERT_GE(tries.size(), 5u);
    const Cells first = {{2, 1}, {1, 1}, {0, 1}, {1, 1}, {0, 0}};
    EXPECT_EQ(Cells(tries.begin(), tries.begin() + 5), first);
    // No room at all: nothing is asked and the bounds are the seed's.
    tries.clear();
    FloodBounds b = _Flood4(w, h, 2, 1, stack.data(), 0, take);
    EXPECT_TRUE(tries.empty());
    EXPECT_EQ(b.minX, 2);
    EXPECT_EQ(b.maxX, 2);
    EXPECT_EQ(b.minY, 1);
    EXPECT_EQ(b.maxY, 1);
    // A seed outside the plane asks nothing and keeps its own bounds.
    b = _Flood4(w, h, -3, 7, stack.data(), 1, take);
    EXPECT_TRUE(tries.empty());
    EXPECT_EQ(b.minX, -3);
    EXPECT_EQ(b.maxY, 7);
}
