// Region builders and the deformation map.
#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "tests/reshape/reshape_fixture.h"
#include "tests/support/failure_sweep.h"

namespace {

using namespace rnv;
using rnv_test::Picture;

// A face with round coordinates whose regions can be worked out by hand. Points not set below stay
// at (150, 150). It owns the node list that BuildModeRegions makes and frees it with the null pool
// it was built with.
struct WorkedFace {
    FeaturePoints fp{};
    RegionSet set{};
    LmvRect box{};
    WorkedFace() {
        std::array<LmvPoint, 95> p;
        p.fill({150, 150});
        p[39] = {100, 100}, p[57] = {200, 100}, p[75] = {120, 200}, p[81] = {180, 200};
        p[45] = {130, 100}, p[51] = {170, 100}, p[67] = {135, 160}, p[70] = {165, 160};
        p[3] = {70, 160}, p[15] = {230, 160};
        FillFeaturePoints(p.data(), 400, 400, &fp);
        const LmvPoint four[4] = {p[39], p[57], p[75], p[81]};
        ComputeFaceBox(four, 400, 400, &box);
        InitRegionParams(&set, &fp, 60, &box);
    }
    ~WorkedFace() { FreeRegionList(nullptr, &set); }
};

TEST(ReshapeRegions, WorkedSmile) {
    WorkedFace f;
    ASSERT_EQ(BuildModeRegions(nullptr, &f.set, 3, f.fp.usable), 0);
    const Node *n = f.set.nodes;
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->left, 90);
    EXPECT_EQ(n->top, 160);
    EXPECT_EQ(n->right, 210);
    EXPECT_EQ(n->bottom, 240);
    // List order is the reverse of creation: S11, S10 anchored, S3, S2 moved by c = 6.
    const Segment *s = n->segments;
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->x0 == 150 && s->y0 == 220 && s->x1 == 150 && s->y1 == 220);
    s = s->next;
    EXPECT_TRUE(s->x0 == 150 && s->y0 == 190 && s->x1 == 150 && s->y1 == 190);
    s = s->next;
    // The mouth corner at (180, 200) ends at (186, 194), 6 out and 6 up; the one at (120, 200)
    // mirrors it and ends at (114, 194).
    EXPECT_TRUE(s->x0 == 180 && s->x1 == 186 && s->y1 == 194);
    s = s->next;
    EXPECT_TRUE(s->x0 == 120 && s->x1 == 114 && s->y1 == 194);
    EXPECT_EQ(s->next, nullptr);
    EXPECT_EQ(n->next, nullptr);
}

TEST(ReshapeRegions, CheekLiftAndBox) {
    WorkedFace f;
    const LmvRect before = {f.set.boxLeft, f.set.boxTop, f.set.boxRight, f.set.boxBottom};
    const int32_t y16 = f.fp.slot[16].y, y17 = f.fp.slot[17].y;
    ASSERT_EQ(BuildModeRegions(nullptr, &f.set, 5, f.fp.usable), 0);
    // Slots 16 and 17 belong to the feature points outside the region set, so the builder must
    // leave them with the heights it found.
    EXPECT_EQ(f.fp.slot[16].y, y16);
    EXPECT_EQ(f.fp.slot[17].y, y17);
    const Node *a = f.set.nodes;
    ASSERT_TRUE(a != nullptr && a->next != nullptr);
    // The head line pair is the last made: ((xc, m) -> (xd, m0)) to ((xc, m - 5) -> ...).
    const LinePair *l = a->lines;
    EXPECT_EQ(l->ay - l->cy, 5);
    // The second cheek lies inside the box as the first cheek widened it.
    const Node *b = a->next;
    EXPECT_LE(b->right, f.set.boxRight);
    EXPECT_GE(b->left, f.set.boxLeft);
    EXPECT_TRUE(f.set.boxLeft <= before.left && f.set.boxRight >= before.right);
}

TEST(ReshapeRegions, CheekPointsRestoredWhenAllocationFails) {
    // Held in an optional so that emplace can destroy the face of the previous run, which frees
    // whatever nodes a failed build left, and start again from fresh points.
    std::optional<WorkedFace> f;
    int32_t y16 = 0, y17 = 0;
    // The build may return 0 or 4 when allocations fail; in both cases the two heights are
    // compared with those read after setup.
    ternavo_test::SweepAllocationFailures(
        {.last = 12,
         .stopAtSuccess = true,
         .results = {0, 4},
         .setup =
             [&] {
                 f.emplace();
                 y16 = f->fp.slot[16].y;
                 y17 = f->fp.slot[17].y;
             }},
        [&] { return BuildModeRegions(nullptr, &f->set, 5, f->fp.usable); },
        [&](const ternavo_test::SweepRun &) {
            EXPECT_EQ(f->fp.slot[16].y, y16);
            EXPECT_EQ(f->fp.slot[17].y, y17);
        });
}

// Prepares a Shade by hand for the deformation tests. It carries pointers to the bytes of both
// pictures, not the bytes themselves, so src and dst must outlive it.
Shade ShadeOver(const Picture &src, Picture &dst, LmvRect r) {
    Shade sh{};
    Node n{};
    n.left = r.left, n.top = r.top, n.right = r.right, n.bottom = r.bottom;
    SetRegionImages(&sh, &n, &src.img, &dst.img);
    return sh;
}

TEST(ReshapeDeform, NoConstraintsChangeNothing) {
    std::mt19937 rng(5);
    for (int32_t format : {1, 3, 4}) {
        Picture src(64, 48, format);
        for (auto &b : src.bytes) b = static_cast<uint8_t>(rng());
        // Starting as a copy, dst differs from src afterwards if a pixel was sampled from
        // somewhere else, and random bytes make such a shift show.
        Picture dst = src;
        const Shade sh = ShadeOver(src, dst, {4, 4, 60, 44});
        // With both lists empty there is no displacement to average, so a pixel's source is its
        // own position.
        const Constraints none{};
        if (format == 1) ASSERT_EQ(DeformGrid(nullptr, sh, none), 0);
        else ASSERT_EQ(DeformPacked(nullptr, sh, none), 0);
        EXPECT_TRUE(dst == src) << format;
    }
}

TEST(ReshapeDeform, SegmentEndSamplesItsStart) {
    Picture src(200, 200, 3), dst(200, 200, 3);
    const Shade sh = ShadeOver(src, dst, {0, 0, 200, 200});
    Node n{};
    ASSERT_EQ(AddSegment(nullptr, &n.segments, 90, 100, 96, 94), 0);
    // An anchor 24 px right and 26 px below the tested end pulls towards no movement. Its distance
    // puts its weight far under that of the segment, so the sample lands within the 1 px tolerance
    // of (90, 100).
    ASSERT_EQ(AddSegment(nullptr, &n.segments, 120, 120, 120, 120), 0);
    Constraints c;
    ASSERT_EQ(BuildConstraints(nullptr, &n, &c), 0);
    int32_t sx, sy;
    // Positions are in pixels times 32768, hence the shift in and the division out.
    SourcePosition(c, sh, 96 << 15, 94 << 15, &sx, &sy);
    EXPECT_NEAR(sx / 32768.0, 90.0, 1.0);
    EXPECT_NEAR(sy / 32768.0, 100.0, 1.0);
    // Near the rectangle's edge the border term holds pixels still.
    SourcePosition(c, sh, 1 << 15, 94 << 15, &sx, &sy);
    EXPECT_NEAR(sx / 32768.0, 1.0, 0.1);
    FreeConstraints(nullptr, &c);
    for (Segment *s = n.segments; s != nullptr;) {
        Segment *next = s->next;
        Mem_Free(nullptr, s);
        s = next;
    }
}

TEST(ReshapeDeform, DegenerateLinesGiveNoConstraint) {
    Node n{};
    // The arrays hold A, B, C and D as x, y pairs. The first has C equal to D, the second A equal
    // to B, the third a CD 3000 long against an AB of 10; those three are skipped, and the last,
    // 10 against 10, gives the one constraint.
    const int32_t zeroCd[8] = {10, 10, 20, 10, 30, 30, 30, 30};
    const int32_t zeroAb[8] = {10, 10, 10, 10, 30, 30, 40, 30};
    const int32_t longCd[8] = {0, 0, 10, 0, 0, 0, 3000, 0};
    const int32_t fine[8] = {0, 0, 10, 0, 0, 2, 10, 2};
    for (const int32_t *l : {zeroCd, zeroAb, longCd, fine}) ASSERT_EQ(AddLinePair(nullptr, &n.lines, l), 0);
    Constraints c;
    ASSERT_EQ(BuildConstraints(nullptr, &n, &c), 0);
    int lines = 0;
    for (const LineConstraint *l = c.lines; l != nullptr; l = l->next) ++lines;
    EXPECT_EQ(lines, 1);
    FreeConstraints(nullptr, &c);
    for (LinePair *l = n.lines; l != nullptr;) {
        LinePair *next = l->next;
        Mem_Free(nullptr, l);
        l = next;
    }
}

TEST(ReshapeRegions, UnusableMouthOrNarrowCheekFaces) {
    auto sf = ternavo_test::LoadSyntheticFace();
    const Picture before = rnv_test::FromYuv(rnv_test::PaintedFace(sf), 3);
    // Mouth corners on one spot: group 2 is unusable and the smile does nothing.
    rnv_test::Face mouth = rnv_test::FaceOf(sf);
    mouth.points[81] = mouth.points[75];
    Picture p = before;
    EXPECT_EQ(rnv_test::RunMode(kRnvVariantRenuvo, nullptr, 3, 100, &p.img, {mouth}), 0);
    EXPECT_TRUE(p == before);
    // A cheek narrower than 4 px runs clean.
    rnv_test::Face narrow = rnv_test::FaceOf(sf);
    // The gaps come to 2 px on one side and 1 px on the other; the test asks for return code 0 and
    // does not look at the pixels.
    narrow.points[3].x = narrow.points[67].x - 2;
    narrow.points[15].x = narrow.points[70].x + 1;
    p = before;
    EXPECT_EQ(rnv_test::RunMode(kRnvVariantRenuvo, nullptr, 5, 100, &p.img, {narrow}), 0);
    // Every point on one spot but the eyes: the cheek nodes coincide and
    // collapse; each is paired with its own list entry and skipped.
    rnv_test::Face flat;
    flat.points.fill({150, 150});
    flat.points[39] = {100, 100}, flat.points[57] = {200, 100};
    flat.rect = {50, 50, 250, 250};
    // The image is not reset between the modes, so a later mode runs on what the one before left.
    p = before;
    for (int32_t mode = 3; mode <= 6; ++mode)
        EXPECT_EQ(rnv_test::RunMode(kRnvVariantRenuvo, nullptr, mode, 100, &p.img, {flat}), 0);
}

}  // namespace
