// The feature table: per feature its number, log name, state member, the
// key-point layout it needs, defaults, merge rule and Final line.
#include "engine/log.h"
#include "engine/param.h"

namespace {

// The same 4-bit value eight times over, so the word starts out uniform. During a reset
// _DisableAllFeatures and _SetFeatureAvailability then run for each face present.
constexpr LmvStateWord kAllUnsupported = 0x44444444u;

// Pointers print through %0x as their low 32 bits, keeping the line's shape.
unsigned Hex(const void *p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

// Single values are taken when they read as a non-negative int32, so a
// colour word with bit 31 set keeps the current colour.
constexpr void TakeLevel(int32_t &to, int32_t from) {
    // Negative means keep, and there is no upper bound: -1 leaves a level of 50 alone, 0 replaces
    // it, and 150 is stored as it is.
    if (from >= 0) to = from;
}
constexpr void TakeColour(uint32_t &to, uint32_t from) {
    // 0xEAC599 is taken and 0xFFEAC599 is not, because the latter turns negative in the cast. 0
    // counts as a colour and is taken.
    if (static_cast<int32_t>(from) >= 0) to = from;
}
constexpr void TakeModelIfSet(LmvModel *&to, LmvModel *from) {
    // Null means no change, so a model merged this way cannot be cleared by an update. Rows that
    // assign the model directly do let null through.
    if (from != nullptr) to = from;
}
constexpr int32_t ClampCount(int32_t n) { return n < 0 ? 0 : (n > 4 ? 4 : n); }

// The makeup lists hold 4 entries: counts are clamped before they are used.
constexpr void TakeLevels(LmvMultiLevel &to, const LmvMultiLevel &from) {
    // The update's count is taken even where its levels are not. From {50, 50, 50, 50} with count
    // 1, an update {80, -1, 30} with count 3 gives {80, 50, 30, 50} with count 3. A negative count
    // empties the list.
    to.count = ClampCount(from.count);
    for (int32_t i = 0; i < to.count; ++i) TakeLevel(to.level[i], from.level[i]);
}
constexpr void TakeColours(LmvMultiColor &to, const LmvMultiColor &from) {
    // Unlike TakeLevels this takes the whole list, including entries past the count and colours
    // with bit 31 set. The clamp follows the copy because the copy brings the unchecked count
    // along: 6 becomes 4.
    to = from;
    to.count = ClampCount(from.count);
}

constexpr LmvModelParam kNoModel = {0, 0, nullptr};

}  // namespace

// Numbers are not indexes: 14 and 16 appear twice, for the upper and lower part, which share one
// parameter group. Code walking the rows has to allow for null, as eDeblemish and eDepouch have no
// merge step and the two lower rows have no Final line. The default setters must stay usable in
// constant expressions, because MakeDefaults calls them at compile time.
constexpr LmvFeatureRow kLmvFeatureTable[kLmvFeatureRows] = {
    {1, "eDeblemish", [](LmvParam &p) -> LmvStateWord & { return p.deblemish.state; }, LmvKeyPtNeed::k16, true,
     [](LmvParam &p) { p.deblemish = {kAllUnsupported}; }, nullptr,
     [](const LmvParam &p) { _LogPrintf("----%2d, Final eDeblemish=%08x\n", 1, p.deblemish.state); }},
    {2, "eEyeBright", [](LmvParam &p) -> LmvStateWord & { return p.eyeBright.state; }, LmvKeyPtNeed::k16, true,
     [](LmvParam &p) { p.eyeBright = {kAllUnsupported, 50}; },
     [](LmvParam &a, const LmvParam &u) { TakeLevel(a.eyeBright.level, u.eyeBright.level); },
     [](const LmvParam &p) {
         // The lambda captures nothing and cannot see its row, so the number and name are repeated
         // here as literals. A change to either has to be made in both places.
         _LogPrintf("----%2d, Final eEyeBright=%08x,level=%d\n", 2, p.eyeBright.state, p.eyeBright.level);
     }},
    {3, "eDepouch", [](LmvParam &p) -> LmvStateWord & { return p.depouch.state; }, LmvKeyPtNeed::k16, true,
     [](LmvParam &p) { p.depouch = {kAllUnsupported}; }, nullptr,
     [](const LmvParam &p) { _LogPrintf("----%2d, Final eDepouch=%08x\n", 3, p.depouch.state); }},
    {4, "eTeethWhite", [](LmvParam &p) -> LmvStateWord & { return p.teethWhite.state; }, LmvKeyPtNeed::k4, true,
     [](LmvParam &p) { p.teethWhite = {kAllUnsupported, 50}; },
     [](LmvParam &a, const LmvParam &u) { TakeLevel(a.teethWhite.level, u.teethWhite.level); },
     [](const LmvParam &p) {
         _LogPrintf("----%2d, Final eTeethWhite=%08x,level=%d\n", 4, p.teethWhite.state, p.teethWhite.level);
     }},
    {5, "eRemoveShine", [](LmvParam &p) -> LmvStateWord & { return p.removeShine.state; }, LmvKeyPtNeed::kAlways,
     true, [](LmvParam &p) { p.removeShine = {kAllUnsupported, 0}; },
     [](LmvParam &a, const LmvParam &u) { TakeLevel(a.removeShine.level, u.removeShine.level); },
     [](const LmvParam &p) {
         // With the defaults this prints "---- 5, Final eRemoveShine=44444444,level=0": %2d pads
         // the number and %08x keeps all eight digits of the state.
         _LogPrintf("----%2d, Final eRemoveShine=%08x,level=%d\n", 5, p.removeShine.state, p.removeShine.level);
     }},
    {6, "eSkinSoften", [](LmvParam &p) -> LmvStateWord & { return p.skinSoften.state; }, LmvKeyPtNeed::kAlways,
     true, [](LmvParam &p) { p.skinSoften = {kAllUnsupported, 50}; },
     [](LmvParam &a, const LmvParam &u) { TakeLevel(a.skinSoften.level, u.skinSoften.level); },
     [](const LmvParam &p) {
         _LogPrintf("----%2d, Final eSkinSoften=%08x,level=%d\n", 6, p.skinSoften.state, p.skinSoften.level);
     }},
    {7, "eSkinBright", [](LmvParam &p) -> LmvStateWord & { return p.skinBright.state; }, LmvKeyPtNeed::kAlways,
     true, [](LmvParam &p) { p.skinBright = {kAllUnsupported, 30}; },
     [](LmvParam &a, const LmvParam &u) { TakeLevel(a.skinBright.level, u.skinBright.level); },
     [](const LmvParam &p) {
         _LogPrintf("----%2d, Final eSkinBright=%08x,level=%d\n", 7, p.skinBright.state, p.skinBright.level);
     }},
    {8, "eFoundation", [](LmvParam &p) -> LmvStateWord & { return p.foundation.state; }, LmvKeyPtNeed::kAlways,
     true, [](LmvParam &p) { p.foundation = {kAllUnsupported, 0xEAC599u, 50}; },
     [](LmvParam &a, const LmvParam &u) {
         // Level and colour are judged separately: level -1 with colour 0x112233 changes the
         // colour alone.
         TakeLevel(a.foundation.level, u.foundation.level);
         TakeColour(a.foundation.colour, u.foundation.colour);
     },
     [](const LmvParam &p) {
         // %0x has no width, so leading zeros are lost: the default colour prints as eac599, and
         // 0x001234 as 1234.
         _LogPrintf("----%2d, Final eFoundation=%08x,color=%0x,level=%d\n", 8, p.foundation.state,
                    p.foundation.colour, p.foundation.level);
     }},
    // Accepted but never run: its state is never copied, so every update
    // meets state 0 here and logs the wrong-status line.
    {9, "eSkinColor", [](LmvParam &p) -> LmvStateWord & { return p.skinColor.state; }, LmvKeyPtNeed::kAlways,
     false, [](LmvParam &p) { p.skinColor = kNoModel; },
     [](LmvParam &a, const LmvParam &u) {
         TakeLevel(a.skinColor.level, u.skinColor.level);
         a.skinColor.model = u.skinColor.model;
     },
     [](const LmvParam &p) {
         // Hex gives an unsigned, which is what %0x expects; a pointer passed there directly would
         // have the wrong type for the format. On the usual platforms null prints as 0.
         _LogPrintf("----%2d, Final eSkinColor=%08x,level=%d,model=%0x\n", 9, p.skinColor.state, p.skinColor.level,
                    Hex(p.skinColor.model));
     }},
    {10, "eEyeBrow", [](LmvParam &p) -> LmvStateWord & { return p.eyeBrow.state; }, LmvKeyPtNeed::k95, true,
     [](LmvParam &p) { p.eyeBrow = {kAllUnsupported, 60, 20, 0x4A3419u, nullptr}; },
     [](LmvParam &a, const LmvParam &u) {
         TakeLevel(a.eyeBrow.darken, u.eyeBrow.darken);
         TakeLevel(a.eyeBrow.thickness, u.eyeBrow.thickness);
         TakeColour(a.eyeBrow.colour, u.eyeBrow.colour);
         // A null here removes the current model, so a caller that changes just the thickness has
         // to send the model again. The liner and lash rows keep the old model on null.
         a.eyeBrow.model = u.eyeBrow.model;
     },
     [](const LmvParam &p) {
         _LogPrintf("----%2d, Final eEyeBrow=%08x,darken=%d,thick=%d,color=%0x,model=%0x\n", 10, p.eyeBrow.state,
                    p.eyeBrow.darken, p.eyeBrow.thickness, p.eyeBrow.colour, Hex(p.eyeBrow.model));
     }},
    {11, "eEyeColor", [](LmvParam &p) -> LmvStateWord & { return p.eyeColor.state; }, LmvKeyPtNeed::k16, true,
     [](LmvParam &p) { p.eyeColor = {kAllUnsupported, 50, 0x808080u, nullptr}; },
     [](LmvParam &a, const LmvParam &u) {
         TakeLevel(a.eyeColor.level, u.eyeColor.level);
         TakeColour(a.eyeColor.colour, u.eyeColor.colour);
         a.eyeColor.model = u.eyeColor.model;
     },
     [](const LmvParam &p) {
         _LogPrintf("----%2d, Final eEyeColor=%08x,Level=%d,color=%0x,model=%0x\n", 11, p.eyeColor.state,
                    p.eyeColor.level, p.eyeColor.colour, Hex(p.eyeColor.model));
     }},
    {12, "eContactLen", [](LmvParam &p) -> LmvStateWord & { return p.contactLen.state; }, LmvKeyPtNeed::k16, true,
     [](LmvParam &p) { p.contactLen = {kAllUnsupported, 50, nullptr}; },
     [](LmvParam &a, const LmvParam &u) {
         TakeLevel(a.contactLen.level, u.contactLen.level);
         // The model has no keep value: level -1 with a null model leaves the level as it was and
         // the model empty.
         a.contactLen.model = u.contactLen.model;
     },
     [](const LmvParam &p) {
         _LogPrintf("----%2d, Final eContactLen=%08x,Level=%d,model=%0x\n", 12, p.contactLen.state,
                    p.contactLen.level, Hex(p.contactLen.model));
     }},
    {13, "eCatchLight", [](LmvParam &p) -> LmvStateWord & { return p.catchLight.state; }, LmvKeyPtNeed::k16, true,
     [](LmvParam &p) { p.catchLight = {kAllUnsupported, 50, nullptr}; },
     [](LmvParam &a, const LmvParam &u) {
         TakeLevel(a.catchLight.level, u.catchLight.level);
         a.catchLight.model = u.catchLight.model;
     },
     [](const LmvParam &p) {
         _LogPrintf("----%2d, Final eCatchLight=%08x,Level=%d, model=%0x\n", 13, p.catchLight.state,
                    p.catchLight.level, Hex(p.catchLight.model));
     }},
    {14, "eEyeLiner", [](LmvParam &p) -> LmvStateWord & { return p.eyeLiner.state; }, LmvKeyPtNeed::k95, true,
     [](LmvParam &p) { p.eyeLiner = {kAllUnsupported, 50, 0x1E2229u, nullptr, 0, nullptr}; },
     [](LmvParam &a, const LmvParam &u) {
         // Level and colour sit in the group both liner rows share, but they are merged in this
         // row alone; the eEyeLowerLiner row merges just its own model.
         TakeLevel(a.eyeLiner.level, u.eyeLiner.level);
         TakeColour(a.eyeLiner.colour, u.eyeLiner.colour);
         TakeModelIfSet(a.eyeLiner.upperModel, u.eyeLiner.upperModel);
     },
     [](const LmvParam &p) {
         // One line covers both states and both models, which is why the lower row has no printer.
         _LogPrintf("----%2d, Final eEyeLiner=%08x,eEyeLowerLiner=%08x,Level=%d,color=%0x,upper=%0x,lower=%0x\n", 14,
                    p.eyeLiner.state, p.eyeLiner.lowerState, p.eyeLiner.level, p.eyeLiner.colour,
                    Hex(p.eyeLiner.upperModel), Hex(p.eyeLiner.lowerModel));
     }},
    {14, "eEyeLowerLiner", [](LmvParam &p) -> LmvStateWord & { return p.eyeLiner.lowerState; }, LmvKeyPtNeed::k95,
     true, [](LmvParam &) {},  // defaults come with the liner's group
     [](LmvParam &a, const LmvParam &u) { TakeModelIfSet(a.eyeLiner.lowerModel, u.eyeLiner.lowerModel); },
     nullptr},
    {15, "eEyeShadow", [](LmvParam &p) -> LmvStateWord & { return p.eyeShadow.state; }, LmvKeyPtNeed::k95, true,
     [](LmvParam &p) {
         // All four levels start at 50 while the count is 1. When an update raises the count but
         // sends a negative level, the 50 already there stands. The spare colours start at 0.
         p.eyeShadow = {kAllUnsupported, {{50, 50, 50, 50}, 1}, {{0x45423Eu, 0, 0, 0}, 1}, nullptr, {{0, 0, 0, 0}, 0},
                        nullptr, 0, 0};
     },
     [](LmvParam &a, const LmvParam &u) {
         TakeLevels(a.eyeShadow.levels, u.eyeShadow.levels);
         // This comes before the sparkle loop, which runs to the colour count: with the clamp done
         // here the index stays below 4.
         TakeColours(a.eyeShadow.colours, u.eyeShadow.colours);
         a.eyeShadow.model = u.eyeShadow.model;
         // One sparkle level per colour; the sparkle list's own count is not read.
         for (int32_t i = 0; i < a.eyeShadow.colours.count; ++i)
             TakeLevel(a.eyeShadow.sparkleLevels.level[i], u.eyeShadow.sparkleLevels.level[i]);
         a.eyeShadow.sparkleModel = u.eyeShadow.sparkleModel;
         TakeLevel(a.eyeShadow.glitterLevel, u.eyeShadow.glitterLevel);
         a.eyeShadow.reserved = u.eyeShadow.reserved;
     },
     [](const LmvParam &p) {
         _LogPrintf("----%2d, Final eEyeShadow=%08x,Levelnum=%d,colornum=%d,model=%0x\n", 15, p.eyeShadow.state,
                    p.eyeShadow.levels.count, p.eyeShadow.colours.count, Hex(p.eyeShadow.model));
     }},
    {16, "eEyeLash", [](LmvParam &p) -> LmvStateWord & { return p.eyeLash.state; }, LmvKeyPtNeed::k95, true,
     [](LmvParam &p) { p.eyeLash = {kAllUnsupported, 50, 0x30394Au, nullptr, 0, nullptr}; },
     [](LmvParam &a, const LmvParam &u) {
         TakeLevel(a.eyeLash.level, u.eyeLash.level);
         TakeColour(a.eyeLash.colour, u.eyeLash.colour);
         // Null keeps the upper model, and the lower one is left to the eEyeLowerLash row, which
         // treats null the same way.
         TakeModelIfSet(a.eyeLash.upperModel, u.eyeLash.upperModel);
     },
     [](const LmvParam &p) {
         _LogPrintf(
             "----%2d, Final eEyeLash=%08x, eEyeLowerLash=%08x, Level=%d,color=%0x,upper=%0x, lower=%0x\n", 16,
             p.eyeLash.state, p.eyeLash.lowerState, p.eyeLash.level, p.eyeLash.colour, Hex(p.eyeLash.upperModel),
             Hex(p.eyeLash.lowerModel));
     }},
    {16, "eEyeLowerLash", [](LmvParam &p) -> LmvStateWord & { return p.eyeLash.lowerState; }, LmvKeyPtNeed::k95,
     true, [](LmvParam &) {},  // defaults come with the lash's group
     [](LmvParam &a, const LmvParam &u) { TakeModelIfSet(a.eyeLash.lowerModel, u.eyeLash.lowerModel); }, nullptr},
    {17, "eBlush", [](LmvParam &p) -> LmvStateWord & { return p.blush.state; }, LmvKeyPtNeed::k16, true,
     [](LmvParam &p) { p.blush = {kAllUnsupported, {{50, 50, 50, 50}, 1}, {{0xFE3B5Du, 0, 0, 0}, 1}, nullptr}; },
     [](LmvParam &a, const LmvParam &u) {
         // The two counts are not tied to each other: 2 levels with 3 colours are stored just so.
         TakeLevels(a.blush.levels, u.blush.levels);
         TakeColours(a.blush.colours, u.blush.colours);
         a.blush.model = u.blush.model;
     },
     [](const LmvParam &p) {
         _LogPrintf("----%2d, Final eBlush=%08x,Levelnum=%d,colornum=%d,model=%0x\n", 17, p.blush.state,
                    p.blush.levels.count, p.blush.colours.count, Hex(p.blush.model));
     }},
    {18, "eLipstick", [](LmvParam &p) -> LmvStateWord & { return p.lipstick.state; }, LmvKeyPtNeed::k95, true,
     [](LmvParam &p) { p.lipstick = {kAllUnsupported, 50, 0, 0x6278DFu}; },
     [](LmvParam &a, const LmvParam &u) {
         // The level starts at 50 and the gloss level at 0. Each is merged by itself, so the gloss
         // can be changed with level -1.
         TakeLevel(a.lipstick.level, u.lipstick.level);
         TakeLevel(a.lipstick.glossLevel, u.lipstick.glossLevel);
         TakeColour(a.lipstick.colour, u.lipstick.colour);
     },
     [](const LmvParam &p) {
         _LogPrintf("----%2d, Final eLipstick=%08x,Level=%d,Gloss Level=%d,color=%0x\n", 18, p.lipstick.state,
                    p.lipstick.level, p.lipstick.glossLevel, p.lipstick.colour);
     }},
    {19, "eLipTattoos", [](LmvParam &p) -> LmvStateWord & { return p.lipTattoos.state; }, LmvKeyPtNeed::k95, true,
     [](LmvParam &p) { p.lipTattoos = {0, 50, nullptr}; },
     [](LmvParam &a, const LmvParam &u) {
         // This feature starts with state 0 and not kAllUnsupported, while level and model merge
         // as in the eContactLen row.
         TakeLevel(a.lipTattoos.level, u.lipTattoos.level);
         a.lipTattoos.model = u.lipTattoos.model;
     },
     [](const LmvParam &p) {
         _LogPrintf("----%2d, Final eLipTattoos=%08x,Level=%d,model=%0x\n", 19, p.lipTattoos.state,
                    p.lipTattoos.level, Hex(p.lipTattoos.model));
     }},
    {20, "eNoseHighlight", [](LmvParam &p) -> LmvStateWord & { return p.noseHighlight.state; }, LmvKeyPtNeed::k95,
     true, [](LmvParam &p) { p.noseHighlight = {kAllUnsupported, 50}; },
     [](LmvParam &a, const LmvParam &u) { TakeLevel(a.noseHighlight.level, u.noseHighlight.level); },
     [](const LmvParam &p) {
         _LogPrintf("----%2d, Final eNoseHighlight=%08x,Level=%d\n", 20, p.noseHighlight.state,
                    p.noseHighlight.level);
     }},
    {21, "eEyeEnlargment", [](LmvParam &p) -> LmvStateWord & { return p.eyeEnlargment.state; }, LmvKeyPtNeed::k4,
     true, [](LmvParam &p) { p.eyeEnlargment = {kAllUnsupported, 50}; },
     [](LmvParam &a, const LmvParam &u) { TakeLevel(a.eyeEnlargment.level, u.eyeEnlargment.level); },
     [](const LmvParam &p) {
         _LogPrintf("----%2d, Final eEyeEnlargment=%08x,Level=%d\n", 21, p.eyeEnlargment.state,
                    p.eyeEnlargment.level);
     }},
    {22, "eSmileDefine", [](LmvParam &p) -> LmvStateWord & { return p.smileDefine.state; }, LmvKeyPtNeed::k4, true,
     [](LmvParam &p) { p.smileDefine = {kAllUnsupported, 50}; },
     [](LmvParam &a, const LmvParam &u) { TakeLevel(a.smileDefine.level, u.smileDefine.level); },
     [](const LmvParam &p) {
         _LogPrintf("----%2d, Final eSmileDefine=%08x,Level=%d\n", 22, p.smileDefine.state, p.smileDefine.level);
     }},
    {23, "eCheekLift", [](LmvParam &p) -> LmvStateWord & { return p.cheekLift.state; }, LmvKeyPtNeed::k95, true,
     [](LmvParam &p) { p.cheekLift = {kAllUnsupported, 50}; },
     [](LmvParam &a, const LmvParam &u) { TakeLevel(a.cheekLift.level, u.cheekLift.level); },
     [](const LmvParam &p) {
         _LogPrintf("----%2d, Final eCheekLift=%08x,Level=%d\n", 23, p.cheekLift.state, p.cheekLift.level);
     }},
    {24, "eSlenderFace", [](LmvParam &p) -> LmvStateWord & { return p.slenderFace.state; }, LmvKeyPtNeed::k4, true,
     [](LmvParam &p) { p.slenderFace = {kAllUnsupported, 30}; },
     [](LmvParam &a, const LmvParam &u) { TakeLevel(a.slenderFace.level, u.slenderFace.level); },
     [](const LmvParam &p) {
         _LogPrintf("----%2d, Final eSlenderFace=%08x,Level=%d\n", 24, p.slenderFace.state, p.slenderFace.level);
     }},
};

namespace {

// p starts all zero, so fields that no row sets stay zero or null. The two lower rows have empty
// setters and rely on the liner and lash rows writing the whole group, lower state and lower model
// included.
constexpr LmvParam MakeDefaults() {
    LmvParam p{};
    for (const LmvFeatureRow &row : kLmvFeatureTable) row.setDefault(p);
    return p;
}

// Built once at compile time from the rows.
constexpr LmvParam kDefaults = MakeDefaults();
// slenderFace belongs to the last row, so its level of 30 shows that the loop reached the end of
// the table. The eye-shadow count checks a value deep inside the nested braces.
static_assert(kDefaults.slenderFace.level == 30 && kDefaults.eyeShadow.colours.count == 1);
// These two features start at state 0, where the other rows that set a main state use
// kAllUnsupported. Changing either default stops the build.
static_assert(kDefaults.skinColor.state == 0 && kDefaults.lipTattoos.state == 0);

}  // namespace

// Everything but skinColor is taken from src. The struct copy writes that member too, so dst's own
// value is saved before it and put back after. Models are copied as pointers, so both structs then
// refer to the same ones.
void _ParamCopy(const LmvParam *src, LmvParam *dst) {
    const LmvModelParam keep = dst->skinColor;
    *dst = *src;
    dst->skinColor = keep;
}

void _ParamSetDefault(LmvParam *out) {
    *out = LmvParam{};
    // _ParamCopy keeps the target's skinColor, so the clearing above is needed: without it an
    // earlier value would survive a reset. After it the kept value is all zero, the same as
    // kNoModel.
    _ParamCopy(&kDefaults, out);
}
