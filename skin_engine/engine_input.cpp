// Feeding the skin engine: the input image with its faces, and a host mask.
#include "memory/mem.h"
#include "skin_engine/engine_record.h"
#include "skin_engine/image/image.h"

namespace {

template <typename T>
T *CopyArray(MemPool *mem, const T *src, int32_t count) {
    T *out = Mem_AllocArray<T>(mem, static_cast<uint64_t>(count));
    if (out != nullptr) Mem_Copy(out, src, static_cast<uint32_t>(sizeof(T) * static_cast<uint64_t>(count)));
    return out;
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Into [0, width] x [0, height]; a rect outside the image becomes empty.
void ClipRect(LmvRect &r, int32_t width, int32_t height) {
    r.left = Clamp(r.left, 0, width);
    r.right = Clamp(r.right, 0, width);
    r.top = Clamp(r.top, 0, height);
    r.bottom = Clamp(r.bottom, 0, height);
}

}  // namespace

int32_t MRV_SetInputImage(MrvEngine *engine, MrvImage *image, MrvFaceList *faces) {
    if (engine == nullptr || image == nullptr || faces == nullptr) return LMV_ERR_INVALID_PARAM;
    const int32_t count = faces->count;
    // Later steps index faceRects[i] for every face.
    if (count < 0 || (count > 0 && faces->rects == nullptr)) return LMV_ERR_INVALID_PARAM;
    MemPool *mem = engine->mem;
    MrvImg_ResolveFormat(&engine->image, image);
    MrvPlane_Free(mem, &engine->mask);
    MrvEngine_FreeFaces(engine);
    engine->faceCount = count;
    if (count < 1) return 0;
    // A copy that cannot be made leaves no faces at all: every feature
    // indexes faceRects[i] for i < faceCount.
    auto fail = [engine] {
        MrvEngine_FreeFaces(engine);
        engine->faceCount = 0;
        return LMV_ERR_NO_MEMORY;
    };
    engine->faceRects = CopyArray(mem, faces->rects, count);
    if (engine->faceRects == nullptr) return fail();
    // Clipped once, here: every feature may then index its face's samples.
    for (int32_t i = 0; i < count; ++i) ClipRect(engine->faceRects[i], engine->image.width, engine->image.height);
    if (faces->rolls != nullptr) {
        engine->faceRolls = CopyArray(mem, faces->rolls, count);
        if (engine->faceRolls == nullptr) return fail();
    }
    if (faces->keyPointSets != nullptr) {
        LmvPointGroup *groups = Mem_AllocArray<LmvPointGroup>(mem, static_cast<uint64_t>(count));
        if (groups == nullptr) return fail();
        Mem_Set(groups, 0, static_cast<uint32_t>(sizeof(LmvPointGroup) * static_cast<uint64_t>(count)));
        engine->faceKeyPoints = groups;
        for (int32_t i = 0; i < count; ++i) {
            const LmvPointGroup &in = faces->keyPointSets[i];
            // A group without points, or with a count below 1, is {null, 0}.
            if (in.points == nullptr || in.count < 1) continue;
            groups[i].points = CopyArray(mem, in.points, in.count);
            if (groups[i].points == nullptr) return fail();
            groups[i].count = in.count;
        }
    }
    return 0;
}

int32_t MRV_SkinMaskSet(MrvEngine *engine, MrvMask *mask) {
    if (engine == nullptr) return LMV_ERR_INVALID_PARAM;
    if (mask == nullptr) return 0;
    const int32_t w = mask->width, h = mask->height;
    // One integer scale of at least 1 in both directions, so the mask never
    // reaches below or beside the image and the scale is never 0.
    if (mask->data == nullptr || w < 1 || h < 1 || mask->pitch < w) return LMV_ERR_INVALID_PARAM;
    const int32_t scale = engine->image.width / w;
    if (scale < 1 || engine->image.height / h != scale) return LMV_ERR_INVALID_PARAM;
    MrvPlane &plane = engine->mask;
    MemPool *mem = engine->mem;
    if (mask->data == plane.data) {
        // The caller edited the mask it was given: only its own rows exist.
        if (mask->pitch != plane.pitch || w > plane.width || h > plane.height) return LMV_ERR_INVALID_PARAM;
        plane.width = w;
        plane.height = h;
    } else {
        MrvPlane fresh = plane;
        // The host's rows may lie inside the old plane: fill the new one first.
        if (MrvPlane_Create(mem, &fresh, w, h) != 0) {
            MrvPlane_Free(mem, &plane);
            return LMV_ERR_NO_MEMORY;
        }
        MrvPlane_CopyRows(fresh.data, fresh.pitch, mask->data, mask->pitch, w, h);
        MrvPlane_Free(mem, &plane);
        plane = fresh;
    }
    plane.rect[2] = plane.width;
    plane.rect[3] = plane.height;
    engine->maskScale = scale;
    return 0;
}
