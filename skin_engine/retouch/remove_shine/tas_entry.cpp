// Shine removal entry: the copy, the faces' skin planes, and one face's box
// at mask resolution with its mouth quad.
#include "core/common.h"
#include "memory/mem.h"
#include "skin_engine/engine_record.h"
#include "skin_engine/retouch/remove_shine/tas.h"
#include "skin_engine/skin_mask/skin_mask.h"

namespace {

constexpr int64_t kPointLimit = int64_t{1} << 24;

int32_t Log2(int32_t s) {
    int32_t k = 0;
    while (s >= 2) s >>= 1, ++k;
    return k;
}

int32_t FirstFailure(int32_t result, int32_t r) { return result != 0 ? result : r; }

// A host point at the box's mask scale, kept far from overflow.
int32_t ToBox(int32_t v, int32_t origin, int32_t shift) {
    int64_t d = static_cast<int64_t>(v) - origin;
    d = d < -kPointLimit ? -kPointLimit : (d > kPointLimit ? kPointLimit : d);
    return static_cast<int32_t>(d >> shift);
}

}  // namespace

int32_t TAS_MouthQuad(const LmvPoint *points, int32_t count, LmvPoint quad[4]) {
    static constexpr int32_t k95[4] = {75, 78, 81, 84}, k16[4] = {8, 9, 10, 11};
    if (points == nullptr || (count != 95 && count != 16 && count != 4)) return LMV_ERR_INVALID_PARAM;
    if (count == 4) {
        quad[0] = points[2];
        quad[1] = points[3];
        return 0;
    }
    for (int32_t i = 0; i < 4; ++i) quad[i] = points[(count == 95 ? k95 : k16)[i]];
    return 0;
}

int32_t TAS_AlignLeft(int32_t left, int32_t shift, uint32_t format) {
    if (((left << shift) & 1) != 0) left &= ~1;
    if (format == MRV_FMT_Y8U4V4)
        while (((left << shift) & 7) != 0) left = (left - 1) & ~1;
    return left;
}

int32_t TAS_ProcessFace(MemPool *mem, MrvImage *image, const MrvPlane *skinPlane, int32_t level,
                        const LmvPoint *points, int32_t count) {
    const int32_t s = image->width / skinPlane->width;
    if (s < 1) return 0;
    const int32_t shift = Log2(s);
    // The mouth is cleared only where all four quad points are known.
    LmvPoint quad[4] = {};
    const bool hasQuad = (count == 95 || count == 16) && TAS_MouthQuad(points, count, quad) == 0;
    MrvPlane P{};
    if (MrvPlane_Create(mem, &P, skinPlane->width, skinPlane->height) != 0) return LMV_ERR_NO_MEMORY;
    MrvPlane_Copy(skinPlane, &P);
    MrvPlane_BoundNonZero(&P);
    TAS_BinarizeMask(&P, TAS_SKIN);
    int32_t left = TAS_AlignLeft(P.rect[0], shift, image->format);
    // The box stays inside this image even when it is smaller than the mask's.
    const int32_t right = P.rect[2] < (image->width >> shift) ? P.rect[2] : (image->width >> shift);
    const int32_t bottom = P.rect[3] < (image->height >> shift) ? P.rect[3] : (image->height >> shift);
    const int32_t top = P.rect[1];
    int32_t r = 0;
    if (right > left && bottom > top) {
        MrvPlane V = P;
        V.data = P.data + static_cast<ptrdiff_t>(P.pitch) * top + left;
        V.width = right - left;
        V.height = bottom - top;
        V.rect[0] = V.rect[1] = 0;
        V.rect[2] = V.width;
        V.rect[3] = V.height;
        MrvImage L = *image;
        MrvImg_Offset(&L, left << shift, top << shift);
        L.width = V.width << shift;
        L.height = V.height << shift;
        for (LmvPoint &q : quad) q = {ToBox(q.x, left << shift, shift), ToBox(q.y, top << shift, shift)};
        r = TAS_DetectAndRepair(mem, &L, hasQuad ? quad : nullptr, &V, shift, level);
    }
    MrvPlane_Free(mem, &P);
    return r;
}

int32_t TAS_Antishine(MrvEngine *engine, MrvImage *src, MrvImage *dst, int32_t, int32_t) {
    if (engine == nullptr || src == nullptr || dst == nullptr) return LMV_ERR_INVALID_PARAM;
    MrvImage in, out;
    int32_t r = MrvImg_ResolvePair(src, dst, &in, &out);
    if (r != 0) return r;
    MrvImg_Normalize(&in);
    MrvImg_Normalize(&out);
    r = MRV_SkinMaskDetect(engine, 0, nullptr, nullptr);
    if (r != 0) return r;
    if (engine->maskScale <= 0) return TAS_ERR_SCALE;
    r = MrvImg_Copy(&in, &out);
    if (r != 0) return r;
    MemPool *mem = engine->mem;
    // A scale that is not a power of two works under a private copy at the
    // power of two below it, so mask samples and pixel blocks line up.
    int32_t scale = engine->maskScale;
    const MrvPlane *mask = &engine->mask;
    MrvPlane own{}, copy{}, region{};
    if ((scale & (scale - 1)) != 0) {
        const int32_t power = 1 << Log2(scale);
        r = MrvSkin_ResampleMask(mem, &engine->mask, scale, power, out.width, out.height, &own);
        scale = power;
        mask = &own;
    }
    const int32_t faces = engine->faceCount;
    if (r == 0 && faces > 1) {
        if (MrvPlane_Create(mem, &copy, mask->width, mask->height) != 0 ||
            MrvPlane_Create(mem, &region, mask->width, mask->height) != 0)
            r = LMV_ERR_NO_MEMORY;
        else
            MrvPlane_Copy(mask, &copy);
    }
    int32_t result = r;
    for (int32_t i = 0; i < faces && r == 0; ++i) {
        const MrvPlane *skin = mask;
        if (faces > 1) {
            const LmvRect &f = engine->faceRects[i];
            const LmvRect scaled{f.left / scale, f.top / scale, f.right / scale, f.bottom / scale};
            const int32_t cut = MrvSkin_FaceRegionFromMask(mem, &copy, &region, &scaled);
            // No skin in the face's box skips it; running out of memory fails it.
            if (cut != 0) {
                if (cut != MRV_ERR_EMPTY_REGION) result = FirstFailure(result, cut);
                continue;
            }
            skin = &region;
        }
        if (skin->data == nullptr || static_cast<int64_t>(skin->width) * skin->height < 1) continue;
        const LmvPointGroup *g = engine->faceKeyPoints != nullptr ? &engine->faceKeyPoints[i] : nullptr;
        // Every face runs; the call reports the first failure.
        result = FirstFailure(result, TAS_ProcessFace(mem, &out, skin, engine->shineLevel, g ? g->points : nullptr,
                                                      g ? g->count : 0));
    }
    MrvPlane_Free(mem, &region);
    MrvPlane_Free(mem, &copy);
    MrvPlane_Free(mem, &own);
    return result;
}
