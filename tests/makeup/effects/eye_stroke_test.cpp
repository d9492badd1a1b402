/*
 * Tests the eye line and eye lash effects with the same code, by way of a table that holds the
 * functions of each. RunStroke sets up a new engine from one table entry, paints a copy of the
 * source and returns it. Placements works out, from the same templates and face, the rectangles
 * the strokes may touch, and the tests compare the changed pixels with them. The return codes are
 * checked on one engine that is completed step by step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "makeup/effects/eye_stroke.h"
#include "tests/makeup/effects/eye_effects_fixture.h"

using namespace eye_test;
using ternavo_test::LowerStrokeTemplate;
using ternavo_test::UpperStrokeTemplate;

namespace {

// The twins through one table.
struct Twin {
    // The type numbers choose the templates that Templates builds. Type 5 also tells the line
    // entry from the lash entry where a test writes into the engine's own record.
    const char *name;
    uint32_t upperType, lowerType;
    int32_t (*run)(PmrEngine *, const PmrImage *, int32_t, int32_t);
    int32_t (*intensity)(PmrEngine *, int32_t);
    int32_t (*enableLower)(PmrEngine *, int32_t);
    int32_t (*upper)(PmrEngine *, const PmrModel *);
    int32_t (*lower)(PmrEngine *, const PmrModel *);
};
const Twin kTwins[2] = {
    {"line", 5, 6, PMR_EyeLine, PMR_SetEyeLineIntensity, PMR_EnableLowerEyeLine, PMR_SetUpperEyeLineModel,
     PMR_SetLowerEyeLineModel},
    {"lash", 3, 4, PMR_EyeLash, PMR_SetEyeLashIntensity, PMR_EnableLowerEyeLash, PMR_SetUpperEyeLashModel,
     PMR_SetLowerEyeLashModel},
};

struct Templates {
    PlanesTemplate upper, lower;
    explicit Templates(const Twin &t) : upper(UpperStrokeTemplate(t.upperType)), lower(LowerStrokeTemplate(t.lowerType)) {}
};

TEST(EyeStroke, EntryCodesInOrder) {
    for (const Twin &tw : kTwins) {
        SCOPED_TRACE(tw.name);
        TestPool pool(1 << 24);
        PmrEngine *e = nullptr;
        ASSERT_EQ(PMR_InitialEngine(pool.get(), &e), 0);
        HostImage img = FaceImage(LMV_FMT_I444), before = img;
        PmrImage p = PmrOf(img);
        // The engine starts without eye points, and each step below removes one obstacle so that
        // the next code shows. Level 0 answers first: it returns 0 although the eye points are
        // absent, unlike the eye shadow, which reports -1203 in that state.
        tw.intensity(e, 0);
        EXPECT_EQ(tw.run(e, &p, 0, 0), 0);
        tw.intensity(e, 50);
        EXPECT_EQ(tw.run(e, &p, 0, 0), -1203);
        const SyntheticFace face = ternavo_test::LoadSyntheticFace();
        PMR_SetInputFaceOutline(e, face.points.data(), 95);
        EXPECT_EQ(tw.run(e, &p, 0, 0), -1506);
        Templates t(tw);
        t.upper.anchors.pop_back();
        PmrModel m = t.upper.Model();
        tw.upper(e, &m);
        EXPECT_EQ(tw.run(e, &p, 0, 0), -1202);
        // Three anchors get past the -1202 check, so the format is the next thing to fail. The
        // model is written straight into the engine's record and points at the anchors in t, so t
        // has to live until the last run.
        m.anchorCount = 3;
        m.anchors = t.lower.anchors.data();
        m.format = PMR_FMT_COLOR24;
        (tw.upperType == 5 ? e->line.upperModel : e->lash.upperModel) = m;
        EXPECT_EQ(tw.run(e, &p, 0, 0), -1502);
        EXPECT_TRUE(img == before);
        EXPECT_EQ(tw.run(nullptr, &p, 0, 0), -2);
        PMR_UninitialEngine(e);
        EXPECT_TRUE(pool.Whole());
    }
}

// Runs one twin on a copy of `src`; `lower` 0 off, 1 on with the lower
// template, 2 on without one.
HostImage RunStroke(const Twin &tw, const HostImage &src, int lower, int32_t want = 0, bool blankUpper = false,
                    const SyntheticFace &face = ternavo_test::LoadSyntheticFace()) {
    EyeEngine en(face);
    Templates t(tw);
    // 255 is the blank value of a stroke template, so a plane filled with it has no stroke to
    // paint.
    if (blankUpper) std::fill(t.upper.planes[0].begin(), t.upper.planes[0].end(), 255);
    PmrModel up = t.upper.Model(), low = t.lower.Model();
    tw.intensity(en.e, 50);
    tw.upper(en.e, &up);
    tw.enableLower(en.e, lower != 0);
    // With lower at 2 the lower stroke is switched on but gets no template, which is the case that
    // callers expect to end with -1506.
    if (lower == 1) tw.lower(en.e, &low);
    HostImage out = src;
    PmrImage p = PmrOf(out);
    EXPECT_EQ(tw.run(en.e, &p, 0, 0), want);
    return out;
}

// Uses an engine only to get the eye geometry for this face; nothing is painted. The lower
// rectangles are added on request, so with the lower stroke off a pixel painted at the lower lid
// is not excused by them.
std::vector<LmvRect> Placements(const Twin &tw, bool lower, const SyntheticFace &face) {
    EyeEngine en(face);
    Templates t(tw);
    std::vector<LmvRect> out = StrokePlacements(t.upper, en.e->geometry.eyes[0], en.e->geometry.eyes[1], 1);
    if (lower) {
        const std::vector<LmvRect> more = StrokePlacements(t.lower, en.e->geometry.eyes[0], en.e->geometry.eyes[1], 3);
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

bool InAny(const std::vector<LmvRect> &rs, LmvPoint p) {
    return std::any_of(rs.begin(), rs.end(), [&](const LmvRect &r) { return Inside(r, p); });
}

TEST(EyeStroke, PaintsOnlyInsideThePlacementsOnEveryLayout) {
    const SyntheticFace face = ternavo_test::LoadSyntheticFace();
    for (const Twin &tw : kTwins)
        for (uint32_t format : ternavo_test::kHostFormats)
            for (int lower : {0, 1}) {
                SCOPED_TRACE(std::string(tw.name) + " " + ternavo_test::FormatName(format) + " lower " +
                             std::to_string(lower));
                const HostImage src = FaceImage(format);
                const HostImage out = RunStroke(tw, src, lower);
                const std::vector<LmvRect> rects = Placements(tw, lower == 1, face);
                const std::vector<LmvPoint> changed = Changed(src, out);
                // The loop below would pass on an unchanged picture, so a minimum of changed
                // pixels is asked for first.
                EXPECT_GT(changed.size(), 100u);
                for (const LmvPoint &p : changed) ASSERT_TRUE(InAny(rects, p)) << p.x << "," << p.y;
                // Both eyes take the stroke.
                EXPECT_TRUE(std::any_of(changed.begin(), changed.end(), [](LmvPoint p) { return p.x < 320; }));
                EXPECT_TRUE(std::any_of(changed.begin(), changed.end(), [](LmvPoint p) { return p.x > 320; }));
                EXPECT_TRUE(ternavo_test::PaddingIntact(out));
            }
}

TEST(EyeStroke, LowerWithoutTemplateKeepsTheUpperStroke) {
    for (const Twin &tw : kTwins) {
        SCOPED_TRACE(tw.name);
        const HostImage src = FaceImage(LMV_FMT_NV12);
        const HostImage upperOnly = RunStroke(tw, src, 0);
        // The error code does not mean an untouched picture here: the upper stroke is already
        // painted when the absent lower template is reported, and it stays.
        EXPECT_TRUE(RunStroke(tw, src, 2, -1506) == upperOnly);
        EXPECT_FALSE(upperOnly == src);
    }
}

TEST(EyeStroke, BlankTemplatePaintsNothing) {
    for (const Twin &tw : kTwins) {
        SCOPED_TRACE(tw.name);
        const HostImage src = FaceImage(LMV_FMT_I444);
        EXPECT_TRUE(RunStroke(tw, src, 0, 0, true) == src);
    }
}

TEST(EyeStroke, TwinsAgreeAndBothEyesMirror) {
    const HostImage src = FaceImage(LMV_FMT_I444);
    const HostImage line = RunStroke(kTwins[0], src, 1), lash = RunStroke(kTwins[1], src, 1);
    const Yuv444 a = ternavo_test::Unpack(line.image), b = ternavo_test::Unpack(lash.image);
    int worst = 0;
    // Takes the largest luma difference over the whole picture, so a single pixel more than 2
    // levels apart fails the test.
    for (size_t i = 0; i < a.y.size(); ++i) worst = std::max(worst, std::abs(a.y[i] - b.y[i]));
    EXPECT_LE(worst, 2);
    // On a flat picture the change is the placed stroke's alone.
    const HostImage flat = ternavo_test::Pack(Yuv444(640, 480, ternavo_test::FacePalette{}.skin), LMV_FMT_I444);
    EXPECT_LE(MirrorDifference(flat, RunStroke(kTwins[0], flat, 1), 150, 260), 2);
    EXPECT_LE(MirrorDifference(flat, RunStroke(kTwins[1], flat, 1), 150, 260), 2);
}

TEST(EyeStroke, ClosedOrOffPictureEyeIsSkipped) {
    for (const Twin &tw : kTwins) {
        SCOPED_TRACE(tw.name);
        // Closed: both lid points on the corner line of each eye.
        SyntheticFace closed = ternavo_test::LoadSyntheticFace();
        // With the lid points at the height of the corners the eye has no opening to place a
        // stroke in. Such an eye must be passed over with code 0, not reported as an error.
        for (int i : {39, 45, 42, 48, 51, 57, 54, 60}) closed.points[static_cast<size_t>(i)].y = 210;
        const HostImage src = FaceImage(LMV_FMT_I444);
        EXPECT_TRUE(RunStroke(tw, src, 1, 0, false, closed) == src);
        // Off the picture.
        const SyntheticFace away = ternavo_test::MoveFace(ternavo_test::LoadSyntheticFace(), 1.0, 2000, -1500);
        // The lower stroke is on as well, so neither stroke may paint or fail for a face outside
        // the picture.
        EXPECT_TRUE(RunStroke(tw, src, 1, 0, false, away) == src);
    }
}

TEST(EyeStroke, FailureSweep) {
    const HostImage src = FaceImage(LMV_FMT_YUYV);
    for (const Twin &tw : kTwins) {
        // Built outside the sweep and captured by reference, so the templates outlive each engine
        // that the setup function fills.
        Templates t(tw);
        SweepEffect(
            src,
            [&](PmrEngine *e) {
                PmrModel up = t.upper.Model(), low = t.lower.Model();
                tw.upper(e, &up);
                tw.lower(e, &low);
                tw.enableLower(e, 1);
            },
            [&](PmrEngine *e, PmrImage *p) { return tw.run(e, p, 0, 0); });
    }
}

}  // namespace
