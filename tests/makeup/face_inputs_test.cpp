/*
 * Checks how face outlines and lip key points are stored in the engine's geometry, and which
 * cached masks, curves and iris data each change throws away. A Fixture gives the engine a
 * 95-point face, a test fills every cache with pool blocks, makes one change, and Dropped turns
 * the null pointers into a bit set to compare. Caches must be filled after the setup calls, since
 * those may drop some themselves. Other tests look at the stored coordinates of each point layout,
 * the lip point getter and the lower lid shift.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "makeup/curves.h"
#include "makeup/pmr_engine.h"
#include "makeup/toolkit/pmr_plane.h"
#include "tests/makeup/engine_caches.h"
#include "tests/support/pool_inspector.h"

using ternavo_test::FillEveryCache;
using ternavo_test::TestPool;

namespace {

// One bit per cache the face setters may drop.
enum Cache : uint32_t {
    kEyeCurveL = 1u << 0,
    kEyeCurveR = 1u << 1,
    kEyeMaskL = 1u << 2,
    kEyeMaskR = 1u << 3,
    kCircles = 1u << 4,
    kPatches = 1u << 5,
    kIrisMasks = 1u << 6,
    kJaw = 1u << 7,
    kLipMask = 1u << 8,
    kLipMaskPlain = 1u << 9,
    kLipCurves = 1u << 10,  // all four contours
    kBrowCaches = 1u << 11,
    kLeftEye = kEyeCurveL | kEyeMaskL,
    kLips = kLipMask | kLipMaskPlain | kLipCurves,
};

// Expects FillEveryCache to have run earlier; a cache that was never filled would be reported as
// dropped.
uint32_t Dropped(const PmrEngine *e) {
    uint32_t d = 0;
    if (e->eyeCurve[0].points == nullptr) d |= kEyeCurveL;
    if (e->eyeCurve[1].points == nullptr) d |= kEyeCurveR;
    if (e->eyeMask[0].data == nullptr) d |= kEyeMaskL;
    if (e->eyeMask[1].data == nullptr) d |= kEyeMaskR;
    if (e->iris.circles == nullptr) d |= kCircles;
    if (e->iris.eyePatches == nullptr) d |= kPatches;
    if (e->iris.irisMasks == nullptr) d |= kIrisMasks;
    if (e->jawCurve.points == nullptr) d |= kJaw;
    if (e->lipMask.data == nullptr) d |= kLipMask;
    if (e->lipMaskPlain.data == nullptr) d |= kLipMaskPlain;
    // The four lip contours share one bit, so they must go together. A partial drop is reported as
    // a failure here, because the bit alone could not show it.
    const int lipCurves = (e->lipCurve[0].points == nullptr) + (e->lipCurve[1].points == nullptr) +
                          (e->lipCurveFixed[0].points == nullptr) + (e->lipCurveFixed[1].points == nullptr);
    EXPECT_TRUE(lipCurves == 0 || lipCurves == 4) << "lip contours dropped in part";
    if (lipCurves == 4) d |= kLipCurves;
    // Either a missing curve or a missing mask sets the bit, and only the first brow is looked at.
    if (e->brow.browCurve[0].points == nullptr || e->brow.browMask[0].data == nullptr) d |= kBrowCaches;
    return d;
}

// The formula spreads the points without randomness: point 5 becomes (300 + 185, 400 + 85) = (485,
// 485). The eight eye points are then replaced by two regular diamonds, so that a test can move
// one lid and know whether the eye's bounding box changes.
std::vector<LmvPoint> Face95() {
    std::vector<LmvPoint> p(95);
    for (int i = 0; i < 95; ++i) p[static_cast<size_t>(i)] = {300 + (i * 37) % 200, 400 + (i * 53) % 180};
    const LmvPoint eyes[8] = {{100, 200}, {130, 190}, {160, 200}, {130, 210},
                              {200, 200}, {230, 190}, {260, 200}, {230, 210}};
    const int idx[8] = {39, 42, 45, 48, 51, 54, 57, 60};
    for (int k = 0; k < 8; ++k) p[static_cast<size_t>(idx[k])] = eyes[k];
    return p;
}

// The 26-point layout holding the 95-point face's stored eyes.
std::vector<LmvPoint> Face26From(const PmrEngine *e) {
    std::vector<LmvPoint> p(26, LmvPoint{1, 1});
    const int idx[2][4] = {{4, 22, 6, 23}, {8, 24, 10, 25}};
    for (int s = 0; s < 2; ++s)
        for (int k = 0; k < 4; ++k) p[static_cast<size_t>(idx[s][k])] = e->geometry.eyes[s][k];
    // Copies the stored eyes, whose corners the 95-point outline has already moved inward. The eye
    // caches survive this outline, so the 26-point layout must take its corners as they are.
    return p;
}

// The group points into the vector rather than copying it, so v must outlive the group and must
// not be resized; later edits to v show through.
LmvPointGroup Group(std::vector<LmvPoint> &v, size_t from, size_t n) {
    return {v.data() + from, static_cast<int32_t>(n)};
}

// Members are built in order, so the pool and the face exist before the constructor body uses
// them. EXPECT is used there because GoogleTest's ASSERT macros cannot be used in constructors or
// destructors.
struct Fixture {
    TestPool pool{1 << 18};
    PmrEngine *e = nullptr;
    std::vector<LmvPoint> face = Face95();
    Fixture() {
        EXPECT_EQ(PMR_InitialEngine(pool.get(), &e), 0);
        EXPECT_EQ(PMR_SetInputFaceOutline(e, face.data(), 95), 0);
    }
    ~Fixture() {
        // The engine is released first, so that the pool can be checked for leftover blocks while
        // it still exists.
        PMR_UninitialEngine(e);
        EXPECT_TRUE(pool.Whole());
    }
    // Hands the engine its own 14 stored points again, so only the mode changes and no coordinate
    // does.
    void Mode3() {
        std::vector<LmvPoint> lips(e->geometry.lip14, e->geometry.lip14 + 14);
        const LmvPointGroup up = Group(lips, 0, 7), low = Group(lips, 7, 7);
        ASSERT_EQ(PMR_SetLipKeyPts(e, &up, &low, 3), 0);
    }
};

TEST(PmrFaceInputs, OutlineDropsExactlyWhatChanged) {
    struct Case {
        const char *name;
        std::function<void(Fixture &)> before;  // after the first outline, before the caches fill
        std::function<int32_t(Fixture &)> change;
        int32_t status;
        uint32_t dropped;
    };
    auto moved = [](int index, int dx, int dy) {
        // Captures by value because the inner lambda runs after moved has returned. It starts from
        // the original face rather than the stored geometry, whose eye corners are already
        // shifted.
        return [=](Fixture &f) {
            std::vector<LmvPoint> p = f.face;
            p[static_cast<size_t>(index)].x += dx;
            p[static_cast<size_t>(index)].y += dy;
            return PMR_SetInputFaceOutline(f.e, p.data(), 95);
        };
    };
    auto none = [](Fixture &) {};
    // Moving 48 from x 130 to 131 stays inside the left eye's box, so patches and iris masks
    // survive; raising 42 from 190 to 187 moves the top edge and drops them. Point 77 matters only
    // when mode 3 was set, while 78 already counts in mode 2. The 16-point outline drops
    // everything except the brow caches.
    const Case cases[] = {
        {"same 95 twice", none, [](Fixture &f) { return PMR_SetInputFaceOutline(f.e, f.face.data(), 95); }, 0, 0},
        {"jaw point 5", none, moved(5, 2, 0), 0, kJaw},
        {"48 sideways, same box", none, moved(48, 1, 0), 0, kLeftEye | kCircles},
        {"42 up, box changes", none, moved(42, 0, -3), 0, kLeftEye | kCircles | kPatches | kIrisMasks},
        {"mode 2, point 77", none, moved(77, 1, 1), 0, 0},
        {"mode 2, point 78", none, moved(78, 1, 1), 0, kLips},
        {"mode 3, point 77", [](Fixture &f) { f.Mode3(); }, moved(77, 1, 1), 0, kLips},
        {"mode 3, point 89", [](Fixture &f) { f.Mode3(); }, moved(89, 0, 1), 0, kLips},
        {"26 after 95", none,
         [](Fixture &f) {
             std::vector<LmvPoint> p = Face26From(f.e);
             return PMR_SetInputFaceOutline(f.e, p.data(), 26);
         },
         0, kJaw | kLips},
        {"16 after 95", none,
         [](Fixture &f) {
             std::vector<LmvPoint> p(16, LmvPoint{50, 50});
             return PMR_SetInputFaceOutline(f.e, p.data(), 16);
         },
         0, kLeftEye | kEyeCurveR | kEyeMaskR | kCircles | kJaw | kLips | kPatches | kIrisMasks},
        {"4 points", none, [](Fixture &f) { return PMR_SetInputFaceOutline(f.e, f.face.data(), 4); },
         PMR_ERR_BAD_POINT_COUNT, 0},
        {"null points", none, [](Fixture &f) { return PMR_SetInputFaceOutline(f.e, nullptr, 95); },
         LMV_ERR_INVALID_PARAM, 0},
        {"a point at 40000", none,
         [](Fixture &f) {
             std::vector<LmvPoint> p = f.face;
             p[48].x = 40000;
             return PMR_SetInputFaceOutline(f.e, p.data(), 95);
         },
         LMV_ERR_INVALID_PARAM, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each case, so caches dropped by one change cannot hide or add to those
        // of the next.
        Fixture f;
        c.before(f);
        FillEveryCache(f.e);
        const PmrFaceGeometry geometry = f.e->geometry;
        EXPECT_EQ(c.change(f), c.status);
        EXPECT_EQ(Dropped(f.e), c.dropped);
        if ((c.dropped & kCircles) != 0) {
            // The fill set this to 1, so a 0 shows that the flag is cleared together with the
            // circles.
            EXPECT_EQ(f.e->iris.circlesGiven, 0);
        }
        if (c.status != 0) {
            EXPECT_EQ(std::memcmp(&geometry, &f.e->geometry, sizeof geometry), 0);
        }
    }
}

TEST(PmrFaceInputs, OutlineLayouts) {
    Fixture f;
    // A reference into the engine, so the checks after each later outline see the new values.
    const PmrFaceGeometry &g = f.e->geometry;
    // 39' moves a sixteenth toward 45, cut toward zero: (33, -17) gives (2, -1).
    std::vector<LmvPoint> p = f.face;
    p[39] = {100, 200};
    p[45] = {133, 183};
    p[51] = {200, 200};
    p[57] = {233, 183};
    ASSERT_EQ(PMR_SetInputFaceOutline(f.e, p.data(), 95), 0);
    EXPECT_EQ(g.eyes[0][0].x, 102);
    EXPECT_EQ(g.eyes[0][0].y, 199);
    // Corner 57 moves toward 51 by the same rule: (-33, 17) / 16 gives (-2, 1), so (233, 183)
    // becomes (231, 184).
    EXPECT_EQ(g.eyes[1][2].x, 231);
    EXPECT_EQ(g.eyes[1][2].y, 184);
    EXPECT_EQ(g.cheeks[0][1].x, 100);  // the unmoved corners
    EXPECT_EQ(g.cheeks[1][1].x, 233);
    // The midpoint uses integer division: (477 + 462) / 2 = 469.
    EXPECT_EQ(g.brows[0][1].x, (p[21].x + p[26].x) / 2);
    EXPECT_EQ(g.lipMode, 2);
    EXPECT_EQ(g.jaw[1].x, p[5].x);
    EXPECT_EQ(g.lip14[13].x, p[94].x);
    EXPECT_EQ(g.eyeBox[0].left, 102);
    // Right and bottom are exclusive: the lower lid at y 210 gives 211. The left edge comes from
    // the shifted corner, 102, not from 100.
    EXPECT_EQ(g.eyeBox[0].bottom, p[48].y + 1);

    // 26 after 95: brows and cheeks stay in the record, marked unset.
    std::vector<LmvPoint> p26 = Face26From(f.e);
    ASSERT_EQ(PMR_SetInputFaceOutline(f.e, p26.data(), 26), 0);
    EXPECT_EQ(g.browsSet, 0);
    EXPECT_EQ(g.cheeksSet, 0);
    EXPECT_EQ(g.jawSet, 0);
    EXPECT_EQ(g.eyesSet, 1);
    EXPECT_EQ(g.lipMode, 0);
    EXPECT_EQ(g.cheeks[0][1].x, 100);

    // 16 points: boxes from two points each; unchanged boxes keep the patches.
    std::vector<LmvPoint> p16(16, LmvPoint{0, 0});
    p16[0] = {10, 20};
    p16[3] = {4, 30};
    p16[4] = {50, 21};
    p16[7] = {60, 25};
    p16[12] = {7, 8};
    ASSERT_EQ(PMR_SetInputFaceOutline(f.e, p16.data(), 16), 0);
    EXPECT_EQ(g.eyeBox[0].left, 4);
    EXPECT_EQ(g.eyeBox[0].top, 20);
    // The two points (10, 20) and (4, 30) span x 4 to 10 and y 20 to 30; adding one gives right 11
    // and bottom 31.
    EXPECT_EQ(g.eyeBox[0].right, 11);
    EXPECT_EQ(g.eyeBox[0].bottom, 31);
    EXPECT_EQ(g.cheeksSet, 1);
    EXPECT_EQ(g.cheeks[0][0].x, 7);
    EXPECT_EQ(g.eyesSet, 0);
    FillEveryCache(f.e);
    ASSERT_EQ(PMR_SetInputFaceOutline(f.e, p16.data(), 16), 0);
    EXPECT_NE(f.e->iris.eyePatches, nullptr);
    EXPECT_NE(f.e->iris.irisMasks, nullptr);
    EXPECT_EQ(f.e->iris.circles, nullptr);  // dropped by every 16-point outline
    // One pixel lower makes the bottom edge 32 instead of 31, which is enough to drop the patches
    // and iris masks.
    p16[3] = {4, 31};
    ASSERT_EQ(PMR_SetInputFaceOutline(f.e, p16.data(), 16), 0);
    EXPECT_EQ(f.e->iris.eyePatches, nullptr);
    EXPECT_EQ(f.e->iris.irisMasks, nullptr);
}

TEST(PmrFaceInputs, LipPointsAllOrNothing) {
    Fixture f;
    FillEveryCache(f.e);
    const PmrFaceGeometry before = f.e->geometry;
    std::vector<LmvPoint> pts(14);
    for (int i = 0; i < 14; ++i) pts[static_cast<size_t>(i)] = {i * 3, i * 5 + 1};
    LmvPointGroup up = Group(pts, 0, 4), low3 = Group(pts, 4, 3), low2 = Group(pts, 4, 2);
    // Mode 2 wants four upper and two lower points, so a lower group of three is refused.
    EXPECT_EQ(PMR_SetLipKeyPts(f.e, &up, &low3, 2), PMR_ERR_LIP_MODE);
    EXPECT_EQ(PMR_SetLipKeyPts(f.e, &up, &low2, 4), PMR_ERR_LIP_MODE);
    EXPECT_EQ(PMR_SetLipKeyPts(f.e, &up, nullptr, 2), LMV_ERR_INVALID_PARAM);
    LmvPointGroup nullPts{nullptr, 2};
    EXPECT_EQ(PMR_SetLipKeyPts(f.e, &up, &nullPts, 2), LMV_ERR_INVALID_PARAM);
    // Point 5 is the second of low2, so the upper group is valid and only the lower one fails. The
    // checks below show that the upper points were not stored either.
    pts[5].y = -40000;
    EXPECT_EQ(PMR_SetLipKeyPts(f.e, &up, &low2, 2), LMV_ERR_INVALID_PARAM);
    pts[5].y = 26;
    EXPECT_EQ(std::memcmp(&before, &f.e->geometry, sizeof before), 0);
    EXPECT_EQ(Dropped(f.e), 0u);

    // The stored points again: nothing changes; new ones: all lip caches.
    std::vector<LmvPoint> same(f.e->geometry.lip6, f.e->geometry.lip6 + 6);
    LmvPointGroup sameUp = Group(same, 0, 4), sameLow = Group(same, 4, 2);
    ASSERT_EQ(PMR_SetLipKeyPts(f.e, &sameUp, &sameLow, 2), 0);
    EXPECT_EQ(Dropped(f.e), 0u);
    ASSERT_EQ(PMR_SetLipKeyPts(f.e, &up, &low2, 2), 0);
    EXPECT_EQ(Dropped(f.e), static_cast<uint32_t>(kLips));
    EXPECT_EQ(f.e->geometry.lip6[5].y, 26);

}

TEST(PmrFaceInputs, ModeChangeAloneDropsLipCaches) {
    Fixture f;
    FillEveryCache(f.e);
    std::vector<LmvPoint> l14(f.e->geometry.lip14, f.e->geometry.lip14 + 14);
    LmvPointGroup u7 = Group(l14, 0, 7), d7 = Group(l14, 7, 7);
    ASSERT_EQ(PMR_SetLipKeyPts(f.e, &u7, &d7, 3), 0);
    EXPECT_EQ(f.e->geometry.lipMode, 3);
    EXPECT_EQ(Dropped(f.e), static_cast<uint32_t>(kLips));

    // The getter follows its argument, not the mode.
    LmvPointGroup a{}, b{};
    ASSERT_EQ(PMR_GetLipKeyPts(f.e, &a, &b, 2), 0);
    EXPECT_EQ(a.count, 4);
    EXPECT_EQ(b.count, 2);
    // The points are returned in a buffer inside the engine, so nothing is freed by the caller,
    // and the next getter call writes over them.
    EXPECT_EQ(a.points, f.e->geometry.lipPointsOut);
    EXPECT_EQ(b.points[1].y, f.e->geometry.lip6[5].y);
    ASSERT_EQ(PMR_GetLipKeyPts(f.e, &a, &b, 3), 0);
    EXPECT_EQ(a.count, 7);
    EXPECT_EQ(b.count, 7);
    EXPECT_EQ(b.points, f.e->geometry.lipPointsOut + 7);
    EXPECT_EQ(b.points[6].x, f.e->geometry.lip14[13].x);
    EXPECT_EQ(PMR_GetLipKeyPts(f.e, &a, &b, 1), PMR_ERR_LIP_MODE);
    EXPECT_EQ(PMR_GetLipKeyPts(f.e, nullptr, &b, 2), LMV_ERR_INVALID_PARAM);
}

TEST(PmrFaceInputs, ShiftLowerLids) {
    std::vector<LmvPoint> p(95, LmvPoint{0, 0});
    p[39] = {0, 0};
    p[45] = {64, 0};
    p[48] = {32, 4};
    // Left eye, by the rule given below for the right one: (0, 64) x 64 / 4096 = (0, 1), so the
    // lid at y 4 moves to 5.
    p[51] = {100, 0};
    p[57] = {100, 128};  // vertical line: (-128, 0) x 128 / 4096 = (-4, 0)
    p[60] = {90, 64};
    EXPECT_EQ(PmrGeom_ShiftLowerLids(0, p.data(), 95), 0);
    EXPECT_EQ(p[48].x, 32);
    EXPECT_EQ(p[48].y, 5);
    EXPECT_EQ(p[60].x, 86);
    EXPECT_EQ(p[60].y, 64);
    // With 16 points the call succeeds but leaves the lids alone, so y stays at 5.
    EXPECT_EQ(PmrGeom_ShiftLowerLids(0, p.data(), 16), 0);
    EXPECT_EQ(p[48].y, 5);
    // The widest span stays defined (64-bit products).
    p[39] = {-32767, -32767};
    // The corners are 65534 apart on each axis, and 65534 x 65534 = 4294705156 does not fit a
    // signed 32-bit product.
    p[45] = {32767, 32767};
    EXPECT_EQ(PmrGeom_ShiftLowerLids(0, p.data(), 95), 0);
}

}  // namespace
