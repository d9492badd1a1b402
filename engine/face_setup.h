// Face setup shared by the reset, the update and processing: orientation
// codes, the mapping between caller-visible key-point groups and the
// internal slot sets, and feeding the per-face skin and makeup engines.
#ifndef TERNAVO_ENGINE_FACE_SETUP_H
#define TERNAVO_ENGINE_FACE_SETUP_H

#include <stdint.h>

#include "engine/engine.h"

// Orientation code of a roll angle in degrees (0 for angles not in the table).
LmvOrientation _OrientationFromRoll(int32_t roll);

// Caller groups into internal slots; slots no group covers keep their values.
void _KeyPtsFromCaller(const LmvFaceKeyPoints *src, LmvKeyPtSet *dst);
// Internal slots into the groups _AllocCallerKeyPts prepared (each group
// written only up to its own count).
void _KeyPtsToCaller(const LmvKeyPtSet *src, LmvFaceKeyPoints *dst);
// 1 when the record's first two points differ, 0 otherwise or without points.
int32_t _HasKeyPoints(const LmvFaceKeyPoints *record);

// Re-feeds the skin engine of `face` with the image: one face per engine, or
// slot 0 with every face in all-faces mode. 0; -2 for a null engine or an
// image that is not a valid processing image.
int32_t _UpdateFaceEngines(LmvEngine *engine, const LmvImage *image, int32_t face);

// The skin-engine face list of one face, or of every face (all-faces mode);
// the groups point at the engine's key points.
struct LmvSkinFaces {
    LmvPointGroup groups[kLmvMaxFaces];
    MrvFaceList list;
};
void _SkinFacesOf(LmvEngine *engine, int32_t face, LmvSkinFaces *out);
void _SkinFacesAll(LmvEngine *engine, LmvSkinFaces *out);
// The skin-engine configuration the reset flags ask for.
MrvConfig _SkinConfigOf(uint32_t flags);

// Iris detection of one face into irisBlock[face]; returns the detector's code.
int32_t _DetectIris(LmvEngine *engine, int32_t face);

// "Error: %s=%d!!!\n" when rc is not 0; returns rc.
int32_t _LogFailure(const char *name, int32_t rc);

#endif
