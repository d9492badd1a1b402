// The whole engine end to end on the portrait, an odd crop of it and the
// synthetic pair, in all eight formats: every call's code in its list, every
// enabled step's done line, "Error:" lines only where a step is refused by
// design (or still pending), changes only inside the region table's union,
// the padding and the source untouched, the pool whole after release.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

#include "engine/param.h"
#include "engine/pipeline.h"
#include "tests/e2e/codes.h"
#include "tests/e2e/pending_entries.h"
#include "tests/e2e/regions.h"
#include "tests/e2e/scenario.h"
#include "tests/e2e/step_log.h"
#include "tests/support/face_painter.h"
#include "tests/support/failure_hook.h"

namespace ternavo_test {
namespace {

// Builds the geometry the region functions take from the faces fed into the scenario, not from
// anything the engine reports. The iris is the one optional part: it is copied only when the info
// has an iris array and the face index lies below its face count, so a face beyond that count
// keeps the default iris instead of reading past the array.
std::vector<FaceGeometry> Geometry(const Scenario &s) {
    std::vector<FaceGeometry> out;
    for (size_t f = 0; f < s.inputFaces().size(); ++f) {
        FaceGeometry g;
        g.rect = s.inputFaces()[f].rect;
        g.points.assign(s.inputFaces()[f].points.begin(), s.inputFaces()[f].points.end());
        if (s.info().iris != nullptr && static_cast<int32_t>(f) < s.info().faceCount) g.iris = s.info().iris[f];
        g.layout = s.config().layout;
        out.push_back(g);
    }
    return out;
}

// Tells whether a step may act on one face. Either the step's own feature or its partner is
// enough, so a step whose main feature is off still counts when only the partner is on for that
// face. A kNever step is off whatever the record says.
bool StepEnabled(const LmvPipelineStep &step, const LmvParam &p, int32_t face) {
    if (step.kind == LmvStepKind::kNever) return false;
    if (_FeatureEnabled(step.feature, p, face)) return true;
    return step.partner != nullptr && _FeatureEnabled(step.partner, p, face);
}

// The union of the regions of every step the record enables; with
// `faceBoundOnly` the skin steps are left out (all-faces mode lets them
// reach any skin-coloured area).
ChangeMap AllowedChanges(const Scenario &s, bool faceBoundOnly = false) {
    const LmvImage &img = s.src().image;
    ChangeMap map(img.width, img.height);
    const auto faces = Geometry(s);
    for (const LmvPipelineStep &step : kLmvPipelineTable) {
        // Earlier skin steps, numbered below 5, stay in the map even here, since they remain bound
        // to a face.
        if (faceBoundOnly && step.pass == LmvPass::kSkin && step.number >= 5) continue;
        // Each face is asked separately, so a step switched on for face 0 alone opens no region
        // around face 1. FindStepRegion is dereferenced unchecked: every enabled step in the
        // pipeline table needs a row in the region table.
        for (size_t f = 0; f < faces.size(); ++f)
            if (StepEnabled(step, s.param(), static_cast<int32_t>(f))) map.Allow(FindStepRegion(step.number)->region(faces[f]));
    }
    return map;
}

// Checks that hold for any scenario, whatever its features. Find gives null for a stage that was
// not run, and the stage's checks are then skipped, so callers may stop early. Pool checks need a
// recorded release, because until then the engine may still hold blocks.
void ExpectCleanRun(Scenario &s) {
    const ScenarioConfig &c = s.config();
    ExpectCodesListed(s);
    for (Stage st : {Stage::kCreate, Stage::kReset, Stage::kProcess, Stage::kProcessAgain, Stage::kUpdate,
                     Stage::kRelease}) {
        const CallRecord *r = s.Find(st);
        EXPECT_TRUE(r == nullptr || r->rc == 0) << StageName(st) << " returned " << (r ? r->rc : 0);
    }
    for (Stage st : {Stage::kProcess, Stage::kProcessAgain}) {
        if (const CallRecord *r = s.Find(st)) ExpectProcessLog(r->log, s.param(), s.faces().count, c.format, c.layout, s.src().image.width);
    }
    EXPECT_TRUE(s.paddingIntact);
    EXPECT_TRUE(s.srcUnchanged);
    EXPECT_EQ(ForeignThreadAllocations(), 0) << "a worker allocated from the host's pool";
    // Processing twice from the same inputs must give identical digests; state left behind by the
    // first call would show here.
    if (s.Find(Stage::kProcessAgain) != nullptr) {
        EXPECT_EQ(s.digest(Stage::kProcess), s.digest(Stage::kProcessAgain)) << "same inputs, other bytes";
    }
    if (s.pool() != nullptr && s.Find(Stage::kRelease) != nullptr) {
        const PoolReport r = s.pool()->Inspect();
        EXPECT_TRUE(s.pool()->Whole()) << r.problem;
        EXPECT_TRUE(r.valid && !r.freeNeighbours);
    }
}

std::string Name(uint32_t format) { return FormatName(format); }

// ---- every feature on ----------------------------------------------------

using ImageFormat = std::tuple<int, uint32_t>;  // 0 portrait, 1 crop
const ScenarioImage &ImageOf(int which) { return which == 0 ? PortraitImage() : PortraitCrop(); }

class EveryFeature : public testing::TestWithParam<ImageFormat> {};

TEST_P(EveryFeature, EveryStepRunsAndChangesOnlyItsRegions) {
    const auto [which, format] = GetParam();
    ScenarioConfig c;
    c.image = &ImageOf(which);
    c.format = format;
    Scenario s(c);
    s.RunAll();
    ExpectCleanRun(s);
    // The map is built from the record the scenario actually ran with, so it follows the features
    // that were on for each face.
    const Changes ch = CompareImages(s.src().image, s.processed(Stage::kProcess).image, AllowedChanges(s));
    EXPECT_EQ(ch.outside, 0) << "first " << ch.firstOutside << ", box " << ch.outsideBox.left << ","
                             << ch.outsideBox.top << " - " << ch.outsideBox.right << "," << ch.outsideBox.bottom;
    const LmvRect &r = c.image->faces[0].rect;
    // Guards against a run that passes by doing almost nothing: the changes inside must amount to
    // at least a tenth of the first face's rectangle. For a 200 x 300 face that is 6000.
    // Multiplying the count by 10 avoids rounding in a division.
    EXPECT_GE(ch.inside * 10, static_cast<int64_t>(r.right - r.left) * (r.bottom - r.top));
}

INSTANTIATE_TEST_SUITE_P(Portrait, EveryFeature,
                         testing::Combine(testing::Values(0, 1), testing::ValuesIn(kHostFormats)),
                         [](const auto &info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and wants them unique, so the image and the format both go
                             // in, and FormatName must keep to those characters.
                             return std::string(std::get<0>(info.param) == 0 ? "portrait_" : "crop_") +
                                    Name(std::get<1>(info.param));
                         });

// ---- each feature alone --------------------------------------------------

void OnlyStep(LmvParam &p, int32_t step, int32_t faces) {
    // Every feature word is overwritten first, so nothing the scenario enabled by default
    // survives; the loop below then switches on the chosen step. A word holds eight four-bit
    // states, one per face: with two faces, the nibbles of faces 0 and 1 are replaced and the
    // other six keep the value 2.
    for (const LmvFeatureRow &row : kLmvFeatureTable) row.state(p) = 0x22222222u;
    for (const LmvPipelineStep &s : kLmvPipelineTable) {
        if (s.number != step) continue;
        for (int32_t f = 0; f < faces; ++f) {
            s.feature->state(p) = _SetStateNibble(s.feature->state(p), f, LMV_STATE_ENABLED);
            // The lower liner and lash go with their upper rows.
            if (s.partner != nullptr && s.kind == LmvStepKind::kCall)
                s.partner->state(p) = _SetStateNibble(s.partner->state(p), f, LMV_STATE_ENABLED);
        }
    }
}

// Blemish removal works on faces above 150 x 150 pixels only.
bool FaceLargeEnough(int32_t step, const LmvRect &r) {
    // Both sides must exceed the limit: 151 x 151 counts as large enough, 150 x 400 does not.
    // Every step other than 1 passes at any size.
    return step != 1 || (r.right - r.left > 150 && r.bottom - r.top > 150);
}

// One run of a single step. The tests fill it by position, so the order of the fields matters. The
// image is borrowed and must outlive the run; a mode of 0 sets no flags.
struct AloneCase {
    const ScenarioImage *image;
    uint32_t format;
    KeyLayout layout;
    uint32_t mode;
    int32_t step;
};

// Runs one step on all faces of the image, applies the general checks, then judges the changed
// pixels against the step's row in the region table. The parameterised tests for single steps all
// end up here, so a rule changed here changes for every layout, format and mode.
void RunAlone(const AloneCase &a) {
    ScenarioConfig c;
    c.image = a.image;
    c.format = a.format;
    c.layout = a.layout;
    c.mode = a.mode;
    const int32_t faces = static_cast<int32_t>(a.image->faces.size());
    // The callback captures locals by reference, which works because the scenario ends with this
    // function.
    c.features = [&](LmvParam &p) { OnlyStep(p, a.step, faces); };
    Scenario s(c);
    s.RunStages(Stage::kCreate, Stage::kProcessAgain);
    // Release is run before the checks so that ExpectCleanRun also inspects the pool. The source
    // and processed images are compared afterwards, so they must stay readable once the engine is
    // gone.
    s.Run(Stage::kRelease);
    ExpectCleanRun(s);
    const StepRegion &row = *FindStepRegion(a.step);
    const bool allFaces = (a.mode & LMV_FLAG_ALL_FACES) != 0;
    const bool skinAnywhere = allFaces && a.step >= 5 && a.step <= 8;
    const ChangeMap map = AllowedChanges(s, skinAnywhere);
    Changes ch = CompareImages(s.src().image, s.processed(Stage::kProcess).image, map);
    // For these steps the map was built without their own regions, so their changes are counted as
    // outside. Moving them to the inside count drops the limit on place but still lets the checks
    // below see whether anything changed.
    if (skinAnywhere) {
        ch.inside += ch.outside;
        ch.outside = 0;
    } else {
        EXPECT_EQ(ch.outside, 0) << "step " << a.step << " first " << ch.firstOutside;
    }
    // Refusal is tested first and demands an untouched image. A step that is neither refused nor
    // expected to change, or whose face is too small, has no demand on its amount of change; only
    // the limit on place applies.
    if (StepRefusedByDesign(row, a.format, a.layout, a.image->picture.width)) {
        EXPECT_EQ(ch.inside + ch.outside, 0) << "step " << a.step << " is refused here but changed the image";
    } else if (StepExpectedToChange(row, a.format, a.layout, a.image->picture.width) && FaceLargeEnough(a.step, a.image->faces[0].rect)) {
        EXPECT_GT(ch.inside, 0) << "step " << a.step << " changed nothing";
    }
}

using StepFormat = std::tuple<int32_t, uint32_t>;
class EachFeatureAlone : public testing::TestWithParam<StepFormat> {};

TEST_P(EachFeatureAlone, ChangesOnlyItsRegion) {
    const auto [step, format] = GetParam();
    for (const ScenarioImage *img : {&PortraitImage(), &PortraitCrop()}) {
        SCOPED_TRACE(img->name);
        RunAlone({img, format, KeyLayout::k95, 0, step});
    }
}

// Gives the step numbers that can be tested alone. Steps of any other kind are left out, so a new
// kind added to the pipeline table gets no single-step tests until it is named here.
std::vector<int32_t> SwitchableSteps() {
    std::vector<int32_t> out;
    for (const LmvPipelineStep &s : kLmvPipelineTable)
        if (s.kind == LmvStepKind::kCall || s.kind == LmvStepKind::kComplexion) out.push_back(s.number);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Portrait, EachFeatureAlone,
                         testing::Combine(testing::ValuesIn(SwitchableSteps()), testing::ValuesIn(kHostFormats)),
                         [](const auto &info) {
                             return "step" + std::to_string(std::get<0>(info.param)) + "_" +
                                    Name(std::get<1>(info.param));
                         });

// On the synthetic pair, both faces on, every step changes its region (the
// packed layout, which every step takes).
class SyntheticPairAlone : public testing::TestWithParam<int32_t> {};
TEST_P(SyntheticPairAlone, EveryStepChangesItsRegion) {
    // Mode 0 leaves the all-faces flag off, so the skin steps too are held to their regions here,
    // unlike in the AllFaces tests below.
    RunAlone({&SyntheticPair(), LMV_FMT_YUYV, KeyLayout::k95, 0, GetParam()});
}
INSTANTIATE_TEST_SUITE_P(Pair, SyntheticPairAlone, testing::ValuesIn(SwitchableSteps()),
                         [](const auto &info) { return "step" + std::to_string(info.param); });

// ---- 16 and 4 points -----------------------------------------------------

using LayoutStep = std::tuple<KeyLayout, int32_t>;
class FewerPoints : public testing::TestWithParam<LayoutStep> {};
TEST_P(FewerPoints, OnlySupportedStepsChangeAndStayLocal) {
    const auto [layout, step] = GetParam();
    // One packed and one planar-chroma format, since whether a step is refused or expected to
    // change depends on the format as well as the layout.
    for (uint32_t format : {LMV_FMT_YUYV, LMV_FMT_NV12}) {
        SCOPED_TRACE(FormatName(format));
        RunAlone({&PortraitImage(), format, layout, 0, step});
    }
}
INSTANTIATE_TEST_SUITE_P(Layouts, FewerPoints,
                         testing::Combine(testing::Values(KeyLayout::k16, KeyLayout::k4),
                                          testing::ValuesIn(SwitchableSteps())),
                         [](const auto &info) {
                             return std::string("points") + LayoutName(std::get<0>(info.param)) + "_step" +
                                    std::to_string(std::get<1>(info.param));
                         });

TEST(FewerPoints, EveryFeatureOnStaysLocal) {
    for (KeyLayout layout : {KeyLayout::k16, KeyLayout::k4}) {
        SCOPED_TRACE(LayoutName(layout));
        ScenarioConfig c;
        c.image = &PortraitImage();
        c.layout = layout;
        Scenario s(c);
        s.RunAll();
        ExpectCleanRun(s);
        // Only changes outside are limited. No minimum is set for the inside, because a layout
        // with few points can rule steps out.
        EXPECT_EQ(CompareImages(s.src().image, s.processed(Stage::kProcess).image, AllowedChanges(s)).outside, 0);
    }
}

// ---- all faces -----------------------------------------------------------

using FormatStep = std::tuple<uint32_t, int32_t>;
class AllFaces : public testing::TestWithParam<FormatStep> {};
TEST_P(AllFaces, FaceBoundStepsKeepToTheirRegions) {
    const auto [format, step] = GetParam();
    // Steps 5 to 8 are checked here only for changing or not changing; the other steps must also
    // stay inside their regions.
    RunAlone({&SyntheticPair(), format, KeyLayout::k95, LMV_FLAG_ALL_FACES, step});
}
INSTANTIATE_TEST_SUITE_P(Pair, AllFaces,
                         testing::Combine(testing::Values(LMV_FMT_YUYV, LMV_FMT_I420),
                                          testing::ValuesIn(SwitchableSteps())),
                         [](const auto &info) {
                             return Name(std::get<0>(info.param)) + "_step" + std::to_string(std::get<1>(info.param));
                         });

// ---- direction -----------------------------------------------------------

// Mean luma and high-pass energy over the pixels of a box that the painter
// drew as skin (or the box itself on the portrait).
struct LumaStats {
    // Both fields are sums while Stats loops and become averages at its end. With n at 0 they stay
    // 0, so a caller whose mask may match nothing has to check n before trusting a comparison.
    double mean = 0, energy = 0;
    int64_t n = 0;
};
template <typename Inside>
LumaStats Stats(const LmvImage &image, const Box &box, Inside inside) {
    const Yuv444 p = Unpack(image);
    LumaStats s;
    // The box is trimmed by one pixel at the image border because the filter below reads four
    // neighbours. Right and bottom are exclusive. Neighbours are read even when the predicate
    // rejects them.
    for (int64_t y = std::max<int64_t>(box.top, 1); y < std::min<int64_t>(box.bottom, p.height - 1); ++y)
        for (int64_t x = std::max<int64_t>(box.left, 1); x < std::min<int64_t>(box.right, p.width - 1); ++x) {
            if (!inside(x, y)) continue;
            const int c = p.At(int(x), int(y)).y;
            // A flat area gives 0; a pixel of 110 among four of 100 gives 440 - 400 = 40 and adds
            // 1600 to the energy. Squaring keeps bright and dark detail from cancelling out.
            const int lap = 4 * c - p.At(int(x - 1), int(y)).y - p.At(int(x + 1), int(y)).y - p.At(int(x), int(y - 1)).y -
                            p.At(int(x), int(y + 1)).y;
            s.mean += c;
            s.energy += static_cast<double>(lap) * lap;
            ++s.n;
        }
    if (s.n > 0) s.mean /= s.n, s.energy /= s.n;
    return s;
}

// One step alone on the synthetic pair's first face in NV12: the before and
// after images.
std::unique_ptr<Scenario> RunStepOnPair(int32_t step) {
    // The step number is captured by value because the scenario, which is returned, outlives this
    // function. Release is not run, so the engine is still alive while the caller reads the
    // images.
    ScenarioConfig c;
    c.image = &SyntheticPair();
    c.format = LMV_FMT_NV12;
    c.faceCount = 1;
    c.features = [step](LmvParam &p) { OnlyStep(p, step, 1); };
    auto s = std::make_unique<Scenario>(c);
    s->RunStages(Stage::kCreate, Stage::kProcessAgain);
    return s;
}

TEST(Direction, BrighteningRaisesAndSofteningSmoothsTheSkin) {
    const SyntheticFace face = LoadSyntheticFace();
    // The lower half of the face rectangle: from 100 to 300 it starts at 200. The synthetic face's
    // coordinates are used directly on the pair, so the pair's first face has to lie at the same
    // place.
    const Box cheeks{face.rect.left, (face.rect.top + face.rect.bottom) / 2, face.rect.right, face.rect.bottom};
    auto skin = [&](int64_t x, int64_t y) { return InFaceSkin(face, double(x), double(y)); };
    {
        auto s = RunStepOnPair(7);
        const LumaStats before = Stats(s->src().image, cheeks, skin);
        const LumaStats after = Stats(s->processed(Stage::kProcess).image, cheeks, skin);
        // The margin of half a luma level keeps a tiny rounding shift from passing as brightening.
        EXPECT_GT(after.mean, before.mean + 0.5);
    }
    {
        // Texture first, so that smoothing has something to take away.
        auto s = RunStepOnPair(6);
        const LumaStats before = Stats(s->src().image, cheeks, skin);
        const LumaStats after = Stats(s->processed(Stage::kProcess).image, cheeks, skin);
        EXPECT_LE(after.energy, before.energy);
    }
}

TEST(Direction, TeethWhiteningRaisesLumaOnTheTeeth) {
    const SyntheticFace face = LoadSyntheticFace();
    auto s = RunStepOnPair(4);
    const FacePalette palette;
    const Yuv444 before = Unpack(s->src().image);
    // One is added to the right and bottom points because the box excludes its far edges.
    const Box mouth{face.points[87].x, face.points[89].y, face.points[91].x + 1, face.points[93].y + 1};
    // Teeth are picked by colour from the source image for both measurements. Choosing them from
    // the processed image would lose the very pixels that whitening moved away from the palette
    // colour.
    auto teeth = [&](int64_t x, int64_t y) {
        const Yuv p = before.At(int(x), int(y));
        return std::abs(p.y - palette.teeth.y) < 6 && std::abs(p.u - palette.teeth.u) < 6;
    };
    const LumaStats a = Stats(s->src().image, mouth, teeth), b = Stats(s->processed(Stage::kProcess).image, mouth, teeth);
    // Stops the test when the colour match found hardly any teeth, as the averages would then mean
    // nothing.
    ASSERT_GT(a.n, 20);
    EXPECT_GT(b.mean, a.mean);
}

TEST(Direction, LipstickMovesTheLipsTowardItsColour) {
    if (IsPendingEntry("PMR_LipStick")) GTEST_SKIP() << "lipstick is pending in this tree";
    const SyntheticFace face = LoadSyntheticFace();
    auto s = RunStepOnPair(18);
    const Yuv target = YuvFromRgb(0xC0, 0x20, 0x30);  // 0x3020C0, red in the low byte
    const Yuv444 a = Unpack(s->src().image), b = Unpack(s->processed(Stage::kProcess).image);
    double before = 0, after = 0;
    int64_t n = 0;
    for (int y = face.points[78].y; y <= face.points[84].y; ++y)
        for (int x = face.points[75].x; x <= face.points[81].x; ++x) {
            // Keeps the lips alone: inside the outer outline, points 75 to 86, but not inside the
            // mouth opening, points 87 to 94.
            if (!InPolygon(&face.points[75], 12, x, y) || InPolygon(&face.points[87], 8, x, y)) continue;
            // Distance in chroma only, so a change of brightness does not count: 30 off in u and
            // 40 off in v gives 50.
            auto d = [&](Yuv p) { return std::hypot(p.u - target.u, p.v - target.v); };
            before += d(a.At(x, y));
            after += d(b.At(x, y));
            ++n;
        }
    ASSERT_GT(n, 50);
    // Both sums run over the same n pixels, so they compare like averages without a division.
    EXPECT_LT(after, before);
}

}  // namespace
}  // namespace ternavo_test
