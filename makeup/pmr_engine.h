// The makeup engine's record per face: its pool, input descriptor, face
// geometry, iris state, caches of masks and curves, and the settings of the
// ten effects. The record owns every buffer it points to except the input
// image's pixels and the templates' pixels and anchors.
#ifndef TERNAVO_MAKEUP_PMR_ENGINE_H
#define TERNAVO_MAKEUP_PMR_ENGINE_H

#include <stddef.h>
#include <stdint.h>

#include "makeup/pmr.h"
#include "makeup/toolkit/pmr_convert.h"
#include "memory/mem.h"

// Key points of one face as the makeup engine keeps them (filled by the
// face-outline and lip setters).
typedef struct PmrFaceGeometry {
    LmvPoint brows[2][3];    // left brow, then right
    int32_t browsSet;
    LmvPoint eyes[2][4];     // per eye: corner, upper lid, corner, lower lid
    int32_t eyesSet;
    LmvPoint cheeks[2][3];
    int32_t cheeksSet;
    LmvPoint lip6[6];        // outer corner, top, corner, bottom; inner upper, lower
    LmvPoint lip14[14];      // seven outer, seven inner
    int32_t jawSet;
    LmvPoint jaw[7];
    int32_t lipMode;         // 0 none, 2 six-point set, 3 fourteen-point set
    LmvPoint lipPointsOut[14];
    LmvRect eyeBox[2];       // right and bottom exclusive
} PmrFaceGeometry;

// Eye-patch frame: rotated along the eye line and scaled down, all 16.16.
typedef struct PmrEyeTransform {
    int32_t sin;
    int32_t cos;
    int32_t scale;     // image to frame, at most 65536
    int32_t invScale;  // 2^32 / scale, rounded
} PmrEyeTransform;

// One eye's patch in the eye-patch frame.
typedef struct PmrEyePatch {
    int32_t left, top, right, bottom;
    uint32_t *pixels;  // 0x00RRGGBB, rows right - left pixels apart
    uint8_t *eyeArea;  // eye-area mask sampled into the patch, or null
} PmrEyePatch;

// One eye's iris alpha plane in the eye-patch frame.
typedef struct PmrIrisMask {
    int32_t colourIris;  // 1 from the colour measure, 0 from darkness
    uint8_t *data;       // rows (right - left + 3) & ~3 bytes apart
    int32_t left, top, right, bottom;
} PmrIrisMask;

typedef struct PmrIrisState {
    PmrIrisCircle *circles;  // two (first eye, second eye), or null
    int32_t circlesGiven;    // 1 while the circles are the caller's
    PmrEyeTransform transform;
    PmrEyePatch *eyePatches;  // two, or null
    PmrIrisMask *irisMasks;   // two, or null
} PmrIrisState;

// Settings blocks; a model is empty while its format word is 0. The model
// type in the template stream is noted beside each.
typedef struct PmrShadowSettings {
    int32_t shadowIntensity[4];
    int32_t sparkleIntensity[4];
    int32_t glitterIntensity;
    PmrColor shadowColor[4];
    int32_t layerCount;
    PmrModel shadowModel;   // type 7
    PmrModel sparkleModel;  // type 9
    PmrModel glitterModel;  // type 8
} PmrShadowSettings;

typedef struct PmrLineSettings {
    int32_t intensity;
    PmrColor colour;
    PmrModel upperModel;  // type 5
    int32_t lowerEnable;
    PmrModel lowerModel;  // type 6
} PmrLineSettings;

typedef struct PmrLashSettings {
    int32_t intensity;
    PmrColor colour;
    PmrModel upperModel;  // type 3
    int32_t lowerEnable;
    PmrModel lowerModel;  // type 4
} PmrLashSettings;

typedef struct PmrBlushSettings {
    int32_t intensity[4];
    PmrColor colour[4];
    int32_t layerCount;
    PmrModel model;  // type 0
} PmrBlushSettings;

typedef struct PmrIrisColorSettings {
    int32_t intensity;
    PmrColor colour;
    PmrModel model;  // type 2
} PmrIrisColorSettings;

typedef struct PmrLensSettings {
    int32_t intensity;
    PmrModel model;  // type 1
    int32_t actual;
} PmrLensSettings;

typedef struct PmrCatchLightSettings {
    int32_t intensity;
    PmrModel shapeModel;  // type 12
} PmrCatchLightSettings;

typedef struct PmrLipSettings {
    int32_t lipStickIntensity;
    int32_t glossIntensity;
    int32_t smoothIntensity;
    PmrColor lipStickColor;
    PmrModel lipShapeModel;  // type 10
    PmrModel glossModel;     // type 15
    int32_t tattooIntensity;
    PmrModel tattooModel;    // type 11
} PmrLipSettings;

typedef struct PmrBrowSettings {
    int32_t intensity;
    int32_t thickness;
    LmvPointGroup browCurve[2];
    PmrModel model;  // type 13
    PmrColor colour;
    LmvMask browMask[2];
} PmrBrowSettings;

struct PmrEngine {
    MemPool *memHandle;
    PmrImage *input;  // engine-owned descriptor, format resolved; pixels not owned
    PmrFaceGeometry geometry;
    PmrIrisState iris;
    LmvMask eyeMask[2];
    int32_t eyeMaskMethod[2];  // 1 from the eye-area template; 0 until built
    LmvPointGroup eyeCurve[2];
    int32_t eyeCurveSplit[2];  // points of the upper-lid part
    PmrModel eyeAreaTemplate;  // type 14
    int32_t adaptiveLipMask;
    LmvMask lipMask;
    LmvMask lipMaskPlain;
    LmvPointGroup lipCurve[2];       // outer, inner; image pixels
    LmvPointGroup lipCurveFixed[2];  // outer, inner; 1/32768 pixel
    LmvPointGroup jawCurve;
    PmrShadowSettings shadow;
    PmrLineSettings line;
    PmrLashSettings lash;
    PmrBlushSettings blush;
    PmrIrisColorSettings irisColor;
    PmrLensSettings lens;
    PmrCatchLightSettings catchLight;
    PmrLipSettings lip;
    PmrBrowSettings brow;
    // Start of lipMask's block: the lipstick clips the cached record in place,
    // moving its data pointer past the cut rows and columns.
    uint8_t *lipMaskBase;
};

static_assert(alignof(PmrEngine) <= 8, "the pool hands out 8-aligned blocks");
static_assert(sizeof(PmrEyeTransform) == 16, "PmrEyeTransform layout");
static_assert(sizeof(PmrEyePatch) == 32 && offsetof(PmrEyePatch, pixels) == 16 &&
                  offsetof(PmrEyePatch, eyeArea) == 24,
              "PmrEyePatch layout");
static_assert(sizeof(PmrIrisMask) == 32 && offsetof(PmrIrisMask, data) == 8 &&
                  offsetof(PmrIrisMask, left) == 16,
              "PmrIrisMask layout");
static_assert(sizeof(PmrIrisCircle) == 12, "PmrIrisCircle layout");
static_assert(offsetof(PmrIrisState, transform) == 12 && offsetof(PmrIrisState, eyePatches) == 32 &&
                  sizeof(PmrIrisState) == 48,
              "PmrIrisState layout");
static_assert(offsetof(PmrFaceGeometry, lipMode) == offsetof(PmrFaceGeometry, jaw) + 7 * sizeof(LmvPoint),
              "PmrFaceGeometry order");
static_assert(offsetof(PmrEngine, input) == 8 && offsetof(PmrEngine, geometry) == 16,
              "PmrEngine order");

// Drop one iris cache each: free its buffers and block, leave the pointer
// null. Dropping the circles also clears circlesGiven.
void PmrIris_DropPatches(PmrEngine *engine);
void PmrIris_DropCircles(PmrEngine *engine);
void PmrIris_DropMasks(PmrEngine *engine);

// Frees the cached lip mask through its block start and clears the record;
// every drop and rebuild of lipMask goes through here.
void PmrLip_DropMask(PmrEngine *engine);

// Stores *in in *slot with its image format resolved.
void PmrModel_StoreResolved(PmrModel *slot, const PmrModel *in);

#endif
