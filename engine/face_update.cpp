// LMV_UpdateFaceInfo: new key points (and irises) for a range of faces
// without a full reset, e.g. on the next frame of a video.
#include "engine/face_setup.h"
#include "engine/image_records.h"
#include "engine/log.h"
#include "engine/param.h"

namespace {

void CompareFaces(const LmvEngine *engine, const LmvFaces *faces) {
    if (faces->count != engine->faceCount) {
        _LogPrintf("The face number is not equal to the number in LMV_ResetFaceInImage\n");
        return;
    }
    const LmvRect &a = faces->rect[0], &b = engine->rect[0];
    if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom)
        _LogPrintf("Don't support for face zoom or tuned\n");
}

int32_t ApplyUpdate(LmvEngine *engine, const LmvImage *image, const LmvFaceUpdate *update) {
    if (update->keyPoints == nullptr) return LMV_ERR_NO_KEYPOINTS;
    const int64_t first = update->firstFace, end = first + update->count;
    if (first < 0 || update->count < 0 || end > engine->faceCount) return LMV_ERR_FACE_RANGE;
    const int32_t firstFace = update->firstFace, lastFace = static_cast<int32_t>(end);
    // The makeup engines read the update's frame, not the reset's, whose
    // pixels a video host has typically freed by now. A face whose engine
    // cannot take it keeps its circles.
    bool keepCircles[kLmvMaxFaces] = {};
    if (image != nullptr && _CheckHostImage(image) == 0) {
        PmrImage makeupImage;
        _ConvertImageForPmr(&makeupImage, image);
        for (int32_t f = firstFace; f < lastFace; ++f)
            keepCircles[f] = _LogFailure("PMR_SetInputImage", PMR_SetInputImage(engine->pmr[f], &makeupImage)) != 0;
    }
    for (int32_t f = firstFace; f < lastFace; ++f) {
        if (_HasKeyPoints(&update->keyPoints[f]) != 0) {
            _KeyPtsFromCaller(&update->keyPoints[f], &engine->keyPts[f]);
            _UpdateFaceEngines(engine, image, f);
            // The makeup engine gets the new outline before its irises are
            // detected again, as at the reset.
            _LogFailure("PMR_SetInputFaceOutline",
                        PMR_SetInputFaceOutline(engine->pmr[f], engine->keyPts[f].pt, engine->keyPts[f].count));
        } else {
            engine->keyPts[f].count = 0;
            _SetFeatureAvailability(engine->keyPts, &engine->param, f);
        }
    }
    if (update->iris != nullptr) {
        for (int32_t f = firstFace; f < lastFace; ++f) engine->irisBlock[f] = update->iris[f];
        return 0;
    }
    for (int32_t f = firstFace; f < lastFace; ++f) {
        if (keepCircles[f]) continue;
        _LogPrintf(_DetectIris(engine, f) != 0 ? "----No Iris Detect! \n" : "----Found Iris ! \n");
    }
    return 0;
}

}  // namespace

int32_t LMV_UpdateFaceInfo(LmvEngine *engine, const LmvImage *image, const LmvFaces *faces,
                           const LmvFaceUpdate *update, const LmvParam *newParams, LmvParam *paramsOut,
                           LmvOutInfo *outInfo) {
    _LogPrintf("\n=============LMV_UpdateFaceInfo============\n");
    if (engine == nullptr) return 0;
    if (faces != nullptr) CompareFaces(engine, faces);
    if (update != nullptr) {
        const int32_t rc = ApplyUpdate(engine, image, update);
        if (rc != 0) return rc;
    }
    if (newParams != nullptr) _ParamUpdate(&engine->param, newParams, 0, engine->faceCount, engine->model);
    if (paramsOut != nullptr) *paramsOut = engine->param;
    if (outInfo != nullptr) {
        outInfo->keyPoints = engine->keyPtBlock;
        outInfo->iris = engine->irisBlock;
        outInfo->faceCount = engine->outFaceCount;
    }
    return 0;
}
