// Blemish removal entry: the checks, the copy, the faces' 16-point sets and
// skin planes, and one face prepared, detected and healed.
#include "core/common.h"
#include "memory/mem.h"
#include "skin_engine/engine_record.h"
#include "skin_engine/retouch/deblemish/tdb.h"
#include "skin_engine/skin_mask/skin_mask.h"

namespace {

constexpr int32_t kMaskNoSkin = -1001;

// Keeps the earliest error. The second argument is evaluated before the call, so a face is still
// processed after another one has failed.
int32_t FirstFailure(int32_t result, int32_t r) { return result != 0 ? result : r; }

}  // namespace

// Brings a 16-point or 95-point record into the one order that detection reads. Other counts are
// refused before anything is written. The caller provides room for 16 points and sets the count of
// out itself.
int32_t TDB_ToSixteenPoints(LmvPointGroup *out, const LmvPointGroup *in) {
    if (in == nullptr || in->points == nullptr) return LMV_ERR_NO_KEYPOINT_RECORD;
    const LmvPoint *p = in->points;
    if (in->count == 16) {
        // Entry i names the input point that goes to output i, so output 1 comes from input 3 and
        // output 12 from input 15.
        static constexpr int8_t kFrom16[16] = {0, 3, 4, 7, 1, 2, 5, 6, 8, 9, 10, 11, 15, 12, 13, 14};
        for (int32_t i = 0; i < 16; ++i) out->points[i] = p[kFrom16[i]];
        return 0;
    }
    if (in->count != 95) return LMV_ERR_KEYPOINT_COUNT;
    // The -1 marks output 12, which has no single source among the 95 points and is computed below
    // as a midpoint.
    static constexpr int8_t kFrom95[16] = {39, 45, 51, 57, 19, 24, 29, 34, 75, 78, 81, 84, -1, 3, 15, 9};
    for (int32_t i = 0; i < 16; ++i)
        if (kFrom95[i] >= 0) out->points[i] = p[kFrom95[i]];
    out->points[12] = {static_cast<int32_t>((static_cast<int64_t>(p[67].x) + p[70].x + 1) / 2),
                       static_cast<int32_t>((static_cast<int64_t>(p[67].y) + p[70].y + 1) / 2)};
    return 0;
}

int32_t TDB_ProcessFace(MemPool *mem, const MrvImage *src, const LmvRect *faceRect, const MrvPlane *skinPlane,
                        MrvImage *dst, LmvPointGroup *points) {
    // Starts zeroed and is released on every path, including after a failed preparation. A null
    // candidateMask with r == 0 means nothing to heal, which counts as success.
    TdbFaceResult result{};
    int32_t r = TDB_PrepareFace(mem, src, skinPlane, faceRect, points, &result);
    if (r == 0 && result.candidateMask != nullptr) {
        MrvImage D = *dst;
        MrvImg_Offset(&D, result.workRect.left, result.workRect.top);
        D.width = result.workRect.right - result.workRect.left;
        D.height = result.workRect.bottom - result.workRect.top;
        // Turns the image size back into the size of the work plane with the 16.16 factor: a width
        // of 600 and a factor of 131072 give 300.
        const TdbHealTarget target{result.candidateMask, result.maskPitch,
                                   static_cast<int32_t>((static_cast<int64_t>(D.width) << 16) / result.factor),
                                   static_cast<int32_t>((static_cast<int64_t>(D.height) << 16) / result.factor)};
        r = TDB_HealBlemishes(mem, &D, &target, result.cost, result.costPitch);
    }
    TDB_FreeFaceResult(mem, &result);
    return r;
}

int32_t TDB_Deblemish(MrvEngine *engine, MrvImage *src, MrvImage *dst, int32_t, int32_t) {
    if (engine == nullptr) return LMV_ERR_UNSUPPORTED_FORMAT;
    if (dst == nullptr) return TDB_ERR_NO_DESTINATION;
    if (src == nullptr) return LMV_ERR_INVALID_PARAM;
    MrvImage in, out;
    int32_t r = MrvImg_ResolvePair(src, dst, &in, &out);
    if (r != 0) return r;
    MrvImg_Normalize(&in);
    MrvImg_Normalize(&out);
    r = MRV_SkinMaskDetect(engine, 0, nullptr, nullptr);
    // A face without skin leaves the mask built for the others.
    if (r == kMaskNoSkin && engine->mask.data != nullptr) r = 0;
    if (r != 0) return r;
    // The whole picture is copied before any face is handled, so the destination is complete even
    // if there are no faces or some fail. Detection then reads in, while healing changes out.
    r = MrvImg_Copy(&in, &out);
    if (r != 0) return r;
    const int32_t faces = engine->faceCount;
    if (faces <= 0 || engine->faceRects == nullptr) return 0;
    MemPool *mem = engine->mem;
    LmvPointGroup *groups = Mem_AllocArray<LmvPointGroup>(mem, static_cast<uint64_t>(faces));
    MemGuard<LmvPointGroup> groupsGuard(mem, groups);
    LmvPoint *points = Mem_AllocArray<LmvPoint>(mem, static_cast<uint64_t>(faces) * 16);
    MemGuard<LmvPoint> pointsGuard(mem, points);
    if (points == nullptr || groups == nullptr) return LMV_ERR_NO_MEMORY;
    const MrvPlane *mask = &engine->mask;
    MrvFaceSkin skins{};
    if (MrvFaceSkin_Begin(mem, &skins, mask, engine->maskScale, faces) != 0) return LMV_ERR_NO_MEMORY;
    int32_t result = 0;
    // Each face on its own: a failing face is skipped and reported, the
    // others are still healed.
    for (int32_t i = 0; i < faces; ++i) {
        groups[i] = {points + 16 * static_cast<ptrdiff_t>(i), 16};
        // Without a key point array kp is null, and TDB_ToSixteenPoints reports that as an error
        // for the face.
        const LmvPointGroup *kp = engine->faceKeyPoints != nullptr ? &engine->faceKeyPoints[i] : nullptr;
        const int32_t pr = TDB_ToSixteenPoints(&groups[i], kp);
        if (pr != 0) {
            result = FirstFailure(result, pr);
            continue;
        }
        const MrvPlane *skin = nullptr;
        const int32_t cut = MrvFaceSkin_Next(mem, &skins, &engine->faceRects[i], &skin);
        // A face without a skin plane but with cut == 0 is skipped and leaves the result
        // unchanged.
        if (cut != 0 || skin == nullptr) {
            result = FirstFailure(result, cut);
            continue;
        }
        result = FirstFailure(result, TDB_ProcessFace(mem, &in, &engine->faceRects[i], skin, &out, &groups[i]));
    }
    MrvFaceSkin_End(mem, &skins);
    return result;
}
