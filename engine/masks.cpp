// The mask and curve getters and the skin-mask setter: the makeup engine's
// eye, lip and brow results of one face, and the skin mask of one face or of
// the whole image, read from or handed to the skin engines.
#include "engine/masks.h"

#include <stddef.h>

#include "core/common.h"
#include "core/mask_search.h"
#include "engine/face_setup.h"
#include "engine/log.h"
#include "memory/mem.h"

static_assert(TERNAVO_ERR_NO_MEMORY == LMV_ERR_NO_MEMORY, "core/common.h follows lumivelle.h");

namespace {

bool IsFace(const LmvEngine *engine, int32_t face) {
    return engine != nullptr && face >= 0 && face < engine->faceCount;
}

// The makeup getters read the outline the makeup engine holds; it gets the
// face's points again first, as the pipeline does before its makeup steps.
void SendOutline(LmvEngine *engine, int32_t face) {
    _LogFailure("PMR_SetInputFaceOutline",
                PMR_SetInputFaceOutline(engine->pmr[face], engine->keyPts[face].pt, engine->keyPts[face].count));
}

bool HasSamples(const MrvMask &m) { return m.data != nullptr && m.width >= 1 && m.height >= 1; }

// A face whose detection found no skin hands out a cleared plane: it adds
// nothing to the maximum and does not count as a mask of the image.
bool HoldsSkin(const MrvMask &m) {
    if (!HasSamples(m)) return false;
    for (int32_t y = 0; y < m.height; ++y) {
        const uint8_t *row = m.data + static_cast<ptrdiff_t>(y) * m.pitch;
        for (int32_t x = 0; x < m.width; ++x)
            if (row[x] != 0) return true;
    }
    return false;
}

// The skin engine leaves `out` alone on some failures: it starts cleared, so
// a face without a mask never hands on the previous face's.
MrvMask DetectOn(MrvEngine *skin) {
    MrvMask m{};
    _LogFailure("MRV_SkinMaskDetect", MRV_SkinMaskDetect(skin, 0, nullptr, &m));
    return m;
}

MrvMask WholeImageView(const MrvImage &plane) {
    return MrvMask{plane.width, plane.height, 0, plane.pitch[0], plane.data};
}

void FreeWholeImageMask(LmvEngine *engine) {
    MrvImage &whole = engine->skinMask;
    Mem_FreeBuffer(engine->mem, whole.data);
    whole.data = nullptr;
    whole.width = whole.height = 0;
    whole.pitch[0] = 0;
}

// The engine's own plane of `first`'s size, holding its samples.
int32_t StartWholeImageMask(LmvEngine *engine, const MrvMask &first) {
    MrvImage &whole = engine->skinMask;
    const int32_t pitch = Mem_Align4(first.width);
    uint8_t *data = Mem_AllocArray<uint8_t>(engine->mem, static_cast<uint64_t>(pitch) * static_cast<uint64_t>(first.height));
    if (data == nullptr) return LMV_ERR_NO_MEMORY;
    Mem_CopyPlane(data, pitch, first.data, first.pitch, first.width, first.height);
    whole.width = first.width;
    whole.height = first.height;
    whole.pitch[0] = pitch;
    whole.data = data;
    return 0;
}

// Per-face mode, every face: one face hands out its own mask; several are
// merged by maximum into the engine's plane, sized by the first face whose
// mask holds skin (faces without one are passed over).
int32_t WholeImageFromFaces(LmvEngine *engine, MrvMask *out) {
    // Without faces no skin engine is asked: a reset without faces leaves
    // them holding the previous image, which the host may have freed.
    if (engine->faceCount < 1) return 0;
    MrvMask m = DetectOn(engine->mrv[0]);
    _LogPrintf("MRV_SkinMaskDetect face %d OK!\n", 0);
    if (engine->faceCount == 1) {
        *out = m;
        return 0;
    }
    FreeWholeImageMask(engine);
    for (int32_t i = 0; i < engine->faceCount; ++i) {
        if (i > 0) {
            m = DetectOn(engine->mrv[i]);
            _LogPrintf("MRV_SkinMaskDetect face %d OK!\n", i);
        }
        if (!HoldsSkin(m)) continue;
        if (engine->skinMask.data == nullptr) {
            if (StartWholeImageMask(engine, m) != 0) return LMV_ERR_NO_MEMORY;
        } else {
            _MergeMaskMax(&engine->skinMask, &m);
        }
    }
    *out = WholeImageView(engine->skinMask);
    return 0;
}

// Every face's region of the host's mask, cut from a private copy: the
// host may hand back a face's own plane, which that face's set frees.
int32_t SplitAmongFaces(LmvEngine *engine, const LmvMask *mask) {
    MemPool *mem = engine->mem;
    const int32_t width = mask->right, height = mask->bottom;
    const int32_t pitch = Mem_Align4(width);
    const uint64_t bytes = static_cast<uint64_t>(pitch) * static_cast<uint64_t>(height);
    MemGuard<uint8_t> copy(mem, Mem_AllocArray<uint8_t>(mem, bytes));
    if (!copy) return LMV_ERR_NO_MEMORY;
    MemGuard<uint8_t> region(mem, Mem_AllocArray<uint8_t>(mem, bytes));
    if (!region) return LMV_ERR_NO_MEMORY;
    Mem_CopyPlane(copy.get(), pitch, mask->data, mask->pitch, width, height);
    const LmvMask whole = {copy.get(), pitch, 0, 0, width, height};
    const int32_t scale = engine->input.height / height;
    int32_t result = 0;
    for (int32_t i = 0; i < engine->faceCount; ++i) {
        MrvMask t = {width, height, 0, pitch, region.get()};
        const int32_t cut = _ExtractMaskForFace(mem, &whole, &engine->rect[i], scale, &t);
        if (cut != 0) return result != 0 ? result : cut;
        const int32_t set = _LogFailure("MRV_SkinMaskSet", MRV_SkinMaskSet(engine->mrv[i], &t));
        _LogPrintf("MRV_SkinMaskSet Face=%d OK\n", i);
        if (result == 0) result = set;
    }
    return result;
}

// A mask both roads can read: right x bottom samples at its pitch, one
// integer scale of the last reset's image.
bool UsableHostMask(const LmvEngine *engine, const LmvMask *mask) {
    if (mask->data == nullptr) return false;
    if (static_cast<int64_t>(mask->right) - mask->left < 1 || static_cast<int64_t>(mask->bottom) - mask->top < 1)
        return false;
    if (mask->right < 1 || mask->bottom < 1 || mask->pitch < mask->right) return false;
    const int32_t scale = engine->input.width / mask->right;
    return scale >= 1 && engine->input.height / mask->bottom == scale;
}

}  // namespace

void _MergeMaskMax(MrvImage *dst, const MrvMask *src) {
    const int64_t stepX = (static_cast<int64_t>(src->width) << 15) / dst->width;
    const int64_t stepY = (static_cast<int64_t>(src->height) << 15) / dst->height;
    for (int32_t y = 0; y < dst->height; ++y) {
        const uint8_t *from = src->data + static_cast<ptrdiff_t>((y * stepY) >> 15) * src->pitch;
        uint8_t *to = dst->data + static_cast<ptrdiff_t>(y) * dst->pitch[0];
        for (int32_t x = 0; x < dst->width; ++x) {
            const uint8_t s = from[(x * stepX) >> 15];
            if (s > to[x]) to[x] = s;
        }
    }
}

int32_t _ExtractMaskForFace(MemPool *mem, const LmvMask *whole, const LmvRect *faceRect, int32_t scale,
                            MrvMask *out) {
    LmvRect r = *faceRect;
    if (scale > 0) {
        r.left /= scale;
        r.top /= scale;
        r.right /= scale;
        r.bottom /= scale;
    }
    const int32_t cx = static_cast<int32_t>((static_cast<int64_t>(r.left) + r.right) / 2);
    const int32_t cy = static_cast<int32_t>((static_cast<int64_t>(r.top) + r.bottom) / 2);
    int32_t seedX = 0, seedY = 0;
    _FindNearestMaskPixel(whole->data, whole->pitch, whole->right - whole->left, whole->bottom - whole->top, cx, cy,
                          &seedX, &seedY);
    return _FloodCopyMaskRegion(mem, whole->data, whole->pitch, out->width, out->height, seedX, seedY, out->data,
                                out->pitch, nullptr);
}

int32_t LMV_GetEyeMask(LmvEngine *engine, int32_t face, LmvMask *left, LmvMask *right) {
    _LogPrintf("\n=============LMV_GetEyeMask============\n");
    if (!IsFace(engine, face)) return LMV_ERR_INVALID_PARAM;
    SendOutline(engine, face);
    return PMR_GetEyeMasks(engine->pmr[face], left, right);
}

int32_t LMV_GetLipMask(LmvEngine *engine, int32_t face, LmvMask *out) {
    _LogPrintf("\n=============LMV_GetLipMask============\n");
    if (!IsFace(engine, face)) return LMV_ERR_INVALID_PARAM;
    SendOutline(engine, face);
    return PMR_GetLipMask(engine->pmr[face], out);
}

int32_t LMV_GetBrowCurve(LmvEngine *engine, int32_t face, LmvPointGroup *left, LmvPointGroup *right) {
    if (!IsFace(engine, face)) return LMV_ERR_INVALID_PARAM;
    SendOutline(engine, face);
    return PMR_GetBrowCurves(engine->pmr[face], left, right);
}

int32_t LMV_GetSkinMask(LmvEngine *engine, int32_t face, LmvMask *out) {
    _LogPrintf("\n=============LMV_GetSkinMask============\n");
    if (engine == nullptr || face >= engine->faceCount || out == nullptr) return LMV_ERR_INVALID_PARAM;
    const bool allFaces = (engine->flags & LMV_FLAG_ALL_FACES) != 0;
    if (allFaces && face >= 0) return LMV_ERR_ALL_FACES_MODE;
    MrvMask m{};
    if (allFaces) {
        m = DetectOn(engine->mrv[0]);
        _LogPrintf("MRV_SkinMaskDetect all face OK!\n");
    } else if (face >= 0) {
        m = DetectOn(engine->mrv[face]);
        _LogPrintf("MRV_SkinMaskDetect face %d OK!\n", face);
    } else if (WholeImageFromFaces(engine, &m) != 0) {
        return LMV_ERR_NO_MEMORY;
    }
    *out = LmvMask{m.data, m.pitch, 0, 0, m.width, m.height};
    return HasSamples(m) ? 0 : MRV_ERR_EMPTY_REGION;
}

int32_t LMV_SetSkinMask(LmvEngine *engine, int32_t face, const LmvMask *mask) {
    _LogPrintf("\n=============LMV_SetSkinMask============\n");
    _LogPrintf("lFaceCur=%d\n", face);
    if (engine == nullptr || face >= engine->faceCount || mask == nullptr || !UsableHostMask(engine, mask))
        return LMV_ERR_INVALID_PARAM;
    const bool allFaces = (engine->flags & LMV_FLAG_ALL_FACES) != 0;
    if (!allFaces && face < 0) {
        // The split reads the mask from (0, 0) as it scales and cuts it.
        if (mask->left != 0 || mask->top != 0) return LMV_ERR_INVALID_PARAM;
        return SplitAmongFaces(engine, mask);
    }
    if (allFaces) {
        if (face >= 0) return LMV_ERR_ALL_FACES_MODE;
        face = 0;
    }
    MrvMask t = {mask->right, mask->bottom, 0, mask->pitch, mask->data};
    const int32_t rc = _LogFailure("MRV_SkinMaskSet", MRV_SkinMaskSet(engine->mrv[face], &t));
    _LogPrintf("MRV_SkinMaskSet Face=%d OK\n", face);
    return rc;
}
