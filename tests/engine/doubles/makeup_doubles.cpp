// Doubles of the makeup engine's entry points.
#include "core/common.h"
#include "makeup/pmr.h"
#include "tests/engine/doubles/recorder.h"

namespace ternavo_test {
// ResetRecorder leaves this counter alone, so it runs on across tests in one program; a test that
// wants its own count has to compare with an earlier reading.
int g_makeupMade = 0;
int MakeupEnginesMade() { return g_makeupMade; }
}  // namespace ternavo_test

using namespace ternavo_test;

namespace {
// Only the addresses of these bytes matter: they serve as distinct handles. The index wraps, so
// the 4097th engine gets the same address as the first.
unsigned char g_handles[4096];
int g_next = 0;
constexpr LmvVersion kVersion = {1, 2, 0, 141, "Ternavo_Pigmora_1.2.0.141", "02/04/2013", TERNAVO_NOTICE};
}  // namespace

// This call is not recorded, so it does not appear in call sequences. The result points to a
// static object and stays valid.
const LmvVersion *PMR_GetVersion(void) { return &kVersion; }

int32_t PMR_InitialEngine(MemPool *mem, PmrEngine **out) {
    *out = reinterpret_cast<PmrEngine *>(&g_handles[(g_next++ % 4096)]);
    // The handle is stored and the count raised before the result is looked up, so a forced
    // failure still hands out a non-null handle and counts as made.
    ++g_makeupMade;
    return Record("PMR_InitialEngine", {Id(mem), Id(*out)});
}
// The forced result is dropped because the function returns nothing; forcing one for this name has
// no effect.
void PMR_UninitialEngine(PmrEngine *e) { Record("PMR_UninitialEngine", {Id(e)}); }
int32_t PMR_SetInputImage(PmrEngine *e, const PmrImage *img) {
    // The address of the first plane lets a test tell which buffer was passed, not just its
    // format. The image must not be null.
    return Record("PMR_SetInputImage", {Id(e), img->format, Id(img->plane[0])});
}
int32_t PMR_EnableAdaptiveLipMask(PmrEngine *e, int32_t v) { return Record("PMR_EnableAdaptiveLipMask", {Id(e), v}); }
int32_t PMR_SetModelData(PmrEngine *e, const uint8_t *d, int32_t n) { return Record("PMR_SetModelData", {Id(e), Id(d), n}); }
int32_t PMR_SetInputFaceOutline(PmrEngine *e, const LmvPoint *p, int32_t n) {
    // The first point is kept by value because the buffer behind the address may change before the
    // test looks. With n at 0 the points are not read and zeros are recorded.
    return Record("PMR_SetInputFaceOutline", {Id(e), Id(p), n, n > 0 ? p[0].x : 0, n > 0 ? p[0].y : 0});
}
int32_t PMR_SetLipKeyPts(PmrEngine *e, const LmvPointGroup *u, const LmvPointGroup *l, int32_t mode) {
    // Only the counts are kept, and both groups are dereferenced, so neither may be null.
    return Record("PMR_SetLipKeyPts", {Id(e), u->count, l->count, mode});
}
// The circles are fixed and are written even when a failure is forced. If the caller passes them
// on, PMR_SetInputIrisCircle records 10, 20, 3, 30, 40, 4, which shows that the detected values
// were used.
int32_t PMR_IrisDetect(PmrEngine *e, PmrIrisCircle *left, PmrIrisCircle *right) {
    *left = {10, 20, 3};
    *right = {30, 40, 4};
    return Record("PMR_IrisDetect", {Id(e)});
}
int32_t PMR_SetInputIrisCircle(PmrEngine *e, const PmrIrisCircle *l, const PmrIrisCircle *r) {
    return Record("PMR_SetInputIrisCircle", {Id(e), l->x, l->y, l->r, r->x, r->y, r->r});
}
// The getters here record the output pointers but write nothing through them, so the caller goes
// on with whatever those outputs held before.
int32_t PMR_GetEyeMasks(PmrEngine *e, LmvMask *l, LmvMask *r) { return Record("PMR_GetEyeMasks", {Id(e), Id(l), Id(r)}); }
int32_t PMR_GetLipMask(PmrEngine *e, LmvMask *out) { return Record("PMR_GetLipMask", {Id(e), Id(out)}); }
int32_t PMR_GetBrowCurves(PmrEngine *e, LmvPointGroup *l, LmvPointGroup *r) {
    return Record("PMR_GetBrowCurves", {Id(e), Id(l), Id(r)});
}

// The function name is also turned into the recorded string, so the two cannot drift apart. The
// image is read for its format and must not be null.
#define EFFECT(name) \
    int32_t name(PmrEngine *e, const PmrImage *img, int32_t a, int32_t b) { return Record(#name, {Id(e), img->format, a, b}); }
EFFECT(PMR_Eyebrow)
EFFECT(PMR_IrisColor)
EFFECT(PMR_ContactLen)
EFFECT(PMR_CatchLight)
EFFECT(PMR_EyeLine)
EFFECT(PMR_EyeShadow)
EFFECT(PMR_EyeLash)
EFFECT(PMR_Blush)
EFFECT(PMR_LipStick)
EFFECT(PMR_LipTattoos)

#define SCALAR(name) \
    int32_t name(PmrEngine *e, int32_t v) { return Record(#name, {Id(e), v}); }
SCALAR(PMR_SetEyebrowIntensity)
SCALAR(PMR_SetEyebrowThickness)
SCALAR(PMR_SetEyeBrowColor)
SCALAR(PMR_SetIrisIntensity)
SCALAR(PMR_SetIrisColor)
SCALAR(PMR_SetContactLenIntensity)
SCALAR(PMR_SetLightIntensity)
SCALAR(PMR_SetEyeLineIntensity)
SCALAR(PMR_SetEyeLineColor)
SCALAR(PMR_EnableLowerEyeLine)
SCALAR(PMR_SetEyeShadowIntensity)
SCALAR(PMR_SetEyeGlitterIntensity)
SCALAR(PMR_SetEyeLashIntensity)
SCALAR(PMR_SetEyeLashColor)
SCALAR(PMR_EnableLowerEyeLash)
SCALAR(PMR_SetBlushIntensity)
SCALAR(PMR_SetLipStickIntensity)
SCALAR(PMR_SetLipGlossIntensity)
SCALAR(PMR_SetLipSmoothIntensity)
SCALAR(PMR_SetLipStickColor)
SCALAR(PMR_SetLipTattoosIntensity)

// List setters record n and then the n values.
#define LIST(name)                                                          \
    int32_t name(PmrEngine *e, const int32_t *v, int32_t n) {               \
        return Record(#name, {Id(e), n, n > 0 ? v[0] : -1000, n > 1 ? v[1] : -1000, n > 2 ? v[2] : -1000, \
                              n > 3 ? v[3] : -1000});                       \
    }
LIST(PMR_SetEyeShadowMultiIntensity)
LIST(PMR_SetEyeShadowMultiColor)
LIST(PMR_SetEyeSparkleMultiIntensity)
LIST(PMR_SetBlushMultiIntensity)
LIST(PMR_SetBlushMultiColor)

#define MODEL(name) \
    int32_t name(PmrEngine *e, const PmrModel *m) { return Record(#name, {Id(e), Id(m)}); }
MODEL(PMR_SetEyeBrowModel)
MODEL(PMR_SetIrisModel)
MODEL(PMR_SetLightShape)
MODEL(PMR_SetUpperEyeLineModel)
MODEL(PMR_SetLowerEyeLineModel)
MODEL(PMR_SetEyeShadowModel)
MODEL(PMR_SetEyeSparkleModel)
MODEL(PMR_SetUpperEyeLashModel)
MODEL(PMR_SetLowerEyeLashModel)
MODEL(PMR_SetBlushModel)
MODEL(PMR_SetLipTattoosModel)
int32_t PMR_SetLenModel(PmrEngine *e, const PmrModel *m, int32_t actual) {
    // Written out by hand because the MODEL macro has no place for the third argument.
    return Record("PMR_SetLenModel", {Id(e), Id(m), actual});
}
