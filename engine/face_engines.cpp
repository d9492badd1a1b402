// Feeding the per-face skin and makeup engines: face lists, the skin-engine
// configuration, iris detection and the re-feed after an update.
#include "engine/face_setup.h"
#include "engine/image_records.h"
#include "engine/log.h"

int32_t _LogFailure(const char *name, int32_t rc) {
    if (rc != 0) _LogPrintf("Error: %s=%d!!!\n", name, rc);
    return rc;
}

MrvConfig _SkinConfigOf(uint32_t flags) {
    return (flags & LMV_FLAG_DLX_MASK) | (flags & LMV_FLAG_DLX_ENGINE) |
           ((flags & LMV_FLAG_ALL_FACES) != 0 ? MRV_CFG_ALL_FACES : 0u);
}

void _SkinFacesOf(LmvEngine *engine, int32_t face, LmvSkinFaces *out) {
    out->groups[0] = {engine->keyPts[face].pt, engine->keyPts[face].count};
    // The fifth word is reserved; it carries the configuration word.
    out->list = {&engine->rect[face], &engine->roll[face], out->groups, 1,
                 static_cast<int32_t>(engine->mrvConfig)};
}

void _SkinFacesAll(LmvEngine *engine, LmvSkinFaces *out) {
    for (int32_t f = 0; f < engine->faceCount; ++f) out->groups[f] = {engine->keyPts[f].pt, engine->keyPts[f].count};
    out->list = {engine->rect, engine->roll, out->groups, engine->faceCount, static_cast<int32_t>(engine->mrvConfig)};
}

int32_t _DetectIris(LmvEngine *engine, int32_t face) {
    PmrIrisCircle left = {0, 0, 0}, right = {0, 0, 0};
    const uint32_t start = _GetTickMs();
    const int32_t rc = _LogFailure("PMR_IrisDetect", PMR_IrisDetect(engine->pmr[face], &left, &right));
    // Whatever the detector wrote is kept, also on failure (it falls back to
    // the eye-box centres).
    engine->irisBlock[face] = {left.x, left.y, right.x, right.y, left.r, right.r};
    _LogPrintf("Face(%d) IrisDetect OK! time=%dms\n", face, static_cast<int32_t>(_GetTickMs() - start));
    return rc;
}

int32_t _UpdateFaceEngines(LmvEngine *engine, const LmvImage *image, int32_t face) {
    if (engine == nullptr || image == nullptr || _CheckHostImage(image) != 0) return LMV_ERR_INVALID_PARAM;
    MrvImage skinImage;
    _ConvertImageForMrv(&skinImage, image);
    LmvSkinFaces faces;
    // In all-faces mode slot 0 serves every face: it gets the whole list
    // again, or it would forget every face but the updated one.
    const bool allFaces = (engine->flags & LMV_FLAG_ALL_FACES) != 0;
    if (allFaces)
        _SkinFacesAll(engine, &faces);
    else
        _SkinFacesOf(engine, face, &faces);
    _LogFailure("MRV_SetInputImage", MRV_SetInputImage(engine->mrv[allFaces ? 0 : face], &skinImage, &faces.list));
    return 0;
}
