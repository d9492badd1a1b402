// The 24 feature steps of LMV_Process: per step its number, its row of the
// feature table (state and name), log lines and calls. The skin steps call
// the face's skin engine, the makeup steps set their values and then draw,
// the reshape steps make a handle for their mode, use it once and free it.
#include "engine/face_setup.h"
#include "engine/image_records.h"
#include "engine/param.h"
#include "engine/pipeline.h"

namespace {

using Step = LmvPipelineStep;
using Ctx = LmvStepContext;

// A model pointer of the working copy is one of the engine's slots or null
// (the merge drops foreign pointers); its address is a valid PmrModel.
const PmrModel *Model(const LmvModel *slot) { return slot != nullptr ? &slot->model : nullptr; }

// The makeup lists hold at most 4 entries.
int32_t ListCount(int32_t n) { return n < 0 ? 0 : (n > 4 ? 4 : n); }

// The same bits are read as signed words in place, which C++ allows for the signed and unsigned
// forms of one type. Nothing is copied, so the result points into the working copy.
const int32_t *Words(const uint32_t *colours) { return reinterpret_cast<const int32_t *>(colours); }

// ---- skin pass --------------------------------------------------------------

void RunDeblemish(Ctx &c, const Step &) {
    // Source and destination are the same image, so the effect lands on what the earlier steps
    // left there. The result only goes to _LogFailure: a failing call does not end the step, and
    // RunStep still logs the done line.
    _LogFailure("TDB_Deblemish", TDB_Deblemish(c.mrv, c.skinImage, c.skinImage, 0, 0));
}

void RunDepouch(Ctx &c, const Step &) {
    _LogFailure("TDP_DePouch", TDP_DePouch(c.mrv, c.skinImage, c.skinImage, 0, 0));
}

void RunEyeBright(Ctx &c, const Step &) {
    // The effect call has no level argument, so the level has to be in the skin engine before it
    // runs.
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
    // The mode comes from the engine's flags and not from the parameter record: 0x103 when no bit
    // of the mask is set, 0 as soon as one is.
    const int32_t mode = (c.engine->flags & LMV_FLAG_SOFTEN_MODE_MASK) == 0 ? 0x103 : 0;
    TSS_SetMode(c.mrv, mode);
    TSS_SetLevel(c.mrv, c.param->skinSoften.level);
    _LogFailure("TSS_SkinSoften", TSS_SkinSoften(c.mrv, c.skinImage, c.skinImage, 0, 0));
}

// Skin brightening and foundation in one call; a feature that is off gets 0.
void RunComplexion(Ctx &c, const Step &step) {
    const LmvParam &p = *c.param;
    // The foundation colour is set even when only skin brightening is on; foundation then has
    // level 0.
    _LogFailure("MRV_SetSkinComplexionColor", MRV_SetSkinComplexionColor(c.mrv, p.foundation.colour));
    // Both levels are written on each run, since the step runs when either feature is on. With
    // brightening off at a stored level of 40 and foundation on at 60, the call gets 0 and 60.
    MRV_SetSkinComplexionLevels(c.mrv, _FeatureEnabled(step.feature, p, c.face) ? p.skinBright.level : 0,
                                _FeatureEnabled(step.partner, p, c.face) ? p.foundation.level : 0);
    _LogFailure("MRV_SkinComplexion", MRV_SkinComplexion(c.mrv, c.skinImage, c.skinImage, 0, 0));
}

// ---- makeup pass ------------------------------------------------------------

void RunEyeBrow(Ctx &c, const Step &) {
    const LmvEyeBrowParam &g = c.param->eyeBrow;
    // The darken value goes in as the intensity. The setters come first because PMR_Eyebrow itself
    // is given no colour, level or template.
    _LogFailure("PMR_SetEyebrowIntensity", PMR_SetEyebrowIntensity(c.pmr, g.darken));
    _LogFailure("PMR_SetEyeBrowColor", PMR_SetEyeBrowColor(c.pmr, static_cast<int32_t>(g.colour)));
    _LogFailure("PMR_SetEyebrowThickness", PMR_SetEyebrowThickness(c.pmr, g.thickness));
    // A null template skips only the setter: this run hands none over, and the drawing still
    // happens.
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
        // Position 0 counts as a match, hence >= 0 and not > 0: a name that begins with the word
        // gives 1 too.
        const int32_t actual = _StrFind(LMV_GetModelName(c.engine, g.model), "actual") >= 0 ? 1 : 0;
        _LogFailure("PMR_SetLenModel", PMR_SetLenModel(c.pmr, Model(g.model), actual));
    }
    _LogFailure("PMR_ContactLen", PMR_ContactLen(c.pmr, c.makeupImage, 0, 0));
}

// A level, the template when one is set, the effect: catch light and lip tattoos.
struct LevelModelCalls {
    // Function and label are paired by hand, and the labels are plain strings, so the compiler
    // cannot notice a label that belongs to another call.
    int32_t (*setLevel)(PmrEngine *, int32_t);
    const char *levelLabel;
    int32_t (*setModel)(PmrEngine *, const PmrModel *);
    const char *modelLabel;
    int32_t (*draw)(PmrEngine *, const PmrImage *, int32_t, int32_t);
    const char *drawLabel;
};

// Level and template must go in before the draw call, which carries neither. The template setter
// is left out for a null model; the level and draw calls run either way.
void RunLevelModel(Ctx &c, const LmvModelParam &g, const LevelModelCalls &calls) {
    _LogFailure(calls.levelLabel, calls.setLevel(c.pmr, g.level));
    if (g.model != nullptr) _LogFailure(calls.modelLabel, calls.setModel(c.pmr, Model(g.model)));
    _LogFailure(calls.drawLabel, calls.draw(c.pmr, c.makeupImage, 0, 0));
}

constexpr LevelModelCalls kCatchLightCalls = {
    PMR_SetLightIntensity, "PMR_SetLightIntensity", PMR_SetLightShape, "PMR_SetLightShape",
    PMR_CatchLight, "PMR_CatchLight"};
constexpr LevelModelCalls kLipTattoosCalls = {
    PMR_SetLipTattoosIntensity, "PMR_SetLipTattoosIntensity", PMR_SetLipTattoosModel, "PMR_SetLipTattoosModel",
    PMR_LipTattoos, "PMR_LipTattoos"};

void RunCatchLight(Ctx &c, const Step &) { RunLevelModel(c, c.param->catchLight, kCatchLightCalls); }

// Eye line and eye lash share their shape: an upper model, a lower state of
// their own (the step's partner row) and a lower model; without a lower
// model an upper model turns the lower part off again.
struct LineCalls {
    // setLevel and setColour have the same type, as do setUpper and setLower, so a swap in one of
    // the tables would compile and send the colour as a level or the upper template to the lower
    // part.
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

void RunLine(Ctx &c, const Step &step, const LmvLineParam &g, const LineCalls &calls) {
    _LogFailure(calls.levelLabel, calls.setLevel(c.pmr, g.level));
    _LogFailure(calls.colourLabel, calls.setColour(c.pmr, static_cast<int32_t>(g.colour)));
    if (g.upperModel != nullptr) _LogFailure(calls.upperLabel, calls.setUpper(c.pmr, Model(g.upperModel)));
    // The lower state is a separate row of the feature table, so step.partner must not be null
    // here; the pipeline table sets it for steps 14 and 16, the two that use this function.
    const int32_t lowerOn = _FeatureEnabled(step.partner, *c.param, c.face) ? 1 : 0;
    // Sent for 0 as well as for 1, so a lower part switched off in the record is also switched off
    // in the makeup engine.
    _LogFailure(calls.enableLabel, calls.enableLower(c.pmr, lowerOn));
    // There are three outcomes: a lower template is passed on whatever lowerOn is; an upper one
    // alone forces the lower part off, even after enableLower got 1; with neither, the lowerOn
    // sent above stands.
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

void RunEyeLine(Ctx &c, const Step &step) { RunLine(c, step, c.param->eyeLiner, kEyeLineCalls); }
void RunEyeLash(Ctx &c, const Step &step) { RunLine(c, step, c.param->eyeLash, kEyeLashCalls); }

// A list of one level goes through the single setter, any other count
// through the list setter.
struct LevelListCalls {
    int32_t (*setOne)(PmrEngine *, int32_t);
    const char *oneLabel;
    int32_t (*setList)(PmrEngine *, const int32_t *, int32_t);
    const char *listLabel;
};

void SetLevels(Ctx &c, const LmvMultiLevel &levels, const LevelListCalls &calls) {
    // The raw count is tested here and cut to 0..4 only for the list: 1 sends level[0], 3 sends
    // three levels, 7 sends four, and 0 or a negative count calls the list setter with 0.
    if (levels.count == 1)
        _LogFailure(calls.oneLabel, calls.setOne(c.pmr, levels.level[0]));
    else
        _LogFailure(calls.listLabel, calls.setList(c.pmr, levels.level, ListCount(levels.count)));
}

constexpr LevelListCalls kEyeShadowLevels = {
    PMR_SetEyeShadowIntensity, "PMR_SetEyeShadowIntensity", PMR_SetEyeShadowMultiIntensity,
    "PMR_SetEyeShadowMultiIntensity"};
constexpr LevelListCalls kBlushLevels = {
    PMR_SetBlushIntensity, "PMR_SetBlushIntensity", PMR_SetBlushMultiIntensity, "PMR_SetBlushMultiIntensity"};

void RunEyeShadow(Ctx &c, const Step &) {
    const LmvEyeShadowParam &g = c.param->eyeShadow;
    SetLevels(c, g.levels, kEyeShadowLevels);
    // The cut count is kept because it is used twice, for the colours and for the sparkle levels.
    // With three colours, three sparkle levels are passed whatever sparkleLevels.count says, so
    // the host must fill as many.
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
    // Levels and colours carry separate counts, each cut on its own, so the two can differ: one
    // level with three colours uses the single level setter and a colour list of three.
    SetLevels(c, g.levels, kBlushLevels);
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

void RunLipTattoos(Ctx &c, const Step &) { RunLevelModel(c, c.param->lipTattoos, kLipTattoosCalls); }

// ---- reshape pass -----------------------------------------------------------

void RunReshape(Ctx &c, const Step &step) {
    // The handle lives for this one step and face, so no mode or level carries over to the next
    // reshape step.
    RnvHandle *handle = nullptr;
    // Five steps share this code, so the feature's name, not the function's, tells in the log
    // which effect a failure came from.
    const char *label = step.feature->name;
    _LogFailure(label, RNV_Init(c.engine->mem, step.reshapeMode, &handle));
    // The row picks the level function: four rows read the stored level as it is, and slender face
    // goes through _SlenderLevel.
    _LogFailure(label, RNV_SetIntensity(handle, step.reshapeLevel(*c.param)));
    // The image is both source and destination, so reshape effects add up. reshapeFaces holds only
    // the current face, filled in by ReshapePass before its steps run.
    _LogFailure(label, RNV_Transform(handle, c.reshapeImage, c.reshapeFaces, c.reshapeImage));
    // Without this call each enabled reshape step would leave a handle behind for each face.
    RNV_UnInit(handle);
}

constexpr LmvPass kSkin = LmvPass::kSkin, kMakeup = LmvPass::kMakeup, kReshape = LmvPass::kReshape;
constexpr LmvStepKind kCall = LmvStepKind::kCall;

}  // namespace

int32_t _SlenderLevel(int32_t level) {
    const int32_t clamped = level < 0 ? 0 : (level > 100 ? 100 : level);
    // Multiplying first matters, as 18 / 30 alone is 0 in integers. 50 gives 900 / 30 = 30, 100
    // gives 60 and 1 gives 0; an input of 250 has already become 100, so the product never exceeds
    // 1800.
    return clamped * 18 / 30;
}

// Rows of the feature table by their merge-order position (the lower liner
// and lower lash sit right after their upper rows); the steps run in an order
// of their own.
constexpr const LmvFeatureRow *Feature(int mergeIndex) { return &kLmvFeatureTable[mergeIndex]; }

// Makes a captureless lambda, which converts to the plain function pointer that reshapeLevel
// needs. It is a macro because group is the name of a member of LmvParam, not a value.
#define LEVEL(group) [](const LmvParam &p) -> int32_t { return p.group.level; }

// RunPass reads the rows from top to bottom, so within a pass their order is the run order; step 7
// must stay ahead of step 8, which reads what it left in the context. Of the feature indexes 0 to
// 25, 14 and 17 appear only as partners, which leaves one for each of the 24 steps. Null entries
// match the kind: step 8 has no run, step 9 neither run nor done line, and RunStep does not touch
// them. Skip lines take step and face, done lines also the time, so the formats must keep those
// arguments.
const LmvPipelineStep kLmvPipelineTable[kLmvPipelineSteps] = {
    {1, Feature(0), nullptr, kSkin, kCall, "%2d----Face(%1d) Deblemish Skip! \n",
     "%2d----Face(%1d) Deblemish OK!\t\ttime= %-6dms\n", RunDeblemish, 0, nullptr},
    {2, Feature(2), nullptr, kSkin, kCall, "%2d----Face(%1d) Depouch Skip! \n",
     "%2d----Face(%1d) Depouch OK!\t\ttime= %-6dms\n", RunDepouch, 0, nullptr},
    {3, Feature(1), nullptr, kSkin, kCall, "%2d----Face(%1d) EyeBright Skip! \n",
     "%2d----Face(%1d) EyeBright OK!\t\ttime= %-6dms\n", RunEyeBright, 0, nullptr},
    {4, Feature(3), nullptr, kSkin, kCall, "%2d----Face(%1d) TeethWhite Skip! \n",
     "%2d----Face(%1d) TeethWhite OK!\t\ttime= %-6dms\n", RunTeethWhite, 0, nullptr},
    {5, Feature(4), nullptr, kSkin, kCall, "%2d----Face(%1d) RemoveShine Skip! \n",
     "%2d----Face(%1d) RemoveShine OK!\t\ttime= %-6dms\n", RunRemoveShine, 0, nullptr},
    {6, Feature(5), nullptr, kSkin, kCall, "%2d----Face(%1d) SkinSoften Skip! \n",
     "%2d----Face(%1d) SkinSoften OK!\t\ttime= %-6dms\n", RunSkinSoften, 0, nullptr},
    {7, Feature(6), Feature(7), kSkin, LmvStepKind::kComplexion, "%2d----Face(%1d) SkinBright Skip! \n",
     "%2d----Face(%1d) SkinBright OK!\t\ttime= %-6dms\n", RunComplexion, 0, nullptr},
    {8, Feature(7), nullptr, kSkin, LmvStepKind::kComplexionPartner, "%2d----Face(%1d) Foundation Skip! \n",
     "%2d----Face(%1d) Foundation OK!\t\ttime= %-6dms\n", nullptr, 0, nullptr},
    {9, Feature(8), nullptr, kSkin, LmvStepKind::kNever, "%2d----Face(%1d) SkinColor Skip! \n", nullptr, nullptr, 0,
     nullptr},
    {10, Feature(9), nullptr, kMakeup, kCall, "%2d----Face(%1d) EyeBrow Skip! \n",
     "%2d----Face(%1d) EyeBrow OK!\t\ttime= %-6dms\n", RunEyeBrow, 0, nullptr},
    {11, Feature(10), nullptr, kMakeup, kCall, "%2d----Face(%1d) IrisColor Skip! \n",
     "%d----Face(%1d) IrisColor OK!\t\ttime= %-6dms\n", RunIrisColor, 0, nullptr},
    {12, Feature(11), nullptr, kMakeup, kCall, "%2d----Face(%1d) ContactLen Skip! \n",
     "%d----Face(%1d) ContactLen OK!\t\ttime= %-6dms\n", RunContactLen, 0, nullptr},
    {13, Feature(12), nullptr, kMakeup, kCall, "%2d----Face(%1d) CatchLight Skip! \n",
     "%d----Face(%1d) CatchLight OK!\t\ttime= %-6dms\n", RunCatchLight, 0, nullptr},
    {14, Feature(13), Feature(14), kMakeup, kCall, "%2d----Face(%1d) EyeLine Skip! \n",
     "%d----Face(%1d) EyeLine OK!\t\ttime= %-6dms\n", RunEyeLine, 0, nullptr},
    {15, Feature(15), nullptr, kMakeup, kCall, "%2d----Face(%1d) EyeShadow Skip! \n",
     "%d----Face(%1d) EyeShadow OK!\t\ttime= %-6dms\n", RunEyeShadow, 0, nullptr},
    {16, Feature(16), Feature(17), kMakeup, kCall, "%2d----Face(%1d) EyeLash Skip! \n",
     "%d----Face(%1d) EyeLash OK!\t\ttime= %-6dms\n", RunEyeLash, 0, nullptr},
    {17, Feature(18), nullptr, kMakeup, kCall, "%2d----Face(%1d) Blush Skip! \n",
     "%d----Face(%1d) Blush OK!\t\t\ttime= %-6dms\n", RunBlush, 0, nullptr},
    {18, Feature(19), nullptr, kMakeup, kCall, "%2d----Face(%1d) Lipstick Skip! \n",
     "%d----Face(%1d) Lipstick OK!\t\ttime= %-6dms\n", RunLipstick, 0, nullptr},
    {19, Feature(20), nullptr, kMakeup, kCall, "%2d----Face(%1d) LipTattoos Skip! \n",
     "%d----Face(%1d) LipTattoos OK!\t\ttime= %-6dms\n", RunLipTattoos, 0, nullptr},
    {20, Feature(21), nullptr, kReshape, kCall, "%2d----Face(%1d) NoseHighlight Skip! \n",
     "%d----Face(%1d) NoseHighlight OK!\t\ttime= %-6dms\n", RunReshape, 6, LEVEL(noseHighlight)},
    {21, Feature(22), nullptr, kReshape, kCall, "%2d----Face(%1d) EyeEnlargment Skip! \n",
     "%d----Face(%1d) EyeEnlargment OK!\t\ttime= %-6dms\n", RunReshape, 2, LEVEL(eyeEnlargment)},
    {22, Feature(23), nullptr, kReshape, kCall, "%2d----Face(%1d) SmileDefine Skip! \n",
     "%d----Face(%1d) SmileDefine OK!\t\ttime= %-6dms\n", RunReshape, 3, LEVEL(smileDefine)},
    {23, Feature(24), nullptr, kReshape, kCall, "%2d----Face(%1d) CheekLift Skip! \n",
     "%d----Face(%1d) CheekLift OK!\t\ttime= %-6dms\n", RunReshape, 5, LEVEL(cheekLift)},
    {24, Feature(25), nullptr, kReshape, kCall, "%2d----Face(%1d) SlenderFace Skip! \n",
     "%d----Face(%1d) SlenderFace OK!\t\ttime= %-6dms\n", RunReshape, 1,
     [](const LmvParam &p) { return _SlenderLevel(p.slenderFace.level); }},
};
