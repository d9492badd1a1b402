// The edge map and the ring-kernel spot detector.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "skin_engine/retouch/deblemish/tdb.h"
#include "tests/support/pool_inspector.h"

namespace {

using ternavo_test::TestPool;

// The pitch is the width rounded up to a multiple of 4, so a width of 37 gives 40 and rows must be
// stepped by pitch, not w. v is declared after pitch because its size is computed from it.
struct Plane8 {
    int w, h, pitch;
    std::vector<uint8_t> v;
    Plane8(int width, int height, uint8_t fill) : w(width), h(height), pitch((width + 3) & ~3), v(pitch * height, fill) {}
    uint8_t &At(int x, int y) { return v[static_cast<size_t>(y) * pitch + x]; }
    uint8_t *data() { return v.data(); }
};

TEST(DeblemishSpots, KernelConstants) {
    uint8_t k[121];
    TDB_SpotKernel(k, 11, 11);
    // The values checked here fit square rings: 0 at the centre, then 11, 26, and 30 from the
    // third ring outward. 8 * 11 + 16 * 26 + 96 * 30 = 3384, the sumK expected below.
    EXPECT_EQ(k[5 * 11 + 5], 0);
    EXPECT_EQ(k[4 * 11 + 5], 11);
    EXPECT_EQ(k[3 * 11 + 7], 26);
    EXPECT_EQ(k[0], 30);
    TdbSpotConstants c;
    TDB_SpotConstants(k, 11, 11, &c);
    EXPECT_EQ(c.bits, 4);
    // recip / 2^shift is 1/11, the root of 1/121, so S times it, squared, gives S * S / 121. It is
    // rounded up from 95325.09; rounded down, the exact S / 11 of a flat window would floor one
    // too low and leave a false variance.
    EXPECT_EQ(c.recip, 95326u);
    EXPECT_EQ(c.shift, 20);
    EXPECT_EQ(c.sumK, 3384);
    EXPECT_EQ(c.meanK, 7159);
    EXPECT_EQ(c.varK, 3543);
    // The rim's kernel value less the mean, in 1/256 units: 30 * 256 - 7159 = 521.
    EXPECT_EQ(c.outer, 521);
    // Each step is the change in kernel value on entering the next inner square: 26 - 30 = -4, 11
    // - 26 = -15, 0 - 11 = -11. The first two are 0 because the outer rings share the value 30.
    const int steps[5] = {0, 0, -4, -15, -11};
    for (int d = 0; d < 5; ++d) EXPECT_EQ(c.step[d], steps[d]) << d;
}

// Response of the single 11 x 11 window of a painted plane; texture after.
int Window(const std::function<int(int, int)> &paint, uint8_t *textureOut = nullptr) {
    Plane8 g(11, 11, 0);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x) g.At(x, y) = static_cast<uint8_t>(paint(x - 5, y - 5));
    // Integral tables carry one more row and column than the plane, hence 12 for 11. The full sum
    // fits 16 bits: 121 * 255 = 30855.
    std::vector<uint16_t> sums(12 * 12);
    std::vector<uint32_t> sq(12 * 12);
    MrvPlane_Integral16(g.data(), g.pitch, MRV_KIND_U8, sums.data(), sq.data(), 12, 11, 11);
    uint8_t kernel[121];
    TDB_SpotKernel(kernel, 11, 11);
    uint8_t texture = 0, out = 0;
    TDB_SpotResponse(sums.data(), sq.data(), 12, 11, 11, kernel, 11, 11, &texture, 1, &out, 1, 1, 1);
    if (textureOut != nullptr) *textureOut = texture;
    return out;
}

TEST(DeblemishSpots, WindowResponses) {
    auto box = [](int in, int out) {
        return [=](int x, int y) { return std::abs(x) <= 2 && std::abs(y) <= 2 ? in : out; };
    };
    // In the terms of DirectSpots below, S is 19320, V is 50864 and den is 703949. corr is 39319 -
    // 12000 - 16200 - 1320 = 9799; its square over den is 136, halved to 68, and 128 + 68 = 196.
    EXPECT_EQ(Window(box(120, 170)), 196);
    EXPECT_EQ(Window(box(0, 255)), 197);  // corr 49820: its square passes 2^31
    uint8_t texture = 0;
    EXPECT_EQ(Window(box(255, 0), &texture), 0);  // 59 is no spot: texture marked instead
    EXPECT_EQ(texture, 255);
    EXPECT_EQ(Window([](int x, int y) { return x * x + y * y <= 4 ? 120 : 170; }), 211);
    EXPECT_EQ(Window([](int x, int y) {
                  return static_cast<int>(std::lround(170 - 60 * std::exp(-(x * x + y * y) / (2 * 1.5 * 1.5)))); }),
              236);
    EXPECT_EQ(Window([](int, int) { return 170; }), 0);
}

// The recipe over direct 64-bit window sums, every window of the plane.
std::vector<uint8_t> DirectSpots(Plane8 &g) {
    uint8_t kernel[121];
    TDB_SpotKernel(kernel, 11, 11);
    TdbSpotConstants c;
    TDB_SpotConstants(kernel, 11, 11, &c);
    std::vector<uint8_t> out(g.v.size(), 0);
    auto box = [&](int x0, int y0, int x1, int y1, bool squares) {
        int64_t s = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) s += squares ? g.At(x, y) * g.At(x, y) : g.At(x, y);
        return s;
    };
    for (int y = 0; y + 11 <= g.h; ++y)
        for (int x = 0; x + 11 <= g.w; ++x) {
            const int64_t S = box(x, y, x + 11, y + 11, false), Q = box(x, y, x + 11, y + 11, true);
            // Sum of squared deviations from the window mean, Q - S * S / 121; mean here is S /
            // 11, not S / 121.
            const int64_t mean = (S * c.recip) >> c.shift, V = Q - mean * mean;
            if (V == 0 || V == 65536) continue;
            // For large V the shift comes before the product: 1291775 * 3543 would pass 2^32. The
            // two orders truncate differently, so the choice matters for a bit-exact comparison.
            const int64_t den = V > 65536 ? (V >> 8) * c.varK : (V * c.varK) >> 8;
            if (den == 0) continue;
            int64_t corr = (S * c.outer) >> 8;
            // A pixel counts once for each nested square that holds it, so the centre ends with a
            // weight of 521/256 - 30, about -28, without 121 products.
            for (int d = 1; d <= 5; ++d) corr += c.step[d - 1] * box(x + d, y + d, x + 11 - d, y + 11 - d, false);
            const uint32_t c32 = static_cast<uint32_t>(corr);
            // The magnitude of corr stays below 65536, so its square fits 32 unsigned bits, and a
            // negative corr cast to unsigned still squares to the right value.
            const int64_t r = (static_cast<uint32_t>(c32 * c32) / den) >> 1;
            const int64_t resp = std::clamp<int64_t>(corr > 0 ? 128 + r : 128 - r, 0, 255);
            // The result belongs to the window's centre, so a frame 5 px wide stays 0.
            if (resp > 128) out[static_cast<size_t>(y + 5) * g.pitch + x + 5] = static_cast<uint8_t>(resp);
        }
    return out;
}

TEST(DeblemishSpots, IntegralPathMatchesDirectSums) {
    TestPool pool(16u << 20);
    std::mt19937 rng(7);
    struct Case {
        int w, h;
        int kind;  // 0 random, 1 all 255, 2 random smooth with dark dots
    } cases[] = {{37, 29, 0}, {300, 300, 1}, {300, 1200, 2}, {64, 64, 2}};
    // The larger planes push running totals far past 16 bits (300 * 300 * 255 = 22950000). One
    // window sums to at most 30855, so differences taken modulo 65536 still come out exact.
    for (const Case &c : cases) {
        Plane8 g(c.w, c.h, 255);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                if (c.kind == 0) g.At(x, y) = static_cast<uint8_t>(rng() & 255);
                if (c.kind == 2) g.At(x, y) = static_cast<uint8_t>(150 + (rng() % 40) - ((x % 17 < 3 && y % 13 < 3) ? 80 : 0));
            }
        // The fill of 77 shows up as a mismatch wherever the detector leaves an output sample
        // unwritten, the 5 px frame included.
        Plane8 texture(c.w, c.h, 0), out(c.w, c.h, 77);
        ASSERT_EQ(TDB_DetectSpots(pool.get(), g.data(), g.pitch, c.w, c.h, texture.data(), texture.pitch, out.data(),
                                  out.pitch, 18, 20, 8), 0);
        const std::vector<uint8_t> want = DirectSpots(g);
        int64_t bad = 0, hits = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                bad += out.At(x, y) != want[static_cast<size_t>(y) * g.pitch + x];
                hits += out.At(x, y) != 0;
            }
        EXPECT_EQ(bad, 0) << c.w << "x" << c.h;
        // A plane of all 255 has zero variance in each window and so no hits. The other kinds must
        // have some, or two blank maps would pass as equal.
        if (c.kind != 1) {
            EXPECT_GT(hits, 0);
        }
        EXPECT_TRUE(pool.Whole());
    }
}

struct Canny {
    Plane8 edges, texture;
    std::vector<uint16_t> cost;
    int32_t r;
    // Runs the detector at once and keeps its code in r. The outputs start at 9, a value no test
    // expects, so unwritten samples are noticed. A skin plane must share the pitch of g; null runs
    // without one.
    Canny(TestPool &pool, Plane8 &g, const Plane8 *skin)
        : edges(g.w, g.h, 9), texture(g.w, g.h, 9), cost(static_cast<size_t>(g.pitch) * g.h, 9) {
        r = TDB_CannyEdges(pool.get(), g.data(), g.pitch, skin ? skin->v.data() : nullptr, g.pitch, texture.data(),
                           texture.pitch, edges.data(), edges.pitch, cost.data(), g.pitch, g.w, g.h);
    }
};

TEST(DeblemishEdges, FlatAndShortPlanesHaveNoEdges) {
    TestPool pool(1u << 20);
    Plane8 flat(40, 30, 170), skin(40, 30, 255), shortPlane(40, 4, 0);
    // The step is strong, but edges are expected only in rows 2 to h - 4 (see
    // VerticalStepGivesOneThinEdge), and with h = 4 that range is empty.
    for (int x = 0; x < 40; ++x) shortPlane.At(x, 1) = shortPlane.At(x, 2) = x < 20 ? 0 : 200;
    Plane8 *planes[2] = {&flat, &shortPlane};
    for (Plane8 *g : planes) {
        Plane8 s(g->w, g->h, 255);
        Canny c(pool, *g, &s);
        ASSERT_EQ(c.r, 0);
        for (int y = 0; y < g->h; ++y)
            for (int x = 0; x < g->w; ++x) {
                EXPECT_EQ(c.edges.At(x, y), 1);
                EXPECT_EQ(c.texture.At(x, y), 255);
            }
    }
    // One row: no division by zero, nothing to find.
    Plane8 row(40, 1, 0);
    for (int x = 20; x < 40; ++x) row.At(x, 0) = 200;
    Canny c(pool, row, nullptr);
    EXPECT_EQ(c.r, 0);
    EXPECT_TRUE(pool.Whole());
}

TEST(DeblemishEdges, HistogramWalk) {
    TestPool pool(1u << 20);
    const int w = 20, h = 20;
    std::vector<int16_t> gx(w * h, 0), gy(w * h, 0);
    Plane8 none(w, h, 0);
    int32_t high = -5;
    // No skin: the walk stops in bin 255 at once.
    ASSERT_EQ(TDB_CannyThresholds(pool.get(), gx.data(), gy.data(), w, none.data(), none.pitch, w, h, 400, 5, &high), 0);
    EXPECT_EQ(high, (255 * 400) >> 8);
    // Every sampled magnitude in one bin: the walk stops in it.
    for (auto &v : gx) v = 100;
    Plane8 skin(w, h, 255);
    ASSERT_EQ(TDB_CannyThresholds(pool.get(), gx.data(), gy.data(), w, skin.data(), skin.pitch, w, h, 400, 5, &high), 0);
    // The bin is 100 * 41943 >> 16 = 63, just short of 64, and scaling back gives 63 * 400 >> 8 =
    // 98, so the threshold lands a little below the magnitude of 100.
    EXPECT_EQ(high, ((100 * ((1 << 24) / 400)) >> 16) * 400 >> 8);
    EXPECT_TRUE(pool.Whole());
}

TEST(DeblemishEdges, VerticalStepGivesOneThinEdge) {
    TestPool pool(1u << 20);
    const int w = 40, h = 30;
    Plane8 g(w, h, 100), skin(w, h, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 20; x < w; ++x) g.At(x, y) = 160;
    Canny c(pool, g, &skin);
    ASSERT_EQ(c.r, 0);
    for (int y = 0; y < h; ++y) {
        int n = 0;
        for (int x = 0; x < w; ++x) n += c.edges.At(x, y) == 2;
        // Columns 19 and 20 see the same central difference across the step, so thinning has to
        // settle the tie and keep exactly one of them. With h = 30 the rows are 2 to 26.
        EXPECT_EQ(n, y >= 2 && y <= h - 4 ? 1 : 0) << y;
    }
    // 4 * 60, the response of a 3 x 3 Sobel difference to a step of 60.
    EXPECT_EQ(c.cost[5 * g.pitch + 20], 240);
    EXPECT_EQ(c.texture.At(20, 10), 0);
    EXPECT_EQ(c.texture.At(5, 10), 255);
    EXPECT_EQ(c.texture.At(20, 1), 255);
    EXPECT_TRUE(pool.Whole());
}

TEST(DeblemishEdges, FailedAllocationsLeaveThePoolWhole) {
    TestPool pool(1u << 20);
    Plane8 g(40, 30, 100);
    for (int y = 0; y < 30; ++y)
        for (int x = 20; x < 40; ++x) g.At(x, y) = 160;
    TestPool tiny(64);
    Canny c(tiny, g, nullptr);
    EXPECT_EQ(c.r, LMV_ERR_NO_MEMORY);
    EXPECT_TRUE(tiny.Whole());
}

}  // namespace
