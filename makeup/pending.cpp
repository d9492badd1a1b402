// Makeup entry points that are declared but not implemented yet.
#include "engine/common.h"
#include "makeup/pmr.h"

int32_t PMR_InitialEngine(MemPool *, PmrEngine **out) {
    if (out != nullptr) *out = nullptr;
    return LMV_ERR_NOT_BUILT;
}
void PMR_UninitialEngine(PmrEngine *) {}
int32_t PMR_SetInputImage(PmrEngine *, const PmrImage *) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_EnableAdaptiveLipMask(PmrEngine *, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetModelData(PmrEngine *, const uint8_t *, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetInputFaceOutline(PmrEngine *, const LmvPoint *, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetLipKeyPts(PmrEngine *, const LmvPointGroup *, const LmvPointGroup *, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_IrisDetect(PmrEngine *, PmrIrisCircle *, PmrIrisCircle *) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetInputIrisCircle(PmrEngine *, const PmrIrisCircle *, const PmrIrisCircle *) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_GetEyeMasks(PmrEngine *, LmvMask *, LmvMask *) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_GetLipMask(PmrEngine *, LmvMask *) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_GetBrowCurves(PmrEngine *, LmvPointGroup *, LmvPointGroup *) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_Eyebrow(PmrEngine *, const PmrImage *, int32_t, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_IrisColor(PmrEngine *, const PmrImage *, int32_t, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_ContactLen(PmrEngine *, const PmrImage *, int32_t, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_CatchLight(PmrEngine *, const PmrImage *, int32_t, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_EyeLine(PmrEngine *, const PmrImage *, int32_t, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_EyeShadow(PmrEngine *, const PmrImage *, int32_t, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_EyeLash(PmrEngine *, const PmrImage *, int32_t, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_Blush(PmrEngine *, const PmrImage *, int32_t, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_LipStick(PmrEngine *, const PmrImage *, int32_t, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_LipTattoos(PmrEngine *, const PmrImage *, int32_t, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetEyebrowIntensity(PmrEngine *, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetEyebrowThickness(PmrEngine *, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetEyeBrowColor(PmrEngine *, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetIrisIntensity(PmrEngine *, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetIrisColor(PmrEngine *, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetContactLenIntensity(PmrEngine *, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetLightIntensity(PmrEngine *, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetEyeLineIntensity(PmrEngine *, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetEyeLineColor(PmrEngine *, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_EnableLowerEyeLine(PmrEngine *, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetEyeShadowIntensity(PmrEngine *, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetEyeGlitterIntensity(PmrEngine *, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetEyeLashIntensity(PmrEngine *, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetEyeLashColor(PmrEngine *, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_EnableLowerEyeLash(PmrEngine *, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetBlushIntensity(PmrEngine *, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetLipStickIntensity(PmrEngine *, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetLipGlossIntensity(PmrEngine *, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetLipSmoothIntensity(PmrEngine *, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetLipStickColor(PmrEngine *, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetLipTattoosIntensity(PmrEngine *, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetEyeShadowMultiIntensity(PmrEngine *, const int32_t *, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetEyeShadowMultiColor(PmrEngine *, const int32_t *, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetEyeSparkleMultiIntensity(PmrEngine *, const int32_t *, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetBlushMultiIntensity(PmrEngine *, const int32_t *, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetBlushMultiColor(PmrEngine *, const int32_t *, int32_t) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetEyeBrowModel(PmrEngine *, const PmrModel *) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetIrisModel(PmrEngine *, const PmrModel *) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetLightShape(PmrEngine *, const PmrModel *) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetUpperEyeLineModel(PmrEngine *, const PmrModel *) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetLowerEyeLineModel(PmrEngine *, const PmrModel *) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetEyeShadowModel(PmrEngine *, const PmrModel *) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetEyeSparkleModel(PmrEngine *, const PmrModel *) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetUpperEyeLashModel(PmrEngine *, const PmrModel *) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetLowerEyeLashModel(PmrEngine *, const PmrModel *) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetBlushModel(PmrEngine *, const PmrModel *) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetLipTattoosModel(PmrEngine *, const PmrModel *) { return LMV_ERR_NOT_BUILT; }
int32_t PMR_SetLenModel(PmrEngine *, const PmrModel *, int32_t) { return LMV_ERR_NOT_BUILT; }
