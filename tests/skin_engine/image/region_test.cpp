/*
 * Checks connected labelling, flood fill, replace, line drawing, outline closing, median,
 * histogram peak, integral tables and box mean. Grid supplies an image without row padding whose
 * rect covers it whole, and Labels runs one labelling over a Grid and finds the table entry behind
 * a pixel. Expected values are small shapes counted by hand or, for the median, the integrals and
 * the odd box window, a slow calculation over the same data. Tests that draw on a TestPool end by
 * checking that it is whole again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "skin_engine/image/plane.h"
#include "tests/support/failure_hook.h"
#include "tests/support/pool_inspector.h"

namespace {

using ternavo_test::TestPool;

// The record points into the struct's own vector, so a copied Grid would still refer to the
// original's bytes. Tests that need a smaller or shifted rect change it after construction.
struct Grid {
    int32_t w, h;
    std::vector<uint8_t> bytes;
    MrvPlane p{};
    Grid(int32_t width, int32_t height, uint8_t fill = 0) : w(width), h(height), bytes(static_cast<size_t>(width) * height, fill) {
        p.data = bytes.data();
        p.pitch = w;
        p.width = w;
        p.height = h;
        p.rect[2] = w;
        p.rect[3] = h;
    }
    uint8_t &at(int32_t x, int32_t y) { return bytes[static_cast<size_t>(y) * w + x]; }
};

// The map gets one number per pixel: 0 for unlabelled, otherwise a table index plus one. It starts
// at -7 so that a pixel the call passes over stands out from an unlabelled one. The table has
// exactly maxRegions entries, the same limit the call is given.
struct Labels {
    std::vector<int32_t> map;
    std::vector<MrvRegionEntry> table;
    Labels(const Grid &g, uint8_t ref, int32_t maxRegions) : map(g.bytes.size(), -7), table(maxRegions) {
        MrvPlane_LabelRegions(g.bytes.data(), g.w, g.h, g.w, ref, map.data(), table.data(), maxRegions);
    }
    // The pixel must carry a label: a 0 in the map would index before the first entry.
    const MrvRegionEntry &of(const Grid &g, int32_t x, int32_t y) const { return table[map[static_cast<size_t>(y) * g.w + x] - 1]; }
};

// The 16 pixels split into a ring of 12 ones and a 2 x 2 block of nines. A call labels the pixels
// equal to ref, so each set needs its own pass, and the rest read 0: map[5] is pixel (1, 1),
// inside the ring.
TEST(Label, RingTouchesTheBorderAndItsInsideDoesNot) {
    Grid g(4, 4, 1);
    g.at(1, 1) = g.at(2, 1) = g.at(1, 2) = g.at(2, 2) = 9;
    Labels ring(g, 1, 4);
    EXPECT_EQ(ring.of(g, 0, 0).count, 12);
    EXPECT_NE(ring.of(g, 3, 3).id & MRV_REGION_BORDER, 0);
    EXPECT_EQ(ring.map[5], 0);
    Labels inside(g, 9, 4);
    EXPECT_EQ(inside.of(g, 1, 1).count, 4);
    EXPECT_EQ(inside.of(g, 2, 2).id & MRV_REGION_BORDER, 0);
    EXPECT_EQ(inside.map[0], 0);
}

// Read row by row, the arms look like two regions until (2, 3) joins them in the last row. A
// lookup from either arm must then give the same id and the full count, 2 * 4 + 1 = 9.
TEST(Label, UShapeArmsEndInOneRoot) {
    Grid g(5, 4, 0);
    for (int y = 0; y < 4; ++y) g.at(1, y) = g.at(3, y) = 1;
    g.at(2, 3) = 1;
    Labels l(g, 1, 8);
    EXPECT_EQ(l.of(g, 1, 0).count, 9);
    EXPECT_EQ(l.of(g, 3, 0).count, 9);
    EXPECT_EQ(l.of(g, 3, 0).id & MRV_REGION_INDEX_MASK, 0);  // the smaller index survives
    EXPECT_EQ(l.of(g, 1, 0).id, l.of(g, 3, 0).id);
}

TEST(Label, RegionsAndCountsBeyondSixteenBits) {
    Grid g(200, 200, 1);
    Labels one(g, 1, 4);
    // 40,000 is past the signed 16-bit maximum of 32,767.
    EXPECT_EQ(one.of(g, 199, 199).count, 40000);
    EXPECT_NE(one.of(g, 0, 0).id & MRV_REGION_BORDER, 0);
    // 22,500 isolated samples: more regions than 14-bit indices hold.
    Grid dots(300, 300, 0);
    for (int y = 0; y < 300; y += 2)
        for (int x = 0; x < 300; x += 2) dots.at(x, y) = 1;
    Labels many(dots, 1, 22500);
    // Dots at even coordinates make 150 x 150 regions, and the one at (298, 298) comes last with
    // index 22,499. The image ends at 299, so that dot has no border flag, while (0, 298) lies on
    // the left edge and has one.
    EXPECT_EQ(many.of(dots, 298, 298).id & MRV_REGION_INDEX_MASK, 22499);
    EXPECT_EQ(many.of(dots, 298, 298).count, 1);
    EXPECT_EQ(many.of(dots, 298, 298).id & MRV_REGION_BORDER, 0);
    EXPECT_NE(many.of(dots, 0, 298).id & MRV_REGION_BORDER, 0);
}

TEST(Label, FullTableLeavesLaterPixelsUnlabelled) {
    Grid check(64, 64, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) check.at(x, y) = (x + y) % 2 == 0 ? 255 : 0;
    // Half of the 4,096 pixels match, and they touch one another only at corners. Diagonal contact
    // does not join them, so 2,048 regions compete for 1,024 entries. If it did, the last pixel
    // would share the first one's region instead of staying 0.
    Labels c(check, 255, 64 * 64 / 4);
    EXPECT_EQ(c.map[0], 1);
    EXPECT_EQ(c.map[static_cast<size_t>(63) * 64 + 63], 0);
    // A region found after the table is full gets no entry, and its pixels'
    // unlabelled neighbours are no neighbours.
    Grid two(8, 3, 0);
    two.at(0, 0) = 1;
    for (int x = 3; x < 8; ++x) two.at(x, 1) = two.at(x, 2) = 1;
    // The dot at (0, 0) takes the single entry. The 5 x 2 block stays 0 in both rows, also in the
    // second, where the pixel above matches but has no label.
    Labels l(two, 1, 1);
    EXPECT_EQ(l.table[0].count, 1);
    for (int y = 1; y < 3; ++y)
        for (int x = 3; x < 8; ++x) EXPECT_EQ(l.map[static_cast<size_t>(y) * 8 + x], 0);
}

// The op receives the old sample and returns the new one; this one ignores its second argument.
uint8_t Increment(uint8_t sample, uint8_t) { return static_cast<uint8_t>(sample + 1); }

TEST(Flood, IncrementOpFillsTheRegionAndShrinksTheRect) {
    TestPool mem(1 << 20);
    Grid g(8, 6, 0);
    for (int y = 1; y < 4; ++y)
        for (int x = 2; x < 6; ++x) g.at(x, y) = 7;
    g.at(3, 4) = 7;
    g.at(7, 5) = 7;  // another region
    // The 4 x 3 block and the sample at (3, 4) make 13. The rect shrinks to the filled region with
    // exclusive right and bottom edges: columns 2 to 5 and rows 1 to 4 give 2, 1, 6, 5. The sample
    // at (7, 5) has the same value but no connection, so it keeps its 7.
    EXPECT_EQ(MrvPlane_FloodFill(mem.get(), &g.p, 3, 2, 7, Increment, 0), 13);
    EXPECT_EQ(g.at(3, 4), 8);
    EXPECT_EQ(g.at(2, 1), 8);
    EXPECT_EQ(g.at(7, 5), 7);
    EXPECT_EQ(g.p.rect[0], 2);
    EXPECT_EQ(g.p.rect[1], 1);
    EXPECT_EQ(g.p.rect[2], 6);
    EXPECT_EQ(g.p.rect[3], 5);
    EXPECT_TRUE(mem.Whole());
}

// The seed counts from the rect's corner: (2, 3) with the corner at (1, 1) is plane position (3,
// 4). In both cases the rect becomes the seed's own 1 x 1 box and the count is 0, so the return
// value alone does not tell a failed allocation from a seed that does not match.
TEST(Flood, NonMatchingSeedAndFailedStackLeaveTheSeedSample) {
    TestPool mem(1 << 20);
    Grid g(6, 6, 5);
    g.p.rect[0] = 1;
    g.p.rect[1] = 1;
    EXPECT_EQ(MrvPlane_FloodFill(mem.get(), &g.p, 2, 3, 9, nullptr, 1), 0);
    EXPECT_EQ(g.p.rect[0], 3);
    EXPECT_EQ(g.p.rect[1], 4);
    EXPECT_EQ(g.p.rect[2], 4);
    EXPECT_EQ(g.p.rect[3], 5);
    Grid h(6, 6, 5);
    h.p.rect[0] = 1;
    h.p.rect[1] = 1;
    {
        ternavo_test::FailureScope fail(1);
        // This seed does match, so the 0 comes from the failed allocation.
        EXPECT_EQ(MrvPlane_FloodFill(mem.get(), &h.p, 2, 3, 5, nullptr, 1), 0);
    }
    EXPECT_EQ(h.p.rect[0], 3);
    EXPECT_EQ(h.p.rect[1], 4);
    EXPECT_EQ(h.p.rect[2], 4);
    EXPECT_EQ(h.p.rect[3], 5);
    EXPECT_EQ(h.at(3, 4), 5);
    EXPECT_TRUE(mem.Whole());
}

TEST(Flood, LargeRegionIsFilledWhole) {
    TestPool mem(1 << 20);
    Grid g(64, 64, 3);
    // With a null op the given value is written, so 3 becomes 4 in all 64 * 64 = 4,096 samples.
    // The fill's working memory has to fit the 1 MiB pool.
    EXPECT_EQ(MrvPlane_FloodFill(mem.get(), &g.p, 10, 50, 3, nullptr, 4), 4096);
    EXPECT_EQ(std::count(g.bytes.begin(), g.bytes.end(), 4), 4096);
    EXPECT_EQ(g.p.rect[2], 64);
    EXPECT_EQ(g.p.rect[3], 64);
    EXPECT_TRUE(mem.Whole());
}

TEST(Replace, InsideTheRectOnly) {
    Grid g(5, 5, 2);
    g.p.rect[0] = 1;
    g.p.rect[1] = 1;
    g.p.rect[2] = 3;
    g.p.rect[3] = 4;
    // Columns 1 to 2 and rows 1 to 3 lie inside the rect: 2 * 3 = 6 samples.
    EXPECT_EQ(MrvPlane_Replace(&g.p, 2, 6), 6);
    EXPECT_EQ(g.at(0, 0), 2);
    EXPECT_EQ(g.at(2, 3), 6);
    // A right edge equal to the left one makes the rect empty, so nothing is replaced although 2s
    // remain outside it.
    g.p.rect[2] = 1;
    EXPECT_EQ(MrvPlane_Replace(&g.p, 2, 6), 0);
}

TEST(Line, OneSamplePerStepAndBothEnds) {
    Grid g(5, 5, 0);
    // The line is wider than it is tall, so each column gets one sample. Columns 1 and 3 fall
    // halfway between rows, at 0.5 and 1.5, and take the smaller row, 0 and 1.
    MrvPlane_DrawLine(g.bytes.data(), 5, 0, 0, 4, 2, 1);
    std::set<std::pair<int, int>> set;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            if (g.at(x, y)) set.insert({x, y});
    EXPECT_EQ(set, (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}));
    Grid p(5, 5, 0);
    // A line whose ends coincide draws nothing, not even a dot.
    MrvPlane_DrawLine(p.bytes.data(), 5, 2, 2, 2, 2, 1);
    EXPECT_EQ(std::count(p.bytes.begin(), p.bytes.end(), 1), 0);
    MrvPlane_DrawLine(p.bytes.data(), 5, 1, 4, 1, 0, 1);  // steep, drawn upwards
    EXPECT_EQ(std::count(p.bytes.begin(), p.bytes.end(), 1), 5);
}

TEST(Outline, PlusGainsItsUpperDiagonals) {
    Grid g(7, 7, 0);
    for (int i = 0; i < 7; ++i) g.at(3, i) = g.at(i, 3) = 128;
    const std::vector<uint8_t> before = g.bytes;
    MrvPlane_CloseOutline(&g.p, 128, 128);
    std::set<std::pair<int, int>> gained;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            if (g.at(x, y) != before[static_cast<size_t>(y) * 7 + x]) gained.insert({x, y});
    // The closing is not symmetric: row 2, just above the horizontal arm, gains two samples on
    // either side of the vertical arm, and row 4 below it gains none.
    EXPECT_EQ(gained, (std::set<std::pair<int, int>>{{1, 2}, {2, 2}, {4, 2}, {5, 2}}));
    Grid none(4, 4, 0);
    MrvPlane_CloseOutline(&none.p, 128, 128);
    EXPECT_EQ(std::count(none.bytes.begin(), none.bytes.end(), 0), 16);
}

// The median is the element at index n / 2 of the sorted values, so an even count yields the upper
// middle one and no average: 1, 2, 3, 4 gives 3. A count of 0 gives 0, even with a null pointer.
TEST(Select, MedianAgainstNthElement) {
    uint8_t odd[5] = {5, 1, 4, 2, 3};
    EXPECT_EQ(MrvPlane_Median(odd, 5), 3);
    uint8_t even[4] = {4, 1, 3, 2};
    EXPECT_EQ(MrvPlane_Median(even, 4), 3);
    EXPECT_EQ(MrvPlane_Median(nullptr, 0), 0);
    std::mt19937 rng(3);
    for (int trial = 0; trial < 300; ++trial) {
        const int n = 1 + static_cast<int>(rng() % 60);
        std::vector<uint8_t> a(n);
        // Every third trial draws from four values, which covers lists full of duplicates.
        const int spread = trial % 3 == 0 ? 4 : 256;
        for (uint8_t &v : a) v = static_cast<uint8_t>(rng() % spread);
        std::vector<uint8_t> b = a;
        std::nth_element(b.begin(), b.begin() + n / 2, b.end());
        std::vector<uint8_t> sortedBefore = a;
        std::sort(sortedBefore.begin(), sortedBefore.end());
        ASSERT_EQ(MrvPlane_Median(a.data(), n), b[n / 2]) << trial;
        std::sort(a.begin(), a.end());
        ASSERT_EQ(a, sortedBefore);  // reordered, nothing lost
    }
}

// A tie goes to the lower index: 7 stands at 1 and 2, and 1 is returned. The U8 kind is not
// accepted and gives -1.
TEST(Select, HistogramPeak) {
    const uint16_t h[4] = {1, 7, 7, 2};
    EXPECT_EQ(MrvPlane_HistogramPeak(h, 4, MRV_KIND_U16), 1);
    EXPECT_EQ(MrvPlane_HistogramPeak(h, 4, MRV_KIND_U8), -1);
    EXPECT_EQ(MrvPlane_HistogramPeak(h, 1, MRV_KIND_U16), 0);
}

TEST(Integral, SixteenBitSumsWrapAndWindowsStayExact) {
    // The tables have one row and one column more than the image; a table row is 303 entries apart
    // from the next, two more than the 301 in use.
    constexpr int32_t w = 300, h = 300, sp = w + 3;
    std::vector<uint8_t> src(static_cast<size_t>(w) * h, 255);
    src[5] = 7;
    // The 0xEEEE filling shows that the call itself writes the zeros of row 0 and column 0, which
    // the loop below checks too.
    std::vector<uint16_t> sums(static_cast<size_t>(sp) * (h + 1), 0xEEEE);
    std::vector<uint32_t> sq(static_cast<size_t>(sp) * (h + 1), 0xEEEE);
    MrvPlane_Integral16(src.data(), w, MRV_KIND_U8, sums.data(), sq.data(), sp, w, h);
    std::vector<uint32_t> sums32(static_cast<size_t>(sp) * (h + 1));
    // The table of squares may be left out by passing null.
    MrvPlane_Integral32(src.data(), w, MRV_KIND_U8, sums32.data(), nullptr, sp, w, h);
    for (int32_t y = 0; y <= h; y += 13) {
        for (int32_t x = 0; x <= w; x += 7) {
            uint64_t s = 0, s2 = 0;
            for (int32_t yy = 0; yy < y; ++yy)
                for (int32_t xx = 0; xx < x; ++xx) {
                    const uint32_t v = src[static_cast<size_t>(yy) * w + xx];
                    s += v;
                    s2 += v * v;
                }
            // The sums pass 22 million, so 16-bit entries wrap many times, and the squares pass
            // 2^32 as well. The expected values are cut to the same width.
            ASSERT_EQ(sums[static_cast<size_t>(y) * sp + x], static_cast<uint16_t>(s)) << x << "," << y;
            ASSERT_EQ(sq[static_cast<size_t>(y) * sp + x], static_cast<uint32_t>(s2)) << x << "," << y;
            ASSERT_EQ(sums32[static_cast<size_t>(y) * sp + x], static_cast<uint32_t>(s)) << x << "," << y;
        }
    }
    // A 16 x 16 window of 255 is 65,280: exact from wrapped 16-bit entries.
    EXPECT_EQ(MrvPlane_WindowSum16(sums.data(), sp, 100, 200, 116, 216), 65280);
    EXPECT_EQ(MrvPlane_WindowSum32(sums32.data(), sp, 0, 0, 2, 1), 255u + 255u);
}

TEST(BoxMean, ConstantsWorkedExampleAndUntouchedCases) {
    TestPool mem(1 << 20);
    // A constant plane must come back unchanged up to its edges, where the window is cut and the
    // divisor has to shrink with it.
    for (const auto &[n, value] : {std::pair{2, 200}, std::pair{12, 250}}) {
        std::vector<uint8_t> src(40 * 30, static_cast<uint8_t>(value)), dst(40 * 30, 0);
        ASSERT_EQ(MrvPlane_BoxMean(mem.get(), src.data(), 40, MRV_KIND_U8, dst.data(), 40, MRV_KIND_U8, 40, 30, n), 0);
        EXPECT_EQ(std::count(dst.begin(), dst.end(), value), 40 * 30) << n;
    }
    std::vector<uint8_t> plane = {0, 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2};
    // At column 2 the window averages columns 1 and 2, a mean of 0.5. Rows 0 and 3 round it up to
    // 1, rows 1 and 2 down to 0, so border and interior round halves differently here.
    const std::vector<uint8_t> expected = {0, 0, 1, 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 1, 2};
    std::vector<uint8_t> out(16, 99);
    ASSERT_EQ(MrvPlane_BoxMean(mem.get(), plane.data(), 4, MRV_KIND_U8, out.data(), 4, MRV_KIND_U8, 4, 4, 2), 0);
    EXPECT_EQ(out, expected);
    ASSERT_EQ(MrvPlane_BoxMean(mem.get(), plane.data(), 4, MRV_KIND_U8, plane.data(), 4, MRV_KIND_U8, 4, 4, 2), 0);
    EXPECT_EQ(plane, expected);

    std::vector<uint8_t> src(16, 9), dst(16, 99);
    // Three calls that leave dst alone: a window as large as the 4 x 4 plane returns 0, a window
    // of 0 is invalid, and a failed allocation reports no memory. A result of 0 therefore does not
    // prove that dst was written.
    EXPECT_EQ(MrvPlane_BoxMean(mem.get(), src.data(), 4, MRV_KIND_U8, dst.data(), 4, MRV_KIND_U8, 4, 4, 4), 0);
    EXPECT_EQ(MrvPlane_BoxMean(mem.get(), src.data(), 4, MRV_KIND_U8, dst.data(), 4, MRV_KIND_U8, 4, 4, 0),
              LMV_ERR_INVALID_PARAM);
    {
        ternavo_test::FailureScope fail(1);
        EXPECT_EQ(MrvPlane_BoxMean(mem.get(), src.data(), 4, MRV_KIND_U8, dst.data(), 4, MRV_KIND_U8, 4, 4, 2),
                  LMV_ERR_NO_MEMORY);
    }
    EXPECT_EQ(std::count(dst.begin(), dst.end(), 99), 16);
    EXPECT_TRUE(mem.Whole());
}

TEST(BoxMean, OddWindowAgainstBruteForce) {
    std::mt19937 rng(11);
    constexpr int32_t w = 17, h = 13, n = 5, half = n / 2;
    std::vector<uint8_t> src(w * h), dst(w * h);
    for (uint8_t &v : src) v = static_cast<uint8_t>(rng());
    ASSERT_EQ(MrvPlane_BoxMean(nullptr, src.data(), w, MRV_KIND_U8, dst.data(), w, MRV_KIND_U8, w, h, n), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // The window is cut at the plane's edges and its sum divided by the samples left: 3 x
            // 3 = 9 at a corner instead of 25. Adding a / 2 before the division rounds to nearest.
            const int32_t x0 = std::max(0, x - half), x1 = std::min(w, x - half + n);
            const int32_t y0 = std::max(0, y - half), y1 = std::min(h, y - half + n);
            uint32_t s = 0;
            for (int32_t yy = y0; yy < y1; ++yy)
                for (int32_t xx = x0; xx < x1; ++xx) s += src[yy * w + xx];
            const uint32_t a = static_cast<uint32_t>((x1 - x0) * (y1 - y0));
            ASSERT_EQ(dst[y * w + x], (s + a / 2) / a) << x << "," << y;
        }
}

}  // namespace
