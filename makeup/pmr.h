// The makeup engine's entry points as the engine interface calls them.
#ifndef TERNAVO_MAKEUP_PMR_H
#define TERNAVO_MAKEUP_PMR_H

#include <stddef.h>
#include <stdint.h>

#include "engine/lumivelle.h"
#include "makeup/toolkit/pmr_format.h" /* PmrImage */

#ifdef __cplusplus
extern "C" {
#endif


// Declares the C interface to a face makeup engine that callers hold only by pointer. Setters
// leave the input image, face points, templates and settings in the engine between
// PMR_InitialEngine and PMR_UninitialEngine. Effect calls carry only the image to draw on, so
// whatever else they use has to be stored first. Templates arrive singly through the model setters
// or together through PMR_SetModelData, and both ways lead to the same slots.
typedef struct PmrIrisCircle {
    int32_t x, y, r;
} PmrIrisCircle;

// Left incomplete here because pmr_engine.h, which defines the struct, includes this header; C
// callers can pass the pointer but not read its fields.
typedef struct PmrEngine PmrEngine;

const LmvVersion *PMR_GetVersion(void);
// PMR_UninitialEngine takes no pool, so the pool given here must outlive the engine.
int32_t PMR_InitialEngine(MemPool *mem, PmrEngine **out);
void PMR_UninitialEngine(PmrEngine *engine);
// The engine owns its descriptor but not the pixels, which the caller must keep valid while the
// engine uses them.
int32_t PMR_SetInputImage(PmrEngine *engine, const PmrImage *image);
int32_t PMR_EnableAdaptiveLipMask(PmrEngine *engine, int32_t enable);
// Planes and anchors are stored as pointers into `data`, so the buffer must outlive their use;
// colours are copied. A size of 0 or less returns 0 even with null data. LMV_ERR_INVALID_PARAM
// does not mean that nothing changed: records before a structural fault stay, and a record that
// fails validation is skipped while later ones still apply.
int32_t PMR_SetModelData(PmrEngine *engine, const uint8_t *data, int32_t size);
int32_t PMR_SetInputFaceOutline(PmrEngine *engine, const LmvPoint *points, int32_t count);
int32_t PMR_SetLipKeyPts(PmrEngine *engine, const LmvPointGroup *upper, const LmvPointGroup *lower,
                         int32_t mode);
int32_t PMR_IrisDetect(PmrEngine *engine, PmrIrisCircle *left, PmrIrisCircle *right);
int32_t PMR_SetInputIrisCircle(PmrEngine *engine, const PmrIrisCircle *left,
                               const PmrIrisCircle *right);
int32_t PMR_GetEyeMasks(PmrEngine *engine, LmvMask *left, LmvMask *right);
int32_t PMR_GetLipMask(PmrEngine *engine, LmvMask *out);
int32_t PMR_GetBrowCurves(PmrEngine *engine, LmvPointGroup *left, LmvPointGroup *right);

/* Effects: draw in place on `image`; the two trailing words are not read. */
int32_t PMR_Eyebrow(PmrEngine *engine, const PmrImage *image, int32_t, int32_t);
int32_t PMR_IrisColor(PmrEngine *engine, const PmrImage *image, int32_t, int32_t);
int32_t PMR_ContactLen(PmrEngine *engine, const PmrImage *image, int32_t, int32_t);
int32_t PMR_CatchLight(PmrEngine *engine, const PmrImage *image, int32_t, int32_t);
int32_t PMR_EyeLine(PmrEngine *engine, const PmrImage *image, int32_t, int32_t);
int32_t PMR_EyeShadow(PmrEngine *engine, const PmrImage *image, int32_t, int32_t);
int32_t PMR_EyeLash(PmrEngine *engine, const PmrImage *image, int32_t, int32_t);
int32_t PMR_Blush(PmrEngine *engine, const PmrImage *image, int32_t, int32_t);
int32_t PMR_LipStick(PmrEngine *engine, const PmrImage *image, int32_t, int32_t);
int32_t PMR_LipTattoos(PmrEngine *engine, const PmrImage *image, int32_t, int32_t);

/* Scalar setters: store the value for the next effect call. */
int32_t PMR_SetEyebrowIntensity(PmrEngine *engine, int32_t value);
int32_t PMR_SetEyebrowThickness(PmrEngine *engine, int32_t value);
int32_t PMR_SetEyeBrowColor(PmrEngine *engine, int32_t value);
int32_t PMR_SetIrisIntensity(PmrEngine *engine, int32_t value);
int32_t PMR_SetIrisColor(PmrEngine *engine, int32_t value);
int32_t PMR_SetContactLenIntensity(PmrEngine *engine, int32_t value);
int32_t PMR_SetLightIntensity(PmrEngine *engine, int32_t value);
int32_t PMR_SetEyeLineIntensity(PmrEngine *engine, int32_t value);
int32_t PMR_SetEyeLineColor(PmrEngine *engine, int32_t value);
int32_t PMR_EnableLowerEyeLine(PmrEngine *engine, int32_t value);
int32_t PMR_SetEyeShadowIntensity(PmrEngine *engine, int32_t value);
int32_t PMR_SetEyeGlitterIntensity(PmrEngine *engine, int32_t value);
int32_t PMR_SetEyeLashIntensity(PmrEngine *engine, int32_t value);
int32_t PMR_SetEyeLashColor(PmrEngine *engine, int32_t value);
int32_t PMR_EnableLowerEyeLash(PmrEngine *engine, int32_t value);
int32_t PMR_SetBlushIntensity(PmrEngine *engine, int32_t value);
int32_t PMR_SetLipStickIntensity(PmrEngine *engine, int32_t value);
int32_t PMR_SetLipGlossIntensity(PmrEngine *engine, int32_t value);
int32_t PMR_SetLipSmoothIntensity(PmrEngine *engine, int32_t value);
int32_t PMR_SetLipStickColor(PmrEngine *engine, int32_t value);
int32_t PMR_SetLipTattoosIntensity(PmrEngine *engine, int32_t value);

/* List setters: the first n values (at most 4); n is the shared layer count. */
int32_t PMR_SetEyeShadowMultiIntensity(PmrEngine *engine, const int32_t *values, int32_t n);
// Shadow colours, shadow intensities and sparkle intensities share one layerCount. A type 7 stream
// record also replaces it: 6 colours store 4, and none sets it to 0.
int32_t PMR_SetEyeShadowMultiColor(PmrEngine *engine, const int32_t *values, int32_t n);
int32_t PMR_SetEyeSparkleMultiIntensity(PmrEngine *engine, const int32_t *values, int32_t n);
// Blush has its own layerCount, which a type 0 stream record overwrites together with the colours.
int32_t PMR_SetBlushMultiIntensity(PmrEngine *engine, const int32_t *values, int32_t n);
int32_t PMR_SetBlushMultiColor(PmrEngine *engine, const int32_t *values, int32_t n);

/* Model setters: copy the record and convert its image part. */
int32_t PMR_SetEyeBrowModel(PmrEngine *engine, const PmrModel *model);
// Only the record is copied; its pixels and anchors remain the caller's and must stay valid while
// the slot refers to them.
int32_t PMR_SetIrisModel(PmrEngine *engine, const PmrModel *model);
int32_t PMR_SetLightShape(PmrEngine *engine, const PmrModel *model);
int32_t PMR_SetUpperEyeLineModel(PmrEngine *engine, const PmrModel *model);
int32_t PMR_SetLowerEyeLineModel(PmrEngine *engine, const PmrModel *model);
int32_t PMR_SetEyeShadowModel(PmrEngine *engine, const PmrModel *model);
int32_t PMR_SetEyeSparkleModel(PmrEngine *engine, const PmrModel *model);
int32_t PMR_SetUpperEyeLashModel(PmrEngine *engine, const PmrModel *model);
int32_t PMR_SetLowerEyeLashModel(PmrEngine *engine, const PmrModel *model);
int32_t PMR_SetBlushModel(PmrEngine *engine, const PmrModel *model);
int32_t PMR_SetLipTattoosModel(PmrEngine *engine, const PmrModel *model);
// A type 1 stream record replaces only the lens model, so `actual` keeps its earlier value.
int32_t PMR_SetLenModel(PmrEngine *engine, const PmrModel *model, int32_t actual);

#ifdef __cplusplus
}

// These offsets need 8-byte pointers: four planes fill bytes 16 to 47 and four pitches 48 to 63.
// Format 20 uses all four, as 20 & 15 = 4.
static_assert(sizeof(PmrImage) == 64 && offsetof(PmrImage, plane) == 16 &&
                  offsetof(PmrImage, pitch) == 48,
              "PmrImage layout");
// The anchors start at 64, just where a PmrImage ends; the count at 72 and 4 bytes of padding make
// 80.
static_assert(sizeof(PmrModel) == 80 && offsetof(PmrModel, anchors) == 64 &&
                  offsetof(PmrModel, anchorCount) == 72,
              "PmrModel layout");
static_assert(offsetof(PmrModel, plane) == offsetof(PmrImage, plane) &&
                  offsetof(PmrModel, pitch) == offsetof(PmrImage, pitch),
              "a template's image part is laid out as PmrImage");
#endif

#endif
