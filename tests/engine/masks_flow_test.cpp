// The mask getters and the skin-mask setter against the recording doubles:
// what reaches the makeup and skin engines, in which order, and what comes
// back.
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/flow_fixture.h"

namespace ternavo_test {
namespace {

class MaskFlowTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        ASSERT_EQ(Reset(set), 0);
        ResetRecorder();
    }
    FaceSet set{3};
};

struct Outputs {
    LmvMask mask[2];
    LmvPointGroup curve[2];
};

struct GetterCase {
    const char *getter;  // the makeup engine's entry the export calls
    // The export on `face`, with the outputs in `o`, or all null without it.
    std::function<int32_t(LmvEngine *, int32_t face, Outputs *o)> call;
    std::function<std::vector<int64_t>(Outputs &)> outputIds;
};

const std::vector<GetterCase> &GetterCases() {
    static const std::vector<GetterCase> cases = {
        {"PMR_GetEyeMasks",
         [](LmvEngine *e, int32_t f, Outputs *o) {
             return LMV_GetEyeMask(e, f, o ? &o->mask[0] : nullptr, o ? &o->mask[1] : nullptr);
         },
         [](Outputs &o) { return std::vector<int64_t>{Id(&o.mask[0]), Id(&o.mask[1])}; }},
        {"PMR_GetLipMask", [](LmvEngine *e, int32_t f, Outputs *o) { return LMV_GetLipMask(e, f, o ? &o->mask[0] : nullptr); },
         [](Outputs &o) { return std::vector<int64_t>{Id(&o.mask[0])}; }},
        {"PMR_GetBrowCurves",
         [](LmvEngine *e, int32_t f, Outputs *o) {
             return LMV_GetBrowCurve(e, f, o ? &o->curve[0] : nullptr, o ? &o->curve[1] : nullptr);
         },
         [](Outputs &o) { return std::vector<int64_t>{Id(&o.curve[0]), Id(&o.curve[1])}; }},
    };
    return cases;
}

TEST_F(MaskFlowTest, MakeupGettersSendTheOutlineThenAskTheFacesMakeupEngine) {
    for (const GetterCase &c : GetterCases()) {
        SCOPED_TRACE(c.getter);
        Outputs outputs{};
        const int64_t pmr = Id(engine->pmr[2]);
        const LmvKeyPtSet &pts = engine->keyPts[2];
        std::vector<int64_t> getterArgs = {pmr};
        for (int64_t id : c.outputIds(outputs)) getterArgs.push_back(id);
        ResetRecorder();
        EXPECT_EQ(c.call(engine, 2, &outputs), 0);
        EXPECT_EQ(Calls(), (std::vector<RecordedCall>{
                               {"PMR_SetInputFaceOutline", {pmr, Id(pts.pt), 95, pts.pt[0].x, pts.pt[0].y}},
                               {c.getter, getterArgs}}));

        // A failed outline is logged and the getter still runs; its code
        // comes back as it is.
        for (int32_t forced : {0, -1203, -1504}) {
            ResetRecorder();
            ForceResult("PMR_SetInputFaceOutline", -1202);
            ForceResult(c.getter, forced);
            LogCapture log;
            EXPECT_EQ(c.call(engine, 1, nullptr), forced);
            EXPECT_TRUE(log.Contains("Error: PMR_SetInputFaceOutline=-1202!!!\n")) << log.text();
            ASSERT_EQ(CallNames(), (std::vector<std::string>{"PMR_SetInputFaceOutline", c.getter}));
            EXPECT_EQ(Calls()[1].args[0], Id(engine->pmr[1]));
            EXPECT_EQ(Calls()[1].args[1], 0);  // null outputs pass as null
        }
    }
}

// Face -1 asks every face's skin engine with the stored image; each face's
// line follows its call, also after its error line. No face gave a mask: -1003.
TEST_F(MaskFlowTest, WholeImageSkinMaskAsksEveryFaceInOrder) {
    ForceResult("MRV_SkinMaskDetect", -905);
    LogCapture log;
    LmvMask out{};
    EXPECT_EQ(LMV_GetSkinMask(engine, -1, &out), MRV_ERR_EMPTY_REGION);
    ASSERT_EQ(CountCalls("MRV_SkinMaskDetect"), 3);
    for (int i = 0; i < 3; ++i) {
        const RecordedCall &c = Calls()[static_cast<size_t>(i)];
        EXPECT_EQ(c.name, "MRV_SkinMaskDetect");
        EXPECT_EQ(c.args[0], Id(engine->mrv[i]));
        EXPECT_EQ(c.args[2], -1);  // the stored image
    }
    std::string expected = "\n=============LMV_GetSkinMask============\n";
    for (int i = 0; i < 3; ++i)
        expected += "Error: MRV_SkinMaskDetect=-905!!!\nMRV_SkinMaskDetect face " + std::to_string(i) + " OK!\n";
    EXPECT_EQ(log.text(), expected);
    EXPECT_EQ(out.data, nullptr);
    EXPECT_EQ(out.right, 0);
    EXPECT_EQ(engine->skinMask.data, nullptr);
}

// One face's set: the skin engine's code comes back, after the face's line.
TEST_F(MaskFlowTest, SingleFaceSetReturnsTheSkinEnginesCode) {
    std::vector<uint8_t> samples(16 * 12, 200);
    const LmvMask mask = {samples.data(), 16, 0, 0, 16, 12};
    ForceResult("MRV_SkinMaskSet", LMV_ERR_NO_MEMORY);
    LogCapture log;
    EXPECT_EQ(LMV_SetSkinMask(engine, 1, &mask), LMV_ERR_NO_MEMORY);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].args[0], Id(engine->mrv[1]));
    EXPECT_EQ(log.text(), "\n=============LMV_SetSkinMask============\nlFaceCur=1\n"
                          "Error: MRV_SkinMaskSet=-201!!!\nMRV_SkinMaskSet Face=1 OK\n");
}

// A failed set does not stop the split: every face is offered its region and
// the first failure comes back.
TEST_F(MaskFlowTest, SplitOffersEveryFaceItsRegionAfterAFailedSet) {
    std::vector<uint8_t> samples(16 * 12, 200);
    const LmvMask mask = {samples.data(), 16, 0, 0, 16, 12};
    ForceResult("MRV_SkinMaskSet", LMV_ERR_NO_MEMORY);
    LogCapture log;
    EXPECT_EQ(LMV_SetSkinMask(engine, -1, &mask), LMV_ERR_NO_MEMORY);
    ASSERT_EQ(CallNames(), (std::vector<std::string>(3, "MRV_SkinMaskSet")));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Calls()[static_cast<size_t>(i)].args[0], Id(engine->mrv[i]));
        EXPECT_TRUE(log.Contains("Error: MRV_SkinMaskSet=-201!!!\nMRV_SkinMaskSet Face=" + std::to_string(i) + " OK\n"));
    }
}

}  // namespace
}  // namespace ternavo_test
