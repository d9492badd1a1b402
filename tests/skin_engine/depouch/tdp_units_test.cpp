// Under-eye bag removal: the template and its placement, the geometry, the
// level count, the tone curves and the band steps on small inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "skin_engine/retouch/depouch/tdp.h"
#include "tests/support/mrv_images.h"
#include "tests/support/pool_inspector.h"

namespace {

using ternavo_test::TestPool;

using Plane = ternavo_test::OwnedPlane;

// The template is stored row by row without padding, so its width is also its pitch.
uint8_t T(int x, int y) { return TdpPouchTemplate[y * TDP_TEMPLATE_WIDTH + x]; }

TEST(DepouchTemplate, Shape) {
    int set = 0, maxColumn = 0, minRow = 999, maxRow = -1;
    for (int y = 0; y < TDP_TEMPLATE_HEIGHT; ++y)
        for (int x = 0; x < TDP_TEMPLATE_WIDTH; ++x) {
            // The template is strictly two-valued, which the comparison at a threshold of 128 in
            // the identity test depends on.
            ASSERT_TRUE(T(x, y) == 0 || T(x, y) == 255);
            if (T(x, y) == 0) continue;
            ++set;
            maxColumn = std::max(maxColumn, x);
            minRow = std::min(minRow, y);
            maxRow = std::max(maxRow, y);
        }
    EXPECT_EQ(set, 3821);
    EXPECT_EQ(minRow, 20);
    EXPECT_EQ(maxRow, 75);
    EXPECT_EQ(maxColumn, 113);
    // Lists the set spans of a row with both ends included. A sample opens a span when its left
    // neighbour is clear and otherwise extends the last one, so back() is never called on an empty
    // list.
    auto runs = [](int y) {
        std::vector<std::pair<int, int>> r;
        for (int x = 0; x < TDP_TEMPLATE_WIDTH; ++x)
            if (T(x, y) && (x == 0 || !T(x - 1, y))) r.push_back({x, x});
            else if (T(x, y)) r.back().second = x;
        return r;
    };
    // These rows pin single samples that the totals above could miss, such as the narrow second
    // spans at 112 to 113 and 84 to 86.
    EXPECT_EQ(runs(20), (std::vector<std::pair<int, int>>{{102, 105}}));
    EXPECT_EQ(runs(39), (std::vector<std::pair<int, int>>{{13, 105}, {112, 113}}));
    EXPECT_EQ(runs(72), (std::vector<std::pair<int, int>>{{54, 76}, {84, 86}}));
}

TEST(DepouchTemplate, IdentityPlacementReproducesTheTemplate) {
    TestPool mem(1 << 16);
    struct Case {
        bool mirrored;
        LmvPoint pts[4];
    };
    // The first four points are the template's own anchors, so the placement maps it onto itself.
    // The mirrored case replaces x by 119 - x and lists the points from left to right again: (119,
    // 11) becomes (0, 11) and comes first.
    const Case cases[] = {{false, {{0, 5}, {60, 29}, {119, 11}, {59, 80}}},
                          {true, {{0, 11}, {59, 29}, {119, 5}, {60, 80}}}};
    for (const Case &c : cases) {
        Plane m(TDP_TEMPLATE_WIDTH, TDP_TEMPLATE_HEIGHT);
        ASSERT_EQ(c.mirrored ? TDP_PlaceTemplateMirrored(mem.get(), c.pts, &m.p) : TDP_PlaceTemplate(mem.get(), c.pts, &m.p), 0);
        int worst = 0, thresholdDiffers = 0;
        for (int y = 0; y < TDP_TEMPLATE_HEIGHT; ++y)
            for (int x = 0; x < TDP_TEMPLATE_WIDTH; ++x) {
                const int want = c.mirrored ? T(TDP_TEMPLATE_WIDTH - 1 - x, y) : T(x, y);
                worst = std::max(worst, std::abs(m.At(x, y) - want));
                thresholdDiffers += (m.At(x, y) >= 128 ? 255 : 0) != want;
            }
        // Interpolation may be off by one level, but after thresholding at 128 the shape must be
        // exact.
        EXPECT_LE(worst, 1) << c.mirrored;
        EXPECT_EQ(thresholdDiffers, 0) << c.mirrored;
    }
    EXPECT_TRUE(mem.Whole());
}

TEST(DepouchTemplate, PlacementNeverLowersAndTranslates) {
    TestPool mem(1 << 16);
    const LmvPoint id[4] = {{0, 5}, {60, 29}, {119, 11}, {59, 80}};
    // Placement keeps the larger of mask and template: a mask of 255 can't change, and one of 100
    // rises only under the set part of the template.
    Plane full(TDP_TEMPLATE_WIDTH, TDP_TEMPLATE_HEIGHT, 255), hundred(TDP_TEMPLATE_WIDTH, TDP_TEMPLATE_HEIGHT, 100);
    ASSERT_EQ(TDP_PlaceTemplate(mem.get(), id, &full.p), 0);
    for (uint8_t v : full.bytes) ASSERT_EQ(v, 255);
    ASSERT_EQ(TDP_PlaceTemplate(mem.get(), id, &hundred.p), 0);
    int raised = 0;
    for (int y = 0; y < TDP_TEMPLATE_HEIGHT; ++y)
        for (int x = 0; x < TDP_TEMPLATE_WIDTH; ++x) {
            ASSERT_GE(hundred.At(x, y), 100);
            if (T(x, y) == 0) {
                ASSERT_EQ(hundred.At(x, y), 100);
            }
            raised += hundred.At(x, y) > 100;
        }
    // The template has 3821 set samples, so most of them must have raised the mask. Without this,
    // a placement that did nothing would pass the checks above.
    EXPECT_GT(raised, 3000);
    // Shifted by (3, 2) on a larger mask: the same samples, moved (within the
    // float inverse's rounding).
    Plane big(130, 100), ref(130, 100);
    // Every point is the matching entry of id plus (3, 2).
    const LmvPoint moved[4] = {{3, 7}, {63, 31}, {122, 13}, {62, 82}};
    ASSERT_EQ(TDP_PlaceTemplate(mem.get(), moved, &big.p), 0);
    ASSERT_EQ(TDP_PlaceTemplate(mem.get(), id, &ref.p), 0);
    // The compared area of 120 x 90 plus the shift stays within the 130 x 100 planes.
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x) ASSERT_LE(std::abs(big.At(x + 3, y + 2) - ref.At(x, y)), 1) << x << "," << y;
    EXPECT_TRUE(mem.Whole());
}

TEST(DepouchTemplate, DegenerateWarps) {
    float in[9] = {1, 2, 3, 2, 4, 6, 1, 1, 1};  // rows 1 and 2 proportional: det 0
    float out[9];
    // The 7s show whether a failed inversion touches its output, which has to keep its old values.
    for (float &v : out) v = 7.0f;
    EXPECT_FALSE(TDP_Invert3x3(in, out));
    for (float v : out) EXPECT_EQ(v, 7.0f);
    float m[9] = {2, 0, 0, 0, 4, 0, 0, 0, 1};
    // Input and output are the same array, so the inverse has to be worked out in full before its
    // first element is stored.
    ASSERT_TRUE(TDP_Invert3x3(m, m));  // in place
    EXPECT_EQ(m[0], 0.5f);
    EXPECT_EQ(m[4], 0.25f);

    Plane tmpl(TDP_TEMPLATE_WIDTH, TDP_TEMPLATE_HEIGHT, 255);
    const LmvPoint src[3] = {{0, 5}, {60, 29}, {59, 80}};
    // The first triple lies on one line. The second is nearly flat: its cross product is 61 * 2 -
    // 1 * 120 = 2, small but not 0. The warp merely has to return here, and the result for a true
    // line is checked below.
    for (const LmvPoint *dst : {(const LmvPoint[3]){{0, 0}, {10, 10}, {20, 20}}, (const LmvPoint[3]){{0, 0}, {61, 1}, {120, 2}}}) {
        Plane mask(64, 64);
        TDP_WarpTemplate(&tmpl.p, src, dst, &mask.p);
    }
    Plane mask(64, 64);
    const LmvPoint line[3] = {{0, 0}, {10, 10}, {20, 20}};
    TDP_WarpTemplate(&tmpl.p, src, line, &mask.p);
    // A triangle without area has no inverse, so nothing may be drawn.
    for (uint8_t v : mask.bytes) ASSERT_EQ(v, 0);
}

TEST(DepouchGeometry, PouchPointsAndRectangle) {
    TdpPouchPoints p;
    int32_t margin = 0;
    // The eye is 60 wide. The region reaches 15 past its left corner (185) and 21 past the right
    // one (281), and goes down 54 to 254.
    ASSERT_EQ(TDP_PouchPoints({200, 200}, {260, 200}, &p, &margin), 0);
    EXPECT_EQ(p.point[0].x, 185);
    EXPECT_EQ(p.point[2].x, 281);
    EXPECT_EQ(p.point[1].x, 230);
    EXPECT_EQ(p.point[1].y, 218);
    EXPECT_EQ(p.point[3].y, 254);
    EXPECT_EQ(margin, 3);
    LmvRect r;
    // With the margin of 3 the sides 182 and 284 widen outwards to the multiples of 16 at 176 and
    // 288, and the bottom goes from 257 to 272.
    TDP_PouchRect(&r, &p, 640, 480, margin);
    EXPECT_EQ(r.left, 176);
    EXPECT_EQ(r.top, 160);
    EXPECT_EQ(r.right, 288);
    EXPECT_EQ(r.bottom, 272);
    EXPECT_EQ(TDP_LevelCount(112, 112), 3);
    // Corners at the same position span no width to scale from, so the call reports failure and
    // its points must not be used.
    EXPECT_NE(TDP_PouchPoints({5, 5}, {5, 5}, &p, &margin), 0);  // coinciding corners
    // A rectangle past the image stays inside it.
    TDP_PouchPoints({700, 500}, {760, 500}, &p, &margin);
    TDP_PouchRect(&r, &p, 640, 480, margin);
    EXPECT_LE(r.left, 640);
    EXPECT_LE(r.top, 480);
    EXPECT_LE(r.right, 640);
}

TEST(DepouchGeometry, LevelCount) {
    struct Case {
        int w, h, levels;
    };
    // 180 x 196 and 188 x 188 both have sides adding up to 376, yet they give 3 and 4 levels, so
    // the count can't come from that sum. Their areas are 35280 and 35344. The pair 372 x 388 and
    // 380 x 380 does the same one level higher.
    for (const Case c : {Case{180, 196, 3}, Case{188, 188, 4}, Case{372, 388, 4}, Case{380, 380, 5}, Case{48, 48, 3}})
        EXPECT_EQ(TDP_LevelCount(c.w, c.h), c.levels) << c.w << "x" << c.h;
}

TEST(DepouchLevels, ToneCurves) {
    struct Case {
        double g;
        int mean;
    };
    // The mean picks the exponent, and the cases sit on both sides of each switch: 105 still gives
    // 0.92, 106 to 160 give 0.88, and 161 gives 0.80. A brighter region gets the smaller exponent,
    // which lifts it more.
    for (const Case c : {Case{0.92, 105}, Case{0.88, 106}, Case{0.88, 160}, Case{0.80, 161}}) {
        const uint8_t *t = TDP_ToneCurve(c.mean);
        for (int x = 0; x < 256; ++x)
            ASSERT_EQ(t[x], static_cast<int>(std::floor(255.0 * std::pow(x / 255.0, c.g) + 0.5))) << c.g << " " << x;
    }
}

TEST(DepouchLevels, TopLevelToneAndChroma) {
    TestPool mem(1 << 20);
    Plane mask(8, 8, 255);
    struct Case {
        bool luma;
        uint8_t value, want;
    };
    // A flat luma top level of 100 at level 100 becomes curve(100) = 108; a
    // flat chroma level has its own mean as target and stays.
    for (const Case c : {Case{true, 100, 108}, Case{false, 100, 100}}) {
        std::vector<uint8_t> level(16 * 16, c.value);
        PyrPlane view{level.data(), MRV_KIND_U8, 16, 16, 16};
        // The mean of 100 selects the exponent 0.92, and 255 * (100 / 255)^0.92 is about 107.8,
        // which rounds to 108.
        ASSERT_EQ(TDP_ToneTopLevel(mem.get(), &view, 100, &mask.p, c.luma), 0);
        EXPECT_EQ(level[5 * 16 + 5], c.want);
    }
    // A luma sample above its target stays; chroma moves both ways.
    std::vector<uint8_t> level(16 * 16, 100);
    level[8 * 16 + 8] = 250;
    level[3 * 16 + 3] = 10;
    // The copy is taken before the luma call changes level, so both calls start from the same
    // samples.
    std::vector<uint8_t> chroma = level;
    PyrPlane lv{level.data(), MRV_KIND_U8, 16, 16, 16}, cv{chroma.data(), MRV_KIND_U8, 16, 16, 16};
    ASSERT_EQ(TDP_ToneTopLevel(mem.get(), &lv, 100, &mask.p, true), 0);
    ASSERT_EQ(TDP_ToneTopLevel(mem.get(), &cv, 100, &mask.p, false), 0);
    // Luma is only ever raised, so 250 stays, whereas the chroma call pulls both outliers towards
    // the mean near 100.
    EXPECT_EQ(level[8 * 16 + 8], 250);
    EXPECT_LT(chroma[8 * 16 + 8], 250);
    EXPECT_GT(chroma[3 * 16 + 3], 10);
    EXPECT_TRUE(mem.Whole());
}

TEST(DepouchLevels, AttenuateBand) {
    Plane weights(4, 1), marks(4, 1, 255);
    weights.At(0, 0) = 255;
    weights.At(1, 0) = 128;
    weights.At(2, 0) = 128;
    int8_t band[4] = {-10, -10, 10, 10};
    // At strength 100 a weight of 255 removes the detail completely. A weight of 128 leaves 1 -
    // 128 / 255, about half, so -10 becomes -5 and 10 becomes 5, with the same rounding for both
    // signs.
    TDP_AttenuateBand(band, 4, 100, &weights.p, &marks.p);
    EXPECT_EQ(band[0], 0);
    EXPECT_EQ(band[1], -5);
    EXPECT_EQ(band[2], 5);
    EXPECT_EQ(band[3], 10);  // weight 0
}

TEST(DepouchLevels, SmallRegionsAndQueueCapacity) {
    TestPool mem(1 << 16);
    // Diagonal (8-connected) chains: a region of at most 4 samples goes back
    // to 0 and is left alone; one of 5 stays marked for attenuation.
    for (const int n : {4, 5}) {
        Plane m(8, 8);
        // The samples touch only at their corners. With 4-connected growth every one would be a
        // region of its own and the chain of 5 would be dropped too.
        for (int i = 0; i < n; ++i) m.At(i + 1, i + 1) = 255;
        m.p.rect[2] = 8, m.p.rect[3] = 8;
        ASSERT_EQ(TDP_DropSmallRegions(mem.get(), &m.p, 4), 0);
        // Kept regions end as 128 and not 255, so code that reads the mask afterwards has to test
        // for that mark.
        EXPECT_EQ(m.At(1, 1), n <= 4 ? 0 : 128) << n;
    }
    // A fully marked 5 x 1 rectangle has a 2-entry queue: regions of 2, 2 and 1.
    Plane run(5, 1, 255);
    // An entry is a coordinate pair, so 4 integers make up a queue of 2 entries.
    std::vector<int32_t> queue(4);
    int32_t count = 0;
    TDP_GrowRegion8(run.p.data, run.p.pitch, 5, 1, {0, 0}, queue.data(), 2, &count);
    EXPECT_EQ(count, 2);
    // Growth stops when the queue is full, and the next connected sample keeps its 255, so that a
    // later call can start a new region from it.
    EXPECT_EQ(run.At(2, 0), 255);
    Plane all(5, 1, 255);
    ASSERT_EQ(TDP_DropSmallRegions(mem.get(), &all.p, 4), 0);
    // The run has 5 connected samples, more than the limit of 4, but the short queue splits it
    // into pieces of 2, 2 and 1. Each piece is within the limit, so the whole run is dropped,
    // unlike the diagonal chain of 5 above.
    for (int x = 0; x < 5; ++x) EXPECT_EQ(all.At(x, 0), 0);
    EXPECT_TRUE(mem.Whole());
}

}  // namespace
