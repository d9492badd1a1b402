// Setters of the effects' settings: they only store, and return 0, or -2 for
// a null engine.
#include <algorithm>

#include "makeup/model_slots.h"
#include "makeup/pmr_engine.h"
#include "makeup/toolkit/pmr_format.h"
#include "makeup/toolkit/model_validate.h"
#include "makeup/toolkit/pmr_plane.h"

namespace {

// Stores the caller's makeup settings in a PmrEngine: levels, colours, switches and models. The
// public functions are thin fronts, most of them stamped out by two macros, over three helpers
// that do the checking and writing: one for single values, one for per-layer lists, one for
// models. The eye shadow lists share one layer count and the blush lists another, so the latest
// list call decides it. A lip tattoo model is accepted only while geometry.lipMode is non-zero.
constexpr int32_t kLayers = 4;

// Scalar: stored unchecked.
template <typename Write>
int32_t StoreScalar(PmrEngine *engine, Write write) {
    if (engine == nullptr) return LMV_ERR_INVALID_PARAM;
    write(*engine);
    return 0;
}

// List: the first n values, at most the four an array holds; the count
// follows what was stored.
template <typename T>
int32_t StoreList(PmrEngine *engine, const int32_t *values, int32_t n, T *(*array)(PmrEngine &),
                  int32_t *(*count)(PmrEngine &)) {
    if (engine == nullptr) return LMV_ERR_INVALID_PARAM;
    // The count is tested before the pointer, so n = 0 with null values gives
    // PMR_ERR_BAD_LAYER_COUNT, not the parameter error.
    if (n < 1) return PMR_ERR_BAD_LAYER_COUNT;
    if (values == nullptr) return LMV_ERR_INVALID_PARAM;
    // A longer list is cut without an error: n = 6 stores four values and still returns 0. The
    // target array must have room for kLayers entries.
    const int32_t stored = std::min(n, kLayers);
    T *dst = array(*engine);
    // Entries past the stored ones keep their old values: a list of 2 rewrites entries 0 and 1 and
    // leaves 2 and 3. The cast serves the colour lists, where T is PmrColor.
    for (int32_t i = 0; i < stored; ++i) dst[i] = static_cast<T>(values[i]);
    *count(*engine) = stored;
    return 0;
}

// One count serves shadow levels, shadow colours and sparkle levels: three colours followed by two
// levels leave it at 2, though three colours were written.
int32_t *ShadowCount(PmrEngine &e) { return &e.shadow.layerCount; }
int32_t *BlushCount(PmrEngine &e) { return &e.blush.layerCount; }

// Model: validated once, then copied with its format resolved; a refused
// model leaves the slot as it was.
int32_t StoreModel(PmrEngine *engine, const PmrModel *model, PmrModelType type) {
    if (engine == nullptr || model == nullptr) return LMV_ERR_INVALID_PARAM;
    // The table is indexed by the model type, so its rows must stay in the order of PmrModelType.
    const PmrModelSlot &slot = kPmrModelSlots[type];
    // The smallest pitch allowed depends on the slot's stride, so the row is looked up first. Any
    // non-zero result of the validation reaches the caller as LMV_ERR_INVALID_PARAM.
    if (PmrModel_Validate(model, PmrModel_MinPitch(model, slot.stride)) != 0) return LMV_ERR_INVALID_PARAM;
    PmrModel_StoreResolved(slot.slot(*engine), model);
    return 0;
}

}  // namespace

// The cast to decltype(e.field) lets one macro serve members of different types; field may be a
// nested path such as brow.intensity.
#define PMR_SCALAR_SETTER(Name, field)                                                         \
    int32_t Name(PmrEngine *engine, int32_t value) {                                           \
        return StoreScalar(engine, [value](PmrEngine &e) { e.field = static_cast<decltype(e.field)>(value); }); \
    }
PMR_SCALAR_SETTER(PMR_SetEyebrowIntensity, brow.intensity)
PMR_SCALAR_SETTER(PMR_SetEyebrowThickness, brow.thickness)
PMR_SCALAR_SETTER(PMR_SetEyeBrowColor, brow.colour)
PMR_SCALAR_SETTER(PMR_SetIrisIntensity, irisColor.intensity)
PMR_SCALAR_SETTER(PMR_SetIrisColor, irisColor.colour)
PMR_SCALAR_SETTER(PMR_SetContactLenIntensity, lens.intensity)
PMR_SCALAR_SETTER(PMR_SetLightIntensity, catchLight.intensity)
PMR_SCALAR_SETTER(PMR_SetEyeLineIntensity, line.intensity)
PMR_SCALAR_SETTER(PMR_SetEyeLineColor, line.colour)
PMR_SCALAR_SETTER(PMR_EnableLowerEyeLine, line.lowerEnable)
PMR_SCALAR_SETTER(PMR_SetEyeGlitterIntensity, shadow.glitterIntensity)
PMR_SCALAR_SETTER(PMR_SetEyeLashIntensity, lash.intensity)
PMR_SCALAR_SETTER(PMR_SetEyeLashColor, lash.colour)
PMR_SCALAR_SETTER(PMR_EnableLowerEyeLash, lash.lowerEnable)
PMR_SCALAR_SETTER(PMR_SetLipStickIntensity, lip.lipStickIntensity)
PMR_SCALAR_SETTER(PMR_SetLipGlossIntensity, lip.glossIntensity)
PMR_SCALAR_SETTER(PMR_SetLipSmoothIntensity, lip.smoothIntensity)
PMR_SCALAR_SETTER(PMR_SetLipStickColor, lip.lipStickColor)
PMR_SCALAR_SETTER(PMR_SetLipTattoosIntensity, lip.tattooIntensity)
PMR_SCALAR_SETTER(PMR_EnableAdaptiveLipMask, adaptiveLipMask)
#undef PMR_SCALAR_SETTER

// The single-level forms fill all four layers and leave the layer count.
int32_t PMR_SetEyeShadowIntensity(PmrEngine *engine, int32_t value) {
    // Overwrites levels set earlier by the list form: after a list of two, a value of 40 puts 40
    // in all four entries while the count stays 2.
    return StoreScalar(engine, [value](PmrEngine &e) { std::fill_n(e.shadow.shadowIntensity, kLayers, value); });
}

int32_t PMR_SetBlushIntensity(PmrEngine *engine, int32_t value) {
    return StoreScalar(engine, [value](PmrEngine &e) { std::fill_n(e.blush.intensity, kLayers, value); });
}

int32_t PMR_SetEyeShadowMultiIntensity(PmrEngine *engine, const int32_t *values, int32_t n) {
    // T is spelled out because a lambda does not convert to a function pointer while template
    // arguments are being deduced.
    return StoreList<int32_t>(engine, values, n, [](PmrEngine &e) { return e.shadow.shadowIntensity; }, ShadowCount);
}

int32_t PMR_SetEyeShadowMultiColor(PmrEngine *engine, const int32_t *values, int32_t n) {
    return StoreList<PmrColor>(engine, values, n, [](PmrEngine &e) { return e.shadow.shadowColor; }, ShadowCount);
}

int32_t PMR_SetEyeSparkleMultiIntensity(PmrEngine *engine, const int32_t *values, int32_t n) {
    return StoreList<int32_t>(engine, values, n, [](PmrEngine &e) { return e.shadow.sparkleIntensity; }, ShadowCount);
}

int32_t PMR_SetBlushMultiIntensity(PmrEngine *engine, const int32_t *values, int32_t n) {
    return StoreList<int32_t>(engine, values, n, [](PmrEngine &e) { return e.blush.intensity; }, BlushCount);
}

int32_t PMR_SetBlushMultiColor(PmrEngine *engine, const int32_t *values, int32_t n) {
    return StoreList<PmrColor>(engine, values, n, [](PmrEngine &e) { return e.blush.colour; }, BlushCount);
}

#define PMR_MODEL_SETTER(Name, type)                                                            \
    int32_t Name(PmrEngine *engine, const PmrModel *model) { return StoreModel(engine, model, type); }
PMR_MODEL_SETTER(PMR_SetEyeBrowModel, PMR_MODEL_BROW)
PMR_MODEL_SETTER(PMR_SetIrisModel, PMR_MODEL_IRIS)
PMR_MODEL_SETTER(PMR_SetLightShape, PMR_MODEL_LIGHT_SHAPE)
PMR_MODEL_SETTER(PMR_SetUpperEyeLineModel, PMR_MODEL_UPPER_LINE)
PMR_MODEL_SETTER(PMR_SetLowerEyeLineModel, PMR_MODEL_LOWER_LINE)
PMR_MODEL_SETTER(PMR_SetEyeShadowModel, PMR_MODEL_SHADOW)
PMR_MODEL_SETTER(PMR_SetEyeSparkleModel, PMR_MODEL_SPARKLE)
PMR_MODEL_SETTER(PMR_SetUpperEyeLashModel, PMR_MODEL_UPPER_LASH)
PMR_MODEL_SETTER(PMR_SetLowerEyeLashModel, PMR_MODEL_LOWER_LASH)
PMR_MODEL_SETTER(PMR_SetBlushModel, PMR_MODEL_BLUSH)
#undef PMR_MODEL_SETTER

int32_t PMR_SetLipTattoosModel(PmrEngine *engine, const PmrModel *model) {
    if (engine == nullptr) return LMV_ERR_INVALID_PARAM;
    // Tested before the model is looked at, so a null model also gives PMR_ERR_NO_KEYPOINTS while
    // lipMode is 0. The engine is read here, hence the separate null check above.
    if (engine->geometry.lipMode == 0) return PMR_ERR_NO_KEYPOINTS;
    return StoreModel(engine, model, PMR_MODEL_LIP_TATTOO);
}

int32_t PMR_SetLenModel(PmrEngine *engine, const PmrModel *model, int32_t actual) {
    const int32_t status = StoreModel(engine, model, PMR_MODEL_LENS);
    // Written only after the model was stored: a refused model leaves the old model and its actual
    // value together, and a null engine is not dereferenced.
    if (status == 0) engine->lens.actual = actual;
    return status;
}
