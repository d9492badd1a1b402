// The membrane's values: exact fixed-point results, the closed form of a run,
// and the coarse grid and block fill of mode 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "tests/skin_engine/seamless_clone/sea_fixture.h"

namespace {

using sea_test::Bytes;
using ternavo_test::TestPool;

// One clone with a known answer. build sets up the three images and the mask's position; check
// receives the destination after the in-place clone, and the mode, since the permitted values may
// depend on it.
struct ExactCase {
    const char *name;
    std::function<void(Bytes &dst, Bytes &src, Bytes &mask, int &x, int &y)> build;
    std::function<void(const Bytes &out, int mode)> check;
};

// Writes 0, 10, 20, 30, 40 into the first five columns, so b has to be at least that wide.
void Ramp(Bytes &b, int row) {
    for (int x = 0; x < 5; ++x) b.at(x, row) = static_cast<uint8_t>(10 * x);
}

// A w x h source of one value, fully blended, into a destination of another
// value with `margin` pixels around it.
auto ConstantPaste(int w, int h, int margin, uint8_t dstValue, uint8_t srcValue) {
    // The captures are copies, because the returned function is kept in a static table and runs
    // long after this call has ended.
    return [=](Bytes &dst, Bytes &src, Bytes &mask, int &x, int &y) {
        dst = Bytes(w + 2 * margin, h + 2 * margin, 1, dstValue);
        src = Bytes(w, h, 1, srcValue);
        mask = Bytes(w, h, 1, 128);
        x = y = margin;
    };
}

auto AllEqual(uint8_t value) {
    return [=](const Bytes &out, int) {
        // An ASSERT leaves only this function at the first wrong pixel, which avoids one message
        // per pixel.
        for (uint8_t v : out.px) ASSERT_EQ(v, value);
    };
}

const ExactCase kExact[] = {
    {"OnePixelBetween10And21",
     [](Bytes &dst, Bytes &src, Bytes &mask, int &x, int &y) {
         dst = Bytes(5, 5, 1, 0);
         // Left and top are 10, right and bottom are 21. Row and column each give (10 + 21) / 2 =
         // 15.5, rounded up to 16, and the mean of the two is 16. The source value 200 drops out,
         // as a single pixel has no inner differences to preserve.
         dst.at(1, 2) = 10, dst.at(3, 2) = 21, dst.at(2, 1) = 10, dst.at(2, 3) = 21;
         src = Bytes(1, 1, 1, 200);
         mask = Bytes(1, 1, 1, 128);
         x = y = 2;
     },
     [](const Bytes &out, int) { EXPECT_EQ(out.at(2, 2), 16); }},
    {"RampWithRampAboveAndBelow",
     [](Bytes &dst, Bytes &src, Bytes &mask, int &x, int &y) {
         dst = Bytes(5, 3, 1, 0);
         for (int r = 0; r < 3; ++r) Ramp(dst, r);
         // A mask with room around the run: the region search's stack
         // bound splits masks of fewer than five pixels.
         src = dst;
         mask = Bytes(5, 3);
         // Blends only the middle three pixels of row 1; columns 0 and 4 stay as the end values of
         // the run, 0 and 40.
         for (int i = 1; i < 4; ++i) mask.at(i, 1) = 128;
         x = y = 0;
     },
     [](const Bytes &out, int) {
         // The row solution is 5, 20, 35. Each column run is one pixel between equal neighbours
         // and gives 10, 20, 30. The means 7.5, 20 and 32.5 round up to 8, 20 and 33.
         EXPECT_EQ(out.at(1, 1), 8);
         EXPECT_EQ(out.at(2, 1), 20);
         EXPECT_EQ(out.at(3, 1), 33);
     }},
    {"Constant200Into50", ConstantPaste(20, 20, 5, 50, 200), AllEqual(50)},
    {"LargeConstant200Into50", ConstantPaste(300, 200, 5, 50, 200),
     [](const Bytes &out, int mode) {
         // The block fill's >> 20 floors: 49 is possible inside blocks.
         for (uint8_t v : out.px) {
             // Mode 0 has no block fill, so its result must be exact.
             if (mode == 0) ASSERT_EQ(v, 50);
             else ASSERT_TRUE(v == 49 || v == 50) << int(v);
         }
     }},
    // Sums of this run pass 32 bits.
    {"LongRunOf250", ConstantPaste(8192, 1, 4, 250, 250), AllEqual(250)},
    {"SourceEqualToConstantDestination",
     [](Bytes &dst, Bytes &src, Bytes &mask, int &x, int &y) {
         dst = Bytes(40, 40, 1, 77);
         src = Bytes(30, 30, 1, 77);
         mask = Bytes(30, 30, 1, 0);
         for (int j = 0; j < 30; ++j) {
             for (int i = 0; i < 30; ++i) {
                 const int d2 = (i - 15) * (i - 15) + (j - 15) * (j - 15);
                 // A ring: the strict bounds leave both the outside and a hole in the middle
                 // unmasked, so many rows and columns hold two runs. With 77 on both sides there
                 // is no mismatch to spread, and any other value would be an error of the solver.
                 if (d2 < 196 && d2 > 25) mask.at(i, j) = 128;
             }
         }
         x = y = 5;
     },
     [](const Bytes &out, int) {
         for (uint8_t v : out.px) ASSERT_EQ(v, 77);
     }},
};

TEST(SeaExactValues, BothModes) {
    TestPool pool(8u << 20);
    for (const ExactCase &c : kExact) {
        for (int mode : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.name << " mode " << mode);
            Bytes dst, src, mask;
            int x = 0, y = 0;
            // Built anew for each mode, because the clone overwrites dst and the second mode would
            // otherwise start from a finished result.
            c.build(dst, src, mask, x, y);
            ASSERT_EQ(sea_test::CloneGray(pool.get(), mode, src, mask, dst, x, y), 0);
            c.check(dst, mode);
            EXPECT_TRUE(pool.Whole());
        }
    }
}

TEST(SeaExactValues, RowSolutionOfARamp) {
    // b of 0, [10, 20, 30], 40: the end equations compare the outside
    // neighbour with the first inside pixel of the source.
    const int16_t b[3] = {-10, 0, 50};
    // The right-hand side comes from 0 + 10 - 20 = -10, 2 * 20 - 10 - 30 = 0 and 40 + 30 - 20 =
    // 50. The solution satisfies 2 * x[k] - x[k - 1] - x[k + 1] = b[k], with the terms outside the
    // run left out: 2 * 5 - 20 = -10, 40 - 5 - 35 = 0 and 70 - 20 = 50.
    int64_t sums[3];
    int32_t x[3];
    SEA_SolveRun(b, 3, sums, x);
    EXPECT_EQ(x[0], 5);
    EXPECT_EQ(x[1], 20);
    EXPECT_EQ(x[2], 35);
    // One cell: the mean of its neighbours rounded up.
    const int16_t one[1] = {31};
    // 31 is the sum of both neighbours, and 31 / 2 = 15.5 becomes 16.
    SEA_SolveRun(one, 1, sums, x);
    EXPECT_EQ(x[0], 16);
}

TEST(SeaClosedForm, RandomRunsWithin125) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<int> lengths;
    // Each short length is tried, as the end equations weigh most there; the longer ones show
    // whether rounding errors build up along a run.
    for (int L = 1; L <= 64; ++L) lengths.push_back(L);
    for (int L : {100, 255, 511, 1000, 2047, 3000, 4096}) lengths.push_back(L);
    double worst = 0;
    for (int L : lengths) {
        for (int trial = 0; trial < 4; ++trial) {
            std::vector<int> p(L + 2);
            for (int &v : p) v = byte(rng);
            // p[0] and p[L + 1] are the ends; the run's source in between.
            std::vector<int16_t> b(L);
            if (L == 1) {
                // Both neighbours of a single cell are end values, so its own value p[1] does not
                // enter at all.
                b[0] = static_cast<int16_t>(p[0] + p[2]);
            } else {
                // The end equations act as if the source's first or last value were repeated
                // beyond the run, which matches the dl - s[0] and dr - s[L - 1] terms of
                // ClosedForm. The results lie within -510..510 and fit int16_t.
                b[0] = static_cast<int16_t>(p[0] + p[1] - p[2]);
                for (int k = 1; k < L - 1; ++k) b[k] = static_cast<int16_t>(2 * p[k + 1] - p[k] - p[k + 2]);
                b[L - 1] = static_cast<int16_t>(p[L + 1] + p[L] - p[L - 1]);
            }
            std::vector<int64_t> sums(L);
            std::vector<int32_t> x(L);
            SEA_SolveRun(b.data(), L, sums.data(), x.data());
            // Drops the two end values, which are passed to ClosedForm separately.
            std::vector<double> s(p.begin() + 1, p.end() - 1);
            const std::vector<double> want = sea_test::ClosedForm(s, p[0], p[L + 1]);
            for (int k = 0; k < L; ++k) worst = std::max(worst, std::fabs(x[k] - want[k]));
        }
    }
    // The closed form is exact up to floating point, so this bounds the error of the integer
    // solver, its final rounding included.
    EXPECT_LE(worst, 1.25);
}

// Row and column closed forms over the pasted plane, per blended pixel.
void ExpectNearClosedForm(const Bytes &pasted, const Bytes &out, const Bytes &mask, int ox, int oy) {
    // Positions outside the mask count as not blended. The run scans below rely on this to stop at
    // the mask's edges without range checks of their own.
    auto blended = [&](int i, int j) {
        return i >= 0 && j >= 0 && i < mask.w && j < mask.h && SEA_IsBlended(mask.at(i, j));
    };
    Bytes rowX(mask.w, mask.h), colX(mask.w, mask.h);
    std::vector<double> rowV(static_cast<size_t>(mask.w) * mask.h), colV(rowV.size());
    for (int j = 0; j < mask.h; ++j) {
        for (int i = 0; i < mask.w; ++i) {
            // Only a pixel whose left neighbour is not blended starts a run, so each run is solved
            // once and its other pixels are skipped.
            if (!blended(i, j) || blended(i - 1, j)) continue;
            int e = i;
            while (blended(e, j)) ++e;
            std::vector<double> s;
            for (int k = i; k < e; ++k) s.push_back(pasted.at(ox + k, oy + j));
            // The end values are the pasted pixels just outside [i, e). They may lie outside the
            // mask, but must lie inside the pasted image, so a run touching the mask's edge needs
            // a margin around the mask.
            const auto x = sea_test::ClosedForm(s, pasted.at(ox + i - 1, oy + j), pasted.at(ox + e, oy + j));
            for (int k = i; k < e; ++k) rowV[static_cast<size_t>(j) * mask.w + k] = x[k - i];
        }
    }
    // The same scan with the axes exchanged, written to colV under the same row-major index so
    // that both solutions can be combined pixel by pixel.
    for (int i = 0; i < mask.w; ++i) {
        for (int j = 0; j < mask.h; ++j) {
            if (!blended(i, j) || blended(i, j - 1)) continue;
            int e = j;
            while (blended(i, e)) ++e;
            std::vector<double> s;
            for (int k = j; k < e; ++k) s.push_back(pasted.at(ox + i, oy + k));
            const auto x = sea_test::ClosedForm(s, pasted.at(ox + i, oy + j - 1), pasted.at(ox + i, oy + e));
            for (int k = j; k < e; ++k) colV[static_cast<size_t>(k) * mask.w + i] = x[k - j];
        }
    }
    int checked = 0;
    for (int j = 0; j < mask.h; ++j) {
        for (int i = 0; i < mask.w; ++i) {
            if (!blended(i, j)) continue;
            const size_t at = static_cast<size_t>(j) * mask.w + i;
            // The column part is limited before the mean is taken, the row part is not, and the
            // order matters: with row 240 and column 300 the result is (240 + 255) / 2 = 247.5,
            // not 255.
            const double col = std::clamp(colV[at], 0.0, 255.0);
            const double want = std::clamp((rowV[at] + col) / 2, 0.0, 255.0);
            // The tolerance covers the rounding of both integer solutions and of their mean.
            ASSERT_NEAR(out.at(ox + i, oy + j), want, 2.0) << "at " << i << "," << j;
            ++checked;
        }
    }
    // A mask without blended pixels would pass the loop above without testing anything.
    EXPECT_GT(checked, 0);
}

TEST(SeaClosedForm, ModeZeroOnTexturesAndShapes) {
    struct Shape {
        const char *name;
        std::function<uint8_t(int, int)> value;
    };
    const Shape shapes[] = {
        {"blob", [](int i, int j) { return (i - 14) * (i - 14) + 2 * (j - 12) * (j - 12) < 120 ? 128 : 0; }},
        {"ring", [](int i, int j) {
             // Rows through the hole hold two separate runs. The value 100 is blended just as 128
             // is, since the mask value selects a class and is not a weight.
             const int d = (i - 14) * (i - 14) + (j - 14) * (j - 14);
             return d < 144 && d > 36 ? 100 : 0;
         }},
        {"lshape", [](int i, int j) { return (i > 3 && i < 9 && j > 2 && j < 26) || (j > 20 && j < 26 && i > 3 && i < 25) ? 160 : 0; }},
        {"tworegions", [](int i, int j) { return (i > 2 && i < 10 && j > 2 && j < 12) || (i > 15 && i < 26 && j > 14 && j < 25) ? 130 : 0; }},
        {"fixedinside", [](int i, int j) {
             // Each seventh diagonal is fixed to the source, which cuts the square into short runs
             // whose end values are source pixels instead of destination ones.
             if (i < 4 || i > 24 || j < 4 || j > 24) return 0;
             return (i + j) % 7 == 0 ? 255 : 128;
         }},
    };
    TestPool pool(4u << 20);
    for (const Shape &s : shapes) {
        SCOPED_TRACE(s.name);
        Bytes dst = sea_test::Texture(50, 46, 1, 11);
        const Bytes src = sea_test::Texture(30, 30, 1, 12, 30, 220);
        Bytes mask(30, 30);
        for (int j = 0; j < 30; ++j) {
            for (int i = 0; i < 30; ++i) mask.at(i, j) = s.value(i, j);
        }
        // Has to come before the clone, which overwrites dst in place.
        const Bytes pasted = sea_test::Pasted(dst, src, mask, 9, 7);
        // CloneGray takes its images by non-const reference, so it gets copies, and the mask used
        // for the check remains the original.
        Bytes s2 = src, m2 = mask;
        ASSERT_EQ(sea_test::CloneGray(pool.get(), 0, s2, m2, dst, 9, 7), 0);
        ExpectNearClosedForm(pasted, dst, mask, 9, 7);
        EXPECT_TRUE(pool.Whole());
    }
}

TEST(SeaModeOne, SmallRegionsEqualModeZero) {
    TestPool pool(4u << 20);
    Bytes a = sea_test::Texture(60, 60, 1, 3), b = a;
    Bytes src = sea_test::Texture(50, 50, 1, 4);
    Bytes mask(50, 50);
    for (int j = 2; j < 48; ++j) {
        // 13 is prime, so the zeros fill rows and columns 13, 26 and 39 completely. That leaves 16
        // separate rectangles of at most 12 pixels a side, small enough for mode 1 to be expected
        // to match mode 0 byte for byte.
        for (int i = 2; i < 48; ++i) mask.at(i, j) = (i * j) % 13 == 0 ? 0 : 128;
    }
    ASSERT_EQ(sea_test::CloneGray(pool.get(), 0, src, mask, a, 5, 5), 0);
    ASSERT_EQ(sea_test::CloneGray(pool.get(), 1, src, mask, b, 5, 5), 0);
    EXPECT_EQ(a.px, b.px);
    EXPECT_TRUE(pool.Whole());
}

TEST(SeaModeOne, PlanOfA100By10Region) {
    TestPool pool(1u << 20);
    int32_t bw, bh, level;
    // The 100 x 10 region gets blocks 2 wide and 1 high, which gives the 50 x 10 coarse grid
    // checked below.
    SEA_PlanBlocks(100, 10, 1, &bw, &bh, &level);
    EXPECT_EQ(bw, 2);
    EXPECT_EQ(bh, 1);
    EXPECT_EQ(level, 30);
    Bytes view(100, 10, 1, 128);
    MrvPlane v{view.px.data(), 100, 100, 10, {0, 0, 100, 10}};
    SeaBlockPlan plan{};
    ASSERT_EQ(SEA_BuildPlan(pool.get(), &plan, &v, bw, bh), 0);
    EXPECT_EQ(plan.coarseMask.width, 50);
    EXPECT_EQ(plan.coarseMask.height, 10);
    // Full blocks need their far corner inside: rows 0..8, columns 0..96.
    for (int i = 0; i < 10; ++i) {
        for (int j = 0; j < 50; ++j) {
            const uint8_t f = plan.blockFlags.data[i * plan.blockFlags.pitch + j];
            // Block (i, j) has its far corner at row i + 1 and column 2 * j + 2. For j = 48 that
            // is column 98, still inside; for j = 49 it is column 100, outside, and likewise row
            // 10 for i = 9.
            EXPECT_EQ(f, (i < 9 && j < 49) ? 128 : 0) << i << "," << j;
        }
    }
    // The fine runs cover only what the blocks leave.
    EXPECT_EQ(plan.fineRuns.rowCount, 10);
    // The blocks of row 0 cover columns 0 to 97, so its fine run begins at 98. Row 9 has no full
    // block and keeps its whole width, 0 to 100.
    EXPECT_EQ(plan.fineRuns.rowRuns[0].start, 98);
    EXPECT_EQ(plan.fineRuns.rowRuns[9].start, 0);
    EXPECT_EQ(plan.fineRuns.rowRuns[9].end, 100);
    SEA_FreePlan(pool.get(), &plan);
    EXPECT_TRUE(pool.Whole());
}

TEST(SeaModeOne, BlockFillIsBilinear) {
    // Inner view 4 x 4 of 100, block (1, 1)..(2, 2); coarse cell (0, 0).
    Bytes inner(4, 4, 1, 100), coarse(3, 3, 1, 0);
    // The coarse plane has a border of one cell, so coarse cell (0, 0) is stored at (1, 1). The
    // four values set here are the corners of the block.
    coarse.at(1, 1) = 100, coarse.at(2, 1) = 108, coarse.at(1, 2) = 108, coarse.at(2, 2) = 116;
    PyrPlane g{inner.px.data(), MRV_KIND_U8, 4, 4, 4}, c{coarse.px.data(), MRV_KIND_U8, 3, 3, 3};
    SEA_InterpolateBlock(&g, &c, 1, 1, 0, 0, 2, 2);
    EXPECT_EQ(inner.at(1, 1), 100);
    // Halfway along a side gives (100 + 108) / 2 = 104, and the middle of the block gives (100 +
    // 108 + 108 + 116) / 4 = 108.
    EXPECT_EQ(inner.at(2, 1), 104);
    EXPECT_EQ(inner.at(1, 2), 104);
    EXPECT_EQ(inner.at(2, 2), 108);
    // A pixel outside the 2 x 2 block has to keep its old value.
    EXPECT_EQ(inner.at(3, 3), 100);
}

}  // namespace
