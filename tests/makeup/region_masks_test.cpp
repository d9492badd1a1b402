/*
 * Checks the masks made for eyes, lips and lip gloss, from the seed fill and contour steps up to
 * PMR_GetEyeMasks and PMR_GetLipMask. Small planes and templates pin exact pixel values, and slow
 * pixel-by-pixel versions of the seed fill and of the dark-spot removal serve as references on
 * random input. The Engine fixture can write key points and templates straight into the engine, so
 * a mask call runs without the setters; the masks it returns stay in the engine's cache and share
 * their buffers with the caller. Loops that fail one allocation after another check that an error
 * loses no pool block.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "makeup/curves.h"
#include "makeup/pmr_engine.h"
#include "makeup/region_common.h"
#include "makeup/regions.h"
#include "makeup/toolkit/pmr_convert.h"
#include "makeup/toolkit/pmr_image.h"
#include "makeup/toolkit/pmr_mask_ops.h"
#include "engine/image_records.h"
#include "tests/support/face_painter.h"
#include "tests/support/failure_hook.h"
#include "tests/support/images.h"
#include "tests/support/keypoint_file.h"
#include "tests/support/makeup_templates.h"
#include "tests/support/model_stream.h"
#include "tests/support/pool_inspector.h"

using ternavo_test::AllocationCount;
using ternavo_test::FailAllocationAt;
using ternavo_test::FailureScope;
using ternavo_test::GrayTemplate;
using ternavo_test::TestPool;

namespace {

// Takes image coordinates, not offsets into the buffer. Outside the rectangle the answer is 0, so
// loops may run past the edges, and a freed mask, whose rectangle is empty, is never dereferenced.
uint8_t MaskAt(const LmvMask &m, int32_t x, int32_t y) {
    if (x < m.left || x >= m.right || y < m.top || y >= m.bottom) return 0;
    return m.data[(y - m.top) * m.pitch + (x - m.left)];
}

// Owns its pixels, packed with a pitch equal to the width. view() hands out a pointer into `px`,
// which is valid only while this object lives and the vector is not resized, and writes through it
// show up in `px`.
struct Plane {
    int32_t w, h;
    std::vector<uint8_t> px;
    PmrPlane view() { return PmrPlane{px.data(), w, w, h}; }
};

TEST(SeedFill, TurnsTheReachedRegionAndItsBorder) {
    TestPool pool(1 << 20);
    // 0 region at left, a 255 wall in column 2, an enclosed 0 at the right.
    Plane p{5, 3, {0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0}};
    PmrPlane v = p.view();
    ASSERT_EQ(PmrMask_SeedFill(pool.get(), &v, 0, 0), 0);
    // The wall in column 2 is reached from the left and inverted to 0, but from a 255 the fill
    // goes on only to values of at least 255. The zeros to its right are therefore never entered
    // and keep their value.
    const std::vector<uint8_t> want = {255, 255, 0, 0, 0, 255, 255, 0, 0, 0, 255, 255, 0, 0, 0};
    EXPECT_EQ(p.px, want);
    // Seeded on 255 it stops at the 0s around it.
    Plane q{3, 3, {0, 0, 0, 0, 255, 0, 0, 0, 0}};
    v = q.view();
    ASSERT_EQ(PmrMask_SeedFill(pool.get(), &v, 1, 1), 0);
    EXPECT_EQ(q.px, std::vector<uint8_t>(9, 0));
    {
        FailureScope fail(1);
        v = p.view();
        EXPECT_EQ(PmrMask_SeedFill(pool.get(), &v, 0, 0), LMV_ERR_NO_MEMORY);
    }
    // Wider than 16-bit stack coordinates: refused before anything is touched.
    uint8_t byte = 0;
    // The plane claims 65536 columns over a single byte, so any access beyond the first pixel
    // would leave the buffer.
    PmrPlane wide{&byte, 65536, 65536, 1};
    EXPECT_EQ(PmrMask_SeedFill(pool.get(), &wide, 0, 0), LMV_ERR_NO_MEMORY);
    EXPECT_TRUE(pool.Whole());
}

// The depth-first fill step by step: pop, skip visited, store 255 - v, mark,
// push left, right, up, down (unvisited, >= v) while fewer than 4wh - 4.
void LiteralSeedFill(std::vector<uint8_t> &px, int w, int h, int sx, int sy) {
    std::vector<std::pair<int, int>> stack{{sx, sy}};
    std::vector<uint8_t> visited(static_cast<size_t>(w * h), 0);
    // `room - 4` below is unsigned and needs a plane of at least one pixel: 1 x 1 gives 0 and
    // pushes nothing, while an empty plane would wrap to a huge number.
    const size_t room = static_cast<size_t>(4 * w * h);
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        // Pixels are marked when popped, not when pushed, so several neighbours can push the same
        // one. Without this test the second visit would invert it back.
        if (visited[static_cast<size_t>(y * w + x)]) continue;
        const uint8_t v = px[static_cast<size_t>(y * w + x)];
        px[static_cast<size_t>(y * w + x)] = static_cast<uint8_t>(255 - v);
        visited[static_cast<size_t>(y * w + x)] = 1;
        const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
        for (int k = 0; k < 4 && stack.size() < room - 4; ++k) {
            if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h) continue;
            const size_t j = static_cast<size_t>(ny[k] * w + nx[k]);
            // `v` is the value from before the inversion, and an unvisited neighbour still has its
            // original value too. The fill thus follows paths on which the original values never
            // fall.
            if (!visited[j] && px[j] >= v) stack.emplace_back(nx[k], ny[k]);
        }
    }
}

TEST(SeedFill, EqualsTheDepthFirstFillOnRandomPlanes) {
    TestPool pool(1 << 20);
    // The fixed seed makes each run use the same 400 planes, so the round number in a failure
    // message is enough to repeat it.
    uint32_t s = 7;
    // The upper bits are returned because the low bits of such a generator repeat after short
    // periods; the remainders taken below would show that.
    auto next = [&] { return s = s * 1103515245u + 12345u, s >> 16; };
    for (int round = 0; round < 400; ++round) {
        // Widths of 1 to 12 and heights of 1 to 9 include single rows, single columns and the lone
        // pixel.
        const int w = 1 + static_cast<int>(next() % 12), h = 1 + static_cast<int>(next() % 9);
        const uint32_t kind = next() % 3;  // binary, three levels, any value
        std::vector<uint8_t> px(static_cast<size_t>(w * h));
        for (uint8_t &b : px) {
            const uint32_t r = next();
            b = kind == 0 ? (r & 1 ? 255 : 0) : kind == 1 ? static_cast<uint8_t>((r % 3) * 127) : static_cast<uint8_t>(r);
        }
        std::vector<uint8_t> want = px;
        const int sx = static_cast<int>(next() % static_cast<uint32_t>(w)), sy = static_cast<int>(next() % static_cast<uint32_t>(h));
        LiteralSeedFill(want, w, h, sx, sy);
        PmrPlane v{px.data(), w, w, h};
        ASSERT_EQ(PmrMask_SeedFill(pool.get(), &v, static_cast<uint16_t>(sx), static_cast<uint16_t>(sy)), 0);
        ASSERT_EQ(px, want) << "round " << round << " " << w << "x" << h;
    }
    EXPECT_TRUE(pool.Whole());
}

// Corners run left-top, right-top, right-bottom, left-bottom. A scale of 32768 gives coordinates
// with 15 fraction bits, so pixel 10 becomes 327680.
std::vector<LmvPoint> Square(int32_t lo, int32_t hi, int32_t scale) {
    return {{lo * scale, lo * scale}, {hi * scale, lo * scale}, {hi * scale, hi * scale}, {lo * scale, hi * scale}};
}

TEST(LipMaskFromCurves, RingBetweenTheContours) {
    TestPool pool(1 << 22);
    std::vector<LmvPoint> outer = Square(10, 40, 32768), inner = Square(20, 30, 32768);
    LmvPointGroup go{outer.data(), 4}, gi{inner.data(), 4};
    LmvMask m{};
    ASSERT_EQ(PmrRegion_LipMaskFromCurves(pool.get(), &go, &gi, 32768, &m), 0);
    // Box 10..41 grown by r = isqrt(31^2 + 31^2) / 64 -> 2.
    EXPECT_EQ(m.left, 8);
    EXPECT_EQ(m.right, 43);
    for (int32_t y = m.top; y < m.bottom; ++y)
        for (int32_t x = m.left; x < m.right; ++x) {
            // Both contours count as inside themselves. A pixel on the outer line, such as (10,
            // 25), therefore belongs to the lip, while one on the inner line, such as (20, 25),
            // belongs to the opening and is 0.
            const bool onOrInsideOuter = x >= 10 && x <= 40 && y >= 10 && y <= 40;
            const bool onOrInsideInner = x >= 20 && x <= 30 && y >= 20 && y <= 30;
            ASSERT_EQ(MaskAt(m, x, y), onOrInsideOuter && !onOrInsideInner ? 255 : 0) << x << "," << y;
        }
    // Without the inner contour the whole inside is 255.
    ASSERT_EQ(PmrRegion_LipMaskFromCurves(pool.get(), &go, nullptr, 32768, &m), 0);
    EXPECT_EQ(MaskAt(m, 25, 25), 255);
    EXPECT_EQ(MaskAt(m, 9, 25), 0);
    // The second call received `m` while it still held the ring. One free has to leave the pool
    // whole here, so that call must release or reuse the earlier buffer itself.
    PmrMask_Free(pool.get(), &m);
    LmvPointGroup empty{outer.data(), 0};
    // A group without points and a missing group are told apart: -4 for the first, -2 for the
    // second.
    EXPECT_EQ(PmrRegion_LipMaskFromCurves(pool.get(), &empty, nullptr, 32768, &m), -4);
    EXPECT_EQ(PmrRegion_LipMaskFromCurves(pool.get(), nullptr, nullptr, 32768, &m), -2);
    EXPECT_EQ(pmr_region::LipRadius(100, 40), 2);  // box side 4, ramp 2, step 255 / 3 = 85
    EXPECT_TRUE(pool.Whole());
}

TEST(LipTemplateParts, FlatBoundaryOnA100PixelCornerLine) {
    // The corners are 100 pixels apart, so topY reads as a percentage of the lip width. Y grows
    // downwards: a top point up to 6 above the corner line, or below it, counts as flat, and 7
    // above does not.
    const struct {
        int32_t topY;
        int32_t flat;
    } cases[] = {{0, 1}, {-5, 1}, {-6, 1}, {3, 1}, {-7, 0}};
    for (const auto &c : cases) {
        const LmvPoint lips[3] = {{0, 0}, {50, c.topY}, {100, 0}};
        EXPECT_EQ(PmrRegion_UpperLipFlat(lips), c.flat) << c.topY;
    }
    // Far points: the products pass 2^31 and stay exact.
    const LmvPoint far[3] = {{-32767, 0}, {0, -4000}, {32767, 0}};
    // The corners are 65534 apart and 4000 / 65534 is about 0.061, just past the 6 of 100 that is
    // flat above and short of the 7 that is not. A product that wrapped could easily land on the
    // other side.
    EXPECT_EQ(PmrRegion_UpperLipFlat(far), 1);
}

TEST(LipTemplateParts, MouthSeed) {
    std::vector<uint8_t> none(20 * 10, 9);
    // With no 0 in the plane a point still comes back: the centre (10, 5) moved by 4 both ways, or
    // the bare centre (0, 2) in the 1 x 5 plane. The result lies inside the plane but does not
    // prove that an opening exists.
    LmvPoint s = PmrRegion_FindMouthSeed(none.data(), 20, 20, 10);
    EXPECT_EQ(s.x, 14);
    EXPECT_EQ(s.y, 9);
    s = PmrRegion_FindMouthSeed(none.data(), 1, 1, 5);
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.y, 2);
    none[4 * 20 + 9] = 0;  // inside the d = 1 square
    s = PmrRegion_FindMouthSeed(none.data(), 20, 20, 10);
    EXPECT_EQ(s.x, 9);
    EXPECT_EQ(s.y, 4);
}

TEST(LipTemplateParts, MouthLineOfTheTemplate) {
    GrayTemplate t = ternavo_test::LipShapeTemplate();
    const LmvMask b{t.pixels.data(), t.width, 0, 0, t.width, t.height};
    // The value -99 is no row of the template, so a column the call failed to fill would stand
    // out.
    std::vector<int32_t> table(static_cast<size_t>(t.width), -99);
    ASSERT_EQ(PmrRegion_TemplateMouthLine(table.data(), &b, t.anchors.data()), 1);
    EXPECT_EQ(table[60], (29 + 36) / 2);
    // Find the first gap column by hand; columns before it head to t0 = (4, 32).
    int32_t first = -1;
    // The outer loop stops at the first column with a one-pixel gap below a lip pixel of 200. Rows
    // 1 to 62 keep the reads at y - 1 and y + 1 within rows 0 to 63.
    for (int32_t x = 0; x < t.width && first < 0; ++x)
        for (int32_t y = 1; y < 63; ++y)
            if (t.at(x, y) == 0 && t.at(x, y - 1) == 200 && t.at(x, y + 1) != 0) first = x;
    // The line through t0 divides by 4 - first, so the gap column must lie to the right of 4. At x
    // = first the formula gives that column's own entry, at x = 4 it gives 32, and further left it
    // extends the same line.
    ASSERT_GT(first, 4);
    for (int32_t x = 0; x < first; ++x)
        EXPECT_EQ(table[static_cast<size_t>(x)],
                  table[static_cast<size_t>(first)] + (x - first) * (32 - table[static_cast<size_t>(first)]) / (4 - first));
    // No gap anywhere: 0.
    std::vector<uint8_t> solid(static_cast<size_t>(t.width * t.height), 200);
    const LmvMask s{solid.data(), t.width, 0, 0, t.width, t.height};
    EXPECT_EQ(PmrRegion_TemplateMouthLine(table.data(), &s, t.anchors.data()), 0);
}

TEST(LipTemplateParts, CutBeyondLineFourCasesAndRestore) {
    struct Case {
        LmvPoint p, q;
        int32_t x, y;
        bool cleared;
    };
    const Case cases[] = {
        {{2, 5}, {10, 5}, 3, 4, true},     // same row, P left: rows above cleared
        {{2, 5}, {10, 5}, 3, 5, false},
        {{10, 5}, {2, 5}, 3, 5, true},     // P right: rows from P.y down
        {{10, 5}, {2, 5}, 3, 4, false},
        {{8, 0}, {8, 15}, 8, 3, true},     // P above: from x to the right
        {{8, 0}, {8, 15}, 7, 3, false},
        {{8, 15}, {8, 0}, 7, 3, true},     // P below: from the left up to x
        {{8, 15}, {8, 0}, 8, 3, false},
        {{-40, -90}, {90, 70}, 0, 15, false},  // far outside: clipped
    };
    for (const Case &c : cases) {
        // The cut writes in place, so each case needs a fresh plane of 255; otherwise zeros from
        // an earlier case could pass for its own.
        std::vector<uint8_t> px(256, 255);
        LmvMask m{px.data(), 16, 0, 0, 16, 16};
        PmrRegion_CutBeyondLine(&m, c.p, c.q, nullptr, 0);
        EXPECT_EQ(px[static_cast<size_t>(c.y * 16 + c.x)], c.cleared ? 0 : 255)
            << c.p.x << "," << c.p.y << " " << c.q.x << "," << c.q.y << " at " << c.x << "," << c.y;
    }
    // Restore the disc on PQ from S.
    std::vector<uint8_t> px(256, 255), sp(256, 7);
    LmvMask m{px.data(), 16, 0, 0, 16, 16}, s{sp.data(), 16, 0, 0, 16, 16};
    // P and Q are 10 apart, so the disc has its centre at (8, 7) and a radius of 5. The pixels
    // (12, 7) and (4, 7) are both 4 away and take the 7 from S, which shows that restoring does
    // not stop at the cut line.
    PmrRegion_CutBeyondLine(&m, LmvPoint{8, 2}, LmvPoint{8, 12}, &s, 1);
    EXPECT_EQ(px[7 * 16 + 12], 7);   // inside the disc, on the cut side
    EXPECT_EQ(px[7 * 16 + 4], 7);    // inside the disc, on the kept side
    EXPECT_EQ(px[1 * 16 + 15], 0);   // cut, outside the disc
    EXPECT_EQ(px[1 * 16 + 0], 255);  // kept
    // Anchors on and past every edge: the disc is clipped to M.
    PmrRegion_CutBeyondLine(&m, LmvPoint{-20, -20}, LmvPoint{40, 40}, &s, 1);
    // No pixel is expected here. What counts is that neither call leaves the 16 x 16 buffers,
    // which shows as a crash or a memory checker's report.
    PmrRegion_CutBeyondLine(&m, LmvPoint{15, 15}, LmvPoint{15, 40}, &s, 1);
}

// Engine with key points set by hand and the given templates.
struct Engine {
    TestPool pool{1 << 24};
    PmrEngine *e = nullptr;
    Engine() {
        EXPECT_EQ(PMR_InitialEngine(pool.get(), &e), 0);
    }
    // The mask tests that use this fixture do not free what they got from the getters. The engine
    // must return its cached masks here, before the pool is checked.
    ~Engine() {
        PMR_UninitialEngine(e);
        EXPECT_TRUE(pool.Whole());
    }
    // Writes the four points per eye directly and raises the flag that goes with them. Nothing
    // drops a cached eye mask here, so call it before the first PMR_GetEyeMasks.
    void SetEyes(const LmvPoint left[4], const LmvPoint right[4]) {
        std::memcpy(e->geometry.eyes[0], left, 4 * sizeof(LmvPoint));
        std::memcpy(e->geometry.eyes[1], right, 4 * sizeof(LmvPoint));
        e->geometry.eyesSet = 1;
    }
    // Mode 2 is the six-point form: four outer points, then two on the inner lines. As with the
    // eyes, a lip mask that is already cached is not discarded.
    void SetLip6(const LmvPoint lips[6]) {
        std::memcpy(e->geometry.lip6, lips, 6 * sizeof(LmvPoint));
        e->geometry.lipMode = 2;
    }
};

const LmvPoint kLeftEye[4] = {{100, 216}, {132, 200}, {163, 216}, {132, 230}};
// The left eye mirrored at x = 200, with the corners swapped so that each eye starts at its left
// one: 400 - 163 = 237 and 400 - 100 = 300.
const LmvPoint kRightEye[4] = {{237, 216}, {268, 200}, {300, 216}, {268, 230}};

TEST(EyeMasks, ErrorsAndCacheReuse) {
    Engine en;
    // Odd values in the records, including a pointer that must never be followed, make any write
    // on an error path visible.
    LmvMask left{reinterpret_cast<uint8_t *>(1), 7, 1, 2, 3, 4}, right = left;
    EXPECT_EQ(PMR_GetEyeMasks(nullptr, &left, &right), -2);
    // The template is missing as well at this point, so getting -1203 and not -1504 shows that the
    // key points are checked first.
    EXPECT_EQ(PMR_GetEyeMasks(en.e, &left, &right), -1203);
    en.SetEyes(kLeftEye, kRightEye);
    EXPECT_EQ(PMR_GetEyeMasks(en.e, &left, &right), -1504);
    EXPECT_EQ(left.pitch, 7);  // the caller's records untouched
    EXPECT_EQ(right.left, 1);
    GrayTemplate t = ternavo_test::EyeAreaTemplate();
    en.e->eyeAreaTemplate = t.Model();
    en.e->eyeAreaTemplate.anchorCount = 3;
    EXPECT_EQ(PMR_GetEyeMasks(en.e, &left, &right), -1202);
    en.e->eyeAreaTemplate = t.Model();
    en.e->eyeAreaTemplate.format = 0x10100012u;
    EXPECT_EQ(PMR_GetEyeMasks(en.e, &left, &right), -1502);
    en.e->eyeAreaTemplate = t.Model();
    ASSERT_EQ(PMR_GetEyeMasks(en.e, &left, &right), 0);
    EXPECT_EQ(en.e->eyeMaskMethod[0], 1);
    EXPECT_EQ(en.e->eyeMaskMethod[1], 1);
    EXPECT_GT(MaskAt(left, 132, 216), 200);
    EXPECT_GT(MaskAt(right, 268, 216), 200);
    // The lower lid is at y = 230; ten pixels below it the mask has to be empty.
    EXPECT_EQ(MaskAt(left, 132, 240), 0);
    // Mirror-symmetric eyes give mirrored masks.
    EXPECT_NEAR(left.left + right.right, 400, 1);
    EXPECT_EQ(left.top, right.top);
    FailAllocationAt(0);
    LmvMask again{}, againR{};
    ASSERT_EQ(PMR_GetEyeMasks(en.e, &again, &againR), 0);
    // No allocation and identical data pointers mean that the masks came from the cache. Caller
    // and engine share these buffers, so a caller that freed them would break the engine's copy.
    EXPECT_EQ(AllocationCount(), 0);
    EXPECT_EQ(again.data, left.data);
    EXPECT_EQ(againR.data, right.data);
}

TEST(EyeMasks, CombineCases) {
    TestPool pool(1 << 22);
    // Small template (side 0): the mask equals T where the maps are the shift.
    GrayTemplate t;
    t.width = 20, t.height = 10;
    t.pixels.assign(200, 0);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 20; ++x) t.at(x, y) = static_cast<uint8_t>(10 * x + y);
    t.anchors = {{0, 5}, {8, 0}, {19, 5}, {8, 9}};
    PmrModel model = t.Model();
    // The template's anchors moved by exactly (50, 30), which makes each triangle map a plain
    // shift and lets pixels be compared one to one. The last row and column are left out of the
    // comparison.
    const LmvPoint shifted[4] = {{50, 35}, {58, 30}, {69, 35}, {58, 39}};
    LmvMask m{};
    ASSERT_EQ(PmrRegion_EyeMaskLeft(pool.get(), shifted, &m, &model), 0);
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 19; ++x) ASSERT_EQ(MaskAt(m, 50 + x, 30 + y), t.at(x, y)) << x << "," << y;
    PmrMask_Free(pool.get(), &m);
    // Upper-lid point below, lower-lid point above the corner line: all zero.
    const LmvPoint crossed[4] = {{50, 35}, {58, 40}, {69, 35}, {58, 30}};
    ASSERT_EQ(PmrRegion_EyeMaskLeft(pool.get(), crossed, &m, &model), 0);
    // Crossed lids are not an error: the mask is allocated and filled with zeros, so it has to be
    // freed like any other.
    ASSERT_NE(m.data, nullptr);
    for (int32_t y = m.top; y < m.bottom; ++y)
        for (int32_t x = m.left; x < m.right; ++x) ASSERT_EQ(MaskAt(m, x, y), 0);
    PmrMask_Free(pool.get(), &m);
    // A degenerate triple: -2, out empty.
    const LmvPoint line[4] = {{50, 35}, {60, 35}, {70, 35}, {58, 39}};
    // Left corner, upper lid and right corner all have y = 35. A triangle without area has no map,
    // and because `out` comes back empty there is nothing to free.
    EXPECT_EQ(PmrRegion_EyeMaskLeft(pool.get(), line, &m, &model), -2);
    EXPECT_EQ(m.data, nullptr);
    EXPECT_TRUE(pool.Whole());
}

TEST(EyeMasks, ContourMethod) {
    TestPool pool(1 << 22);
    LmvPointGroup c{};
    int32_t split = 0;
    // The contour and its split index come from the same call and belong together. The points are
    // taken from the pool, which is why they need PmrCurve_FreePoints in addition to the mask's
    // own free.
    ASSERT_EQ(PmrCurve_Eye(pool.get(), kLeftEye, 4, &c, &split), 0);
    LmvMask m{};
    ASSERT_EQ(PmrRegion_ContourMask(pool.get(), &c, split, &m), 0);
    EXPECT_GT(MaskAt(m, 132, 216), 200);
    EXPECT_LT(MaskAt(m, m.left, m.top), 5);
    PmrMask_Free(pool.get(), &m);
    PmrCurve_FreePoints(pool.get(), &c);
    EXPECT_TRUE(pool.Whole());
}

TEST(AdaptLipMask, TwoColoursInEqualNumbers) {
    TestPool pool(1 << 22);
    // Find YCbCr colours whose ratio gives g = 63 and g = 127.
    uint32_t colour[2] = {0, 0};
    const int32_t want[2] = {63, 127};
    // Tries every seventh 24-bit value until one has the wanted ratio. Bit 24 marks a hit, so that
    // a colour of 0 would not look like "not found"; it is masked off before the pixel is written.
    for (int k = 0; k < 2; ++k)
        for (uint32_t v = 0; v < (1u << 24) && colour[k] == 0; v += 7)
            if (255 - PmrConv_GreenRedRatio(v >> 16, (v >> 8) & 255, v & 255) == want[k]) colour[k] = v | 0x1000000;
    ASSERT_NE(colour[0], 0u);
    ASSERT_NE(colour[1], 0u);
    std::vector<uint8_t> px(10 * 4 * 3);
    PmrImage img{};
    img.format = 0x200013u;  // 3-byte YCbCr
    img.width = 10, img.height = 4, img.plane[0] = px.data(), img.pitch[0] = 30;
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 10; ++x) PmrImg_PutPixel(&img, x, y, colour[x & 1] & 0xFFFFFF);
    LmvMask m{};
    LmvRect r{0, 0, 10, 4};
    ASSERT_EQ(PmrMask_Alloc(pool.get(), &m, &r), 0);
    PmrMask_Fill(&m, 100);
    ASSERT_EQ(PmrRegion_AdaptLipMask(pool.get(), &img, &m), 0);
    // Even columns hold the colour with g = 63 and drop to 0, while odd ones with g = 127 rise
    // from 100 to 133. Both numbers depend on the two colours being equally frequent.
    EXPECT_EQ(MaskAt(m, 0, 0), 0);
    EXPECT_EQ(MaskAt(m, 1, 0), 133);
    // Half outside the image: outside samples become 0 and are not counted.
    PmrMask_Free(pool.get(), &m);
    r = LmvRect{-4, -2, 6, 2};  // inside: x 0..5, both colours alike
    ASSERT_EQ(PmrMask_Alloc(pool.get(), &m, &r), 0);
    PmrMask_Fill(&m, 100);
    ASSERT_EQ(PmrRegion_AdaptLipMask(pool.get(), &img, &m), 0);
    EXPECT_EQ(MaskAt(m, -1, 0), 0);
    // The part inside the image is 6 x 2 pixels, six of each colour. The balance is the same as
    // before and so is the 133; counting the outside samples would have shifted it.
    EXPECT_EQ(MaskAt(m, 1, 0), 133);
    // Pure red: every g 255, no division by zero, all 0.
    const uint32_t red = PmrConv_RGBToYCbCr(0xFF0000);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 10; ++x) PmrImg_PutPixel(&img, x, y, red);
    PmrMask_Fill(&m, 100);
    ASSERT_EQ(PmrRegion_AdaptLipMask(pool.get(), &img, &m), 0);
    EXPECT_EQ(MaskAt(m, 2, 1), 0);
    EXPECT_EQ(PmrRegion_AdaptLipMask(pool.get(), nullptr, &m), -2);
    {
        // The first allocation succeeds and the second fails, so the call has to give the first
        // one back for the pool to be whole at the end.
        FailureScope fail(2);
        EXPECT_EQ(PmrRegion_AdaptLipMask(pool.get(), &img, &m), LMV_ERR_NO_MEMORY);
    }
    PmrMask_Free(pool.get(), &m);
    EXPECT_TRUE(pool.Whole());
}

// Lips of the template moved by (200, 300).
std::vector<LmvPoint> ShiftedLips(const GrayTemplate &t) {
    std::vector<LmvPoint> p = t.anchors;
    for (LmvPoint &q : p) q = LmvPoint{q.x + 200, q.y + 300};
    return p;
}

TEST(LipMask, TemplatePlacesLipsAndCutsTheOpening) {
    TestPool pool(1 << 23);
    GrayTemplate t = ternavo_test::LipShapeTemplate();
    PmrModel model = t.Model();
    const std::vector<LmvPoint> lips = ShiftedLips(t);
    LmvMask m{};
    ASSERT_EQ(PmrRegion_LipMaskFromTemplate(pool.get(), lips.data(), &m, &model), 0);
    // The lips are the template's anchors moved by (200, 300), so (260, 320) shows template pixel
    // (60, 20) with its value of 200 unchanged.
    EXPECT_EQ(MaskAt(m, 260, 300 + 20), 200);  // upper lip
    EXPECT_EQ(MaskAt(m, 260, 300 + 45), 200);  // lower lip
    EXPECT_EQ(MaskAt(m, 260, 300 + 32), 0);    // opening
    EXPECT_EQ(MaskAt(m, 230, 300 + 32), 0);
    EXPECT_EQ(MaskAt(m, 201, 300 + 5), 0);     // outside
    // The earlier form agrees except where a half's restored disc (diameter
    // t4 t5) reaches across the inner line, and there by a rounding step.
    PmrPlane plane{t.pixels.data(), t.width, t.width, t.height};
    LmvMask d{};
    ASSERT_EQ(PmrRegion_WarpLipTemplateDirect(pool.get(), lips.data(), &d, &plane, t.anchors.data()), 0);
    // Equal frames come first, since the comparison below walks the rectangle of `m` alone.
    ASSERT_EQ(d.left, m.left);
    ASSERT_EQ(d.bottom, m.bottom);
    int diffs = 0;
    for (int32_t y = m.top; y < m.bottom; ++y)
        for (int32_t x = m.left; x < m.right; ++x)
            if (MaskAt(m, x, y) != MaskAt(d, x, y)) {
                ++diffs;
                EXPECT_LE(std::abs(x - 260), 4) << x << "," << y;
                EXPECT_LE(std::abs(y - 332), 4) << x << "," << y;
                EXPECT_LE(std::abs(MaskAt(m, x, y) - MaskAt(d, x, y)), 2) << x << "," << y;
            }
    // The two forms may differ in at most 8 pixels, by at most 2 levels, and within 4 pixels of
    // (260, 332). A change that spreads the difference further is more than rounding.
    EXPECT_LE(diffs, 8);
    PmrMask_Free(pool.get(), &d);
    PmrMask_Free(pool.get(), &m);
    EXPECT_EQ(PmrRegion_LipMaskFromTemplate(pool.get(), lips.data(), &m, nullptr), -1506);
    model.anchorCount = 5;
    EXPECT_EQ(PmrRegion_LipMaskFromTemplate(pool.get(), lips.data(), &m, &model), -1202);
    model = t.Model();
    model.format = 0x10100012u;
    EXPECT_EQ(PmrRegion_LipMaskFromTemplate(pool.get(), lips.data(), &m, &model), -1502);
    EXPECT_TRUE(pool.Whole());
}

TEST(LipMask, ModesFallbackAndCache) {
    GrayTemplate t = ternavo_test::LipShapeTemplate();
    const std::vector<LmvPoint> lips = ShiftedLips(t);
    for (int variant = 0; variant < 3; ++variant) {  // template, fallback, adaptive fallback
        // A new engine for each variant, because a lip mask cached by one would be handed out to
        // the next.
        Engine en;
        LmvMask out{};
        EXPECT_EQ(PMR_GetLipMask(en.e, &out), -1203);
        en.SetLip6(lips.data());
        if (variant == 0) en.e->lip.lipShapeModel = t.Model();
        if (variant == 2) en.e->adaptiveLipMask = 1;
        if (variant == 2) {
            // Adapting needs the picture, and this engine was given none. The call fails and
            // empties `out`; it does not fall back to the unadapted mask.
            EXPECT_EQ(PMR_GetLipMask(en.e, &out), -2);  // no input image
            EXPECT_EQ(out.data, nullptr);
            continue;
        }
        ASSERT_EQ(PMR_GetLipMask(en.e, &out), 0);
        EXPECT_GT(MaskAt(out, 260, 300 + 18), 100) << variant;
        EXPECT_LT(MaskAt(out, 260, 300 + 32), 100) << variant;
        EXPECT_EQ(MaskAt(out, 200, 300 + 2), 0) << variant;
        if (variant == 1) {
            // The box-feathered contour mask of lip6.
            LmvPointGroup o{}, i{};
            // Repeats the fallback by hand: curves from the six points, the ring between them,
            // then a box blur over the mask in place, of side 2 * r. The curve points are not
            // freed here, and the pool must still be whole once the engine is gone, so they belong
            // to the engine.
            ASSERT_EQ(PmrCurve_LipCurvesFixed(en.e, &o, &i), 0);
            LmvMask c{};
            ASSERT_EQ(PmrRegion_LipMaskFromCurves(en.pool.get(), &o, &i, 32768, &c), 0);
            const int32_t r = pmr_region::LipRadius(c.right - c.left, c.bottom - c.top);
            ASSERT_EQ(PmrMask_BoxBlur(en.pool.get(), c.data, c.pitch, 16, c.data, c.pitch, 16, c.right - c.left,
                                      c.bottom - c.top, 2 * r), 0);
            for (int32_t y = c.top; y < c.bottom; ++y)
                for (int32_t x = c.left; x < c.right; ++x) ASSERT_EQ(MaskAt(out, x, y), MaskAt(c, x, y));
            PmrMask_Free(en.pool.get(), &c);
        }
        FailAllocationAt(0);
        LmvMask again{};
        ASSERT_EQ(PMR_GetLipMask(en.e, &again), 0);
        EXPECT_EQ(AllocationCount(), 0);
        EXPECT_EQ(again.data, out.data);
        LmvMask plain{};
        ASSERT_EQ(PMR_GetPlainLipMask(en.e, &plain), 0);
        // The plain mask keeps the value of its source: 200 from the template's pixels, 255 from
        // the filled contour.
        EXPECT_EQ(MaskAt(plain, 260, 300 + 20), variant == 0 ? 200 : 255);
        if (variant == 0) {
            // A gray template with five anchors is refused, not bypassed.
            PmrMask_Free(en.pool.get(), &en.e->lipMask);
            // With the cached mask gone the next call has to build a new one and look at the
            // template again. `out` still points at the freed buffer until that call clears it.
            en.e->lip.lipShapeModel.anchorCount = 5;
            EXPECT_EQ(PMR_GetLipMask(en.e, &out), -1202);
            EXPECT_EQ(out.data, nullptr);
        }
    }
    // Mode 3 from fourteen points: feathered ring, opening cut unless adaptive.
}

// Fourteen lip points around (300, 300): outer ellipse 60 x 25, inner 40 x 6.
void Lip14(LmvPoint out[14]) {
    const double a[7] = {180, 150, 120, 90, 60, 30, 0};
    // The angles fall from 180 to 0 degrees, so the points run from (240, 300) over the top at
    // (300, 275) to (360, 300). The sine is subtracted because y grows downwards.
    for (int k = 0; k < 7; ++k) {
        const double r = a[k] * 3.14159265358979 / 180;
        out[k] = LmvPoint{300 + static_cast<int32_t>(std::lround(60 * std::cos(r))),
                          300 - static_cast<int32_t>(std::lround(25 * std::sin(r)))};
    }
    for (int k = 0; k < 7; ++k) {
        // Adding 180 degrees walks the lower half from right to left: (340, 300), then (300, 306)
        // at the bottom, then (260, 300).
        const double r = (180 + a[k]) * 3.14159265358979 / 180;
        out[7 + k] = LmvPoint{300 + static_cast<int32_t>(std::lround(40 * std::cos(r))),
                              300 - static_cast<int32_t>(std::lround(6 * std::sin(r)))};
    }
}

// A 3-byte YCbCr image whose pixels alternate between two ratios.
struct TwoColourImage {
    std::vector<uint8_t> px;
    PmrImage img{};
    // `img` points into `px`, so a copy of this struct would still refer to the first one's
    // pixels. The engine takes its address, so the object has to outlive that use.
    TwoColourImage(int32_t w, int32_t h) : px(static_cast<size_t>(w * h * 3)) {
        img.format = 0x200013u;
        img.width = w, img.height = h, img.plane[0] = px.data(), img.pitch[0] = 3 * w;
        const uint32_t c[2] = {PmrConv_RGBToYCbCr(0xC04040), PmrConv_RGBToYCbCr(0xC08080)};
        // The chequered pattern keeps the two colours equally frequent in nearly any region, so a
        // mask anywhere in the picture sees both.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) PmrImg_PutPixel(&img, x, y, c[(x + y) & 1]);
    }
};

TEST(LipMask, Mode3FeatheredAndAdaptiveKeepsTheOpening) {
    TwoColourImage pic(640, 480);
    for (int adaptive = 0; adaptive < 2; ++adaptive) {
        Engine en;
        Lip14(en.e->geometry.lip14);
        en.e->geometry.lipMode = 3;
        en.e->adaptiveLipMask = adaptive;
        en.e->input = &pic.img;
        LmvMask m{};
        ASSERT_EQ(PMR_GetLipMask(en.e, &m), 0);
        EXPECT_EQ(MaskAt(m, 300, 300) > 0, adaptive == 1) << adaptive;  // centre of the opening
        // The outer contour tops out at y = 275, so y = 286 lies within the upper lip, and y = 260
        // is far enough above it for the feathering to have ended.
        EXPECT_GT(MaskAt(m, 300, 286), 0);                                // upper lip
        EXPECT_EQ(MaskAt(m, 300, 260), 0);
        en.e->input = nullptr;
    }
}

TEST(EyeMasks, SyntheticFaceMirrors) {
    const ternavo_test::SyntheticFace face = ternavo_test::LoadSyntheticFace();
    Engine en;
    ASSERT_EQ(PMR_SetInputFaceOutline(en.e, face.points.data(), 95), 0);
    GrayTemplate t = ternavo_test::EyeAreaTemplate();
    en.e->eyeAreaTemplate = t.Model();
    LmvMask l{}, r{};
    ASSERT_EQ(PMR_GetEyeMasks(en.e, &l, &r), 0);
    const LmvPoint *le = en.e->geometry.eyes[0], *re = en.e->geometry.eyes[1];
    // For mirrored points the outer corners add up to twice the axis. Right edges are exclusive,
    // so the sums below use right - 1, the last column inside the mask.
    const int32_t axis2 = le[0].x + re[2].x;  // twice the mirror axis
    EXPECT_NEAR(l.left + r.right - 1, axis2, 1);
    EXPECT_NEAR(l.right - 1 + r.left, axis2, 1);
    EXPECT_EQ(l.top, r.top);
    EXPECT_EQ(l.bottom, r.bottom);
}

TEST(GlossMask, EdgeCasesAndThresholds) {
    TestPool pool(1 << 23);
    GrayTemplate g = ternavo_test::LipGlossTemplate();
    PmrModel model = g.Model();
    TwoColourImage pic(640, 480);
    // The first channel climbs by 3 per column and wraps at 256, while the other two stay at the
    // neutral 0x80. The lips thus hold a wide range of brightness for the gloss thresholds to
    // separate.
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x) PmrImg_PutPixel(&pic.img, x, y, ((static_cast<uint32_t>(x * 3 + y) & 255) << 16) | 0x8080);
    const LmvPoint a[6] = {{240, 300}, {300, 280}, {360, 300}, {300, 320}, {300, 297}, {300, 303}};
    LmvMask lip{};
    LmvRect r{230, 270, 370, 330};
    ASSERT_EQ(PmrMask_Alloc(pool.get(), &lip, &r), 0);
    PmrMask_Fill(&lip, 200);
    LmvMask out{reinterpret_cast<uint8_t *>(8), 4, 1, 1, 2, 2};
    // No gloss template is a valid state: the call succeeds and clears the odd values put into
    // `out`, so callers have to look at `out.data` and not just at the status.
    EXPECT_EQ(PmrRegion_GlossMask(pool.get(), &pic.img, a, &lip, 256, nullptr, &out), 0);
    EXPECT_EQ(out.data, nullptr);
    model.anchorCount = 5;
    EXPECT_EQ(PmrRegion_GlossMask(pool.get(), &pic.img, a, &lip, 256, &model, &out), -1202);
    model = g.Model();
    model.format = 0x10100012u;
    EXPECT_EQ(PmrRegion_GlossMask(pool.get(), &pic.img, a, &lip, 256, &model, &out), -1502);
    model = g.Model();
    ASSERT_EQ(PmrRegion_GlossMask(pool.get(), &pic.img, a, &lip, 256, &model, &out), 0);
    ASSERT_NE(out.data, nullptr);
    EXPECT_EQ(out.left, lip.left);
    EXPECT_EQ(out.bottom, lip.bottom);
    int32_t lit = 0;
    for (int32_t y = out.top; y < out.bottom; ++y)
        for (int32_t x = out.left; x < out.right; ++x) lit += MaskAt(out, x, y) > 0;
    EXPECT_GT(lit, 0);
    PmrMask_Free(pool.get(), &out);
    // A lip mask wholly off the image: the copy of it.
    LmvMask off = lip;
    // `off` shares the buffer of `lip` and only its rectangle moves, so it must not be freed on
    // its own.
    off.left -= 1000, off.right -= 1000;
    ASSERT_EQ(PmrRegion_GlossMask(pool.get(), &pic.img, a, &off, 256, &model, &out), 0);
    EXPECT_EQ(MaskAt(out, off.left + 3, off.top + 3), 200);
    PmrMask_Free(pool.get(), &out);
    // Empty lip rectangle: 0, nothing made.
    LmvMask none{};
    EXPECT_EQ(PmrRegion_GlossMask(pool.get(), &pic.img, a, &none, 256, &model, &out), 0);
    EXPECT_EQ(out.data, nullptr);
    // Fails the first allocation, then the second, and so on, until the call gets by without
    // reaching the failing one. That ends the loop and leaves a finished mask in `out`, which is
    // freed after it.
    for (int64_t k = 1;; ++k) {
        int32_t status;
        {
            FailureScope fail(k);
            status = PmrRegion_GlossMask(pool.get(), &pic.img, a, &lip, 256, &model, &out);
        }
        ASSERT_TRUE(status == 0 || status == LMV_ERR_NO_MEMORY) << k;
        if (status == 0) break;
        EXPECT_EQ(out.data, nullptr);
    }
    PmrMask_Free(pool.get(), &out);
    PmrMask_Free(pool.get(), &lip);
    EXPECT_TRUE(pool.Whole());

    // Thresholds: 64 pixels of 1..64 at level 256 -> 1/8 above hi, 1/64 at top.
    uint32_t hist[256] = {};
    for (int v = 1; v <= 64; ++v) hist[v] = 1;
    int32_t hi = 0, top = 0;
    PmrRegion_GlossThresholds(hist, 64, 256, &hi, &top);
    // The values 57 to 64 are 8 of the 64 pixels, and the single 64 is the last one.
    EXPECT_EQ(hi, 57);
    EXPECT_EQ(top, 64);
    uint32_t one[256] = {};
    one[100] = 1;
    PmrRegion_GlossThresholds(one, 1, 256, &hi, &top);
    // An eighth of one pixel is 0 in whole numbers, so both limits fall on the one value there is.
    // `top` comes out one higher, which keeps the distance between the two from being zero.
    EXPECT_EQ(hi, 100);
    EXPECT_EQ(top, 101);
    PmrRegion_GlossThresholds(hist, 64, 100000, &hi, &top);  // level clamped
    EXPECT_EQ(hi, 57);
}

TEST(GlossMask, DropEnclosedDark) {
    // 7 x 5: the border goes to 0; (2, 2) of 1 sees 0 left and right -> 0;
    // (4, 2) of 1 is shut in above and below by values >= mean -> lip value.
    std::vector<uint8_t> px = {9, 9, 9, 9, 9, 9, 9,
                               9, 9, 9, 9, 90, 9, 9,
                               9, 1, 1, 9, 1, 90, 9,
                               9, 9, 9, 9, 90, 9, 9,
                               9, 9, 9, 9, 9, 9, 9};
    // The value 50 is below the mean of 60, so the left walk from (2, 2) passes over it to the
    // border. The walks up and down get there over a 9, which makes three that end on a 0, where
    // two are enough.
    px[2 * 7 + 1] = 50;
    LmvMask m{px.data(), 7, 0, 0, 7, 5};
    std::vector<uint8_t> lp(35, 77);
    LmvMask lip{lp.data(), 7, 0, 0, 7, 5};
    TestPool pool(1 << 16);
    ASSERT_EQ(PmrRegion_DropEnclosedDark(pool.get(), &m, &lip, 60), 0);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[2 * 7 + 2], 0);   // left walk over 50 and right walk over 9 reach the border 0s
    // (4, 2): only its left walk reaches a 0, the one (2, 2) just became.
    EXPECT_EQ(px[2 * 7 + 4], 77);
    // A bright pixel that walls in (4, 2) is not changed itself; inside the border it is the 1s
    // that are rewritten.
    EXPECT_EQ(px[1 * 7 + 4], 90);
    {
        FailureScope fail(1);
        EXPECT_EQ(PmrRegion_DropEnclosedDark(pool.get(), &m, &lip, 60), LMV_ERR_NO_MEMORY);
    }
    EXPECT_TRUE(pool.Whole());
}

// The four walks pixel by pixel, in raster order, changes seen as they land.
void DropEnclosedDarkByWalks(LmvMask *mask, const LmvMask *lipMask, int32_t mean) {
    const int32_t w = mask->right - mask->left, h = mask->bottom - mask->top;
    auto px = [&](int32_t x, int32_t y) -> uint8_t & { return mask->data[y * mask->pitch + x]; };
    // The border is cleared first and bounds every walk: a walk stops at a 0 at the latest, so the
    // loop below needs no test of the coordinates.
    for (int32_t x = 0; x < w; ++x) px(x, 0) = px(x, h - 1) = 0;
    for (int32_t y = 0; y < h; ++y) px(0, y) = px(w - 1, y) = 0;
    const int32_t dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
    for (int32_t y = 1; y < h - 1; ++y)
        for (int32_t x = 1; x < w - 1; ++x) {
            if (px(x, y) != 1) continue;
            int32_t walls = 0;
            for (int32_t k = 0; k < 4; ++k) {
                int32_t cx = x + dx[k], cy = y + dy[k];
                while (px(cx, cy) != 0 && px(cx, cy) < mean) cx += dx[k], cy += dy[k];
                // A walk ends either on a 0 or on a value of at least `mean`, and the first kind
                // alone counts. With a mean of 0 or 1 each walk ends at the first neighbour.
                walls += px(cx, cy) == 0;
            }
            // Written at once, so later pixels in the same pass can find this 0. The order of the
            // loops is therefore part of the result.
            if (walls >= 2) px(x, y) = 0;
        }
    // Surviving 1s are replaced in a second pass so that they remain 1, and passable, for the
    // walks of their neighbours. Where the lip mask does not reach, MaskAt makes them 0.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (px(x, y) == 1) px(x, y) = MaskAt(*lipMask, x + mask->left, y + mask->top);
}

TEST(GlossMask, DropEnclosedDarkAsTheWalksDo) {
    TestPool pool(1 << 20);
    // Sizes down to the degenerate, value mixes rich in 1s and short runs,
    // means at and around the edge values, a lip mask covering part.
    const struct {
        int32_t w, h, mean, ones, zeros;  // per 8: chance of a 1, of a 0
    } cases[] = {{1, 1, 60, 4, 2}, {2, 5, 60, 4, 2}, {3, 3, 60, 6, 1}, {37, 21, 60, 3, 1}, {64, 9, 2, 4, 2},
                 {33, 40, 1, 4, 2}, {31, 17, 0, 4, 2}, {50, 30, 255, 2, 0}, {29, 33, 256, 5, 2}, {45, 25, 128, 1, 1}};
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
    for (const auto &c : cases) {
        // Three spare bytes per row hold random values as well. The vectors are compared whole, so
        // a write into the padding would fail the test.
        const int32_t pitch = c.w + 3;
        std::vector<uint8_t> a(static_cast<size_t>(pitch) * c.h), lp(static_cast<size_t>(c.w) * c.h);
        for (auto &v : a) {
            const uint32_t r = next() % 8;
            v = r < uint32_t(c.ones) ? 1 : r < uint32_t(c.ones + c.zeros) ? 0 : static_cast<uint8_t>(next() % 256);
        }
        for (auto &v : lp) v = static_cast<uint8_t>(next() % 256);
        std::vector<uint8_t> b = a;
        LmvMask ma{a.data(), pitch, 10, 20, 10 + c.w, 20 + c.h}, mb{b.data(), pitch, 10, 20, 10 + c.w, 20 + c.h};
        // For the 37 x 21 case the lip mask starts 12 columns in and ends 5 rows early. Surviving
        // 1s thus fall both inside it and outside, where they have to become 0.
        const LmvMask lip{lp.data(), c.w, 10 + c.w / 3, 20, 10 + c.w + 5, 20 + c.h - c.h / 4};
        ASSERT_EQ(PmrRegion_DropEnclosedDark(pool.get(), &ma, &lip, c.mean), 0);
        DropEnclosedDarkByWalks(&mb, &lip, c.mean);
        EXPECT_EQ(a, b) << c.w << "x" << c.h << " mean " << c.mean;
    }
    EXPECT_TRUE(pool.Whole());
}

TEST(GlossMask, OddTemplateHeightLeavesTheLastRowOut) {
    TestPool pool(1 << 22);
    std::vector<uint8_t> px(16 * 9, 0);
    for (int32_t x = 0; x < 16; ++x) px[8 * 16 + static_cast<size_t>(x)] = 255;  // only the last row lit
    const PmrPlane plane{px.data(), 16, 16, 9};
    const LmvPoint t[6] = {{0, 4}, {8, 0}, {15, 4}, {8, 8}, {8, 3}, {8, 5}};
    // The template's anchors moved by (100, 100), so nothing is scaled and the lit row would land
    // on y = 108 if it were sampled.
    const LmvPoint a[6] = {{100, 104}, {108, 100}, {115, 104}, {108, 108}, {108, 103}, {108, 105}};
    LmvMask m{};
    ASSERT_EQ(PmrRegion_GlossTemplateWarp(pool.get(), a, &m, &plane, t), 0);
    for (int32_t y = m.top; y < m.bottom; ++y)
        for (int32_t x = m.left; x < m.right; ++x) ASSERT_EQ(MaskAt(m, x, y), 0);
    PmrMask_Free(pool.get(), &m);
    EXPECT_TRUE(pool.Whole());
}

// Points inside the polygon (even-odd rule at pixel centres).
bool Inside(const std::vector<LmvPoint> &poly, int32_t x, int32_t y) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const double xi = poly[i].x, yi = poly[i].y, xj = poly[j].x, yj = poly[j].y;
        // Counts the edges crossed by a ray to the right. Comparing with > on both ends makes a
        // shared corner count once and skips horizontal edges, which also keeps yj - yi from being
        // 0.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

double DistanceTo(const std::vector<LmvPoint> &poly, int32_t x, int32_t y) {
    double best = 1e30;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const double ax = poly[j].x, ay = poly[j].y, bx = poly[i].x, by = poly[i].y;
        const double dx = bx - ax, dy = by - ay, len = dx * dx + dy * dy;
        // The clamped `t` keeps the nearest point on the edge itself and off its extension. Two
        // equal corners give a length of 0, and then the corner is used.
        double t = len > 0 ? ((x - ax) * dx + (y - ay) * dy) / len : 0;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        best = std::min(best, std::hypot(x - (ax + t * dx), y - (ay + t * dy)));
    }
    return best;
}

ternavo_test::Yuv444 Enlarged(const ternavo_test::Yuv444 &pic, int k) {
    ternavo_test::Yuv444 out(pic.width * k, pic.height * k);
    // Each source pixel becomes a k x k block without smoothing, so the colours stay as they were
    // and the key points can be scaled by the same factor.
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.Set(x, y, pic.At(x / k, y / k));
    return out;
}

// At the portrait's own size its upper lip is 2-3 px thick, thinner than the
// box of side 4 the feathering uses: the coverage is checked at x4, where the
// lips are about 176 x 68 px; the outside and the eyes at every scale.
class Portrait : public ::testing::TestWithParam<int> {};

TEST_P(Portrait, LipAndEyeMasksCoverTheirPolygons) {
    const int k = GetParam();
    const ternavo_test::Yuv444 pic = Enlarged(ternavo_test::ReadPpm(ternavo_test::TestDataPath("portrait.ppm")), k);
    const std::vector<ternavo_test::FixtureFace> faces =
        ternavo_test::ReadKeyPointFile(ternavo_test::TestDataPath("portrait.95.txt"));
    ASSERT_FALSE(faces.empty());
    ternavo_test::HostImage host = ternavo_test::Pack(pic, LMV_FMT_I420);
    PmrImage image;
    _ConvertImageForPmr(&image, host.get());
    std::vector<LmvPoint> p = faces[0].points;
    for (LmvPoint &q : p) q = LmvPoint{q.x * k, q.y * k};
    GrayTemplate eye = ternavo_test::EyeAreaTemplate(), lip = ternavo_test::LipShapeTemplate();
    // Points 75 to 86 are the twelve of the outer lip line and 87 to 94 the eight of the inner
    // one.
    std::vector<LmvPoint> outerPoly(p.begin() + 75, p.begin() + 87), innerPoly(p.begin() + 87, p.begin() + 95);
    for (int variant = 0; variant < 3; ++variant) {  // mode 2, mode 2 without the lip template, mode 3
        Engine en;
        ternavo_test::ModelStream stream;
        stream.Add(eye.Record());
        if (variant == 0) stream.Add(lip.Record());
        ASSERT_EQ(PMR_SetInputImage(en.e, &image), 0);
        ASSERT_EQ(PMR_EnableAdaptiveLipMask(en.e, 0), 0);
        ASSERT_EQ(PMR_SetModelData(en.e, stream.bytes().data(), static_cast<int32_t>(stream.bytes().size())), 0);
        ASSERT_EQ(PMR_SetInputFaceOutline(en.e, p.data(), 95), 0);
        std::vector<LmvPoint> up, low;
        if (variant < 2) {
            // Mode 2 takes four outer points and two inner ones, mode 3 seven and seven. The sets
            // differ in their points as well as in number, so each has to go with its own mode.
            for (int i : {75, 78, 81, 84}) up.push_back(p[static_cast<size_t>(i)]);
            for (int i : {89, 93}) low.push_back(p[static_cast<size_t>(i)]);
        } else {
            for (int i : {75, 77, 78, 79, 81, 83, 85}) up.push_back(p[static_cast<size_t>(i)]);
            for (int i : {87, 88, 89, 90, 91, 92, 94}) low.push_back(p[static_cast<size_t>(i)]);
        }
        LmvPointGroup gu{up.data(), static_cast<int32_t>(up.size())}, gl{low.data(), static_cast<int32_t>(low.size())};
        ASSERT_EQ(PMR_SetLipKeyPts(en.e, &gu, &gl, variant < 2 ? 2 : 3), 0);
        LmvMask m{};
        ASSERT_EQ(PMR_GetLipMask(en.e, &m), 0) << variant;
        const int32_t r = pmr_region::LipRadius(m.right - m.left, m.bottom - m.top);
        int64_t between = 0, strong = 0;
        for (int32_t y = m.top - 40; y < m.bottom + 40; ++y)
            for (int32_t x = m.left - 40; x < m.right + 40; ++x) {
                // Pixels between the lip lines are counted, and pixels well outside must be
                // exactly 0. The opening and a band of 2 * r + 8 around the outer line are left
                // unchecked, since feathering may reach there.
                if (Inside(outerPoly, x, y) && !Inside(innerPoly, x, y)) {
                    ++between;
                    strong += MaskAt(m, x, y) >= 128;
                } else if (!Inside(outerPoly, x, y) && DistanceTo(outerPoly, x, y) > 2 * r + 8) {
                    ASSERT_EQ(MaskAt(m, x, y), 0) << variant << " at " << x << "," << y;
                }
            }
        // The six-point contour cannot follow the cupid's bow (its outer curve
        // passes through the top point alone): measured 64-67 %.
        if (k == 4) {
            // Strong means at least 128. Multiplying both sides avoids a division that would fail
            // with no pixel in between.
            EXPECT_GE(strong * 100, between * (variant == 1 ? 60 : 75)) << variant << ": " << strong << " of " << between;
        }

        LmvMask le{}, re{};
        ASSERT_EQ(PMR_GetEyeMasks(en.e, &le, &re), 0);
        for (int side = 0; side < 2; ++side) {
            const LmvMask &em = side == 0 ? le : re;
            // The polygon comes from the engine's own four eye points, so this tests the mask
            // against what it was built from and not against the key point file.
            std::vector<LmvPoint> quad(en.e->geometry.eyes[side], en.e->geometry.eyes[side] + 4);
            int64_t inside = 0, lit = 0;
            for (int32_t y = em.top; y < em.bottom; ++y)
                for (int32_t x = em.left; x < em.right; ++x)
                    if (Inside(quad, x, y) && DistanceTo(quad, x, y) >= 1) ++inside, lit += MaskAt(em, x, y) > 0;
            // Without this the next check would hold as 0 == 0 for an eye too small to have inner
            // pixels.
            EXPECT_GT(inside, 0);
            EXPECT_EQ(lit, inside) << "eye " << side;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, Portrait, ::testing::Values(1, 2, 4));
// Every allocation failing in turn: 0 or -201, and after -201 nothing cached.
TEST(RegionMasks, FailureSweeps) {
    GrayTemplate eye = ternavo_test::EyeAreaTemplate();
    GrayTemplate lip = ternavo_test::LipShapeTemplate();
    const std::vector<LmvPoint> lips = ShiftedLips(lip);
    TwoColourImage pic(640, 480);
    // Eyes; lips: template, fallback, template adaptive, fallback adaptive,
    // mode 3, mode 3 adaptive.
    for (int what = 0; what < 7; ++what) {
        for (int64_t k = 1;; ++k) {
            // A new engine for each k: its cache is empty, so every allocation is made again, and
            // its destructor checks that the failed call gave all of its blocks back.
            Engine en;
            en.SetEyes(kLeftEye, kRightEye);
            en.SetLip6(lips.data());
            en.e->eyeAreaTemplate = eye.Model();
            if (what == 1 || what == 3) en.e->lip.lipShapeModel = lip.Model();
            if (what >= 5) {
                // Modes 2 and 3 read different point arrays, so the six points set above stay in
                // place and have no part in these two cases.
                Lip14(en.e->geometry.lip14);
                en.e->geometry.lipMode = 3;
            }
            en.e->adaptiveLipMask = what == 3 || what == 4 || what == 6;
            en.e->input = &pic.img;
            LmvMask a{}, b{};
            int32_t status;
            {
                FailureScope fail(k);
                status = what == 0 ? PMR_GetEyeMasks(en.e, &a, &b) : PMR_GetLipMask(en.e, &a);
            }
            ASSERT_TRUE(status == 0 || status == LMV_ERR_NO_MEMORY) << what << " k " << k << " " << status;
            // The call got through before its k-th allocation, so each failing position has been
            // tried. The limit is found by running and follows the code when the number of
            // allocations changes.
            if (status == 0) break;
            if (what == 0) {
                // The second eye is checked because a failure there comes after work for the first
                // one may have succeeded; `b` must not be filled in that case.
                EXPECT_EQ(en.e->eyeMask[1].data, nullptr);
                EXPECT_EQ(b.data, nullptr);
            } else {
                EXPECT_EQ(en.e->lipMask.data, nullptr);
                EXPECT_EQ(a.data, nullptr);
            }
            en.e->input = nullptr;
        }
    }
}


TEST(LipMask, MovingOneLipPointRebuilds) {
    GrayTemplate t = ternavo_test::LipShapeTemplate();
    std::vector<LmvPoint> lips = ShiftedLips(t);
    Engine en;
    en.e->lip.lipShapeModel = t.Model();
    // Both groups point into `lips`, so the change to lips[3] further down is seen by the next
    // setter call without building them again.
    LmvPointGroup up{lips.data(), 4}, low{lips.data() + 4, 2};
    ASSERT_EQ(PMR_SetLipKeyPts(en.e, &up, &low, 2), 0);
    LmvMask first{}, second{};
    ASSERT_EQ(PMR_GetLipMask(en.e, &first), 0);
    ASSERT_EQ(PMR_SetLipKeyPts(en.e, &up, &low, 2), 0);  // same points: kept
    ASSERT_EQ(PMR_GetLipMask(en.e, &second), 0);
    EXPECT_EQ(second.data, first.data);
    lips[3].y += 6;  // lower lip bottom
    ASSERT_EQ(PMR_SetLipKeyPts(en.e, &up, &low, 2), 0);
    // The setter itself drops the outdated mask, before any getter runs. `first.data` is no longer
    // valid from here on; its rectangle is a plain copy and can still be compared.
    EXPECT_EQ(en.e->lipMask.data, nullptr);
    ASSERT_EQ(PMR_GetLipMask(en.e, &second), 0);
    EXPECT_GT(second.bottom, first.bottom);
}

}  // namespace
