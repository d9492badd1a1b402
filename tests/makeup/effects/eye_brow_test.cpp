/*
 * Tests the eyebrow effect from its entry codes down to the steps it is built from: the box around
 * a brow, the distance map to the brow curve, the 3 x 3 mean, and the loading, mirroring and
 * warping of the template mask. The whole-effect tests mostly go through RunBrow, which sets up a
 * new engine, template and levels for one call and returns the painted copy. The intensity level
 * drives the reshaping and the thickness level the template tint, so setting one of them to 0
 * isolates the other. Expected boxes and pixel values belong to the 640 x 480 synthetic face and
 * the 120 x 32 brow template.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "makeup/curves.h"
#include "makeup/effects/eyebrow.h"
#include "tests/makeup/effects/eye_effects_fixture.h"
#include "tests/support/failure_hook.h"
#include "tests/support/failure_sweep.h"

using namespace eye_test;
using ternavo_test::BrowTemplate;

namespace {

// One row of the entry-code table. Of the points values, 95 and 16 pass an outline of that length
// to the engine, and 0 passes none.
struct BrowCase {
    const char *name;
    int intensity, thickness;
    int anchors;          // 3 normal; 2 or 4 wrong
    bool model;           // a template is set
    uint32_t format;      // template format
    int points;           // key points of the outline
    int32_t want;
};

// With both levels 0 the call succeeds even without a template, while a tint level with no
// template is an error. Each case, failing or not, must leave the image unchanged.
TEST(Eyebrow, EntryCodesLeaveTheImageAlone) {
    const BrowCase cases[] = {
        {"levels 0", 0, 0, 3, false, PMR_FMT_PLANES1, 95, 0},
        {"tint without template", 0, 50, 3, false, PMR_FMT_PLANES1, 95, -1506},
        {"two anchors", 50, 50, 2, true, PMR_FMT_PLANES1, 95, -1202},
        {"four anchors", 50, 50, 4, true, PMR_FMT_PLANES1, 95, -1202},
        {"colour template", 50, 50, 3, true, PMR_FMT_COLOR24, 95, -1502},
        {"16 points", 50, 50, 3, true, PMR_FMT_PLANES1, 16, -1203},
        {"no outline", 50, 50, 3, true, PMR_FMT_PLANES1, 0, -1203},
    };
    const SyntheticFace face = ternavo_test::LoadSyntheticFace();
    for (const BrowCase &c : cases) {
        SCOPED_TRACE(c.name);
        TestPool pool(1 << 24);
        PmrEngine *e = nullptr;
        ASSERT_EQ(PMR_InitialEngine(pool.get(), &e), 0);
        if (c.points == 95) PMR_SetInputFaceOutline(e, face.points.data(), 95);
        if (c.points == 16) PMR_SetInputFaceOutline(e, face.points16.data(), 16);
        PlanesTemplate t = BrowTemplate();
        // The template comes with three anchors, so 3 changes nothing, 2 drops the last one and 4
        // appends (60, 20).
        t.anchors.resize(static_cast<size_t>(c.anchors), LmvPoint{60, 20});
        PmrModel m = t.Model();
        m.format = c.format;
        // The model is written straight into the engine, past PMR_SetEyeBrowModel, so that it is
        // PMR_Eyebrow itself that meets the malformed template.
        if (c.model) e->brow.model = m;
        PMR_SetEyebrowIntensity(e, c.intensity);
        PMR_SetEyebrowThickness(e, c.thickness);
        HostImage img = FaceImage(LMV_FMT_I444), before = img;
        PmrImage p = PmrOf(img);
        EXPECT_EQ(PMR_Eyebrow(e, &p, 0, 0), c.want);
        EXPECT_TRUE(img == before);
        PMR_UninitialEngine(e);
        EXPECT_TRUE(pool.Whole());
    }
    EXPECT_EQ(PMR_Eyebrow(nullptr, nullptr, 0, 0), -2);
}

TEST(Eyebrow, SyntheticFaceCentreAndBoxes) {
    const SyntheticFace face = ternavo_test::LoadSyntheticFace();
    EyeEngine en(face);
    const PmrFaceGeometry &g = en.e->geometry;
    // These boxes include their right and bottom edges. The second is the first mirrored about x =
    // 320: 640 - 309 = 331 and 640 - 216 = 424.
    const LmvRect want[2] = {{216, 152, 309, 192}, {331, 152, 424, 192}};
    for (int i = 0; i < 2; ++i) {
        const LmvPoint u = g.eyes[i][1], b1 = g.brows[i][1];
        // The centre lies 160/256 of the way from the brow point to the upper-lid point; the
        // weights add up to 256, which the shift by 8 divides out.
        const LmvPoint c{(160 * u.x + 96 * b1.x) >> 8, (160 * u.y + 96 * b1.y) >> 8};
        if (i == 0) {
            EXPECT_EQ(c.x, 265);
            EXPECT_EQ(c.y, 188);
        }
        // PmrBrow_Box returns left, right, top, bottom, while LmvRect holds left, top, right,
        // bottom.
        int32_t l, r, t, b;
        PmrBrow_Box(g.brows[i], c, &l, &r, &t, &b, 1);
        EXPECT_EQ(l, want[i].left) << i;
        EXPECT_EQ(t, want[i].top) << i;
        EXPECT_EQ(r, want[i].right) << i;
        EXPECT_EQ(b, want[i].bottom) << i;
    }
}

// The +-2 propagation from a neighbour's index: never below the full
// search, equal to it wherever the curve has no repeated sample or tie on
// the way, and its index always names a point at that distance.
TEST(Eyebrow, DistanceMapAgainstTheFullSearchOnBothBoxes) {
    const SyntheticFace face = ternavo_test::LoadSyntheticFace();
    EyeEngine en(face);
    const LmvRect boxes[2] = {{216, 152, 309, 192}, {331, 152, 424, 192}};
    for (int i = 0; i < 2; ++i) {
        LmvPointGroup curve{};
        ASSERT_EQ(PmrCurve_Brow(en.pool.get(), en.e->geometry.brows[i], 3, &curve), 0);
        const LmvRect &b = boxes[i];
        // Both edges are inclusive, hence the + 1: the first box is 94 x 41 pixels.
        const int w = b.right - b.left + 1, h = b.bottom - b.top + 1;
        std::vector<int32_t> d(static_cast<size_t>(w * h)), n(d.size());
        // The map takes its range as top, bottom, left, right, all inclusive. For each pixel d
        // receives a squared distance and n the index of the curve point it was measured to.
        PmrCurve_DistanceMap(&curve, b.top, b.bottom, b.left, b.right, d.data(), n.data());
        int same = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int32_t best = INT32_MAX;
                for (int k = 0; k < curve.count; ++k) {
                    const int dx = curve.points[k].x - (x + b.left), dy = curve.points[k].y - (y + b.top);
                    best = std::min(best, dx * dx + dy * dy);
                }
                const size_t j = static_cast<size_t>(y * w + x);
                const LmvPoint p = curve.points[n[j]];
                const int dx = p.x - (x + b.left), dy = p.y - (y + b.top);
                ASSERT_EQ(d[j], dx * dx + dy * dy);
                ASSERT_GE(d[j], best);
                same += d[j] == best;
            }
        // Of the 3854 pixels in a box more than 3661 must match the full search, so at most 192
        // may hold a slightly larger distance.
        EXPECT_GT(same, w * h * 95 / 100) << i;
        // Near the curve the answer is the full search's.
        for (int k = 0; k < curve.count; ++k) {
            const LmvPoint p = curve.points[k];
            if (p.x >= b.left && p.x <= b.right && p.y >= b.top && p.y <= b.bottom) {
                EXPECT_EQ(d[static_cast<size_t>((p.y - b.top) * w + p.x - b.left)], 0);
            }
        }
        // The curve lives in the engine's pool, and the destructor of `en` checks that the pool is
        // whole, so it has to be freed inside the loop.
        PmrCurve_FreePoints(en.pool.get(), &curve);
    }
    // A curve without repeats: the propagation is the full search.
    std::vector<LmvPoint> line;
    // x grows by 3 with each point, so no two samples coincide and the map must agree with
    // PmrCurve_NearestPoint at every pixel.
    for (int k = 0; k < 30; ++k) line.push_back({3 * k, k + (k * k) / 20});
    LmvPointGroup g{line.data(), 30};
    const int w = 40, h = 30;
    std::vector<int32_t> d(w * h), n(w * h);
    PmrCurve_DistanceMap(&g, 0, h - 1, 0, w - 1, d.data(), n.data());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int32_t idx;
            ASSERT_EQ(d[static_cast<size_t>(y * w + x)], PmrCurve_NearestPoint(&g, x, y, &idx)) << x << "," << y;
        }
}

TEST(Eyebrow, Mean3x3BorderSmallAndLargeValues) {
    TestPool pool(1 << 24);
    // Below 4 x 4 nothing changes.
    std::vector<int32_t> small = {1, 50, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<int32_t> smallCopy = small;
    ASSERT_EQ(PmrMap_Mean3x3(pool.get(), small.data(), 3, 3), 0);
    EXPECT_EQ(small, smallCopy);
    // 6 x 5 ramp: rows 0, 1, 4 and columns 0, 1, 5 keep their values.
    std::vector<int32_t> m(30);
    for (int i = 0; i < 30; ++i) m[static_cast<size_t>(i)] = (i * 37) % 101;
    const std::vector<int32_t> orig = m;
    ASSERT_EQ(PmrMap_Mean3x3(pool.get(), m.data(), 6, 5), 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            const size_t i = static_cast<size_t>(y * 6 + x);
            if (y < 2 || y > 3 || x < 2 || x > 4) {
                EXPECT_EQ(m[i], orig[i]) << x << "," << y;
            } else {
                int s = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) s += orig[static_cast<size_t>((y + dy) * 6 + x + dx)];
                // The means come from the values before the call, not from neighbours already
                // averaged. At (2, 2) the nine originals add up to 521, so 13 becomes 521 / 9 =
                // 57, rounded down.
                EXPECT_EQ(m[i], s / 9) << x << "," << y;
            }
        }
    // 199 x 199 values of 80 000: sums past 2^31 stay exact.
    std::vector<int32_t> big(199 * 199, 80000);
    ASSERT_EQ(PmrMap_Mean3x3(pool.get(), big.data(), 199, 199), 0);
    EXPECT_TRUE(std::all_of(big.begin(), big.end(), [](int32_t v) { return v == 80000; }));
    {
        // The first allocation inside this block fails, and the call must report it as -201. The
        // block ends the forced failure before the pool is checked.
        ternavo_test::FailureScope fail(1);
        EXPECT_EQ(PmrMap_Mean3x3(pool.get(), m.data(), 6, 5), -201);
    }
    EXPECT_TRUE(pool.Whole());
}

// The first weight, in 256ths, moves down and the second moves right: 200 * 128 / 256 = 100 and 40
// * 64 / 256 = 10. Four equal texels must come back unchanged.
TEST(Eyebrow, SampleWeightsAreTransposed) {
    // S00 = 0, S01 (below) = 200, S10 (right) = 40.
    EXPECT_EQ(PmrBrow_Sample(0, 200, 40, 0, 128, 0), 100);
    EXPECT_EQ(PmrBrow_Sample(0, 200, 40, 0, 0, 64), 10);
    EXPECT_EQ(PmrBrow_Sample(77, 77, 77, 77, 0, 0), 77);
}

TEST(Eyebrow, MirroredTemplateBytesAndAnchors) {
    TestPool pool(1 << 22);
    PlanesTemplate t = BrowTemplate();
    t.at(0, 3, 5) = 17;
    PmrModel m = t.Model();
    LmvMask mask{};
    LmvPoint a[3];
    ASSERT_EQ(PmrBrow_LoadModelMask(pool.get(), &mask, a, &m), 0);
    // The mask is the template inverted: a template byte of 255 means no ink and becomes 0, and 17
    // becomes 238.
    EXPECT_EQ(mask.data[5 * 120 + 3], 255 - 17);
    // Mirroring works in place and sends column x to 119 - x, so column 3 ends at 116. The anchors
    // keep their order in the array and only their x changes: 112 becomes 7.
    PmrBrow_MirrorModelMask(&mask, a);
    EXPECT_EQ(mask.data[5 * 120 + 116], 255 - 17);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 120; ++x) ASSERT_EQ(mask.data[y * 120 + x], 255 - t.at(0, 119 - x, y));
    EXPECT_EQ(a[0].x, 119 - 112);
    EXPECT_EQ(a[0].y, 22);
    EXPECT_EQ(a[1].x, 119 - 60);
    EXPECT_EQ(a[1].y, 12);
    EXPECT_EQ(a[2].x, 119 - 8);
    EXPECT_EQ(a[2].y, 22);
    PmrBrow_FreeMask(pool.get(), &mask);
    EXPECT_TRUE(pool.Whole());
}

// Runs the effect at the given levels on a copy of `src`.
HostImage RunBrow(const HostImage &src, int intensity, int thickness, int32_t pitch = 120,
                  const SyntheticFace &face = ternavo_test::LoadSyntheticFace(), int32_t want = 0) {
    // A new engine for each call keeps settings from leaking between runs, and its destructor
    // checks the pool once the effect is done.
    EyeEngine en(face);
    PlanesTemplate t = BrowTemplate(pitch);
    PmrModel m = t.Model();
    EXPECT_EQ(PMR_SetEyeBrowModel(en.e, &m), 0);
    PMR_SetEyebrowIntensity(en.e, intensity);
    PMR_SetEyebrowThickness(en.e, thickness);
    PMR_SetEyeBrowColor(en.e, 0);
    HostImage out = src;
    PmrImage p = PmrOf(out);
    // EXPECT rather than ASSERT, because gtest's fatal checks can be used only in functions that
    // return void.
    EXPECT_EQ(PMR_Eyebrow(en.e, &p, 0, 0), want);
    return out;
}

TEST(Eyebrow, TintOnlyOnFlatYuyv) {
    const Yuv444 flat(640, 480, {200, 128, 128});
    const HostImage src = ternavo_test::Pack(flat, LMV_FMT_YUYV);
    const HostImage out = RunBrow(src, 0, 50);
    const Yuv444 u = ternavo_test::Unpack(out.image);
    // The warped mask of brow 0, rebuilt as the effect builds it.
    TestPool pool(1 << 24);
    PlanesTemplate t = BrowTemplate();
    PmrModel m = t.Model();
    LmvMask tm{};
    LmvPoint a[3];
    ASSERT_EQ(PmrBrow_LoadModelMask(pool.get(), &tm, a, &m), 0);
    const SyntheticFace face = ternavo_test::LoadSyntheticFace();
    EyeEngine en(face);
    LmvMask w[2]{};
    ASSERT_EQ(PmrBrow_WarpModelMask(pool.get(), &tm, a, en.e->geometry.brows[0], 640, 480, &w[0]), 0);
    // The template mask is mirrored in place, so brow 0 has to be warped before this line and brow
    // 1 after it.
    PmrBrow_MirrorModelMask(&tm, a);
    ASSERT_EQ(PmrBrow_WarpModelMask(pool.get(), &tm, a, en.e->geometry.brows[1], 640, 480, &w[1]), 0);
    auto wAt = [&](const LmvMask &mk, int x, int y) -> int {
        // -1 marks a pixel outside the mask's box, which keeps it apart from a pixel inside whose
        // mask value is 0.
        if (x < mk.left || x >= mk.right || y < mk.top || y >= mk.bottom) return -1;
        return mk.data[(y - mk.top) * mk.pitch + (x - mk.left)];
    };
    int fullPairs = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; x += 2) {
            // The picture is walked in YUYV pairs: a pair counts as outside only if neither of its
            // pixels lies in the box.
            const bool in0 = wAt(w[0], x, y) >= 0 || wAt(w[0], x + 1, y) >= 0;
            const bool in1 = wAt(w[1], x, y) >= 0 || wAt(w[1], x + 1, y) >= 0;
            if (!in0 && !in1) {
                ASSERT_EQ(u.At(x, y).y, 200) << x << "," << y;
                ASSERT_EQ(u.At(x + 1, y).y, 200);
            }
            for (const LmvMask &mk : w)
                if (wAt(mk, x, y) >= 250 && wAt(mk, x + 1, y) >= 250) {
                    ++fullPairs;
                    ASSERT_EQ(u.At(x, y).y, 161) << x << "," << y;
                    ASSERT_EQ(u.At(x + 1, y).y, 161);
                }
        }
    // Without enough such pairs the checks above would pass without having tested anything.
    EXPECT_GT(fullPairs, 20);
    for (LmvMask &mk : w) PmrBrow_FreeMask(pool.get(), &mk);
    PmrBrow_FreeMask(pool.get(), &tm);
    EXPECT_TRUE(pool.Whole());
}

TEST(Eyebrow, ReshapeOnlyBrightensInsideTheBoxesAlike) {
    const uint32_t formats[3] = {LMV_FMT_YUYV, LMV_FMT_I422, LMV_FMT_I444};
    Yuv444 lumas[3];
    // The inclusive boxes of the synthetic face with 1 added to right and bottom, to fit the
    // half-open test below.
    const LmvRect boxes[2] = {{216, 152, 310, 193}, {331, 152, 425, 193}};
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE(ternavo_test::FormatName(formats[f]));
        const HostImage src = FaceImage(formats[f]);
        const HostImage out = RunBrow(src, 50, 0);
        const Yuv444 a = ternavo_test::Unpack(src.image), b = ternavo_test::Unpack(out.image);
        // YUYV and I422 share chroma between two columns. The second box starts at the odd column
        // 331, so column 330 may change along with it.
        const int grow = formats[f] == LMV_FMT_I444 ? 0 : 1;
        int lighter = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const ternavo_test::Yuv p = a.At(x, y), q = b.At(x, y);
                ASSERT_GE(q.y, p.y) << x << "," << y;
                lighter += q.y > p.y;
                bool inBox = false;
                for (const LmvRect &r : boxes)
                    inBox = inBox || (x >= r.left - grow && x < r.right + grow && y >= r.top && y < r.bottom);
                if (!inBox) {
                    ASSERT_TRUE(p.y == q.y && p.u == q.u && p.v == q.v) << x << "," << y;
                }
            }
        EXPECT_GT(lighter, 200);
        lumas[f] = b;
    }
    // The formats differ in chroma layout only, so the reshaped luma must be identical in all
    // three.
    EXPECT_EQ(lumas[0].y, lumas[1].y);
    EXPECT_EQ(lumas[0].y, lumas[2].y);
}

TEST(Eyebrow, PaddedTemplatePaintsWhatTheTightOnePaints) {
    const HostImage src = FaceImage(LMV_FMT_I444);
    EXPECT_TRUE(RunBrow(src, 50, 50, 120) == RunBrow(src, 50, 50, 128));
    // Guards the comparison above, which two unpainted images would pass as well.
    EXPECT_FALSE(RunBrow(src, 50, 50, 120) == src);
}

// Moved by -330, the first box 216..309 lands on -114..-21, wholly outside, and the second
// 331..424 on 1..94. The call must still return 0.
TEST(Eyebrow, BrowOffTheLeftEdgeIsSkippedTheOtherPaints) {
    // Shift the face left so the first brow's box lies before column 0.
    const SyntheticFace face = ternavo_test::MoveFace(ternavo_test::LoadSyntheticFace(), 1.0, -330, 0);
    const HostImage src = FaceImage(LMV_FMT_I444, face);
    const HostImage out = RunBrow(src, 50, 50, 120, face);
    const std::vector<LmvPoint> changed = Changed(src, out);
    EXPECT_FALSE(changed.empty());
    for (const LmvPoint &p : changed) ASSERT_GE(p.x, 331 - 330 - 12);
}

TEST(Eyebrow, LidPastTheImageAndRightBorderChroma) {
    // A face at the right border: even-width I422 and I420 keep chroma.
    for (uint32_t format : {LMV_FMT_I422, LMV_FMT_I420}) {
        SCOPED_TRACE(ternavo_test::FormatName(format));
        const SyntheticFace face = ternavo_test::MoveFace(ternavo_test::LoadSyntheticFace(), 1.0, 200, 0);
        const HostImage src = FaceImage(format, face);
        const HostImage out = RunBrow(src, 80, 50, 120, face);
        EXPECT_FALSE(out == src);
        const Yuv444 u = ternavo_test::Unpack(out.image);
        // The moved second box spans columns 531..624, so this range takes in its right end and
        // the image border. A chroma sample lost there would show as a value near 0.
        for (int y = 0; y < 480; ++y)
            for (int x = 600; x < 640; ++x) ASSERT_GT(u.At(x, y).u, 20) << x << "," << y;
    }
    // The upper-lid point far below the image: the centre point is read
    // inside the box.
    SyntheticFace face = ternavo_test::LoadSyntheticFace();
    // Points 42 and 54 are the upper-lid points of the two eyes. With y = 5000 the lid alone adds
    // 160 * 5000 / 256 = 3125 rows to the centre, far below the 480 of the image.
    face.points[42].y = 5000;
    face.points[54].y = 5000;
    const HostImage src = FaceImage(LMV_FMT_I444);
    // The painted result is not looked at; RunBrow itself expects code 0 and a whole pool.
    RunBrow(src, 50, 50, 120, face);
}

TEST(Eyebrow, RejectedLayoutGivesMinus101AndPaintsNothing) {
    EyeEngine en;
    PlanesTemplate t = BrowTemplate();
    PmrModel m = t.Model();
    PMR_SetEyeBrowModel(en.e, &m);
    std::vector<uint8_t> px(640 * 480 * 2, 90);
    const std::vector<uint8_t> copy = px;
    PmrImage img{};
    img.format = 0x02200013u;  // a packed code without a row layout
    img.width = 640;
    img.height = 480;
    img.plane[0] = px.data();
    img.pitch[0] = 1280;
    EXPECT_EQ(PMR_Eyebrow(en.e, &img, 0, 0), -101);
    // Comparing the entire buffer shows that the layout is rejected before a single byte is
    // written.
    EXPECT_EQ(px, copy);
}

TEST(Eyebrow, FailureSweep) {
    const HostImage src = FaceImage(LMV_FMT_YUYV);
    PlanesTemplate t = BrowTemplate();
    // Thickness 0 leaves the template tint out and 50 brings it in, so the sweep covers the
    // allocations of both paths.
    for (int thick : {0, 50})
        SweepEffect(
            src,
            [&](PmrEngine *e) {
                PmrModel m = t.Model();
                PMR_SetEyeBrowModel(e, &m);
                PMR_SetEyebrowThickness(e, thick);
            },
            [](PmrEngine *e, PmrImage *p) { return PMR_Eyebrow(e, p, 0, 0); });
}

}  // namespace

namespace {

// Equal brow ends make the placement singular: that brow is left alone, the
// other is painted.
TEST(Eyebrow, DegenerateBrowIsSkipped) {
    EyeEngine en;
    // The geometry is changed after the constructor has set the outline. Two equal ends leave the
    // three brow points without the area an affine map needs.
    en.e->geometry.brows[0][2] = en.e->geometry.brows[0][0];
    PlanesTemplate t = BrowTemplate();
    PmrModel m = t.Model();
    PMR_SetEyeBrowModel(en.e, &m);
    const HostImage src = FaceImage(LMV_FMT_I444);
    HostImage out = src;
    PmrImage p = PmrOf(out);
    ASSERT_EQ(PMR_Eyebrow(en.e, &p, 0, 0), 0);
    const std::vector<LmvPoint> changed = Changed(src, out);
    EXPECT_FALSE(changed.empty());
    // The second brow's box starts at column 331 and 4:4:4 shares no chroma, so a change at or
    // left of 320 could come only from the skipped brow.
    for (const LmvPoint &q : changed) ASSERT_GT(q.x, 320);
}

}  // namespace
