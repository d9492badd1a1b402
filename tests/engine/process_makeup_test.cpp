// The makeup pass: one golden call sequence per makeup step (setters with
// their arguments, then the effect), checked against the recording doubles.
#include <cstring>
#include <functional>

#include "tests/engine/flow_fixture.h"

namespace ternavo_test {
namespace {

class MakeupTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        ASSERT_EQ(Reset(set), 0);
        // These names drive the contact lens cases. Slot 3 contains the lower-case word actual and
        // its last setter argument becomes 1; slot 4 differs in the capital letter and gives 0, so
        // the match is case-sensitive and may lie inside a longer name. The cases count on the
        // names surviving a later Reset.
        std::strcpy(engine->model[3].name, "soft-actual-blue");
        std::strcpy(engine->model[4].name, "Actual");
        p = Id(engine->pmr[0]);
        ResetRecorder();
    }
    // Slots are identified by address, so an expected call shows that the engine's own slot was
    // passed and not another model with equal content.
    int64_t Slot(int i) const { return Id(&engine->model[i]); }

    FaceSet set{1};
    int64_t p = 0;
};

// The request and the expectation are functions because the handle and slot addresses aren't known
// until a test has an engine, while the case list is built once and kept. The names in first and
// effect cut the step's calls out of the recording.
struct MakeupCase {
    const char *title;
    std::function<void(LmvParam &, LmvModel *slots)> request;  // face 0 enabled by the case
    const char *first;                                          // first call of the step
    const char *effect;                                         // its last call
    std::function<std::vector<RecordedCall>(int64_t pmr, std::function<int64_t(int)> slot)> expected;
};

constexpr int64_t kFmt = 0x23;  // YUYV for the makeup engine

const std::vector<MakeupCase> &Cases() {
    static const std::vector<MakeupCase> cases = {
        {"eyebrow with model",
         [](LmvParam &q, LmvModel *m) { q.eyeBrow = {1, 61, 21, 0x123456, &m[1]}; }, "PMR_SetEyebrowIntensity",
         "PMR_Eyebrow",
         [](int64_t e, auto slot) {
             // The field order of the request isn't the order of the calls: 61 is the thickness
             // and 21 the intensity. The two numbers differ so that a swap would fail.
             return std::vector<RecordedCall>{{"PMR_SetEyebrowIntensity", {e, 21}},
                                              {"PMR_SetEyeBrowColor", {e, 0x123456}},
                                              {"PMR_SetEyebrowThickness", {e, 61}},
                                              {"PMR_SetEyeBrowModel", {e, slot(1)}},
                                              {"PMR_Eyebrow", {e, kFmt, 0, 0}}};
         }},
        {"eyebrow with a foreign model",
         [](LmvParam &q, LmvModel *) {
             // Static, because LMV_Process reads the request after this lambda has returned and a
             // local model would leave a dangling pointer.
             static LmvModel foreign;
             q.eyeBrow = {1, 61, 21, 0x123456, &foreign};
         },
         "PMR_SetEyebrowIntensity", "PMR_Eyebrow",
         [](int64_t e, auto) {
             // A model outside the engine's slots is passed over: no PMR_SetEyeBrowModel call is
             // expected, and the brow is still drawn with the other settings.
             return std::vector<RecordedCall>{{"PMR_SetEyebrowIntensity", {e, 21}},
                                              {"PMR_SetEyeBrowColor", {e, 0x123456}},
                                              {"PMR_SetEyebrowThickness", {e, 61}},
                                              {"PMR_Eyebrow", {e, kFmt, 0, 0}}};
         }},
        {"iris colour", [](LmvParam &q, LmvModel *m) { q.eyeColor = {1, 40, 0x654321, &m[2]}; },
         "PMR_SetIrisIntensity", "PMR_IrisColor",
         [](int64_t e, auto slot) {
             // A model from the engine's slots becomes a setter call, placed after intensity and
             // colour and before the effect.
             return std::vector<RecordedCall>{{"PMR_SetIrisIntensity", {e, 40}},
                                              {"PMR_SetIrisColor", {e, 0x654321}},
                                              {"PMR_SetIrisModel", {e, slot(2)}},
                                              {"PMR_IrisColor", {e, kFmt, 0, 0}}};
         }},
        {"contact lens named actual", [](LmvParam &q, LmvModel *m) { q.contactLen = {1, 33, &m[3]}; },
         "PMR_SetContactLenIntensity", "PMR_ContactLen",
         [](int64_t e, auto slot) {
             return std::vector<RecordedCall>{{"PMR_SetContactLenIntensity", {e, 33}},
                                              {"PMR_SetLenModel", {e, slot(3), 1}},
                                              {"PMR_ContactLen", {e, kFmt, 0, 0}}};
         }},
        {"contact lens named Actual", [](LmvParam &q, LmvModel *m) { q.contactLen = {1, 33, &m[4]}; },
         "PMR_SetContactLenIntensity", "PMR_ContactLen",
         [](int64_t e, auto slot) {
             return std::vector<RecordedCall>{{"PMR_SetContactLenIntensity", {e, 33}},
                                              {"PMR_SetLenModel", {e, slot(4), 0}},
                                              {"PMR_ContactLen", {e, kFmt, 0, 0}}};
         }},
        {"contact lens without model", [](LmvParam &q, LmvModel *) { q.contactLen = {1, 33, nullptr}; },
         "PMR_SetContactLenIntensity", "PMR_ContactLen",
         [](int64_t e, auto) {
             // A null model drops the PMR_SetLenModel call, and the lens effect still runs.
             return std::vector<RecordedCall>{{"PMR_SetContactLenIntensity", {e, 33}},
                                              {"PMR_ContactLen", {e, kFmt, 0, 0}}};
         }},
        {"catch light", [](LmvParam &q, LmvModel *m) { q.catchLight = {1, 44, &m[4]}; }, "PMR_SetLightIntensity",
         "PMR_CatchLight",
         [](int64_t e, auto slot) {
             // This is the slot named Actual again, but the light setter has no argument that
             // depends on the name.
             return std::vector<RecordedCall>{{"PMR_SetLightIntensity", {e, 44}},
                                              {"PMR_SetLightShape", {e, slot(4)}},
                                              {"PMR_CatchLight", {e, kFmt, 0, 0}}};
         }},
        {"eye line, both models, lower on",
         [](LmvParam &q, LmvModel *m) { q.eyeLiner = {1, 55, 0x0A0B0C, &m[5], 1, &m[6]}; },
         "PMR_SetEyeLineIntensity", "PMR_EyeLine",
         [](int64_t e, auto slot) {
             // The lower line is switched on before its model is set, and both come ahead of the
             // effect. In the request the lower state and lower model follow the upper ones.
             return std::vector<RecordedCall>{{"PMR_SetEyeLineIntensity", {e, 55}},
                                              {"PMR_SetEyeLineColor", {e, 0x0A0B0C}},
                                              {"PMR_SetUpperEyeLineModel", {e, slot(5)}},
                                              {"PMR_EnableLowerEyeLine", {e, 1}},
                                              {"PMR_SetLowerEyeLineModel", {e, slot(6)}},
                                              {"PMR_EyeLine", {e, kFmt, 0, 0}}};
         }},
        {"eye line, upper model only, lower on",
         [](LmvParam &q, LmvModel *m) { q.eyeLiner = {1, 55, 0x0A0B0C, &m[5], 1, nullptr}; },
         "PMR_SetEyeLineIntensity", "PMR_EyeLine",
         [](int64_t e, auto slot) {
             // Lower state 1 without a lower model first switches the lower line on and then off
             // again, so the last switch before the effect is off.
             return std::vector<RecordedCall>{{"PMR_SetEyeLineIntensity", {e, 55}},
                                              {"PMR_SetEyeLineColor", {e, 0x0A0B0C}},
                                              {"PMR_SetUpperEyeLineModel", {e, slot(5)}},
                                              {"PMR_EnableLowerEyeLine", {e, 1}},
                                              {"PMR_EnableLowerEyeLine", {e, 0}},
                                              {"PMR_EyeLine", {e, kFmt, 0, 0}}};
         }},
        {"eye line, no models, lower off",
         [](LmvParam &q, LmvModel *) { q.eyeLiner = {1, 55, 0x0A0B0C, nullptr, 2, nullptr}; },
         "PMR_SetEyeLineIntensity", "PMR_EyeLine",
         [](int64_t e, auto) {
             // A lower state of 2 means off and reaches the setter as 0, so the request value is
             // not passed on as it stands. Null models leave out their setters.
             return std::vector<RecordedCall>{{"PMR_SetEyeLineIntensity", {e, 55}},
                                              {"PMR_SetEyeLineColor", {e, 0x0A0B0C}},
                                              {"PMR_EnableLowerEyeLine", {e, 0}},
                                              {"PMR_EyeLine", {e, kFmt, 0, 0}}};
         }},
        {"eye shadow, one level",
         [](LmvParam &q, LmvModel *m) {
             q.eyeShadow = {1, {{41, 0, 0, 0}, 1}, {{0x111111, 0, 0, 0}, 1}, &m[9], {{7, 8, 9, 10}, 0}, nullptr, 12, 0};
         },
         "PMR_SetEyeShadowIntensity", "PMR_EyeShadow",
         [](int64_t e, auto slot) {
             // A single level uses PMR_SetEyeShadowIntensity, while a single colour still goes
             // through the multi-colour setter with the unused places at -1000. The sparkle count
             // is 0 in the request, but one value, 7, is sent: the number follows the colour count
             // of 1.
             return std::vector<RecordedCall>{{"PMR_SetEyeShadowIntensity", {e, 41}},
                                              {"PMR_SetEyeShadowMultiColor", {e, 1, 0x111111, -1000, -1000, -1000}},
                                              {"PMR_SetEyeShadowModel", {e, slot(9)}},
                                              {"PMR_SetEyeSparkleMultiIntensity", {e, 1, 7, -1000, -1000, -1000}},
                                              {"PMR_SetEyeGlitterIntensity", {e, 12}},
                                              {"PMR_EyeShadow", {e, kFmt, 0, 0}}};
         }},
        {"eye shadow, three levels, two colours, sparkle model",
         [](LmvParam &q, LmvModel *m) {
             q.eyeShadow = {1,      {{60, 70, 80, 0}, 3}, {{0x111111, 0x222222, 0, 0}, 2}, nullptr, {{7, 8, 9, 10}, 4},
                            &m[10], 13,                   0};
         },
         "PMR_SetEyeShadowMultiIntensity", "PMR_EyeShadow",
         [](int64_t e, auto slot) {
             // Three levels switch to the multi-intensity setter. The sparkle list claims 4
             // values, yet just 7 and 8 go out because there are two colours. With a null shadow
             // model its setter is absent, and the sparkle model comes after the sparkle
             // intensities.
             return std::vector<RecordedCall>{
                 {"PMR_SetEyeShadowMultiIntensity", {e, 3, 60, 70, 80, -1000}},
                 {"PMR_SetEyeShadowMultiColor", {e, 2, 0x111111, 0x222222, -1000, -1000}},
                 {"PMR_SetEyeSparkleMultiIntensity", {e, 2, 7, 8, -1000, -1000}},
                 {"PMR_SetEyeSparkleModel", {e, slot(10)}},
                 {"PMR_SetEyeGlitterIntensity", {e, 13}},
                 {"PMR_EyeShadow", {e, kFmt, 0, 0}}};
         }},
        {"eye lash, both models, lower on",
         [](LmvParam &q, LmvModel *m) { q.eyeLash = {1, 66, 0x0D0E0F, &m[7], 1, &m[8]}; },
         "PMR_SetEyeLashIntensity", "PMR_EyeLash",
         [](int64_t e, auto slot) {
             // The order is the same as for the eye line: intensity, colour, upper model, lower
             // switch, lower model, effect.
             return std::vector<RecordedCall>{{"PMR_SetEyeLashIntensity", {e, 66}},
                                              {"PMR_SetEyeLashColor", {e, 0x0D0E0F}},
                                              {"PMR_SetUpperEyeLashModel", {e, slot(7)}},
                                              {"PMR_EnableLowerEyeLash", {e, 1}},
                                              {"PMR_SetLowerEyeLashModel", {e, slot(8)}},
                                              {"PMR_EyeLash", {e, kFmt, 0, 0}}};
         }},
        {"eye lash, upper model only, lower off (a lower model is only taken while on)",
         [](LmvParam &q, LmvModel *m) { q.eyeLash = {1, 66, 0x0D0E0F, &m[7], 2, &m[8]}; },
         "PMR_SetEyeLashIntensity", "PMR_EyeLash",
         [](int64_t e, auto slot) {
             // Slot 8 is not used even though the request names it. Two switch-off calls are
             // expected, the second in the place where the lower model would be set.
             return std::vector<RecordedCall>{{"PMR_SetEyeLashIntensity", {e, 66}},
                                              {"PMR_SetEyeLashColor", {e, 0x0D0E0F}},
                                              {"PMR_SetUpperEyeLashModel", {e, slot(7)}},
                                              {"PMR_EnableLowerEyeLash", {e, 0}},
                                              {"PMR_EnableLowerEyeLash", {e, 0}},
                                              {"PMR_EyeLash", {e, kFmt, 0, 0}}};
         }},
        {"blush, one level",
         [](LmvParam &q, LmvModel *m) { q.blush = {1, {{52, 0, 0, 0}, 1}, {{0x333333, 0, 0, 0}, 1}, &m[12]}; },
         "PMR_SetBlushModel", "PMR_Blush",
         [](int64_t e, auto slot) {
             // Unlike the eye shadow, the blush sets its model first, ahead of intensity and
             // colours.
             return std::vector<RecordedCall>{{"PMR_SetBlushModel", {e, slot(12)}},
                                              {"PMR_SetBlushIntensity", {e, 52}},
                                              {"PMR_SetBlushMultiColor", {e, 1, 0x333333, -1000, -1000, -1000}},
                                              {"PMR_Blush", {e, kFmt, 0, 0}}};
         }},
        {"blush, two levels, no model",
         [](LmvParam &q, LmvModel *) {
             q.blush = {1, {{52, 53, 0, 0}, 2}, {{0x333333, 0x444444, 0x555555, 0}, 3}, nullptr};
         },
         "PMR_SetBlushMultiIntensity", "PMR_Blush",
         [](int64_t e, auto) {
             // Without a model the step begins with the intensities, which is why its first call
             // differs from the case before. Levels and colours have counts of their own, 2 and 3
             // here.
             return std::vector<RecordedCall>{
                 {"PMR_SetBlushMultiIntensity", {e, 2, 52, 53, -1000, -1000}},
                 {"PMR_SetBlushMultiColor", {e, 3, 0x333333, 0x444444, 0x555555, -1000}},
                 {"PMR_Blush", {e, kFmt, 0, 0}}};
         }},
        {"lipstick", [](LmvParam &q, LmvModel *) { q.lipstick = {1, 71, 24, 0x6278DF}; }, "PMR_SetLipStickIntensity",
         "PMR_LipStick",
         [](int64_t e, auto) {
             // The one gloss level, 24, is sent to both the gloss and the smooth setter.
             return std::vector<RecordedCall>{{"PMR_SetLipStickIntensity", {e, 71}},
                                              {"PMR_SetLipGlossIntensity", {e, 24}},
                                              {"PMR_SetLipSmoothIntensity", {e, 24}},
                                              {"PMR_SetLipStickColor", {e, 0x6278DF}},
                                              {"PMR_LipStick", {e, kFmt, 0, 0}}};
         }},
        {"lip tattoos", [](LmvParam &q, LmvModel *m) { q.lipTattoos = {1, 81, &m[13]}; },
         "PMR_SetLipTattoosIntensity", "PMR_LipTattoos",
         [](int64_t e, auto slot) {
             return std::vector<RecordedCall>{{"PMR_SetLipTattoosIntensity", {e, 81}},
                                              {"PMR_SetLipTattoosModel", {e, slot(13)}},
                                              {"PMR_LipTattoos", {e, kFmt, 0, 0}}};
         }},
    };
    return cases;
}

TEST_F(MakeupTest, EveryStepSetsItsValuesThenDraws) {
    for (const MakeupCase &c : Cases()) {
        SCOPED_TRACE(c.title);
        // Start from the reset's defaults (every feature disabled) each time.
        ASSERT_EQ(Reset(set), 0);
        // The case edits a copy of the fresh defaults, so the feature it enables is the only one
        // switched on when LMV_Process takes the request.
        LmvParam request = engine->param;
        c.request(request, engine->model);
        HostImage dst = image;
        ResetRecorder();
        ASSERT_EQ(LMV_Process(engine, image.get(), &request, nullptr, dst.get(), nullptr, nullptr), 0);
        const auto slot = [this](int i) { return Slot(i); };
        // The expected list is built here, with the live handle and slot addresses, and must match
        // in order, arguments and length. The 3 further calls allowed below are the mask
        // detection, the face outline and the iris circles.
        EXPECT_EQ(CallsBetween(c.first, c.effect), c.expected(p, slot));
        // Nothing but this step's calls and the per-face set-up run.
        EXPECT_EQ(Calls().size(), 3 + c.expected(p, slot).size());
    }
}

// Errors are named in two ways. A failing eye-lash setter is logged as eEyeLash, whereas the
// lower-line switch, the blush effect and the iris set-up appear under their own call names.
// LMV_Process still returns 0.
TEST_F(MakeupTest, FailuresCarryTheCalleeOrTheFeatureName) {
    LogCapture log;
    // Both lash setters fail and two adjacent error lines are expected, so the second setter is
    // still called after the first has failed.
    ForceResult("PMR_SetEyeLashIntensity", -2);
    ForceResult("PMR_SetEyeLashColor", -3);
    ForceResult("PMR_EnableLowerEyeLine", -4);
    ForceResult("PMR_Blush", -1506);
    ForceResult("PMR_SetInputIrisCircle", -201);
    LmvParam request = engine->param;
    request.eyeLash.state = 1;
    request.eyeLiner.state = 1;
    request.blush.state = 1;
    HostImage dst = image;
    ASSERT_EQ(LMV_Process(engine, image.get(), &request, nullptr, dst.get(), nullptr, nullptr), 0);
    EXPECT_TRUE(log.Contains("Error: eEyeLash=-2!!!\nError: eEyeLash=-3!!!\n"));
    EXPECT_TRUE(log.Contains("Error: PMR_EnableLowerEyeLine=-4!!!\n"));
    // The step reports OK straight after its error: that line marks the end of the step, not its
    // success.
    EXPECT_TRUE(log.Contains("Error: PMR_Blush=-1506!!!\n17----Face(0) Blush OK!\t\t\ttime= "));
    EXPECT_TRUE(log.Contains("Error: PMR_SetInputIrisCircle=-201!!!\n"));
    EXPECT_TRUE(log.Contains("14----Face(0) EyeLine OK!\t\ttime= "));
}

}  // namespace
}  // namespace ternavo_test
