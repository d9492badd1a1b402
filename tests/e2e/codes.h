// The codes each public call may return, one list per export: the sweep,
// the end-to-end suite and the process fuzzer hold every result to these.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/lumivelle.h"

namespace ternavo_test {

// -1003: the skin-mask getter found no skin in the region asked for.
inline constexpr int32_t kErrNoSkin = -1003;
// The makeup engine's codes a getter passes on (no mask or curve built).
inline constexpr int32_t kMakeupNoMask = -1201;
inline constexpr int32_t kMakeupNoCurve = -1202;

struct ExportCodes {
    const char *name;
    std::initializer_list<int32_t> codes;
    bool Allows(int32_t rc) const {
        for (int32_t c : codes)
            if (c == rc) return true;
        return false;
    }
};

// create: the handle is written even with -201 (release it then).
inline constexpr ExportCodes kCreateCodes{"LMV_Create", {0, LMV_ERR_INVALID_PARAM, LMV_ERR_NO_MEMORY}};
// load: a template that cannot be made is dropped and logged, never failed;
// -4 for a null engine, record or stream.
inline constexpr int32_t kLoadNullArgument = -4;
inline constexpr ExportCodes kLoadCodes{"LMV_LoadParamFromConfig",
                                        {0, kLoadNullArgument, LMV_ERR_INVALID_PARAM, LMV_ERR_CONFIG_PARSE}};
inline constexpr ExportCodes kResetCodes{
    "LMV_ResetFaceInImage",
    {0, LMV_ERR_INVALID_PARAM, LMV_ERR_UNSUPPORTED_FORMAT, LMV_ERR_NO_MEMORY, LMV_ERR_NO_KEYPOINTS,
     LMV_ERR_FACE_RANGE, LMV_ERR_NO_FACE, LMV_ERR_NO_FEATURES}};
inline constexpr ExportCodes kUpdateCodes{
    "LMV_UpdateFaceInfo",
    {0, LMV_ERR_INVALID_PARAM, LMV_ERR_NO_MEMORY, LMV_ERR_FACE_RANGE, LMV_ERR_NO_KEYPOINTS,
     LMV_ERR_IMAGE_MISMATCH, LMV_ERR_UNSUPPORTED_FORMAT}};
// process: a failing step is logged and the call goes on; -201 only when the
// call's own set-up cannot be made; -903 for an update's face range beyond
// the faces of the last reset. The progress callback's answer is passed
// through and checked by the caller.
inline constexpr ExportCodes kProcessCodes{
    "LMV_Process",
    {0, LMV_ERR_INVALID_PARAM, LMV_ERR_UNSUPPORTED_FORMAT, LMV_ERR_IMAGE_MISMATCH, LMV_ERR_NO_MEMORY,
     LMV_ERR_ALL_FACES_MODE, LMV_ERR_FACE_RANGE}};
inline constexpr ExportCodes kGetterCodes{
    "mask getter",
    {0, LMV_ERR_INVALID_PARAM, LMV_ERR_NO_MEMORY, kErrNoSkin, kMakeupNoMask, kMakeupNoCurve, LMV_ERR_FACE_RANGE,
     LMV_ERR_NO_KEYPOINTS, LMV_ERR_ALL_FACES_MODE}};
inline constexpr ExportCodes kSetterCodes{"LMV_SetSkinMask",
                                          {0, LMV_ERR_INVALID_PARAM, LMV_ERR_NO_MEMORY, LMV_ERR_ALL_FACES_MODE}};
// drawing answers the number of faces it drew.
inline constexpr ExportCodes kDrawCodes{"LMV_DrawFeaturePoints", {0, 1, 2, 3, 4, 5, 6, 7, 8}};
inline constexpr ExportCodes kReleaseCodes{"LMV_Release", {0}};

}  // namespace ternavo_test
