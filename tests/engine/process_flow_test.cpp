// LMV_Process's own control flow against recording doubles: validation,
// face range, progress, skin and reshape steps, logging.
#include <cstring>

#include "engine/pipeline.h"
#include "tests/engine/flow_fixture.h"

namespace ternavo_test {
namespace {

std::vector<int32_t> g_progress;
int32_t g_stopAt = 0;     // call number whose answer is g_answer (1-based)
int32_t g_answer = 0;

// The percentage is stored before the stop test, so a stopped run still shows the report that
// stopped it. With g_stopAt = 2 and g_answer = 7, the first call returns 0 and the second returns
// 7. A g_stopAt of 0 matches no call.
int32_t OnProgress(int32_t percent, int32_t reserved, void *user) {
    EXPECT_EQ(reserved, 0);
    EXPECT_EQ(user, &g_progress);
    g_progress.push_back(percent);
    return static_cast<int32_t>(g_progress.size()) == g_stopAt ? g_answer : 0;
}

class ProcessTest : public FlowTest {
protected:
    // The base set-up comes first because dst is copied from the image it prepares. dst then has
    // the format and size that LMV_Process demands, and plane 0 is zeroed so that a later copy of
    // the source can be seen.
    void SetUp() override {
        FlowTest::SetUp();
        g_progress.clear();
        g_stopAt = 0;
        g_answer = 0;
        dst = image;
        std::memset(dst.planes[0].data(), 0, dst.planes[0].size());
    }
    int32_t Process(const LmvParam *params = nullptr, const LmvFaceUpdate *update = nullptr) {
        return LMV_Process(engine, image.get(), params, update, dst.get(), OnProgress, &g_progress);
    }
    // The reset's defaults with `enable` applied to face 0.
    LmvParam Enabled(void (*enable)(LmvParam &)) {
        // A copy is edited, so the engine's own parameters stay as they are until the request is
        // passed to Process. Call this after Reset, when engine->param holds the defaults.
        LmvParam p = engine->param;
        enable(p);
        return p;
    }
    HostImage dst;
};

// Each step adds 4 to the last value, capped at 100. For 25 steps the list reaches 100 at index
// 24, and index 25 stays at 100 because 104 is cut back. That makes steps + 1 entries.
std::vector<int32_t> ExpectedProgress(int steps) {
    std::vector<int32_t> v = {4};
    for (int i = 0; i < steps; ++i) v.push_back(std::min(100, v.back() + 4));
    return v;
}

TEST_F(ProcessTest, BeforeAnyResetOnlyTheStartIsReported) {
    EXPECT_EQ(Process(), 0);
    EXPECT_EQ(g_progress, std::vector<int32_t>{4});
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(dst == image);  // the copy still happens
}

// The 26 reports are the opening one, one for the mask step and one for each of the 24 pipeline
// steps. Skipped steps are counted as well, so progress doesn't depend on which features are on.
TEST_F(ProcessTest, OneFaceWithNothingEnabledCountsEveryStep) {
    FaceSet set(1);
    ASSERT_EQ(Reset(set), 0);
    ResetRecorder();
    LogCapture log;
    EXPECT_EQ(Process(), 0);
    EXPECT_EQ(g_progress.size(), 26u);
    EXPECT_EQ(g_progress, ExpectedProgress(25));
    EXPECT_EQ(g_progress[24], 100);
    EXPECT_EQ(g_progress[25], 100);
    // Only the mask step and the makeup engine's per-face set-up run.
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"MRV_SkinMaskDetect", "PMR_SetInputFaceOutline",
                                                     "PMR_SetInputIrisCircle"}));
    EXPECT_EQ(Calls()[2].args, (std::vector<int64_t>{Id(engine->pmr[0]), 10, 20, 3, 30, 40, 4}));
    // The skin mask comes from the source image.
    EXPECT_EQ(Calls()[0].args[3], Id(image.image.plane[0]));
    std::string text = log.text();
    size_t at = text.find("**----Face(0) Skin Mask Detect OK!\ttime= ");
    ASSERT_NE(at, std::string::npos);
    // Each search begins where the previous line was found, so the skip lines must appear in table
    // order after the mask line. A line logged too early would not be found.
    for (const LmvPipelineStep &step : kLmvPipelineTable) {
        char line[128];
        std::snprintf(line, sizeof line, step.skipLine, step.number, 0);
        const size_t next = text.find(line, at);
        ASSERT_NE(next, std::string::npos) << line;
        at = next;
    }
    EXPECT_TRUE(log.Contains(" 9----Face(0) SkinColor Skip! \n"));
    EXPECT_TRUE(log.Contains("Process all features...\n"));
    EXPECT_FALSE(log.Contains("Error:"));
}

// A non-zero answer ends the run whatever its sign: 7 and -3 both come back as the return value.
// The stop takes effect right after the report, so when the second report is refused the mask step
// has run but the enabled deblemish step has not.
TEST_F(ProcessTest, NonZeroProgressAnswerStopsAndBecomesTheResult) {
    FaceSet set(1);
    ASSERT_EQ(Reset(set), 0);
    ResetRecorder();
    LogCapture log;
    g_stopAt = 2;
    g_answer = 7;
    LmvParam all = Enabled([](LmvParam &p) { p.deblemish.state = 1; });
    EXPECT_EQ(Process(&all), 7);
    EXPECT_EQ(g_progress, (std::vector<int32_t>{4, 8}));
    EXPECT_EQ(CallNames(), std::vector<std::string>{"MRV_SkinMaskDetect"});
    EXPECT_TRUE(log.Contains("Error: LMV_Process=7!!!\n"));
    // A stop at the very first report ends before any step.
    ResetRecorder();
    // The progress list belongs to this file and must be emptied by hand. Otherwise its size would
    // start at 2 and never equal g_stopAt = 1.
    g_progress.clear();
    g_stopAt = 1;
    g_answer = -3;
    EXPECT_EQ(Process(), -3);
    EXPECT_TRUE(Calls().empty());
}

// Two groups of failures are kept apart. Null arguments and mismatched images return with no error
// line, while an unsupported format and a missing plane do leave one.
TEST_F(ProcessTest, ValidationCodesAndLines) {
    LogCapture log;
    EXPECT_EQ(LMV_Process(nullptr, image.get(), nullptr, nullptr, dst.get(), nullptr, nullptr), LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(LMV_Process(engine, nullptr, nullptr, nullptr, dst.get(), nullptr, nullptr), LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(LMV_Process(engine, image.get(), nullptr, nullptr, nullptr, nullptr, nullptr), LMV_ERR_INVALID_PARAM);
    HostImage other = Pack(Yuv444(64, 48), LMV_FMT_Y1VY0U);
    EXPECT_EQ(LMV_Process(engine, image.get(), nullptr, nullptr, other.get(), nullptr, nullptr),
              LMV_ERR_IMAGE_MISMATCH);
    HostImage narrow = Pack(Yuv444(62, 48), LMV_FMT_YUYV);
    EXPECT_EQ(LMV_Process(engine, image.get(), nullptr, nullptr, narrow.get(), nullptr, nullptr),
              LMV_ERR_IMAGE_MISMATCH);
    EXPECT_FALSE(log.Contains("Error:"));
    EXPECT_TRUE(g_progress.empty());

    // The pair is built as I420 and then relabelled on both sides. Formats and sizes still agree,
    // so the mismatch check passes and the format check is the one that answers.
    HostImage gray = Pack(Yuv444(8, 8), LMV_FMT_I420), grayDst = gray;
    gray.image.format = grayDst.image.format = LMV_FMT_GRAY;
    EXPECT_EQ(LMV_Process(engine, gray.get(), nullptr, nullptr, grayDst.get(), OnProgress, &g_progress),
              LMV_ERR_UNSUPPORTED_FORMAT);
    EXPECT_TRUE(log.Contains("\n=============LMV_Process============\nError: LMV_Process=-101!!!\n"));
    HostImage noPlane = dst;
    // Size and format still match here, so the null plane is what fails. The code equals the one
    // for a null argument, but this case is logged.
    noPlane.image.plane[0] = nullptr;
    EXPECT_EQ(LMV_Process(engine, image.get(), nullptr, nullptr, noPlane.get(), nullptr, nullptr),
              LMV_ERR_INVALID_PARAM);
    EXPECT_TRUE(log.Contains("Error: LMV_Process=-2!!!\n"));
}

TEST_F(ProcessTest, FaceRangeIsCheckedBeforeAnythingChanges) {
    FaceSet set(2);
    ASSERT_EQ(Reset(set), 0);
    ResetRecorder();
    LogCapture log;
    const LmvParam before = engine->param;
    LmvParam request = Enabled([](LmvParam &p) { p.skinSoften.state = 0x11; });
    // The face count is 2. {1, 2} would end at 3, and {9, 0} starts past the end although it asks
    // for no faces. {2, 0x7FFFFFFF} has a sum beyond int32_t, so a check built on a wrapped first
    // + count could take it for valid.
    const std::pair<int32_t, int32_t> ranges[] = {{1, 2}, {-1, 1}, {0, -1}, {2, 0x7FFFFFFF}, {9, 0}};
    for (const auto &[first, count] : ranges) {
        LmvFaceUpdate update = {nullptr, nullptr, first, count};
        EXPECT_EQ(Process(&request, &update), LMV_ERR_FACE_RANGE) << first << " " << count;
    }
    EXPECT_EQ(std::memcmp(&before, &engine->param, sizeof before), 0);
    EXPECT_EQ(dst.planes[0][0], 0);  // not even copied
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(log.Contains("Error:"));
    // An in-range subset runs that face only.
    LmvFaceUpdate update = {nullptr, nullptr, 1, 1};
    EXPECT_EQ(Process(nullptr, &update), 0);
    EXPECT_EQ(CountCalls("MRV_SkinMaskDetect"), 1);
    EXPECT_EQ(Calls()[0].args[0], Id(engine->mrv[1]));
}

// In this mode a range that names part of the faces is refused, and {0, 2} is accepted. The mask
// step and steps 1 to 9 run once under the label Face(0), while steps 10 to 24 run for each face.
// With the opening report that gives 1 + 10 + 30 = 41 reports.
TEST_F(ProcessTest, AllFacesModeRunsTheSkinPassOnce) {
    FaceSet set(2);
    ASSERT_EQ(Reset(set, LMV_FLAG_ALL_FACES), 0);
    ResetRecorder();
    LogCapture log;
    LmvFaceUpdate update = {nullptr, nullptr, 1, 1};
    EXPECT_EQ(Process(nullptr, &update), LMV_ERR_ALL_FACES_MODE);
    EXPECT_TRUE(g_progress.empty());
    update = {nullptr, nullptr, 0, 2};
    EXPECT_EQ(Process(nullptr, &update), 0);
    EXPECT_EQ(CountCalls("MRV_SkinMaskDetect"), 1);
    EXPECT_TRUE(log.Contains(" 1----Face(0) Deblemish Skip! \n"));
    EXPECT_FALSE(log.Contains(" 1----Face(1) Deblemish Skip! \n"));
    EXPECT_TRUE(log.Contains("10----Face(1) EyeBrow Skip! \n"));
    EXPECT_TRUE(log.Contains("24----Face(1) SlenderFace Skip! \n"));
    EXPECT_EQ(CountCalls("PMR_SetInputFaceOutline"), 2);
    EXPECT_EQ(g_progress.size(), 1u + 10 + 2 * 15);
}

TEST_F(ProcessTest, SkinStepsCallTheFaceEngineInPlace) {
    FaceSet set(1);
    ASSERT_EQ(Reset(set), 0);
    ResetRecorder();
    LogCapture log;
    LmvParam all = Enabled([](LmvParam &p) {
        p.deblemish.state = p.depouch.state = p.eyeBright.state = p.teethWhite.state = 1;
        p.removeShine.state = p.skinSoften.state = p.skinBright.state = p.foundation.state = 1;
        p.eyeBright.level = 41;
        p.teethWhite.level = 42;
        p.skinSoften.level = 43;
        p.skinBright.level = 44;
        p.foundation.level = 45;
        p.foundation.colour = 0x00ABCDEF;
    });
    ASSERT_EQ(Process(&all), 0);
    const int64_t e = Id(engine->mrv[0]);
    // The record is read from the first effect call after the mask step. Comparing the rest with
    // it proves that the steps share one record, used as both input and output.
    const int64_t d = Calls()[1].args[1];  // the destination's skin record
    const int64_t fmt = 2;                 // YUYV's skin-engine index
    // Where a level exists, its setter comes before the effect that uses it. Skin brightening and
    // foundation share one MRV_SkinComplexion call that takes both levels, 44 and 45, so eight
    // enabled features give seven effect calls.
    const std::vector<RecordedCall> expected = {
        {"TDB_Deblemish", {e, d, d, fmt, 0, 0}},
        {"TDP_DePouch", {e, d, d, fmt, 0, 0}},
        {"TEB_SetLevel", {e, 41}},
        {"TEB_Eye_Brightening", {e, d, d, fmt, 0, 0}},
        {"TTW_SetLevel", {e, 42}},
        {"TTW_Teeth_Whitening", {e, d, d, fmt, 0, 0}},
        {"TAS_Antishine", {e, d, d, fmt, 0, 0}},
        {"TSS_SetMode", {e, 0x103}},
        {"TSS_SetLevel", {e, 43}},
        {"TSS_SkinSoften", {e, d, d, fmt, 0, 0}},
        {"MRV_SetSkinComplexionColor", {e, 0x00ABCDEF}},
        {"MRV_SetSkinComplexionLevels", {e, 44, 45}},
        {"MRV_SkinComplexion", {e, d, d, fmt, 0, 0}},
    };
    EXPECT_EQ(CallsBetween("TDB_Deblemish", "MRV_SkinComplexion"), expected);
    EXPECT_TRUE(log.Contains(" 7----Face(0) SkinBright OK!\t\ttime= 0     ms\n 8----Face(0) Foundation OK!\t\ttime= "));
    EXPECT_TRUE(log.Contains(" 6----Face(0) SkinSoften OK!\t\ttime= "));
}

// With foundation left off, its level reaches the complexion call as 0 beside the reset's
// brightening level of 30. The call is still made once, and the Foundation line says OK instead of
// Skip.
TEST_F(ProcessTest, ComplexionRunsOnceForEitherFeature) {
    FaceSet set(1);
    ASSERT_EQ(Reset(set, 0x100), 0);  // a soften mode bit: mode 0
    ResetRecorder();
    LogCapture log;
    LmvParam p = Enabled([](LmvParam &q) { q.skinBright.state = 1; q.skinSoften.state = 1; });
    ASSERT_EQ(Process(&p), 0);
    EXPECT_EQ(CallsBetween("MRV_SetSkinComplexionLevels", "MRV_SetSkinComplexionLevels")[0].args,
              (std::vector<int64_t>{Id(engine->mrv[0]), 30, 0}));
    EXPECT_EQ(CallsBetween("TSS_SetMode", "TSS_SetMode")[0].args[1], 0);
    EXPECT_EQ(CountCalls("MRV_SkinComplexion"), 1);
    EXPECT_TRUE(log.Contains(" 8----Face(0) Foundation OK!"));
}

// A failing step doesn't end the run. Its error line is followed by the usual OK line, de-pouch
// still runs after deblemish fails, and the result is 0. These codes reach the log and not the
// caller.
TEST_F(ProcessTest, FailuresAreLoggedAndProcessingGoesOn) {
    FaceSet set(1);
    ASSERT_EQ(Reset(set), 0);
    ResetRecorder();
    LogCapture log;
    ForceResult("TDB_Deblemish", -5);
    ForceResult("MRV_SkinMaskDetect", -905);
    LmvParam p = Enabled([](LmvParam &q) { q.deblemish.state = 1; q.depouch.state = 1; });
    EXPECT_EQ(Process(&p), 0);
    EXPECT_TRUE(log.Contains("Error: MRV_SkinMaskDetect=-905!!!\n**----Face(0) Skin Mask Detect OK!"));
    EXPECT_TRUE(log.Contains("Error: TDB_Deblemish=-5!!!\n 1----Face(0) Deblemish OK!\t\ttime= "));
    EXPECT_EQ(CountCalls("TDP_DePouch"), 1);
    EXPECT_EQ(g_progress.size(), 26u);
}

// Each of the five reshape features opens a handle with its own mode and closes it again.
// RNV_Transform is forced to answer 2, and the five RNV_UnInit calls show that a handle is
// released on failure as well.
TEST_F(ProcessTest, ReshapeStepsMakeOneHandleEach) {
    FaceSet set(1);
    ASSERT_EQ(Reset(set), 0);
    ResetRecorder();
    LogCapture log;
    ForceResult("RNV_Transform", 2);
    LmvParam p = Enabled([](LmvParam &q) {
        q.noseHighlight.state = q.eyeEnlargment.state = q.smileDefine.state = q.cheekLift.state = 1;
        q.slenderFace.state = 1;
        q.noseHighlight.level = 11;
        q.eyeEnlargment.level = 12;
        q.smileDefine.level = 13;
        q.cheekLift.level = 14;
        q.slenderFace.level = 50;
    });
    ASSERT_EQ(Process(&p), 0);
    std::vector<int64_t> modes, levels;
    for (const RecordedCall &c : Calls()) {
        if (c.name == "RNV_Init") modes.push_back(c.args[1]);
        if (c.name == "RNV_SetIntensity") levels.push_back(c.args[1]);
    }
    // The modes follow the step order 20 to 24, so they aren't sorted. The last level is 30 and
    // not 50 because the slender level is scaled before it is set.
    EXPECT_EQ(modes, (std::vector<int64_t>{6, 2, 3, 5, 1}));
    EXPECT_EQ(levels, (std::vector<int64_t>{11, 12, 13, 14, 30}));
    EXPECT_EQ(CountCalls("RNV_UnInit"), 5);
    // In place on the packed image, one face with its 95 points.
    const std::vector<RecordedCall> first = CallsBetween("RNV_Init", "RNV_UnInit");
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[2].args, (std::vector<int64_t>{1, 3, dst.image.pitch[0], 1, 95, 1, set.faces.rect[0].left}));
    for (const char *label : {"eNoseHighlight", "eEyeEnlargment", "eSmileDefine", "eCheekLift", "eSlenderFace"})
        EXPECT_TRUE(log.Contains(std::string("Error: ") + label + "=2!!!\n")) << label;
    EXPECT_TRUE(log.Contains("24----Face(0) SlenderFace OK!\t\ttime= "));
}

// The steps run in their own order over the feature table's rows: steps 2
// and 3 are features 3 and 2, and the lower rows are partners, not steps.
TEST(ProcessSteps, EachStepRunsOneFeatureRow) {
    struct Expected {
        const char *feature;
        const char *partner;
    };
    // eFoundation is both the partner of step 7 and a step of its own, while eEyeLowerLiner and
    // eEyeLowerLash occur just as partners.
    const Expected expected[kLmvPipelineSteps] = {
        {"eDeblemish", nullptr},        {"eDepouch", nullptr},       {"eEyeBright", nullptr},
        {"eTeethWhite", nullptr},       {"eRemoveShine", nullptr},   {"eSkinSoften", nullptr},
        {"eSkinBright", "eFoundation"}, {"eFoundation", nullptr},    {"eSkinColor", nullptr},
        {"eEyeBrow", nullptr},          {"eEyeColor", nullptr},      {"eContactLen", nullptr},
        {"eCatchLight", nullptr},       {"eEyeLiner", "eEyeLowerLiner"}, {"eEyeShadow", nullptr},
        {"eEyeLash", "eEyeLowerLash"},  {"eBlush", nullptr},         {"eLipstick", nullptr},
        {"eLipTattoos", nullptr},       {"eNoseHighlight", nullptr}, {"eEyeEnlargment", nullptr},
        {"eSmileDefine", nullptr},      {"eCheekLift", nullptr},     {"eSlenderFace", nullptr},
    };
    for (int i = 0; i < kLmvPipelineSteps; ++i) {
        const LmvPipelineStep &step = kLmvPipelineTable[i];
        EXPECT_EQ(step.number, i + 1);
        ASSERT_NE(step.feature, nullptr) << i;
        EXPECT_STREQ(step.feature->name, expected[i].feature) << "step " << step.number;
        if (expected[i].partner == nullptr) {
            EXPECT_EQ(step.partner, nullptr) << "step " << step.number;
        } else {
            ASSERT_NE(step.partner, nullptr) << "step " << step.number;
            EXPECT_STREQ(step.partner->name, expected[i].partner) << "step " << step.number;
        }
    }
}

// The level is limited to 100 and then multiplied by 0.6 with the fraction dropped: 50 gives 30, 1
// gives 0 and 100 gives 60. The largest int32_t also gives 60, which scaling first would not, and
// a negative level ends at 0.
TEST(ProcessLevels, SlenderLevelIsClampedBeforeItIsScaled) {
    EXPECT_EQ(_SlenderLevel(50), 30);
    EXPECT_EQ(_SlenderLevel(1), 0);
    EXPECT_EQ(_SlenderLevel(100), 60);
    EXPECT_EQ(_SlenderLevel(0x7FFFFFFF), 60);
    EXPECT_EQ(_SlenderLevel(-40), 0);
}

TEST_F(ProcessTest, PlanarImagesReachTheReshapeLibraryAsFormatZero) {
    // The image is replaced before Reset so that the engine is set up on the planar one, and dst
    // is copied again because its format and size must match the source.
    image = Pack(Yuv444(32, 32), LMV_FMT_I420);
    dst = image;
    FaceSet set(1);
    ASSERT_EQ(Reset(set), 0);
    ResetRecorder();
    LmvParam p = Enabled([](LmvParam &q) { q.cheekLift.state = 1; });
    ASSERT_EQ(Process(&p), 0);
    const std::vector<RecordedCall> calls = CallsBetween("RNV_Transform", "RNV_Transform");
    ASSERT_EQ(calls.size(), 1u);
    // For a planar image both the format and the pitch arguments are 0, compared with 3 and the
    // real pitch for packed YUYV.
    EXPECT_EQ(calls[0].args[1], 0);
    EXPECT_EQ(calls[0].args[2], 0);
}

TEST_F(ProcessTest, UpdatedKeyPointsAreTakenAndLogged) {
    FaceSet set(1);
    ASSERT_EQ(Reset(set), 0);
    ResetRecorder();
    LogCapture log;
    // The engine's own caller record, moved by one pixel.
    LmvFaceKeyPoints record = engine->keyPtBlock[0];
    // The copied record still points at the engine's points. Moving them in place would alter the
    // current values directly, so they go to a buffer of their own first.
    std::array<LmvPoint, 24> buffer;
    std::copy(record.group[0].points, record.group[0].points + 24, buffer.begin());
    for (LmvPoint &q : buffer) q.x += 1;
    LmvPoint *next = buffer.data();
    // Each group is pointed at its share of the buffer. The counts must add up to at most 24, or
    // the later groups would run past its end.
    for (auto &g : record.group) {
        g.points = next;
        next += g.count;
    }
    LmvFaceUpdate update = {&record, nullptr, 0, 1};
    ASSERT_EQ(Process(nullptr, &update), 0);
    EXPECT_EQ(engine->keyPts[0].pt[3].x, set.points[0][3].x + 1);
    EXPECT_TRUE(log.Contains("Update Key Points Face(0) ...\n"));
    char first[64];
    // The expected text uses coordinates read back from the engine, so the log is held against
    // what was stored and not against the request.
    std::snprintf(first, sizeof first, "%2d=(%4d,%4d)\t", 0, engine->keyPts[0].pt[0].x, engine->keyPts[0].pt[0].y);
    EXPECT_TRUE(log.Contains(std::string("Face(0) Feature Points Updated!\n----") + first));
    char last[64];
    std::snprintf(last, sizeof last, "\n----%2d=(%4d,%4d)\t", 92, engine->keyPts[0].pt[92].x, engine->keyPts[0].pt[92].y);
    EXPECT_TRUE(log.Contains(last));
    // The makeup engine gets the new points.
    EXPECT_EQ(CallsBetween("PMR_SetInputFaceOutline", "PMR_SetInputFaceOutline")[0].args[2], 95);
}

}  // namespace
}  // namespace ternavo_test
