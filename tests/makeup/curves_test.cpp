/*
 * Checks the exact points, counts and error codes of the spline and contour builders, then the
 * getters that keep their curves in the engine. Each test draws memory from a TestPool and ends by
 * asking that the pool be whole, so a curve not given back fails it. Groups filled by a builder
 * are freed by the test; groups handed out by a getter share the engine's points and go with the
 * engine. The contour test takes single splines as its reference, so it leans on the spline tests
 * before it.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "makeup/curves.h"
#include "makeup/pmr_engine.h"
#include "makeup/toolkit/pmr_plane.h"
#include "tests/support/failure_hook.h"
#include "tests/support/pool_inspector.h"

using ternavo_test::FailureScope;
using ternavo_test::TestPool;

// Stands in the global namespace with LmvPoint, because std::vector's comparison finds it by
// argument-dependent lookup; inside the unnamed namespace below it would not be seen.
inline bool operator==(const LmvPoint &a, const LmvPoint &b) { return a.x == b.x && a.y == b.y; }

namespace {

std::vector<LmvPoint> Points(const LmvPointGroup &g) { return {g.points, g.points + g.count}; }

TEST(PmrCurve, SplineSamplesAreExact) {
    TestPool pool(1 << 16);
    // A segment takes max(larger coordinate distance / 4, 1) steps and yields one point more than
    // that. Here 8 / 4 = 2 steps give 0, 4, 8 and then 8, 12, 16: the middle knot comes twice, as
    // the end of one segment and the start of the next.
    const LmvPoint line[3] = {{0, 0}, {8, 0}, {16, 0}};
    LmvPointGroup g{};
    ASSERT_EQ(PmrCurve_Spline(pool.get(), line, 3, &g, 1), 0);
    const std::vector<LmvPoint> want = {{0, 0}, {4, 0}, {8, 0}, {8, 0}, {12, 0}, {16, 0}};
    EXPECT_EQ(Points(g), want);
    PmrCurve_FreePoints(pool.get(), &g);

    ASSERT_EQ(PmrCurve_Spline(pool.get(), line, 3, &g, 32768), 0);
    std::vector<LmvPoint> scaled;
    for (const LmvPoint &p : want) scaled.push_back({p.x * 32768, 0});
    EXPECT_EQ(Points(g), scaled);
    PmrCurve_FreePoints(pool.get(), &g);

    // Equal points: one segment, both ends the point; a short one: its two ends.
    // (v + 0.5 cut toward zero): negative values round half toward zero.
    const LmvPoint same[2] = {{5, -7}, {5, -7}};
    ASSERT_EQ(PmrCurve_Spline(pool.get(), same, 2, &g, 1), 0);
    // -7 + 0.5 = -6.5 is cut to -6, while 5.5 is cut back to 5, so only the negative coordinate
    // moves.
    EXPECT_EQ(Points(g), (std::vector<LmvPoint>{{5, -6}, {5, -6}}));
    PmrCurve_FreePoints(pool.get(), &g);
    const LmvPoint shortSeg[2] = {{1, 1}, {4, 3}};
    ASSERT_EQ(PmrCurve_Spline(pool.get(), shortSeg, 2, &g, 1), 0);
    EXPECT_EQ(Points(g), (std::vector<LmvPoint>{{1, 1}, {4, 3}}));
    PmrCurve_FreePoints(pool.get(), &g);

    EXPECT_EQ(PmrCurve_Spline(pool.get(), line, 1, &g, 1), LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(PmrCurve_Spline(pool.get(), nullptr, 3, &g, 1), LMV_ERR_INVALID_PARAM);
    EXPECT_TRUE(pool.Whole());
}

TEST(PmrCurve, SplinePassesEveryKnotWithTheDocumentedCount) {
    TestPool pool(1 << 20);
    std::mt19937 rng(23);
    // Coordinates stay at or above zero, where the rounding gives a knot back unchanged.
    std::uniform_int_distribution<int32_t> coord(0, 600);
    for (int round = 0; round < 200; ++round) {
        const int32_t n = 2 + round % 6;
        std::vector<LmvPoint> knots(static_cast<size_t>(n));
        for (LmvPoint &p : knots) p = {coord(rng), coord(rng)};
        LmvPointGroup g{};
        ASSERT_EQ(PmrCurve_Spline(pool.get(), knots.data(), n, &g, 1), 0);
        int32_t at = 0;
        for (int32_t i = 0; i + 1 < n; ++i) {
            const int32_t m = std::max(std::abs(knots[i + 1].x - knots[i].x), std::abs(knots[i + 1].y - knots[i].y));
            // The count is worked out again from the knots: a distance of 30 makes 7 steps and 8
            // points, so at moves on by 8 and at - 1 is the segment's last point.
            const int32_t s = std::max(m / 4, 1);
            EXPECT_TRUE(g.points[at] == knots[i]) << round;
            at += s + 1;
            EXPECT_TRUE(g.points[at - 1] == knots[i + 1]) << round;
        }
        EXPECT_EQ(g.count, at);
        PmrCurve_FreePoints(pool.get(), &g);
    }
    EXPECT_TRUE(pool.Whole());
}

TEST(PmrCurve, ExtremeKnotsStayDefined) {
    // UBSan: the largest key-point span, and a 1-px segment after a 65534-px one.
    TestPool pool(1 << 20);
    // The first segment spans 65534, which makes 16383 steps and 16384 points; the last spans 1
    // and adds two more.
    const LmvPoint far[3] = {{-32767, 32767}, {32767, -32767}, {32767, -32766}};
    for (int32_t scale : {1, 32768}) {
        LmvPointGroup g{};
        const int32_t status = PmrCurve_Spline(pool.get(), far, 3, &g, scale);
        EXPECT_TRUE(status == 0 || status == LMV_ERR_INVALID_PARAM) << status;
        if (status == 0) {
            // Unscaled, -32767 + 0.5 is cut to -32766, hence the 1 added. Scaled, the product is
            // -1073709056, which still fits in 32 bits.
            EXPECT_EQ(g.points[0].x, -32767 * scale + (scale == 1 ? 1 : 0));
            EXPECT_EQ(g.points[g.count - 1].y, -32766 * scale + (scale == 1 ? 1 : 0));
        } else {
            EXPECT_EQ(g.points, nullptr);
            EXPECT_EQ(g.count, 0);
        }
        PmrCurve_FreePoints(pool.get(), &g);
    }
    EXPECT_TRUE(pool.Whole());
}

TEST(PmrCurve, ContoursCloseAndCountTheirParts) {
    TestPool pool(1 << 16);
    MemPool *mem = pool.get();
    const LmvPoint eye[4] = {{0, 10}, {20, 0}, {40, 10}, {20, 18}};
    const LmvPoint a3[3] = {eye[0], eye[1], eye[2]}, b3[3] = {eye[2], eye[3], eye[0]};
    LmvPointGroup a{}, b{};
    ASSERT_EQ(PmrCurve_Spline(mem, a3, 3, &a, 1), 0);
    ASSERT_EQ(PmrCurve_Spline(mem, b3, 3, &b, 1), 0);

    LmvPointGroup c{};
    int32_t split = -1;
    ASSERT_EQ(PmrCurve_Eye(mem, eye, 4, &c, &split), 0);
    // Each half has two segments of 20 units, 5 steps and 6 points apiece, so 12 points. Joined
    // they make 23, since the two samples at the shared corner merge into their average; split is
    // 12, where the second half goes on with its own point 1.
    EXPECT_EQ(c.count, a.count + b.count - 1);
    EXPECT_EQ(split, a.count);
    EXPECT_TRUE(c.points[0] == c.points[c.count - 1]);
    EXPECT_EQ(c.points[0].x, (a.points[0].x + b.points[b.count - 1].x + 1) >> 1);
    EXPECT_EQ(c.points[a.count - 1].y, (a.points[a.count - 1].y + b.points[0].y + 1) >> 1);
    EXPECT_TRUE(c.points[1] == a.points[1]);
    EXPECT_TRUE(c.points[a.count] == b.points[1]);

    // The lip builders free what the group held; 4 points close like the eye.
    LmvPointGroup lip{};
    ASSERT_EQ(PmrCurve_LipInner(mem, eye, 4, &lip, 1), 0);
    EXPECT_EQ(Points(lip), Points(c));
    ASSERT_EQ(PmrCurve_LipInner(mem, eye, 4, &lip, 1), 0);
    ASSERT_EQ(PmrCurve_LipOuter(mem, eye, 4, &lip, 1), 0);
    // A shallow copy, kept to compare the pointer: with 5 points the builder returns 0 and leaves
    // the group as it was, so 0 does not prove a new contour.
    const LmvPointGroup before = lip;
    EXPECT_EQ(PmrCurve_LipOuter(mem, eye, 5, &lip, 1), 0);
    EXPECT_EQ(lip.points, before.points);
    PmrCurve_FreePoints(mem, &lip);

    const LmvPoint seven[7] = {{0, 10}, {10, 2}, {20, 4}, {30, 2}, {40, 10}, {25, 20}, {15, 20}};
    // Seven points make three splines that meet at points 2, 4 and 0. Unlike the eye's halves they
    // are just put end to end: 6 + 6 + 11 = 23 points, with each joint held twice.
    const LmvPoint s0[3] = {seven[0], seven[1], seven[2]}, s1[3] = {seven[2], seven[3], seven[4]},
                   s2[4] = {seven[4], seven[5], seven[6], seven[0]};
    LmvPointGroup p0{}, p1{}, p2{};
    ASSERT_EQ(PmrCurve_Spline(mem, s0, 3, &p0, 32768), 0);
    ASSERT_EQ(PmrCurve_Spline(mem, s1, 3, &p1, 32768), 0);
    ASSERT_EQ(PmrCurve_Spline(mem, s2, 4, &p2, 32768), 0);
    ASSERT_EQ(PmrCurve_LipOuter(mem, seven, 7, &lip, 32768), 0);
    std::vector<LmvPoint> joined = Points(p0);
    for (const LmvPointGroup *g : {&p1, &p2}) joined.insert(joined.end(), g->points, g->points + g->count);
    EXPECT_EQ(Points(lip), joined);

    EXPECT_EQ(PmrCurve_Eye(mem, eye, 3, &c, nullptr), PMR_ERR_BAD_POINT_COUNT);
    EXPECT_EQ(PmrCurve_Brow(mem, eye, 4, &c), PMR_ERR_BAD_POINT_COUNT);
    EXPECT_EQ(PmrCurve_LipOuter(mem, nullptr, 4, &lip, 1), LMV_ERR_INVALID_PARAM);
    for (LmvPointGroup *g : {&a, &b, &c, &lip, &p0, &p1, &p2}) PmrCurve_FreePoints(mem, g);
    EXPECT_TRUE(pool.Whole());
}

// 95 key points of a plain face, enough for brows, eyes, jaw and lips.
std::vector<LmvPoint> Face95() {
    std::vector<LmvPoint> p(95);
    // A fixed scatter with x in 100..299 and y in 100..279; point 6 is (122, 238). As 37 and 200
    // share no factor, the 95 x values all differ and no two points coincide.
    for (int i = 0; i < 95; ++i) p[static_cast<size_t>(i)] = {100 + (i * 37) % 200, 100 + (i * 53) % 180};
    return p;
}

TEST(PmrCurve, GettersBuildOnDemandAndFailCleanly) {
    TestPool pool(1 << 18);
    PmrEngine *e = nullptr;
    ASSERT_EQ(PMR_InitialEngine(pool.get(), &e), 0);
    LmvPointGroup l{}, r{};
    EXPECT_EQ(PMR_GetBrowCurves(nullptr, &l, &r), LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(PMR_GetBrowCurves(e, &l, &r), PMR_ERR_NO_KEYPOINTS);
    EXPECT_EQ(PmrCurve_LipCurvesFixed(e, &l, &r), PMR_ERR_NO_KEYPOINTS);
    EXPECT_EQ(PMR_GetEyeCurves(e, &l, &r), PMR_ERR_NO_KEYPOINTS);
    EXPECT_EQ(PMR_GetJawCurve(e, &l), PMR_ERR_NO_KEYPOINTS);
    const std::vector<LmvPoint> face = Face95();
    ASSERT_EQ(PMR_SetInputFaceOutline(e, face.data(), 95), 0);

    // With both outputs null no side is asked for, so none is built.
    EXPECT_EQ(PMR_GetBrowCurves(e, nullptr, nullptr), 0);
    EXPECT_EQ(e->brow.browCurve[0].points, nullptr);
    ASSERT_EQ(PMR_GetBrowCurves(e, &l, &r), 0);
    // The output borrows the engine's points: the caller must not free them, and the next brow
    // call replaces them.
    EXPECT_EQ(l.points, e->brow.browCurve[0].points);
    EXPECT_GT(r.count, 2);
    const uint64_t used = pool.UsedBytes();
    ASSERT_EQ(PMR_GetBrowCurves(e, &l, &r), 0);  // rebuilt, nothing kept twice
    EXPECT_EQ(pool.UsedBytes(), used);

    // Mode 2: the inner contour runs through lip6 points 0, 4, 2, 5.
    LmvPointGroup outer{}, inner{};
    ASSERT_EQ(PmrCurve_LipCurvesFixed(e, &outer, &inner), 0);
    const LmvPoint *q = e->geometry.lip6;
    const LmvPoint innerPts[4] = {q[0], q[4], q[2], q[5]};
    LmvPointGroup want{};
    ASSERT_EQ(PmrCurve_LipInner(pool.get(), innerPts, 4, &want, 32768), 0);
    EXPECT_EQ(Points(inner), Points(want));
    PmrCurve_FreePoints(pool.get(), &want);
    EXPECT_EQ(outer.points, e->lipCurveFixed[0].points);

    // Every allocation failing in turn: -201, the cache stays empty, the next
    // call builds it.
    struct Getter {
        const char *name;
        int32_t (*get)(PmrEngine *, LmvPointGroup *, LmvPointGroup *);
        LmvPointGroup *cache;
    };
    const Getter getters[] = {
        {"lip fixed", PmrCurve_LipCurvesFixed, &e->lipCurveFixed[1]},
        {"lip", PMR_GetLipCurves, &e->lipCurve[1]},
        {"eye", PMR_GetEyeCurves, &e->eyeCurve[1]},
        {"jaw", [](PmrEngine *en, LmvPointGroup *o, LmvPointGroup *) { return PMR_GetJawCurve(en, o); },
         &e->jawCurve},
    };
    for (const Getter &g : getters) {
        SCOPED_TRACE(g.name);
        // k picks the allocation that fails and grows until the getter finishes without reaching
        // it, which ends the loop.
        for (int k = 1;; ++k) {
            // Emptied each round so that the getter has to build again and has allocations that
            // can fail; base is read after this.
            for (LmvPointGroup &c : e->lipCurveFixed) PmrCurve_FreePoints(pool.get(), &c);
            for (LmvPointGroup &c : e->lipCurve) PmrCurve_FreePoints(pool.get(), &c);
            for (LmvPointGroup &c : e->eyeCurve) PmrCurve_FreePoints(pool.get(), &c);
            PmrCurve_FreePoints(pool.get(), &e->jawCurve);
            const uint64_t base = pool.UsedBytes();
            int32_t status;
            {
                FailureScope fail(k);
                status = g.get(e, &l, &r);
            }
            if (status == 0) break;
            EXPECT_EQ(status, LMV_ERR_NO_MEMORY);
            EXPECT_EQ(g.cache->points, nullptr);
            EXPECT_LE(pool.UsedBytes(), base + 4096) << k;
            ASSERT_EQ(g.get(e, &l, &r), 0);
            EXPECT_NE(g.cache->points, nullptr);
        }
    }
    // The brow getter hands a failed side out empty, returning 0.
    {
        // A return of 0 is no proof of a curve here, so a caller has to look at points or count.
        FailureScope fail(1);
        EXPECT_EQ(PMR_GetBrowCurves(e, &l, nullptr), 0);
    }
    EXPECT_EQ(l.points, nullptr);
    EXPECT_EQ(l.count, 0);
    // The curves handed out above are not freed by hand; they go back to the pool with the engine.
    PMR_UninitialEngine(e);
    EXPECT_TRUE(pool.Whole());
}

}  // namespace
