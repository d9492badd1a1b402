// The 24 feature steps of LMV_Process: per step its number, log lines, state
// member and calls. The skin steps call the face's skin engine, the makeup
// steps set their values and then draw, the reshape steps make a handle for
// their mode, use it once and free it.
#include "engine/face_setup.h"
#include "engine/image_records.h"
#include "engine/param.h"
#include "engine/pipeline.h"

namespace {

using Step = LmvPipelineStep;
using Ctx = LmvStepContext;

bool Enabled(LmvStateWord word, int32_t face) { return _StateNibble(word, face) == LMV_STATE_ENABLED; }

// A model pointer of the working copy is one of the engine's slots or null
// (the merge drops foreign pointers); its address is a valid PmrModel.
const PmrModel *Model(const LmvModel *slot) { return slot != nullptr ? &slot->model : nullptr; }

// The makeup lists hold at most 4 entries.
int32_t ListCount(int32_t n) { return n < 0 ? 0 : (n > 4 ? 4 : n); }

const int32_t *Words(const uint32_t *colours) { return reinterpret_cast<const int32_t *>(colours); }

// ---- skin pass --------------------------------------------------------------

void RunDeblemish(Ctx &c, const Step &) {
    _LogFailure("TDB_Deblemish", TDB_Deblemish(c.mrv, c.skinImage, c.skinImage, 0, 0));
}

void RunDepouch(Ctx &c, const Step &) {
    _LogFailure("TDP_DePouch", TDP_DePouch(c.mrv, c.skinImage, c.skinImage, 0, 0));
}

void RunEyeBright(Ctx &c, const Step &) {
    TEB_SetLevel(c.mrv, c.param->eyeBright.level);
    _LogFailure("TEB_Eye_Brightening", TEB_Eye_Brightening(c.mrv, c.skinImage, c.skinImage, 0, 0));
}

void RunTeethWhite(Ctx &c, const Step &) {
    TTW_SetLevel(c.mrv, c.param->teethWhite.level);
    _LogFailure("TTW_Teeth_Whitening", TTW_Teeth_Whitening(c.mrv, c.skinImage, c.skinImage, 0, 0));
}

// The shine level of the record is not passed: shine removal runs at its own.
void RunRemoveShine(Ctx &c, const Step &) {
    _LogFailure("TAS_Antishine", TAS_Antishine(c.mrv, c.skinImage, c.skinImage, 0, 0));
}

void RunSkinSoften(Ctx &c, const Step &) {
    const int32_t mode = (c.engine->flags & LMV_FLAG_SOFTEN_MODE_MASK) == 0 ? 0x103 : 0;
    TSS_SetMode(c.mrv, mode);
    TSS_SetLevel(c.mrv, c.param->skinSoften.level);
    _LogFailure("TSS_SkinSoften", TSS_SkinSoften(c.mrv, c.skinImage, c.skinImage, 0, 0));
}

// Skin brightening and foundation in one call; a feature that is off gets 0.
void RunComplexion(Ctx &c, const Step &) {
    const LmvParam &p = *c.param;
    _LogFailure("MRV_SetSkinComplexionColor", MRV_SetSkinComplexionColor(c.mrv, p.foundation.colour));
    MRV_SetSkinComplexionLevels(c.mrv, Enabled(p.skinBright.state, c.face) ? p.skinBright.level : 0,
                                Enabled(p.foundation.state, c.face) ? p.foundation.level : 0);
    _LogFailure("MRV_SkinComplexion", MRV_SkinComplexion(c.mrv, c.skinImage, c.skinImage, 0, 0));
}

// ---- makeup pass ------------------------------------------------------------

void RunEyeBrow(Ctx &c, const Step &) {
    const LmvEyeBrowParam &g = c.param->eyeBrow;
    _LogFailure("PMR_SetEyebrowIntensity", PMR_SetEyebrowIntensity(c.pmr, g.darken));
    _LogFailure("PMR_SetEyeBrowColor", PMR_SetEyeBrowColor(c.pmr, static_cast<int32_t>(g.colour)));
    _LogFailure("PMR_SetEyebrowThickness", PMR_SetEyebrowThickness(c.pmr, g.thickness));
    if (g.model != nullptr) _LogFailure("PMR_SetEyeBrowModel", PMR_SetEyeBrowModel(c.pmr, Model(g.model)));
    _LogFailure("PMR_Eyebrow", PMR_Eyebrow(c.pmr, c.makeupImage, 0, 0));
}

void RunIrisColor(Ctx &c, const Step &) {
    const LmvEyeColorParam &g = c.param->eyeColor;
    _LogFailure("PMR_SetIrisIntensity", PMR_SetIrisIntensity(c.pmr, g.level));
    _LogFailure("PMR_SetIrisColor", PMR_SetIrisColor(c.pmr, static_cast<int32_t>(g.colour)));
    if (g.model != nullptr) _LogFailure("PMR_SetIrisModel", PMR_SetIrisModel(c.pmr, Model(g.model)));
    _LogFailure("PMR_IrisColor", PMR_IrisColor(c.pmr, c.makeupImage, 0, 0));
}

// A lens texture whose name says "actual" is used as it is, without darkening.
void RunContactLen(Ctx &c, const Step &) {
    const LmvModelParam &g = c.param->contactLen;
    _LogFailure("PMR_SetContactLenIntensity", PMR_SetContactLenIntensity(c.pmr, g.level));
    if (g.model != nullptr) {
        const int32_t actual = _StrFind(LMV_GetModelName(c.engine, g.model), "actual") >= 0 ? 1 : 0;
        _LogFailure("PMR_SetLenModel", PMR_SetLenModel(c.pmr, Model(g.model), actual));
    }
    _LogFailure("PMR_ContactLen", PMR_ContactLen(c.pmr, c.makeupImage, 0, 0));
}

void RunCatchLight(Ctx &c, const Step &) {
    const LmvModelParam &g = c.param->catchLight;
    _LogFailure("PMR_SetLightIntensity", PMR_SetLightIntensity(c.pmr, g.level));
    if (g.model != nullptr) _LogFailure("PMR_SetLightShape", PMR_SetLightShape(c.pmr, Model(g.model)));
    _LogFailure("PMR_CatchLight", PMR_CatchLight(c.pmr, c.makeupImage, 0, 0));
}

// Eye line and eye lash share their shape: an upper model, a lower state of
// their own and a lower model; without a lower model an upper model turns
// the lower part off again.
struct LineCalls {
    int32_t (*setLevel)(PmrEngine *, int32_t);
    int32_t (*setColour)(PmrEngine *, int32_t);
    const char *levelLabel;
    const char *colourLabel;
    int32_t (*setUpper)(PmrEngine *, const PmrModel *);
    const char *upperLabel;
    int32_t (*enableLower)(PmrEngine *, int32_t);
    const char *enableLabel;
    int32_t (*setLower)(PmrEngine *, const PmrModel *);
    const char *lowerLabel;
    int32_t (*draw)(PmrEngine *, const PmrImage *, int32_t, int32_t);
    const char *drawLabel;
};

void RunLine(Ctx &c, const LmvLineParam &g, const LineCalls &calls) {
    _LogFailure(calls.levelLabel, calls.setLevel(c.pmr, g.level));
    _LogFailure(calls.colourLabel, calls.setColour(c.pmr, static_cast<int32_t>(g.colour)));
    if (g.upperModel != nullptr) _LogFailure(calls.upperLabel, calls.setUpper(c.pmr, Model(g.upperModel)));
    _LogFailure(calls.enableLabel, calls.enableLower(c.pmr, Enabled(g.lowerState, c.face) ? 1 : 0));
    if (g.lowerModel != nullptr)
        _LogFailure(calls.lowerLabel, calls.setLower(c.pmr, Model(g.lowerModel)));
    else if (g.upperModel != nullptr)
        _LogFailure(calls.enableLabel, calls.enableLower(c.pmr, 0));
    _LogFailure(calls.drawLabel, calls.draw(c.pmr, c.makeupImage, 0, 0));
}

constexpr LineCalls kEyeLineCalls = {
    PMR_SetEyeLineIntensity, PMR_SetEyeLineColor, "PMR_SetEyeLineIntensity", "PMR_SetEyeLineColor",
    PMR_SetUpperEyeLineModel, "PMR_SetUpperEyeLineModel", PMR_EnableLowerEyeLine, "PMR_EnableLowerEyeLine",
    PMR_SetLowerEyeLineModel, "PMR_SetLowerEyeLineModel", PMR_EyeLine, "PMR_EyeLine"};
constexpr LineCalls kEyeLashCalls = {
    PMR_SetEyeLashIntensity, PMR_SetEyeLashColor, "eEyeLash", "eEyeLash",
    PMR_SetUpperEyeLashModel, "PMR_SetUpperEyeLashModel", PMR_EnableLowerEyeLash, "PMR_EnableLowerEyeLash",
    PMR_SetLowerEyeLashModel, "PMR_SetLowerEyeLashModel", PMR_EyeLash, "PMR_EyeLash"};

void RunEyeLine(Ctx &c, const Step &) { RunLine(c, c.param->eyeLiner, kEyeLineCalls); }
void RunEyeLash(Ctx &c, const Step &) { RunLine(c, c.param->eyeLash, kEyeLashCalls); }

void RunEyeShadow(Ctx &c, const Step &) {
    const LmvEyeShadowParam &g = c.param->eyeShadow;
    if (g.levels.count == 1)
        _LogFailure("PMR_SetEyeShadowIntensity", PMR_SetEyeShadowIntensity(c.pmr, g.levels.level[0]));
    else
        _LogFailure("PMR_SetEyeShadowMultiIntensity",
                    PMR_SetEyeShadowMultiIntensity(c.pmr, g.levels.level, ListCount(g.levels.count)));
    const int32_t colours = ListCount(g.colours.count);
    _LogFailure("PMR_SetEyeShadowMultiColor", PMR_SetEyeShadowMultiColor(c.pmr, Words(g.colours.colour), colours));
    if (g.model != nullptr) _LogFailure("PMR_SetEyeShadowModel", PMR_SetEyeShadowModel(c.pmr, Model(g.model)));
    // Sparkle follows the colour layers: its own count is not read.
    _LogFailure("PMR_SetEyeSparkleMultiIntensity",
                PMR_SetEyeSparkleMultiIntensity(c.pmr, g.sparkleLevels.level, colours));
    if (g.sparkleModel != nullptr)
        _LogFailure("PMR_SetEyeSparkleModel", PMR_SetEyeSparkleModel(c.pmr, Model(g.sparkleModel)));
    _LogFailure("PMR_SetEyeGlitterIntensity", PMR_SetEyeGlitterIntensity(c.pmr, g.glitterLevel));
    _LogFailure("PMR_EyeShadow", PMR_EyeShadow(c.pmr, c.makeupImage, 0, 0));
}

void RunBlush(Ctx &c, const Step &) {
    const LmvBlushParam &g = c.param->blush;
    if (g.model != nullptr) _LogFailure("PMR_SetBlushModel", PMR_SetBlushModel(c.pmr, Model(g.model)));
    if (g.levels.count == 1)
        _LogFailure("PMR_SetBlushIntensity", PMR_SetBlushIntensity(c.pmr, g.levels.level[0]));
    else
        _LogFailure("PMR_SetBlushMultiIntensity",
                    PMR_SetBlushMultiIntensity(c.pmr, g.levels.level, ListCount(g.levels.count)));
    _LogFailure("PMR_SetBlushMultiColor",
                PMR_SetBlushMultiColor(c.pmr, Words(g.colours.colour), ListCount(g.colours.count)));
    _LogFailure("PMR_Blush", PMR_Blush(c.pmr, c.makeupImage, 0, 0));
}

// The gloss level also drives the lip smoothing.
void RunLipstick(Ctx &c, const Step &) {
    const LmvLipstickParam &g = c.param->lipstick;
    _LogFailure("PMR_SetLipStickIntensity", PMR_SetLipStickIntensity(c.pmr, g.level));
    _LogFailure("PMR_SetLipGlossIntensity", PMR_SetLipGlossIntensity(c.pmr, g.glossLevel));
    _LogFailure("PMR_SetLipSmoothIntensity", PMR_SetLipSmoothIntensity(c.pmr, g.glossLevel));
    _LogFailure("PMR_SetLipStickColor", PMR_SetLipStickColor(c.pmr, static_cast<int32_t>(g.colour)));
    _LogFailure("PMR_LipStick", PMR_LipStick(c.pmr, c.makeupImage, 0, 0));
}

void RunLipTattoos(Ctx &c, const Step &) {
    const LmvModelParam &g = c.param->lipTattoos;
    _LogFailure("PMR_SetLipTattoosIntensity", PMR_SetLipTattoosIntensity(c.pmr, g.level));
    if (g.model != nullptr) _LogFailure("PMR_SetLipTattoosModel", PMR_SetLipTattoosModel(c.pmr, Model(g.model)));
    _LogFailure("PMR_LipTattoos", PMR_LipTattoos(c.pmr, c.makeupImage, 0, 0));
}

// ---- reshape pass -----------------------------------------------------------

void RunReshape(Ctx &c, const Step &step) {
    RnvHandle *handle = nullptr;
    _LogFailure(step.label, RNV_Init(c.engine->mem, step.reshapeMode, &handle));
    _LogFailure(step.label, RNV_SetIntensity(handle, step.reshapeLevel(*c.param)));
    _LogFailure(step.label, RNV_Transform(handle, c.reshapeImage, c.reshapeFaces, c.reshapeImage));
    RNV_UnInit(handle);
}

constexpr LmvPass kSkin = LmvPass::kSkin, kMakeup = LmvPass::kMakeup, kReshape = LmvPass::kReshape;
constexpr LmvStepKind kCall = LmvStepKind::kCall;

}  // namespace

int32_t _SlenderLevel(int32_t level) {
    const int32_t clamped = level < 0 ? 0 : (level > 100 ? 100 : level);
    return clamped * 18 / 30;
}

#define STATE(group) [](const LmvParam &p) -> LmvStateWord { return p.group.state; }
#define LEVEL(group) [](const LmvParam &p) -> int32_t { return p.group.level; }

const LmvPipelineStep kLmvPipelineTable[kLmvPipelineSteps] = {
    {1, kSkin, kCall, "%2d----Face(%1d) Deblemish Skip! \n", "%2d----Face(%1d) Deblemish OK!\t\ttime= %-6dms\n",
     STATE(deblemish), RunDeblemish, 0, nullptr, nullptr},
    {2, kSkin, kCall, "%2d----Face(%1d) Depouch Skip! \n", "%2d----Face(%1d) Depouch OK!\t\ttime= %-6dms\n",
     STATE(depouch), RunDepouch, 0, nullptr, nullptr},
    {3, kSkin, kCall, "%2d----Face(%1d) EyeBright Skip! \n", "%2d----Face(%1d) EyeBright OK!\t\ttime= %-6dms\n",
     STATE(eyeBright), RunEyeBright, 0, nullptr, nullptr},
    {4, kSkin, kCall, "%2d----Face(%1d) TeethWhite Skip! \n", "%2d----Face(%1d) TeethWhite OK!\t\ttime= %-6dms\n",
     STATE(teethWhite), RunTeethWhite, 0, nullptr, nullptr},
    {5, kSkin, kCall, "%2d----Face(%1d) RemoveShine Skip! \n", "%2d----Face(%1d) RemoveShine OK!\t\ttime= %-6dms\n",
     STATE(removeShine), RunRemoveShine, 0, nullptr, nullptr},
    {6, kSkin, kCall, "%2d----Face(%1d) SkinSoften Skip! \n", "%2d----Face(%1d) SkinSoften OK!\t\ttime= %-6dms\n",
     STATE(skinSoften), RunSkinSoften, 0, nullptr, nullptr},
    {7, kSkin, LmvStepKind::kComplexion, "%2d----Face(%1d) SkinBright Skip! \n",
     "%2d----Face(%1d) SkinBright OK!\t\ttime= %-6dms\n", STATE(skinBright), RunComplexion, 0, nullptr, nullptr},
    {8, kSkin, LmvStepKind::kComplexionPartner, "%2d----Face(%1d) Foundation Skip! \n",
     "%2d----Face(%1d) Foundation OK!\t\ttime= %-6dms\n", STATE(foundation), nullptr, 0, nullptr, nullptr},
    {9, kSkin, LmvStepKind::kNever, "%2d----Face(%1d) SkinColor Skip! \n", nullptr, STATE(skinColor), nullptr, 0,
     nullptr, nullptr},
    {10, kMakeup, kCall, "%2d----Face(%1d) EyeBrow Skip! \n", "%2d----Face(%1d) EyeBrow OK!\t\ttime= %-6dms\n",
     STATE(eyeBrow), RunEyeBrow, 0, nullptr, nullptr},
    {11, kMakeup, kCall, "%2d----Face(%1d) IrisColor Skip! \n", "%d----Face(%1d) IrisColor OK!\t\ttime= %-6dms\n",
     STATE(eyeColor), RunIrisColor, 0, nullptr, nullptr},
    {12, kMakeup, kCall, "%2d----Face(%1d) ContactLen Skip! \n", "%d----Face(%1d) ContactLen OK!\t\ttime= %-6dms\n",
     STATE(contactLen), RunContactLen, 0, nullptr, nullptr},
    {13, kMakeup, kCall, "%2d----Face(%1d) CatchLight Skip! \n", "%d----Face(%1d) CatchLight OK!\t\ttime= %-6dms\n",
     STATE(catchLight), RunCatchLight, 0, nullptr, nullptr},
    {14, kMakeup, kCall, "%2d----Face(%1d) EyeLine Skip! \n", "%d----Face(%1d) EyeLine OK!\t\ttime= %-6dms\n",
     STATE(eyeLiner), RunEyeLine, 0, nullptr, nullptr},
    {15, kMakeup, kCall, "%2d----Face(%1d) EyeShadow Skip! \n", "%d----Face(%1d) EyeShadow OK!\t\ttime= %-6dms\n",
     STATE(eyeShadow), RunEyeShadow, 0, nullptr, nullptr},
    {16, kMakeup, kCall, "%2d----Face(%1d) EyeLash Skip! \n", "%d----Face(%1d) EyeLash OK!\t\ttime= %-6dms\n",
     STATE(eyeLash), RunEyeLash, 0, nullptr, nullptr},
    {17, kMakeup, kCall, "%2d----Face(%1d) Blush Skip! \n", "%d----Face(%1d) Blush OK!\t\t\ttime= %-6dms\n",
     STATE(blush), RunBlush, 0, nullptr, nullptr},
    {18, kMakeup, kCall, "%2d----Face(%1d) Lipstick Skip! \n", "%d----Face(%1d) Lipstick OK!\t\ttime= %-6dms\n",
     STATE(lipstick), RunLipstick, 0, nullptr, nullptr},
    {19, kMakeup, kCall, "%2d----Face(%1d) LipTattoos Skip! \n", "%d----Face(%1d) LipTattoos OK!\t\ttime= %-6dms\n",
     STATE(lipTattoos), RunLipTattoos, 0, nullptr, nullptr},
    {20, kReshape, kCall, "%2d----Face(%1d) NoseHighlight Skip! \n",
     "%d----Face(%1d) NoseHighlight OK!\t\ttime= %-6dms\n", STATE(noseHighlight), RunReshape, 6, LEVEL(noseHighlight),
     "eNoseHighlight"},
    {21, kReshape, kCall, "%2d----Face(%1d) EyeEnlargment Skip! \n",
     "%d----Face(%1d) EyeEnlargment OK!\t\ttime= %-6dms\n", STATE(eyeEnlargment), RunReshape, 2, LEVEL(eyeEnlargment),
     "eEyeEnlargment"},
    {22, kReshape, kCall, "%2d----Face(%1d) SmileDefine Skip! \n", "%d----Face(%1d) SmileDefine OK!\t\ttime= %-6dms\n",
     STATE(smileDefine), RunReshape, 3, LEVEL(smileDefine), "eSmileDefine"},
    {23, kReshape, kCall, "%2d----Face(%1d) CheekLift Skip! \n", "%d----Face(%1d) CheekLift OK!\t\ttime= %-6dms\n",
     STATE(cheekLift), RunReshape, 5, LEVEL(cheekLift), "eCheekLift"},
    {24, kReshape, kCall, "%2d----Face(%1d) SlenderFace Skip! \n", "%d----Face(%1d) SlenderFace OK!\t\ttime= %-6dms\n",
     STATE(slenderFace), RunReshape, 1, [](const LmvParam &p) { return _SlenderLevel(p.slenderFace.level); },
     "eSlenderFace"},
};
