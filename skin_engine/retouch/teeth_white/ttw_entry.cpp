// Teeth whitening entry: level, skin mask, mouth points and orientation per
// face, each face's skin region, its teeth mask and its colour change.
#include "core/common.h"
#include "memory/mem.h"
#include "skin_engine/engine_record.h"
#include "skin_engine/pyramid/pyr_math.h"
#include "skin_engine/retouch/teeth_white/ttw.h"
#include "skin_engine/skin_mask/skin_mask.h"

namespace {

// Stride of the points array. A face with two points leaves its last two slots unwritten, so
// readers go by ppf.
constexpr int32_t kSlotsPerFace = 4;

inline int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
inline int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }

int32_t FirstFailure(int32_t result, int32_t r) { return result != 0 ? result : r; }

}  // namespace

int32_t TTW_SetLevel(MrvEngine *engine, int32_t level) {
    if (engine == nullptr) return LMV_ERR_INVALID_PARAM;
    engine->teethLevel = level;
    return 0;
}

// A face with an unusable count gets ppf 0 and the loop goes on, so the result tells that some
// face failed and ppf tells which. A count of 4 takes points 2 and 3; for face 2 they land in
// slots 8 and 9.
int32_t TTW_MouthPoints(LmvPoint *out, int32_t *ppf, const LmvPointGroup *sets, int32_t faceCount) {
    if (faceCount < 1) return 0;
    if (sets == nullptr) return LMV_ERR_NO_KEYPOINT_RECORD;
    int32_t result = 0;
    for (int32_t i = 0; i < faceCount; ++i) {
        static constexpr int32_t k4[2] = {2, 3}, k16[4] = {8, 9, 10, 11}, k95[4] = {75, 78, 81, 84};
        const LmvPointGroup &g = sets[i];
        const int32_t *index = g.count == 4 ? k4 : (g.count == 16 ? k16 : (g.count == 95 ? k95 : nullptr));
        // Each face's own count decides how many of its slots it fills.
        ppf[i] = index == nullptr || g.points == nullptr ? 0 : (g.count == 4 ? 2 : 4);
        if (ppf[i] == 0) result = LMV_ERR_KEYPOINT_COUNT;
        for (int32_t k = 0; k < ppf[i]; ++k) out[kSlotsPerFace * i + k] = g.points[index[k]];
    }
    return result;
}

// Direction from the first point to the second of two, or the third of four, in degrees
// counterclockwise with y growing downwards. From (0, 0), the point (10, -10) gives about 45,
// (-10, -10) about 135 and (10, 10) about 315. Coinciding points give 180. A slope so slight that
// deg truncates to 0 can give 360, which TTW_AngleToOrientation treats like 0.
int32_t TTW_MouthAngle(const LmvPoint *pts, int32_t ppf) {
    if (ppf != 2 && ppf != 4) return 0;
    const LmvPoint a = pts[0], b = pts[ppf == 2 ? 1 : 2];
    if (b.y == a.y) return b.x > a.x ? 0 : 180;
    if (b.x == a.x) return b.y > a.y ? 270 : 90;
    // The int64 step keeps the subtraction from overflowing; equal x has returned above, so the
    // divisor is not zero.
    const float t = static_cast<float>(static_cast<double>(static_cast<int64_t>(b.y) - a.y) /
                                       static_cast<double>(static_cast<int64_t>(b.x) - a.x));
    // The factor is the float nearest 180 / pi; atan stays within +-90.
    const int32_t deg = static_cast<int32_t>(PyrMath_Atan(t) * 57.2957763671875);
    if (b.x <= a.x) return 180 - deg;
    if (b.y <= a.y) return -deg;
    return 360 - deg;
}

// Sectors are 30 degrees wide and centred on multiples of 30: 90 gives index (90 - 15) / 30 = 2
// and code 2, while 344 gives index 10, the last entry.
int32_t TTW_AngleToOrientation(int32_t degrees) {
    static constexpr int32_t kCodes[11] = {5, 6, 2, 7, 8, 4, 9, 10, 3, 11, 12};
    if (degrees < 15 || degrees >= 345) return 1;
    return kCodes[(degrees - 15) / 30];
}

// Left and top are limited first and then bound right and bottom, so a box outside the image
// becomes empty instead of inverted: width 100 with left 120 and right 150 gives 100 to 100.
LmvRect TTW_FaceInImage(const MrvImage *image, const LmvRect *faceRect) {
    LmvRect r = *faceRect;
    r.left = Min(Max(r.left, 0), image->width);
    r.top = Min(Max(r.top, 0), image->height);
    r.right = Min(Max(r.right, r.left), image->width);
    r.bottom = Min(Max(r.bottom, r.top), image->height);
    return r;
}

// Only the image record is copied, so the whitening writes into dst's own pixels. The crop takes
// the same steps as in TTW_BuildTeethMask, which is what lines the mask up with it.
int32_t TTW_WhitenFace(const MrvImage *dst, const LmvRect *faceRect, const MrvPlane *teethMask, int32_t level) {
    MrvImage crop = *dst;
    MrvImg_Normalize(&crop);
    LmvRect rect = TTW_FaceInImage(dst, faceRect);
    const int32_t r = TTW_CropToRect(&crop, &rect);
    if (r != 0) return r;
    return TTW_WhitenTeeth(&crop, teethMask, level);
}

int32_t TTW_Teeth_Whitening(MrvEngine *engine, const MrvImage *src, MrvImage *dst, int32_t, int32_t) {
    if (engine == nullptr || src == nullptr || dst == nullptr) return LMV_ERR_INVALID_PARAM;
    MrvImage in, out;
    int32_t r = MrvImg_ResolvePair(src, dst, &in, &out);
    if (r != 0) return r;
    // The stored level stays as given; only its use is limited.
    const int32_t level = Min(Max(engine->teethLevel, 0), 100);
    if (level < 1) return 0;
    r = MRV_SkinMaskDetect(engine, 0, nullptr, nullptr);
    // A face without skin leaves the mask to the others.
    if (r == LMV_ERR_NOTHING_TO_DO && engine->mask.data == nullptr) return 0;
    if (r != 0 && r != LMV_ERR_NOTHING_TO_DO) return r;
    const int32_t faces = engine->faceCount;
    if (faces < 1) return 0;
    if (engine->faceKeyPoints == nullptr) return LMV_ERR_NO_KEYPOINT_RECORD;
    MemPool *mem = engine->mem;
    LmvPoint *points = Mem_AllocArray<LmvPoint>(mem, static_cast<uint64_t>(faces) * kSlotsPerFace);
    int32_t *ppf = Mem_AllocArray<int32_t>(mem, static_cast<uint64_t>(faces));
    MrvPlane copy{}, region{}, teeth{};
    r = points == nullptr || ppf == nullptr ? LMV_ERR_NO_MEMORY : 0;
    // Several faces share one skin mask, so each gets its own region cut from a copy; a single
    // face uses the mask directly.
    if (r == 0 && faces > 1) {
        if (MrvPlane_Create(mem, &copy, engine->mask.width, engine->mask.height) != 0 ||
            MrvPlane_Create(mem, &region, engine->mask.width, engine->mask.height) != 0)
            r = LMV_ERR_NO_MEMORY;
        else
            MrvPlane_Copy(&engine->mask, &copy);
    }
    int32_t result = r;
    // The return value isn't needed: the loop reads ppf and reports the faces with 0 itself.
    if (r == 0) TTW_MouthPoints(points, ppf, engine->faceKeyPoints, faces);
    for (int32_t i = 0; i < faces && r == 0; ++i) {
        // A face without usable points, skin or mouth stops no other face.
        if (ppf[i] == 0) {
            result = FirstFailure(result, LMV_ERR_KEYPOINT_COUNT);
            continue;
        }
        const LmvPoint *mouth = points + kSlotsPerFace * i;
        const int32_t angle = engine->faceRolls != nullptr ? engine->faceRolls[i] : TTW_MouthAngle(mouth, ppf[i]);
        const int32_t orientation = TTW_AngleToOrientation(angle);
        // TTW_BuildTeethMask creates a plane only when data is null, so the last face's mask,
        // sized for its own crop, must go first.
        MrvPlane_Free(mem, &teeth);
        teeth = MrvPlane{};
        const MrvPlane *skin = &engine->mask;
        if (faces > 1) {
            const int32_t s = engine->maskScale > 0 ? engine->maskScale : 1;
            const LmvRect &f = engine->faceRects[i];
            // Face boxes are in image pixels, the mask in its own samples: with scale 4, 100 to
            // 300 becomes 25 to 75.
            const LmvRect scaled{f.left / s, f.top / s, f.right / s, f.bottom / s};
            const int32_t cut = MrvSkin_FaceRegionFromMask(mem, &copy, &region, &scaled);
            // No skin in the face's box skips it; running out of memory fails it.
            if (cut != 0) {
                if (cut != MRV_ERR_EMPTY_REGION) result = FirstFailure(result, cut);
                continue;
            }
            skin = &region;
        }
        if (skin->data == nullptr || static_cast<int64_t>(skin->width) * skin->height < 1) continue;
        int32_t e = TTW_BuildTeethMask(mem, &in, &engine->faceRects[i], orientation, skin, mouth, ppf[i], &teeth);
        if (e == 0 && teeth.data != nullptr) e = TTW_WhitenFace(&out, &engine->faceRects[i], &teeth, level);
        // The first failure is kept for the return value while the remaining faces are still
        // processed.
        result = FirstFailure(result, e);
    }
    MrvPlane_Free(mem, &teeth);
    MrvPlane_Free(mem, &region);
    MrvPlane_Free(mem, &copy);
    Mem_Free(mem, ppf);
    Mem_Free(mem, points);
    return result == LMV_ERR_NOTHING_TO_DO ? 0 : result;
}
